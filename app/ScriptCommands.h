#pragma once

#include "app/CommandHandler.h"

namespace vb {

class Core;
class MainWindow;

// The commands scripts send (`vellumbox --list` and the rest), carried out
// on the running copy through the same roads the window's own commands
// take: the store's typed calls for reading, the capture's composing and
// storing for --add, copy-back for --copy, the window's capture switch and
// its coming forward.
class ScriptCommands final : public CommandHandler {
public:
    // The window shown as the source of a clip stored by --add.
    static const QString AddedClipWindow;

    // Both must outlive this object.
    ScriptCommands(Core &core, MainWindow &window);

    CommandResponse handle(const CommandRequest &request) override;

private:
    CommandResponse count();
    CommandResponse list(const CommandRequest &request);
    CommandResponse read(const CommandRequest &request);
    CommandResponse copy(const CommandRequest &request);
    CommandResponse add(const CommandRequest &request);
    CommandResponse search(const CommandRequest &request);
    CommandResponse capture(const CommandRequest &request);
    CommandResponse show();

    Core &m_core;
    MainWindow &m_window;
};

} // namespace vb
