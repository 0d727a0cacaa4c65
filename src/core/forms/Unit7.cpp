// TContor: the borderless progress window that disables the active form while a long job runs.
#include "Unit7.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace {
// The window size feeds three places: the fixed size, the centring in ShowProgress and the
// gradient. The label and bar positions are separate numbers and do not follow it.
constexpr int kWidth = 332;
constexpr int kHeight = 65;
constexpr int kSteps = 32;
} // namespace

TContor* TContor::instance() {
    static TContor* window = nullptr;
    if (!window) window = new TContor;
    return window;
}

TContor::TContor(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Contor"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::WaitCursor);

    Descr = new QLabel(this);
    Descr->setObjectName(QStringLiteral("Descr"));
    Descr->setGeometry(16, 12, 300, 16);
    QFont f(QStringLiteral("Arial"), 9);
    f.setBold(true);
    Descr->setFont(f);
    Descr->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setGeometry(14, 28, 300, 24);
    Bar->setRange(0, 100);
    Bar->setValue(0);
    Bar->setTextVisible(true);
    Bar->setFormat(QStringLiteral("%p%"));
    Bar->setAlignment(Qt::AlignCenter);
}

// Resets the bar on each call, but picks and disables the active form only when the window is
// hidden. A second call during a job therefore keeps the form remembered by the first.
void TContor::ShowProgress() {
    Bar->setValue(0);
    if (!isVisible()) {
        QWidget* active = QApplication::activeWindow();
        if (active == this) active = nullptr;
        form_ = active;
        if (form_) {
            form_->setEnabled(false);
            form_->setCursor(Qt::WaitCursor);
        }
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
        show();
        raise();
    }
    // Paints at once, since the job that follows may not return to the event loop before its first
    // step.
    repaint();
    QApplication::processEvents();
}

void TContor::StepProgress() {
    // With a range of 0 to 100, a hundred calls fill the bar; further ones return without
    // processing events.
    if (Bar->value() >= Bar->maximum()) return;
    Bar->setValue(Bar->value() + 1);
    QApplication::processEvents();
}

// Undoes ShowProgress; a call while hidden does nothing. The form is enabled before it is
// activated, because a disabled widget cannot take the focus.
void TContor::HideProgress() {
    if (!isVisible()) return;
    hide();
    if (form_) {
        form_->setEnabled(true);
        form_->unsetCursor();
        if (form_->isVisible()) {
            form_->activateWindow();
            form_->setFocus();
        }
    }
    form_ = nullptr;
}

// Gradient from the centre (#ACB8CC) to the edges (#526687) in 32 nested rectangles.
void TContor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor centre(0xAC, 0xB8, 0xCC);
    const QColor edge(0x52, 0x66, 0x87);
    // Goes from the outside in, each smaller rectangle covering the middle of the one before; the
    // reverse order would leave only the edge colour.
    for (int i = 0; i < kSteps; ++i) {
        const double t = double(i) / (kSteps - 1); // 0 at the edge, 1 at the centre
        const QColor c(int(edge.red() + (centre.red() - edge.red()) * t),
                       int(edge.green() + (centre.green() - edge.green()) * t),
                       int(edge.blue() + (centre.blue() - edge.blue()) * t));
        // Integer insets: step 0 fills all 332 by 65 pixels, and step 31 has insets 160 and 31,
        // leaving 12 by 3 in the centre.
        const int dx = (i * kWidth) / (2 * kSteps);
        const int dy = (i * kHeight) / (2 * kSteps);
        p.fillRect(QRect(dx, dy, kWidth - 2 * dx, kHeight - 2 * dy), c);
    }
    p.setPen(edge.darker(140));
    // An outline one pixel wide is drawn at x + width and y + height, so the rectangle is made one
    // smaller to keep its right and bottom sides inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
