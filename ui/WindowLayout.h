#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vb {

class SettingsStore;

// The main window's saved layout: position and size, the clip list's height
// (`HSplit`), the category tree's width (`VSplit`) and the widths of the
// clip list's seven visible columns (`Col0` to `Col6`). Values are stored as
// decimal text; a missing key takes the default below, a key that holds
// something else is a conversion error.
struct WindowLayout {
    static constexpr int kColumnCount = 7;

    // Nothing: leave the window where the window system puts it.
    std::optional<int> top;
    std::optional<int> left;
    int height = 480;
    int width = 640;
    int listHeight = 150;
    int treeWidth = 105;
    std::array<int, kColumnCount> columns{200, 50, 75, 100, 50, 200, 50};

    // Reads `Height`, `Width`, `Top`, `Left`, `HSplit`, `VSplit`, `Col0` to
    // `Col6` in that order. Throws StoreError with the conversion message at
    // the first value that is not a number.
    static WindowLayout read(SettingsStore &settings);
    // Writes `Top`, `Left`, `Height`, `Width`, `HSplit`, `VSplit`, `Col0` to
    // `Col6` in that order; a position that is not known is written as 0.
    void write(SettingsStore &settings) const;

    static QString columnKey(int column);
};

} // namespace vb
