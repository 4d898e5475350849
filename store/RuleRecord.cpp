/*
 * Maps one RULES row to and from a RuleRecord through ClipStore's query and execute calls, always
 * binding values as parameters. fromCursor reads the current row by column name, and load steps
 * only once. save writes all thirteen columns in one upsert, and remove deletes by name.
 */
#include "store/RuleRecord.h"

#include "store/ClipStore.h"

using namespace Qt::Literals::StringLiterals;

namespace vb {

RuleRecord RuleRecord::fromCursor(const Cursor &cursor) {
    RuleRecord rule;
    rule.name = cursor.text(u"Name"_s);
    rule.field1 = cursor.text(u"Field1"_s);
    rule.op1 = cursor.text(u"Op1"_s);
    rule.val1 = cursor.text(u"Val1"_s);
    rule.field2 = cursor.text(u"Field2"_s);
    rule.op2 = cursor.text(u"Op2"_s);
    rule.val2 = cursor.text(u"Val2"_s);
    rule.logic = cursor.text(u"Logic"_s);
    rule.folderName = cursor.text(u"FolderName"_s);
    rule.prompt = cursor.text(u"Prompt"_s);
    rule.pasteWin = cursor.text(u"PasteWin"_s);
    rule.repSrc = cursor.text(u"RepSrc"_s);
    rule.repNew = cursor.text(u"RepNew"_s);
    return rule;
}

std::optional<RuleRecord> RuleRecord::load(ClipStore &store, const QString &name) {
    // Only the first matching row is read.
    Cursor cursor = store.query(u"SELECT * FROM RULES WHERE NAME=?"_s, {name});
    if (!cursor.step())
        return std::nullopt;
    return fromCursor(cursor);
}

void RuleRecord::save(ClipStore &store) const {
    // The column list and the value list must stay in the same order. Saving under a changed name
    // adds a new row and leaves the old one in place.
    store.execute(u"INSERT OR REPLACE INTO RULES (Name,Field1,Op1,Val1,Field2,Op2,Val2,Logic,"
                  u"FolderName,Prompt,PasteWin,RepSrc,RepNew) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"_s,
                  {name, field1, op1, val1, field2, op2, val2, logic, folderName, prompt, pasteWin,
                   repSrc, repNew});
}

void RuleRecord::remove(ClipStore &store, const QString &name) {
    store.execute(u"DELETE FROM RULES WHERE NAME=?"_s, {name});
}

} // namespace vb
