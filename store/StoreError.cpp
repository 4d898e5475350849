/*
 * Keeps the QString for message() and a UTF-8 copy for what().
 */
#include "store/StoreError.h"

namespace vb {

StoreError::StoreError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message) {}

} // namespace vb
