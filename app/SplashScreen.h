#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace vb {

class SettingsKey;

// The start-up splash: a borderless 404 x 212 window centred on the screen,
// showing splash40.jpg above a progress bar along its bottom edge. The
// picture is read from the program directory or, for an installed program,
// from <program dir>/../share/vellumbox. When it is missing (or the first
// one found is not a readable JPEG) the picture area shows "Error loading
// splash image" instead and start-up goes on.
class SplashScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 404;
    static constexpr int kHeight = 212;

    // Whether start-up shows the splash (and moves its bar): unless the
    // settings key's `SplashScreen4` is exactly "N".
    static bool wanted(SettingsKey &key);

    explicit SplashScreen(const QString &programDir, QWidget *parent = nullptr);

    // Moves the bar (0..100) and repaints at once: start-up runs without
    // returning to the event loop.
    void setProgress(int percent);
    int progress() const;

    bool hasPicture() const { return m_hasPicture; }
    // The text shown in place of the picture; empty when the picture shows.
    QString message() const;

    // Shows the window centred on its screen and paints it immediately.
    void showNow();

private:
    QLabel *m_picture = nullptr;
    QProgressBar *m_bar = nullptr;
    bool m_hasPicture = false;
};

} // namespace vb
