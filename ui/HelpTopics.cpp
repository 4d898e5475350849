/*
 * Maps help topic numbers to page targets through a fixed table, and stores each widget's topic in
 * a dynamic property so helpTopicOf() can find it by walking up from a widget through its parents.
 */
#include "ui/HelpTopics.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace vb {

namespace {

// The dynamic property a widget's topic is kept in.
constexpr char kTopicProperty[] = "vbHelpTopic";

// One row of the table: a topic number and its target, a page with an optional anchor.
struct TopicPage {
    int topic;
    const char *page;
};

// Sorted by topic.
constexpr TopicPage kPages[] = {
    {HelpTopic::Contents, "contents.html"},
    {HelpTopic::MainWindow, "main-window.html"},
    {HelpTopic::OptionsGeneral, "options-general.html"},
    {HelpTopic::OptionsAppearance, "options-appearance.html"},
    {HelpTopic::OptionsInternet, "options-internet.html"},
    {HelpTopic::OptionsAdvanced, "options-advanced.html"},
    {HelpTopic::CategoryName, "categories.html#category-edit"},
    {HelpTopic::CategoryPicker, "categories.html#picker"},
    {HelpTopic::ClipProperties, "clip-properties.html"},
    {HelpTopic::RuleList, "rules.html"},
    {HelpTopic::RuleEditor, "rule-editor.html"},
    {HelpTopic::ReplacementPairs, "rule-editor.html#replacements"},
    {HelpTopic::CommentsPrompt, "rules.html#comments-prompt"},
    {HelpTopic::FindClips, "find.html"},
    {HelpTopic::FindWithinClip, "search.html#within"},
    {HelpTopic::Email, "send-email.html"},
    {HelpTopic::SpellCheck, "spell-check.html"},
    {HelpTopic::SpellingOptions, "spell-check.html#options"},
    {HelpTopic::PageSetup, "page-setup.html"},
    {HelpTopic::PrintPreview, "export-printing.html#preview"},
    {HelpTopic::PastePicker, "hotkeys.html#picker"},
    {HelpTopic::CategoryProperties, "category-properties.html"},
    {HelpTopic::CompactDatabase, "backups.html#compact"},
    {HelpTopic::ScreenArea, "screen-capture.html#area"},
    {HelpTopic::About, "main-window.html#about"},
    {HelpTopic::HelpWindow, "help-window.html"},
};

} // namespace

QString helpPageForTopic(int topic) {
    // A linear search, so lookup does not rely on the table's order; only helpTopics() passes that
    // order on.
    const auto *found =
        std::find_if(std::begin(kPages), std::end(kPages),
                     [topic](const TopicPage &entry) { return entry.topic == topic; });
    return found == std::end(kPages) ? QString() : QString::fromLatin1(found->page);
}

QList<int> helpTopics() {
    QList<int> topics;
    for (const TopicPage &entry : kPages)
        topics.append(entry.topic);
    return topics;
}

void setHelpTopic(QWidget *widget, int topic) {
    // The topic becomes a dynamic property of the widget, replacing any topic set on it before.
    widget->setProperty(kTopicProperty, topic);
}

int helpTopicOf(const QWidget *widget) {
    for (; widget; widget = widget->parentWidget()) {
        const QVariant topic = widget->property(kTopicProperty);
        // The nearest widget with the property set ends the walk, even when its stored value is 0,
        // which callers read as no topic.
        if (topic.isValid())
            return topic.toInt();
    }
    return 0;
}

} // namespace vb
