// Type to filter above the clip list: the box narrows the listed category
// through the search index, the status panel counts what is shown, and Esc
// lists the whole category again.

#include "ui/ClipListFilter.h"
#include "capture/CaptureHost.h"
#include "store/ClipWriter.h"
#include "tests/ui/MainWindowHarness.h"
#include "ui/CategoryController.h"
#include "ui/ClipListController.h"
#include "ui/ClipSearchCommand.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class ClipListFilterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        defaultId = h.window->categories().defaultCategoryId().value();
        trashId = h.window->categories().trashCategoryId().value();
        for (const QString &text : {u"red apple"_s, u"kiwi"_s, u"green APPLE"_s})
            add(text, defaultId);
        add(u"apple in the trash"_s, trashId);
        h.window->fillClipList(defaultId);
        list = h.window->findChild<QTreeView *>(u"clipListView"_s);
        box = h.window->findChild<QLineEdit *>(u"clipFilterBox"_s);
        ASSERT_NE(box, nullptr);
    }

    qint64 add(const QString &text, qint64 category) {
        const QByteArray payload = text.toUtf8();
        return ClipWriter(h.store()).insert(
            NewClip{category, text, payload.size(), {}, {}, u"Text"_s, {}}, payload);
    }

    QStringList names() const {
        QStringList out;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out << list->model()->index(row, 0).data().toString();
        return out;
    }

    // Waits until the newest query's result is shown.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !h.window->listFilter().isBusy(); }, 10000));
    }

    MainWindowHarness h;
    qint64 defaultId = 0;
    qint64 trashId = 0;
    QTreeView *list = nullptr;
    QLineEdit *box = nullptr;
};

TEST_F(ClipListFilterFixture, TypingNarrowsTheCategoryAndEscListsItAllAgain) {
    EXPECT_EQ(box->placeholderText(), u"Filter clips (Ctrl+Shift+F)"_s);
    const QStringList all{u"green APPLE"_s, u"kiwi"_s, u"red apple"_s, u"Welcome to Vellumbox"_s};
    ASSERT_EQ(names(), all);

    // Keystroke by keystroke; each supersedes the query before it.
    QTest::keyClicks(box, u"Apple"_s);
    settle();
    EXPECT_EQ(names(), (QStringList{u"green APPLE"_s, u"red apple"_s}));
    EXPECT_EQ(h.window->statusText(3), u"Vellumbox - 2 items     "_s);
    // The first match is selected, as after listing a category.
    EXPECT_EQ(list->currentIndex().row(), 0);

    // Shorter than the index serves: the same rule, through the scan.
    box->setText(u"IW"_s);
    settle();
    EXPECT_EQ(names(), QStringList{u"kiwi"_s});

    box->setText(u"no such thing"_s);
    settle();
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(h.window->statusText(3), u"Vellumbox - 0 items     "_s);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(names(), all);
    EXPECT_EQ(h.window->statusText(3), u"Vellumbox - 4 items     "_s);
}

TEST_F(ClipListFilterFixture, ListingAnotherCategoryOrANewClipIsFilteredToo) {
    box->setText(u"apple"_s);
    settle();
    ASSERT_EQ(names().size(), 2);

    h.window->fillClipList(trashId);
    settle();
    EXPECT_EQ(names(), QStringList{u"apple in the trash"_s});
    EXPECT_EQ(h.window->statusText(3), u"Trash - 1 items     "_s);

    h.window->fillClipList(defaultId);
    settle();
    ASSERT_EQ(names().size(), 2);
    // A captured clip joins a filtered list only when it matches.
    for (const QString &text : {u"cherry"_s, u"apple crumble"_s}) {
        StoredClip stored;
        stored.clipId = add(text, defaultId);
        stored.catId = defaultId;
        stored.name = text;
        h.window->clipList().clipStored(stored);
        settle();
    }
    EXPECT_EQ(names(), (QStringList{u"apple crumble"_s, u"green APPLE"_s, u"red apple"_s}));

    // Search results replace the filtered list and empty the box; typing
    // over them filters the category again.
    h.window->clipSearch().search(u"kiwi"_s, SearchField::Text, false);
    EXPECT_EQ(names(), QStringList{u"kiwi"_s});
    EXPECT_TRUE(box->text().isEmpty());
    QTest::keyClicks(box, u"crumble"_s);
    settle();
    EXPECT_EQ(names(), QStringList{u"apple crumble"_s});
    EXPECT_EQ(h.window->statusText(3), u"Vellumbox - 1 items     "_s);
}

} // namespace
