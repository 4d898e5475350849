#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace vb {

// How the list draws one cell, as far as the HTML export repeats it: colours
// only where the list's own drawing sets them.
struct ListCellStyle {
    std::optional<QColor> background;
    std::optional<QColor> foreground;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// The clip list as the exports read it: its columns and its rows as shown
// (in the list's current order, each cell the text the list holds). The
// list implements it; the exports only read, from the user-interface thread.
class ListExportSource {
public:
    virtual ~ListExportSource() = default;

    virtual int columnCount() const = 0;
    virtual int rowCount() const = 0;
    // A column's caption (the hidden id column's is empty), its width in
    // pixels (0 while hidden) and its alignment (left, right or centre).
    virtual QString caption(int column) const = 0;
    virtual int width(int column) const = 0;
    virtual Qt::Alignment alignment(int column) const = 0;
    // The columns, by their position in the list's data, in the order the
    // list displays them.
    virtual QList<int> displayOrder() const = 0;
    virtual QString cell(int row, int column) const = 0;
    // The row's icon in the program's image list.
    virtual int iconIndex(int row) const = 0;
    virtual ListCellStyle cellStyle(int row, int column) const = 0;
    // The background of the HTML export's header cells.
    virtual QColor headerBackground() const = 0;
};

} // namespace vb
