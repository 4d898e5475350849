#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <variant>
#include <vector>

namespace vb {

// One bound statement parameter: NULL, an integer, a text or a blob. Text is
// always bound as a parameter, never spliced into statement text.
using SqlValue = std::variant<std::nullptr_t, qint64, QString, QByteArray>;
using SqlParams = std::vector<SqlValue>;

} // namespace vb
