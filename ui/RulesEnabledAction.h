#pragma once

#include <QAction>

namespace vb {

class RuleEngine;

// The menu command "&Rules Enabled": a check mark that starts checked
// whenever the program starts and switches the engine's rules on and off.
// The state is not stored. The engine must outlive the action.
class RulesEnabledAction final : public QAction {
    Q_OBJECT
public:
    RulesEnabledAction(RuleEngine &engine, QObject *parent = nullptr);
};

} // namespace vb
