// Every window sized to the screen it opens on: its designed size where that fits, else the screen.
#pragma once

#include <QRect>
#include <QSize>

class QApplication;
class QWidget;

// Room a window's frame takes around its client area (title bar and borders), when the window
// manager has not said yet.
inline constexpr int kFrameWidth = 16;
inline constexpr int kFrameHeight = 40;

// The client size for a window designed at `designed` on a screen whose free area (without the
// task bar) is `available`: the designed size where it fits, else as much as the screen gives
// after the frame, never below the window's own minimum.
QSize FittedSize(const QSize& designed, const QSize& minimum, const QRect& available);

// Resizes a top-level window to FittedSize on its screen and moves it wholly inside that screen's
// free area (centred when it was not placed yet).
void FitToScreen(QWidget* window);

// Fits every top-level window of the run to its screen as it is first shown.
void InstallScreenFit(QApplication* app);
