#pragma once

#include "app/CommandRequest.h"

namespace vb {

// What carries out the commands that reach the running copy. Called on the
// user-interface thread, one command at a time, only once start-up is done.
class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    // The answer to one command; a failure is an answer, never an exception.
    virtual CommandResponse handle(const CommandRequest &request) = 0;
};

} // namespace vb
