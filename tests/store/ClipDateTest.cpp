/*
 * Tests ClipDate: format() writes the date month first as MM/dd/yyyy and then the locale's long
 * time, while parse() reads that text back whatever the locale. parse() also accepts 24-hour or
 * AM/PM times, single-digit fields, blanks around the text and a date with no time, which reads as
 * midnight. datePart() must agree with parse() on the day and still find it when the time part
 * does not read.
 */
#include "store/ClipDate.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(ClipDate, FormatsMonthFirstWithTheLocaleTimeAndReadsBack) {
    const QDateTime moment(QDate(2026, 12, 4), QTime(14, 5, 9));
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany), QLocale::c()};
    for (const QLocale &locale : locales) {
        const QString text = ClipDate::format(moment, locale);
        EXPECT_TRUE(text.startsWith(QStringLiteral("12/04/2026 "))) << text.toStdString();
        // 't' is Qt's time-zone field, so a format without it writes no zone name that parse()
        // would have to read back.
        EXPECT_FALSE(ClipDate::longTimeFormat(locale).contains(u't'));
        EXPECT_EQ(ClipDate::parse(text, locale), moment) << text.toStdString();
    }
    // The overload taking an explicit time format still puts the MM/dd/yyyy date first.
    EXPECT_EQ(ClipDate::format(moment, QStringLiteral("h:mm:ss AP"), QLocale::c()),
              QStringLiteral("12/04/2026 2:05:09 PM"));
}

TEST(ClipDate, ReadsDatesWrittenUnderOtherTimeFormats) {
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Row {
        QString text;
        std::optional<QDateTime> expected;
    };
    // A German locale is used although German times are 24-hour, so the AM/PM row shows parsing
    // does not follow the locale. Month 13, ISO order and two-digit years are all refused.
    const Row rows[] = {
        {QStringLiteral("12/14/2026 14:05:09"), QDateTime(QDate(2026, 12, 14), QTime(14, 5, 9))},
        {QStringLiteral("12/14/2026 2:05:09 PM"), QDateTime(QDate(2026, 12, 14), QTime(14, 5, 9))},
        {QStringLiteral("1/2/2026 0:00:01"), QDateTime(QDate(2026, 1, 2), QTime(0, 0, 1))},
        {QStringLiteral(" 03/09/2025 "), QDateTime(QDate(2025, 3, 9), QTime(0, 0))},
        {QStringLiteral("13/40/2026 10:00:00"), std::nullopt},
        {QStringLiteral("2026-12-14 10:00:00"), std::nullopt},
        {QStringLiteral("12/14/26 10:00:00"), std::nullopt},
        {QStringLiteral("12/14/2026 noon"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ClipDate::parse(row.text, german), row.expected) << row.text.toStdString();
}

TEST(ClipDate, DatePartReadsAsTheFullReadDoes) {
    // The day of every text the full read accepts is its date part; a text
    // whose time does not read still has its day.
    const QString texts[] = {
        QStringLiteral("12/14/2026 14:05:09"), QStringLiteral("12/14/2026 2:05:09 PM"),
        QStringLiteral("1/2/2026 0:00:01"),    QStringLiteral(" 03/09/2025 "),
        QStringLiteral("03/09/2025 10:00"),    QStringLiteral("03/09/2025 10:00:00.250"),
    };
    for (const QString &text : texts) {
        const auto moment = ClipDate::parse(text, QLocale::c());
        ASSERT_TRUE(moment) << text.toStdString();
        EXPECT_EQ(ClipDate::datePart(text), moment->date()) << text.toStdString();
    }
    // The time "noon" does not read, yet the day still does, whereas parse() refuses this text.
    EXPECT_EQ(ClipDate::datePart(QStringLiteral("12/14/2026 noon")), QDate(2026, 12, 14));
    for (const QString &text : {QStringLiteral("13/40/2026"), QStringLiteral("2026-12-14"),
                                QStringLiteral("12/14/26 10:00:00"), QString()})
        EXPECT_FALSE(ClipDate::datePart(text)) << text.toStdString();
}
