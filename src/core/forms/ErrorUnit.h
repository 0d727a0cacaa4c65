// TErori: the program's one modal message box, with its kinds, bands and button layout.
#pragma once

#include "MessageKinds.h"
#include <QColor>

#include <QDialog>

class QLabel;
class QPushButton;

class TErori final : public QDialog {
    Q_OBJECT
public:
    // The single message box of the run (created on first use).
    static TErori* instance();

    // Shows the message modally and returns the result of the pressed button; Renunt without
    // showing anything when buttons is empty. Line breaks are "\r".
    // Under Seams::scripted() the box is laid out but not run: the answer is scripted.
    static MsgResult Mesaj(const QString& title, const QString& text, MsgKind kind, MsgButtons buttons);

    // Lays the box out for one message (texts, icon, caption, bands, buttons); returns how
    // many buttons are shown. Mesaj calls it; tests and screenshots use it directly.
    int prepare(const QString& title, const QString& text, MsgKind kind, MsgButtons buttons);

    // The four buttons in layout order Da, Nu, Renunt, OK.
    QPushButton* BDa = nullptr;
    QPushButton* BNu = nullptr;
    QPushButton* BRenunt = nullptr;
    QPushButton* BOk = nullptr;
    QLabel* Titlu = nullptr;   // title in the top band
    QLabel* Mesajul = nullptr; // message body
    QLabel* Icon = nullptr;
    QColor bandFrom() const { return from_; }
    QColor bandTo() const { return to_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit TErori(QWidget* parent = nullptr);
    QColor from_, to_;
};
