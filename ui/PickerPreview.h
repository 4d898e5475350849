#pragma once

#include "store/EditCache.h"

#include <QFrame>
#include <QSize>
#include <QString>

class QLabel;
class QStackedWidget;
class QTextEdit;

namespace vb {

class ClipStore;

// The paste picker's "Item Preview": a small frameless window beside the
// picker that shows one clip, read-only. Text and rich-text clips are shown
// as the editor would load them (cut after kMaxCharacters), pictures scaled
// down to fit kPictureArea (never enlarged), file lists one path per line
// (the first kMaxFiles). Each showClip() reads the clip's payload once.
//
// It never takes the keyboard focus or the activation: the picker keeps
// both while the preview follows its selection. Owned by the picker.
class PickerPreview final : public QFrame {
    Q_OBJECT
public:
    static constexpr QSize WindowSize{320, 240};
    static constexpr QSize kPictureArea{312, 232};
    static constexpr int kMaxCharacters = 4000;
    static constexpr int kMaxFiles = 50;

    enum class Content { Nothing, Text, Picture, Files };

    explicit PickerPreview(ClipStore &store, QWidget *parent = nullptr);

    // Shows clip `clipId` of stored type `type` ("Text", "Bitmap", ...).
    // A payload that cannot be read shows the store's message as text; a
    // picture that cannot be decoded shows nothing.
    void showClip(qint64 clipId, const QString &type);
    void clear();

    qint64 shownClipId() const { return m_clipId; }
    Content content() const { return m_content; }
    // What is shown: the text (for text and file lists), or the picture's
    // shown size.
    QString shownText() const;
    QSize shownPictureSize() const;

private:
    void showDocument(const QByteArray &payload);
    void showFiles(const QByteArray &payload);
    void showPicture(const QByteArray &payload, bool metafile);

    ClipStore &m_store;
    EditCache m_editCache;
    QStackedWidget *m_pages = nullptr;
    QTextEdit *m_text = nullptr;
    QLabel *m_picture = nullptr;
    qint64 m_clipId = 0;
    Content m_content = Content::Nothing;
};

} // namespace vb
