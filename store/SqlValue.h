#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <variant>
#include <vector>

namespace vb {

// One bound statement parameter: NULL, an integer, a text or a blob. Text is
// always bound as a parameter, never spliced into statement text.
using SqlValue = std::variant<std::nullptr_t, qint64, QString, QByteArray>;
using SqlParams = std::vector<SqlValue>;

// A list of ids as one parameter: the JSON array "[1,2,3]", matched by
// `IN (SELECT value FROM json_each(?))`. json_each yields the ids as
// integers, so the comparison is the one `IN (1,2,3)` would make, and one
// statement serves any number of ids.
inline SqlValue idListParameter(const QList<qint64> &ids) {
    QString list;
    list.reserve(ids.size() * 8 + 2);
    list += u'[';
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            list += u',';
        list += QString::number(ids[i]);
    }
    list += u']';
    return list;
}

} // namespace vb
