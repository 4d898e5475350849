#pragma once

#include "ui/OptionsContext.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace vb {

// The modal Options dialog. Construction reads the purge codes of the
// default category and the Trash; "OK" writes every key it edits, in a fixed
// order, and may move the database to a new data location; whichever button
// closes it, the held purge codes are written back. The caller opens it
// modally (at most one at a time), unregisters the paste picker hotkey while
// it is open so the hotkey field can take that key, and afterwards reloads
// the settings, which registers the hotkey again. Controls carry object
// names for tests.
class OptionsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(OptionsContext context, QWidget *parent = nullptr);

    // The data directory after the dialog: the new one when the database
    // was moved, else the one it was given.
    QString dataDirectory() const { return m_context.dataDirectory; }

    void accept() override;
    void done(int result) override;

    // A purge code as CATEGORIES.PurgeOpts keeps it: the letter and the
    // number zero-padded to five digits, cut to five digits when longer.
    static QString purgeCode(QChar letter, qint64 number);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct PurgeHold {
        QChar letter = u'N';
        qint64 number = 0;
    };

    QWidget *buildGeneralPage();
    QWidget *buildAppearancePage();
    QWidget *buildInternetPage();
    QWidget *buildAdvancedPage();
    void showValues();
    void setPickerChecked(bool checked);
    void browseWavFile();
    void browseDataLocation();
    void chooseUrlColor();
    void showUrlColor();
    void deleteHistory(const QString &fileName, const QString &message);
    // Writes the keys of "OK"; false (dialog stays open) when a purge day
    // field cannot be read.
    bool writeSettings();
    bool takePurgeField(QCheckBox *box, QLineEdit *days, PurgeHold &hold);
    void moveDatabase(const QString &newDirectory);
    PurgeHold readPurge(qint64 categoryId);
    void writePurge(qint64 categoryId, const PurgeHold &hold);
    void information(const QString &text);
    void error(const QString &text);

    OptionsContext m_context;
    PurgeHold m_heldPurgeDefault;
    PurgeHold m_heldPurgeTrash;
    int m_urlColor = 0;
    bool m_purgeWritten = false;

    QTabWidget *m_pages = nullptr;
    // General
    QSpinBox *m_numClips = nullptr;
    QCheckBox *m_pastePicker = nullptr;
    QKeySequenceEdit *m_pickerHotkey = nullptr;
    QCheckBox *m_showTrash = nullptr;
    QButtonGroup *m_dblClick = nullptr;
    QCheckBox *m_playWav = nullptr;
    QLineEdit *m_wavFile = nullptr;
    QPushButton *m_wavBrowse = nullptr;
    QCheckBox *m_startMin = nullptr;
    QCheckBox *m_winStart = nullptr;
    QCheckBox *m_closeButton = nullptr;
    QCheckBox *m_backup = nullptr;
    QSpinBox *m_numBaks = nullptr;
    QCheckBox *m_ignoreHdrops = nullptr;
    QCheckBox *m_liveSpelling = nullptr;
    // Appearance
    QComboBox *m_commentFont = nullptr;
    QLineEdit *m_commentSize = nullptr;
    QComboBox *m_defFont = nullptr;
    QLineEdit *m_defSize = nullptr;
    QComboBox *m_clipListFont = nullptr;
    QLineEdit *m_clipListSize = nullptr;
    QComboBox *m_catFont = nullptr;
    QLineEdit *m_catSize = nullptr;
    QCheckBox *m_enableUrls = nullptr;
    QPushButton *m_urlColorButton = nullptr;
    QCheckBox *m_autoExpand = nullptr;
    QCheckBox *m_expandOnStart = nullptr;
    QCheckBox *m_splashScreen = nullptr;
    QButtonGroup *m_imageScale = nullptr;
    // Internet
    QButtonGroup *m_urlLaunch = nullptr;
    QCheckBox *m_altBrowser = nullptr;
    QLineEdit *m_altBrowserTitle = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_smtpServer = nullptr;
    QLineEdit *m_smtpUser = nullptr;
    QLineEdit *m_smtpPassword = nullptr;
    QLineEdit *m_bookmarkUser = nullptr;
    // Advanced
    QCheckBox *m_ignoreText = nullptr;
    QLineEdit *m_textSize = nullptr;
    QCheckBox *m_ignoreImage = nullptr;
    QLineEdit *m_imageSize = nullptr;
    QCheckBox *m_purgeDefault = nullptr;
    QLineEdit *m_purgeDefaultDays = nullptr;
    QCheckBox *m_purgeTrash = nullptr;
    QLineEdit *m_purgeTrashDays = nullptr;
    QLineEdit *m_dataLocation = nullptr;
};

} // namespace vb
