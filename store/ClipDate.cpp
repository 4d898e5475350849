/*
 * Writes and reads CLIPDATA.Date text: a month/day/year date, one blank, then a time in a locale
 * format. withoutTimeZone strips zone fields from the locale's long format. parseDatePart checks
 * the date token. parse splits at the first blank, reads the date, and then tries the time in the
 * given format before a list of fallback formats.
 */
#include "store/ClipDate.h"

#include <QStringList>

namespace vb {

namespace {

// Removes the time-zone field ("t" runs outside quotes) and the blanks
// around it from a QTime format.
QString withoutTimeZone(const QString &format) {
    QString out;
    bool quoted = false;
    // The quote toggles quoting and is kept, so a quoted literal such as "'at'" keeps its t. For
    // example, "h:mm:ss AP t" becomes "h:mm:ss AP ".
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out.append(c);
    }
    // simplified() trims and collapses the blanks left behind where the zone field stood.
    return out.simplified();
}

std::optional<QDate> parseDatePart(QStringView text) {
    const auto parts = text.split(u'/');
    if (parts.size() != 3)
        return std::nullopt;
    bool okMonth = false, okDay = false, okYear = false;
    const int month = parts[0].toInt(&okMonth);
    const int day = parts[1].toInt(&okDay);
    const int year = parts[2].toInt(&okYear);
    // The year must be exactly four characters, so "12/14/26" fails. Month and day take any digit
    // count that parses, and QDate then rejects out-of-range values such as "2/30/2026".
    if (!okMonth || !okDay || !okYear || parts[2].size() != 4)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

QString ClipDate::longTimeFormat(const QLocale &locale) {
    const QString format = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    // A format that is empty after stripping falls back to 24-hour time.
    return format.isEmpty() ? QStringLiteral("HH:mm:ss") : format;
}

QString ClipDate::format(const QDateTime &moment, const QLocale &locale) {
    return format(moment, longTimeFormat(locale), locale);
}

QString ClipDate::format(const QDateTime &moment, const QString &timeFormat,
                         const QLocale &locale) {
    return moment.date().toString(QStringLiteral("MM/dd/yyyy")) + u' ' +
           locale.toString(moment.time(), timeFormat);
}

std::optional<QDate> ClipDate::datePart(QStringView text) {
    text = text.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    return parseDatePart(blank < 0 ? text : text.left(blank));
}

std::optional<QDateTime> ClipDate::parse(const QString &text, const QLocale &locale) {
    return parse(text, longTimeFormat(locale), locale);
}

std::optional<QDateTime> ClipDate::parse(const QString &text, const QString &timeFormat,
                                         const QLocale &locale) {
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    const auto date = parseDatePart(QStringView(trimmed).left(blank < 0 ? trimmed.size() : blank));
    if (!date)
        return std::nullopt;
    // Text with no blank is a date alone, read as midnight.
    if (blank < 0)
        return QDateTime(*date, QTime(0, 0));

    const QString timeText = trimmed.mid(blank + 1).trimmed();
    static const QStringList fallbacks = {
        QStringLiteral("H:mm:ss"), QStringLiteral("h:mm:ss AP"), QStringLiteral("h:mm:ss ap"),
        QStringLiteral("H:mm"),    QStringLiteral("h:mm AP"),    QStringLiteral("HH:mm:ss.zzz"),
    };
    QTime time = locale.toTime(timeText, timeFormat);
    // Each fallback is tried in the locale and then in the C locale, so English AM/PM markers
    // still read under another locale. For example, "2:05:09 PM" under "HH:mm:ss" fails, fails
    // "H:mm:ss", and then reads as 14:05:09 with "h:mm:ss AP".
    for (qsizetype i = 0; !time.isValid() && i < fallbacks.size(); ++i) {
        time = locale.toTime(timeText, fallbacks.at(i));
        if (!time.isValid())
            time = QLocale::c().toTime(timeText, fallbacks.at(i));
    }
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(*date, time);
}

} // namespace vb
