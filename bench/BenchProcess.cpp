/*
 * Starts benchmark helper programs through posix_spawnp without waiting, optionally sending their
 * output to a file or discarding it, and runs a tool synchronously to capture its trimmed output.
 * spawnProgram, spawnLogged and spawnXclip all go through one spawn routine, and reap stops and
 * collects the process ids they returned.
 */
#include "BenchProcess.h"

#include <QFile>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace vb::bench {

namespace {

// Starts `arguments` (found on PATH) with its standard output in `outputPath`
// (truncated; /dev/null when empty) and its standard error in /dev/null, or
// both left as they are when `quiet` is false.
pid_t spawn(const std::vector<QByteArray> &arguments, bool quiet, const QByteArray &outputPath) {
    // posix_spawnp needs mutable char pointers, so the arguments are copied into a local vector
    // whose buffers outlive the call.
    std::vector<QByteArray> args = arguments;
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without quiet no file actions are added, and the child inherits this process's standard
    // output and error.
    if (quiet) {
        posix_spawn_file_actions_addopen(
            &actions, STDOUT_FILENO, outputPath.isEmpty() ? "/dev/null" : outputPath.constData(),
            O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number instead of setting errno; any nonzero result becomes
    // -1.
    return failed ? -1 : pid;
}

} // namespace

pid_t spawnProgram(const std::vector<QByteArray> &arguments, bool quiet) {
    return spawn(arguments, quiet, {});
}

pid_t spawnLogged(const std::vector<QByteArray> &arguments, const QByteArray &outputPath) {
    return spawn(arguments, true, outputPath);
}

pid_t spawnXclip(const QString &file, const QByteArray &target) {
    std::vector<QByteArray> args = {"xclip", "-selection", "clipboard", "-quiet"};
    if (!target.isEmpty()) {
        args.push_back("-t");
        args.push_back(target);
    }
    args.push_back(QFile::encodeName(file));
    return spawnProgram(args);
}

void reap(std::vector<pid_t> &pids) {
    for (const pid_t pid : pids) {
        // WNOHANG returns 0 only for a child still running, which then gets SIGTERM and a blocking
        // wait; a child that already exited is collected by the first call. Ids of -1 from failed
        // starts are skipped.
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    pids.clear();
}

QString toolOutput(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace vb::bench
