/*
 * Checks that IniSettingsKey still reads the settings in a file whose tail is damaged, and that
 * the first write keeps a byte-for-byte copy of the damaged file under a name starting
 * "Vellumbox.ini.damaged-" before the file is replaced. A later write to the file, now sound,
 * makes no second copy.
 */
#include "platform/IniSettingsKey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Gives an empty array when the file cannot be opened, so a missing copy fails the comparison
// below instead of the test crashing.
QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(IniSettingsKey, DamagedFileIsUsedForWhatReadsAndKeptAsItWasBeforeAnyWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Vellumbox.ini"_s);
    // sizeof garbage - 1 drops only the literal's terminating NUL; the length is passed
    // explicitly, so the leading zero byte stays in the data.
    static const char garbage[] = "\x00\x01\xff\xfe\x80 cut off [[[\n[broken\nDataD";
    const QByteArray damaged = QByteArray("[Settings]\nDataDir=/kept/here\nSplashScreen4=N\n") +
                               QByteArray(garbage, sizeof garbage - 1);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    {
        IniSettingsKey key(path);
        EXPECT_EQ(key.value(u"DataDir"_s), u"/kept/here"_s);
        EXPECT_EQ(key.value(u"SplashScreen4"_s), u"N"_s);
        key.setValue(u"DataDir"_s, u"/new/place"_s);
        EXPECT_EQ(key.value(u"DataDir"_s), u"/new/place"_s);
    }
    const QStringList kept =
        QDir(dir.path()).entryList({u"Vellumbox.ini.damaged-*"_s}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(contentsOf(dir.filePath(kept.first())), damaged);

    // A sound file is left alone: no copy.
    IniSettingsKey again(path);
    again.setValue(u"SplashScreen4"_s, u"Y"_s);
    EXPECT_EQ(QDir(dir.path()).entryList({u"Vellumbox.ini.damaged-*"_s}, QDir::Files).size(), 1);
}

} // namespace
