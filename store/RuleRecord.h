#pragma once

#include <QString>

#include <optional>

namespace vb {

class ClipStore;
class Cursor;

// One RULES row. Every column is text; missing and NULL columns read as
// empty. Name is the table's key.
//
// Codes: Field "0" Text, "1" Window, "2" URL, "3" Name, "4" Is Text,
// "5" Is RTF, "6" Is Image, "7" Is DropFile; Op "0" contains, "1" does not
// contain, "2" is equal to, "3" does not equal; Logic "0" condition 1 alone,
// "1" both, "2" either. FolderName is the target category id in decimal,
// empty for "ignore the clip"; Prompt "1" asks for comments. RepSrc and
// RepNew hold the search patterns and their templates one per line.
struct RuleRecord {
    QString name;
    QString field1;
    QString op1;
    QString val1;
    QString field2;
    QString op2;
    QString val2;
    QString logic;
    QString folderName;
    QString prompt;
    QString pasteWin;
    QString repSrc;
    QString repNew;

    bool operator==(const RuleRecord &) const = default;

    // The current row of a cursor over RULES, columns found by name.
    static RuleRecord fromCursor(const Cursor &cursor);
    // The rule with this exact name, or nothing when there is none or the
    // lookup cannot be prepared. A failing step throws StoreError.
    static std::optional<RuleRecord> load(ClipStore &store, const QString &name);
    // Writes the row, replacing any row with the same name. Throws
    // StoreError.
    void save(ClipStore &store) const;
    // Deletes the row with this name, if any. Throws StoreError.
    static void remove(ClipStore &store, const QString &name);
};

} // namespace vb
