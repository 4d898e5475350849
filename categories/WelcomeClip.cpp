/*
 * Builds the welcome document in memory, saves it as RTF, reads that RTF back from a temporary
 * file and loads it into EditCache. The cache's plain text sets the clip's size, and its payload
 * is what ClipWriter stores as a new Text clip. When the file steps succeed, the bytes loaded are
 * the ones the file read returns rather than the writer's output directly.
 */
#include "categories/WelcomeClip.h"

#include "store/ClipType.h"
#include "store/ClipWriter.h"
#include "store/EditCache.h"
#include "store/RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;

namespace vb {

const QString WelcomeClip::Name = u"Welcome to Vellumbox"_s;

namespace {

void buildDocument(QTextDocument &document) {
    QTextCursor cursor(&document);
    QTextCharFormat heading;
    heading.setFontFamilies({u"Arial"_s});
    heading.setFontPointSize(14);
    heading.setFontWeight(QFont::Bold);
    QTextCharFormat body;
    body.setFontFamilies({u"Arial"_s});
    body.setFontPointSize(10);
    // Same family and size as the body, made bold, for each paragraph's lead-in.
    QTextCharFormat strong = body;
    strong.setFontWeight(QFont::Bold);

    // The heading fills the document's existing first block; each paragraph call opens a new
    // block, then writes a bold lead followed by plain body text.
    cursor.insertText(u"Welcome to Vellumbox"_s, heading);
    const auto paragraph = [&](const QString &lead, const QString &text) {
        cursor.insertBlock();
        cursor.insertText(lead, strong);
        cursor.insertText(text, body);
    };
    paragraph(u"Clips. "_s,
              u"Everything you copy is kept as a clip: text, rich text, pictures and lists of "
              u"files, with the window it came from, its web address and the time."_s);
    paragraph(u"Categories. "_s,
              u"The pane on the left files your clips in categories. New clips go to the "
              u"default category (the open book); deleted clips go to the Trash. Right-click the "
              u"tree to add, rename, delete or purge categories, and drag a category to move "
              u"it."_s);
    paragraph(u"The clip list. "_s,
              u"The list shows the clips of the selected category, newest first. Double-click a "
              u"clip to put it back on the clipboard, or drag clips onto another category."_s);
    paragraph(u"Clip, Comments and Web Browser. "_s,
              u"The tabs below the list show the selected clip, let you edit it and keep "
              u"comments with it, and open the page a clip was copied from."_s);
    paragraph(u"Rules. "_s,
              u"Rules look at each new clip and can ignore it, file it in a category, ask for "
              u"comments or rewrite its text."_s);
    paragraph(u"Options. "_s,
              u"Tools, Options sets hotkeys, the paste picker, fonts, size limits, purging and "
              u"where your clips are kept."_s);
}

} // namespace

qint64 WelcomeClip::add(ClipStore &store, qint64 categoryId, const QString &dataDirectory) {
    QTextDocument document;
    buildDocument(document);

    const QString path = QDir(dataDirectory).filePath(u"_new.rtf"_s);
    // Removed first so that a file left by an earlier run is never read back in place of this
    // document.
    QFile::remove(path);
    QByteArray source = RtfWriter::write(document);
    {
        QFile file(path);
        // Only a complete write is read back; if writing or reopening fails, source keeps the RTF
        // made in memory.
        if (file.open(QIODevice::WriteOnly) && file.write(source) == source.size()) {
            file.close();
            if (file.open(QIODevice::ReadOnly))
                source = file.readAll();
        }
    }
    QFile::remove(path);

    EditCache edit;
    edit.loadPayload(source);
    const QString text = edit.plainText();
    NewClip clip;
    clip.catId = categoryId;
    clip.name = Name;
    // Counts the UTF-16 code units of the plain text, not the bytes of the payload.
    clip.size = text.size();
    clip.date = ClipWriter::dateText(QDateTime::currentDateTime());
    clip.window = u"Vellumbox"_s;
    clip.type = clipTypeName(ClipType::Text);
    return ClipWriter(store).insert(clip, edit.payload());
}

} // namespace vb
