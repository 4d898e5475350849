/*
 * Builds a formatting toolbar bound to one QTextEdit and keeps the two in step in both directions.
 * Construction creates the actions and font boxes, lays them out, and then subscribes
 * syncWithSelection to the editor's caret, selection and char-format signals. A sync copies the
 * format at the caret into the buttons and boxes while m_syncing is raised, and every formatting
 * handler returns early while that flag is up. As a result, updates made by the code, notably the
 * size box's valueChanged, never write back into the document. User choices flow the other way,
 * through applyCharFormat (which merges a format holding only the changed property) or through the
 * editor's alignment and list calls.
 */
#include "ui/RichTextToolbar.h"

#include "ui/Hint.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>

using namespace Qt::Literals::StringLiterals;

namespace vb {

// The actions and boxes must exist before addControls places them, hence this order. No sync runs
// here, so until the editor first emits one of these signals the toolbar shows its defaults: Align
// Left checked, size 10, Cut and Copy disabled.
RichTextToolbar::RichTextToolbar(QTextEdit &editor, QWidget *parent)
    : QToolBar(parent)
    , m_editor(editor) {
    buildActions();
    buildFontBoxes();
    addControls();
    // One caret move can fire more than one of these signals, so a sync may run several times in a
    // row; each run sets the same values again.
    connect(&m_editor, &QTextEdit::cursorPositionChanged, this,
            &RichTextToolbar::syncWithSelection);
    connect(&m_editor, &QTextEdit::selectionChanged, this, &RichTextToolbar::syncWithSelection);
    connect(&m_editor, &QTextEdit::currentCharFormatChanged, this,
            &RichTextToolbar::syncWithSelection);
}

// ---------------------------------------------------------------- building

void RichTextToolbar::buildActions() {
    m_saveButton =
        makeAction(this, u"editorSaveButton"_s, u"Save Clip"_s, u"Save Clip|Save all changes"_s);
    m_saveButton->setIcon(QIcon::fromTheme(u"document-save"_s));
    connect(m_saveButton, &QAction::triggered, this, &RichTextToolbar::saveRequested);
    m_printButton =
        makeAction(this, u"editorPrintButton"_s, u"Print Clip"_s, u"Print Clip|Print Clip"_s);
    m_printButton->setIcon(QIcon::fromTheme(u"document-print"_s));
    connect(m_printButton, &QAction::triggered, this, &RichTextToolbar::printRequested);

    m_undoButton = makeAction(this, u"editorUndoButton"_s, u"Undo"_s, u"Undo|Undo changes"_s);
    m_undoButton->setIcon(QIcon::fromTheme(u"edit-undo"_s));
    connect(m_undoButton, &QAction::triggered, &m_editor, &QTextEdit::undo);
    m_cutButton = makeAction(this, u"editorCutButton"_s, u"Cut"_s, u"Cut|Cut selected text"_s);
    m_cutButton->setIcon(QIcon::fromTheme(u"edit-cut"_s));
    connect(m_cutButton, &QAction::triggered, &m_editor, &QTextEdit::cut);
    m_copyButton = makeAction(this, u"editorCopyButton"_s, u"Copy"_s, u"Copy|Copy selected text"_s);
    m_copyButton->setIcon(QIcon::fromTheme(u"edit-copy"_s));
    connect(m_copyButton, &QAction::triggered, &m_editor, &QTextEdit::copy);
    m_pasteButton =
        makeAction(this, u"editorPasteButton"_s, u"Paste"_s, u"Paste|Paste clipboard contents"_s);
    m_pasteButton->setIcon(QIcon::fromTheme(u"edit-paste"_s));
    connect(m_pasteButton, &QAction::triggered, &m_editor, &QTextEdit::paste);
    // Nothing is selected yet, so there is nothing to cut or copy; the first sync that sees a
    // selection enables them.
    m_cutButton->setEnabled(false);
    m_copyButton->setEnabled(false);

    m_boldAction = makeAction(this, u"boldAction"_s, u"Bold"_s, u"Bold|Make selected text bold"_s);
    m_boldAction->setIcon(QIcon::fromTheme(u"format-text-bold"_s));
    m_italicAction =
        makeAction(this, u"italicAction"_s, u"Italic"_s, u"Italic|Make selected text italic"_s);
    m_italicAction->setIcon(QIcon::fromTheme(u"format-text-italic"_s));
    m_underlineAction = makeAction(this, u"underlineAction"_s, u"Underline"_s,
                                   u"Underline|Make selected text underlined"_s);
    m_underlineAction->setIcon(QIcon::fromTheme(u"format-text-underline"_s));
    // Checkable, so by the time triggered fires isChecked already holds the new state, which the
    // toggle handlers read as the wanted state.
    for (QAction *action : {m_boldAction, m_italicAction, m_underlineAction})
        action->setCheckable(true);
    connect(m_boldAction, &QAction::triggered, this, &RichTextToolbar::toggleBold);
    connect(m_italicAction, &QAction::triggered, this, &RichTextToolbar::toggleItalic);
    connect(m_underlineAction, &QAction::triggered, this, &RichTextToolbar::toggleUnderline);

    m_alignLeftAction = makeAction(this, u"alignLeftAction"_s, u"Align Left"_s);
    m_alignLeftAction->setIcon(QIcon::fromTheme(u"format-justify-left"_s));
    m_alignCentreAction = makeAction(this, u"alignCentreAction"_s, u"Centre"_s);
    m_alignCentreAction->setIcon(QIcon::fromTheme(u"format-justify-center"_s));
    m_alignRightAction = makeAction(this, u"alignRightAction"_s, u"Align Right"_s);
    m_alignRightAction->setIcon(QIcon::fromTheme(u"format-justify-right"_s));
    // A QActionGroup is exclusive by default, so checking one alignment, here or in a sync,
    // unchecks the other two.
    m_alignGroup = new QActionGroup(this);
    for (QAction *action : {m_alignLeftAction, m_alignCentreAction, m_alignRightAction}) {
        action->setCheckable(true);
        m_alignGroup->addAction(action);
    }
    // Left is the starting state and is also the fallback that syncWithSelection chooses for any
    // alignment other than right or centre.
    m_alignLeftAction->setChecked(true);
    connect(m_alignLeftAction, &QAction::triggered, this, &RichTextToolbar::alignLeft);
    connect(m_alignCentreAction, &QAction::triggered, this, &RichTextToolbar::alignCentre);
    connect(m_alignRightAction, &QAction::triggered, this, &RichTextToolbar::alignRight);

    m_bulletsAction =
        makeAction(this, u"bulletsAction"_s, u"Bullets"_s, u"Bullets|Bullet selected text"_s);
    m_bulletsAction->setIcon(QIcon::fromTheme(u"format-list-unordered"_s));
    // Its checked state decides, in toggleBullets, whether the caret's paragraph goes into a list
    // or out of it.
    m_bulletsAction->setCheckable(true);
    connect(m_bulletsAction, &QAction::triggered, this, &RichTextToolbar::toggleBullets);

    m_fontPropertiesButton = makeAction(this, u"editorFontButton"_s, u"Font Properties"_s,
                                        u"Font Properties|Selected font properties"_s);
    m_fontPropertiesButton->setIcon(QIcon::fromTheme(u"preferences-desktop-font"_s));
    connect(m_fontPropertiesButton, &QAction::triggered, this,
            &RichTextToolbar::fontDialogRequested);
    m_fullViewButton = makeAction(this, u"editorFullViewButton"_s, u"Toggle full view"_s,
                                  u"Toggle full view|Zoom to full view"_s);
    m_fullViewButton->setIcon(QIcon::fromTheme(u"view-fullscreen"_s));
    connect(m_fullViewButton, &QAction::triggered, this, &RichTextToolbar::fullViewRequested);
}

void RichTextToolbar::buildFontBoxes() {
    // Created without a parent; addWidget in addControls gives both boxes to the toolbar, which
    // then owns them.
    m_fontNameBox = new QComboBox;
    m_fontNameBox->setObjectName(u"fontNameBox"_s);
    setHint(m_fontNameBox, u"Font Name|Select font name"_s);
    // A plain QStringList sort is case-sensitive and would put every lower-case family after all
    // the upper-case ones, hence the case-insensitive sort.
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    m_fontNameBox->addItems(families);
    // textActivated fires only on a user choice and not on setCurrentText from a sync, so this
    // connection cannot echo a sync back into the text.
    connect(m_fontNameBox, &QComboBox::textActivated, this, &RichTextToolbar::applyFontName);

    m_fontSizeBox = new QSpinBox;
    m_fontSizeBox->setObjectName(u"fontSizeBox"_s);
    setHint(m_fontSizeBox, u"Font Size|Select font size"_s);
    // The spin box clamps both typed and set values to 1..1638, so a sync that reports a larger
    // point size shows 1638.
    m_fontSizeBox->setRange(1, 1638);
    m_fontSizeBox->setValue(10);
    // Unlike textActivated, valueChanged also fires on setValue. Each sync therefore reaches
    // applyFontSize, and only the m_syncing check there keeps the size from being written back.
    connect(m_fontSizeBox, &QSpinBox::valueChanged, this, &RichTextToolbar::applyFontSize);
}

// Controls appear in this order on screen, and the separators split them into file, clipboard,
// font, style and paragraph groups.
void RichTextToolbar::addControls() {
    addAction(m_saveButton);
    addAction(m_printButton);
    addSeparator();
    addAction(m_undoButton);
    addAction(m_cutButton);
    addAction(m_copyButton);
    addAction(m_pasteButton);
    addSeparator();
    addWidget(m_fontNameBox);
    addWidget(m_fontSizeBox);
    addSeparator();
    addAction(m_boldAction);
    addAction(m_italicAction);
    addAction(m_underlineAction);
    addSeparator();
    addAction(m_alignLeftAction);
    addAction(m_alignCentreAction);
    addAction(m_alignRightAction);
    addAction(m_bulletsAction);
    addAction(m_fontPropertiesButton);
    addSeparator();
    addAction(m_fullViewButton);
}

// ---------------------------------------------------------------- following the selection

void RichTextToolbar::syncWithSelection() {
    // While suspended, nothing at all changes: Cut and Copy enabling and the selectionSynced
    // signal are skipped as well.
    if (m_syncSuspended)
        return;
    m_syncing = true;
    const QTextCursor cursor = m_editor.textCursor();
    const QTextCharFormat format = m_editor.currentCharFormat();
    // resolve fills every property the char format leaves unset from the document's default font,
    // so a caret in unformatted text still yields a real family and size.
    const QFont font = format.font().resolve(m_editor.document()->defaultFont());
    m_boldAction->setChecked(font.bold());
    m_italicAction->setChecked(font.italic());
    m_underlineAction->setChecked(font.underline());
    // Any list at the caret ticks Bullets, whatever its style, even though toggleBullets only ever
    // creates disc lists.
    m_bulletsAction->setChecked(cursor.currentList() != nullptr);
    // When pointSize() is not positive, the rounded pointSizeF() is tried. For a font sized in
    // pixels both return -1, so the box keeps its previous value.
    const int points = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    if (points > 0)
        m_fontSizeBox->setValue(points);
    // The first entry of families(), or family() when that list is empty. A family missing from
    // the installed list is appended so that setCurrentText, which only selects existing items in
    // a non-editable combo, can show it.
    const QString family = font.families().value(0, font.family());
    if (m_fontNameBox->findText(family) < 0)
        m_fontNameBox->addItem(family);
    m_fontNameBox->setCurrentText(family);
    // Only the horizontal bits count. Right is tested first, then centre; anything else, including
    // AlignJustify or no alignment, shows as left. For example, AlignRight|AlignAbsolute checks
    // Right.
    const Qt::Alignment alignment = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignRight)
        m_alignRightAction->setChecked(true);
    else if (alignment & Qt::AlignHCenter)
        m_alignCentreAction->setChecked(true);
    else
        m_alignLeftAction->setChecked(true);
    // What follows changes no formatting control, so it runs after the guard is lowered.
    m_syncing = false;

    const bool hasSelection = cursor.hasSelection();
    m_copyButton->setEnabled(hasSelection);
    m_cutButton->setEnabled(hasSelection);
    Q_EMIT selectionSynced(hasSelection);
}

// ---------------------------------------------------------------- applying to the editor

void RichTextToolbar::applyCharFormat(const std::function<void(QTextCharFormat &)> &change) {
    // Starting from an empty format means only the property the lambda sets is merged. For
    // example, toggling italic on text that is bold and 14 pt leaves it bold and 14 pt.
    QTextCharFormat format;
    change(format);
    m_editor.mergeCurrentCharFormat(format);
}

void RichTextToolbar::focusEditor() {
    if ((!m_focusCheck || m_focusCheck()) && m_editor.isVisible() && m_editor.isEnabled())
        m_editor.setFocus();
}

// Reads the box's current text rather than the signal's argument; after textActivated the two are
// the same. setFontFamilies replaces the selection's whole family list with this single name.
void RichTextToolbar::applyFontName() {
    if (m_syncing)
        return;
    const QString family = m_fontNameBox->currentText();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontFamilies({family}); });
    focusEditor();
}

void RichTextToolbar::applyFontSize() {
    if (m_syncing)
        return;
    // The value is already clamped to 1..1638 by the spin box.
    const int points = m_fontSizeBox->value();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontPointSize(points); });
    focusEditor();
}

// Unlike the other handlers it has no m_syncing guard and does not return the focus. setFont sets
// every font property at once: family, size, weight, style and decorations.
void RichTextToolbar::applyFont(const QFont &font) {
    applyCharFormat([&](QTextCharFormat &format) { format.setFont(font); });
}

void RichTextToolbar::toggleBold() {
    if (m_syncing)
        return;
    // Checked gives Bold and unchecked gives Normal, so unticking does not bring back an earlier
    // weight such as Light.
    const bool down = m_boldAction->isChecked();
    applyCharFormat(
        [&](QTextCharFormat &format) { format.setFontWeight(down ? QFont::Bold : QFont::Normal); });
}

void RichTextToolbar::toggleItalic() {
    if (m_syncing)
        return;
    const bool down = m_italicAction->isChecked();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontItalic(down); });
}

void RichTextToolbar::toggleUnderline() {
    if (m_syncing)
        return;
    const bool down = m_underlineAction->isChecked();
    applyCharFormat([&](QTextCharFormat &format) { format.setFontUnderline(down); });
}

void RichTextToolbar::toggleBullets() {
    if (m_syncing)
        return;
    // A copy of the editor's cursor; edits made through it still change the same document.
    QTextCursor cursor = m_editor.textCursor();
    QTextList *list = cursor.currentList();
    if (m_bulletsAction->isChecked()) {
        // Checked outside a list makes the caret's paragraph the first item of a new disc list.
        // Checked inside a list restyles that whole list, so a numbered list, for example, becomes
        // discs for all its items.
        if (list == nullptr)
            cursor.createList(QTextListFormat::ListDisc);
        else {
            QTextListFormat format = list->format();
            format.setStyle(QTextListFormat::ListDisc);
            list->setFormat(format);
        }
    } else if (list != nullptr) {
        // Out of the list and back to the indent the paragraph had before.
        const QTextBlock block = cursor.block();
        // Only the caret's paragraph leaves the list; the other items stay in it. Indent 0 is then
        // set explicitly on that block.
        list->remove(block);
        QTextBlockFormat blockFormat = cursor.blockFormat();
        blockFormat.setIndent(0);
        cursor.setBlockFormat(blockFormat);
    }
}

void RichTextToolbar::setAlignment(Qt::Alignment alignment) {
    if (m_syncing)
        return;
    // The editor applies this to its current paragraph.
    m_editor.setAlignment(alignment);
}

void RichTextToolbar::alignLeft() {
    // AlignAbsolute keeps left meaning left in right-to-left text, where plain AlignLeft would
    // refer to the right edge.
    setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

void RichTextToolbar::alignCentre() {
    // Centre is the same in either direction, so it needs no AlignAbsolute.
    setAlignment(Qt::AlignHCenter);
}

void RichTextToolbar::alignRight() {
    setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
}

} // namespace vb
