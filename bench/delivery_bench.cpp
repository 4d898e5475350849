// How fast the running program delivers a clip when its hotkey is pressed.
// Run by hand on a private desktop, after building the program and the
// desktop tests' text window:
//
//   tests/desktop/run-with-xvfb.sh <build>/bench/delivery_bench <build>/app/vellumbox
//       <build>/tests/desktop/vb_text_window [rounds]
//
// The program is started once in a fresh home to make its database, then
// clips with hotkeys are stored and it is started again; the tests' text
// window (a plain-text editor that rewrites a file with its whole text on
// every change) is put in front. Each round clears the editor and presses a
// clip's hotkey through XTEST, then measures:
// 1. Paste hotkeys (Ctrl+Alt+A: 1 KB of text, Ctrl+Alt+B: 1 MB): from the
//    press to the program taking the clipboard (the XFixes owner-change
//    notification), and to the whole text having arrived in the editor
//    (its file has the clip's size).
// 2. Send-keys hotkeys (Ctrl+Alt+S: 2,000 ASCII characters, Ctrl+Alt+U: 300
//    characters that are on no key of the US layout, typed through lent
//    keys): characters per second from the press until the editor holds
//    them all.
// Times include the text window's own work (for 1 MB, a file rewrite).
#include "BenchProcess.h"
#include "store/ClipStore.h"
#include "store/ClipWriter.h"
#include "store/EditCache.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using vb::bench::toolOutput;

// Deleter for the connection's unique_ptr; unique_ptr calls it only for a non-null pointer, so a
// failed XOpenDisplay is never passed to XCloseDisplay.
struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};

// Blocks the calling thread without running an event loop, testing `condition` every 2 ms until
// `ms` runs out. It tests once more after the deadline, so a condition that became true during the
// last sleep still counts as success.
bool pollUntil(const std::function<bool()> &condition, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(2);
    }
    return condition();
}

// Id of the first visible window whose name matches `pattern`, as xdotool prints it; value(0)
// gives an empty string when nothing matches, which the callers treat as "not there yet".
QString visibleWindow(const QString &pattern) {
    return toolOutput(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, pattern})
        .split(u'\n', Qt::SkipEmptyParts)
        .value(0);
}

// The X side of the bench: key presses through XTEST and the clipboard's
// owner changes through XFixes, on a connection of its own.
class Desk {
public:
    // If the display cannot be opened or lacks XFixes, the constructor returns early and
    // m_fixesEvent stays 0, which is what isValid reports.
    Desk()
        : m_display(XOpenDisplay(nullptr)) {
        int eventBase = 0, errorBase = 0;
        if (!m_display || !XFixesQueryExtension(m_display.get(), &eventBase, &errorBase))
            return;
        // Extension events are numbered from the base the server assigns, so the selection-notify
        // type is known only at run time and waitOwnerChange compares against this value.
        m_fixesEvent = eventBase + XFixesSelectionNotify;
        m_clipboard = XInternAtom(m_display.get(), "CLIPBOARD", False);
        XFixesSelectSelectionInput(m_display.get(), DefaultRootWindow(m_display.get()), m_clipboard,
                                   XFixesSetSelectionOwnerNotifyMask);
        // XSync makes the server apply the subscription before any hotkey is pressed; otherwise
        // the first owner change could go unreported.
        XSync(m_display.get(), False);
    }

    bool isValid() const { return m_fixesEvent != 0; }

    // Ctrl+Alt+<key>, pressed and released at once as a quick user would.
    void pressHotkey(KeySym key) {
        Display *d = m_display.get();
        const KeyCode codes[] = {XKeysymToKeycode(d, XK_Control_L), XKeysymToKeycode(d, XK_Alt_L),
                                 XKeysymToKeycode(d, key)};
        for (KeyCode code : codes)
            XTestFakeKeyEvent(d, code, True, CurrentTime);
        // Releases run in reverse order (key, Alt, Control), so the key goes up while both
        // modifiers are still held, as a real Ctrl+Alt chord would.
        for (int i = 2; i >= 0; --i)
            XTestFakeKeyEvent(d, codes[i], False, CurrentTime);
        // XFlush sends the fake events without waiting for a reply; the timing starts before this
        // call.
        XFlush(d);
    }

    void tap(KeySym modifier, KeySym key) {
        Display *d = m_display.get();
        // A `modifier` of 0 means a bare key, as clear() uses for Delete.
        const KeyCode m = modifier ? XKeysymToKeycode(d, modifier) : 0;
        const KeyCode k = XKeysymToKeycode(d, key);
        if (m)
            XTestFakeKeyEvent(d, m, True, CurrentTime);
        XTestFakeKeyEvent(d, k, True, CurrentTime);
        XTestFakeKeyEvent(d, k, False, CurrentTime);
        if (m)
            XTestFakeKeyEvent(d, m, False, CurrentTime);
        XFlush(d);
    }

    // Drops the owner changes seen so far.
    void drainOwnerChanges() {
        Display *d = m_display.get();
        // XSync first pulls every event the server has already generated into the queue, so the
        // loop below also discards owner changes still in flight. Every queued event is dropped,
        // not only XFixes ones.
        XSync(d, False);
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
        }
    }

    // Waits for the next owner change of CLIPBOARD; false after `ms`.
    bool waitOwnerChange(int ms) {
        // Polls XPending every 200 µs rather than blocking in XNextEvent, so the deadline can end
        // the wait. Events of other types are consumed and discarded.
        Display *d = m_display.get();
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            while (XPending(d)) {
                XEvent event;
                XNextEvent(d, &event);
                if (event.type == m_fixesEvent)
                    return true;
            }
            QThread::usleep(200);
        }
        return false;
    }

private:
    std::unique_ptr<Display, DisplayCloser> m_display;
    int m_fixesEvent = 0;
    Atom m_clipboard = 0;
};

// `action` is written to HotKeyAction as given; main uses 1 for the paste clips and 2 for the
// send-keys clips.
struct Clip {
    QString text;
    QString hotkey;
    int action;
};

// Runs the program and the text window as child processes, with every XDG folder pointed into a
// temporary home so the program creates a fresh database of its own.
class Bench {
public:
    Bench(QString program, QString textWindow, const QString &home)
        : m_program(std::move(program))
        , m_textWindow(std::move(textWindow))
        , m_home(home) {
        for (const char *folder : {"config", "data", "cache", "runtime"})
            QDir(home).mkpath(QString::fromLatin1(folder));
        // The runtime folder is limited to its owner, as the XDG base directory rules require of
        // XDG_RUNTIME_DIR.
        QFile::setPermissions(home + u"/runtime"_s,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(u"HOME"_s, home);
        m_environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
        m_environment.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
        m_environment.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
        m_environment.insert(u"XDG_RUNTIME_DIR"_s, home + u"/runtime"_s);
        m_environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    }

    // Terminates the editor first, then the program, and kills either one that has not exited
    // within 10 s.
    ~Bench() {
        for (QProcess *process : {&m_editor, &m_vellumbox}) {
            process->terminate();
            if (!process->waitForFinished(10000))
                process->kill();
        }
    }

    // The first launch only makes the program create its database. The program is stopped before
    // the store is opened so that only this code writes the file, and the second launch then reads
    // the new clips.
    bool start(const std::vector<Clip> &clips, const QString &output) {
        if (!launch())
            return false;
        m_vellumbox.terminate();
        m_vellumbox.waitForFinished(20000);
        {
            vb::ClipStore store;
            store.open(m_home + u"/data/Vellumbox/vellumbox.db3"_s);
            const qint64 category = vb::SettingsStore(store).get(u"DefCat40"_s).toLongLong();
            for (const Clip &clip : clips) {
                vb::EditCache cache;
                cache.setPlainText(clip.text);
                vb::NewClip record;
                record.catId = category;
                // The clip's name is its first 40 characters.
                record.name = clip.text.left(40);
                record.type = u"Text"_s;
                const QByteArray payload = cache.payload();
                record.size = payload.size();
                const qint64 id = vb::ClipWriter(store).insert(record, payload);
                // ClipWriter stores the clip, and a separate UPDATE then sets the hotkey and
                // action columns on the new row.
                store.execute(
                    u"UPDATE CLIPDATA SET HotKeyChars=?, HotKeyAction=? WHERE ROWID=%1"_s.arg(id),
                    {clip.hotkey, qint64(clip.action)});
            }
        }
        if (!launch())
            return false;
        // Arguments: the window title to search for and the file the editor rewrites on every
        // change.
        m_editor.start(m_textWindow, {u"Delivery Target"_s, output});
        QString window;
        // The lambda stores each search result in `window`, so the id of the match is available
        // once polling succeeds.
        if (!pollUntil(
                [&] { return !(window = visibleWindow(u"^Delivery Target$"_s)).isEmpty(); })) {
            std::fprintf(stderr, "the text window did not appear\n");
            return false;
        }
        // Puts the editor in front so the fake Ctrl+A, Delete and typed keys reach it; --sync
        // waits until the activation has happened.
        toolOutput(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
        return true;
    }

private:
    // The same QProcess is used for both launches; success means a window named exactly
    // "Vellumbox" appeared within 20 s.
    bool launch() {
        m_vellumbox.setProcessEnvironment(m_environment);
        m_vellumbox.start(m_program);
        if (!pollUntil([] { return !visibleWindow(u"^Vellumbox$"_s).isEmpty(); })) {
            std::fprintf(stderr, "the program's window did not appear\n");
            return false;
        }
        return true;
    }

    QString m_program;
    QString m_textWindow;
    QString m_home;
    QProcessEnvironment m_environment;
    QProcess m_vellumbox;
    QProcess m_editor;
};

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle value: {1, 2, 3, 4} gives 3.
    return values[values.size() / 2];
}

void report(const char *what, const std::vector<double> &values, const char *unit) {
    if (values.empty()) {
        std::printf("%-44s no measurement\n", what);
        return;
    }
    std::printf("%-44s median %8.1f %s  (min %.1f, max %.1f, n %zu)\n", what, median(values), unit,
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), values.size());
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: delivery_bench <vellumbox> <vb_text_window> [rounds]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    // A non-numeric argument makes atoi return 0, which std::max raises to 1.
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    QString kilobyte, megabyte, typed, unmapped;
    for (int i = 0; kilobyte.size() < 1024; ++i)
        kilobyte += u"line %1 of the kilobyte clip\n"_s.arg(i);
    // The filler is ASCII, so 1024 characters are also 1024 UTF-8 bytes, the size the paste check
    // waits for.
    kilobyte.truncate(1024);
    for (int i = 0; megabyte.size() < 1024 * 1024; ++i)
        megabyte += u"line %1 of the megabyte clip, with some words to fill it out\n"_s.arg(i);
    megabyte.truncate(1024 * 1024);
    for (int i = 0; typed.size() < 2000; ++i)
        typed += u"word%1 "_s.arg(i % 10);
    typed.truncate(2000);
    // Cycles ä, ß and € across 300 characters, which take 100 × (2 + 2 + 3) = 700 bytes in UTF-8.
    for (int i = 0; unmapped.size() < 300; ++i)
        unmapped += u"äß€"_s.at(i % 3);

    // Declared before `bench`, so the processes are stopped before the temporary home is removed.
    QTemporaryDir home, files;
    const QString output = files.filePath(u"output.txt"_s);
    Desk desk;
    if (!desk.isValid()) {
        std::fprintf(stderr, "needs an X display with XFixes (run-with-xvfb.sh)\n");
        return 1;
    }
    Bench bench(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), home.path());
    if (!bench.start({{kilobyte, u"1A"_s, 1},
                      {megabyte, u"1B"_s, 1},
                      {typed, u"1S"_s, 2},
                      {unmapped, u"1U"_s, 2}},
                     output))
        return 1;

    // QFileInfo reports 0 for a missing file, so "empty" and "not yet written" look the same.
    const auto outputSize = [&] { return QFileInfo(output).size(); };
    // Select-all and Delete in the editor, then wait up to 10 s for its file to shrink to zero,
    // since the editor rewrites the file on every change.
    const auto clear = [&] {
        desk.tap(XK_Control_L, XK_a);
        desk.tap(0, XK_Delete);
        return pollUntil([&] { return outputSize() == 0; }, 10000);
    };

    std::printf("delivery_bench: %d rounds; %d cores\n", rounds, QThread::idealThreadCount());
    struct Paste {
        const char *name;
        KeySym key;
        // The clip's UTF-8 size, compared with the file size, because the editor writes its text
        // to the file.
        qint64 bytes;
        std::vector<double> toClipboard, toWindow;
    } pastes[] = {{"1 KB", XK_a, kilobyte.toUtf8().size(), {}, {}},
                  {"1 MB", XK_b, megabyte.toUtf8().size(), {}, {}}};
    for (int round = 0; round < rounds; ++round) {
        for (Paste &paste : pastes) {
            if (!clear())
                std::fprintf(stderr, "the editor could not be cleared\n");
            // Dropped before the timer starts, so an owner change left over from an earlier round
            // is not taken as the answer to this press.
            desk.drainOwnerChanges();
            QElapsedTimer timer;
            timer.start();
            desk.pressHotkey(paste.key);
            // A timeout here leaves no clipboard sample, but the round still waits for the text to
            // arrive.
            if (desk.waitOwnerChange(20000))
                paste.toClipboard.push_back(timer.nsecsElapsed() / 1e6);
            // `>=` rather than `==`, so a paste that overshoots the expected size still counts as
            // arrived.
            if (pollUntil([&] { return outputSize() >= paste.bytes; }, 60000))
                paste.toWindow.push_back(timer.nsecsElapsed() / 1e6);
            else
                std::fprintf(stderr, "%s paste did not arrive (%lld bytes)\n", paste.name,
                             outputSize());
        }
    }
    for (const Paste &paste : pastes) {
        report(qPrintable(u"%1 paste: press to clipboard"_s.arg(QLatin1StringView(paste.name))),
               paste.toClipboard, "ms");
        report(qPrintable(
                   u"%1 paste: press to text in the window"_s.arg(QLatin1StringView(paste.name))),
               paste.toWindow, "ms");
    }

    struct Typing {
        const char *name;
        KeySym key;
        qsizetype characters;
        qint64 bytes;
        std::vector<double> rate;
    } typings[] = {
        {"send keys, ASCII", XK_s, typed.size(), typed.toUtf8().size(), {}},
        {"send keys, characters on no key", XK_u, unmapped.size(), unmapped.toUtf8().size(), {}}};
    // Half as many rounds as the paste test, at least one: 5 rounds give 2.
    for (int round = 0; round < std::max(1, rounds / 2); ++round) {
        for (Typing &typing : typings) {
            if (!clear())
                std::fprintf(stderr, "the editor could not be cleared\n");
            QElapsedTimer timer;
            timer.start();
            desk.pressHotkey(typing.key);
            // Waits on bytes but divides characters by seconds: 2,000 characters arriving in 4 s
            // give 500 chars/s. The 300 unmapped characters need 700 bytes before they count.
            if (pollUntil([&] { return outputSize() >= typing.bytes; }, 120000))
                typing.rate.push_back(double(typing.characters) / (timer.nsecsElapsed() / 1e9));
            else
                std::fprintf(stderr, "%s: %lld of %lld bytes arrived\n", typing.name, outputSize(),
                             typing.bytes);
        }
    }
    for (const Typing &typing : typings)
        report(typing.name, typing.rate, "chars/s");
    return 0;
}
