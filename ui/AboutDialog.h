#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace vb {

// What the About box's "System Info" group reports.
struct AboutFacts {
    int startCount = 0;
    // Copies heard since start.
    int copyCount = 0;
    bool haveWebBrowser = false;
    QString browserVersion;
};

// The modal About box: product name, version line, and the buttons "OK",
// "System Info" (shows or hides the "System Info : " group, growing the box
// from 315 to 423 pixels high) and "Credits". Controls carry object names
// for tests.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kShortHeight = 315;
    static constexpr int kTallHeight = 423;

    explicit AboutDialog(const AboutFacts &facts, QWidget *parent = nullptr);

    bool systemInfoShown() const;
    // "<used>K / <total>K" with both in kilobytes (used = total - available).
    static QString usageText(qint64 totalBytes, qint64 availableBytes);

    void toggleSystemInfo();
    void showCredits();

private:
    void placeButtons(int top);

    QGroupBox *m_systemInfo = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_info = nullptr;
    QPushButton *m_credits = nullptr;
};

} // namespace vb
