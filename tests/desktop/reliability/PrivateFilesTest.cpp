// What the program writes is the user's alone, whatever file-creation mask
// the session hands it: its data directory 0700, every file in it 0600 (the
// database, its write-ahead log and the log's index, the backups), and the settings it keeps
// elsewhere too; a data directory left open by an earlier run is closed at start-up.

#include "ReliabilitySupport.h"

#include <QDirIterator>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every file and folder under `root` (itself included) that others may use.
QStringList openToOthers(const QString &root) {
    QStringList open;
    if (modeOf(root) & 077)
        open.append(u"%1 %2"_s.arg(root).arg(modeOf(root), 0, 8));
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (modeOf(path) & 077)
            open.append(u"%1 %2"_s.arg(path).arg(modeOf(path), 0, 8));
    }
    return open;
}

TEST(PrivateFiles, EverythingTheProgramWritesIsTheUsersAloneWhateverTheMask) {
    ProgramHome home;
    ASSERT_TRUE(home.isValid());
    const QString dataDir = home.path(u"data/Vellumbox"_s);
    const QString configDir = home.path(u"config/Torvex"_s);
    LoggedProgram program(home);
    program.setOpenMask();
    QProcess terminal;
    ClipboardOwners owners;
    const auto stopAll = qScopeGuard([&] {
        program.stop();
        stopProcess(terminal);
    });

    // A first start under a mask that takes nothing away, with a copy.
    program.start();
    ASSERT_FALSE(program.waitForWindow().isEmpty()) << "no main window";
    ASSERT_FALSE(startSourceTerminal(terminal).isEmpty());
    ASSERT_TRUE(owners.copyText("private copy"));
    ASSERT_TRUE(pollUntil([&] {
        return lookInto(home.database(), u"private copy"_s).clips.contains(u"private copy"_s);
    }));
    // While it runs, the database's write-ahead log and the log's index
    // lie beside it, as private as the file.
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s}) {
        EXPECT_TRUE(QFile::exists(home.database() + suffix)) << suffix.toStdString();
        EXPECT_EQ(modeOf(home.database() + suffix), 0600u) << suffix.toStdString();
    }
    program.stop();
    EXPECT_EQ(modeOf(dataDir), 0700u);
    EXPECT_EQ(modeOf(home.database()), 0600u);
    EXPECT_EQ(openToOthers(dataDir), QStringList());
    EXPECT_EQ(openToOthers(configDir), QStringList());

    // Left open by an older version, with a backup due at exit.
    {
        ClipStore store;
        store.open(home.database());
        store.execute(u"INSERT INTO SETTINGS (NAME, VALUE) VALUES ('Backup', '1')"_s);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dataDir).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.database()).constData(), 0666), 0);
    // A log and index an older run left (empty: nothing to recover), open
    // to all.
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s}) {
        const QByteArray leftover = QFile::encodeName(home.database() + suffix);
        QFile(home.database() + suffix).open(QIODevice::WriteOnly);
        ASSERT_EQ(::chmod(leftover.constData(), 0666), 0);
    }
    program.start();
    ASSERT_FALSE(program.waitForWindow().isEmpty()) << "no main window";
    EXPECT_EQ(modeOf(dataDir), 0700u);
    EXPECT_EQ(modeOf(home.database()), 0600u);
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s})
        EXPECT_EQ(modeOf(home.database() + suffix), 0600u) << suffix.toStdString();
    EXPECT_TRUE(program.log().contains(u"it is now the owner's alone"_s))
        << program.log().toStdString();
    program.stop();

    QStringList backups;
    QDirIterator it(dataDir + u"/Backups"_s, {u"vellumbox.db3"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        backups.append(it.next());
    EXPECT_EQ(backups.size(), 1) << "the backup at exit";
    EXPECT_EQ(openToOthers(dataDir), QStringList());
    EXPECT_EQ(openToOthers(configDir), QStringList());
}

} // namespace
