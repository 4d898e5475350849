#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb;

namespace {

// Each test uses its own socket path in its own directory, so the copies of
// one test never meet another test's.
class SingleInstanceTest : public ::testing::Test {
protected:
    QString name() const { return dir.filePath(QStringLiteral("instance")); }

    // Runs the event loop until count has reached wanted or five seconds
    // passed.
    static bool waitFor(const int &count, int wanted = 1) {
        const QDeadlineTimer deadline(5000);
        while (count < wanted && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return count >= wanted;
    }
    // Counts the emissions of a signal.
    template <typename Sender, typename Signal>
    static void count(Sender *sender, Signal signal, int &counter) {
        QObject::connect(sender, signal, [&counter] { ++counter; });
    }

    QTemporaryDir dir;
};

} // namespace

TEST(SingleInstanceNameTest, DefaultNameIsPerUser) {
    const QString name = SingleInstance::defaultServerName();
    EXPECT_TRUE(name.endsWith(QStringLiteral("/Vellumbox_Single_Instance")));
    // In the user's runtime (or temporary) directory, not a bare name that
    // every user on the machine would share.
    EXPECT_TRUE(name.startsWith(u'/'));
}

TEST_F(SingleInstanceTest, SecondCopyActivatesTheFirstAndIsToldToExit) {
    SingleInstance first(name());
    ASSERT_TRUE(first.tryBecomePrimary());
    EXPECT_TRUE(first.isPrimary());
    int activations = 0;
    count(&first, &SingleInstance::activationRequested, activations);

    SingleInstance second(name());
    EXPECT_FALSE(second.tryBecomePrimary());
    EXPECT_FALSE(second.isPrimary());
    ASSERT_TRUE(waitFor(activations));

    SingleInstance third(name());
    EXPECT_FALSE(third.tryBecomePrimary());
    EXPECT_TRUE(waitFor(activations, 2));
}

TEST_F(SingleInstanceTest, NextCopyBecomesPrimaryOnceTheFirstHasGone) {
    {
        SingleInstance first(name());
        ASSERT_TRUE(first.tryBecomePrimary());
    }
    SingleInstance next(name());
    EXPECT_TRUE(next.tryBecomePrimary());
    EXPECT_TRUE(next.isPrimary());
}

TEST_F(SingleInstanceTest, StaleSocketLeftByACrashedCopyIsReplaced) {
    // What a crashed copy leaves: the socket file with nobody listening and
    // no lock holder.
    {
        QFile stale(name());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance copy(name());
    ASSERT_TRUE(copy.tryBecomePrimary());
    ASSERT_TRUE(copy.isPrimary());

    int activations = 0;
    count(&copy, &SingleInstance::activationRequested, activations);
    SingleInstance later(name());
    EXPECT_FALSE(later.tryBecomePrimary());
    EXPECT_TRUE(waitFor(activations));
}

TEST_F(SingleInstanceTest, StaleLockOfADeadProcessIsTakenOver) {
    // A lock file naming a process that no longer exists.
    {
        QFile lock(name() + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("2147483646\n\n\n");
    }
    SingleInstance copy(name());
    EXPECT_TRUE(copy.tryBecomePrimary());
    EXPECT_TRUE(copy.isPrimary());
}

TEST_F(SingleInstanceTest, OtherTrafficDoesNotActivate) {
    SingleInstance first(name());
    ASSERT_TRUE(first.tryBecomePrimary());
    int activations = 0;
    count(&first, &SingleInstance::activationRequested, activations);

    QLocalSocket stranger;
    stranger.connectToServer(name());
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("Something_Else_Entirely_Here");
    ASSERT_TRUE(stranger.waitForBytesWritten(2000));
    int closed = 0;
    count(&stranger, &QLocalSocket::disconnected, closed);
    // The primary reads the message and hangs up without activating.
    EXPECT_TRUE(waitFor(closed));
    EXPECT_EQ(activations, 0);
}
