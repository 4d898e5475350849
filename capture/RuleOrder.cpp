/*
 * Reads and writes the rule order kept in the setting RuleSeq as a list of lines, using splitLines
 * and joinLines, so empty names round-trip.
 */
#include "capture/RuleOrder.h"

#include "capture/RuleText.h"
#include "store/SettingsStore.h"

using namespace Qt::Literals::StringLiterals;

namespace vb {

QStringList RuleOrder::read(SettingsStore &settings) {
    return splitLines(settings.get(u"RuleSeq"_s));
}

void RuleOrder::write(SettingsStore &settings, const QStringList &names) {
    settings.set(u"RuleSeq"_s, joinLines(names));
}

} // namespace vb
