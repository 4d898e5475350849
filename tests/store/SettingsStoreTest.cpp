/*
 * Checks SettingsStore's get and set against a real temporary ClipStore: missing and empty values
 * read alike, one row is kept per exact name, unusual names and values survive a round trip, and a
 * store that was never opened neither throws nor returns data.
 */
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(SettingsStore, MissingAndEmptyReadAlike) {
    test::TempStore temp;
    SettingsStore settings(temp.store);
    EXPECT_EQ(settings.get(QStringLiteral("NeverWritten")), QString());
    // Writing an empty value must read back the same as a name that was never written.
    settings.set(QStringLiteral("Empty"), QString());
    EXPECT_EQ(settings.get(QStringLiteral("Empty")), QString());
}

TEST(SettingsStore, SetTwiceKeepsOneRowAndKeysAreCaseSensitive) {
    test::TempStore temp;
    SettingsStore settings(temp.store);
    settings.set(QStringLiteral("DefSize"), QStringLiteral("10"));
    settings.set(QStringLiteral("DefSize"), QStringLiteral("12"));
    // Differs from "DefSize" only in case, so it gets its own row and does not overwrite the "12".
    settings.set(QStringLiteral("defsize"), QStringLiteral("99"));
    EXPECT_EQ(settings.get(QStringLiteral("DefSize")), QStringLiteral("12"));
    EXPECT_EQ(settings.get(QStringLiteral("defsize")), QStringLiteral("99"));
    // Counts rows directly in SQL, so a second set that appended a row instead of replacing it
    // would show up here even though get still returns "12".
    Cursor cursor = temp.store.query(QStringLiteral("SELECT COUNT(*) FROM SETTINGS WHERE NAME=?"),
                                     {QStringLiteral("DefSize")});
    ASSERT_TRUE(cursor.step());
    EXPECT_EQ(cursor.int64(0), 1);
}

TEST(SettingsStore, AwkwardKeysAndValuesRoundTrip) {
    test::TempStore temp;
    SettingsStore settings(temp.store);
    // Quotes, SQL keywords, an injection-shaped string, padding, CRLF and non-BMP characters are
    // each used both as a name and, with "!" added, as a value.
    const QStringList texts = {
        QStringLiteral("it's"),           QStringLiteral("say \"hi\""),
        QStringLiteral("Name"),           QStringLiteral("VALUE"),
        QStringLiteral("ROWID"),          QStringLiteral("x'); DROP TABLE SETTINGS; --"),
        QStringLiteral("  padded  "),     QStringLiteral("line\r\nbreak"),
        QString::fromUtf8("Ünïcødé € 😀"),
    };
    for (const QString &text : texts)
        settings.set(text, text + QStringLiteral("!"));
    for (const QString &text : texts)
        EXPECT_EQ(settings.get(text), text + QStringLiteral("!")) << text.toStdString();
}

TEST(SettingsStore, ClosedStoreReadsEmptyAndIgnoresWrites) {
    // Without open, the store has no database, so reads return an empty QString and writes are
    // dropped without an exception.
    ClipStore store; // never opened
    SettingsStore settings(store);
    EXPECT_EQ(settings.get(QStringLiteral("DataDir")), QString());
    EXPECT_NO_THROW(settings.set(QStringLiteral("DataDir"), QStringLiteral("x")));
}
