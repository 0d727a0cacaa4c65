// The notification window: stay-on-top, no border icons, placed once at the bottom right.
#include "NotifyWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TNotifyWindow::TNotifyWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Actualizare"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    Text = new QLabel(this);
    Bar = new QProgressBar(this);
    Bar->setMaximum(100);
    Bar->setTextVisible(false);
    layout->addWidget(Text);
    layout->addWidget(Bar);
    setFixedWidth(300);
    resize(300, kHeight);
}

void TNotifyWindow::setText(const QString& text) {
    Text->setText(text);
}

void TNotifyWindow::showGrowing() {
    if (placed_) {
        show();
        raise();
        return;
    }
    placed_ = true;
    // The available geometry already leaves out the taskbar or panel wherever it sits.
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const int left = area.right() - width() - 1;
    const int top = area.bottom() - kHeight - 1;
    setMinimumHeight(1);
    setGeometry(left, top, width(), 1);
    show();
    for (int h = 2; h <= kHeight; ++h) {
        setGeometry(left, top, width(), h);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
