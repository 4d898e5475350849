#include "ui/UrlCellDelegate.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vb {
namespace {

using namespace Qt::StringLiterals;

// A two-column list whose second column holds addresses, one row with an
// address and one without.
struct LinkList {
    QStandardItemModel model{2, 2};
    QTreeView view;
    UrlCellDelegate *delegate = new UrlCellDelegate(1, &view);

    LinkList() {
        model.setItem(0, 0, new QStandardItem(u"first"_s));
        model.setItem(0, 1, new QStandardItem(u"http://example.com/"_s));
        model.setItem(1, 0, new QStandardItem(u"second"_s));
        model.setItem(1, 1, new QStandardItem(QString()));
        view.setModel(&model);
        view.setItemDelegate(delegate);
        view.setColumnWidth(0, 100);
        view.setColumnWidth(1, 600);
        view.resize(760, 200);
        view.show();
    }
    QPoint textStart(int row) const {
        const QRect cell = view.visualRect(model.index(row, 1));
        return cell.topLeft() + QPoint(8, cell.height() / 2);
    }
    QPoint cellEnd(int row) const {
        const QRect cell = view.visualRect(model.index(row, 1));
        return QPoint(cell.right() - 4, cell.center().y());
    }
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

} // namespace
} // namespace vb
