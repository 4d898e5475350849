#pragma once

#include "store/HeldSettings.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vb {

class ClipStore;
class SettingsStore;
class SettingsKey;
class SecretStore;
class Shell;
class SoundPlayer;

// What the Options dialog reads and acts on, supplied by the Options command
// (DialogCommands). The services must outlive the dialog. The interaction
// hooks default to the standard dialogs when left empty; tests replace them.
struct OptionsContext {
    ClipStore &store;
    SettingsStore &settings;
    SettingsKey &registry;
    SecretStore &secrets;
    Shell &shell;
    SoundPlayer *sound = nullptr;

    HeldSettings held;
    // Category rows whose purge codes the Advanced page edits.
    qint64 defaultCategoryId = 0;
    qint64 trashCategoryId = 0;
    QString dataDirectory;
    // The command the start-at-login entry runs.
    QString executablePath;
    bool haveWebBrowser = false;
    // Live state of the main window, shown instead of the stored keys.
    bool treeAutoExpand = false;
    bool rootExpandedAtStart = false;
    ImageScale imageScaleMode = ImageScale::NaturalSize;

    // A chosen file or folder, or the empty text when the user cancelled.
    std::function<QString(QWidget *parent, const QString &current)> chooseWavFile;
    std::function<QString(QWidget *parent, const QString &current)> chooseFolder;
    std::function<std::optional<QColor>(QWidget *parent, const QColor &current)> chooseColor;
    std::function<void(QWidget *parent, const QString &text)> showInformation;
    std::function<void(QWidget *parent, const QString &text)> showError;
    // Empties the web tab's list of visited addresses.
    std::function<void()> clearWebAddresses;
    // The spelling language choice (the button next to live checking); the
    // button is disabled when empty.
    std::function<void(QWidget *parent)> chooseSpellLanguage = {};
};

} // namespace vb
