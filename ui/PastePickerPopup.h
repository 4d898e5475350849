#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace vb {

class ClipStore;
class PickerPreview;

// One clip the paste picker offers.
struct PickerEntry {
    qint64 clipId = 0;
    QString name;
    // The stored type text ("Text", "RTF", "Bitmap", ...): what the preview
    // decodes the payload as.
    QString type;

    bool operator==(const PickerEntry &) const = default;
};

// The paste picker window ("PastePicker"): no border or title bar, a client
// area of 187 x 76 filled by a list of clip names on the tooltip colours.
// Created for one use by PastePicker, shown modally, released afterwards.
//
// Results: Enter in the list, a double-click on an entry or "Paste &Item"
// accept (the selected entry is taken); Esc, the hidden "Cancel" button and
// the application losing the activation after the picker had it (the user
// went to another program) reject. Releasing the right mouse button over the list selects the entry
// under the pointer and pops up the menu with "Paste &Item" (the default)
// and "Item &Preview".
//
// "Item &Preview" opens a PickerPreview beside the picker, inside the work
// area; it follows the selection, and it closes when the picker closes
// (whatever the result), so choosing an entry closes it too.
//
// Typing while the list has the keyboard builds a filter text, shown in a
// line above the list while it is not empty (Backspace takes off its last
// character); each change is announced by filterChanged() for the owner to
// list the clips that match. While the owner's query for the newest text
// is under way (setFilterPending), choosing an entry waits for its result
// and then takes the first match, so Enter right after typing pastes what
// was typed for.
class PastePickerPopup final : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize ClientSize{187, 76};

    // `store` is read by the preview only; it must outlive the window.
    explicit PastePickerPopup(ClipStore &store, QWidget *parent = nullptr);
    ~PastePickerPopup() override;

    void clearEntries();
    void addEntry(const PickerEntry &entry);
    int entryCount() const;
    PickerEntry entry(int row) const;
    // Selects (and makes current) entry `row`; out of range selects nothing.
    void selectEntry(int row);
    // The selected entry; nothing when no entry is selected.
    std::optional<PickerEntry> selectedEntry() const;

    // The part of the screen the preview stays inside. Until set, the
    // available geometry of the screen the picker is on.
    void setWorkArea(const QRect &area) { m_workArea = area; }

    QString filterText() const;
    // The owner has started (true) or shown the result of (false) a query
    // for the filter text.
    void setFilterPending(bool pending);
    QLineEdit *filterLine() const { return m_filter; }
    QListWidget *listBox() const { return m_list; }
    QPushButton *cancelButton() const { return m_cancel; }
    QMenu *popupMenu() const { return m_popup; }
    QAction *pasteItemAction() const { return m_pasteItem; }
    QAction *itemPreviewAction() const { return m_itemPreview; }
    // The preview window; null until "Item &Preview" first opened it.
    PickerPreview *preview() const { return m_preview; }
    bool isPreviewShown() const;

Q_SIGNALS:
    void filterChanged(const QString &text);

public Q_SLOTS:
    // "Paste &Item": close with the result OK.
    void pasteChosenClip();
    // "Item &Preview": show the selected entry beside the picker.
    void previewChosenClip();
    // Closes the preview as well.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectionMoved();
    bool typeIntoFilter(const QKeyEvent &key);
    void showPreview();
    QRect workArea() const;
    void applicationStateChanged(Qt::ApplicationState state);

    ClipStore &m_store;
    QLineEdit *m_filter = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_cancel = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_pasteItem = nullptr;
    QAction *m_itemPreview = nullptr;
    PickerPreview *m_preview = nullptr;
    QRect m_workArea;
    // Set once the picker has had the activation: only a loss after that
    // closes it, not one still queued from before it was shown.
    bool m_activated = false;
    bool m_filterPending = false;
    bool m_acceptWhenFiltered = false;
};

} // namespace vb
