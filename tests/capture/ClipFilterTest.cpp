/*
 * Checks that ClipFilter::run re-files already stored clips into the category chosen by the first
 * matching rule. It writes each move to the store before reporting it through the callback, and it
 * returns the full list of moves. The fixture builds four categories and seven rules, then writes
 * the rule names to settings as the evaluation order. Each test inserts clips into the shown
 * category and passes those rows to run with the shown and default category ids. The cases cover
 * discarding rules, rules pointing at the shown or default category, disabled rules, picture kinds
 * taken from the row before, and a store failure part way through.
 */
#include "capture/ClipFilter.h"

#include "capture/RuleEngine.h"
#include "capture/RuleOrder.h"
#include "store/ClipRecord.h"
#include "store/RuleRecord.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"
#include "tests/store/StoreTestUtil.h"

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

class ClipFilterTest : public ::testing::Test {
protected:
    // Rules name categories by id, so the categories are added first; the order list is written to
    // settings only after every rule has appended its name.
    ClipFilterTest() {
        defaultId = addCategory(u"Vellumbox"_s);
        shownId = addCategory(u"Inbox"_s);
        workId = addCategory(u"Work"_s);
        picturesId = addCategory(u"Pictures"_s);
        // In evaluation order: the first match decides.
        addRule(u"Ignore"_s, u"1"_s, u"0"_s, u"spam"_s, {});
        addRule(u"Stay"_s, u"3"_s, u"0"_s, u"here"_s, QString::number(shownId));
        addRule(u"Home"_s, u"3"_s, u"0"_s, u"home"_s, QString::number(defaultId));
        // This rule and the Text rule below both match 'report'. This one comes first, so 'Monthly
        // REPORT' goes to Work rather than Pictures, which also shows that the match ignores case.
        addRule(u"Work"_s, u"3"_s, u"0"_s, u"report"_s, QString::number(workId));
        addRule(u"Page"_s, u"2"_s, u"0"_s, u"intranet"_s, QString::number(workId));
        addRule(u"Text"_s, u"0"_s, u"0"_s, u"report"_s, QString::number(picturesId));
        // With an empty value this rule stands on the clip's kind alone; the cases show it filing
        // bitmap and metafile rows in Pictures.
        addRule(u"Images"_s, u"6"_s, {}, {}, QString::number(picturesId));
        RuleOrder::write(settings, order);
    }

    qint64 addCategory(const QString &name) {
        temp.store.execute(u"INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, ?, "
                           u"'N00000')"_s,
                           {name});
        // Returns the ROWID the store just assigned, which the rules and clips below refer to.
        return temp.store.lastInsertId();
    }

    void addRule(const QString &name, const QString &field, const QString &op, const QString &value,
                 const QString &folder) {
        RuleRecord rule;
        rule.name = name;
        rule.field1 = field, rule.op1 = op, rule.val1 = value;
        rule.logic = u"0"_s;
        rule.folderName = folder;
        // The replacement pattern and prompt flag are set on every rule so the test can show that
        // run ignores them: names and notes must come back as stored.
        rule.repSrc = u".*"_s, rule.repNew = u"replaced"_s, rule.prompt = u"1"_s;
        rule.save(temp.store);
        order.append(name);
    }

    // Every clip starts in the shown category with notes 'note'. The returned Row carries the
    // values that were inserted, so the Row and the store row agree.
    ClipFilter::Row addClip(const QString &name, const QString &type, const QString &window = {},
                            const QString &url = {}) {
        temp.store.execute(u"INSERT INTO CLIPDATA (CatID, Name, Type, Window, URL, Notes) "
                           u"VALUES (?, ?, ?, ?, ?, 'note')"_s,
                           {shownId, name, type, window, url});
        return {temp.store.lastInsertId(), name, window, type, url};
    }

    // Reads the live category from the store rather than from the Row, and gives -1 when the id
    // has no row.
    qint64 categoryOf(qint64 clipId) {
        Cursor cursor = temp.store.query(u"SELECT CatID FROM CLIPDATA WHERE ROWID="_s +
                                         QString::number(clipId));
        return cursor.step() ? cursor.int64(0) : -1;
    }

    test::TempStore temp;
    SettingsStore settings{temp.store};
    QStringList order;
    qint64 defaultId = 0, shownId = 0, workId = 0, picturesId = 0;
    // Members are built in declaration order, so the store exists before settings, engine and
    // filter use it. The lambda reads defaultId when it is called, after the constructor body has
    // set it.
    RuleEngine engine{temp.store, settings, [this] { return defaultId; }};
    ClipFilter filter{temp.store, engine};
};

TEST_F(ClipFilterTest, MovesEachRowToItsRulesCategoryOnly) {
    const struct {
        const char *what;
        ClipFilter::Row row;
        qint64 expected;
    } cases[] = {
        {"name rule moves", addClip(u"Monthly REPORT"_s, u"Text"_s), workId},
        {"url rule moves", addClip(u"page"_s, u"RTF"_s, {}, u"http://intranet/x"_s), workId},
        {"discarding rule leaves the clip", addClip(u"report"_s, u"Text"_s, u"spam box"_s),
         shownId},
        {"rule for the shown category", addClip(u"here report"_s, u"Text"_s), shownId},
        {"rule for the default category", addClip(u"home report"_s, u"Text"_s), shownId},
        {"no matching rule", addClip(u"plain"_s, u"Text"_s), shownId},
        {"picture kind", addClip(u"shot"_s, u" Bitmap "_s), picturesId},
        {"unknown type keeps the previous kind", addClip(u"odd"_s, u"Sound"_s), picturesId},
        {"file list is no image", addClip(u"files"_s, u"Drop Files"_s), shownId},
        {"metafile is an image", addClip(u"drawing"_s, u"Metafile"_s), picturesId},
    };
    // Rows reach run in case order, and that order matters: the Sound clip takes its kind from the
    // Bitmap clip just before it.
    QList<ClipFilter::Row> rows;
    QList<ClipFilter::Move> expectedMoves;
    for (const auto &c : cases) {
        rows.append(c.row);
        // Only rows whose category changes count as moves, so five cases expect one: the name,
        // url, picture, unknown-type and metafile rows.
        if (c.expected != shownId)
            expectedMoves.append({c.row.clipId, c.expected});
    }
    QList<ClipFilter::Move> reported;
    const QList<ClipFilter::Move> moves =
        filter.run(rows, shownId, defaultId, [&](const ClipFilter::Move &m) {
            reported.append(m);
            // Each move is written before the caller hears of it.
            EXPECT_EQ(categoryOf(m.clipId), m.catId);
        });
    // The returned list and the callback sequence must both equal the expected moves, order
    // included.
    EXPECT_EQ(moves, expectedMoves);
    EXPECT_EQ(reported, expectedMoves);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(categoryOf(c.row.clipId), c.expected);
        // Only the category moves: comments and the name stay as stored.
        const auto clip = ClipRecord::load(temp.store, c.row.clipId);
        ASSERT_TRUE(clip.has_value());
        EXPECT_EQ(clip->name, c.row.name);
        EXPECT_EQ(clip->notes, u"note"_s);
    }
}

TEST_F(ClipFilterTest, RulesSwitchedOffOrFirstRowUnknownMoveNothing) {
    // With no earlier row to take a kind from, the Sound clip is not filed as a picture and
    // nothing moves.
    const ClipFilter::Row unknownFirst = addClip(u"odd"_s, u"Sound"_s);
    EXPECT_TRUE(filter.run({unknownFirst}, shownId, defaultId).isEmpty());

    const ClipFilter::Row report = addClip(u"report"_s, u"Text"_s);
    // With the engine switched off, even the rule that sends 'report' to Work moves nothing.
    engine.setEnabled(false);
    EXPECT_TRUE(filter.run({report}, shownId, defaultId).isEmpty());
    EXPECT_EQ(categoryOf(report.clipId), shownId);

    // Viewing the default category, the same rule still files elsewhere.
    engine.setEnabled(true);
    EXPECT_EQ(filter.run({report}, defaultId, defaultId),
              (QList<ClipFilter::Move>{{report.clipId, workId}}));
}

TEST_F(ClipFilterTest, AFailingUpdateStopsWithTheEarlierMovesKept) {
    const ClipFilter::Row first = addClip(u"report one"_s, u"Text"_s);
    const ClipFilter::Row locked = addClip(u"report two"_s, u"Text"_s);
    const ClipFilter::Row after = addClip(u"report three"_s, u"Text"_s);
    // The trigger aborts updates on the middle clip only, so the store raises an error partway
    // through the run.
    temp.store.execute(u"CREATE TRIGGER lockTwo BEFORE UPDATE ON CLIPDATA WHEN OLD.ROWID="_s +
                       QString::number(locked.clipId) +
                       u" BEGIN SELECT RAISE(ABORT, 'clip is locked'); END"_s);
    QList<ClipFilter::Move> reported;
    EXPECT_THROW(filter.run({first, locked, after}, shownId, defaultId,
                            [&](const ClipFilter::Move &m) { reported.append(m); }),
                 StoreError);
    // The first update stays committed and reported; the third row is never reached because the
    // exception ends the run.
    EXPECT_EQ(reported, (QList<ClipFilter::Move>{{first.clipId, workId}}));
    EXPECT_EQ(categoryOf(first.clipId), workId);
    EXPECT_EQ(categoryOf(locked.clipId), shownId);
    EXPECT_EQ(categoryOf(after.clipId), shownId);
}

} // namespace
