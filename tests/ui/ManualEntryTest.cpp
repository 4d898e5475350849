/*
 * Checks the new-manual-entry command end to end: it adds one Text clip row in the welcome clip's
 * category even in append mode. It also selects that clip at the top of the list and focuses an
 * empty editor, and saving stores the typed text with a Size equal to the payload's byte count.
 * rows() rereads CLIPDATA from the harness's store on each call, so every count reflects the
 * database after the step before it.
 */
#include "ui/ManualEntry.h"

#include "tests/ui/MainWindowHarness.h"
#include "ui/ClipListController.h"
#include "ui/ClipViewer.h"

#include <QAction>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// One CLIPDATA row; Size stays as the column's text and is converted only where it is compared
// with a byte count.
struct Row {
    qint64 id = 0;
    QString name, type, window, size;
    qint64 catId = 0;
};

class ManualEntryTest : public ::testing::Test {
protected:
    // Rows come back ordered by ROWID, so back() is the most recently inserted clip and front()
    // the welcome clip.
    QList<Row> rows() {
        QList<Row> out;
        Cursor cursor = h.store().query(
            u"SELECT ROWID, Name, Type, Window, Size, CatID FROM CLIPDATA ORDER BY ROWID"_s);
        while (cursor.step())
            out.append({cursor.int64(0), cursor.text(1), cursor.text(2), cursor.text(3),
                        cursor.text(4), cursor.int64(5)});
        return out;
    }

    MainWindowHarness h;
};

TEST_F(ManualEntryTest, ANewEmptyTextClipOpensInTheEditorAndKeepsWhatIsTyped) {
    auto *newEntry = h.window->findChild<QAction *>(u"newEntryAction"_s);
    ASSERT_NE(newEntry, nullptr);
    EXPECT_EQ(newEntry->text(), u"&New (Manual Entry)"_s);
    EXPECT_EQ(newEntry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    const QList<Row> before = rows();
    ASSERT_EQ(before.size(), 1); // the welcome clip
    // The new entry must land in the same category as the welcome clip.
    const qint64 category = before.front().catId;
    // Even in append mode the entry is a clip of its own.
    h.window->toggleAppendMode();

    newEntry->trigger();
    const QList<Row> after = rows();
    ASSERT_EQ(after.size(), 2);
    const Row entry = after.back();
    EXPECT_EQ(entry.name, ManualEntry::Name);
    EXPECT_EQ(entry.type, u"Text"_s);
    EXPECT_EQ(entry.window, u"Vellumbox"_s);
    EXPECT_EQ(entry.catId, category);
    // An unchanged Size on the welcome clip shows that append mode did not merge the entry into
    // it.
    EXPECT_EQ(after.front().size, before.front().size);
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join(u'\n').toStdString();

    // The list's new top row, shown in an empty editor that has the focus.
    auto *list = h.window->findChild<QTreeView *>(u"clipListView"_s);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), ManualEntry::Name);
    EXPECT_EQ(h.window->clipList().selectedClipId(), entry.id);
    QTextEdit *editor = h.window->viewer().editor();
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    EXPECT_EQ(h.window->focusWidget(), editor);

    // Saved as any edited clip is.
    QTest::keyClicks(editor, u"typed by hand"_s);
    h.window->viewer().saveAction()->trigger();
    const QByteArray payload = h.store().readPayload(entry.id);
    // Either UTF-8 or UTF-16 storage passes; size()/2 turns bytes into UTF-16 code units, e.g. 26
    // bytes give 13 units.
    EXPECT_TRUE(QString::fromUtf8(payload).contains(u"typed by hand"_s) ||
                QString::fromUtf16(reinterpret_cast<const char16_t *>(payload.constData()),
                                   payload.size() / 2)
                    .contains(u"typed by hand"_s))
        << payload.toStdString();
    // The Size column, read as text, must equal the saved payload's length in bytes.
    EXPECT_EQ(rows().back().size.toLongLong(), payload.size());

    // The toolbar's first button runs the same command.
    auto *toolbar = h.window->findChild<QToolBar *>(u"mainToolbar"_s);
    QAction *first = toolbar->actions().front();
    EXPECT_EQ(first->objectName(), u"newEntryButton"_s);
    EXPECT_EQ(first->toolTip(), u"New Entry"_s);
    EXPECT_EQ(first->statusTip(), u"Creates a new manual entry"_s);
    first->trigger();
    // A second trigger adds a third row instead of reusing the empty entry.
    EXPECT_EQ(rows().size(), 3);
}

} // namespace
