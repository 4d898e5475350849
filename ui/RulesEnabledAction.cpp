/*
 * A menu action whose check state turns the rule engine on and off.
 */
#include "ui/RulesEnabledAction.h"

#include "capture/RuleEngine.h"

using namespace Qt::Literals::StringLiterals;

namespace vb {

RulesEnabledAction::RulesEnabledAction(RuleEngine &engine, QObject *parent)
    : QAction(u"&Rules Enabled"_s, parent) {
    setObjectName(u"rulesEnabledAction"_s);
    setStatusTip(u"Enable/Disable rules"_s);
    setToolTip(u"Enable/Disable rules"_s);
    setCheckable(true);
    setChecked(true);
    // setChecked ran before the connection existed, so the engine is switched on directly to match
    // it.
    engine.setEnabled(true);
    connect(this, &QAction::toggled, this, [&engine](bool on) { engine.setEnabled(on); });
}

} // namespace vb
