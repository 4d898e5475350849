#pragma once

#include "store/ClipRecord.h"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vb {

class ClipStore;

// The message boxes of the properties dialog. Hooks left empty use the
// standard boxes; tests replace them.
struct PropertiesHooks {
    // The hotkey is held by another clip (an information box with OK).
    std::function<void(QWidget *parent, const QString &text)> showInfo;
    // A failing write: SQLite's message in the standard error box.
    std::function<void(QWidget *parent, const QString &text)> showError;
};

// What Save puts into the clip list's row at once, before the hotkey check
// and the write: the edit boxes trimmed, the comments as typed. The row keeps
// these even when the save is then refused or fails.
struct PropertiesRowEdit {
    qint64 clipId = 0;
    QString name;
    QString window;
    QString url; // when not empty the row shows the page-address icon
    QString notes;
};

// "Properties": shows and edits one clip's record. Details tab: type icon,
// type, size and date labels, name, window and URL boxes and the hotkey
// group; Comments tab: the clip's comments. Save writes Name, Window, URL
// (as typed), Notes, HotkeyChars and HotkeyAction of the clip's row and
// closes; Cancel, Escape and the close box write nothing. A clip that no
// longer exists opens empty and its save updates no row.
//
// The opener re-registers the clip hotkeys after every closing; the dialog
// only edits the stored columns.
class ClipPropertiesDialog final : public QDialog {
    Q_OBJECT
public:
    static const QString InUseText;
    static const QStringList ModifierEntries; // 18: six modifiers, F1..F12
    static const QStringList KeyEntries;      // 36: A..Z, 0..9

    // The store must outlive the dialog. The record is read at once.
    ClipPropertiesDialog(ClipStore &store, qint64 clipId, QWidget *parent = nullptr,
                         PropertiesHooks hooks = {});

    // The icon position for a clip: 0 Bitmap, 4 Metafile, 3 Drop Files,
    // else 2 with a (trimmed, non-empty) URL and 1 without.
    static int typeIconIndex(const QString &type, const QString &url);
    // The dialog's 32-pixel type icons, by position.
    static QIcon typeIcon(int index);

    // Whether Save wrote the row, and the record as saved (the row as read
    // with the new values; only the id and the saved columns for a clip that
    // no longer exists).
    bool wasSaved() const { return m_saved.has_value(); }
    const std::optional<ClipRecord> &savedRecord() const { return m_saved; }
    int iconIndex() const { return m_iconIndex; }

    // Presses Save: what the button and Enter do.
    void save();

    QTabWidget *tabs() const { return m_tabs; }
    QLabel *typeImage() const { return m_typeIcon; }
    QLabel *typeLabel() const { return m_typeLabel; }
    QLabel *sizeLabel() const { return m_sizeLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QLineEdit *nameEdit() const { return m_txtName; }
    QLineEdit *windowEdit() const { return m_txtWindow; }
    QLineEdit *urlEdit() const { return m_txtURL; }
    QPlainTextEdit *memo() const { return m_memo; }
    QGroupBox *hotkeyGroup() const { return m_hotkeyGroup; }
    QCheckBox *assignBox() const { return m_assign; }
    QComboBox *modifierList() const { return m_modifiers; }
    QComboBox *keyList() const { return m_keys; }
    QCheckBox *pasteBox() const { return m_paste; }
    QCheckBox *sendKeysBox() const { return m_sendKeys; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // Save was pressed: update the list row (and the comments pane) now.
    void rowEdited(const vb::PropertiesRowEdit &edit);
    // The row was written; the dialog closes next.
    void saved(const vb::ClipRecord &record);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void fillHotkeyGroup(const QString &chars, HotkeyAction action);
    void assignToggled(bool on);
    void modifierChosen(int index);
    // The HotkeyChars the group stands for; empty when unticked.
    QString hotkeyChars() const;
    HotkeyAction hotkeyAction() const;
    void switchTab();

    ClipStore &m_store;
    qint64 m_clipId;
    PropertiesHooks m_hooks;
    std::optional<ClipRecord> m_record;
    QString m_type;
    int m_iconIndex = 1;
    std::optional<ClipRecord> m_saved;

    QTabWidget *m_tabs = nullptr;
    QLabel *m_typeIcon = nullptr;
    QLabel *m_typeLabel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLineEdit *m_txtName = nullptr;
    QLineEdit *m_txtWindow = nullptr;
    QLineEdit *m_txtURL = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QGroupBox *m_hotkeyGroup = nullptr;
    QCheckBox *m_assign = nullptr;
    QComboBox *m_modifiers = nullptr;
    QComboBox *m_keys = nullptr;
    QCheckBox *m_paste = nullptr;
    QCheckBox *m_sendKeys = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace vb
