// Sharing and web: the time from the first show of the web tab to its start
// page loaded (the browser is created then, not at start-up), cold (the
// engine's first start in the process) and warm; and the time to send a
// 1 MB attachment over STARTTLS to a local SMTP server (aiosmtpd).
//
//   tests/desktop/run-with-xvfb.sh ./build/bench/sharing_bench [sends]
#include "support/SmtpTestServer.h"
#include "tools/ClipMail.h"
#include "tools/MailAddressList.h"
#include "tools/SmtpSender.h"
#include "tools/SmtpSenderModule.h"
#include "tools/SmtpServerAddress.h"
#include "ui/WebBrowserTab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// Builds a new tab with its own temporary data folder on each call, so every call measures a first
// show; the timer starts just before show() and stops at the first navigationFinished, and -1 is
// returned if none comes within 60 s.
double firstShowMs() {
    QTemporaryDir data;
    vb::WebBrowserTab tab(data.path());
    tab.resize(800, 600);
    QSignalSpy done(&tab, &vb::WebBrowserTab::navigationFinished);
    QElapsedTimer timer;
    timer.start();
    tab.show();
    // qWaitFor keeps the event loop running while it waits, which the page load needs to progress;
    // a -1 from here is printed as is.
    if (!QTest::qWaitFor([&] { return done.count() > 0; }, 60000))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes the vector by value, so the caller's order is untouched; with an even count it picks the
// upper middle (4 values give index 2), and -1 on empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    // Both variables are set before the QApplication exists, so the web engine sees them at its
    // start; the sandbox is turned off only when running as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    // A non-numeric or zero argument gives atoi 0, clamped to one send; with no argument, five.
    const int sends = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    // Only the first call pays for the engine's start in this process; the three after it give the
    // warm median (the second smallest of three).
    const double cold = firstShowMs();
    std::vector<double> warm;
    for (int i = 0; i < 3; ++i)
        warm.push_back(firstShowMs());
    std::printf("web tab first show to start page   cold %8.1f ms   warm median %8.1f ms\n", cold,
                median(warm));

    vb::test::SmtpTestServer server(true);
    if (!server.isRunning()) {
        std::fprintf(stderr, "the SMTP server did not start\n");
        return 1;
    }
    QTemporaryDir data;
    // A fixed seed gives the same 1 MB on every run; fillRange writes size/4 = 262144 words, which
    // covers the buffer exactly.
    QByteArray picture(1024 * 1024, '\0');
    QRandomGenerator random(1);
    random.fillRange(reinterpret_cast<quint32 *>(picture.data()), picture.size() / 4);
    const auto attachment = vb::ClipMail::writeAttachment(data.path(), u"clip.bmp"_s, picture);
    const vb::MailMessage message = vb::ClipMail::compose(
        u"me@example.com"_s, *vb::MailAddressList::parse(u"friend@example.org"_s), *attachment);
    const vb::SmtpAccount account{*vb::SmtpServerAddress::parse(server.address()), {}, {}};
    vb::SmtpLimits limits;
    limits.caFile = server.certificatePath();
    // Times createSender alone, so loading the mail module is reported apart from the sends.
    QElapsedTimer loading;
    loading.start();
    QString loadError;
    const std::unique_ptr<vb::SmtpSender> sender =
        vb::SmtpSenderModule::createSender({}, &loadError);
    if (!sender) {
        std::fprintf(stderr, "the mail module did not load: %s\n", qPrintable(loadError));
        return 1;
    }
    std::printf("mail module first load             %8.1f ms\n",
                double(loading.nsecsElapsed()) / 1e6);
    std::vector<double> times;
    for (int i = 0; i < sends; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Any outcome other than Sent ends the bench with exit code 1 and prints no times.
        const auto result = sender->send(account, message, limits, {});
        if (result.outcome != vb::SmtpSender::Outcome::Sent) {
            std::fprintf(stderr, "send failed: %s\n", qPrintable(result.detail));
            return 1;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // Sorted here so front() and back() are the fastest and slowest sends.
    std::sort(times.begin(), times.end());
    std::printf("send 1 MB attachment (STARTTLS)    median %8.1f ms   min %8.1f   max %8.1f   "
                "(%zu sends)\n",
                median(times), times.front(), times.back(), times.size());
    return 0;
}
