#include "ui/PastePicker.h"

#include "delivery/TargetWindow.h"
#include "platform/WindowSystem.h"
#include "store/ClipStore.h"
#include "store/ListFilterWorker.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"
#include "ui/PastePickerHost.h"
#include "ui/PastePickerPopup.h"
#include "ui/PickerPlacement.h"

#include <QDialog>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

// Registers the picker hotkey again when the scope ends, however it ends.
class HotkeyReleased {
public:
    explicit HotkeyReleased(PastePickerHost &host)
        : m_host(host) {
        m_host.unregisterPickerHotkey();
    }
    ~HotkeyReleased() { m_host.registerPickerHotkey(); }
    HotkeyReleased(const HotkeyReleased &) = delete;
    HotkeyReleased &operator=(const HotkeyReleased &) = delete;

private:
    PastePickerHost &m_host;
};

// Sets a flag for the life of the scope.
class Raised {
public:
    explicit Raised(bool &flag)
        : m_flag(flag) {
        m_flag = true;
    }
    ~Raised() { m_flag = false; }
    Raised(const Raised &) = delete;
    Raised &operator=(const Raised &) = delete;

private:
    bool &m_flag;
};

} // namespace

PastePicker::PastePicker(PastePickerHost &host, ClipStore &store, SettingsStore &settings,
                         WindowSystem &windows)
    : m_host(host)
    , m_store(store)
    , m_settings(settings)
    , m_windows(windows) {}

void PastePicker::cancel() {
    if (m_picker)
        m_picker->reject();
}

void PastePicker::run() {
    if (m_running)
        return;
    Raised running(m_running);

    if (m_host.isMainWindowForeground()) {
        passPasteToMainWindow();
        return;
    }

    HotkeyReleased released(m_host);
    // Declared before the picker and the worker: the worker's results are
    // posted to the picker, and the worker ends before the picker goes.
    quint64 newestFilter = 0;
    PastePickerPopup picker(m_store);
    list(picker);
    if (picker.entryCount() == 0)
        return;
    ListFilterWorker filter(m_store, [&picker,
                                      &newestFilter](quint64 ticket, std::vector<ClipRecord> clips,
                                                     bool /*complete: a limited query comes whole*/,
                                                     std::optional<QString> error) {
        QMetaObject::invokeMethod(
            &picker,
            [&picker, &newestFilter, ticket, clips = std::move(clips), failed = error.has_value()] {
                if (ticket != newestFilter || picker.filterText().isEmpty())
                    return;
                // A failed query lists nothing rather than stale entries.
                picker.clearEntries();
                if (!failed) {
                    for (const ClipRecord &clip : clips)
                        picker.addEntry({clip.id, clip.name, clip.type});
                }
                picker.selectEntry(0);
                picker.setFilterPending(false);
            },
            Qt::QueuedConnection);
    });
    QObject::connect(
        &picker, &PastePickerPopup::filterChanged, &picker,
        [this, &picker, &filter, &newestFilter](const QString &text) {
            const std::optional<Scope> scope = listScope();
            if (text.isEmpty() || !scope) {
                filter.cancel();
                newestFilter = 0;
                list(picker);
                picker.selectEntry(0);
                picker.setFilterPending(false);
                return;
            }
            picker.setFilterPending(true);
            newestFilter = filter.start({text, std::nullopt, scope->leftOut, false, scope->limit});
        });

    picker.selectEntry(0);
    const WindowHandle target = m_windows.foregroundWindow();
    m_host.hideMainWindow();
    placeAndShow(picker);

    int result = QDialog::Rejected;
    {
        m_picker = &picker;
        struct Forget {
            PastePickerPopup *&picker;
            ~Forget() { picker = nullptr; }
        } forget{m_picker};
        result = m_showModal ? m_showModal(picker) : picker.exec();
    }
    if (result == QDialog::Rejected)
        return;
    const std::optional<PickerEntry> chosen = picker.selectedEntry();
    if (!chosen)
        return;
    m_host.copyClipToClipboard(chosen->clipId);
    // With RelayPaste on, copy-back has pasted into its own target already.
    if (!m_host.isRelayPasteChecked()) {
        QPoint caretUnused;
        makeWindowActive(m_windows, target, caretUnused);
        m_host.sendPaste(target);
    }
}

void PastePicker::passPasteToMainWindow() {
    // The hotkey swallowed the keystroke the user meant for the main window.
    HotkeyReleased released(m_host);
    m_host.sendPaste(m_windows.foregroundWindow());
}

std::optional<PastePicker::Scope> PastePicker::listScope() {
    Scope scope;
    try {
        scope.limit = SettingsStore::toInteger(m_settings.get(u"NumClips"_s));
    } catch (const StoreError &) {
        // A `NumClips` that is not a number lists nothing.
        return std::nullopt;
    }
    const bool showTrash = m_settings.get(u"ShowTrash"_s) == u"1";
    // Without a Trash category there is nothing to leave out.
    scope.leftOut = showTrash ? std::nullopt : m_host.trashCategoryId();
    return scope;
}

void PastePicker::list(PastePickerPopup &picker) {
    picker.clearEntries();
    const std::optional<Scope> scope = listScope();
    if (!scope)
        return;
    const QList<ClipStore::ClipHeading> clips = m_store.newestClips(scope->limit, scope->leftOut);
    for (const ClipStore::ClipHeading &clip : clips)
        picker.addEntry({clip.id, clip.name, clip.type});
}

void PastePicker::placeAndShow(PastePickerPopup &picker) {
    // Shown at the pointer first: the caret can only be read on the way to
    // the front, and only a shown window can be brought there. Where the
    // caret is the pointer (X11) the picker never moves again.
    const QPoint pointer = m_windows.pointerPosition();
    picker.move(placePicker(picker.size(), pointer, m_windows.workArea(pointer)));
    picker.show();
    QPoint anchor = pointer;
    makeWindowActive(m_windows, static_cast<WindowHandle>(picker.winId()), anchor);
    picker.activateWindow();
    const QRect area = m_windows.workArea(anchor);
    picker.setWorkArea(area);
    picker.move(placePicker(picker.frameGeometry().size(), anchor, area));
}

} // namespace vb
