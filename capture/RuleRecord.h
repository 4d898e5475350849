#pragma once

// The rule record and its statements live with the other tables in store/.
// This header remains while code outside capture/ still includes it by its
// old path.
#include "store/RuleRecord.h"
