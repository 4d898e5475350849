#pragma once

#include <QString>

#include <optional>

namespace vb {

class ClipStore;
class Cursor;

// What a clip's hotkey does once the clip is on the clipboard.
enum class HotkeyAction { CopyOnly = 0, Paste = 1, SendKeys = 2 };

// One CLIPDATA row and its ROWID. Text columns that are NULL read as empty
// text; a NULL HotkeyAction reads as CopyOnly. BlobFile is never used.
struct ClipRecord {
    qint64 id = 0;
    qint64 catId = 0;
    QString name;
    qint64 size = 0;
    // Size as stored, read as text: empty for NULL where `size` reads 0.
    QString sizeText;
    QString date;
    QString window;
    QString type;
    QString url;
    QString notes;
    QString hotkeyChars;
    HotkeyAction hotkeyAction = HotkeyAction::CopyOnly;

    bool hasHotkey() const { return !hotkeyChars.isEmpty(); }

    // Where each column sits in a cursor's rows (-1: not selected, or not
    // wanted: the field stays empty). Look the columns up once per query, not
    // once per row, when reading many rows.
    struct Columns {
        explicit Columns(const Cursor &cursor);
        int id, catId, name, size, sizeText, date, window, type, url, notes, hotkeyChars,
            hotkeyAction;
    };

    // Reads the current row of a cursor over CLIPDATA columns, finding each
    // column by name; columns the query did not select stay empty. The id
    // comes from a ROWID column when the query selected one.
    static ClipRecord fromCursor(const Cursor &cursor);
    static ClipRecord fromCursor(const Cursor &cursor, const Columns &columns);
    // The clip with this id, or nothing when there is no such row.
    static std::optional<ClipRecord> load(ClipStore &store, qint64 id);
};

HotkeyAction hotkeyActionFromInt(qint64 value);

} // namespace vb
