/*
 * Fills the picker's preview window with one clip. showClip() resets the window, reads the payload
 * from the store once, and picks a way to show it from the payload encoding of the stored type.
 * Text and rich text go to the read-only editor through the edit cache, and file lists go to the
 * same editor as plain lines. Bitmaps and metafiles go to the picture label through an image
 * cache. Each show method records what it put up in m_content, which shownText() and
 * shownPictureSize() check, so they report only what the last showClip() displayed.
 */
#include "ui/PickerPreview.h"

#include "store/ClipStore.h"
#include "store/ClipType.h"
#include "store/ImageCache.h"
#include "store/StoreError.h"

#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// These are the stack indices: the constructor's insertWidget calls put the editor at 0 and the
// label at 1, and clear() goes back to the text page.
enum Page { TextPage, PicturePage };

// The size a picture is shown at: its own, or shrunk to fit `area`.
QSize shownSize(QSize picture, QSize area) {
    // A picture that already fits keeps its own size and is never enlarged. Otherwise it is scaled
    // to fit at its aspect ratio: 624 x 100 into 312 x 232 gives 312 x 50. expandedTo keeps a very
    // thin picture at least one pixel wide and high.
    if (picture.width() <= area.width() && picture.height() <= area.height())
        return picture;
    return picture.scaled(area, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

PickerPreview::PickerPreview(ClipStore &store, QWidget *parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus)
    , m_store(store) {
    setObjectName(u"PickerPreview"_s);
    // Showing without activating, together with the no-focus editor below, leaves the activation
    // and the keyboard with the picker.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFixedSize(WindowSize);

    m_text = new QTextEdit(this);
    m_text->setObjectName(u"previewText"_s);
    m_text->setReadOnly(true);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setFrameStyle(QFrame::NoFrame);
    m_picture = new QLabel(this);
    m_picture->setObjectName(u"previewPicture"_s);
    m_picture->setAlignment(Qt::AlignCenter);
    m_pages = new QStackedWidget(this);
    m_pages->insertWidget(TextPage, m_text);
    m_pages->insertWidget(PicturePage, m_picture);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_pages);
}

// showClip() calls this first, so a failed read or an undecodable picture leaves nothing of the
// previous clip on screen.
void PickerPreview::clear() {
    m_clipId = 0;
    m_content = Content::Nothing;
    m_text->clear();
    m_picture->clear();
    m_pages->setCurrentIndex(TextPage);
}

void PickerPreview::showClip(qint64 clipId, const QString &type) {
    clear();
    // The id is set before the read, so a clip whose payload cannot be read still reports its id
    // while its error text is shown.
    m_clipId = clipId;
    QByteArray payload;
    try {
        payload = m_store.readPayload(clipId);
    } catch (const StoreError &failure) {
        // A preview is a convenience: the picker stays usable.
        m_text->setPlainText(failure.message());
        // m_content stays Nothing here, so shownText() returns an empty string even though the
        // message is on screen.
        return;
    }
    switch (payloadEncodingFor(type)) {
    case PayloadEncoding::BitmapFile:
        showPicture(payload, false);
        break;
    case PayloadEncoding::EnhancedMetafile:
        showPicture(payload, true);
        break;
    case PayloadEncoding::RichText:
        // A file list shares the rich-text encoding but is shown one path per line rather than as
        // a document.
        if (clipTypeFromName(type) == ClipType::DropFiles)
            showFiles(payload);
        else
            showDocument(payload);
        break;
    }
}

void PickerPreview::showDocument(const QByteArray &payload) {
    m_editCache.clear();
    m_editCache.loadPayload(payload);
    // The clone carries the pictures' resources with it. The editor deletes
    // a replaced document only when it made it itself (the first one); a
    // clone made here is deleted here once the editor has let go of it.
    QTextDocument *previous = m_text->document();
    const bool previousIsOurs = previous->parent() == m_text;
    QTextDocument *document = m_editCache.document().clone(m_text);
    // Everything from position kMaxCharacters to the end is replaced by one ellipsis, so a longer
    // text ends with its first kMaxCharacters characters and the ellipsis.
    if (document->characterCount() > kMaxCharacters) {
        QTextCursor cut(document);
        cut.setPosition(kMaxCharacters);
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cut.insertText(u"\u2026"_s);
    }
    m_text->setDocument(document);
    if (previousIsOurs)
        delete previous;
    // The cache is emptied once the clone exists, so it holds no payload between clips.
    m_editCache.clear();
    m_content = Content::Text;
}

void PickerPreview::showFiles(const QByteArray &payload) {
    m_editCache.clear();
    m_editCache.loadPayload(payload);
    QStringList files = m_editCache.lines();
    m_editCache.clear();
    // With 53 paths, more is 3: the first 50 are kept and a 51st line reports the 3 that were left
    // out.
    const qsizetype more = files.size() - kMaxFiles;
    if (more > 0) {
        files.resize(kMaxFiles);
        files.append(u"\u2026 (%1 more)"_s.arg(more));
    }
    m_text->setPlainText(files.join(u'\n'));
    m_content = Content::Files;
}

void PickerPreview::showPicture(const QByteArray &payload, bool metafile) {
    ImageCache cache;
    const bool loaded =
        metafile ? cache.loadMetafilePayload(payload) : cache.loadBitmapPayload(payload);
    // A payload that cannot be decoded leaves the empty text page with content Nothing.
    if (!loaded)
        return;
    const QSize size = shownSize(cache.pixelSize(), kPictureArea);
    // A metafile is drawn at the shown size straight away; a bitmap is
    // scaled from its pixels.
    QImage image = metafile ? cache.metafileImage(size) : cache.bitmap();
    if (image.isNull())
        return;
    // A bitmap that already fits is used as it is; only a shrunk one is resampled.
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_picture->setPixmap(QPixmap::fromImage(image));
    m_pages->setCurrentIndex(PicturePage);
    m_content = Content::Picture;
}

// The check on m_content keeps text that is still in the editor from being reported while a
// picture or nothing is shown.
QString PickerPreview::shownText() const {
    return m_content == Content::Text || m_content == Content::Files ? m_text->toPlainText()
                                                                     : QString();
}

QSize PickerPreview::shownPictureSize() const {
    return m_content == Content::Picture ? m_picture->pixmap().size() : QSize();
}

} // namespace vb
