// FitToScreen and the application-wide filter that applies it to every window as it is shown.
#include "ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

constexpr char kFittedProperty[] = "termivaScreenFitted";

class ScreenFitFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // Each window once: later shows keep the size the clerk gave it.
            if (w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) &&
                !w->property(kFittedProperty).toBool()) {
                w->setProperty(kFittedProperty, true);
                FitToScreen(w);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QSize FittedSize(const QSize& designed, const QSize& minimum, const QRect& available) {
    const QSize room(qMax(0, available.width() - kFrameWidth), qMax(0, available.height() - kFrameHeight));
    QSize size = designed.boundedTo(room);
    return size.expandedTo(minimum);
}

void FitToScreen(QWidget* window) {
    if (!window) return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    const QSize fitted = FittedSize(window->size(), minimum, available);
    if (fitted != window->size())
        window->resize(fitted); // a fixed-size window keeps its size (its minimum and maximum)
    // Wholly on the screen: the frame's top-left within the free area.
    QPoint at = window->pos();
    const int frameW = fitted.width() + kFrameWidth, frameH = fitted.height() + kFrameHeight;
    if (at.x() + frameW > available.right() + 1) at.setX(available.right() + 1 - frameW);
    if (at.y() + frameH > available.bottom() + 1) at.setY(available.bottom() + 1 - frameH);
    at.setX(qMax(at.x(), available.left()));
    at.setY(qMax(at.y(), available.top()));
    if (at != window->pos()) window->move(at);
}

void InstallScreenFit(QApplication* app) {
    if (app) app->installEventFilter(new ScreenFitFilter(app));
}
