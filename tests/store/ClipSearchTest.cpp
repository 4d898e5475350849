/*
 * Checks ClipSearch by comparing its two routes: the plain scan (Route::Scan) is the reference,
 * and the indexed route (Route::Auto) must return the same ids for every needle, field and scope,
 * on a randomly filled store, after each kind of write, and while an older file is only partly
 * indexed. The oldest-first and newest-first variants are checked as cuts of the scan's result.
 * Smaller tests pin the rule itself: only A-Z fold, wildcards are literal in payload text but act
 * as LIKE wildcards in columns, pictures are never found by text, and needles written like SQL
 * change nothing stored. fillStore is driven by a fixed seed, so each store can be rebuilt
 * exactly.
 */
#include "store/ClipSearch.h"

#include "store/ClipRecord.h"
#include "store/ClipWriter.h"
#include "store/RtfWriter.h"
#include "store/SearchIndexer.h"
#include "tests/store/StoreTestUtil.h"

#include <QRandomGenerator>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::TempStore;

namespace {

// Clips are spread over these three; the differential scopes its searches to category 2 and
// findNewest leaves out category 3.
constexpr qint64 kCategories[] = {1, 2, 3};

// Builds an RTF payload from plain text through QTextDocument and RtfWriter, so the text sits
// inside RTF markup.
QByteArray rtfOf(const QString &text) {
    QTextDocument document;
    document.setPlainText(text);
    return RtfWriter::write(document);
}

// Pieces the generated clips are made of: quotes, wildcards, backslashes,
// letters that fold only outside A-Z, and case variants of one word.
const QStringList kPieces = {
    u"Hello"_s,
    u"HELLO"_s,
    u"hello"_s,
    u"wörld"_s,
    u"WÖRLD"_s,
    u"straße"_s,
    u"STRASSE"_s,
    u"100%"_s,
    u"snake_case"_s,
    u"snakeXcase"_s,
    u"it's"_s,
    u"\"quoted\""_s,
    u"C:\\path\\to"_s,
    u"αβγ"_s,
    u"ΑΒΓ"_s,
    u"emoji 😀 here"_s,
    u"a%b_c"_s,
    u"abc"_s,
    u"ABC"_s,
    u"x"_s,
    u"tab\there"_s,
    u"line\nbreak"_s,
    u"https://example.org/a_b?q=1%20"_s,
    // Characters the index lower-cases into ASCII and the rule keeps apart:
    // the Kelvin sign, the long s; and one it keeps apart as well.
    u"5 \u212A here"_s,
    u"\u017Foft"_s,
    u"\u0130stanbul"_s,
};

// Joins the given number of random entries of kPieces with spaces; the same generator state always
// gives the same phrase.
QString phraseOf(QRandomGenerator &random, int pieces) {
    QStringList words;
    for (int i = 0; i < pieces; ++i)
        words << kPieces.at(random.bounded(int(kPieces.size())));
    return words.join(u' ');
}

// A store of a few hundred clips of every kind, with texts built from the
// pieces above; some columns NULL.
void fillStore(ClipStore &store, int clips, quint32 seed) {
    // The seed fixes every draw below, so the same seed and count always produce the same store.
    QRandomGenerator random(seed);
    for (int i = 0; i < clips; ++i) {
        NewClip clip;
        clip.catId = kCategories[random.bounded(3)];
        clip.name = phraseOf(random, 2);
        // bounded(4) == 0 leaves about a quarter of the windows NULL; bounded(3) == 0 below does
        // the same for about a third of the urls.
        clip.window = random.bounded(4) == 0 ? QString() : phraseOf(random, 2);
        clip.url = random.bounded(3) == 0 ? QString() : phraseOf(random, 1);
        clip.date = u"12/16/2026 10:00:00"_s;
        const QString body = phraseOf(random, 6);
        QByteArray payload;
        // Five cases: 0 an RTF clip, 1 a Bitmap, 2 a Text clip whose payload mentions RTF without
        // starting with it, and 3 or 4 a Text clip whose payload is RTF.
        switch (random.bounded(5)) {
        case 0:
            clip.type = u"RTF"_s;
            payload = rtfOf(body);
            break;
        case 1:
            clip.type = u"Bitmap"_s;
            payload = body.toUtf8(); // text-like bytes a search must still skip
            break;
        case 2:
            clip.type = u"Text"_s;
            // Whatever the text rule makes of this payload, the two routes must agree on it.
            payload = "not {\\rtf really " + body.toUtf8();
            break;
        default:
            clip.type = u"Text"_s;
            payload = rtfOf(body);
            break;
        }
        clip.size = payload.size();
        const qint64 id = ClipWriter(store).insert(clip, payload);
        // About half the clips get notes; the rest keep Notes NULL.
        if (random.bounded(2))
            store.setNotes(id, phraseOf(random, 3));
    }
}

// The needles: quotes, %, _, backslashes, non-ASCII, case, empty, too short
// for the index, NUL, and one of 10,000 characters.
QStringList needles() {
    return {
        u""_s,
        u"h"_s,
        u"he"_s,
        u"hel"_s,
        u"HELLO"_s,
        u"ello wö"_s,
        u"WÖRLD"_s,
        u"wörld"_s,
        u"wÖrld"_s,
        u"STRAßE"_s,
        u"strasse"_s,
        u"100%"_s,
        u"%"_s,
        u"_"_s,
        u"%%"_s,
        u"snake_case"_s,
        u"e_c"_s,
        u"a%b"_s,
        u"it's"_s,
        u"'"_s,
        u"\"quoted\""_s,
        u"\""_s,
        u"\\path\\"_s,
        u"C:\\"_s,
        u"αβγ"_s,
        u"ΑΒΓ"_s,
        u"😀"_s,
        u"😀 he"_s,
        u"ab"_s,
        u"abc"_s,
        u"tab\th"_s,
        u"line\nbreak"_s,
        u"example.org/a_b"_s,
        u"no such text at all"_s,
        u"5 k h"_s,
        u"SOFT"_s,
        u"oft"_s,
        u"istanbul"_s,
        QString(u"ab\0c"_s),
        QString(10000, u'a'),
    };
}

class SearchDifferential : public ::testing::Test {
protected:
    // For every needle, each of the five fields (0 to 4) and two scopes (all categories, category
    // 2), the indexed result must equal the scan, the oldest ones must be its first ids, and for
    // field 0 the newest ones its last.
    void expectIndexMatchesScan(const char *when) {
        SCOPED_TRACE(when);
        ClipSearch search(temp.store);
        int nonEmpty = 0;
        for (const QString &needle : needles()) {
            for (int field = 0; field <= 4; ++field) {
                for (const std::optional<qint64> scope :
                     {std::optional<qint64>(), std::optional<qint64>(2)}) {
                    const ClipSearchQuery query{SearchField(field), needle, scope};
                    // The needle is cut to 40 characters so the 10,000-character one does not fill
                    // the trace.
                    SCOPED_TRACE(u"needle \"%1\" field %2 scope %3"_s.arg(needle.left(40))
                                     .arg(field)
                                     .arg(scope ? 2 : -1)
                                     .toStdString());
                    const QList<qint64> scanned = search.find(query, ClipSearch::Route::Scan);
                    const QList<qint64> indexed = search.find(query, ClipSearch::Route::Auto);
                    EXPECT_EQ(indexed, scanned);
                    nonEmpty += scanned.isEmpty() ? 0 : 1;
                    // The oldest few: the scan's result cut at the limit.
                    for (const qint64 limit : {1, 3, 1000})
                        EXPECT_EQ(search.findOldest(query, limit), scanned.mid(0, limit));
                    if (field == 0)
                        expectNewestAreTheScansLast(search, query, scanned);
                }
            }
        }
        // The needles find something, or the comparison proves little.
        EXPECT_GT(nonEmpty, 80);
    }

    // findNewest: the scan's result read backwards, cut at the limit, with
    // category 3 left out.
    void expectNewestAreTheScansLast(ClipSearch &search, const ClipSearchQuery &query,
                                     const QList<qint64> &scanned) {
        // Compared as vectors: Qt's own comparison of two empty lists, one
        // with storage and one without, hands memcmp a null pointer.
        const auto ids = [](const QList<qint64> &list) {
            return std::vector<qint64>(list.begin(), list.end());
        };
        // The scan's result reversed is the newest-first list findNewest must produce.
        QList<qint64> newest(scanned.rbegin(), scanned.rend());
        EXPECT_EQ(ids(search.findNewest(query, 1000)), ids(newest));
        EXPECT_EQ(ids(search.findNewest(query, 3)), ids(newest.mid(0, 3)));
        // Each id whose row is still in category 3 is dropped; an id whose row is not found stays.
        newest.removeIf([this](qint64 id) {
            Cursor category = temp.store.query(u"SELECT CATID FROM CLIPDATA WHERE ROWID=?"_s, {id});
            return category.step() && category.int64(0) == 3;
        });
        // The third argument leaves category 3 out of the newest-first result.
        EXPECT_EQ(ids(search.findNewest(query, 1000, 3)), ids(newest));
    }

    TempStore temp;
};

} // namespace

// Only A-Z fold: "0% S" finds "0% s", but Ö never matches ö; % and _ only match themselves, and an
// empty needle matches nothing.
TEST(ClipSearchRule, TextFoldsOnlyAZAndTakesWildcardsLiterally) {
    EXPECT_TRUE(ClipSearch::textMatches(u"Hello World", u"o w"));
    EXPECT_TRUE(ClipSearch::textMatches(u"100% sure", u"0% S"));
    EXPECT_FALSE(ClipSearch::textMatches(u"100 sure", u"0% s"));
    EXPECT_FALSE(ClipSearch::textMatches(u"snakeXcase", u"e_c"));
    EXPECT_FALSE(ClipSearch::textMatches(u"wörld", u"WÖRLD"));
    EXPECT_TRUE(ClipSearch::textMatches(u"wÖrld", u"WÖRLD"));
    EXPECT_FALSE(ClipSearch::textMatches(u"anything", u""));
}

// Trace for category 1: BODY finds the plain and the RTF clip but not the picture, whose payload
// is also "body"; without a category the trashed clip of category 2 joins.
TEST(ClipSearchRule, ColumnsUseLikeTextUsesThePayloadAndPicturesAreNeverFoundByText) {
    TempStore temp;
    const auto add = [&](qint64 category, const QString &name, const QString &type,
                         const QByteArray &payload) {
        return ClipWriter(temp.store)
            .insert(NewClip{category, name, payload.size(), {}, u"w"_s, type, {}}, payload);
    };
    const qint64 plain = add(1, u"snakeXcase"_s, u"Text"_s, "body 100% here");
    const qint64 rich = add(1, u"100 pounds"_s, u"RTF"_s, rtfOf(u"Rich BODY"_s));
    const qint64 picture = add(1, u"picture body"_s, u"Bitmap"_s, "body");
    const qint64 trashed = add(2, u"in the trash"_s, u"Text"_s, "body");
    ClipSearch search(temp.store);
    for (const auto route : {ClipSearch::Route::Scan, ClipSearch::Route::Auto}) {
        const auto find = [&](SearchField field, const QString &text,
                              std::optional<qint64> category = 1) {
            return search.find({field, text, category}, route);
        };
        EXPECT_EQ(find(SearchField::Text, u"BODY"_s), (QList<qint64>{plain, rich}));
        EXPECT_EQ(find(SearchField::Text, u"0% h"_s), QList<qint64>{plain});
        EXPECT_EQ(find(SearchField::Text, u"BODY"_s, std::nullopt),
                  (QList<qint64>{plain, rich, trashed}));
        // LIKE wildcards in the columns, literal in the text.
        EXPECT_EQ(find(SearchField::Name, u"e_c"_s), QList<qint64>{plain});
        // In the Name column % is a wildcard, so "100%pou" matches "100 pounds".
        EXPECT_EQ(find(SearchField::Name, u"100%pou"_s), QList<qint64>{rich});
        EXPECT_EQ(find(SearchField::Name, u"PICTURE"_s), QList<qint64>{picture});
        // An empty needle on Window matches every clip of category 1 whose window is set, all
        // three here.
        EXPECT_EQ(find(SearchField::Window, u""_s), (QList<qint64>{plain, rich, picture}));
        EXPECT_TRUE(find(SearchField::Comments, u""_s).isEmpty()); // Notes NULL everywhere
        EXPECT_TRUE(find(SearchField::Text, u""_s).isEmpty());
    }
}

TEST_F(SearchDifferential, IndexAndScanAgreeOnEveryNeedleFieldAndScope) {
    // 160 clips from seed 16.
    fillStore(temp.store, 160, 16);
    ASSERT_TRUE(temp.store.hasSearchIndex());
    // Written through the store, the clips are indexed as they come; the
    // indexer then confirms the older ones.
    SearchIndexer(temp.store).runToEnd();
    // Once the indexer has run to its end, searchIndexedFrom reads 0.
    ASSERT_EQ(temp.store.searchIndexedFrom(), 0);
    expectIndexMatchesScan("indexed as written");

    // Every write path keeps the index in step.
    ClipSearch search(temp.store);
    // An empty needle on Name with no scope lists every clip with a name, which here is all of
    // them.
    const QList<qint64> ids = search.find({SearchField::Name, QString(), std::nullopt});
    ASSERT_GT(ids.size(), 50);
    // The writes below use each path that changes searchable text: notes, properties, payload
    // replacement, a change to Bitmap, and the three kinds of delete.
    temp.store.setNotes(ids[0], u"notes now say HELLO"_s);
    EXPECT_EQ(search.find({SearchField::Comments, u"now say"_s, std::nullopt}),
              QList<qint64>{ids[0]});
    ClipRecord record = *ClipRecord::load(temp.store, ids[1]);
    record.name = u"renamed αβγ"_s;
    record.window = u"a \"quoted\" window"_s;
    record.url = QString();
    temp.store.updateClipProperties(record);
    temp.store.replacePayload(ids[2], rtfOf(u"replaced body wörld 100%"_s));
    temp.store.setClipType(ids[3], u"Bitmap"_s);
    temp.store.deleteClip(ids[4]);
    temp.store.deleteClips({ids[5], ids[6]});
    temp.store.deleteClipsOfCategories({3});
    expectIndexMatchesScan("after every kind of write");
}

TEST_F(SearchDifferential, AnOlderFileIsIndexedAfterwardsAndSearchesAreCompleteMeanwhile) {
    // 120 clips from seed 7.
    fillStore(temp.store, 120, 7);
    // The file as a version without the index left it, with a row another
    // program deleted behind the index's back.
    temp.store.execute(u"DROP TABLE CLIPSEARCH"_s);
    temp.store.execute(u"DELETE FROM CLIPDATA WHERE ROWID=5"_s);
    temp.store.close();
    temp.store.open(temp.path());
    temp.store.createTables();
    ASSERT_TRUE(temp.store.hasSearchIndex());
    // With nothing indexed yet, the Auto route must already give the scan's results.
    expectIndexMatchesScan("before indexing");

    // Part-way: the newest clips indexed, the rest scanned.
    SearchIndexer indexer(temp.store, 50);
    ASSERT_TRUE(indexer.runOneBatch());
    // A value above 1 after one batch shows the older clips are still outside the index.
    EXPECT_GT(temp.store.searchIndexedFrom(), 1);
    expectIndexMatchesScan("part-way");
    EXPECT_TRUE(indexer.runToEnd());
    EXPECT_EQ(temp.store.searchIndexedFrom(), 0);
    expectIndexMatchesScan("indexed");
    Cursor rows = temp.store.query(u"SELECT count(*) FROM CLIPSEARCH"_s);
    ASSERT_TRUE(rows.step());
    // 120 clips written, row 5 deleted: 119 rows indexed.
    EXPECT_EQ(rows.int64(0), 119);
}

// The snapshot joins ROWID, Name and Notes of every CLIPDATA row; needles written like SQL are
// searched in every field and must leave it unchanged.
TEST(ClipSearchIndex, ASearchChangesNothingStored) {
    TempStore temp;
    fillStore(temp.store, 50, 3);
    const auto snapshot = [&] {
        Cursor cursor = temp.store.query(
            u"SELECT group_concat(ROWID || Name || ifnull(Notes,'')) FROM CLIPDATA"_s);
        return cursor.step() ? cursor.text(0) : QString();
    };
    const QString before = snapshot();
    ClipSearch search(temp.store);
    for (const QString &needle : {u"'; DROP TABLE CLIPDATA; --"_s, u"\") OR 1=1 --"_s})
        for (int field = 0; field <= 4; ++field)
            search.find({SearchField(field), needle, std::nullopt});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SearchDifferential, AnIndexWithoutItsCheckListIsMadeAgain) {
    // Without CLIPSEARCHCHECK the reopened file's index holds no rows, and running the indexer
    // fills it again until both routes agree.
    fillStore(temp.store, 60, 5);
    // An index written before the check list existed.
    temp.store.execute(u"DROP TABLE CLIPSEARCHCHECK"_s);
    temp.store.close();
    temp.store.open(temp.path());
    temp.store.createTables();
    ASSERT_TRUE(temp.store.hasSearchIndex());
    {
        Cursor rows = temp.store.query(u"SELECT count(*) FROM CLIPSEARCH"_s);
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(rows.int64(0), 0);
    }
    EXPECT_TRUE(SearchIndexer(temp.store).runToEnd());
    expectIndexMatchesScan("made again");
}
