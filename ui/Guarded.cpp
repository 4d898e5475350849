/*
 * Runs one command step, catching only StoreError: its message goes to showError and the call
 * returns false.
 */
#include "ui/Guarded.h"

#include "store/StoreError.h"

namespace vb {

bool runGuarded(const std::function<void()> &step,
                const std::function<void(const QString &)> &showError) {
    try {
        step();
        return true;
    } catch (const StoreError &failure) {
        showError(failure.message());
        return false;
    }
}

} // namespace vb
