/*
 * Checks that UrlCellDelegate turns a click on an address text into a linkClicked signal and that
 * the colour it draws links in stays readable. The tests use a shown QTreeView over a two-row
 * QStandardItemModel. Clicks are sent to points worked out from the view's visualRect. Readability
 * is measured by grabbing the viewport and taking the strongest contrastRatio that any pixel of
 * the cell has against the palette's Base colour. readableTextColor is also checked directly. It
 * should keep a wanted colour that reads, otherwise use the fallback, and failing both give some
 * colour of the wanted hue that reaches a ratio of 4.5.
 */
#include "ui/UrlCellDelegate.h"

#include "ui/ReadableColor.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <algorithm>

#include <gtest/gtest.h>

namespace vb {
namespace {

using namespace Qt::StringLiterals;

// A two-column list whose second column holds addresses, one row with an
// address and one without.
struct LinkList {
    QStandardItemModel model{2, 2};
    // Declared after the model, so it is destroyed before the model it shows.
    QTreeView view;
    // Parented to the view, which deletes it.
    UrlCellDelegate *delegate = new UrlCellDelegate(1, &view);

    LinkList() {
        model.setItem(0, 0, new QStandardItem(u"first"_s));
        model.setItem(0, 1, new QStandardItem(u"http://example.com/"_s));
        model.setItem(1, 0, new QStandardItem(u"second"_s));
        model.setItem(1, 1, new QStandardItem(QString()));
        view.setModel(&model);
        view.setItemDelegate(delegate);
        view.setColumnWidth(0, 100);
        // The address column is 600 pixels wide, so its right end lies far beyond the short
        // address text.
        view.setColumnWidth(1, 600);
        view.resize(760, 200);
        // The view is shown so that clicks and grabs act on a laid-out widget.
        view.show();
    }
    QPoint textStart(int row) const {
        const QRect cell = view.visualRect(model.index(row, 1));
        // Eight pixels in from the cell's left edge at half its height, which lands on the start
        // of the drawn text.
        return cell.topLeft() + QPoint(8, cell.height() / 2);
    }
    QPoint cellEnd(int row) const {
        const QRect cell = view.visualRect(model.index(row, 1));
        return QPoint(cell.right() - 4, cell.center().y());
    }
    // The point is in viewport coordinates, the same ones visualRect returns.
    void click(QPoint at) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at); }
};

TEST(UrlCellDelegate, AClickOnTheAddressTextIsALinkClick) {
    LinkList list;
    QSignalSpy clicks(list.delegate, &UrlCellDelegate::linkClicked);
    list.click(list.textStart(0));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), u"http://example.com/"_s);
    // The press still selected the row.
    EXPECT_EQ(list.view.currentIndex().row(), 0);

    // Beyond the text, on an empty cell, and in another column: ordinary clicks.
    list.click(list.cellEnd(0));
    list.click(list.textStart(1));
    list.click(list.view.visualRect(list.model.index(0, 0)).center());
    EXPECT_EQ(clicks.size(), 1);
}

TEST(UrlCellDelegate, LinksOffMakeTheColumnAnOrdinaryOne) {
    LinkList list;
    list.delegate->setLinksEnabled(false);
    QSignalSpy clicks(list.delegate, &UrlCellDelegate::linkClicked);
    list.click(list.textStart(0));
    EXPECT_EQ(clicks.size(), 0);
}

// The strongest contrast any pixel of a cell's drawn text has with the
// list's background: what a reader of that text sees at best.
double bestTextContrast(LinkList &list, int row, int column) {
    // A grab of the viewport as it is drawn now, so a palette change made before the call is
    // included.
    const QImage image = list.view.viewport()->grab().toImage();
    const QColor base = list.view.palette().color(QPalette::Base);
    const QRect cell = list.view.visualRect(list.model.index(row, column));
    // The ratio starts at 1.0, the value for two equal colours, so a cell with no drawn text
    // reports 1.
    double best = 1.0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= std::min(cell.right(), cell.left() + 200); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), base));
    return best;
}

TEST(UrlCellDelegate, TheStockLinkColourStaysReadableOnADarkPalette) {
    LinkList list;
    list.delegate->setLinkColor(QColor(0, 0, 255)); // the stock setting: pure blue
    EXPECT_GT(bestTextContrast(list, 0, 1), 4.5) << "light palette";

    QPalette dark = list.view.palette();
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Link, QColor(0x6e, 0xb4, 0xff));
    list.view.setPalette(dark);
    // The dark palette must still give a ratio above 4.5 even though the delegate was set to pure
    // blue.
    EXPECT_GT(bestTextContrast(list, 0, 1), 4.5) << "dark palette";
}

struct ReadableCase {
    const char *what;
    QColor wanted, background, fallback;
    // When `expected` is invalid, the result is checked by its contrast and hue instead of by
    // name.
    QColor expected; // invalid: any colour that reads, of the wanted hue
};

TEST(ReadableColor, KeepsAReadableChoiceAndReplacesAnUnreadableOne) {
    const QColor white(Qt::white), dark(0x23, 0x23, 0x23), blue(0, 0, 255),
        lightBlue(0x6e, 0xb4, 0xff);
    const ReadableCase cases[] = {
        {"blue on white is kept", blue, white, lightBlue, blue},
        {"blue on dark: the palette's link colour", blue, dark, lightBlue, lightBlue},
        {"blue on dark, link colour dark too: a lighter blue", blue, dark, blue, QColor()},
        {"yellow on white: the palette's link colour", QColor(Qt::yellow), white, blue, blue},
        {"white on white, no link colour: a grey", white, white, QColor(), QColor()},
    };
    for (const ReadableCase &c : cases) {
        const QColor drawn = readableTextColor(c.wanted, c.background, c.fallback);
        if (c.expected.isValid()) {
            EXPECT_EQ(drawn.name(), c.expected.name()) << c.what;
            continue;
        }
        EXPECT_GE(contrastRatio(drawn, c.background), 4.5) << c.what;
        // hslHue is -1 for greys and white, so the hue check is skipped for the white case.
        if (c.wanted.hslHue() >= 0) {
            EXPECT_NEAR(drawn.hslHue(), c.wanted.hslHue(), 2) << c.what;
        }
    }
    // Black on white gives the largest ratio the formula can give.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
}

} // namespace
} // namespace vb
