#pragma once

#include <QString>

#include <optional>

namespace vb {

// What the hotkey dispatch asks of the main window: the RelayPaste check
// mark and the clip list's selection. Calls are made on the UI thread from
// inside a hotkey message.
class DeliveryHost {
public:
    DeliveryHost() = default;
    virtual ~DeliveryHost() = default;
    DeliveryHost(const DeliveryHost &) = delete;
    DeliveryHost &operator=(const DeliveryHost &) = delete;

    virtual bool isRelayPasteChecked() const = 0;
    // Sets or clears both RelayPaste check marks; writes no setting.
    virtual void setRelayPasteChecked(bool checked) = 0;

    // The first selected row of the clip list; nothing with no selection.
    virtual std::optional<int> selectedRow() const = 0;
    virtual int rowCount() const = 0;
    // The clip id of a row, as decimal text.
    virtual QString clipIdAt(int row) const = 0;
    // Deselects row `from` and selects row `to` (with the command states
    // that follow the selection); the viewer keeps the clip it shows.
    virtual void moveSelection(int from, int to) = 0;
};

} // namespace vb
