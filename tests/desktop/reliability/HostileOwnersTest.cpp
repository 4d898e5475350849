// Clipboard owners that misbehave, against the running program: one that
// offers 10,000 targets, two that answer with the wrong type or without the
// property they name, one that dies in the middle of a transfer in pieces,
// and copies that keep coming 100 times a second. After each the program
// answers at once and captures the next ordinary copy, and its memory stays
// bounded: within 64 MB of where it started through the stream of copies.

#include "../app/WindowPing.h"
#include "ReliabilitySupport.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using namespace std::chrono_literals;

// The sanitizers keep freed memory in quarantine and add their own: what
// the program holds is then no measure of what it keeps.
// A huge offer proves the bound only when more than the bound was taken;
// under the sanitizers (no bound to prove, and reads several times slower,
// so less arrives within a read's deadline on a loaded machine) a few
// pieces show the read survives it.
#ifdef VB_SANITIZED
constexpr qint64 kGrowthBoundKb = 1024 * 1024;
constexpr qint64 kTakenToMeasure = qint64(16) << 20;
#else
constexpr qint64 kGrowthBoundKb = 64 * 1024;
constexpr qint64 kTakenToMeasure = qint64(64) << 20;
#endif

// Resident memory of a process, in kilobytes (0 when it cannot be read).
qint64 residentKb(qint64 pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

class HostileOwners : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid() && files.isValid());
        program.start();
        mainWindow = program.waitForWindow();
        ASSERT_FALSE(mainWindow.isEmpty()) << "no main window";
        source = startSourceTerminal(terminal);
        ASSERT_FALSE(source.isEmpty());
        ping = std::make_unique<WindowPing>(mainWindow.toUInt());
        ASSERT_TRUE(ping->isValid());
        ASSERT_TRUE(ping->roundTrip(10s).has_value());
        // Settled: the first copy's work (the editor, the fonts) is done.
        expectCapturesNext(u"settled"_s);
        startKb = residentKb(program.process().processId());
    }
    void TearDown() override {
        program.stop();
        stopProcess(terminal);
    }

    // The program answers within a second and stores the next ordinary copy.
    void expectCapturesNext(const QString &text) {
        const auto trip = ping->roundTrip(10s);
        ASSERT_TRUE(trip.has_value()) << "the program does not answer";
        EXPECT_LT(*trip, 1s);
        runTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, source});
        ASSERT_TRUE(owners.copyText(text.toUtf8()));
        EXPECT_TRUE(pollUntil([&] { return lookInto(home.database(), text).clips.contains(text); }))
            << "the next copy was not captured: " << text.toStdString();
    }

    qint64 grownKb() { return residentKb(program.process().processId()) - startKb; }

    // Growth once resident memory has stopped moving: two readings half a
    // second apart within 1 MB of each other (or the last of ten seconds).
    qint64 settledGrowthKb() {
        qint64 last = grownKb();
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(500ms);
            const qint64 now = grownKb();
            if (std::abs(now - last) < 1024)
                return now;
            last = now;
        }
        return last;
    }

    ProgramHome home;
    QTemporaryDir files;
    LoggedProgram program{home};
    QProcess terminal;
    ClipboardOwners owners;
    QString mainWindow;
    QString source;
    std::unique_ptr<WindowPing> ping;
    qint64 startKb = 0;
};

TEST_F(HostileOwners, TenThousandTargets) {
    const QString text = writeFile(files, u"text"_s, "offered among many");
    QStringList offers;
    for (int i = 0; i < 10000; ++i)
        offers.append(u"x-vb-target-%1=%2"_s.arg(i).arg(text));
    offers.append(u"UTF8_STRING="_s + text);
    ASSERT_NE(owners.copyTargets(offers), nullptr);
    EXPECT_TRUE(pollUntil([&] {
        return lookInto(home.database(), u"offered among many"_s)
            .clips.contains(u"offered among many"_s);
    }));
    expectCapturesNext(u"after many targets"_s);
    std::printf("resident memory grew by %lld kB\n", static_cast<long long>(grownKb()));
}

TEST_F(HostileOwners, WrongTypeAndMissingProperty) {
    const QString text = writeFile(files, u"text"_s, "broken answer text");
    for (const QString &mode : {u"--wrong-type"_s, u"--no-property"_s}) {
        SCOPED_TRACE(mode.toStdString());
        ASSERT_NE(owners.copyTargets({mode, u"UTF8_STRING="_s + text}), nullptr);
        std::this_thread::sleep_for(2s);
        expectCapturesNext(u"after %1"_s.arg(mode));
    }
    EXPECT_FALSE(
        lookInto(home.database(), u"broken answer"_s).clips.contains(u"broken answer text"_s))
        << "an answer that was not what it said was taken as text";
}

TEST_F(HostileOwners, OwnerDyingInTheMiddleOfATransferInPieces) {
    // Noise does not compress: the PNG is about as large as the picture,
    // far more than one property holds, so xclip sends it in pieces.
    QImage noise(2000, 1500, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate();
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "PNG", 0));
    const QString path = writeFile(files, u"noise.png"_s, png);
    // A transfer that got far enough is a picture clip the window now shows
    // (decoded, and held by the viewer): the memory figures are printed, not
    // bounded here; the bound is checked over the stream of copies below.
    qint64 afterFirstKb = 0;
    for (int round = 0; round < 4; ++round) {
        QProcess xclip;
        xclip.start(u"xclip"_s,
                    {u"-selection"_s, u"clipboard"_s, u"-t"_s, u"image/png"_s, u"-quiet"_s, path});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 100 * round));
        xclip.kill();
        xclip.waitForFinished(5000);
        expectCapturesNext(u"after a dead owner %1"_s.arg(round));
        if (round == 0)
            afterFirstKb = grownKb();
    }
    std::printf("resident memory grew by %lld kB after the first dead owner, %lld kB after all\n",
                static_cast<long long>(afterFirstKb), static_cast<long long>(grownKb()));
}

// The largest "sent N" an owner has printed (it prints nothing when it
// sent nothing).
qint64 largestSent(QProcess &owner) {
    while (owner.waitForReadyRead(200)) {
    }
    qint64 largest = 0;
    for (const QByteArray &line : owner.readAllStandardOutput().split('\n')) {
        if (line.startsWith("sent "))
            largest = std::max(largest, line.mid(5).toLongLong());
    }
    return largest;
}

TEST_F(HostileOwners, ThreeHundredMegabytesInPieces) {
    // Announced as what it is, the offer is refused before a piece is
    // taken; announced as 1 byte (the announcement is only a lower bound),
    // pieces are taken until the limit or the read's deadline. How far a
    // read gets within its deadline depends on the machine's load, so the
    // understated offer comes three times; the memory bound holds after
    // every one.
    qint64 mostTaken = 0;
    for (const bool understated : {false, true, true, true}) {
        SCOPED_TRACE(understated ? "understated" : "announced");
        // Pieces of 4 MiB: a read gets far within its deadline.
        QStringList offer{u"--piece"_s, u"%1"_s.arg(4 << 20),
                          u"UTF8_STRING=@%1"_s.arg(300LL << 20)};
        if (understated)
            offer.prepend(u"--understate"_s);
        QProcess *owner = owners.copyTargets(offer);
        ASSERT_NE(owner, nullptr);
        // The program reads one change at a time: the next copy is captured
        // only once the huge one is given up.
        expectCapturesNext(u"after 300 MB %1"_s.arg(understated));
        const qint64 sent = largestSent(*owner);
        const qint64 grown = settledGrowthKb();
        std::printf("%s: %lld MB sent, resident memory grew by %lld kB\n",
                    understated ? "understated" : "announced", static_cast<long long>(sent >> 20),
                    static_cast<long long>(grown));
        if (understated)
            mostTaken = std::max(mostTaken, sent);
        else
            EXPECT_LE(sent, 4 << 20) << "an offer announced as too large was taken";
        EXPECT_LT(grown, kGrowthBoundKb);
    }
    EXPECT_GE(mostTaken, kTakenToMeasure) << "too little was taken to measure anything";
    EXPECT_TRUE(lookInto(home.database(), u"made up"_s).clips.isEmpty())
        << "an offer over the limit was stored";
}

TEST_F(HostileOwners, HundredCopiesASecondForTenSeconds) {
    QProcess copier;
    const auto stopCopier = qScopeGuard([&] { stopProcess(copier); });
    copier.start(QStringLiteral(VB_COPY_STORM), {u"1000"_s, u"10"_s, u"churn"_s});
    ASSERT_TRUE(copier.waitForReadyRead(20000) && copier.readLine().trimmed() == "ready");
    copier.write("go\n");
    ASSERT_TRUE(copier.waitForBytesWritten(5000));
    WindowPing::Clock::duration longest{};
    qint64 peakKb = 0;
    const auto start = WindowPing::Clock::now();
    while (!copier.waitForReadyRead(0)) {
        const auto trip = ping->roundTrip(30s);
        ASSERT_TRUE(trip.has_value()) << "the program stopped answering";
        longest = std::max(longest, *trip);
        peakKb = std::max(peakKb, grownKb());
        std::this_thread::sleep_for(50ms);
        ASSERT_LT(WindowPing::Clock::now() - start, 120s) << "the copies did not end";
    }
    std::printf("%s; longest wait for an answer %.0f ms; resident memory grew by at most %lld kB\n",
                copier.readLine().trimmed().constData(),
                std::chrono::duration<double, std::milli>(longest).count(),
                static_cast<long long>(peakKb));
    EXPECT_LT(longest, 1s);
    EXPECT_LT(peakKb, kGrowthBoundKb);
    stopProcess(copier);
    expectCapturesNext(u"after the churn"_s);
}

} // namespace
