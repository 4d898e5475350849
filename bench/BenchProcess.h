#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <vector>

namespace vb::bench {

// Starts `arguments[0]` (looked up on PATH) with the rest as its arguments,
// without waiting for it. Its output is thrown away when `quiet`. -1 when
// it could not be started.
pid_t spawnProgram(const std::vector<QByteArray> &arguments, bool quiet = true);
// Starts a program with its standard output written to `outputPath` and its
// standard error silenced; -1 when it could not be started.
pid_t spawnLogged(const std::vector<QByteArray> &arguments, const QByteArray &outputPath);

// `xclip -selection clipboard -quiet [-t TARGET] FILE`. -quiet keeps xclip
// in the foreground, serving the copy until another program takes the
// selection: in its default mode it forks after taking the selection, and
// under load the copy then belongs to a process that cannot answer yet,
// which no real program does.
pid_t spawnXclip(const QString &file, const QByteArray &target = {});

// Ends those of `pids` that still run, collects them all and empties the
// list.
void reap(std::vector<pid_t> &pids);

// What `program` printed, trimmed; empty when it failed or did not finish
// within 10 s.
QString toolOutput(const QString &program, const QStringList &arguments);

} // namespace vb::bench
