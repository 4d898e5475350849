/*
 * Checks how DataDirectory chooses the folder for the program's data, and what it writes back to
 * the settings key. Each test builds the constructor's inputs from the fixture: program directory,
 * argument list, key and data home. It then calls decide() and reads path(), source() and
 * errorText(). A database beside the program, or a -LOCAL switch, selects the program directory.
 * Failing that, an existing stored directory is used, then the data home's Vellumbox folder
 * (created and stored), then the program directory when no data home is known. A chosen data
 * folder is also narrowed to its owner.
 */
#include "app/DataDirectory.h"
#include "platform/sim/SimSettingsKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vb;

namespace {

// A program directory, a data home and an unrelated existing directory, all
// in one temporary tree, with an in-memory settings key.
class DataDirectoryTest : public ::testing::Test {
protected:
    // Creates the three directories under the temporary root before each test; QTemporaryDir
    // deletes the whole tree afterwards, so no test sees another's files.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(programDir()));
        ASSERT_TRUE(QDir().mkpath(dataHome()));
        ASSERT_TRUE(QDir().mkpath(elsewhere()));
    }
    QString programDir() const { return root.filePath(QStringLiteral("prog")); }
    QString dataHome() const { return root.filePath(QStringLiteral("share")); }
    QString elsewhere() const { return root.filePath(QStringLiteral("elsewhere")); }
    // The folder expected when the data home is chosen, for example root/share/Vellumbox; nothing
    // creates it here, and the tests check that decide() does.
    QString defaultDir() const { return dataHome() + QStringLiteral("/Vellumbox"); }
    // The first entry is the program path inside programDir(), as the program would receive it; a
    // non-empty rest is appended as one extra argument.
    QStringList args(const QString &rest = {}) const {
        QStringList list{programDir() + QStringLiteral("/vellumbox")};
        if (!rest.isEmpty())
            list << rest;
        return list;
    }
    // An empty vellumbox.db3 is enough: the tests rely only on the file being there, not on its
    // contents.
    void putDatabaseBesideProgram() const {
        QFile db(programDir() + QStringLiteral("/vellumbox.db3"));
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    }

    // root is a fresh temporary tree for each test, and key holds settings in memory, so stored
    // values never reach real settings.
    QTemporaryDir root;
    SimSettingsKey key;
};

} // namespace

// A database beside the program means portable use: it beats a stored directory that exists, and
// the stored value is left as it was.
TEST_F(DataDirectoryTest, DatabaseBesideProgramWinsOverStoredDirectory) {
    putDatabaseBesideProgram();
    key.setValue(QStringLiteral("DataDir"), elsewhere());
    DataDirectory dir(programDir(), args(), key, dataHome());
    ASSERT_TRUE(dir.decide()) << dir.errorText().toStdString();
    EXPECT_EQ(dir.path(), programDir());
    EXPECT_EQ(dir.source(), DataDirectory::Source::Portable);
    EXPECT_EQ(key.value(QStringLiteral("DataDir")), elsewhere()); // untouched
}

// Only the exact upper-case -LOCAL counts, anywhere inside any argument, the program path
// included. For example, foo-LOCALbar matches, while -local and -Local fall through to the data
// home's folder.
TEST_F(DataDirectoryTest, LocalSwitchIsACaseSensitiveSubstringAnywhere) {
    struct Case {
        QStringList arguments;
        bool local;
    };
    const QString program = programDir() + QStringLiteral("/vellumbox");
    const Case cases[] = {
        {{program, QStringLiteral("-LOCAL")}, true},
        {{program, QStringLiteral("/x"), QStringLiteral("foo-LOCALbar")}, true},
        {{programDir() + QStringLiteral("-LOCAL/vellumbox")}, true}, // program path included
        {{program, QStringLiteral("-local")}, false},
        {{program, QStringLiteral("-Local")}, false},
        {{program}, false},
    };
    for (const Case &c : cases) {
        // A fresh key for each case: with one shared key, a value written by an earlier non-local
        // case would spoil the check that -LOCAL leaves the key empty.
        SimSettingsKey freshKey;
        DataDirectory dir(programDir(), c.arguments, freshKey, dataHome());
        ASSERT_TRUE(dir.decide()) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(dir.path(), c.local ? programDir() : defaultDir())
            << c.arguments.join(u' ').toStdString();
        // The switch neither reads nor writes the key.
        EXPECT_EQ(freshKey.contains(QStringLiteral("DataDir")), !c.local);
    }
}

// A stored directory that exists is used with its trailing separator dropped from path(). The key
// keeps the slash as written, and the default folder is never created.
TEST_F(DataDirectoryTest, StoredExistingDirectoryIsUsedAndNothingWritten) {
    key.setValue(QStringLiteral("DataDir"), elsewhere() + u'/');
    DataDirectory dir(programDir(), args(), key, dataHome());
    ASSERT_TRUE(dir.decide());
    EXPECT_EQ(dir.path(), elsewhere()); // no trailing separator
    EXPECT_EQ(dir.source(), DataDirectory::Source::Stored);
    EXPECT_EQ(key.value(QStringLiteral("DataDir")), elsewhere() + u'/');
    EXPECT_FALSE(QFileInfo::exists(defaultDir()));
}

TEST_F(DataDirectoryTest, MissingOrVanishedStoredDirectoryFallsBackToDataHomeAndIsWritten) {
    // Three stored values that cannot be used: an empty one, a path that does not exist, and the
    // program file, which is not a directory.
    const QStringList storedValues{QString(), root.filePath(QStringLiteral("gone")),
                                   programDir() + QStringLiteral("/vellumbox")};
    // The key is shared across iterations, but each one overwrites it first, so the default
    // written by the previous fallback does not carry over.
    for (const QString &stored : storedValues) {
        key.setValue(QStringLiteral("DataDir"), stored);
        DataDirectory dir(programDir(), args(), key, dataHome());
        ASSERT_TRUE(dir.decide()) << stored.toStdString();
        EXPECT_EQ(dir.path(), defaultDir());
        EXPECT_EQ(dir.source(), DataDirectory::Source::DataHome);
        EXPECT_TRUE(QFileInfo(defaultDir()).isDir());
        EXPECT_EQ(key.value(QStringLiteral("DataDir")), defaultDir());
    }
}

// With an empty data home there is no default folder to build, so the program directory is chosen
// and written to the key.
TEST_F(DataDirectoryTest, UnknownDataHomeUsesProgramDirectory) {
    DataDirectory dir(programDir(), args(), key, QString());
    ASSERT_TRUE(dir.decide());
    EXPECT_EQ(dir.path(), programDir());
    EXPECT_EQ(dir.source(), DataDirectory::Source::ProgramFallback);
    EXPECT_EQ(key.value(QStringLiteral("DataDir")), programDir());
}

// The data home itself may be missing; decide() creates the whole chain down to the Vellumbox
// folder.
TEST_F(DataDirectoryTest, AMissingDataHomeIsCreatedWithIt) {
    const QString missingHome = root.filePath(QStringLiteral("no/such/home"));
    DataDirectory dir(programDir(), args(), key, missingHome);
    EXPECT_TRUE(dir.decide()) << dir.errorText().toStdString();
    EXPECT_EQ(dir.path(), missingHome + QStringLiteral("/Vellumbox"));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

// A plain file sitting where the default folder belongs makes decide() fail, with a reason in
// errorText() instead of a usable path.
TEST_F(DataDirectoryTest, DataHomeEntryThatIsAFileIsReported) {
    QFile blocker(defaultDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DataDirectory dir(programDir(), args(), key, dataHome());
    EXPECT_FALSE(dir.decide());
    EXPECT_FALSE(dir.errorText().isEmpty());
}

TEST_F(DataDirectoryTest, UnwritableDirectoryIsReported) {
    // Permission bits bind an ordinary user; the superuser writes through
    // them, so when the tests run as root the check runs in a child process
    // that has dropped to an unprivileged user.
    const auto all = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                     QFile::ReadOther | QFile::ExeOther;
    // root keeps owner write so the tree can still be removed; elsewhere loses write for everyone,
    // which is what the stored directory must be refused for.
    ASSERT_TRUE(QFile::setPermissions(root.path(), all | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(elsewhere(), all));
    key.setValue(QStringLiteral("DataDir"), elsewhere());

    // The check runs in a forked child whose exit code carries the result: 0 passes, and 10 to 13
    // name the step that went wrong. _exit skips destructors, so the child never deletes the
    // shared temporary tree.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As superuser, the group is dropped before the user, because once the user id is
        // unprivileged the group can no longer be changed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        DataDirectory dir(programDir(), args(), key, dataHome());
        if (dir.decide())
            _exit(11);
        // The refused directory is still what path() reports; only decide() and the message tell
        // that it cannot be used.
        if (dir.path() != elsewhere())
            _exit(12);
        _exit(dir.errorText().contains(QStringLiteral("not writable")) ? 0 : 13);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Gives the owner write again so the temporary tree can be deleted at teardown.
    QFile::setPermissions(elsewhere(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A chosen data folder ends up owner-only, with read, write and execute for the owner and nothing
// for group or others. This holds whether it was just made or reused after being opened to all.
// The program directory chosen by -LOCAL keeps whatever it had.
TEST_F(DataDirectoryTest, OwnDataDirectoryIsTheOwnersAloneWhateverTheMask) {
    const auto openToAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                           QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // The User bits are masked out because Qt reports them for whoever runs the test, so only
    // owner, group and other bits are compared.
    const auto rights = [](const QString &path) {
        return QFileInfo(path).permissions() &
               ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    // umask(0) lets new folders be created fully open; the guard restores the old mask when the
    // test ends, even after an early ASSERT return.
    const mode_t mask = ::umask(0);
    const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });

    // Made new under a mask that takes nothing away.
    {
        DataDirectory dir(programDir(), args(), key, dataHome());
        ASSERT_TRUE(dir.decide()) << dir.errorText().toStdString();
        EXPECT_EQ(rights(defaultDir()), ownerOnly);
    }
    // Left open by an earlier run, then chosen again, by default or stored.
    for (const QString &path : {defaultDir(), elsewhere()}) {
        // Each folder, the default one and then the stored one, is opened to everyone before being
        // chosen again; decide() must narrow it back to the owner.
        ASSERT_TRUE(QFile::setPermissions(path, openToAll));
        key.setValue(QStringLiteral("DataDir"), path);
        DataDirectory dir(programDir(), args(), key, dataHome());
        ASSERT_TRUE(dir.decide()) << dir.errorText().toStdString();
        EXPECT_EQ(dir.path(), path);
        EXPECT_EQ(rights(path), ownerOnly) << path.toStdString();
    }
    // The program directory is the user's to share: only its files are the
    // program's business.
    ASSERT_TRUE(QFile::setPermissions(programDir(), openToAll));
    // The directory is open to all just before this; -LOCAL must leave those bits exactly as they
    // are.
    DataDirectory local(programDir(), args(QStringLiteral("-LOCAL")), key, dataHome());
    ASSERT_TRUE(local.decide());
    EXPECT_EQ(rights(programDir()), openToAll);
}
