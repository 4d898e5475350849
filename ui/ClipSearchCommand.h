#pragma once

#include "store/ClipSearch.h"
#include "store/ClipSearchWorker.h"

#include <QObject>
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
//
// A search with many matches lists its first rows (the oldest matches) at
// once and closes the dialog; a ClipSearchWorker finds the rest while the
// list is in use, they join below, and only then does status panel 3 count
// them (it is blank meanwhile). Listing anything else, sorting the rows or
// removing many of them ends the search under way.
class ClipSearchCommand {
public:
    explicit ClipSearchCommand(ClipSearchContext context);
    ~ClipSearchCommand();

    void open();
    // One "Find Now"; returns the number of clips listed (so far).
    int search(const QString &text, SearchField field, bool allCategories);
    // True while the rest of a search's matches are being found.
    bool isCompleting() const { return m_pendingTicket != 0; }
    // How many rows a search lists at once (a screenful and more).
    void setFirstRowCount(qint64 rows) { m_firstRowCount = rows; }

private:
    void complete(quint64 ticket, const QList<qint64> &ids, const std::optional<QString> &error);
    void drop();

    ClipSearchContext m_context;
    // Receives the worker's results on the window's thread; declared before
    // the worker, which ends (and stops reporting) first.
    QObject m_receiver;
    ClipSearchWorker m_worker;
    qint64 m_firstRowCount = 100;
    quint64 m_pendingTicket = 0;
    // The rows listed while the rest are found.
    QList<qint64> m_shownRows;
    // Set while this command replaces the list itself.
    bool m_listing = false;
};

} // namespace vb
