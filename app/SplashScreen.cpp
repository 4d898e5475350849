/*
 * Builds the start-up splash window: a picture label that takes all height above a fixed-height
 * progress bar. The constructor looks for the picture, and when none can be read it puts an error
 * text in its place, which message() returns. setProgress and showNow paint synchronously, since
 * start-up does not return to the event loop while the splash is up.
 */
#include "app/SplashScreen.h"

#include "platform/SettingsKey.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace vb {

namespace {

constexpr int kBarHeight = 16;

} // namespace

bool SplashScreen::wanted(SettingsKey &key) {
    // The comparison is exact and case-sensitive: "n" or any other value still shows the splash.
    return key.value(QStringLiteral("SplashScreen4")) != u"N";
}

SplashScreen::SplashScreen(const QString &programDir, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("SplashScreen"));
    // Not the main window's title: tools and tests look for that one.
    setWindowTitle(QStringLiteral("Vellumbox (starting)"));
    setFixedSize(kWidth, kHeight);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("splashPicture"));
    m_picture->setAlignment(Qt::AlignCenter);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("splashProgress"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    // With the bar fixed at 16 px and the picture given stretch 1, the picture gets 212 - 16 = 196
    // px of height.
    m_bar->setFixedHeight(kBarHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_picture, 1);
    layout->addWidget(m_bar);

    // The JPEG reader explicitly: the file is a JPEG by contract, whatever
    // its content sniffs as. A picture beside the program wins; an installed
    // program finds the one in its data folder.
    QImage image;
    const QStringList candidates = {programDir + QStringLiteral("/splash40.jpg"),
                                    programDir +
                                        QStringLiteral("/../share/vellumbox/splash40.jpg")};
    // The first file that exists decides: the loop stops even if reading it fails, so a broken
    // copy beside the program hides an installed one.
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QImageReader reader(path, "jpeg");
        image = reader.read();
        break;
    }
    if (image.isNull()) {
        m_picture->setText(QStringLiteral("Error loading splash image"));
    } else {
        m_picture->setPixmap(QPixmap::fromImage(image));
        m_hasPicture = true;
    }
}

void SplashScreen::setProgress(int percent) {
    m_bar->setValue(percent);
    // repaint(), not update(): an update would wait for an event loop that is not running.
    m_bar->repaint();
}

int SplashScreen::progress() const {
    return m_bar->value();
}

QString SplashScreen::message() const {
    return m_hasPicture ? QString() : m_picture->text();
}

void SplashScreen::showNow() {
    // Centred on the available geometry, which leaves out panels; with no screen the window shows
    // where it was.
    if (const QScreen *screen = this->screen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    repaint();
}

} // namespace vb
