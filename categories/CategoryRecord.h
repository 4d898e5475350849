#pragma once

// The category record and its statements live with the other tables in
// store/. This header remains while code outside categories/ still includes
// it by its old path.
#include "store/CategoryRecord.h"
