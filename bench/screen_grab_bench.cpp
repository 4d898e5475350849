// How long a grab of the whole screen takes, through shared memory (MIT-SHM)
// and with GetImage. Run by hand on a private desktop, as large as the
// screens the grab is for:
//
//   VB_XVFB_SCREEN=2048x768x24 tests/desktop/run-with-xvfb.sh <build>/bench/screen_grab_bench
//   [rounds]
#include "platform/x11/X11Screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Median and fastest of `rounds` full-screen grabs, in milliseconds.
std::pair<double, double> timeGrabs(vb::X11Screen &screen, int rounds) {
    const QRect all = screen.virtualScreen();
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        const QImage image = screen.grab(all);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (image.isNull())
            return {-1, -1};
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    vb::X11Screen shared;
    vb::X11Screen copied(nullptr, vb::X11Screen::Transfer::Copied);
    if (!shared.isValid()) {
        std::fprintf(stderr, "needs an X display: run it through tests/desktop/run-with-xvfb.sh\n");
        return 1;
    }
    const QRect all = shared.virtualScreen();
    std::printf("screen_grab_bench: %dx%d, %d rounds each\n", all.width(), all.height(), rounds);
    // A grab asks the screen's size first: one round trip to the server,
    // which on a busy machine is most of a small grab's time.
    std::vector<double> trips;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        copied.virtualScreen();
        trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(trips.begin(), trips.end());
    std::printf("  round trip:    median %.2f ms\n", trips[trips.size() / 2]);
    const auto [copiedMedian, copiedBest] = timeGrabs(copied, rounds);
    std::printf("  GetImage:      median %.2f ms, fastest %.2f ms\n", copiedMedian, copiedBest);
    if (!shared.usesSharedMemory()) {
        std::printf("  shared memory: not offered by this server\n");
        return 0;
    }
    const auto [sharedMedian, sharedBest] = timeGrabs(shared, rounds);
    std::printf("  shared memory: median %.2f ms, fastest %.2f ms%s\n", sharedMedian, sharedBest,
                shared.usesSharedMemory() ? "" : " (fell back to GetImage)");
    return 0;
}
