/*
 * Tests two dialogs through their widgets. The name dialog is driven with Return and Escape and
 * checked for its result, its visibility and the texts it hands to its error callback. Each
 * purge-dialog test first builds a category in a temporary store and writes a purge code to it
 * through the fixture. It then opens the dialog on that category and checks the three check boxes,
 * the two fields and code(). accept() is expected to write the dialog's code back to the store,
 * while Escape leaves the stored code alone.
 */
#include "categories/PurgeCode.h"
#include "store/CategoryRecord.h"
#include "tests/store/StoreTestUtil.h"
#include "ui/CategoryNameDialog.h"
#include "ui/CategoryPurgeDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;
using vb::test::TempStore;

TEST(CategoryNameDialog, AcceptsUpTo38CharactersAndKeepsTheDialogOpenBeyond) {
    struct Case {
        int length;
        bool accepted;
    };
    // The lengths straddle the limit: 0 and 38 are accepted, while 39 and 80 are rejected with
    // exactly one error text and the dialog still showing.
    for (const Case c : {Case{0, true}, Case{38, true}, Case{39, false}, Case{80, false}}) {
        SCOPED_TRACE(c.length);
        QStringList errors;
        // The third argument receives the error instead of a message box, so collecting its texts
        // lets the test count messages without a modal window blocking the keystroke.
        CategoryNameDialog dialog(u"Old name"_s, nullptr,
                                  [&](QWidget *, const QString &text) { errors << text; });
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), u"Category Edit"_s);
        EXPECT_EQ(dialog.nameField()->text(), u"Old name"_s);
        dialog.nameField()->setText(QString(c.length, u'x'));
        QTest::keyClick(dialog.nameField(), Qt::Key_Return); // OK is the default button
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        // A rejected name leaves the dialog open so it can be corrected; an accepted one closes
        // it.
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        EXPECT_EQ(errors,
                  c.accepted ? QStringList{} : QStringList{CategoryNameDialog::NameTooLongText});
        if (c.accepted) {
            EXPECT_EQ(dialog.name().size(), c.length);
        }
    }
}

TEST(CategoryNameDialog, EscapeCancels) {
    CategoryNameDialog dialog(u"Name"_s, nullptr, [](QWidget *, const QString &) {});
    dialog.show();
    QTest::keyClick(dialog.nameField(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

namespace {

class CatPropsFixture : public ::testing::Test {
protected:
    // Creates a category under parent 0 and then writes the given purge code to it, so each dialog
    // opens on a known code.
    qint64 categoryWith(const QString &code) {
        const qint64 id = CategoryRecord::create(temp.store, 0, u"Cat"_s);
        PurgeCode::write(temp.store, id, code);
        return id;
    }
    TempStore temp;
};

} // namespace

TEST_F(CatPropsFixture, OpensWithTheStoredCodeAndOkWritesItBack) {
    struct Case {
        QString code;
        bool never, days, latest;
        QString daysText, latestText;
    };
    // Each code is a letter followed by five digits. The field shows the number without leading
    // zeros, so L00007 shows 7, and only the field of the checked box is filled and enabled.
    const Case cases[] = {
        {u"D00030"_s, false, true, false, u"30"_s, QString()},
        {u"L00100"_s, false, false, true, QString(), u"100"_s},
        {u"L00007"_s, false, false, true, QString(), u"7"_s},
        {u"N00000"_s, true, false, false, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const qint64 id = categoryWith(c.code);
        CategoryPurgeDialog dialog(temp.store, id);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), u"Category Properties"_s);
        EXPECT_EQ(dialog.neverBox()->isChecked(), c.never);
        EXPECT_EQ(dialog.daysBox()->isChecked(), c.days);
        EXPECT_EQ(dialog.latestBox()->isChecked(), c.latest);
        EXPECT_EQ(dialog.daysField()->text(), c.daysText);
        EXPECT_EQ(dialog.latestField()->text(), c.latestText);
        EXPECT_EQ(dialog.daysField()->isEnabled(), c.days);
        EXPECT_EQ(dialog.latestField()->isEnabled(), c.latest);
        // The stored code is overwritten just before accept(), so finding the original code
        // afterwards proves that accept() wrote the dialog's own code.
        PurgeCode::write(temp.store, id, u"X"_s);
        dialog.accept();
        EXPECT_EQ(PurgeCode::read(temp.store, id), c.code);
    }
}

TEST_F(CatPropsFixture, BoxesActAsAChoiceOfOne) {
    CategoryPurgeDialog dialog(temp.store, categoryWith(u"N00000"_s));
    dialog.show();
    // Checking a box unchecks the others and fills its own field with a default (100 for latest,
    // 30 for days). The field of the box just unchecked is then cleared and disabled.
    dialog.latestBox()->click();
    EXPECT_FALSE(dialog.neverBox()->isChecked());
    EXPECT_EQ(dialog.latestField()->text(), u"100"_s);
    EXPECT_TRUE(dialog.latestField()->isEnabled());
    EXPECT_FALSE(dialog.daysField()->isEnabled());
    EXPECT_EQ(dialog.code(), u"L00100"_s);

    dialog.daysBox()->click();
    EXPECT_FALSE(dialog.latestBox()->isChecked());
    EXPECT_EQ(dialog.daysField()->text(), u"30"_s);
    EXPECT_TRUE(dialog.latestField()->text().isEmpty());
    EXPECT_FALSE(dialog.latestField()->isEnabled());

    dialog.neverBox()->click();
    EXPECT_FALSE(dialog.daysBox()->isChecked());
    EXPECT_TRUE(dialog.daysField()->text().isEmpty());
    EXPECT_FALSE(dialog.daysField()->isEnabled());

    // Clearing the checked box changes nothing else: none is checked.
    dialog.neverBox()->click();
    EXPECT_FALSE(dialog.neverBox()->isChecked() || dialog.daysBox()->isChecked() ||
                 dialog.latestBox()->isChecked());
    // With no box checked, code() still yields N00000.
    EXPECT_EQ(dialog.code(), u"N00000"_s);
}

TEST_F(CatPropsFixture, TypedDaysAreDigitsOnlyAndCutToFive) {
    const qint64 id = categoryWith(u"N00000"_s);
    CategoryPurgeDialog dialog(temp.store, id);
    dialog.show();
    dialog.daysBox()->click();
    dialog.daysField()->clear();
    // The field drops non-digits as they are typed, so 12a3-456 becomes 123456. The written code
    // keeps only the first five digits, giving D12345.
    QTest::keyClicks(dialog.daysField(), u"12a3-456"_s);
    EXPECT_EQ(dialog.daysField()->text(), u"123456"_s);
    dialog.accept();
    EXPECT_EQ(PurgeCode::read(temp.store, id), u"D12345"_s);

    // A second dialog reopens on the stored D12345; clearing its field makes code() D00000, so an
    // empty count is written as zeros.
    CategoryPurgeDialog empty(temp.store, id);
    empty.show();
    empty.daysField()->clear();
    EXPECT_EQ(empty.code(), u"D00000"_s);
}

TEST_F(CatPropsFixture, CancelLeavesTheCode) {
    const qint64 id = categoryWith(u"N00000"_s);
    CategoryPurgeDialog dialog(temp.store, id);
    dialog.show();
    dialog.latestBox()->click();
    // Escape rejects the dialog, so the Latest choice made just before must not reach the store.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(PurgeCode::read(temp.store, id), u"N00000"_s);
}
