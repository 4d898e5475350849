/*
 * Edits a PagePrinter's units, margins, orientation, page number, header and footer through
 * controls that mirror its TextOptions. build creates the named controls, showValues copies the
 * current options into them, and accept hands them to takeOver, which parses every number before
 * writing anything back and then re-measures the page. Fonts chosen in the meantime wait in the
 * dialog's own font members until OK. Set Default stores every line edit, radio button and font
 * under the kGroup settings group, keyed by object name, and readDefaults loads them back into the
 * controls. Hooks, when set, replace the message boxes and the printer setup dialog.
 */
#include "ui/PageSetupDialog.h"

#include "ui/PagePrinter.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

namespace vb {

namespace {

// Writes fixed three decimals, with a dot in any locale because QString::number does not localize.
// 0.5 becomes "0.500", which takeOver reads back with the C locale first.
QString number(double value) {
    return QString::number(value, 'f', 3);
}

// The object name is the settings key that writeDefaults and readDefaults use for the button.
QRadioButton *radio(const QString &name, const QString &caption) {
    auto *button = new QRadioButton(caption);
    button->setObjectName(name);
    return button;
}

QWidget *row(std::initializer_list<QWidget *> widgets) {
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each row gets its own exclusive button group, parented to the row so it is deleted with it.
    // Radios in different rows of the same group box, such as the page number place and its
    // alignment, therefore do not uncheck each other.
    auto *group = new QButtonGroup(box);
    for (QWidget *widget : widgets) {
        layout->addWidget(widget);
        if (auto *button = qobject_cast<QRadioButton *>(widget))
            group->addButton(button);
    }
    layout->addStretch();
    return box;
}

int alignIndex(TextAlign align) {
    // Left maps to 0, Centre to 1 and any other value to 2, matching the button order alignRow
    // creates.
    return align == TextAlign::Left ? 0 : align == TextAlign::Centre ? 1 : 2;
}

TextAlign alignOf(QRadioButton *const buttons[3]) {
    if (buttons[0]->isChecked())
        return TextAlign::Left;
    // With no button checked, the result is Centre.
    return buttons[2]->isChecked() ? TextAlign::Right : TextAlign::Centre;
}

} // namespace

// Serves both as the dialog's object name and as the top settings group.
const QString PageSetupDialog::kGroup = QStringLiteral("PageSetupForm");

PageSetupDialog::PageSetupDialog(PagePrinter &pagePrinter, QPrinter *printer, QSettings &defaults,
                                 Hooks hooks, QWidget *parent)
    : QDialog(parent)
    , m_pagePrinter(pagePrinter)
    , m_printer(printer)
    , m_defaults(defaults)
    , m_hooks(std::move(hooks)) {
    setObjectName(kGroup);
    setWindowTitle(QStringLiteral("Page Setup"));
    // build must run first, because showValues writes into the controls it creates.
    build();
    showValues();
}

QLineEdit *PageSetupDialog::numberEdit(const QString &name) {
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

void PageSetupDialog::showFont(QPushButton *button, const QFont &font) {
    button->setText(QStringLiteral("%1 %2 pt").arg(font.family()).arg(font.pointSize()));
}

QPushButton *PageSetupDialog::fontButton(const QString &name, QFont *font) {
    auto *button = new QPushButton;
    button->setObjectName(name);
    // The lambda writes through font, a pointer to one of the dialog's font members, and only when
    // the font dialog is confirmed. The PagePrinter sees the font only when takeOver copies it.
    connect(button, &QPushButton::clicked, this, [this, button, font] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, *font, this);
        if (!ok)
            return;
        *font = chosen;
        showFont(button, chosen);
    });
    return button;
}

void PageSetupDialog::build() {
    auto *layout = new QVBoxLayout(this);

    auto *margins = new QGroupBox(QStringLiteral("Page Margins"));
    auto *marginForm = new QFormLayout(margins);
    m_inches = radio(QStringLiteral("inchesRadio"), QStringLiteral("&Inches"));
    m_centimetres = radio(QStringLiteral("centimetersRadio"), QStringLiteral("&Centimeters"));
    marginForm->addRow(row({m_inches, m_centimetres}));
    m_left = numberEdit(QStringLiteral("leftEdit"));
    m_right = numberEdit(QStringLiteral("rightEdit"));
    m_top = numberEdit(QStringLiteral("topEdit"));
    m_bottom = numberEdit(QStringLiteral("bottomEdit"));
    marginForm->addRow(QStringLiteral("&Left"), m_left);
    marginForm->addRow(QStringLiteral("&Right"), m_right);
    marginForm->addRow(QStringLiteral("&Top"), m_top);
    marginForm->addRow(QStringLiteral("&Bottom"), m_bottom);

    auto *orientation = new QGroupBox(QStringLiteral("Page Orientation"));
    auto *orientationRow = new QVBoxLayout(orientation);
    m_portrait = radio(QStringLiteral("portraitRadio"), QStringLiteral("&Portrait"));
    m_landscape = radio(QStringLiteral("landscapeRadio"), QStringLiteral("Land&scape"));
    orientationRow->addWidget(row({m_portrait, m_landscape}));

    auto *numbers = new QGroupBox(QStringLiteral("Page Number Options"));
    auto *numberForm = new QFormLayout(numbers);
    m_numberBottom = radio(QStringLiteral("numberBottomRadio"), QStringLiteral("Bottom"));
    m_numberTop = radio(QStringLiteral("numberTopRadio"), QStringLiteral("Top"));
    m_numberNone = radio(QStringLiteral("numberNoneRadio"), QStringLiteral("None"));
    numberForm->addRow(row({m_numberBottom, m_numberTop, m_numberNone}));
    // Fills the three-button array passed in with Left, Center and Right in index order, to match
    // alignIndex and alignOf, and names them from prefix, e.g. "headerLeftRadio".
    const auto alignRow = [](const QString &prefix, QRadioButton *buttons[3]) {
        buttons[0] = radio(prefix + QStringLiteral("LeftRadio"), QStringLiteral("Left"));
        buttons[1] = radio(prefix + QStringLiteral("CenterRadio"), QStringLiteral("Center"));
        buttons[2] = radio(prefix + QStringLiteral("RightRadio"), QStringLiteral("Right"));
        return row({buttons[0], buttons[1], buttons[2]});
    };
    numberForm->addRow(alignRow(QStringLiteral("number"), m_numberAlign));
    m_numberText = numberEdit(QStringLiteral("pageNumTextEdit"));
    numberForm->addRow(QStringLiteral("Page Number Text (%d = Page)"), m_numberText);
    m_numberFontButton = fontButton(QStringLiteral("pageNumFontButton"), &m_numberFont);
    numberForm->addRow(QStringLiteral("Font"), m_numberFontButton);

    // Builds one header or footer group and stores its controls into the dialog's members through
    // the reference and array parameters, naming them from prefix, such as "footerTextEdit" and
    // "footerMarginEdit".
    const auto textGroup = [&](const QString &caption, const QString &prefix, QLineEdit *&text,
                               QLineEdit *&margin, QRadioButton *align[3], QPushButton *&button,
                               QFont *font) {
        auto *group = new QGroupBox(caption);
        auto *form = new QFormLayout(group);
        text = numberEdit(prefix + QStringLiteral("TextEdit"));
        margin = numberEdit(prefix + QStringLiteral("MarginEdit"));
        form->addRow(QStringLiteral("Text"), text);
        form->addRow(QStringLiteral("Margin"), margin);
        form->addRow(alignRow(prefix, align));
        button = fontButton(prefix + QStringLiteral("FontButton"), font);
        form->addRow(QStringLiteral("Font"), button);
        return group;
    };
    auto *grid = new QGridLayout;
    grid->addWidget(margins, 0, 0);
    grid->addWidget(orientation, 1, 0);
    // The page number group spans both rows beside margins and orientation, while header and
    // footer share the third row.
    grid->addWidget(numbers, 0, 1, 2, 1);
    grid->addWidget(textGroup(QStringLiteral("Header Options"), QStringLiteral("header"),
                              m_headerText, m_headerMargin, m_headerAlign, m_headerFontButton,
                              &m_headerFont),
                    2, 0);
    grid->addWidget(textGroup(QStringLiteral("Footer Options"), QStringLiteral("footer"),
                              m_footerText, m_footerMargin, m_footerAlign, m_footerFontButton,
                              &m_footerFont),
                    2, 1);
    layout->addLayout(grid);

    auto *buttons = new QDialogButtonBox;
    QPushButton *printerSetup =
        buttons->addButton(QStringLiteral("Printer &Setup..."), QDialogButtonBox::ActionRole);
    printerSetup->setObjectName(QStringLiteral("printerSetupButton"));
    // Without a printer the button stays disabled, and the click handler checks again before using
    // the printer.
    printerSetup->setEnabled(m_printer != nullptr);
    connect(printerSetup, &QPushButton::clicked, this, [this] {
        if (!m_printer)
            return;
        if (m_hooks.printerSetup) {
            m_hooks.printerSetup(this, *m_printer);
        } else {
            // The page setup dialog works on the same QPrinter, so its changes reach later measure
            // and print calls directly.
            QPageSetupDialog dialog(m_printer, this);
            dialog.exec();
        }
    });
    QPushButton *setDefault =
        buttons->addButton(QStringLiteral("Set &Default"), QDialogButtonBox::ActionRole);
    setDefault->setObjectName(QStringLiteral("setDefaultButton"));
    connect(setDefault, &QPushButton::clicked, this, &PageSetupDialog::setDefault);
    buttons->addButton(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->addButton(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    // accepted goes to the overridden accept, which closes the dialog only when takeOver succeeds.
    connect(buttons, &QDialogButtonBox::accepted, this, &PageSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PageSetupDialog::reject);
    layout->addWidget(buttons);
}

void PageSetupDialog::showValues() {
    const TextOptions &options = m_pagePrinter.textOptions();
    (m_pagePrinter.units() == PagePrinter::Units::Inches ? m_inches : m_centimetres)
        ->setChecked(true);
    m_left->setText(number(options.marginLeft));
    m_right->setText(number(options.marginRight));
    m_top->setText(number(options.marginTop));
    m_bottom->setText(number(options.marginBottom));
    (m_pagePrinter.orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)
        ->setChecked(true);
    switch (options.printPageNumber) {
    case PageNumberPlace::Bottom:
        m_numberBottom->setChecked(true);
        break;
    case PageNumberPlace::Top:
        m_numberTop->setChecked(true);
        break;
    case PageNumberPlace::None:
        m_numberNone->setChecked(true);
        break;
    }
    // alignIndex picks which of the three radios to check; checking it unchecks the others through
    // the row's group.
    m_numberAlign[alignIndex(options.pageNumAlign)]->setChecked(true);
    m_numberText->setText(options.pageNumText);
    m_headerText->setText(options.header);
    m_headerMargin->setText(number(options.headerMargin));
    m_headerAlign[alignIndex(options.headerAlign)]->setChecked(true);
    m_footerText->setText(options.footer);
    m_footerMargin->setText(number(options.footerMargin));
    m_footerAlign[alignIndex(options.footerAlign)]->setChecked(true);
    // Fonts are copied so that choosing a font and then cancelling leaves the options untouched.
    m_numberFont = options.pageNumFont;
    m_headerFont = options.headerFont;
    m_footerFont = options.footerFont;
    showFont(m_numberFontButton, m_numberFont);
    showFont(m_headerFontButton, m_headerFont);
    showFont(m_footerFontButton, m_footerFont);
}

namespace {

// The font dialogs' values: seven per font, named after the dialog.
void writeFont(QSettings &settings, const QString &name, const QFont &font) {
    settings.setValue(name + QStringLiteral("_Name"), font.family());
    settings.setValue(name + QStringLiteral("_Size"), font.pointSize());
    // The colour is always written as 0, and readFont never reads it back. Keys look like
    // "headerFontDialog_Size".
    settings.setValue(name + QStringLiteral("_Color"), 0);
    settings.setValue(name + QStringLiteral("_Bold"), font.bold());
    settings.setValue(name + QStringLiteral("_Italic"), font.italic());
    settings.setValue(name + QStringLiteral("_Underline"), font.underline());
    settings.setValue(name + QStringLiteral("_StrikeOut"), font.strikeOut());
}

void readFont(QSettings &settings, const QString &name, QFont &font) {
    const auto value = [&](const char *suffix) {
        return settings.value(name + QString::fromLatin1(suffix));
    };
    if (value("_Name").isValid())
        font.setFamily(value("_Name").toString());
    // A missing, non-numeric or zero size reads as 0 and keeps the font's current size. Each other
    // key changes the font only when it is present.
    if (const int size = value("_Size").toInt(); size > 0)
        font.setPointSize(size);
    if (value("_Bold").isValid())
        font.setBold(value("_Bold").toBool());
    if (value("_Italic").isValid())
        font.setItalic(value("_Italic").toBool());
    if (value("_Underline").isValid())
        font.setUnderline(value("_Underline").toBool());
    if (value("_StrikeOut").isValid())
        font.setStrikeOut(value("_StrikeOut").toBool());
}

} // namespace

void PageSetupDialog::writeDefaults() {
    m_defaults.beginGroup(kGroup);
    m_defaults.beginGroup(QStringLiteral("Position"));
    // The geometry is stored only in the normal window state, so a maximized or minimized size
    // never becomes the stored one. WindowState is stored in every case.
    if (windowState() == Qt::WindowNoState) {
        m_defaults.setValue(QStringLiteral("Left"), x());
        m_defaults.setValue(QStringLiteral("Top"), y());
        m_defaults.setValue(QStringLiteral("Width"), width());
        m_defaults.setValue(QStringLiteral("Height"), height());
    }
    m_defaults.setValue(QStringLiteral("WindowState"), isMaximized()   ? QStringLiteral("MAXIMIZED")
                                                       : isMinimized() ? QStringLiteral("MINIMIZED")
                                                                       : QStringLiteral("NORMAL"));
    m_defaults.endGroup();
    m_defaults.beginGroup(QStringLiteral("Values"));
    // findChildren searches the whole widget tree, so every named line edit and radio button in
    // the dialog is stored, with radios saved as true or false.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        m_defaults.setValue(edit->objectName(), edit->text());
    for (QRadioButton *button : findChildren<QRadioButton *>())
        m_defaults.setValue(button->objectName(), button->isChecked());
    writeFont(m_defaults, QStringLiteral("pageNumFontDialog"), m_numberFont);
    writeFont(m_defaults, QStringLiteral("headerFontDialog"), m_headerFont);
    writeFont(m_defaults, QStringLiteral("footerFontDialog"), m_footerFont);
    m_defaults.endGroup();
    m_defaults.endGroup();
    // sync writes the values to storage right away instead of waiting.
    m_defaults.sync();
}

void PageSetupDialog::readDefaults() {
    m_defaults.beginGroup(kGroup);
    m_defaults.beginGroup(QStringLiteral("Position"));
    // Position is applied only when a stored width exists; a missing Left, Top or Height then
    // reads as 0.
    if (m_defaults.contains(QStringLiteral("Width")))
        setGeometry(m_defaults.value(QStringLiteral("Left")).toInt(),
                    m_defaults.value(QStringLiteral("Top")).toInt(),
                    m_defaults.value(QStringLiteral("Width")).toInt(),
                    m_defaults.value(QStringLiteral("Height")).toInt());
    m_defaults.endGroup();
    m_defaults.beginGroup(QStringLiteral("Values"));
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        if (m_defaults.contains(edit->objectName()))
            edit->setText(m_defaults.value(edit->objectName()).toString());
    for (QRadioButton *button : findChildren<QRadioButton *>())
        if (m_defaults.value(button->objectName()).toBool())
            button->setChecked(true);
    readFont(m_defaults, QStringLiteral("pageNumFontDialog"), m_numberFont);
    readFont(m_defaults, QStringLiteral("headerFontDialog"), m_headerFont);
    readFont(m_defaults, QStringLiteral("footerFontDialog"), m_footerFont);
    // The buttons are relabelled because readFont may have changed the fonts.
    showFont(m_numberFontButton, m_numberFont);
    showFont(m_headerFontButton, m_headerFont);
    showFont(m_footerFontButton, m_footerFont);
    m_defaults.endGroup();
    m_defaults.endGroup();
}

void PageSetupDialog::setDefault() {
    // The hook answers with no value for Cancel, true for Yes and false for No. Without a hook,
    // Yes gives true and No or Cancel give false.
    const std::optional<bool> answer =
        m_hooks.askYesNoCancel
            ? m_hooks.askYesNoCancel(
                  this, QStringLiteral("Are you sure you want to save these values as the Default "
                                       "Settings?"))
            : std::optional<bool>(
                  QMessageBox::question(
                      this, windowTitle(),
                      QStringLiteral("Are you sure you want to save these values as the "
                                     "Default Settings?"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) ==
                  QMessageBox::Yes);
    // Settings are written only on an explicit Yes.
    if (answer && *answer)
        writeDefaults();
}

bool PageSetupDialog::takeOver() {
    // Every number is read before any value is taken over, so a value that
    // does not read leaves the page printer as it was.
    QLineEdit *const edits[] = {m_left, m_top, m_right, m_bottom, m_headerMargin, m_footerMargin};
    // values follows the order of edits (left, top, right, bottom, header margin, footer margin),
    // which the assignments below index.
    double values[6] = {};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        // Each text is tried in the C locale, which reads what showValues wrote, and then in the
        // system locale. A text neither accepts, such as "abc", shows the error, focuses that
        // field and leaves the dialog open with nothing changed.
        values[i] = QLocale::c().toDouble(edits[i]->text().trimmed(), &ok);
        if (!ok)
            values[i] = QLocale().toDouble(edits[i]->text().trimmed(), &ok);
        if (!ok) {
            const QString message =
                QStringLiteral("'%1' is not a valid floating point value.").arg(edits[i]->text());
            if (m_hooks.showError)
                m_hooks.showError(this, message);
            else
                QMessageBox::critical(this, windowTitle(), message);
            edits[i]->setFocus();
            return false;
        }
    }
    TextOptions &options = m_pagePrinter.textOptions();
    // Numbers are taken as typed in the chosen unit, not converted. PagePrinter divides by
    // unitFactor when laying out, so 2.54 with Centimeters is one inch.
    m_pagePrinter.setUnits(m_inches->isChecked() ? PagePrinter::Units::Inches
                                                 : PagePrinter::Units::Centimetres);
    options.marginLeft = values[0];
    options.marginTop = values[1];
    options.marginRight = values[2];
    options.marginBottom = values[3];
    // Orientation is set before measure, because without a printer measure turns the Letter page
    // by it. With a printer, the printer's own orientation is set to match, so its page layout
    // reports the turned size.
    m_pagePrinter.setOrientation(m_landscape->isChecked() ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
    if (m_printer)
        m_printer->setPageOrientation(m_pagePrinter.orientation());
    // Top or None when that button is checked, otherwise Bottom.
    options.printPageNumber = m_numberTop->isChecked()    ? PageNumberPlace::Top
                              : m_numberNone->isChecked() ? PageNumberPlace::None
                                                          : PageNumberPlace::Bottom;
    options.pageNumAlign = alignOf(m_numberAlign);
    options.pageNumText = m_numberText->text();
    options.pageNumFont = m_numberFont;
    options.header = m_headerText->text();
    options.headerMargin = values[4];
    options.headerAlign = alignOf(m_headerAlign);
    options.headerFont = m_headerFont;
    options.footer = m_footerText->text();
    options.footerMargin = values[5];
    options.footerAlign = alignOf(m_footerAlign);
    options.footerFont = m_footerFont;
    // Re-measures so the page size follows the new orientation or any printer setup made in the
    // dialog.
    m_pagePrinter.measure(m_printer);
    return true;
}

void PageSetupDialog::accept() {
    // When takeOver fails, the dialog stays open with the bad field focused.
    if (takeOver())
        QDialog::accept();
}

} // namespace vb
