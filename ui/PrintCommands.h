#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QImage;
class QPrinter;
class QSettings;
class QTextDocument;
class QTreeView;
class QWidget;

class QPainter;

namespace vb {

class ClipViewer;
class Core;
class PagePrinter;
class PrintPreviewWindow;

// What the print commands work with; everything must outlive them.
struct PrintContext {
    Core &core;
    QWidget *parent;
    // The clip list, read through its model (the rows as shown).
    QTreeView &list;
    ClipViewer &viewer;
    // Where "Set &Default" keeps the page setup; empty: the user's settings.
    QString pageSetupFile;
    std::function<void(const QString &text)> showError;
    std::function<bool(QWidget *parent, const QString &text)> askYesNo;
};

// "&Print ...", "Print Pre&view ...", "Page Set&up ..." and "P&rint
// Selected Clips". The shown clip is laid out once by the page printer
// (the comments, the editor's text over pages with header, footer and page
// number, or the picture) and those pages feed the preview and the job.
// Selected clips print straight to the printer, one job per clip.
class PrintCommands final : public QObject {
    Q_OBJECT
public:
    // The pages and copies a print dialog asked for (0 pages: all).
    struct PrintRequest {
        int from = 0;
        int to = 0;
        int copies = 1;
    };
    struct Hooks {
        // The print dialog; nothing on Cancel. `pageCount` 0: no page range.
        std::function<std::optional<PrintRequest>(QWidget *parent, QPrinter &printer,
                                                  int pageCount)>
            printDialog;
        // Shows the preview window (modal unless a test takes it over).
        std::function<void(PrintPreviewWindow &window)> showPreview;
        // Shows the page setup dialog; true when accepted.
        std::function<bool(QDialog &dialog)> showPageSetup;
    };

    PrintCommands(PrintContext context, QObject *parent = nullptr);
    ~PrintCommands() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    PagePrinter &pagePrinter() { return *m_pagePrinter; }
    // The printer jobs go to; null with no printer installed.
    QPrinter *printer() { return m_printer.get(); }

    void print();
    void preview();
    // True when the dialog was accepted.
    bool pageSetup();
    void printSelectedClips();

    // Lays out what the viewer shows; the page count.
    int layoutShownClip();
    // The page printer's Print: asks for pages and copies, one job per copy.
    void printPages();

private:
    std::optional<PrintRequest> askPrint(int pageCount);
    // One job for a text clip, pages as the printer breaks them.
    // Names the job and begins `painter` on the printer; an empty text, or
    // the failure to show.
    QString startJob(QPainter &painter);
    // Ends the job begun by startJob(); an empty text, or the failure.
    QString finishJob(QPainter &painter);
    QString printDocument(const QTextDocument &document);
    QString printPicture(const QImage &image, const QStringList &comments);
    void loadDefaults();
    QSettings &defaults();

    PrintContext m_context;
    Hooks m_hooks;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<PagePrinter> m_pagePrinter;
    std::unique_ptr<QSettings> m_defaults;
};

} // namespace vb
