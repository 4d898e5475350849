/*
 * Joins the plain text of the non-picture clips into one CR LF text, leaves it in the shared edit
 * cache, and then either describes it as a new clip or writes it to a file. merge() has to run
 * before writeFile(), because an RTF file takes the edit cache's content that merge() set.
 */
#include "tools/ClipMerger.h"

#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "tools/ClipSaver.h"
#include "tools/OutputFile.h"
#include "tools/PlainTextFile.h"

namespace vb {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

ClipMerger::ClipMerger(ClipStore &store, EditCache &editCache, const QString &fontFamily,
                       int pointSize)
    : m_store(store)
    , m_editCache(editCache)
    , m_fontFamily(fontFamily)
    , m_pointSize(pointSize > 0 ? pointSize : 10) {}

bool ClipMerger::isPictureType(const QString &type) {
    const QString trimmed = type.trimmed();
    return trimmed == QLatin1String("Bitmap") || trimmed == QLatin1String("Metafile");
}

ClipMerger::Result ClipMerger::merge(const QList<Row> &rows) {
    Result result;
    for (const Row &row : rows) {
        if (isPictureType(row.type))
            continue;
        const QByteArray payload = m_store.readPayload(row.clipId);
        // The CR LF goes in before the payload check, so clips "a" and "b" give "\r\na\r\nb" and a
        // missing payload still leaves an empty line.
        result.text += kCrLf;
        if (payload.isEmpty()) {
            ++result.missingPayloads;
            continue;
        }
        m_editCache.loadPayload(payload);
        QString text = m_editCache.plainText();
        text.replace(u'\n', kCrLf);
        result.text += text;
    }
    // This runs even with no rows, leaving the edit cache holding empty text.
    m_editCache.setCapturedText(result.text, m_fontFamily, m_pointSize);
    return result;
}

ClipToStore ClipMerger::mergedClip(const Result &result, qint64 categoryId) {
    ClipToStore clip;
    clip.name = QStringLiteral("Merged Clip");
    // Each CR LF counts two, so "\r\na" gives "3".
    clip.sizeText = QString::number(result.text.size());
    clip.window = QStringLiteral("Vellumbox");
    clip.type = ClipType::Text;
    clip.catId = categoryId;
    return clip;
}

std::optional<QString> ClipMerger::writeFile(const QString &fileName, const Result &result) const {
    if (ClipSaver::isRtfName(fileName))
        return OutputFile::write(fileName, m_editCache.payload());
    return OutputFile::write(fileName, PlainTextFile::encode(result.text));
}

} // namespace vb
