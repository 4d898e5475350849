// The program killed at any moment of a stream of copies (a crash, a power
// cut, the session killed) loses nothing it had stored: the database is
// whole, every clip stored before the kill is still there with a payload
// that reads, no record lacks its payload or payload its record, and the
// next start captures the next copy.

#include "ReliabilitySupport.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Rounds and copies per round; more through the environment for a longer run.
int setting(const char *name, int fallback) {
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

TEST(KillAtAnyMoment, StoredClipsSurviveAndTheNextStartCaptures) {
    const int rounds = setting("VB_KILL_ROUNDS", 3);
    const int copies = setting("VB_KILL_COPIES", 300);
    const unsigned seed =
        unsigned(setting("VB_KILL_SEED", int(std::random_device{}() & 0x7fffffff)));
    std::printf("seed %u (VB_KILL_SEED repeats a run)\n", seed);
    std::mt19937 random(seed);

    ProgramHome home;
    ASSERT_TRUE(home.isValid());
    LoggedProgram program(home);
    QProcess terminal;
    ClipboardOwners owners;
    const auto stopAll = qScopeGuard([&] {
        program.stop();
        stopProcess(terminal);
    });
    program.start();
    ASSERT_FALSE(program.waitForWindow().isEmpty()) << "no main window";
    const QString source = startSourceTerminal(terminal);
    ASSERT_FALSE(source.isEmpty()) << "the source window did not come to the front";

    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        const QString prefix = u"kill %1 copy"_s.arg(round);
        QProcess copier;
        copier.start(QStringLiteral(VB_COPY_STORM),
                     {QString::number(copies), u"5"_s, prefix, u"progress"_s});
        ASSERT_TRUE(copier.waitForReadyRead(20000) && copier.readLine().trimmed() == "ready")
            << "the copier did not start";
        copier.write("go\n");
        ASSERT_TRUE(copier.waitForBytesWritten(5000));

        // Somewhere in the stream: the copies take at least copies * 5 ms.
        const auto killAfter =
            std::chrono::milliseconds(std::uniform_int_distribution<int>(50, copies * 5)(random));
        std::this_thread::sleep_for(killAfter);
        const DatabaseLook before = lookInto(home.database(), prefix);
        program.kill();
        int made = 0;
        copier.waitForReadyRead(100);
        while (copier.canReadLine()) {
            const QByteArray line = copier.readLine().trimmed();
            if (line.startsWith("made "))
                made = line.mid(5).toInt() + 1;
        }
        copier.kill();
        copier.waitForFinished(5000);

        const DatabaseLook after = lookInto(home.database(), prefix);
        std::printf("round %d: killed %lld ms into the stream; copies made %d, stored before the "
                    "kill %lld, found after %lld\n",
                    round, static_cast<long long>(killAfter.count()), made,
                    static_cast<long long>(before.clips.size()),
                    static_cast<long long>(after.clips.size()));
        std::fflush(stdout);
        EXPECT_EQ(after.integrity, u"ok"_s);
        EXPECT_EQ(after.recordsWithoutPayload, 0);
        EXPECT_EQ(after.payloadsWithoutRecord, 0);
        for (auto it = before.clips.cbegin(); it != before.clips.cend(); ++it) {
            ASSERT_TRUE(after.clips.contains(it.key())) << it.key().toStdString() << " is lost";
            EXPECT_EQ(after.clips.value(it.key()), it.key()) << "its payload does not read back";
        }
        for (auto it = after.clips.cbegin(); it != after.clips.cend(); ++it)
            EXPECT_EQ(it.value(), it.key()) << "a payload that does not read back";

        // The next start captures the next copy.
        program.start();
        ASSERT_FALSE(program.waitForWindow().isEmpty()) << "no main window after the kill";
        runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, source});
        const QString next = u"after kill %1"_s.arg(round);
        ASSERT_TRUE(owners.copyText(next.toUtf8()));
        EXPECT_TRUE(pollUntil([&] { return lookInto(home.database(), next).clips.contains(next); }))
            << "the restarted program did not capture the next copy";
    }
}

} // namespace
