/*
 * Builds the four-page modal Options dialog from an OptionsContext and fills its widgets from the
 * held settings, a few settings-store keys, the registry and the main window's live state. OK runs
 * writeSettings under a wait cursor and closes only if it succeeds. The purge codes of the default
 * and trash categories are read into two holds at construction, are edited through checkbox and
 * day-count pairs, and are written back once in done(). A changed data location closes the store,
 * renames the database file and reopens it, falling back to the old place on failure. File, folder
 * and colour choices and messages go through the context's hooks when set, and otherwise through
 * the standard Qt dialogs.
 */
#include "ui/OptionsDialog.h"

#include "ui/ColorValue.h"
#include "ui/HelpTopics.h"

#include "categories/PurgeCode.h"
#include "platform/SettingsKey.h"
#include "platform/Shell.h"
#include "platform/SoundPlayer.h"
#include "store/ClipStore.h"
#include "store/SecretStore.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vb {

using namespace Qt::Literals::StringLiterals;

namespace {

// The file name moveDatabase looks for in the old directory and gives the file in the new one.
const QString kDatabaseFile = u"vellumbox.db3"_s;

// The wait cursor for the lifetime of the object.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each object pushes one and pops its own, and nested
    // uses stay balanced.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so a copy cannot pop the cursor a second time.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// The "1"/"0" form used by most boolean keys; AutoExpand and ExpandOnStart use the True/False form
// below instead.
QString flag(bool on) {
    return on ? u"1"_s : u"0"_s;
}

QString trueFalse(bool on) {
    return on ? u"True"_s : u"False"_s;
}

// A line edit that takes only the digits 0 to 9.
QLineEdit *numberField(const QString &name, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    // The validator is parented to the field and goes with it. The pattern also accepts empty
    // text, which takePurgeField rejects when its box is checked.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), field));
    field->setMaximumWidth(80);
    return field;
}

QCheckBox *checkBox(const QString &caption, const QString &name, QWidget *parent) {
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QComboBox *fontBox(const QString &name, QWidget *parent) {
    // Editable, so a stored name the system lacks still shows and is kept.
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // The list of installed families is taken once, when the box is built.
    box->addItems(QFontDatabase::families());
    return box;
}

// A titled group added to a page's layout, holding widgets one under another.
QGroupBox *columnGroup(const QString &title, QBoxLayout *pageLayout, const QWidgetList &widgets) {
    // The group has no parent until the page layout's addWidget reparents it into the page.
    auto *group = new QGroupBox(title);
    auto *layout = new QVBoxLayout(group);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    pageLayout->addWidget(group);
    return group;
}

// Adds radio buttons to a group, with ids 0, 1, ... in caption order.
QButtonGroup *radioGroup(const QStringList &captions, const QString &name, QWidget *parent,
                         QBoxLayout *layout) {
    auto *group = new QButtonGroup(parent);
    group->setObjectName(name);
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions[i], parent);
        button->setObjectName(name + QString::number(i));
        // The ids follow the caption order, so checkedId() maps straight back to the stored value,
        // e.g. Stretch is id 2.
        group->addButton(button, i);
        layout->addWidget(button);
    }
    return group;
}

} // namespace

OptionsDialog::OptionsDialog(OptionsContext context, QWidget *parent)
    : QDialog(parent)
    , m_context(std::move(context)) {
    setObjectName(u"OptionsDialog"_s);
    setWindowTitle(u"Options"_s);
    setModal(true);

    // Read before the pages are built, because showValues, called last, shows these holds.
    m_heldPurgeDefault = readPurge(m_context.defaultCategoryId);
    m_heldPurgeTrash = readPurge(m_context.trashCategoryId);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"pages"_s);
    m_pages->addTab(buildGeneralPage(), u"General"_s);
    m_pages->addTab(buildAppearancePage(), u"Appearance"_s);
    m_pages->addTab(buildInternetPage(), u"Internet"_s);
    m_pages->addTab(buildAdvancedPage(), u"Advanced"_s);
    // F1 opens the help of the page in front, wherever the focus is.
    const int pageTopics[] = {HelpTopic::OptionsGeneral, HelpTopic::OptionsAppearance,
                              HelpTopic::OptionsInternet, HelpTopic::OptionsAdvanced};
    // The lambda holds its own copy of the four topics and indexes them by tab position, so a new
    // tab needs a topic added here.
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this, pageTopics](int index) { setHelpTopic(this, pageTopics[index]); });
    m_pages->setCurrentIndex(0);
    // The first addTab already made tab 0 current before the connection existed, so
    // setCurrentIndex(0) emits nothing and the topic must be set here.
    setHelpTopic(this, HelpTopic::OptionsGeneral);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"ok"_s);
    // Makes Enter trigger OK, and so the overridden accept.
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"cancel"_s);
    // accepted goes to the overridden accept, which writes the settings before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OptionsDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);

    // Runs after all four pages exist, because it fills widgets on every page.
    showValues();
}

QWidget *OptionsDialog::buildGeneralPage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);

    auto *tray = new QGroupBox(u"Tray Clip Menu && Paste Picker : "_s, page);
    auto *trayLayout = new QGridLayout(tray);
    m_numClips = new QSpinBox(tray);
    m_numClips->setObjectName(u"numClips"_s);
    // QSpinBox clamps setValue, so a held count outside 5 to 50 shows as the nearest bound and is
    // saved that way.
    m_numClips->setRange(5, 50);
    auto *showRow = new QHBoxLayout;
    showRow->addWidget(new QLabel(u"Show"_s, tray));
    showRow->addWidget(m_numClips);
    showRow->addWidget(new QLabel(u"clips in tray menu and PastePicker."_s, tray));
    showRow->addStretch();
    trayLayout->addLayout(showRow, 0, 0, 1, 2);
    m_pastePicker = checkBox(u"Display PastePicker Box  with:"_s, u"pastePicker"_s, tray);
    m_pickerHotkey = new QKeySequenceEdit(tray);
    m_pickerHotkey->setObjectName(u"pickerHotkey"_s);
    trayLayout->addWidget(m_pastePicker, 1, 0);
    trayLayout->addWidget(m_pickerHotkey, 1, 1);
    m_showTrash = checkBox(u"Display Items in Trash Category"_s, u"showTrash"_s, tray);
    trayLayout->addWidget(m_showTrash, 2, 0, 1, 2);
    layout->addWidget(tray);
    // clicked, not toggled, so only a user click runs setPickerChecked, and showValues' setChecked
    // leaves the stored hotkey as shown.
    connect(m_pastePicker, &QCheckBox::clicked, this, &OptionsDialog::setPickerChecked);
    // The field takes one chord: keep only the first of a sequence.
    connect(m_pickerHotkey, &QKeySequenceEdit::keySequenceChanged, this,
            [this](const QKeySequence &sequence) {
                // E.g. typing Ctrl+V then Ctrl+C gives a count of 2, and the edit is reset to
                // Ctrl+V. That reset emits again with a count of 1, which changes nothing.
                if (sequence.count() > 1)
                    m_pickerHotkey->setKeySequence(QKeySequence(sequence[0]));
            });

    auto *dblRow = new QHBoxLayout;
    dblRow->addWidget(new QLabel(u"Double Click Action : "_s, page));
    m_dblClick =
        radioGroup({u"View Properties"_s, u"Copy To Clipboard"_s}, u"dblClick"_s, page, dblRow);
    dblRow->addStretch();
    layout->addLayout(dblRow);

    auto *sound = new QGroupBox(u"Sound Effect : "_s, page);
    auto *soundLayout = new QGridLayout(sound);
    m_playWav = checkBox(u"Play this wav file when capturing clips :"_s, u"playWav"_s, sound);
    m_wavFile = new QLineEdit(sound);
    m_wavFile->setObjectName(u"wavFile"_s);
    m_wavBrowse = new QPushButton(u"..."_s, sound);
    m_wavBrowse->setObjectName(u"wavBrowse"_s);
    soundLayout->addWidget(m_playWav, 0, 0, 1, 2);
    soundLayout->addWidget(m_wavFile, 1, 0);
    soundLayout->addWidget(m_wavBrowse, 1, 1);
    layout->addWidget(sound);
    // toggled also fires on programmatic changes, so a setChecked in showValues that changes the
    // state updates the field too.
    connect(m_playWav, &QCheckBox::toggled, m_wavFile, &QWidget::setEnabled);
    connect(m_playWav, &QCheckBox::toggled, m_wavBrowse, &QWidget::setEnabled);
    connect(m_wavBrowse, &QPushButton::clicked, this, &OptionsDialog::browseWavFile);

    m_startMin = checkBox(u"Start Minimized."_s, u"startMin"_s, page);
    m_winStart = checkBox(u"Run at Windows Start"_s, u"winStart"_s, page);
    columnGroup(u"Startup : "_s, layout, {m_startMin, m_winStart});

    m_closeButton = checkBox(u"Minimizes Window."_s, u"closeButton"_s, page);
    columnGroup(u"Close Button : "_s, layout, {m_closeButton});

    auto *backup = new QGroupBox(u"Database Backup : "_s, page);
    auto *backupLayout = new QHBoxLayout(backup);
    m_backup = checkBox(u"Create copy on exit."_s, u"backup"_s, backup);
    m_numBaks = new QSpinBox(backup);
    m_numBaks->setObjectName(u"numBaks"_s);
    // Keeps between 1 and 9999 backups; the held value is clamped into that range.
    m_numBaks->setRange(1, 9999);
    backupLayout->addWidget(m_backup);
    backupLayout->addWidget(new QLabel(u"Keep"_s, backup));
    backupLayout->addWidget(m_numBaks);
    backupLayout->addWidget(new QLabel(u"Backups"_s, backup));
    backupLayout->addStretch();
    layout->addWidget(backup);

    m_ignoreHdrops = checkBox(u"Ignore Drop Files."_s, u"ignoreHdrops"_s, page);
    columnGroup(u"Drop Files : "_s, layout, {m_ignoreHdrops});

    auto *spelling = new QGroupBox(u"Spelling : "_s, page);
    auto *spellingLayout = new QHBoxLayout(spelling);
    m_liveSpelling = checkBox(u"Enable Live Spell Checking"_s, u"liveSpelling"_s, spelling);
    auto *spellingOptions = new QPushButton(u"Options..."_s, spelling);
    spellingOptions->setObjectName(u"spellingOptions"_s);
    // The hook is tested once here. The click lambda calls it without a check and depends on the
    // button staying disabled when the hook is empty.
    spellingOptions->setEnabled(bool(m_context.chooseSpellLanguage));
    connect(spellingOptions, &QPushButton::clicked, this,
            [this] { m_context.chooseSpellLanguage(this); });
    spellingLayout->addWidget(m_liveSpelling);
    spellingLayout->addWidget(spellingOptions);
    layout->addWidget(spelling);
    layout->addStretch();
    return page;
}

QWidget *OptionsDialog::buildAppearancePage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);

    auto *fonts = new QGroupBox(u"Fonts : "_s, page);
    auto *fontsLayout = new QGridLayout(fonts);
    // Takes the member pointers by reference, so each call fills one font-box and size-field pair.
    // Object names are built from the prefix, e.g. "commentFont" and "commentSize".
    const auto addFontRow = [&](int row, const QString &caption, const QString &name,
                                QComboBox *&box, QLineEdit *&size) {
        box = fontBox(name + u"Font"_s, fonts);
        size = numberField(name + u"Size"_s, fonts);
        fontsLayout->addWidget(new QLabel(caption, fonts), row, 0);
        fontsLayout->addWidget(box, row, 1);
        fontsLayout->addWidget(new QLabel(u"Size: "_s, fonts), row, 2);
        fontsLayout->addWidget(size, row, 3);
    };
    addFontRow(0, u"Comments : "_s, u"comment"_s, m_commentFont, m_commentSize);
    addFontRow(1, u"Plain Text Clip :"_s, u"def"_s, m_defFont, m_defSize);
    addFontRow(2, u"Clip List:"_s, u"clipList"_s, m_clipListFont, m_clipListSize);
    addFontRow(3, u"Categories:"_s, u"cat"_s, m_catFont, m_catSize);
    layout->addWidget(fonts);

    auto *urls = new QGroupBox(u"URL Display : "_s, page);
    auto *urlsLayout = new QHBoxLayout(urls);
    m_enableUrls = checkBox(u"Enable URLs in Clip List"_s, u"enableUrls"_s, urls);
    m_urlColorButton = new QPushButton(urls);
    m_urlColorButton->setObjectName(u"urlColor"_s);
    urlsLayout->addWidget(m_enableUrls);
    urlsLayout->addWidget(new QLabel(u"Active URL Color:"_s, urls));
    urlsLayout->addWidget(m_urlColorButton);
    layout->addWidget(urls);
    connect(m_urlColorButton, &QPushButton::clicked, this, &OptionsDialog::chooseUrlColor);

    m_autoExpand = checkBox(u"Auto Expand Selection"_s, u"autoExpand"_s, page);
    m_expandOnStart = checkBox(u"Expand on Startup"_s, u"expandOnStart"_s, page);
    columnGroup(u"Category Tree : "_s, layout, {m_autoExpand, m_expandOnStart});

    m_splashScreen =
        checkBox(u"Enable Splash Screen - Displays Startup Progress."_s, u"splashScreen"_s, page);
    columnGroup(u"Splash Screen : "_s, layout,
                {m_splashScreen,
                 new QLabel(u"The larger the database the longer startup will take."_s, page)});

    auto *imageRow = new QHBoxLayout;
    imageRow->addWidget(new QLabel(u"Image Clips : "_s, page));
    m_imageScale =
        radioGroup({u"Scroll"_s, u"Scale"_s, u"Stretch"_s}, u"imageScale"_s, page, imageRow);
    imageRow->addStretch();
    layout->addLayout(imageRow);
    layout->addStretch();
    return page;
}

QWidget *OptionsDialog::buildInternetPage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);

    layout->addWidget(new QLabel(u"Launching URLs : "_s, page));
    auto *launchColumn = new QVBoxLayout;
    m_urlLaunch = radioGroup({u"Launch Internet Links in External Browser"_s,
                              u"Launch Internet Links in Internal Browser"_s},
                             u"urlLaunch"_s, page, launchColumn);
    // The internal browser can only be chosen when a web browser is available; showValues also
    // falls back to button 0 without one.
    m_urlLaunch->button(1)->setEnabled(m_context.haveWebBrowser);
    layout->addLayout(launchColumn);

    auto *browser = new QGroupBox(u"Non IE/FireFox/Mozilla/Opera Browser : "_s, page);
    auto *browserLayout = new QVBoxLayout(browser);
    m_altBrowser =
        checkBox(u"Attempt to get URL from Following Browser:"_s, u"altBrowser"_s, browser);
    m_altBrowserTitle = new QLineEdit(browser);
    m_altBrowserTitle->setObjectName(u"altBrowserTitle"_s);
    browserLayout->addWidget(m_altBrowser);
    browserLayout->addWidget(m_altBrowserTitle);
    browserLayout->addWidget(
        new QLabel(u"Enter the name as it appears in the title bar ..."_s, browser));
    layout->addWidget(browser);
    connect(m_altBrowser, &QCheckBox::toggled, m_altBrowserTitle, &QWidget::setEnabled);

    auto *mail = new QGroupBox(u"Email Settings : "_s, page);
    auto *mailLayout = new QGridLayout(mail);
    const auto addField = [&](int row, const QString &caption, const QString &name) {
        auto *field = new QLineEdit(mail);
        field->setObjectName(name);
        mailLayout->addWidget(new QLabel(caption, mail), row, 0);
        mailLayout->addWidget(field, row, 1);
        return field;
    };
    m_email = addField(0, u"Email Address : "_s, u"email"_s);
    m_smtpServer = addField(1, u"SMTP Server : "_s, u"smtpServer"_s);
    m_smtpUser = addField(2, u"Username:"_s, u"smtpUser"_s);
    m_smtpPassword = addField(3, u"Password:"_s, u"smtpPassword"_s);
    m_smtpPassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(mail);

    auto *history = new QGroupBox(u"History : "_s, page);
    auto *historyLayout = new QHBoxLayout(history);
    auto *webHistory = new QPushButton(u"Delete Web History"_s, history);
    webHistory->setObjectName(u"deleteWebHistory"_s);
    auto *mailHistory = new QPushButton(u"Delete Email History"_s, history);
    mailHistory->setObjectName(u"deleteEmailHistory"_s);
    historyLayout->addWidget(webHistory);
    historyLayout->addWidget(mailHistory);
    layout->addWidget(history);
    connect(webHistory, &QPushButton::clicked, this,
            [this] { deleteHistory(u"_history"_s, u"Web history deleted."_s); });
    connect(mailHistory, &QPushButton::clicked, this,
            [this] { deleteHistory(u"_emails"_s, u"Email history deleted."_s); });

    // The bookmarking user name is kept but not offered for editing.
    auto *bookmarks = new QGroupBox(page);
    auto *bookmarksLayout = new QVBoxLayout(bookmarks);
    m_bookmarkUser = new QLineEdit(bookmarks);
    m_bookmarkUser->setObjectName(u"bookmarkUser"_s);
    bookmarksLayout->addWidget(m_bookmarkUser);
    bookmarks->hide();
    layout->addWidget(bookmarks);
    layout->addStretch();
    return page;
}

QWidget *OptionsDialog::buildAdvancedPage() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);

    auto *limits = new QGroupBox(u"Size Limits : "_s, page);
    auto *limitsLayout = new QGridLayout(limits);
    m_ignoreText = checkBox(u"Ignore text clips larger than :"_s, u"ignoreText"_s, limits);
    m_textSize = numberField(u"textSize"_s, limits);
    m_ignoreImage = checkBox(u"Ignore images larger than :"_s, u"ignoreImage"_s, limits);
    m_imageSize = numberField(u"imageSize"_s, limits);
    limitsLayout->addWidget(m_ignoreText, 0, 0);
    limitsLayout->addWidget(m_textSize, 0, 1);
    limitsLayout->addWidget(m_ignoreImage, 1, 0);
    limitsLayout->addWidget(m_imageSize, 1, 1);
    layout->addWidget(limits);
    connect(m_ignoreText, &QCheckBox::toggled, m_textSize, &QWidget::setEnabled);
    connect(m_ignoreImage, &QCheckBox::toggled, m_imageSize, &QWidget::setEnabled);

    auto *purge = new QGroupBox(u"Auto Purge : "_s, page);
    auto *purgeLayout = new QGridLayout(purge);
    const auto addPurgeRow = [&](int row, const QString &caption, const QString &name,
                                 QCheckBox *&box, QLineEdit *&days) {
        box = checkBox(caption, name, purge);
        // Object names come out as "purgeDefaultDays" and "purgeTrashDays". Each checkbox enables
        // its own day field when toggled.
        days = numberField(name + u"Days"_s, purge);
        purgeLayout->addWidget(box, row, 0);
        purgeLayout->addWidget(new QLabel(u"which are older than : "_s, purge), row, 1);
        purgeLayout->addWidget(days, row, 2);
        purgeLayout->addWidget(new QLabel(u"days"_s, purge), row, 3);
        connect(box, &QCheckBox::toggled, days, &QWidget::setEnabled);
    };
    addPurgeRow(0, u"Delete clips in default category"_s, u"purgeDefault"_s, m_purgeDefault,
                m_purgeDefaultDays);
    addPurgeRow(1, u"Delete clips from Trash folder"_s, u"purgeTrash"_s, m_purgeTrash,
                m_purgeTrashDays);
    layout->addWidget(purge);

    auto *location = new QGroupBox(u"Data Location : "_s, page);
    auto *locationLayout = new QHBoxLayout(location);
    m_dataLocation = new QLineEdit(location);
    m_dataLocation->setObjectName(u"dataLocation"_s);
    // Read-only, so the text is either the current directory or a folder picked through
    // browseDataLocation.
    m_dataLocation->setReadOnly(true);
    auto *browse = new QPushButton(u"..."_s, location);
    browse->setObjectName(u"dataBrowse"_s);
    locationLayout->addWidget(m_dataLocation);
    locationLayout->addWidget(browse);
    layout->addWidget(location);
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::browseDataLocation);
    layout->addStretch();
    return page;
}

// Values come mostly from the held settings. PastePicker, PPickerHK, ShowTrash, PlayWav, WavFile
// and livespelling are read straight from the settings store, the splash flag comes from the
// registry, and the tree and image modes come from the context's live state.
void OptionsDialog::showValues() {
    const HeldSettings &held = m_context.held;
    SettingsStore &settings = m_context.settings;

    m_numClips->setValue(held.numClips);
    // With the picker off, the hotkey shows empty and ShowTrash unchecked whatever is stored, so
    // pressing OK then stores an empty PPickerHK and ShowTrash as 0.
    const bool picker = settings.get(u"PastePicker"_s) == u"1";
    m_pastePicker->setChecked(picker);
    m_pickerHotkey->setKeySequence(picker ? QKeySequence(settings.get(u"PPickerHK"_s))
                                          : QKeySequence());
    m_pickerHotkey->setEnabled(picker);
    m_showTrash->setChecked(picker && settings.get(u"ShowTrash"_s) == u"1");
    // Any action other than CopyBack shows as View Properties.
    m_dblClick->button(held.doubleClick == DoubleClickAction::CopyBack ? 1 : 0)->setChecked(true);
    m_playWav->setChecked(settings.get(u"PlayWav"_s) == u"1");
    m_wavFile->setText(settings.get(u"WavFile"_s));
    m_startMin->setChecked(held.startMinimised);
    m_winStart->setChecked(held.startWithSession);
    m_closeButton->setChecked(held.closeHidesToTray);
    m_backup->setChecked(held.backup);
    m_numBaks->setValue(held.numBaks);
    m_ignoreHdrops->setChecked(held.ignoreHdrops);
    // Only "-1" counts as on, and it is written back as "-1" or "0".
    m_liveSpelling->setChecked(settings.get(u"livespelling"_s) == u"-1");

    // setEditText keeps a font name that is missing from the list, because the box is editable.
    m_commentFont->setEditText(held.commentFont);
    m_commentSize->setText(QString::number(held.commentSize));
    m_defFont->setEditText(held.defFont);
    m_defSize->setText(QString::number(held.defSize));
    m_clipListFont->setEditText(held.clipListFont);
    m_clipListSize->setText(QString::number(held.sizeClipListFont));
    m_catFont->setEditText(held.catFont);
    m_catSize->setText(QString::number(held.sizeCatFont));
    // The stored flag disables URLs, so it is shown inverted, and writeSettings inverts it back.
    m_enableUrls->setChecked(!held.disableUrls);
    // m_urlColor keeps the colour in the numeric form written to URLColor, and showUrlColor
    // converts it for display.
    m_urlColor = held.urlColor;
    showUrlColor();
    m_autoExpand->setChecked(m_context.treeAutoExpand);
    m_expandOnStart->setChecked(m_context.rootExpandedAtStart);
    // Any registry value other than "N", including none at all, shows the splash screen as
    // enabled.
    m_splashScreen->setChecked(m_context.registry.value(u"SplashScreen4"_s) != u"N");
    // The enum's integer value picks the button, so it must be 0, 1 or 2 to match Scroll, Scale
    // and Stretch.
    m_imageScale->button(static_cast<int>(m_context.imageScaleMode))->setChecked(true);

    // The web tab is shown only when a browser is present; otherwise the external choice is
    // checked, and OK then stores 0.
    m_urlLaunch
        ->button(held.urlLaunch == UrlLaunchTarget::WebTab && m_context.haveWebBrowser ? 1 : 0)
        ->setChecked(true);
    // The checkbox comes from whether a title is held; when it is unchecked, writeSettings stores
    // an empty AltIE.
    m_altBrowser->setChecked(!held.altIE.isEmpty());
    m_altBrowserTitle->setText(held.altIE);
    m_email->setText(held.email);
    m_smtpServer->setText(held.smtpServer);
    m_smtpUser->setText(held.smtpUser);
    m_smtpPassword->setText(held.smtpPassword);
    m_bookmarkUser->setText(held.delicious);

    m_ignoreText->setChecked(held.ignoreText);
    m_textSize->setText(QString::number(held.textSize));
    m_ignoreImage->setChecked(held.ignoreImage);
    m_imageSize->setText(QString::number(held.imageSize));
    // Both 'D' and 'L' show as checked with their number, and any other letter shows unchecked
    // with empty days. Because takePurgeField always writes 'D', a held L30 is saved back as D30
    // after OK.
    const auto showPurge = [](const PurgeHold &hold, QCheckBox *box, QLineEdit *days) {
        const bool on = hold.letter == u'D' || hold.letter == u'L';
        box->setChecked(on);
        days->setText(on ? QString::number(hold.number) : QString());
    };
    showPurge(m_heldPurgeDefault, m_purgeDefault, m_purgeDefaultDays);
    showPurge(m_heldPurgeTrash, m_purgeTrash, m_purgeTrashDays);
    m_dataLocation->setText(m_context.dataDirectory);

    // Fields follow their boxes even where setChecked changed nothing.
    m_wavFile->setEnabled(m_playWav->isChecked());
    m_wavBrowse->setEnabled(m_playWav->isChecked());
    m_altBrowserTitle->setEnabled(m_altBrowser->isChecked());
    m_textSize->setEnabled(m_ignoreText->isChecked());
    m_imageSize->setEnabled(m_ignoreImage->isChecked());
    m_purgeDefaultDays->setEnabled(m_purgeDefault->isChecked());
    m_purgeTrashDays->setEnabled(m_purgeTrash->isChecked());
}

// Unchecking clears the hotkey. Checking offers Ctrl+V only when the stored PastePicker is not
// "1", so after unchecking and rechecking a stored-on picker the field stays empty.
void OptionsDialog::setPickerChecked(bool checked) {
    m_pickerHotkey->setEnabled(checked);
    if (!checked)
        m_pickerHotkey->clear();
    else if (m_context.settings.get(u"PastePicker"_s) != u"1")
        m_pickerHotkey->setKeySequence(QKeySequence(u"Ctrl+V"_s));
}

void OptionsDialog::browseWavFile() {
    // Both paths start from the current text and give empty text on cancel; the standard dialog
    // shows only .wav files.
    const QString path = m_context.chooseWavFile
                             ? m_context.chooseWavFile(this, m_wavFile->text())
                             : QFileDialog::getOpenFileName(this, QString(), m_wavFile->text(),
                                                            u"Wav Files (*.wav)"_s);
    if (path.isEmpty())
        return;
    m_wavFile->setText(path);
    // Plays the new file at once, synchronously, as a preview, and only when a player was
    // supplied.
    if (m_context.sound)
        m_context.sound->playSync(path);
}

void OptionsDialog::browseDataLocation() {
    const QString folder =
        m_context.chooseFolder
            ? m_context.chooseFolder(this, m_dataLocation->text())
            : QFileDialog::getExistingDirectory(this, u"Data Location"_s, m_dataLocation->text(),
                                                QFileDialog::ShowDirsOnly);
    // E.g. "/home/u/box/../vb/" becomes "/home/u/vb"; a cancel leaves the field unchanged.
    if (!folder.isEmpty())
        m_dataLocation->setText(QDir::cleanPath(folder));
}

void OptionsDialog::chooseUrlColor() {
    // The current colour is the starting choice. The hook signals a cancel with nullopt and
    // QColorDialog with an invalid colour, and either leaves the colour unchanged.
    const QColor current = colorOf(m_urlColor);
    std::optional<QColor> chosen;
    if (m_context.chooseColor) {
        chosen = m_context.chooseColor(this, current);
    } else {
        const QColor picked = QColorDialog::getColor(current, this);
        if (picked.isValid())
            chosen = picked;
    }
    if (!chosen)
        return;
    m_urlColor = colorValue(*chosen);
    showUrlColor();
}

void OptionsDialog::showUrlColor() {
    // A swatch beside the colour's name: the name keeps the theme's button
    // text colour, so it stays readable whatever the colour and the palette.
    const QColor color = colorOf(m_urlColor);
    // The swatch side is the button font's line height. The pixmap is scaled by the device pixel
    // ratio, so side 16 at ratio 2 gives a 32×32 pixel image that draws at 16×16.
    const int side = m_urlColorButton->fontMetrics().height();
    const qreal ratio = m_urlColorButton->devicePixelRatioF();
    QPixmap swatch(QSize(side, side) * ratio);
    swatch.setDevicePixelRatio(ratio);
    swatch.fill(color);
    {
        // Scoped so that painting ends before the pixmap is turned into the icon.
        QPainter painter(&swatch);
        painter.setPen(m_urlColorButton->palette().color(QPalette::ButtonText));
        // side - 1 keeps the outline's right and bottom edges inside the pixmap.
        painter.drawRect(QRectF(0, 0, side - 1, side - 1));
    }
    m_urlColorButton->setIcon(QIcon(swatch));
    m_urlColorButton->setIconSize(QSize(side, side));
    m_urlColorButton->setText(color.name());
}

void OptionsDialog::deleteHistory(const QString &fileName, const QString &message) {
    // A failed removal, such as a missing file, is ignored, and the message is shown anyway.
    QFile::remove(QDir(m_context.dataDirectory).filePath(fileName));
    if (fileName == u"_history" && m_context.clearWebAddresses)
        m_context.clearWebAddresses();
    information(message);
}

void OptionsDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centred on the main window, or on its screen when that would put the
    // dialog partly off the screen.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (parentWidget())
        frame.moveCenter(parentWidget()->frameGeometry().center());
    // E.g. when the parent sits near a screen edge and the centred frame would stick out, the
    // dialog moves to the centre of the available area instead.
    if (!parentWidget() || !available.contains(frame))
        frame.moveCenter(available.center());
    move(frame.topLeft());
}

void OptionsDialog::accept() {
    // The cursor's scope ends before the dialog closes. When writeSettings fails, the dialog stays
    // open so the fields can be corrected.
    bool complete = false;
    {
        BusyCursor busy;
        complete = writeSettings();
    }
    // writeSettings returns false only for an invalid purge day count, and keys written before
    // that check stay written.
    if (complete)
        QDialog::accept();
}

// Both accept and reject end here, since QDialog routes them through done. After OK the holds
// carry the edited codes; after Cancel they still hold the codes read at construction. The flag
// makes sure they are written only once.
void OptionsDialog::done(int result) {
    QDialog::done(result);
    // Written back on every close, so a Cancel still leaves the codes in
    // their normalised form.
    if (!m_purgeWritten) {
        m_purgeWritten = true;
        writePurge(m_context.defaultCategoryId, m_heldPurgeDefault);
        writePurge(m_context.trashCategoryId, m_heldPurgeTrash);
    }
}

bool OptionsDialog::writeSettings() {
    SettingsStore &settings = m_context.settings;
    // Every key goes to the settings store except the splash flag, which goes to the registry, and
    // the start-at-login entry, which goes through the shell.
    const auto set = [&](const QString &key, const QString &value) { settings.set(key, value); };

    set(u"CommentFont"_s, m_commentFont->currentText());
    set(u"ClipListFont"_s, m_clipListFont->currentText());
    set(u"CatFont"_s, m_catFont->currentText());
    set(u"DefFont"_s, m_defFont->currentText());
    set(u"CommentSize"_s, m_commentSize->text());
    set(u"DefSize"_s, m_defSize->text());
    set(u"SizeClipListFont"_s, m_clipListSize->text());
    set(u"SizeCatFont"_s, m_catSize->text());
    set(u"WavFile"_s, m_wavFile->text());
    set(u"NumClips"_s, m_numClips->text());
    set(u"NumBaks"_s, m_numBaks->text());
    set(u"DblClick"_s, QString::number(m_dblClick->checkedId() + 1));
    set(u"email"_s, m_email->text());
    set(u"smtpserver"_s, m_smtpServer->text());
    set(u"smtpuser"_s, m_smtpUser->text());
    // The plain password is never written. When protection fails, the smtppass key keeps its
    // previous value and the remaining keys are still saved.
    if (const std::optional<QString> sealed = m_context.secrets.protect(m_smtpPassword->text()))
        set(u"smtppass"_s, *sealed);
    else
        error(u"The password could not be stored protected, so it was not saved."_s);
    set(u"delicious"_s, m_bookmarkUser->text());
    set(u"livespelling"_s, m_liveSpelling->isChecked() ? u"-1"_s : u"0"_s);
    set(u"StartMin"_s, flag(m_startMin->isChecked()));
    set(u"WinStart"_s, flag(m_winStart->isChecked()));
    // The login entry is set on every OK, changed or not. A failure is reported, but WinStart has
    // already been written and saving goes on.
    if (!m_context.shell.setStartAtLogin(m_winStart->isChecked(), m_context.executablePath))
        error(u"The start-at-login entry could not be changed."_s);
    set(u"CloseButton"_s, flag(m_closeButton->isChecked()));
    set(u"PlayWav"_s, flag(m_playWav->isChecked()));
    set(u"IgnoreText"_s, flag(m_ignoreText->isChecked()));
    set(u"IgnoreImage"_s, flag(m_ignoreImage->isChecked()));
    set(u"PastePicker"_s, flag(m_pastePicker->isChecked()));
    set(u"ShowTrash"_s, flag(m_showTrash->isChecked()));
    // Only the first chord is stored, in portable text such as "Ctrl+V"; an empty sequence is
    // stored as empty text.
    const QKeySequence hotkey = m_pickerHotkey->keySequence();
    set(u"PPickerHK"_s, hotkey.isEmpty()
                            ? QString()
                            : QKeySequence(hotkey[0]).toString(QKeySequence::PortableText));
    set(u"TextSize"_s, m_textSize->text());
    set(u"ImageSize"_s, m_imageSize->text());

    // On a bad day count this returns before the keys below and the database move, so those stay
    // unwritten while the keys above are already saved.
    if (!takePurgeField(m_purgeDefault, m_purgeDefaultDays, m_heldPurgeDefault) ||
        !takePurgeField(m_purgeTrash, m_purgeTrashDays, m_heldPurgeTrash))
        return false;

    set(u"DisableURLs"_s, m_enableUrls->isChecked() ? u"0"_s : u"1"_s);
    set(u"Backup"_s, flag(m_backup->isChecked()));
    set(u"URLLaunch"_s, QString::number(m_urlLaunch->checkedId()));
    set(u"URLColor"_s, QString::number(m_urlColor));
    set(u"AutoExpand"_s, trueFalse(m_autoExpand->isChecked()));
    set(u"ExpandOnStart"_s, trueFalse(m_expandOnStart->isChecked()));
    set(u"AltIE"_s, m_altBrowser->isChecked() ? m_altBrowserTitle->text() : QString());
    set(u"IgnoreHDROPS"_s, flag(m_ignoreHdrops->isChecked()));
    m_context.registry.setValue(u"SplashScreen4"_s, m_splashScreen->isChecked() ? u"Y"_s : u"N"_s);
    set(u"ImageScale"_s, QString::number(m_imageScale->checkedId()));

    // Cleaned paths are compared, so a trailing separator alone does not trigger a move. Move
    // failures are reported inside moveDatabase, and the dialog still closes.
    if (QDir::cleanPath(m_dataLocation->text()) != QDir::cleanPath(m_context.dataDirectory))
        moveDatabase(QDir::cleanPath(m_dataLocation->text()));
    return true;
}

// An unchecked box gives hold N0. A checked box needs its text to parse as a base-10 int: the
// validator allows only digits, so empty text or a value past int range, e.g. "99999999999", fails
// with an error naming the text.
bool OptionsDialog::takePurgeField(QCheckBox *box, QLineEdit *days, PurgeHold &hold) {
    if (!box->isChecked()) {
        hold = {u'N', 0};
        return true;
    }
    bool ok = false;
    const int number = days->text().toInt(&ok, 10);
    if (!ok) {
        error(u"'%1' is not a valid integer value"_s.arg(days->text()));
        return false;
    }
    // The letter is always 'D', so a code read as 'L' is saved as 'D'.
    hold = {u'D', number};
    return true;
}

// The steps are: refuse if a database already exists at the target, close the store, rename the
// file, and open it at the new path. A failed rename reopens the old path; a failed open renames
// the file back and reopens it there. fail resets the field to the old directory and reports the
// reason.
void OptionsDialog::moveDatabase(const QString &newDirectory) {
    const QString oldPath = QDir(m_context.dataDirectory).filePath(kDatabaseFile);
    const QString newPath = QDir(newDirectory).filePath(kDatabaseFile);
    const auto fail = [&](const QString &reason) {
        m_dataLocation->setText(m_context.dataDirectory);
        error(u"The database could not be moved to %1 (%2). It stays in %3."_s.arg(
            QDir::toNativeSeparators(newDirectory), reason,
            QDir::toNativeSeparators(m_context.dataDirectory)));
    };
    // Never overwrite a database already in the new place.
    if (QFile::exists(newPath)) {
        fail(u"a database is already there"_s);
        return;
    }
    // The store lets go of the file before it is renamed, and every path below reopens it at one
    // place or the other.
    m_context.store.close();
    QFile file(oldPath);
    if (!file.rename(newPath)) {
        const QString reason = file.errorString();
        try {
            // A reopen error is shown as well as the move failure that follows.
            m_context.store.open(oldPath);
        } catch (const StoreError &reopenError) {
            error(reopenError.message());
        }
        fail(reason);
        return;
    }
    try {
        m_context.store.open(newPath);
    } catch (const StoreError &openError) {
        // Put the file back where it was and keep using it from there.
        QFile::rename(newPath, oldPath);
        try {
            m_context.store.open(oldPath);
        } catch (const StoreError &reopenError) {
            error(reopenError.message());
        }
        fail(openError.message());
        return;
    }
    // Only a successful move changes the context's directory and DataDir, so later comparisons and
    // history deletion use the new place.
    m_context.dataDirectory = newDirectory;
    m_context.registry.setValue(u"DataDir"_s, newDirectory);
}

OptionsDialog::PurgeHold OptionsDialog::readPurge(qint64 categoryId) {
    // A code that cannot be read counts as "never purge".
    const PurgeCode code = PurgeCode::parse(PurgeCode::read(m_context.store, categoryId));
    // Splits the parsed code into the letter and number pair that the dialog's checkboxes and day
    // fields edit.
    return {PurgeCode::letter(code.kind), code.number};
}

void OptionsDialog::writePurge(qint64 categoryId, const PurgeHold &hold) {
    PurgeCode::write(m_context.store, categoryId, purgeCode(hold.letter, hold.number));
}

QString OptionsDialog::purgeCode(QChar letter, qint64 number) {
    // Builds text such as "D30" from the hold and stores what PurgeCode::parse makes of it, not
    // the raw text.
    return PurgeCode::parse(QString(letter) + QString::number(number)).text();
}

void OptionsDialog::information(const QString &text) {
    // The hook is used when set; otherwise a standard box is shown, titled with the dialog's
    // "Options" title.
    if (m_context.showInformation)
        m_context.showInformation(this, text);
    else
        QMessageBox::information(this, windowTitle(), text);
}

void OptionsDialog::error(const QString &text) {
    // Like information, this prefers the hook and otherwise shows a critical box with the dialog's
    // title.
    if (m_context.showError)
        m_context.showError(this, text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

} // namespace vb
