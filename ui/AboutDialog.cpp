/*
 * Builds the About box with fixed pixel geometry: labels, a hidden group of system figures filled
 * in once at construction, and a row of three buttons. toggleSystemInfo shows or hides the group,
 * switches between the two heights and moves the row below the group or back. placeButtons is the
 * single source of the row's positions. showCredits opens a modal message box.
 */
#include "ui/AboutDialog.h"

#include "platform/MemoryStatus.h"
#include "ui/AppIcon.h"
#include "ui/HelpTopics.h"

#include <QCoreApplication>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace vb {

namespace {

// Short layout: 315 - 252 = 63 pixels remain under the button tops. The tall top of 364 sits 12
// pixels below the group, which spans 160 to 352.
constexpr int kButtonTopShort = 252;
constexpr int kButtonTopTall = 364;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;

// The label is owned by `parent` and named so tests can find it.
QLabel *addLabel(QWidget *parent, const QString &name, const QString &text, const QRect &where) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(where);
    return label;
}

} // namespace

// Subtraction comes before the truncating division. For example, 8589934592 total and 2147483648
// available give "6291456K / 8388608K".
QString AboutDialog::usageText(qint64 totalBytes, qint64 availableBytes) {
    const qint64 total = totalBytes / 1024;
    const qint64 used = (totalBytes - availableBytes) / 1024;
    return QStringLiteral("%1K / %2K").arg(used).arg(total);
}

AboutDialog::AboutDialog(const AboutFacts &facts, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About Vellumbox"));
    setHelpTopic(this, HelpTopic::About);
    // The box cannot be resized and starts short because the group starts hidden.
    setFixedSize(kWidth, kShortHeight);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setPixmap(appIcon().pixmap(64, 64));
    icon->setGeometry(20, 20, 64, 64);

    QLabel *product = addLabel(this, QStringLiteral("productLabel"), QStringLiteral("Vellumbox"),
                               QRect(100, 22, 260, 32));
    QFont big = product->font();
    // Eight points above the label's default size.
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    product->setFont(big);
    addLabel(this, QStringLiteral("versionLabel"),
             QStringLiteral("Version %1").arg(QCoreApplication::applicationVersion()),
             QRect(100, 58, 260, 20));
    QLabel *blurb =
        addLabel(this, QStringLiteral("blurbLabel"),
                 QStringLiteral("Every copy you make, kept, filed and ready to paste again."),
                 QRect(20, 100, kWidth - 40, 60));
    blurb->setWordWrap(true);

    m_systemInfo = new QGroupBox(QStringLiteral("System Info : "), this);
    m_systemInfo->setObjectName(QStringLiteral("systemInfoGroup"));
    m_systemInfo->setGeometry(12, 160, kWidth - 24, 192);
    auto *form = new QFormLayout(m_systemInfo);
    // Read once; when no figures are available, both memory rows stay empty.
    const std::optional<MemoryStatus> memory = MemoryStatus::current();
    // Each value label is owned by the group and named for tests.
    auto addRow = [&](const QString &name, const QString &caption, const QString &value) {
        auto *label = new QLabel(value, m_systemInfo);
        label->setObjectName(name);
        form->addRow(caption, label);
    };
    addRow(QStringLiteral("startCountLabel"), QStringLiteral("Start count : "),
           QString::number(facts.startCount));
    addRow(QStringLiteral("virtualMemoryLabel"), QStringLiteral("Virtual memory usage : "),
           memory ? usageText(memory->pageFileTotal, memory->pageFileAvailable) : QString());
    addRow(QStringLiteral("physicalMemoryLabel"), QStringLiteral("Physical memory usage : "),
           memory ? usageText(memory->physicalTotal, memory->physicalAvailable) : QString());
    addRow(QStringLiteral("browserVersionLabel"), QStringLiteral("Internet Explorer Version :"),
           facts.haveWebBrowser ? facts.browserVersion : QStringLiteral("None, or < 4"));
    addRow(QStringLiteral("copiesLabel"), QStringLiteral("Number of Copies Made :"),
           QString::number(facts.copyCount));
    // Hidden from the start, to match kShortHeight.
    m_systemInfo->hide();

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    // As the default button, OK is pressed by Enter.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    m_info = new QPushButton(QStringLiteral("System Info"), this);
    m_info->setObjectName(QStringLiteral("systemInfoButton"));
    connect(m_info, &QPushButton::clicked, this, &AboutDialog::toggleSystemInfo);
    m_credits = new QPushButton(QStringLiteral("Credits"), this);
    m_credits->setObjectName(QStringLiteral("creditsButton"));
    connect(m_credits, &QPushButton::clicked, this, &AboutDialog::showCredits);
    // Called only after all three buttons exist, since placeButtons uses each one.
    placeButtons(kButtonTopShort);
}

bool AboutDialog::systemInfoShown() const {
    // isHidden reflects the group's own state even before the dialog is shown, when isVisible
    // would be false.
    return !m_systemInfo->isHidden();
}

void AboutDialog::placeButtons(int top) {
    // (380 - 270) / 4 = 27, so the buttons sit at x 27, 144 and 261, leaving 29 pixels on the
    // right.
    const int gap = (kWidth - 3 * kButtonWidth) / 4;
    m_ok->setGeometry(gap, top, kButtonWidth, kButtonHeight);
    m_info->setGeometry(2 * gap + kButtonWidth, top, kButtonWidth, kButtonHeight);
    m_credits->setGeometry(3 * gap + 2 * kButtonWidth, top, kButtonWidth, kButtonHeight);
}

void AboutDialog::toggleSystemInfo() {
    // Works from the current state, so successive clicks alternate.
    const bool show = !systemInfoShown();
    m_systemInfo->setVisible(show);
    setFixedSize(kWidth, show ? kTallHeight : kShortHeight);
    placeButtons(show ? kButtonTopTall : kButtonTopShort);
}

void AboutDialog::showCredits() {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Credits"),
                    QStringLiteral("Vellumbox is built with Qt, SQLite, PCRE2 and libemf2svg, "
                                   "and with thanks to everyone who reported a lost copy."),
                    QMessageBox::Ok, this);
    // Runs on the stack, parented to the dialog, and blocks until closed.
    box.exec();
}

} // namespace vb
