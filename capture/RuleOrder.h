#pragma once

#include <QStringList>

namespace vb {

class SettingsStore;

// The evaluation order of the rules: the setting RuleSeq, one rule name per
// line. A rule whose name is not listed is never evaluated.
class RuleOrder {
public:
    static QStringList read(SettingsStore &settings);
    // Rewrites the setting with these names in this order. Throws
    // StoreError when the write fails.
    static void write(SettingsStore &settings, const QStringList &names);
};

} // namespace vb
