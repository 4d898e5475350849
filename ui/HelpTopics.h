#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace vb {

// The help's topic numbers: each window and dialog declares the topic F1
// opens for it (setHelpTopic), and the table in HelpTopics.cpp maps every
// topic to its page, as a file name relative to the help folder with an
// optional "#anchor".
namespace HelpTopic {
constexpr int Contents = 10;
constexpr int MainWindow = 50;
constexpr int OptionsGeneral = 100;
constexpr int OptionsAppearance = 110;
constexpr int OptionsInternet = 120;
constexpr int OptionsAdvanced = 130;
constexpr int CategoryName = 200;
constexpr int CategoryPicker = 210;
constexpr int ClipProperties = 300;
constexpr int RuleList = 350;
constexpr int RuleEditor = 360;
constexpr int ReplacementPairs = 370;
constexpr int CommentsPrompt = 380;
constexpr int FindClips = 400;
constexpr int FindWithinClip = 410;
constexpr int Email = 450;
constexpr int SpellCheck = 500;
constexpr int SpellingOptions = 510;
constexpr int PageSetup = 550;
constexpr int PrintPreview = 560;
constexpr int PastePicker = 600;
constexpr int CategoryProperties = 620;
constexpr int CompactDatabase = 650;
constexpr int ScreenArea = 700;
constexpr int About = 800;
constexpr int HelpWindow = 900;
} // namespace HelpTopic

// The page of a topic ("category-properties.html", "hotkeys.html#picker");
// empty for a number that is no topic.
QString helpPageForTopic(int topic);
// Every topic of the table, in ascending order.
QList<int> helpTopics();

// Declares the topic F1 opens while the focus is in `widget` or below it.
void setHelpTopic(QWidget *widget, int topic);
// The topic declared on `widget` or on the nearest of its parents that has
// one; 0 when none has.
int helpTopicOf(const QWidget *widget);

} // namespace vb
