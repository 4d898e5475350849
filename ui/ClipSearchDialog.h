#pragma once

#include "store/ClipSearch.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLineEdit;

namespace vb {

// The "Find" dialog of clip search: the text ("Search For : "), what is
// searched ("Search : " Text, Name, Window, URL, Comments) and where
// ("Categories : " the current one or all). "Find Now" (Enter) asks the
// search hook, which fills the clip list and returns how many clips it
// found: none shows "No details match your criteria." and the dialog stays
// open; otherwise the dialog closes. "Cancel" (Esc) closes it.
class ClipSearchDialog final : public QDialog {
    Q_OBJECT
public:
    // Runs the search; returns the number of clips found.
    using SearchHook =
        std::function<int(const QString &text, SearchField field, bool allCategories)>;
    using InformationHook = std::function<void(QWidget *parent, const QString &text)>;

    static QString noMatchText();

    ClipSearchDialog(SearchHook search, InformationHook showInformation, QWidget *parent = nullptr);

    QString searchText() const;
    void setSearchText(const QString &text);
    SearchField field() const;
    void setField(SearchField field);
    bool allCategories() const;
    void setAllCategories(bool all);

    // "Find Now".
    void findNow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    SearchHook m_search;
    InformationHook m_showInformation;
    QLineEdit *m_findEdit = nullptr;
    QButtonGroup *m_fields = nullptr;
    QButtonGroup *m_scopes = nullptr;
};

} // namespace vb
