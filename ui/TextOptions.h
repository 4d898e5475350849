#pragma once

#include <QFont>
#include <QString>

namespace vb {

enum class TextAlign { Left, Centre, Right };
enum class PageNumberPlace { Bottom, Top, None };

// How the page printer lays out a page: body margins, header, footer and
// page number. Lengths are in the page printer's unit (inches unless it is
// switched to centimetres).
struct TextOptions {
    double marginLeft = 1.0;
    double marginTop = 1.0;
    double marginRight = 1.0;
    double marginBottom = 1.0;
    QFont bodyFont = QFont(QStringLiteral("Arial"), 10);
    QFont headerFont = font(18, true, false);
    QFont footerFont = font(10, false, true);
    QFont pageNumFont = font(10, false, true);
    QString header;
    QString footer;
    // Distance of the header line from the top edge, of the footer line
    // from the bottom edge.
    double headerMargin = 0.5;
    double footerMargin = 0.75;
    TextAlign headerAlign = TextAlign::Centre;
    TextAlign footerAlign = TextAlign::Centre;
    PageNumberPlace printPageNumber = PageNumberPlace::Bottom;
    TextAlign pageNumAlign = TextAlign::Right;
    // Holds one "%d", replaced by the page number.
    QString pageNumText = QStringLiteral("Page %d");

    static QFont font(int points, bool bold, bool italic) {
        QFont font(QStringLiteral("Times New Roman"), points);
        font.setBold(bold);
        font.setItalic(italic);
        return font;
    }
};

} // namespace vb
