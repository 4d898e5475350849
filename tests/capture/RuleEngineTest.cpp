/*
 * Tests RuleEngine's single-condition checks, how two conditions combine under a logic code, and
 * evaluate, which walks rules in the order RuleOrder stores and turns the first match into a
 * RuleOutcome. Fields, operators and logic are numeric codes held as strings, and the tables fix
 * which spellings count. RuleEvaluateTest builds a temporary store with two categories and an
 * engine whose default category comes from a callback. A rule must be saved and also named in
 * RuleOrder before evaluate considers it.
 */
#include "capture/RuleEngine.h"
#include "capture/RuleOrder.h"
#include "store/RuleRecord.h"
#include "store/SettingsStore.h"
#include "tests/store/StoreTestUtil.h"

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

// The argument order is text, title, url, name, while Clip's aggregate order is name, title, url,
// text.
RuleEngine::Clip textClip(const QString &text, const QString &title = {}, const QString &url = {},
                          const QString &name = {}) {
    return RuleEngine::Clip{name, title, url, text, CaptureKind::Text};
}

// One row of the condition table; what labels the case in failure output.
struct ConditionCase {
    const char *what;
    QString field, op, value;
    RuleEngine::Clip clip;
    bool expected;
};

TEST(RuleConditionTest, ComparesAsTheCodesSay) {
    // An image clip has a name and a title but empty text, so every text condition sees an empty
    // subject.
    const RuleEngine::Clip image{u"Image 3 x 4"_s, u"Paint"_s, {}, {}, CaptureKind::Image};
    // From the case names, field 0 is text, 1 is window title, 2 is URL, 3 is name, and 4 to 7
    // test the clip kind. Op 0 is contains, 1 does not contain, 2 equals, 3 does not equal. The
    // value is trimmed of ASCII whitespace but the subject is not, and case folding covers ASCII
    // only. A value that trims to empty is never contained, yet it equals an empty subject.
    // Padded, empty or unknown codes make the condition false.
    const ConditionCase cases[] = {
        {"contains folds ASCII", u"0"_s, u"0"_s, u"abc"_s, textClip(u"xxABCxx"_s), true},
        {"accented letters are not folded", u"0"_s, u"0"_s, u"é"_s, textClip(u"xxÉxx"_s), false},
        {"accented letters compare exactly", u"0"_s, u"0"_s, u"É"_s, textClip(u"xxÉxx"_s), true},
        {"value is trimmed", u"0"_s, u"0"_s, u" \tabc\r\n"_s, textClip(u"ABC"_s), true},
        {"no-break space is not trimmed", u"0"_s, u"0"_s, u"\u00a0abc"_s, textClip(u"abc"_s),
         false},
        {"subject is not trimmed", u"0"_s, u"2"_s, u"abc"_s, textClip(u"abc\r\n"_s), false},
        {"equal ignores ASCII case", u"0"_s, u"2"_s, u"Abc"_s, textClip(u"aBC"_s), true},
        {"does not equal", u"0"_s, u"3"_s, u"abc"_s, textClip(u"abc\n"_s), true},
        {"empty value never contained", u"0"_s, u"0"_s, u"  "_s, textClip(u"abc"_s), false},
        {"empty value never contained, so not-contains holds",
         u"0"_s,
         u"1"_s,
         {},
         textClip(u"abc"_s),
         true},
        {"does not contain, present", u"0"_s, u"1"_s, u"b"_s, textClip(u"ABC"_s), false},
        {"empty value equals empty subject", u"0"_s, u"2"_s, u" "_s, textClip({}), true},
        {"window title", u"1"_s, u"0"_s, u"firefox"_s, textClip({}, u"Mozilla Firefox"_s), true},
        {"URL", u"2"_s, u"1"_s, u"example.com"_s, textClip({}, {}, u"https://EXAMPLE.com/"_s),
         false},
        {"name", u"3"_s, u"0"_s, u"image"_s, image, true},
        {"text of an image is empty", u"0"_s, u"1"_s, u"x"_s, image, true},
        {"Is Image ignores Op and Val", u"6"_s, u"9"_s, u"junk"_s, image, true},
        {"Is Text on an image", u"4"_s, u"0"_s, {}, image, false},
        {"Is Text", u"4"_s, {}, {}, textClip(u"a"_s), true},
        {"Is RTF", u"5"_s, {}, {}, RuleEngine::Clip{{}, {}, {}, {}, CaptureKind::RichText}, true},
        {"Is DropFile",
         u"7"_s,
         {},
         {},
         RuleEngine::Clip{{}, {}, {}, {}, CaptureKind::FileList},
         true},
        {"empty field", {}, u"0"_s, u"a"_s, textClip(u"a"_s), false},
        {"unknown field", u"8"_s, u"0"_s, u"a"_s, textClip(u"a"_s), false},
        {"padded field code", u" 0"_s, u"0"_s, u"a"_s, textClip(u"a"_s), false},
        {"unknown op", u"0"_s, u"4"_s, u"a"_s, textClip(u"a"_s), false},
    };
    for (const ConditionCase &c : cases)
        EXPECT_EQ(RuleEngine::conditionHolds(c.field, c.op, c.value, c.clip), c.expected) << c.what;
}

TEST(RuleConditionTest, LogicCombinesBothConditions) {
    // Condition 1: the text contains "abc". Condition 2: the URL does not
    // contain "example".
    const auto rule = [](const QString &logic) {
        RuleRecord r;
        r.field1 = u"0"_s, r.op1 = u"0"_s, r.val1 = u"abc"_s;
        r.field2 = u"2"_s, r.op2 = u"1"_s, r.val2 = u"example"_s;
        r.logic = logic;
        return r;
    };
    const RuleEngine::Clip both = textClip(u"xabcx"_s, {}, u"https://other.org"_s);
    const RuleEngine::Clip firstOnly = textClip(u"xabcx"_s, {}, u"https://example.com"_s);
    const RuleEngine::Clip secondOnly = textClip(u"zzz"_s, {}, u"https://other.org"_s);
    struct Case {
        QString logic;
        RuleEngine::Clip clip;
        bool expected;
    } const cases[] = {
        {u"0"_s, firstOnly, true},  {u"0"_s, secondOnly, false}, {u"1"_s, both, true},
        {u"1"_s, firstOnly, false}, {u"2"_s, secondOnly, true},  {u"2"_s, firstOnly, true},
        {u"3"_s, both, false},      {u""_s, both, false},        {u"1 "_s, both, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RuleEngine::ruleMatches(rule(c.logic), c.clip), c.expected)
            << c.logic.toStdString() << " " << c.clip.text.toStdString();
}

// A database with a default category, a second category and an engine over
// them.
class RuleEvaluateTest : public ::testing::Test {
protected:
    // Categories are inserted in this order, so defaultId is created first. Both get parent 0 and
    // the same purge options string.
    RuleEvaluateTest() {
        defaultId = addCategory(u"Vellumbox"_s);
        otherId = addCategory(u"Work"_s);
    }

    qint64 addCategory(const QString &name) {
        temp.store.execute(u"INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (0, ?, "
                           u"'N00000')"_s,
                           {name});
        // lastInsertId is read straight after the INSERT on the same store, so it gives the new
        // category's ROWID.
        return temp.store.lastInsertId();
    }

    // A rule matching texts that contain `needle`, filing into `folder`.
    RuleRecord addRule(const QString &name, const QString &needle, const QString &folder) {
        RuleRecord rule;
        rule.name = name;
        rule.field1 = u"0"_s, rule.op1 = u"0"_s, rule.val1 = needle;
        rule.logic = u"0"_s;
        rule.folderName = folder;
        // Saving alone does not make the rule active; evaluate only sees rules that RuleOrder
        // lists.
        rule.save(temp.store);
        return rule;
    }

    test::TempStore temp;
    SettingsStore settings{temp.store};
    qint64 defaultId = 0;
    qint64 otherId = 0;
    // The provider lambda reads defaultId each time evaluate runs, so it sees the value the
    // constructor body assigns. temp and settings are declared earlier, so they are built before
    // engine uses them.
    RuleEngine engine{temp.store, settings, [this] { return defaultId; }};
};

TEST_F(RuleEvaluateTest, WithoutAMatchTheDefaultCategoryTakesTheClip) {
    RuleRecord unlisted = addRule(u"Unlisted"_s, u"abc"_s, QString::number(otherId));
    const auto expectDefault = [&](const char *what) {
        const RuleOutcome outcome =
            engine.evaluate(u"n"_s, u"t"_s, u"u"_s, u"abc"_s, CaptureKind::Text);
        EXPECT_FALSE(outcome.matched) << what;
        EXPECT_EQ(outcome.catId, defaultId) << what;
        EXPECT_FALSE(outcome.discard) << what;
        EXPECT_FALSE(outcome.prompt) << what;
        EXPECT_TRUE(outcome.pasteWin.isEmpty()) << what;
        EXPECT_TRUE(outcome.repSrc.isEmpty()) << what;
    };
    // A saved rule that RuleOrder does not name, or a listed name with no row, leaves the clip in
    // the default category with every other outcome field empty.
    expectDefault("no RuleSeq: a rule that is not listed is never evaluated");
    RuleOrder::write(settings, {u"Missing"_s});
    expectDefault("a listed name without a row is skipped");

    RuleOrder::write(settings, {u"Missing"_s, u"Unlisted"_s});
    // Listed after the missing name, the rule matches abc and files the clip into otherId.
    // setEnabled(false) then bypasses it even though it is still listed.
    EXPECT_EQ(engine.evaluate(textClip(u"abc"_s)).catId, otherId);
    engine.setEnabled(false);
    expectDefault("rules switched off");
}

TEST_F(RuleEvaluateTest, TheFirstMatchingRuleInOrderDecidesEverything) {
    RuleRecord miss = addRule(u"Miss"_s, u"zzz"_s, {});
    miss.pasteWin = u"Never"_s, miss.repSrc = u"a\r\n"_s, miss.repNew = u"b\r\n"_s;
    miss.prompt = u"1"_s;
    miss.save(temp.store);
    RuleRecord first =
        addRule(u"Bob's \"first\""_s, u"ABC"_s, u" \t"_s + QString::number(otherId) + u"\r\n"_s);
    // Replacement lists are split on CRLF and only the trailing empty line is dropped. So x CRLF y
    // CRLF gives {x, y}, and 1 CRLF CRLF gives {1, empty}.
    first.pasteWin = u"Editor"_s, first.repSrc = u"x\r\ny\r\n"_s, first.repNew = u"1\r\n\r\n"_s;
    first.prompt = u"1"_s;
    first.save(temp.store);
    RuleRecord second = addRule(u"Second"_s, u"abc"_s, QString::number(defaultId));
    second.pasteWin = u"Terminal"_s, second.prompt = u"yes"_s;
    second.save(temp.store);

    // Miss comes first but does not match, so its pasteWin, replacements and prompt never reach
    // the outcome. First also beats second, which matches as well.
    RuleOrder::write(settings, {miss.name, first.name, second.name});
    RuleOutcome outcome = engine.evaluate(textClip(u"xxabcxx"_s));
    EXPECT_TRUE(outcome.matched);
    EXPECT_EQ(outcome.ruleName, first.name);
    EXPECT_EQ(outcome.catId, otherId);
    EXPECT_FALSE(outcome.discard);
    EXPECT_TRUE(outcome.prompt);
    EXPECT_EQ(outcome.pasteWin, u"Editor"_s);
    EXPECT_EQ(outcome.repSrc, (QStringList{u"x"_s, u"y"_s}));
    EXPECT_EQ(outcome.repNew, (QStringList{u"1"_s, QString()}));

    // Reordering makes second win. Its prompt is yes, not exactly 1, so prompt is false, and it
    // carries no replacements.
    RuleOrder::write(settings, {second.name, first.name});
    outcome = engine.evaluate(textClip(u"xxabcxx"_s));
    EXPECT_EQ(outcome.ruleName, second.name);
    EXPECT_EQ(outcome.pasteWin, u"Terminal"_s);
    EXPECT_FALSE(outcome.prompt) << "only exactly \"1\" asks for comments";
    EXPECT_TRUE(outcome.repSrc.isEmpty());
}

TEST_F(RuleEvaluateTest, TargetCategoryIsAnExistingIdOrTheClipGoesToTheDefault) {
    const qint64 deletedId = addCategory(u"Gone"_s);
    temp.store.execute(u"DELETE FROM CATEGORIES WHERE ROWID="_s + QString::number(deletedId));
    // An empty or whitespace-only folder means discard, with catId 0. A folder that parses as an
    // existing category id files the clip there. A deleted id, trailing text, a leading minus or a
    // category name all fall back to defaultId.
    struct Case {
        QString folder;
        bool discard;
        qint64 catId;
    } const cases[] = {
        {QString(), true, 0},
        {u" \r\n"_s, true, 0},
        {QString::number(otherId), false, otherId},
        {QString::number(deletedId), false, defaultId},
        {QString::number(otherId) + u"; DELETE FROM CATEGORIES"_s, false, defaultId},
        {u"-"_s + QString::number(otherId), false, defaultId},
        {u"Work"_s, false, defaultId},
    };
    for (const Case &c : cases) {
        RuleRecord rule = addRule(u"R"_s, u"a"_s, c.folder);
        rule.pasteWin = u"Target"_s;
        rule.save(temp.store);
        RuleOrder::write(settings, {rule.name});
        const RuleOutcome outcome = engine.evaluate(textClip(u"a"_s));
        EXPECT_TRUE(outcome.matched) << c.folder.toStdString();
        EXPECT_EQ(outcome.discard, c.discard) << c.folder.toStdString();
        EXPECT_EQ(outcome.catId, c.catId) << c.folder.toStdString();
        EXPECT_EQ(outcome.pasteWin, u"Target"_s) << "a discarding rule still pastes";
    }
    // Only the two categories from the constructor remain after the loop, so no folder text
    // altered the CATEGORIES table.
    Cursor count = temp.store.query(u"SELECT COUNT(*) FROM CATEGORIES"_s);
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), 2);
}

TEST_F(RuleEvaluateTest, WithoutAProviderTheDefaultComesFromTheSetting) {
    // Built without the provider, the engine reads the default category from the DefCat40 setting,
    // and gives 0 while that setting is unset.
    RuleEngine fromSetting(temp.store, settings);
    EXPECT_EQ(fromSetting.evaluate(textClip(u"a"_s)).catId, 0);
    settings.set(u"DefCat40"_s, QString::number(otherId));
    EXPECT_EQ(fromSetting.evaluate(textClip(u"a"_s)).catId, otherId);
}

} // namespace
