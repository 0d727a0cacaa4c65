// TErori: the message box, laid out by kind and button bits, modal, Esc answering 2.
#include "ErrorUnit.h"

#include "Seams.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

constexpr int kWidth = 339;
constexpr int kHeight = 171;
constexpr int kTopBand = 49;
constexpr int kBottomBand = 42;
constexpr int kSteps = 64;
constexpr int kTextTop = 56;
constexpr int kTextWidth = 321;
constexpr int kTextHeight = 65; // the designed height; longer texts make the box taller
constexpr int kButtonTop = 138;

struct KindLook {
    const char* caption;
    QStyle::StandardPixmap icon;
    QColor from;
    QColor to;
    bool beep;
};

KindLook lookOf(MsgKind kind) {
    switch (kind) {
    case MsgKind::Warning:
        return {"Atentie !", QStyle::SP_MessageBoxWarning, QColor(0xB7, 0xB1, 0x8A), QColor(0x38, 0x36, 0x23),
                false};
    case MsgKind::Info:
        return {"Informatie", QStyle::SP_MessageBoxInformation, QColor(0xE1, 0xDE, 0xFA),
                QColor(0x00, 0x00, 0xBB), false};
    case MsgKind::Confirm:
        return {"Confirmare", QStyle::SP_MessageBoxQuestion, QColor(0x81, 0xA2, 0xD3),
                QColor(0x36, 0x5F, 0x9C), false};
    case MsgKind::Error:
        break;
    }
    return {"Eroare", QStyle::SP_MessageBoxCritical, QColor(0xFF, 0xD5, 0xD5), QColor(0xFF, 0x00, 0x00),
            true};
}

// The band goes in 64 flat steps from `from` at the right edge to `to` at the left edge.
void paintBand(QPainter& p, const QRect& band, const QColor& from, const QColor& to) {
    const int w = band.width();
    for (int i = 0; i < kSteps; ++i) {
        const double t = double(i) / (kSteps - 1);
        const QColor c(int(from.red() + (to.red() - from.red()) * t),
                       int(from.green() + (to.green() - from.green()) * t),
                       int(from.blue() + (to.blue() - from.blue()) * t));
        const int right = band.right() + 1 - (i * w) / kSteps;
        const int left = band.right() + 1 - ((i + 1) * w) / kSteps;
        p.fillRect(QRect(left, band.top(), right - left, band.height()), c);
    }
}

QString displayText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TErori* TErori::instance() {
    static TErori* box = nullptr;
    if (!box) box = new TErori;
    return box;
}

TErori::TErori(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Erori"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kWidth, kHeight);

    Icon = new QLabel(this);
    Icon->setGeometry(10, 8, 32, 32);

    Titlu = new QLabel(this);
    Titlu->setObjectName(QStringLiteral("Titlu"));
    Titlu->setGeometry(52, 4, kWidth - 60, kTopBand - 8);
    QFont titleFont(QStringLiteral("Arial"), 11);
    titleFont.setBold(true);
    Titlu->setFont(titleFont);
    Titlu->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Titlu->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    Titlu->setWordWrap(true);

    Mesajul = new QLabel(this);
    Mesajul->setObjectName(QStringLiteral("Mesaj"));
    Mesajul->setGeometry(8, kTextTop, kTextWidth, kTextHeight);
    Mesajul->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Mesajul->setWordWrap(true);
    Mesajul->setFont(QFont(QStringLiteral("Arial"), 10));
    Mesajul->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    auto makeButton = [this](const char* caption, MsgResult result) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->resize(72, 25);
        connect(b, &QPushButton::clicked, this, [this, result] { done(int(result)); });
        return b;
    };
    BDa = makeButton("&Da", kResDa);
    BNu = makeButton("&Nu", kResNu);
    BRenunt = makeButton("&Renunt", kResRenunt);
    BOk = makeButton("&OK", kResOk);
    BDa->setObjectName(QStringLiteral("BDa"));
    BNu->setObjectName(QStringLiteral("BNu"));
    BRenunt->setObjectName(QStringLiteral("BRenunt"));
    BOk->setObjectName(QStringLiteral("BOk"));

    prepare(QString(), QString(), kMsgInfo, kBtnOk);
}

int TErori::prepare(const QString& title, const QString& text, MsgKind kind, MsgButtons buttons) {
    Titlu->setText(title);
    Mesajul->setText(displayText(text));
    // The width stays; the box grows downwards when the text needs more than its 65 pixels, so
    // the last line (usually the reason) is never cut.
    const int textHeight = qMax(kTextHeight, Mesajul->heightForWidth(kTextWidth) + 4);
    const int extra = textHeight - kTextHeight;
    Mesajul->setGeometry(8, kTextTop, kTextWidth, textHeight);
    setFixedSize(kWidth, kHeight + extra);

    const KindLook look = lookOf(kind);
    Icon->setPixmap(style()->standardIcon(look.icon).pixmap(32, 32));
    setWindowTitle(QString::fromLatin1(look.caption));
    from_ = look.from;
    to_ = look.to;

    // Layout order Da, Nu, Renunt, OK; gap = trunc((342 - 73 n) / (n + 1)).
    const struct {
        QPushButton* button;
        MsgButton bit;
    } order[] = {{BDa, kBtnDa}, {BNu, kBtnNu}, {BRenunt, kBtnRenunt}, {BOk, kBtnOk}};
    int shown = 0;
    for (const auto& o : order)
        if (buttons.testFlag(o.bit)) ++shown;
    const int gap = shown ? (342 - 73 * shown) / (shown + 1) : 0;
    int k = 0;
    QPushButton* first = nullptr;
    for (const auto& o : order) {
        const bool on = buttons.testFlag(o.bit);
        o.button->setVisible(on);
        o.button->setDefault(false);
        if (!on) continue;
        ++k;
        o.button->move(k * gap + (k - 1) * 73, kButtonTop + extra);
        if (!first) first = o.button;
    }
    // A question answers "Nu" to Enter: "Da" removes or overwrites, and a reflex must not do it.
    QPushButton* preset = (buttons & kBtnNu) ? BNu : first;
    if (preset) {
        preset->setDefault(true);
        preset->setFocus();
    }
    update();
    return shown;
}

MsgResult TErori::Mesaj(const QString& title, const QString& text, MsgKind kind, MsgButtons buttons) {
    TErori* box = instance();
    const int shown = box->prepare(title, text, kind, buttons);
    Seams::Message record{title, text, kind, buttons, kResRenunt, lookOf(kind).beep};
    if (shown == 0) return kResRenunt; // nothing is shown, so nothing is recorded
    if (record.beep) QApplication::beep();
    if (Seams::scripted()) {
        record.result = Seams::takeAnswer();
        Seams::recordMessage(record);
        return record.result;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box->move(screen->availableGeometry().center() - QPoint(box->width() / 2, box->height() / 2));
    const int result = box->exec();
    record.result = result == QDialog::Rejected ? kResRenunt : MsgResult(result);
    Seams::recordMessage(record);
    return record.result;
}

void TErori::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xEF, 0xEF, 0xEF));
    paintBand(p, QRect(0, 0, width(), kTopBand), from_, to_);
    paintBand(p, QRect(0, height() - kBottomBand, width(), kBottomBand), from_, to_);
}

void TErori::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        done(int(kResRenunt));
        return;
    }
    QDialog::keyPressEvent(event);
}
