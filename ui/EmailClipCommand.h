#pragma once

#include <functional>

class QString;
class QWidget;

namespace vb {

class ClipListController;
class ClipViewer;
class Core;

// "Send Clip by Emai&l...": checks that a sender address and a server are
// set, then opens SendClipDialog for the selected clip. The attachment is
// the editor's content as RTF ("clip.rtf") for a clip shown as text, and
// the stored picture in its own format ("clip.bmp") for a picture clip.
class EmailClipCommand {
public:
    using ShowInformation = std::function<void(QWidget *parent, const QString &text)>;

    // Everything must outlive the command.
    EmailClipCommand(Core &core, ClipListController &clipList, ClipViewer &viewer, QWidget *parent,
                     ShowInformation showInformation)
        : m_core(core)
        , m_clipList(clipList)
        , m_viewer(viewer)
        , m_parent(parent)
        , m_showInformation(std::move(showInformation)) {}

    static QString missingSettingsText();

    void run();

private:
    Core &m_core;
    ClipListController &m_clipList;
    ClipViewer &m_viewer;
    QWidget *m_parent;
    ShowInformation m_showInformation;
};

} // namespace vb
