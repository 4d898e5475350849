/*
 * Carries out script requests on the running copy and turns each into a success with output bytes
 * or a failure with a message. handle() first turns every request away while the core is shutting
 * down. Show is let through before the store check, so the window can still come forward when the
 * database did not open. The gates for the store and an open modal dialog apply in that order
 * before the dispatch. list and search print through one shared line format. Every reply is built
 * synchronously, so each request has finished its work by the time its answer exists.
 */
#include "app/ScriptCommands.h"

#include "capture/CaptureEngine.h"
#include "capture/ClipComposer.h"
#include "core/Core.h"
#include "delivery/CopyBack.h"
#include "store/ClipNaming.h"
#include "store/ClipRecord.h"
#include "store/ClipSearch.h"
#include "store/ClipType.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "ui/DeliveryController.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

namespace vb {

namespace {

using Kind = CommandRequest::Kind;

// One clip as --list and --search print it.
QByteArray clipLine(qint64 id, const QString &type, const QString &name, bool json) {
    // The JSON form is one compact object per line, with the id as a JSON number; the text form is
    // id, trimmed type and display name separated by tabs, e.g. 42, a type and a name give
    // "42\t<type>\t<display name>\n".
    if (json) {
        const QJsonObject object{{QStringLiteral("id"), double(id)},
                                 {QStringLiteral("type"), type.trimmed()},
                                 {QStringLiteral("name"), name}};
        return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    return QString::number(id).toUtf8() + '\t' + type.trimmed().toUtf8() + '\t' +
           ClipNaming::displayName(name).toUtf8() + '\n';
}

// Shared by read and copy so a missing id reads the same in both.
CommandResponse noSuchClip(qint64 id) {
    return CommandResponse::failure(QStringLiteral("there is no clip %1").arg(id));
}

} // namespace

const QString ScriptCommands::AddedClipWindow = QStringLiteral("vellumbox --add");

ScriptCommands::ScriptCommands(Core &core, MainWindow &window)
    : m_core(core)
    , m_window(window) {}

CommandResponse ScriptCommands::handle(const CommandRequest &request) {
    if (m_core.isShutDown())
        return CommandResponse::failure(QStringLiteral("Vellumbox is closing"));
    // Checked before the store-ready test: coming forward needs no database.
    if (request.kind == Kind::Show)
        return show();
    if (!m_core.isStoreReady())
        return CommandResponse::failure(
            QStringLiteral("the clip database is not open (see the message in the window)"));
    // Storing and copy-back work in the capture's scratch holders, which a
    // capture waiting on a dialog (the comments prompt) may still hold.
    if ((request.kind == Kind::Add || request.kind == Kind::Copy) &&
        QApplication::activeModalWidget())
        return CommandResponse::failure(
            QStringLiteral("a dialog is open in Vellumbox; close it and give the command again"));
    switch (request.kind) {
    case Kind::Count:
        return count();
    case Kind::List:
        return list(request);
    case Kind::Read:
        return read(request);
    case Kind::Copy:
        return copy(request);
    case Kind::Add:
        return add(request);
    case Kind::Search:
        return search(request);
    case Kind::Capture:
        return capture(request);
    // Show never reaches the switch; this case and any kind the switch does not match end in
    // show() below.
    case Kind::Show:
        break;
    }
    return show();
}

CommandResponse ScriptCommands::count() {
    // The count is printed in decimal with a trailing newline, so shells can read it as one line.
    return CommandResponse::success(QByteArray::number(m_core.store().clipCount()) + '\n');
}

CommandResponse ScriptCommands::list(const CommandRequest &request) {
    QByteArray output;
    // A negative limit lists every clip.
    for (const ClipStore::ClipHeading &clip :
         m_core.store().newestClips(request.limit.value_or(-1), std::nullopt))
        output += clipLine(clip.id, clip.type, clip.name, request.json);
    return CommandResponse::success(output);
}

CommandResponse ScriptCommands::read(const CommandRequest &request) {
    // The record is loaded first so a missing id is reported before any payload is read.
    const std::optional<ClipRecord> clip = ClipRecord::load(m_core.store(), request.clipId);
    if (!clip)
        return noSuchClip(request.clipId);
    const std::optional<ClipType> type = clipTypeFromName(clip->type);
    // A type name that is not recognised gives nullopt and is treated as text, not as a picture.
    const bool picture = type == ClipType::Bitmap || type == ClipType::Metafile;
    const QByteArray payload = m_core.store().readPayload(request.clipId);

    // Without --png only text is answered; EditCache turns the stored payload into plain text.
    if (!request.png) {
        if (picture)
            return CommandResponse::failure(
                QStringLiteral("clip %1 is a picture; read it with --png").arg(request.clipId));
        EditCache reader;
        reader.loadPayload(payload);
        return CommandResponse::success(reader.plainText().toUtf8());
    }

    if (!picture)
        return CommandResponse::failure(
            QStringLiteral("clip %1 is not a picture (--png reads pictures)").arg(request.clipId));
    ImageCache pictures;
    // The loader is chosen by type; a failed load leaves a null image, reported together with an
    // unreadable picture.
    const bool loaded = type == ClipType::Bitmap ? pictures.loadBitmapPayload(payload)
                                                 : pictures.loadMetafilePayload(payload);
    const QImage image = loaded ? pictures.image() : QImage();
    if (image.isNull())
        return CommandResponse::failure(
            QStringLiteral("the picture of clip %1 cannot be read").arg(request.clipId));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return CommandResponse::failure(
            QStringLiteral("the picture of clip %1 cannot be written as PNG").arg(request.clipId));
    // The size is only known after encoding, so the cap on the output is checked here rather than
    // before.
    if (png.size() > qsizetype(CommandResponse::kMaxOutputBytes))
        return CommandResponse::failure(
            QStringLiteral("the picture of clip %1 is too large to send").arg(request.clipId));
    return CommandResponse::success(png);
}

CommandResponse ScriptCommands::copy(const CommandRequest &request) {
    // Existence is checked first so a missing id gives "there is no clip" instead of the generic
    // clipboard failure.
    if (!m_core.store().clipExists(request.clipId))
        return noSuchClip(request.clipId);
    switch (m_window.delivery().copyBack().copyClipToClipboard(request.clipId)) {
    case CopyBack::Outcome::Written:
        return CommandResponse::success();
    case CopyBack::Outcome::NothingWritten:
        return CommandResponse::failure(
            QStringLiteral("clip %1 has nothing to put on the clipboard").arg(request.clipId));
    // Failed, and any outcome not listed, ends in the generic failure below.
    case CopyBack::Outcome::Failed:
        break;
    }
    return CommandResponse::failure(
        QStringLiteral("clip %1 could not be put on the clipboard").arg(request.clipId));
}

CommandResponse ScriptCommands::add(const CommandRequest &request) {
    const QString text = QString::fromUtf8(request.text);
    // The text as the composer would hold it decides emptiness, so text that holds to nothing is
    // refused before any category is looked up.
    if (ClipComposer::textAsHeld(text).isEmpty())
        return CommandResponse::failure(QStringLiteral("the text is empty; nothing was stored"));
    const qint64 categoryId = m_window.defaultCategoryId();
    // A category id of 0 is taken to mean that no default category exists.
    if (categoryId == 0)
        return CommandResponse::failure(QStringLiteral("there is no default category"));

    // The text goes through the capture's own composing, as a copied text
    // would: name, size, page address and the text size limit. It is filed
    // in the default category whatever the rules say, and a text stored
    // before is stored again (a script asked for it).
    ClipboardSnapshot snapshot;
    // Only Unicode text is offered, so the composer builds a text clip and nothing else.
    snapshot.offered = {ClipboardFormat::UnicodeText};
    snapshot.text = text;
    ClipComposer::Source source;
    source.title = AddedClipWindow;
    QString lastText;
    ClipComposer composer(m_core.editCache(), m_core.imageCache(), m_core.held());
    const ClipComposer::Result result =
        composer.compose(snapshot, source, lastText, [categoryId](const RuleEngine::Clip &) {
            RuleOutcome outcome;
            outcome.catId = categoryId;
            return outcome;
        });
    // No clip: an over-limit refusal gets its own message naming the Options limit; every other
    // refusal gets the generic one.
    if (!result.clip) {
        if (result.refusal == ClipComposer::Refusal::OverLimit)
            return CommandResponse::failure(
                QStringLiteral("the text is larger than the text size limit set in Options; "
                               "nothing was stored"));
        return CommandResponse::failure(QStringLiteral("the text cannot be stored"));
    }
    // The id storeClip returns is sent back on one line, so a script can pass it to --read or
    // --copy.
    const qint64 clipId = m_core.capture().storeClip(*result.clip);
    return CommandResponse::success(QByteArray::number(clipId) + '\n');
}

CommandResponse ScriptCommands::search(const CommandRequest &request) {
    // The Find dialog's Text search over every category, through the index.
    QByteArray output;
    const ClipSearchQuery query{SearchField::Text, QString::fromUtf8(request.text), std::nullopt};
    // Ids whose record no longer loads are skipped without a message, so the output may hold fewer
    // lines than the search found.
    for (const qint64 clipId : ClipSearch(m_core.store()).find(query)) {
        if (const std::optional<ClipRecord> clip = ClipRecord::load(m_core.store(), clipId))
            output += clipLine(clip->id, clip->type, clip->name, request.json);
    }
    return CommandResponse::success(output);
}

CommandResponse ScriptCommands::capture(const CommandRequest &request) {
    // The switch is only toggled when its state differs, so asking for the current state twice
    // changes nothing.
    if (m_window.captureOn() != request.on)
        m_window.toggleCapture();
    return CommandResponse::success();
}

CommandResponse ScriptCommands::show() {
    // The same path a later copy's activation message takes.
    m_window.activateFromAnotherCopy();
    return CommandResponse::success();
}

} // namespace vb
