#pragma once

#include <QString>

#include <functional>

namespace vb {

// Runs one step of a command; a store failure escaping it is shown through
// `showError` and ends the step. Returns whether the step ran to its end.
bool runGuarded(const std::function<void()> &step,
                const std::function<void(const QString &)> &showError);

} // namespace vb
