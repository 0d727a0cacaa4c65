// The field balloon: a frameless popup with the error icon, "Problema !" and the text, for 5 seconds.
#include "FieldBalloon.h"

#include "Seams.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {
constexpr int kArrow = 10; // height of the pointer
constexpr int kPad = 10;
constexpr int kIcon = 24;
constexpr int kMaxTextWidth = 300;
QPointer<TFieldBalloon> g_current;

QFont titleFont() {
    QFont f = QApplication::font();
    f.setBold(true);
    return f;
}
QString balloonTitle() {
    return QStringLiteral("Problema !");
}
} // namespace

TFieldBalloon* TFieldBalloon::current() {
    return g_current;
}

TFieldBalloon::TFieldBalloon(const QString& message, QWidget* control)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      text_(message), control_(control) {
    setObjectName(QStringLiteral("FieldBalloon"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);

    const QFontMetrics tm(titleFont());
    const QFontMetrics bm(font());
    const QRect body = bm.boundingRect(QRect(0, 0, kMaxTextWidth, 1000), Qt::TextWordWrap, text_);
    const int textWidth = qMax(body.width(), tm.horizontalAdvance(balloonTitle()));
    const int w = kPad + kIcon + 8 + textWidth + kPad + 6;
    const int h = kArrow + kPad + qMax(kIcon, tm.height() + 4 + body.height()) + kPad + 4;
    resize(qMax(w, 140), h);

    // Below the control, pointing up at it; above it when there is no room below.
    QPoint anchor(0, 0);
    QRect screen(0, 0, 1920, 1080);
    if (control) {
        anchor = control->mapToGlobal(QPoint(qMin(20, control->width() / 2), control->height()));
        if (const QScreen* s = control->screen()) screen = s->availableGeometry();
    }
    arrowUp_ = anchor.y() + height() <= screen.bottom();
    int top = arrowUp_ ? anchor.y() : anchor.y() - (control ? control->height() : 0) - height();
    int left = anchor.x() - 24;
    left = qBound(screen.left(), left, qMax(screen.left(), screen.right() - width()));
    arrowX_ = qBound(12, anchor.x() - left, width() - 12);
    move(left, top);
    // The pen's outer half falls on the mask's edge, so the mask is the outline grown by a pixel.
    QPainterPathStroker edge;
    edge.setWidth(2);
    setMask(QRegion(outline().united(edge.createStroke(outline())).toFillPolygon().toPolygon()));
}

QPainterPath TFieldBalloon::outline() const {
    const int bodyTop = arrowUp_ ? kArrow : 0;
    const QRectF body(0.5, bodyTop + 0.5, width() - 1.0, height() - kArrow - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPolygonF arrow;
    if (arrowUp_)
        arrow << QPointF(arrowX_ - 8, bodyTop + 1) << QPointF(arrowX_, 0.5)
              << QPointF(arrowX_ + 8, bodyTop + 1);
    else
        arrow << QPointF(arrowX_ - 8, body.bottom() - 1) << QPointF(arrowX_, height() - 0.5)
              << QPointF(arrowX_ + 8, body.bottom() - 1);
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    return path.united(tip);
}

void ShowFieldProblem(const QString& message, QWidget* control) {
    Seams::recordBalloon(Seams::Balloon{message, control, control ? control->objectName() : QString()});
    if (g_current) g_current->close();
    auto* balloon = new TFieldBalloon(message, control);
    g_current = balloon;
    balloon->show();
    QPointer<TFieldBalloon> guard(balloon);
    QTimer::singleShot(TFieldBalloon::kLifetimeMs, balloon, [guard] {
        if (guard) guard->close();
    });
}

void TFieldBalloon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int bodyTop = arrowUp_ ? kArrow : 0;
    const QPainterPath path = outline();
    p.setPen(QPen(QColor(0x76, 0x76, 0x76), 1));
    p.setBrush(QColor(0xFF, 0xFF, 0xE1));
    p.drawPath(path);

    const int x0 = kPad;
    const int y0 = bodyTop + kPad;
    p.drawPixmap(x0, y0, style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(kIcon, kIcon));
    const int tx = x0 + kIcon + 8;
    p.setPen(Qt::black);
    p.setFont(titleFont());
    const QFontMetrics tm(titleFont());
    p.drawText(QRect(tx, y0, width() - tx - kPad, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               balloonTitle());
    p.setFont(font());
    p.drawText(QRect(tx, y0 + tm.height() + 4, width() - tx - kPad, height()),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
}

void TFieldBalloon::mousePressEvent(QMouseEvent*) {
    close();
}
