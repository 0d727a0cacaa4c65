// The updater's notification window: a text line and a progress bar above the taskbar.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class TNotifyWindow final : public QWidget {
    Q_OBJECT
public:
    explicit TNotifyWindow(QWidget* parent = nullptr);
    void setText(const QString& text);
    // Shown once per run: placed at the bottom right of the available screen, then grown from one
    // pixel to its full height. Later calls only raise it.
    void showGrowing();

    QLabel* Text = nullptr;
    QProgressBar* Bar = nullptr;
    static constexpr int kHeight = 76;

private:
    bool placed_ = false;
};
