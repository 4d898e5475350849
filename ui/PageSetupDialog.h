#pragma once

#include "ui/TextOptions.h"

#include <QDialog>
#include <QFont>

#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSettings;

namespace vb {

class PagePrinter;

// "Page Setup": margins (in inches or centimetres, as typed), orientation,
// page number, header and footer options with their fonts, the printer's
// own setup, and "Set &Default", which keeps the dialog's position and
// values in the page-setup settings group. OK takes every value over into
// the page printer; a number that does not read is reported and nothing is
// taken over.
class PageSetupDialog final : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // Yes (true), No (false) or Cancel (nothing) to a question.
        std::function<std::optional<bool>(QWidget *parent, const QString &text)> askYesNoCancel;
        std::function<void(QWidget *parent, const QString &text)> showError;
        // The printer's own setup dialog; empty: the standard one.
        std::function<void(QWidget *parent, QPrinter &printer)> printerSetup;
    };

    // `printer` may be null (no printer installed). `defaults` is where
    // "Set &Default" writes; all must outlive the dialog.
    PageSetupDialog(PagePrinter &pagePrinter, QPrinter *printer, QSettings &defaults, Hooks hooks,
                    QWidget *parent = nullptr);

    // Shows the page printer's values.
    void showValues();
    // Overwrites the shown values with the stored defaults, where present.
    void readDefaults();
    // "Set &Default" after Yes: stores position and values.
    void writeDefaults();
    // OK's work: false (and the message shown) when a number does not read.
    bool takeOver();

    void accept() override;

    static const QString kGroup;

private:
    void build();
    QLineEdit *numberEdit(const QString &name);
    QPushButton *fontButton(const QString &name, QFont *font);
    void showFont(QPushButton *button, const QFont &font);
    void setDefault();

    PagePrinter &m_pagePrinter;
    QPrinter *m_printer;
    QSettings &m_defaults;
    Hooks m_hooks;

    QRadioButton *m_inches = nullptr, *m_centimetres = nullptr;
    QLineEdit *m_left = nullptr, *m_right = nullptr, *m_top = nullptr, *m_bottom = nullptr;
    QRadioButton *m_portrait = nullptr, *m_landscape = nullptr;
    QRadioButton *m_numberBottom = nullptr, *m_numberTop = nullptr, *m_numberNone = nullptr;
    QRadioButton *m_numberAlign[3] = {};
    QLineEdit *m_numberText = nullptr;
    QLineEdit *m_headerText = nullptr, *m_headerMargin = nullptr;
    QRadioButton *m_headerAlign[3] = {};
    QLineEdit *m_footerText = nullptr, *m_footerMargin = nullptr;
    QRadioButton *m_footerAlign[3] = {};
    QPushButton *m_numberFontButton = nullptr, *m_headerFontButton = nullptr,
                *m_footerFontButton = nullptr;
    QFont m_numberFont, m_headerFont, m_footerFont;
};

} // namespace vb
