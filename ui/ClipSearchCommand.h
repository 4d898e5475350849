#pragma once

#include "store/ClipSearch.h"

#include <QString>

#include <functional>

class QWidget;

namespace vb {

class ClipListModel;
class ClipStore;
class ClipViewer;

// What "&Search Clips..." works with; everything outlives the command.
struct ClipSearchContext {
    ClipStore &store;
    ClipListModel &model;
    ClipViewer &viewer;
    QWidget *window = nullptr;
    // The listed category, or the default one when none is listed.
    std::function<qint64()> currentCategoryId;
    // Raised while the dialog is open: the list's own handlers then rest.
    std::function<void(bool suspended)> suspendListEvents;
    std::function<void(const QString &text)> showListStatus;
    std::function<void(QWidget *parent, const QString &text)> showInformation;
    std::function<void(const QString &text)> showError;
};

// "&Search Clips...": opens the search dialog with the list's own handlers
// suspended; each "Find Now" replaces the clip list's rows with the clips
// found (ClipSearch over the current or every category) and shows
// "Search Results - <n> items        " in status panel 3. A Comments search
// that finds clips brings the viewer's Comments tab forward.
class ClipSearchCommand {
public:
    explicit ClipSearchCommand(ClipSearchContext context);

    void open();
    // One "Find Now"; returns the number of clips listed.
    int search(const QString &text, SearchField field, bool allCategories);

private:
    ClipSearchContext m_context;
};

} // namespace vb
