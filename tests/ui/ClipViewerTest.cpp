/*
 * Tests ClipViewer, the pane that shows the selected clip either as editable rich text or as a
 * picture and keeps its notes, over a temporary store, a SettingsStore on it, a SimDesktop
 * clipboard and FakeHost in place of the main window. The fixture puts the viewer beside a line
 * edit in a shown window, adds the viewer's toggle action to that window so its shortcut works,
 * and finds the inner widgets by object name. A test inserts a row with addClip, which also makes
 * it host.selected, then calls showSelectedClip; edits go in through QTextCursor helpers, and
 * saving is triggered by saveClip, the save action or sent focus-out events. Results are read back
 * from CLIPDATA and BLOBS by SQL, from signal spies and from host.errors.
 */
#include "ui/ClipViewer.h"

#include "delivery/CopyBack.h"
#include "platform/sim/SimDesktop.h"
#include "store/HeldSettings.h"
#include "store/RtfReader.h"
#include "store/RtfWriter.h"
#include "store/SettingsStore.h"
#include "support/TestPaths.h"
#include "tests/store/StoreTestUtil.h"
#include "ui/ClipViewerEdit.h"
#include "ui/ImageFit.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::TempStore;

namespace {

// The main window, reduced to what the viewer asks of it.
class FakeHost final : public ViewerHost {
public:
    // Each query returns a field the test sets directly; resetShownRow only counts its calls, and
    // showError collects messages for assertions.
    std::optional<ViewerClip> selectedClip() const override { return selected; }
    bool listEventsSuspended() const override { return suspended; }
    bool listDragInProgress() const override { return dragging; }
    void resetShownRow() override { ++shownRowResets; }
    bool firstActivationPending() const override { return false; }
    QString dataDirectory() const override { return dataDir; }
    void showError(const QString &text) override { errors << text; }

    std::optional<ViewerClip> selected;
    bool suspended = false;
    bool dragging = false;
    int shownRowResets = 0;
    QString dataDir;
    QStringList errors;
};

// The bytes of a BMP file holding a solid red image of the given size, used as a Bitmap payload.
QByteArray bitmapFile(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// RTF for plain text through RtfWriter, the payload form the tests give text clips.
QByteArray rtfOf(const QString &text) {
    QTextDocument document;
    document.setPlainText(text);
    return RtfWriter::write(document);
}

// The event is sent straight to the widget, so it runs its focus-loss handling while keyboard
// focus stays where it was; the reason lets a test mimic a pop-up menu taking focus.
void sendFocusOut(QWidget *widget, Qt::FocusReason reason = Qt::OtherFocusReason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(widget, &out);
}

// A viewer in a shown window over a temporary store, with another focusable
// widget beside it (the clip list's stand-in).
class ViewerFixture : public ::testing::Test {
protected:
    // The host is set up before the viewer is built, since the viewer takes the store, settings,
    // host and clipboard by reference.
    ViewerFixture() {
        host.dataDir = temp.dir.path();
        auto *layout = new QVBoxLayout(&window);
        other = new QLineEdit;
        layout->addWidget(other);
        // addWidget parents the viewer to the window, which then deletes it.
        viewer = new ClipViewer(temp.store, settings, host, desktop.clipboard());
        layout->addWidget(viewer);
        // Adding the toggle action to the window lets its shortcut fire while focus is in the line
        // edit.
        window.addAction(viewer->toggleAction());
        window.resize(640, 480);
        window.show();
        window.activateWindow();
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a void function and
        // cannot stop a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Looked up by object name, so a renamed widget gives null here.
        edit = viewer->findChild<ClipViewerEdit *>(u"editor"_s);
        memo = viewer->findChild<QPlainTextEdit *>(u"commentsEdit"_s);
        imageView = viewer->findChild<QScrollArea *>(u"pictureArea"_s);
        imageViewer = viewer->findChild<QLabel *>(u"pictureLabel"_s);
        tabs = viewer->findChild<QTabWidget *>(u"viewerTabs"_s);
        editBar = viewer->findChild<QToolBar *>(u"editorToolbar"_s);
    }

    // A clip of the given Type, with a payload unless `payload` is null;
    // it becomes the selected row.
    qint64 addClip(const QString &type, const QByteArray &payload, bool select = true) {
        // Size is stored as 0, so a test can tell that an unchanged clip was never rewritten.
        temp.store.execute(
            u"INSERT INTO CLIPDATA (CatID, Name, Type, Size) VALUES (1, 'n', ?, 0)"_s, {type});
        const qint64 id = temp.store.lastInsertId();
        // A null array means no payload row at all; a non-null empty array would still be written.
        if (!payload.isNull())
            temp.store.writePayload(id, payload);
        if (select)
            host.selected = ViewerClip{id, type};
        return id;
    }

    // The column name is pasted into the SQL, so callers pass fixed names; a missing row reads
    // "<no row>".
    QString column(qint64 id, const QString &name) {
        Cursor cursor =
            temp.store.query(u"SELECT "_s + name + u" FROM CLIPDATA WHERE ROWID=?"_s, {id});
        return cursor.step() ? cursor.text(0) : u"<no row>"_s;
    }

    // Gives -1 when the count query returns no row.
    int blobRows(qint64 id) {
        Cursor cursor = temp.store.query(u"SELECT COUNT(*) FROM BLOBS WHERE ClipID=?"_s, {id});
        return cursor.step() ? int(cursor.int64(0)) : -1;
    }

    bool pictureInFront() const {
        return viewer->findChild<QStackedWidget *>(u"clipPages"_s)->currentWidget() == imageView;
    }

    // Replaces the memo's text as typing does (the memo knows it changed).
    void typeNotes(const QString &text) {
        // One insertText over the whole document replaces it in a single undo step and marks the
        // document modified, which the viewer takes as a change.
        QTextCursor cursor(memo->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
    }

    // Replaces the editor's text the way an edit command does (one undo step).
    void editText(const QString &text) {
        QTextCursor cursor(edit->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
    }

    TempStore temp;
    SettingsStore settings{temp.store};
    FakeHost host;
    SimDesktop desktop;
    // The window is declared after the store, settings, host and desktop, so it and its child
    // viewer are destroyed first, while everything the viewer refers to still exists.
    QWidget window;
    QLineEdit *other = nullptr;
    ClipViewer *viewer = nullptr;
    ClipViewerEdit *edit = nullptr;
    QPlainTextEdit *memo = nullptr;
    QScrollArea *imageView = nullptr;
    QLabel *imageViewer = nullptr;
    QTabWidget *tabs = nullptr;
    QToolBar *editBar = nullptr;
};

// ---------------------------------------------------------------- showing

TEST_F(ViewerFixture, TabCaptionsAreNeverCutByALargerDesktopFont) {
    // For both font sizes every tab must be at least 100 pixels wide and wider than its caption;
    // processEvents lets the font change reach the tab bar's layout before it is measured.
    QTabBar *bar = tabs->tabBar();
    for (int size : {9, 22}) {
        QFont font = tabs->font();
        font.setPointSize(size);
        tabs->setFont(font);
        QCoreApplication::processEvents();
        const QFontMetrics metrics(bar->font());
        for (int i = 0; i < bar->count(); ++i) {
            EXPECT_GE(bar->tabRect(i).width(), 100) << size << "pt";
            EXPECT_GT(bar->tabRect(i).width(), metrics.horizontalAdvance(bar->tabText(i)))
                << bar->tabText(i).toStdString() << " at " << size << "pt";
        }
    }
}

TEST_F(ViewerFixture, PicturesShowTheImageViewerAndDisableTheTextCommands) {
    const struct {
        QString type;
        QByteArray payload;
        bool picture;
    } cases[] = {
        {u"Bitmap"_s, bitmapFile({30, 20}), true},
        {u"Text"_s, rtfOf(u"hello"_s), false},
        {u"Metafile"_s, test::readFixture(u"images/lo-draw-shape.emf"_s), true},
        {u"Drop Files"_s, rtfOf(u"/tmp/a.txt\n"_s), false},
        // The viewer takes the stored type as it stands: padded, it is no
        // picture type.
        {u" Bitmap"_s, rtfOf(u"padded"_s), false},
    };
    // One spy serves all cases; takeLast takes the newest emission, so each case checks the signal
    // from its own show.
    QSignalSpy pictureSignals(viewer, &ClipViewer::pictureShownChanged);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        addClip(c.type, c.payload);
        viewer->showSelectedClip();
        EXPECT_EQ(pictureInFront(), c.picture);
        EXPECT_EQ(viewer->isShowingPicture(), c.picture);
        ASSERT_FALSE(pictureSignals.isEmpty());
        EXPECT_EQ(pictureSignals.takeLast().at(0).toBool(), c.picture);
        // A picture disables paste, the pop-up's Paste and Undo and the font command, and hides
        // the editor toolbar.
        EXPECT_EQ(viewer->pasteAction()->isEnabled(), !c.picture);
        for (QAction *entry : viewer->viewerPopup()->actions()) {
            if (entry->text() == u"&Paste"_s || entry->text() == u"&Undo"_s) {
                EXPECT_EQ(entry->isEnabled(), !c.picture) << entry->text().toStdString();
            }
        }
        EXPECT_EQ(viewer->fontAction()->isEnabled(), !c.picture);
        EXPECT_EQ(editBar->isHidden(), c.picture);
        if (c.picture)
            EXPECT_FALSE(imageViewer->pixmap().isNull());
        else
            EXPECT_EQ(edit->toPlainText().trimmed(), RtfReader::plainText(c.payload).trimmed());
    }
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(ViewerFixture, AMissingPayloadEmptiesTheEditorButKeepsThePicture) {
    addClip(u"Text"_s, rtfOf(u"earlier"_s));
    viewer->showSelectedClip();
    // This empty clip follows a shown one, so the editor must be emptied rather than left holding
    // the earlier text.
    addClip(u"Text"_s, QByteArray());
    viewer->showSelectedClip();
    EXPECT_TRUE(edit->toPlainText().isEmpty());

    addClip(u"Bitmap"_s, bitmapFile({12, 8}));
    viewer->showSelectedClip();
    // A Bitmap row without payload keeps the previous 12x8 picture in front and reports no error.
    addClip(u"Bitmap"_s, QByteArray());
    viewer->showSelectedClip();
    EXPECT_TRUE(pictureInFront());
    EXPECT_EQ(imageViewer->pixmap().size(), QSize(12, 8));
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(ViewerFixture, NoSelectedRowShowsNothing) {
    QSignalSpy itemProps(viewer, &ClipViewer::itemPropertiesEnabledChanged);
    // host.selected is still unset, so the item-properties signal fires once with false and
    // nothing is shown.
    viewer->showSelectedClip();
    ASSERT_EQ(itemProps.size(), 1);
    EXPECT_FALSE(itemProps.at(0).at(0).toBool());
    EXPECT_FALSE(viewer->shownClip().has_value());

    // A drag of rows in progress counts as no selection.
    addClip(u"Text"_s, rtfOf(u"x"_s));
    // selected is now set, but a drag in progress still counts as no row.
    host.dragging = true;
    viewer->showSelectedClip();
    EXPECT_FALSE(itemProps.last().at(0).toBool());
    EXPECT_TRUE(edit->toPlainText().isEmpty());
}

TEST_F(ViewerFixture, ImageScaleModesPlaceThePicture) {
    const QSize picture(900, 700); // larger than the viewing area
    addClip(u"Bitmap"_s, bitmapFile(picture));
    // For each mode and both window sizes the label's geometry is checked: natural size places the
    // 900x700 picture at the origin, ScaleToFit uses the rectangle fitImage gives, and Stretch
    // fills the whole viewport.
    for (ImageScale mode : {ImageScale::NaturalSize, ImageScale::ScaleToFit, ImageScale::Stretch}) {
        SCOPED_TRACE(static_cast<int>(mode));
        HeldSettings held;
        held.imageScale = mode;
        // Settings are applied before the clip is shown, so each show uses the new mode.
        viewer->applySettings(held);
        viewer->showSelectedClip();
        for (QSize windowSize : {QSize(640, 480), QSize(500, 700)}) {
            window.resize(windowSize);
            // processEvents lets the resize reach the viewport before its size is read.
            QApplication::processEvents();
            const QSize area = imageView->viewport()->size();
            QRect expected;
            if (mode == ImageScale::ScaleToFit)
                expected = fitImage(picture, area);
            else if (mode == ImageScale::Stretch)
                expected = QRect(QPoint(0, 0), area);
            else
                expected = QRect(QPoint(0, 0), picture);
            EXPECT_EQ(imageViewer->geometry(), expected)
                << "area " << area.width() << "x" << area.height();
        }
    }
}

TEST_F(ViewerFixture, PopupCopyPutsTheShownPictureOnTheDesktopClipboard) {
    SimClipboard &clipboard = desktop.clipboard();
    auto *popupCopy = viewer->findChild<QAction *>(u"popupCopyAction"_s);
    ASSERT_NE(popupCopy, nullptr);
    const struct {
        QString type;
        QByteArray payload;
    } cases[] = {
        {u"Bitmap"_s, bitmapFile({30, 20})},
        // A metafile goes as the drawing shown.
        {u"Metafile"_s, test::readFixture(u"images/lo-draw-shape.emf"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        addClip(c.type, c.payload);
        viewer->showSelectedClip();
        // Each trigger must write once; both images are converted to RGB32 so only size and pixels
        // are compared, and only the Bitmap format may be offered.
        const int writes = clipboard.writeCount();
        popupCopy->trigger();
        EXPECT_EQ(clipboard.writeCount(), writes + 1);
        ASSERT_TRUE(clipboard.content().bitmap.has_value());
        const QImage shown = imageViewer->pixmap().toImage();
        EXPECT_EQ(clipboard.content().bitmap->convertToFormat(QImage::Format_RGB32),
                  shown.convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(clipboard.content().offered(), ClipboardFormats{ClipboardFormat::Bitmap});
        // Taken by the program's own window, which the capture refuses.
        EXPECT_EQ(clipboard.owner(), clipboard.applicationWindow());
    }
    EXPECT_TRUE(host.errors.isEmpty());

    // A clipboard that cannot be taken: the failure is shown.
    clipboard.setWriteRefused(true);
    // With writes refused, the count stays put and the error shown is CopyBack's cannot-open text.
    const int writes = clipboard.writeCount();
    popupCopy->trigger();
    EXPECT_EQ(clipboard.writeCount(), writes);
    EXPECT_EQ(host.errors, QStringList{CopyBack::cannotOpenClipboardText()});
}

// ---------------------------------------------------------------- tabs

TEST_F(ViewerFixture, ToggleKeySwitchesBetweenClipAndComments) {
    EXPECT_EQ(viewer->toggleAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    addClip(u"Bitmap"_s, bitmapFile({10, 10}));
    viewer->showSelectedClip();
    const struct {
        int after;
        bool editBarHidden;
        bool fontEnabled;
    } steps[] = {
        {ClipViewer::CommentsTab, true, false},
        {ClipViewer::ClipTab, true, false}, // a picture row: no editor toolbar
    };
    // Shortcuts reach only the active window, so the test waits for it; each Ctrl+T typed in the
    // line edit flips the tab, and a picture row keeps the toolbar hidden and the font command off
    // on both tabs.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const auto &step : steps) {
        QTest::keyClick(other, Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(viewer->currentTab(), step.after);
        EXPECT_EQ(editBar->isHidden(), step.editBarHidden);
        EXPECT_EQ(viewer->fontAction()->isEnabled(), step.fontEnabled);
    }
    EXPECT_TRUE(pictureInFront());

    // This new text row is selected but not shown; toggling twice returns to the clip tab, which
    // shows the selected row again, so the toolbar returns and the picture leaves.
    addClip(u"Text"_s, rtfOf(u"t"_s));
    viewer->toggleAction()->trigger();
    viewer->toggleAction()->trigger();
    EXPECT_EQ(viewer->currentTab(), ClipViewer::ClipTab);
    EXPECT_FALSE(editBar->isHidden());
    EXPECT_FALSE(pictureInFront());
}

TEST_F(ViewerFixture, PickingTheClipTabShowsTheSelectedClipAgain) {
    const qint64 first = addClip(u"Text"_s, rtfOf(u"first"_s));
    viewer->showSelectedClip();
    tabs->setCurrentIndex(ClipViewer::CommentsTab);
    addClip(u"Text"_s, rtfOf(u"second"_s));
    // Picking the clip tab reloads the selected row, so the editor shows the second clip although
    // only the first was ever shown.
    tabs->setCurrentIndex(ClipViewer::ClipTab); // as the user's click
    EXPECT_EQ(edit->toPlainText(), u"second"_s);
    EXPECT_NE(viewer->shownClip()->id, first);
}

// ---------------------------------------------------------------- notes

TEST_F(ViewerFixture, NotesAreStoredWhenTheMemoLosesTheFocusAndShownAgain) {
    const qint64 a = addClip(u"Text"_s, rtfOf(u"a"_s));
    viewer->showSelectedClip();
    // Notes are typed on the Comments tab and stored when the memo loses focus, with quotes and
    // the line break kept verbatim.
    viewer->toggleClipAndComments();
    typeNotes(u"it's \"noted\"\nline 2"_s);
    sendFocusOut(memo);
    EXPECT_EQ(column(a, u"Notes"_s), u"it's \"noted\"\nline 2"_s);

    const qint64 b = addClip(u"Text"_s, rtfOf(u"b"_s));
    viewer->showSelectedClip();
    // Showing another row replaces the memo with that row's notes, empty here; going back to `a`
    // shows its stored notes, while b's column stays empty.
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    host.selected = ViewerClip{a, u"Text"_s};
    viewer->showSelectedClip();
    EXPECT_EQ(memo->toPlainText(), u"it's \"noted\"\nline 2"_s);
    EXPECT_EQ(column(b, u"Notes"_s), QString());
}

TEST_F(ViewerFixture, WithNoSelectedRowLeavingTheMemoSavesNothing) {
    // The row is not selected, so leaving the memo has no clip to write to.
    const qint64 id = addClip(u"Text"_s, rtfOf(u"a"_s), false);
    viewer->toggleClipAndComments();
    typeNotes(u"typed"_s);
    sendFocusOut(memo);
    EXPECT_EQ(column(id, u"Notes"_s), QString());
    EXPECT_TRUE(host.errors.isEmpty());
}

// ---------------------------------------------------------------- saving edits

TEST_F(ViewerFixture, AnEditedClipIsStoredAsRtfWithItsSize) {
    // Text and RTF keep their type, while a file list, padded or not, becomes Text once edited.
    // Each save stores RTF, sets Size to the payload's byte count and keeps exactly one BLOBS row.
    enum Trigger { SaveAction, FocusLeaves };
    const struct {
        QString type;
        Trigger trigger;
        QString storedType;
    } cases[] = {
        {u"Text"_s, SaveAction, u"Text"_s},
        {u"RTF"_s, FocusLeaves, u"RTF"_s},
        {u"Drop Files"_s, SaveAction, u"Text"_s},
        // Whereas a file list is recognised with blanks around its type.
        {u" Drop Files "_s, FocusLeaves, u"Text"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const qint64 id = addClip(c.type, rtfOf(u"before"_s));
        viewer->showSelectedClip();
        editText(u"after edit"_s);
        QSignalSpy saved(viewer, &ClipViewer::clipSaved);
        if (c.trigger == SaveAction)
            viewer->saveAction()->trigger();
        else
            sendFocusOut(edit);

        const QByteArray payload = temp.store.readPayload(id);
        EXPECT_TRUE(RtfReader::isRtf(payload));
        EXPECT_EQ(RtfReader::plainText(payload).trimmed(), u"after edit"_s);
        EXPECT_EQ(column(id, u"Size"_s), QString::number(payload.size()));
        EXPECT_EQ(column(id, u"Type"_s), c.storedType);
        EXPECT_EQ(blobRows(id), 1);
        ASSERT_EQ(saved.size(), 1);
        // clipSaved's second argument is the type now stored.
        EXPECT_EQ(saved.at(0).at(1).toString(), c.storedType);

        // Saved once: the next trigger writes nothing.
        EXPECT_FALSE(viewer->saveClip());
    }
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(ViewerFixture, StoreFailuresAreShownAndLeaveTheClipAsItWas) {
    const qint64 id = addClip(u"Drop Files"_s, rtfOf(u"/tmp/a"_s));
    viewer->showSelectedClip();
    const QByteArray before = temp.store.readPayload(id);
    // The trigger aborts every CLIPDATA update, so the size update after the payload write fails
    // with "refused".
    temp.store.execute(
        u"CREATE TRIGGER refuse BEFORE UPDATE ON CLIPDATA BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);

    editText(u"/tmp/b"_s);
    QSignalSpy saved(viewer, &ClipViewer::clipSaved);
    EXPECT_FALSE(viewer->saveClip());
    EXPECT_EQ(host.errors, QStringList{u"refused"_s});
    // The payload swap before the refused size update was rolled back.
    EXPECT_EQ(temp.store.readPayload(id), before);
    EXPECT_EQ(blobRows(id), 1);
    EXPECT_EQ(column(id, u"Type"_s), u"Drop Files"_s);
    EXPECT_TRUE(saved.isEmpty());
    // The editor stays modified, so the edit is still pending after the failure.
    EXPECT_TRUE(edit->document()->isModified());

    // Storing notes is an update of CLIPDATA too, so it fails and adds a second error.
    typeNotes(u"notes"_s);
    sendFocusOut(memo);
    EXPECT_EQ(host.errors.size(), 2);
    EXPECT_EQ(column(id, u"Notes"_s), QString());
}

TEST_F(ViewerFixture, UnchangedClipsAndPicturesAreNotWritten) {
    const qint64 text = addClip(u"Text"_s, rtfOf(u"same"_s));
    viewer->showSelectedClip();
    const QByteArray before = temp.store.readPayload(text);
    // Nothing changed, so neither focus loss nor saveClip writes, and Size keeps the 0 that
    // addClip stored.
    sendFocusOut(edit);
    EXPECT_FALSE(viewer->saveClip());
    EXPECT_EQ(temp.store.readPayload(text), before);
    EXPECT_EQ(column(text, u"Size"_s), u"0"_s);

    // A pop-up menu over the editor keeps the edit pending.
    editText(u"changed"_s);
    sendFocusOut(edit, Qt::PopupFocusReason);
    EXPECT_EQ(temp.store.readPayload(text), before);

    // A picture row has nothing to save, so its payload stays byte for byte.
    const QByteArray bmp = bitmapFile({5, 5});
    const qint64 picture = addClip(u"Bitmap"_s, bmp);
    viewer->showSelectedClip();
    EXPECT_FALSE(viewer->saveClip());
    EXPECT_EQ(temp.store.readPayload(picture), bmp);
}

TEST_F(ViewerFixture, ResettingSavesAPendingEditAndEmptiesTheViewer) {
    const qint64 id = addClip(u"Text"_s, rtfOf(u"before"_s));
    viewer->showSelectedClip();
    // The test waits for focus, since setFocus in a shown window may take effect only after
    // events; the reset then saves the pending edit before emptying the viewer.
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return edit->hasFocus(); }));
    editText(u"pending"_s);
    QSignalSpy emptied(viewer, &ClipViewer::viewerEmptied);
    viewer->resetViewer();
    EXPECT_EQ(RtfReader::plainText(temp.store.readPayload(id)).trimmed(), u"pending"_s);
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    // The host's shown row is reset once and viewerEmptied fires once.
    EXPECT_EQ(host.shownRowResets, 1);
    EXPECT_EQ(emptied.size(), 1);
    EXPECT_FALSE(viewer->shownClip().has_value());
}

TEST_F(ViewerFixture, DestroyingTheViewerWithAFocusedEditorWritesNothing) {
    // The main window saves in its close sequence; afterwards the store may
    // be closed, and the editor's last focus loss must not reach the viewer.
    const qint64 id = addClip(u"Text"_s, rtfOf(u"before"_s));
    viewer->showSelectedClip();
    const QByteArray before = temp.store.readPayload(id);
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return edit->hasFocus(); }));
    editText(u"pending"_s);
    // Deleting the viewer removes it from the window, so the window does not delete it again; the
    // pointer is cleared so nothing uses it afterwards.
    delete viewer;
    viewer = nullptr;
    EXPECT_EQ(temp.store.readPayload(id), before);
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(ViewerFixture, ResetIsSkippedWhileListEventsAreSuspendedOrRowsAreDragged) {
    // The first pass suspends list events and the second drags rows; both flags are cleared at the
    // top of each pass so the row is first shown normally. Either flag makes the reset leave the
    // text, the Comments tab and the host's row untouched.
    for (bool suspended : {true, false}) {
        host.suspended = false;
        host.dragging = false;
        addClip(u"Text"_s, rtfOf(u"kept"_s));
        viewer->showSelectedClip();
        viewer->toggleClipAndComments();
        host.suspended = suspended;
        host.dragging = !suspended;
        viewer->resetViewer();
        EXPECT_EQ(edit->toPlainText(), u"kept"_s);
        EXPECT_EQ(viewer->currentTab(), ClipViewer::CommentsTab);
        EXPECT_EQ(host.shownRowResets, 0);
    }
}

// ---------------------------------------------------------------- undo

TEST_F(ViewerFixture, PopupUndoRestoresTheReformatCopyUnlessTypedSince) {
    const QString original = u"one\n  two"_s;
    const QString reformatted = u"one two"_s;
    for (bool typedSince : {false, true}) {
        SCOPED_TRACE(typedSince ? "typed since" : "right after");
        addClip(u"Text"_s, rtfOf(original));
        viewer->showSelectedClip();
        // What Reformat does: the copy first, then the new text, then the flag.
        QFile copy(viewer->undoFilePath());
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(RtfWriter::write(*edit->document()));
        copy.close();
        // Reformat edits through the editor: the line break and a blank go.
        QTextCursor cursor(edit->document());
        // In "one\n  two" position 3 holds the line break; two deletions there remove it and the
        // first blank, leaving "one two".
        cursor.setPosition(3);
        cursor.deleteChar();
        cursor.deleteChar();
        ASSERT_EQ(edit->toPlainText(), reformatted);
        viewer->setUndoFromFile();
        if (typedSince) {
            edit->moveCursor(QTextCursor::End);
            QTest::keyClicks(edit, u"X"_s);
        }

        // The undo key in the editor is the pop-up's undo.
        QTest::keySequence(edit, QKeySequence::Undo);

        // Right after the reformat, undo loads the copy and deletes the file; after typing, undo
        // only takes back the typing and the file stays. Either way the pending flag is cleared,
        // and the file is removed so the next pass starts without one.
        EXPECT_EQ(edit->toPlainText(), typedSince ? reformatted : original);
        EXPECT_EQ(QFile::exists(viewer->undoFilePath()), typedSince);
        EXPECT_FALSE(viewer->undoFromFilePending());
        QFile::remove(viewer->undoFilePath());
    }
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(ViewerFixture, AMissingReformatCopyIsReportedAndLeavesTheEditorEmpty) {
    addClip(u"Text"_s, rtfOf(u"text"_s));
    viewer->showSelectedClip();
    editText(u"reformatted"_s);
    // No copy was written, so undo reports a message naming bak.tmp and leaves the editor empty.
    viewer->setUndoFromFile();
    viewer->undoWithReformatCopy();
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors.at(0).contains(u"bak.tmp"_s));
    EXPECT_TRUE(edit->toPlainText().isEmpty());
}

// ---------------------------------------------------------------- editor

TEST_F(ViewerFixture, TextDroppedFromOutsideIsRefused) {
    addClip(u"Text"_s, rtfOf(u"body"_s));
    viewer->showSelectedClip();
    QMimeData data;
    data.setText(u"dropped"_s);
    const QPointF at = edit->viewport()->rect().center();
    // Both the drag-enter and the drop are refused, and the editor has drops switched off.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(edit->toPlainText(), u"body"_s);
    EXPECT_FALSE(edit->acceptDrops());
}

TEST_F(ViewerFixture, HandPointerOnlyOverTheAddressAndAClickOpensIt) {
    QStringList launched;
    viewer->setLaunchUrlHook([&](const QString &url) { launched << url; });
    addClip(u"Text"_s, rtfOf(u"see http://a.example/x now"_s));
    viewer->showSelectedClip();

    // The middle of character i, in viewport coordinates.
    auto charCentre = [this](int i) {
        QTextCursor cursor(edit->document());
        cursor.setPosition(i);
        const QRect left = edit->cursorRect(cursor);
        cursor.setPosition(i + 1);
        const QRect right = edit->cursorRect(cursor);
        return QPoint((left.x() + right.x()) / 2, left.center().y());
    };
    const struct {
        int character;
        bool hand;
    } cases[] = {{1, false}, {4, true}, {12, true}, {21, true}, {22, false}, {24, false}};
    for (const auto &c : cases) {
        edit->trackPointer(charCentre(c.character));
        EXPECT_EQ(edit->overLink(), c.hand) << "character " << c.character;
        EXPECT_EQ(edit->viewport()->cursor().shape(),
                  c.hand ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
    EXPECT_EQ(edit->hoverUrl(), u"http://a.example/x "_s);

    // The pointer is moved before each click so the editor tracks it; a click outside the address
    // launches nothing, and a click at index 10 launches it once.
    QTest::mouseMove(edit->viewport(), charCentre(1));
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, charCentre(1));
    EXPECT_TRUE(launched.isEmpty());
    QTest::mouseMove(edit->viewport(), charCentre(10));
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, charCentre(10));
    EXPECT_EQ(launched, QStringList{u"http://a.example/x "_s});
}

TEST_F(ViewerFixture, MovingTheCaretSyncsTheToolbarWithoutChangingTheText) {
    const qint64 id = addClip(u"Text"_s, QByteArray());
    viewer->showSelectedClip();
    QTextCursor cursor(edit->document());
    QTextCharFormat big;
    big.setFontPointSize(20);
    big.setFontWeight(QFont::Bold);
    // Two runs: "big" at 20 points bold over positions 0 to 3 and "small" at 9 points over 3 to 8;
    // clearing the modified flag lets the test see whether syncing changes the text.
    cursor.insertText(u"big"_s, big);
    QTextCharFormat small;
    small.setFontPointSize(9);
    small.setFontWeight(QFont::Normal);
    cursor.insertText(u"small"_s, small);
    edit->document()->setModified(false);

    auto *size = viewer->findChild<QSpinBox *>(u"fontSizeBox"_s);
    auto *bold = viewer->findChild<QAction *>(u"boldAction"_s);
    const struct {
        int position;
        int points;
        bool bold;
    } cases[] = {{2, 20, true}, {6, 9, false}, {1, 20, true}};
    for (const auto &c : cases) {
        QTextCursor caret(edit->document());
        caret.setPosition(c.position);
        edit->setTextCursor(caret);
        // Positions 1 and 2 fall in the big run and 6 in the small one, and the size box and bold
        // button must follow each move.
        EXPECT_EQ(size->value(), c.points);
        EXPECT_EQ(bold->isChecked(), c.bold);
    }
    // Syncing the size box applied nothing to the text.
    EXPECT_FALSE(edit->document()->isModified());

    // A change of the box by the user applies to the selection.
    QTextCursor selection(edit->document());
    selection.setPosition(3);
    selection.setPosition(8, QTextCursor::KeepAnchor);
    edit->setTextCursor(selection);
    // The selection 3 to 8 is exactly "small", and position 5 probes a character inside it.
    size->setValue(14);
    QTextCursor probe(edit->document());
    probe.setPosition(5);
    EXPECT_EQ(probe.charFormat().fontPointSize(), 14);
    // The edited clip is still saved as RTF.
    viewer->saveClip();
    EXPECT_TRUE(RtfReader::isRtf(temp.store.readPayload(id)));
}

TEST_F(ViewerFixture, CopyActsOnTheEditorOnlyWhileItIsEntered) {
    addClip(u"Text"_s, rtfOf(u"hello world"_s));
    viewer->showSelectedClip();
    QSignalSpy clipCopies(viewer, &ClipViewer::clipCopyRequested);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    // A focus-in sent directly marks the editor entered, which routes Copy to the editor.
    QApplication::sendEvent(edit, &in);
    ASSERT_TRUE(viewer->editorEntered());

    QTextCursor selection(edit->document());
    selection.setPosition(6);
    selection.setPosition(11, QTextCursor::KeepAnchor);
    edit->setTextCursor(selection);
    EXPECT_TRUE(viewer->copyAction()->isEnabled());
    viewer->copyAction()->trigger();
    // Positions 6 to 11 select "world"; the copy goes to the application clipboard rather than the
    // SimDesktop one, and with no selection copy and cut are disabled.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"world"_s);
    edit->moveCursor(QTextCursor::End);
    EXPECT_FALSE(viewer->copyAction()->isEnabled());
    EXPECT_FALSE(viewer->cutAction()->isEnabled());
    EXPECT_TRUE(clipCopies.isEmpty());

    // Left for the list: Copy is the clip's again, enabled by the selected row.
    sendFocusOut(edit);
    EXPECT_FALSE(viewer->editorEntered());
    EXPECT_TRUE(viewer->copyAction()->isEnabled());
    viewer->copyAction()->trigger();
    // Once the editor is left, Copy stands for the clip and emits clipCopyRequested instead.
    EXPECT_EQ(clipCopies.size(), 1);
}

TEST_F(ViewerFixture, FontDialogAppliesToTheSelectionOnlyWhenConfirmed) {
    std::optional<QFont> answer;
    QList<QFont> offered;
    // The hook records the font it is offered and returns `answer`; an empty answer acts as a
    // cancelled dialog.
    viewer->setFontDialogHook([&](QWidget *, const QFont &initial) {
        offered << initial;
        return answer;
    });
    addClip(u"Text"_s, rtfOf(u"abcdef"_s));
    viewer->showSelectedClip();
    QTextCursor selection(edit->document());
    selection.setPosition(0);
    selection.setPosition(3, QTextCursor::KeepAnchor);
    edit->setTextCursor(selection);

    QFont chosen(u"Courier"_s);
    chosen.setPointSize(17);
    chosen.setItalic(true);
    // The first reply cancels and nothing changes; the second applies 17-point italic Courier to
    // positions 0 to 3 only, so position 2 has it and 5 does not. The tab stays on the clip both
    // times.
    for (const std::optional<QFont> &reply :
         {std::optional<QFont>(), std::optional<QFont>(chosen)}) {
        answer = reply;
        viewer->fontAction()->trigger();
        QTextCursor probe(edit->document());
        probe.setPosition(2);
        EXPECT_EQ(probe.charFormat().fontPointSize() == 17, reply.has_value());
        EXPECT_EQ(probe.charFormat().fontItalic(), reply.has_value());
        probe.setPosition(5);
        EXPECT_FALSE(probe.charFormat().fontItalic());
        EXPECT_EQ(viewer->currentTab(), ClipViewer::ClipTab);
    }
    EXPECT_EQ(offered.size(), 2);

    // Not while a picture is shown.
    addClip(u"Bitmap"_s, bitmapFile({4, 4}));
    viewer->showSelectedClip();
    EXPECT_FALSE(viewer->fontAction()->isEnabled());
    // Called directly while a picture is shown, chooseFont does not call the hook.
    viewer->chooseFont();
    EXPECT_EQ(offered.size(), 2);
}

TEST_F(ViewerFixture, BulletsAndAlignmentFollowTheButtonsAndTheCaret) {
    addClip(u"Text"_s, rtfOf(u"first\nsecond"_s));
    viewer->showSelectedClip();
    auto button = [this](const char16_t *name) {
        return viewer->findChild<QAction *>(QString::fromUtf16(name));
    };
    auto caretTo = [this](int position) {
        QTextCursor caret(edit->document());
        caret.setPosition(position);
        edit->setTextCursor(caret);
    };

    // In "first\nsecond" the first paragraph holds positions 0 to 5 and the second starts at 6, so
    // 1 and 2 lie in the first and 8 in the second.
    caretTo(1);
    button(u"bulletsAction")->trigger();
    button(u"alignRightAction")->trigger();
    EXPECT_NE(edit->textCursor().currentList(), nullptr);
    EXPECT_TRUE(edit->textCursor().blockFormat().alignment() & Qt::AlignRight);

    caretTo(8); // the second paragraph, untouched
    EXPECT_FALSE(button(u"bulletsAction")->isChecked());
    // The buttons follow the caret's paragraph: the untouched one shows left alignment and no
    // bullets, and each paragraph keeps its own alignment.
    EXPECT_TRUE(button(u"alignLeftAction")->isChecked());
    button(u"alignCentreAction")->trigger();

    caretTo(2);
    EXPECT_TRUE(button(u"bulletsAction")->isChecked());
    EXPECT_TRUE(button(u"alignRightAction")->isChecked());
    button(u"bulletsAction")->trigger();
    EXPECT_EQ(edit->textCursor().currentList(), nullptr);

    caretTo(8);
    EXPECT_TRUE(button(u"alignCentreAction")->isChecked());
}

TEST_F(ViewerFixture, WordWrapSwitchIsStored) {
    QAction *wrap = viewer->wordWrapAction();
    ASSERT_TRUE(wrap->isChecked());
    for (const auto &[value, mode] :
         {std::pair{u"0"_s, QTextEdit::NoWrap}, std::pair{u"1"_s, QTextEdit::WidgetWidth}}) {
        // Wrap starts on; each trigger flips it, stores "0" or "1" under WordWrap and sets the
        // editor's wrap mode to match.
        wrap->trigger();
        EXPECT_EQ(settings.get(u"WordWrap"_s), value);
        EXPECT_EQ(edit->lineWrapMode(), mode);
    }
}

} // namespace
