/*
 * Pins the Text field rule on non-ASCII letters with four clips, one of each kind: an RTF payload
 * made by EditCache, a plain text payload, a Bitmap, and a Drop Files list in category 2. Each
 * needle is searched over every category through both routes, which must both give the expected
 * ids. Trace: "gRüßE" finds "Grüße" because G, R and E fold while ü and ß match exactly, but
 * "GRÜSSE" does not, since Ü never folds and ß is not expanded.
 */
#include "store/ClipSearch.h"
#include "store/ClipWriter.h"
#include "store/EditCache.h"
#include "tests/store/StoreTestUtil.h"

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;

namespace {

// Stores a clip named "clip" with the payload's length as its size.
qint64 storeClip(ClipStore &store, qint64 catId, const QString &type, const QByteArray &payload) {
    NewClip clip;
    clip.catId = catId;
    clip.name = QStringLiteral("clip");
    clip.type = type;
    clip.size = payload.size();
    return ClipWriter(store).insert(clip, payload);
}

// EditCache turns plain text into the payload an edited RTF clip gets.
QByteArray richText(const QString &text) {
    EditCache cache;
    cache.setPlainText(text);
    return cache.payload();
}

} // namespace

// The Text rule over every category, through the index and by the plain scan.
TEST(ClipSearchTextRule, FindsTheBodyTextFoldingOnlyAToZ) {
    TempStore temp;
    ClipStore &store = temp.store;
    const qint64 rtf =
        storeClip(store, 1, QStringLiteral("RTF"), richText(QStringLiteral("Grüße aus Köln")));
    const qint64 plain = storeClip(store, 1, QStringLiteral("Text"), QByteArray("100% plain_text"));
    // A picture's bytes are never searched, whatever they hold.
    storeClip(store, 1, QStringLiteral("Bitmap"), QByteArray("BM plain köln"));
    const qint64 trashed =
        storeClip(store, 2, QStringLiteral("Drop Files"), QByteArray("/tmp/Köln.txt\r\n"));
    const auto find = [&](const QString &text, ClipSearch::Route route) {
        return ClipSearch(store).find({SearchField::Text, text, std::nullopt}, route);
    };
    // The RTF markup is not text: "rtf1" occurs only in the markup.
    EXPECT_TRUE(find(QStringLiteral("rtf1"), ClipSearch::Route::Auto).isEmpty());

    const struct {
        const char16_t *text;
        QList<qint64> expected;
    } cases[] = {
        {u"KÖLN", {}},   {u"köln", {rtf, trashed}}, {u"GRÜSSE", {}},
        {u"grÜße", {}},  {u"gRüßE", {rtf}},         {u"PLAIN", {plain}},
        {u"%", {plain}}, {u"_", {plain}},           {u"", {}},
    };
    for (const auto &each : cases) {
        const QString text = QString::fromUtf16(each.text);
        EXPECT_EQ(find(text, ClipSearch::Route::Auto), each.expected) << text.toStdString();
        EXPECT_EQ(find(text, ClipSearch::Route::Scan), each.expected) << text.toStdString();
    }
    // Searching inserted nothing: the four clips are still all there.
    EXPECT_EQ(store.clipCount(), 4);
}
