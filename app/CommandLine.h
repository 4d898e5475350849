#pragma once

#include "app/CommandRequest.h"

#include <QString>
#include <QStringList>

namespace vb {

// The program's switches: the ones that start it, and the commands a script
// sends to the running copy.
class CommandLine {
public:
    // What the arguments ask for.
    enum class Action {
        Start,       // start the program (no command switch)
        Help,        // --help, -h
        Version,     // --version
        SendCommand, // one of the command switches
        Invalid,     // a command switch used wrongly (see error)
    };

    struct Parsed {
        Action action = Action::Start;
        CommandRequest request;
        // --add -: the text comes from standard input.
        bool addFromStandardInput = false;
        QString error;
    };

    // The text --help prints.
    static const char *usage();

    // `arguments` without the program's name. Arguments that are no command
    // switch are left to start-up when no command is given; next to a
    // command they are an error (-LOCAL excepted, which only start-up reads).
    static Parsed parse(const QStringList &arguments);
};

} // namespace vb
