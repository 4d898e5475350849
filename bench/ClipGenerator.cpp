/*
 * Fills a ClipStore with a synthetic clip history. First, in one transaction, it builds a category
 * tree and stores the settings that name the default and Trash categories. Then it writes clips in
 * transactions of 5000, with timestamps advancing through the 730 days before now. Each clip's
 * type is drawn by percentage; its content comes from BenchData, its name from ClipNaming, and its
 * payload from EditCache, BmpCodec or the raw metafile bytes. All draws come from one BenchData
 * generator, so the same seed and options reproduce the same contents, apart from the starting
 * time.
 */
#include "bench/ClipGenerator.h"

#include "bench/BenchData.h"
#include "store/BmpCodec.h"
#include "store/ClipDate.h"
#include "store/ClipNaming.h"
#include "store/ClipStore.h"
#include "store/ClipType.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/SettingsStore.h"
#include "store/StoreTransaction.h"

#include <QDateTime>
#include <QList>

#include <algorithm>
#include <cmath>

namespace vb::bench {

namespace {

// Clips per transaction; progress is reported once per batch.
constexpr qint64 kBatch = 5000;

// Length for text and rich-text clips: 60% are 20 to 299 characters, 30% are 300 to 3999, 9% are
// 4000 to 39999, and 1% are exactly 100000.
qint64 textLength(QRandomGenerator &random) {
    const quint32 roll = random.bounded(1000u);
    if (roll < 600)
        return 20 + random.bounded(280u);
    if (roll < 900)
        return 300 + random.bounded(3700u);
    if (roll < 990)
        return 4000 + random.bounded(36000u);
    return 100000;
}

} // namespace

ClipGenerator::ClipGenerator(ClipStore &store, GeneratorOptions options)
    : m_store(store)
    , m_options(options) {}

GeneratorResult ClipGenerator::run(const std::function<void(qint64)> &progress) {
    GeneratorResult result;
    BenchData data(m_options.seed);
    QRandomGenerator &random = data.random();

    // Categories: the Trash and the default category at the top level, the
    // rest under random earlier ones (so the tree is a few levels deep).
    QList<qint64> categoryIds;
    qint64 trashId = 0, defaultId = 0;
    {
        StoreTransaction transaction(m_store);
        const QString insert = QStringLiteral(
            "INSERT INTO CATEGORIES (PARENTID, CATNAME, PURGEOPTS) VALUES(?, ?, 'N00000')");
        // The Trash is inserted but kept out of categoryIds, so it is never a parent or a skewed
        // pick; clips only reach it through the 2% branch below.
        m_store.execute(insert, {qint64(0), QStringLiteral("Trash")});
        trashId = m_store.lastInsertId();
        m_store.execute(insert, {qint64(0), QStringLiteral("Vellumbox")});
        defaultId = m_store.lastInsertId();
        categoryIds << defaultId;
        // Starts at 2 because the Trash and the default category already count toward
        // m_options.categories. About one new category in three goes to the top level (parent 0),
        // and the rest go under any earlier entry of categoryIds, the default category included.
        for (int i = 2; i < m_options.categories; ++i) {
            const qint64 parent =
                random.bounded(3u) == 0
                    ? qint64(0)
                    : categoryIds.at(random.bounded(static_cast<quint32>(categoryIds.size())));
            m_store.execute(insert, {parent, QStringLiteral("Category %1").arg(i)});
            categoryIds << m_store.lastInsertId();
        }
        SettingsStore settings(m_store);
        settings.set(QStringLiteral("DefCat40"), QString::number(defaultId));
        settings.set(QStringLiteral("TrashCat40"), QString::number(trashId));
        transaction.commit();
    }
    // Plus one for the Trash, which categoryIds leaves out.
    result.categories = categoryIds.size() + 1;

    EditCache edit;
    ImageCache images;
    const QLocale locale = QLocale::system();
    const QString timeFormat = ClipDate::longTimeFormat(locale);
    QDateTime moment = QDateTime::currentDateTime().addDays(-730);
    // Mean gap that spreads the clips over about 730 days; for 100000 clips it is 730 * 86400000 /
    // 100000 = 630720 ms. Each step below is drawn from stepMs / 2 up to 1.5 * stepMs, so the
    // average stays near stepMs.
    const qint64 stepMs =
        std::max<qint64>(1, 730LL * 86400 * 1000 / std::max<qint64>(1, m_options.clips));
    const QString insert = QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, "
                                          "Type, URL) VALUES (?, ?, ?, ?, ?, ?, ?)");

    qint64 written = 0;
    while (written < m_options.clips) {
        StoreTransaction transaction(m_store);
        // Each transaction covers at most kBatch clips; the last one holds the remainder.
        const qint64 batchEnd = std::min(m_options.clips, written + kBatch);
        for (; written < batchEnd; ++written) {
            moment = moment.addMSecs(stepMs / 2 + random.bounded(static_cast<quint32>(stepMs)));
            // A third of the clips land in the default category, 2% in the
            // Trash, the rest skewed towards the first categories. In the
            // one-category mode the draw is still made, so the clips
            // themselves are the same as in the spread database.
            qint64 catId = defaultId;
            const quint32 where = random.bounded(100u);
            if (where < 2) {
                catId = trashId;
            } else if (where >= 35) {
                // Squaring a uniform draw from [0, 1) bunches values near 0, so the earliest
                // categories get the most clips. With 299 entries, a draw of 0.5 gives 0.25 * 299,
                // which is index 74, so half of these clips land in the first quarter of the list.
                const double skew = std::pow(random.generateDouble(), 2.0);
                catId = categoryIds.at(static_cast<qsizetype>(skew * categoryIds.size()));
            }
            if (m_options.oneCategory)
                catId = defaultId;

            // One draw decides the type. Rolls below picturePercent are pictures, one in ten of
            // them a metafile; rolls below 23 are rich text and rolls below 33 are file lists.
            // With the default 3%, that gives 20% rich text, 10% file lists and 67% plain text.
            const quint32 roll = random.bounded(100u);
            ClipType type = ClipType::Text;
            if (roll < static_cast<quint32>(m_options.picturePercent))
                type = random.bounded(10u) == 0 ? ClipType::Metafile : ClipType::Bitmap;
            else if (roll < 23)
                type = ClipType::Rtf;
            else if (roll < 33)
                type = ClipType::DropFiles;

            QString name;
            QByteArray payload;
            switch (type) {
            case ClipType::Text: {
                const QString text = data.text(textLength(random));
                name = ClipNaming::textName(text);
                edit.setCapturedText(text, QStringLiteral("Arial"), 10);
                payload = edit.payload();
                break;
            }
            case ClipType::Rtf:
                data.formattedDocument(edit.document(), textLength(random));
                name = ClipNaming::textName(edit.plainText());
                payload = edit.payload();
                break;
            case ClipType::DropFiles: {
                QStringList paths;
                const int count = 1 + static_cast<int>(random.bounded(5u));
                for (int i = 0; i < count; ++i)
                    paths << data.filePath();
                name = ClipNaming::fileListName(paths);
                edit.setPlainText(ClipNaming::fileListText(paths));
                payload = edit.payload();
                break;
            }
            case ClipType::Bitmap: {
                const QImage picture = data.picture(16 + static_cast<int>(random.bounded(240u)),
                                                    16 + static_cast<int>(random.bounded(176u)));
                name = ClipNaming::imageName(picture.size());
                payload = BmpCodec::encode(picture);
                break;
            }
            case ClipType::Metafile:
                payload = data.metafile(40 + static_cast<int>(random.bounded(600u)),
                                        30 + static_cast<int>(random.bounded(400u)));
                // The metafile is loaded only to learn its pixel size for the name; the stored
                // payload is the generated bytes.
                images.loadMetafilePayload(payload);
                name = ClipNaming::imageName(images.pixelSize());
                break;
            }

            const QString url = random.bounded(5u) == 0 ? data.url() : QString();
            m_store.execute(insert, {catId, name, qint64(payload.size()),
                                     ClipDate::format(moment, timeFormat, locale),
                                     data.windowTitle(), clipTypeName(type), url});
            const qint64 clipId = m_store.lastInsertId();
            // The payload is stored under the row id just inserted, so the record must be written
            // before it.
            m_store.writePayload(clipId, payload);
            // About one clip in twenty gets a note of 40 to 239 characters; the row id is put into
            // the statement as text, while the note is bound as a value.
            if (random.bounded(20u) == 0) {
                m_store.execute(QStringLiteral("UPDATE CLIPDATA SET NOTES=? WHERE ROWID=") +
                                    QString::number(clipId),
                                {data.text(40 + random.bounded(200u))});
            }
            // Counts payload bytes only; names, notes and other columns are not included.
            result.payloadBytes += payload.size();
        }
        transaction.commit();
        if (progress)
            progress(written);
    }
    result.clips = written;
    return result;
}

} // namespace vb::bench
