// The command bar's pictures, drawn with QPainter so they look the same on every desktop.
#include "MainIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace MainIcons {
namespace {

// Draws on a 48 x 48 canvas, scaled to each size asked.
QIcon drawn(const std::function<void(QPainter&)>& paint) {
    QIcon icon;
    for (int size : {24, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 48.0, size / 48.0);
        paint(p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QLinearGradient vertical(const QColor& top, const QColor& bottom, qreal y0, qreal y1) {
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

const QColor kOutline(0x2E, 0x3B, 0x52);

// The outline of the "Administrare" shield, locked and unlocked alike.
QPainterPath shieldPath() {
    QPainterPath shield;
    shield.moveTo(24, 4);
    shield.lineTo(41, 10);
    shield.cubicTo(41, 28, 34, 38, 24, 44);
    shield.cubicTo(14, 38, 7, 28, 7, 10);
    shield.closeSubpath();
    return shield;
}

} // namespace

QIcon calendar() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(QColor(0xFA, 0xFA, 0xFA));
        p.drawRoundedRect(QRectF(6, 9, 36, 33), 4, 4);
        p.setBrush(vertical(QColor(0xE5, 0x5B, 0x4D), QColor(0xB0, 0x2E, 0x24), 9, 19));
        p.drawRoundedRect(QRectF(6, 9, 36, 10), 4, 4);
        p.setBrush(QColor(0x55, 0x5F, 0x6E));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(14, 5, 4, 9), 2, 2);
        p.drawRoundedRect(QRectF(30, 5, 4, 9), 2, 2);
        p.setBrush(QColor(0x6B, 0x7C, 0x99));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawRect(QRectF(10 + c * 8, 23 + r * 6, 5, 4));
        p.setBrush(QColor(0xE5, 0x5B, 0x4D));
        p.drawRect(QRectF(26, 29, 5, 4));
    });
}

QIcon register_() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(vertical(QColor(0xF6, 0xD3, 0x65), QColor(0xE0, 0xA8, 0x2E), 8, 42));
        QPainterPath folder;
        folder.moveTo(4, 12);
        folder.lineTo(18, 12);
        folder.lineTo(22, 16);
        folder.lineTo(44, 16);
        folder.lineTo(44, 42);
        folder.lineTo(4, 42);
        folder.closeSubpath();
        p.drawPath(folder);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 20, 28, 18));
        p.setPen(QPen(QColor(0x6B, 0x7C, 0x99), 2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(14, 25 + i * 5), QPointF(34, 25 + i * 5));
        // a person badge: households
        p.setPen(QPen(kOutline, 1.2));
        p.setBrush(QColor(0x3C, 0x8D, 0xDD));
        p.drawEllipse(QPointF(38, 35), 7, 7);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(38, 33), 2.2, 2.2);
        p.drawPie(QRectF(34, 35.5, 8, 6), 0, 180 * 16);
    });
}

QIcon documents() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(QColor(0xE8, 0xEC, 0xF2));
        p.drawRect(QRectF(14, 4, 26, 32));
        p.setBrush(Qt::white);
        QPainterPath page;
        page.moveTo(8, 10);
        page.lineTo(26, 10);
        page.lineTo(34, 18);
        page.lineTo(34, 44);
        page.lineTo(8, 44);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(26, 10), QPointF(26, 18));
        p.drawLine(QPointF(26, 18), QPointF(34, 18));
        p.setPen(QPen(QColor(0x3C, 0x8D, 0xDD), 2));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(12, 24 + i * 5), QPointF(30, 24 + i * 5));
        p.setPen(QPen(QColor(0x2E, 0x9E, 0x4F), 2.5));
        p.drawLine(QPointF(12, 13), QPointF(15, 16));
        p.drawLine(QPointF(15, 16), QPointF(21, 11));
    });
}

QIcon tools() {
    return drawn([](QPainter& p) {
        // a gear
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(vertical(QColor(0xA9, 0xB4, 0xC4), QColor(0x6B, 0x7C, 0x99), 6, 42));
        QPainterPath gear;
        const QPointF c(24, 24);
        for (int i = 0; i < 8; ++i) {
            QPainterPath tooth;
            tooth.addRoundedRect(QRectF(-4, -19, 8, 10), 1.5, 1.5);
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotate(i * 45);
            gear = gear.united(t.map(tooth));
        }
        QPainterPath body;
        body.addEllipse(c, 13, 13);
        gear = gear.united(body);
        QPainterPath hole;
        hole.addEllipse(c, 5, 5);
        p.drawPath(gear.subtracted(hole));
    });
}

QIcon key() {
    return drawn([](QPainter& p) {
        // a shield with a key hole: administration
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(vertical(QColor(0x5A, 0xB0, 0x6A), QColor(0x2E, 0x7D, 0x3F), 4, 44));
        p.drawPath(shieldPath());
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(24, 20), 5, 5);
        QPainterPath slot;
        slot.moveTo(21.5, 22);
        slot.lineTo(26.5, 22);
        slot.lineTo(28, 33);
        slot.lineTo(20, 33);
        slot.closeSubpath();
        p.drawPath(slot);
    });
}

QIcon keyUnlocked() {
    return drawn([](QPainter& p) {
        // the same shield, open: a gear for the settings with a tick, once logged in
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(vertical(QColor(0x6C, 0x9E, 0xE0), QColor(0x2F, 0x5F, 0xA8), 4, 44));
        p.drawPath(shieldPath());
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int k = 0; k < 8; ++k) { // the gear's teeth
            p.save();
            p.translate(24, 21);
            p.rotate(45.0 * k);
            p.drawRect(QRectF(-2, -10, 4, 5));
            p.restore();
        }
        p.drawEllipse(QPointF(24, 21), 7, 7);
        p.setBrush(QColor(0x2F, 0x5F, 0xA8));
        p.drawEllipse(QPointF(24, 21), 3, 3);
        p.setPen(QPen(QColor(0x7C, 0xE0, 0x7A), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(17, 33);
        tick.lineTo(22, 38);
        tick.lineTo(32, 29);
        p.drawPath(tick);
    });
}

QIcon exitDoor() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(QColor(0xE8, 0xEC, 0xF2));
        p.drawRect(QRectF(8, 5, 24, 38));
        p.setBrush(vertical(QColor(0xC0, 0x7A, 0x45), QColor(0x8A, 0x4F, 0x26), 5, 43));
        QPainterPath door;
        door.moveTo(8, 5);
        door.lineTo(24, 9);
        door.lineTo(24, 47);
        door.lineTo(8, 43);
        door.closeSubpath();
        p.drawPath(door);
        p.setBrush(QColor(0xF6, 0xD3, 0x65));
        p.drawEllipse(QPointF(20, 27), 1.8, 1.8);
        // arrow out
        p.setPen(QPen(QColor(0xC6, 0x2D, 0x2D), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(29, 24), QPointF(44, 24));
        p.drawLine(QPointF(38, 18), QPointF(44, 24));
        p.drawLine(QPointF(38, 30), QPointF(44, 24));
    });
}

QIcon program() {
    return drawn([](QPainter& p) {
        // a flame in a house: heating aid
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(vertical(QColor(0x4F, 0x8B, 0xD6), QColor(0x2A, 0x5A, 0x9E), 4, 44));
        QPainterPath house;
        house.moveTo(24, 4);
        house.lineTo(44, 22);
        house.lineTo(39, 22);
        house.lineTo(39, 44);
        house.lineTo(9, 44);
        house.lineTo(9, 22);
        house.lineTo(4, 22);
        house.closeSubpath();
        p.drawPath(house);
        p.setPen(Qt::NoPen);
        QLinearGradient flame(0, 20, 0, 42);
        flame.setColorAt(0, QColor(0xFF, 0xD5, 0x4F));
        flame.setColorAt(1, QColor(0xF0, 0x6A, 0x1D));
        p.setBrush(flame);
        QPainterPath f;
        f.moveTo(24, 18);
        f.cubicTo(32, 26, 33, 32, 31, 36);
        f.cubicTo(29, 41, 19, 41, 17, 36);
        f.cubicTo(15, 31, 19, 27, 21, 24);
        f.cubicTo(22, 28, 24, 29, 25, 28);
        f.cubicTo(26, 25, 25, 21, 24, 18);
        p.drawPath(f);
    });
}

} // namespace MainIcons
