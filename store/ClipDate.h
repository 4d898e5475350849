#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace vb {

// The capture time as stored in CLIPDATA.Date: "MM/dd/yyyy", one blank, and
// the time in the user's long time format (e.g. "12/14/2026 14:05:09" or
// "12/14/2026 2:05:09 PM"). Reading goes back with the same conventions:
// month first, "/" between the parts, the user's time format.
class ClipDate {
public:
    // The locale's long time format without its time-zone part: a stored
    // date is local wall-clock time, and a zone name would not read back.
    static QString longTimeFormat(const QLocale &locale = QLocale::system());

    static QString format(const QDateTime &moment, const QLocale &locale = QLocale::system());
    static QString format(const QDateTime &moment, const QString &timeFormat,
                          const QLocale &locale);

    // The moment a stored date denotes, or nothing when it does not read.
    // Accepts one- or two-digit month and day. The time is tried in the given
    // format, then in the common 24- and 12-hour forms, so dates written
    // under another time format still read.
    static std::optional<QDateTime> parse(const QString &text,
                                          const QLocale &locale = QLocale::system());
    static std::optional<QDateTime> parse(const QString &text, const QString &timeFormat,
                                          const QLocale &locale);
    // The date part alone, read exactly as parse() reads it (so a text whose
    // time does not read still has a day here).
    static std::optional<QDate> datePart(QStringView text);
};

} // namespace vb
