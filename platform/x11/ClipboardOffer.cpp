/*
 * Answers paste requests one target at a time, either from the content of one write or from a
 * table of answers taken over from another owner. The target list built at construction decides
 * what is answered. Text is encoded per target through TargetTextCodec, pictures through
 * QImageWriter with the result cached, and file lists through UriList.
 */
#include "platform/x11/ClipboardOffer.h"

#include "platform/x11/ClipboardTargets.h"
#include "platform/x11/TargetTextCodec.h"
#include "platform/x11/UriList.h"

#include <QBuffer>
#include <QImageWriter>

namespace vb {

namespace {

// An empty result, from a null image or a failed write, makes answer() report the picture as
// unavailable.
QByteArray encodePicture(const QImage &image, const char *format) {
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace

ClipboardOffer::ClipboardOffer(ClipboardContent content)
    : m_content(std::move(content))
    , m_targets(ClipboardTargets::offeredTargets(m_content)) {}

ClipboardOffer::ClipboardOffer(QList<SavedTarget> saved)
    : m_saved(true) {
    // A target saved twice keeps its first answer, and the owner's order stays in m_targets.
    for (auto &[target, answer] : saved) {
        if (m_savedAnswers.contains(target))
            continue;
        m_targets.append(target);
        m_savedAnswers.insert(target, std::move(answer));
    }
}

std::optional<ClipboardOffer::Answer> ClipboardOffer::answer(const QByteArray &target) {
    if (!m_targets.contains(target))
        return std::nullopt;
    if (m_saved)
        return m_savedAnswers.value(target);
    using T = ClipboardTargets;
    if (m_content.text && (target == T::Utf8String || target == T::TextPlainUtf8 ||
                           target == T::TextPlain || target == T::String || target == T::Text))
        return Answer{TargetTextCodec::replyType(target),
                      TargetTextCodec::encode(target, *m_content.text)};
    if (m_content.richText && (target == T::TextRtf || target == T::TextRichText))
        return Answer{target, *m_content.richText};
    if (m_content.bitmap && (target == T::ImagePng || target == T::ImageBmp)) {
        auto cached = m_encodedPictures.constFind(target);
        // Empty encodings are cached too, so a failing picture is not encoded again on every
        // request.
        if (cached == m_encodedPictures.cend())
            cached = m_encodedPictures.insert(
                target, encodePicture(*m_content.bitmap, target == T::ImagePng ? "png" : "bmp"));
        if (cached->isEmpty())
            return std::nullopt;
        return Answer{target, *cached};
    }
    if (m_content.metafile && (target == T::ImageXEmf || target == T::OpenOfficeEmf))
        return Answer{target, *m_content.metafile};
    if (m_content.files && target == T::UriList)
        return Answer{target, UriList::build(*m_content.files)};
    if (m_content.files && target == T::GnomeCopiedFiles)
        return Answer{target, UriList::gnomeCopiedFiles(*m_content.files)};
    return std::nullopt;
}

} // namespace vb
