/*
 * Helpers shared by the desktop tests: a wait that keeps Qt's event loop running, a wrapper that
 * runs a helper program for as long as the object lives and collects what it prints, and X calls
 * that ask who owns a selection. readWithXclip runs xclip through DesktopProcess and waits with
 * waitUntil, so that the program's own clipboard can answer while xclip reads from it.
 */
#include "DesktopProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace vb::test {

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is checked before the timeout, so a condition that already holds returns
        // true even with a zero timeout.
        if (timer.elapsed() > timeout.count())
            return false;
        // Events are handled for at most 10 ms per round, and the 1 ms sleep keeps an idle wait
        // from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

DesktopProcess::DesktopProcess(const QString &program, const QStringList &arguments,
                               const QByteArray &input, Input mode)
    : m_process(std::make_unique<QProcess>()) {
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(program, arguments);
    // Input is written only to a program that started within 10 s; Qt closes the write channel
    // once the data written before it has gone out.
    m_started = m_process->waitForStarted(10000);
    if (m_started) {
        if (!input.isEmpty())
            m_process->write(input);
        if (mode == Input::Close)
            m_process->closeWriteChannel();
    }
}

void DesktopProcess::closeInput() {
    m_process->closeWriteChannel();
}

DesktopProcess::~DesktopProcess() {
    kill();
}

QByteArray DesktopProcess::output() {
    // readAllStandardOutput drains Qt's buffer, so each call appends to m_output, which keeps
    // everything printed so far.
    m_output += m_process->readAllStandardOutput();
    return m_output;
}

bool DesktopProcess::waitForOutput(const QByteArray &text, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return output().contains(text); }, timeout);
}

bool DesktopProcess::waitForExit(std::chrono::milliseconds timeout) {
    return waitUntil([&] { return m_process->state() == QProcess::NotRunning; }, timeout);
}

int DesktopProcess::exitCode() const {
    // A program that was killed or crashed also gives -1.
    if (m_process->state() != QProcess::NotRunning ||
        m_process->exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process->exitCode();
}

void DesktopProcess::kill() {
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    // Waiting up to 10 s lets the program, and with it its X connection, be gone before the caller
    // goes on.
    m_process->waitForFinished(10000);
}

std::optional<QByteArray> readWithXclip(const QByteArray &target) {
    DesktopProcess xclip(QStringLiteral("xclip"),
                         {QStringLiteral("-o"), QStringLiteral("-selection"),
                          QStringLiteral("clipboard"), QStringLiteral("-t"),
                          QString::fromLatin1(target)});
    // A failed xclip, for example one asked for a target that nobody offers, gives nullopt rather
    // than empty output.
    if (!xclip.started() || !xclip.waitForExit(20s) || xclip.exitCode() != 0)
        return std::nullopt;
    return xclip.output();
}

quint32 selectionOwner(const char *selection) {
    // The connection is separate from Qt's, so the answer needs no event loop; any failure leaves
    // owner at 0, the same value as no owner.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    quint32 owner = 0;
    if (!xcb_connection_has_error(c)) {
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(selection)), selection), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t *reply =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            if (reply)
                owner = reply->owner;
            std::free(reply);
            std::free(atom);
        }
    }
    xcb_disconnect(c);
    return owner;
}

quint32 clipboardOwner() {
    return selectionOwner("CLIPBOARD");
}

} // namespace vb::test
