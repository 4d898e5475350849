#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace vb {

class Core;

// What "Co&mpact Database" works with; everything outlives the command.
struct CompactDatabaseContext {
    Core &core;
    QWidget *window = nullptr;
    // Writers on connections of their own (the search indexer) stop before
    // the work and start again after it.
    std::function<void()> pauseBackgroundWriters;
    std::function<void()> resumeBackgroundWriters;
    std::function<void(QWidget *parent, const QString &text)> showInformation;
    std::function<void(QWidget *parent, const QString &text)> showError;
    // Where the free space is looked up; empty: the file system's own
    // figure (tests give one).
    std::function<qint64(const QString &folder)> freeSpace = {};
};

// "Co&mpact Database": rewrites the database without the space deleted
// clips left (DatabaseCompactor) on a thread of its own, with a window-modal
// progress dialog, and ends with the file's size before and after, or why
// it was refused or failed (the database is then as it was).
//
// Capture never fails for it: copies made meanwhile wait in memory and are
// stored, in order, when the work ends.
class CompactDatabaseCommand final : public QObject {
    Q_OBJECT
public:
    explicit CompactDatabaseCommand(CompactDatabaseContext context, QObject *parent = nullptr);

    // Runs the work to its end, the event loop turning meanwhile.
    void run();
    bool isRunning() const { return m_running; }

    // The closing message for sizes before and after.
    static QString compactedText(qint64 before, qint64 after);

private:
    CompactDatabaseContext m_context;
    bool m_running = false;
};

} // namespace vb
