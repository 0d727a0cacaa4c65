// TErori: the program's one modal message box, with its kinds, bands and button layout.
#pragma once

#include <QColor>
#include <QDialog>

class QLabel;
class QPushButton;

// Kinds (the kind decides caption, icon and band colours; any other value is an error).
inline constexpr int kMsgWarning = 0; // "Atentie !"
inline constexpr int kMsgError = 1;   // "Eroare", beeps
inline constexpr int kMsgInfo = 2;    // "Informatie"
inline constexpr int kMsgConfirm = 3; // "Confirmare"

// Button bits, combined with |.
inline constexpr int kBtnDa = 1;
inline constexpr int kBtnNu = 2;
inline constexpr int kBtnOk = 4;
inline constexpr int kBtnRenunt = 8;

// Results of Mesaj.
inline constexpr int kResOk = 1;
inline constexpr int kResRenunt = 2; // also Esc, and no button at all
inline constexpr int kResDa = 6;
inline constexpr int kResNu = 7;

class TErori final : public QDialog {
    Q_OBJECT
public:
    // The single message box of the run (created on first use).
    static TErori* instance();

    // Shows the message modally and returns the result of the pressed button; 2 without
    // showing anything when buttons holds none of the four bits. Line breaks are "\r".
    // Under Seams::scripted() the box is laid out but not run: the answer is scripted.
    static int Mesaj(const QString& title, const QString& text, int kind, int buttons);

    // Lays the box out for one message (texts, icon, caption, bands, buttons); returns how
    // many buttons are shown. Mesaj calls it; tests and screenshots use it directly.
    int prepare(const QString& title, const QString& text, int kind, int buttons);

    // The four buttons in layout order Da, Nu, Renunt, OK.
    QPushButton* BDa = nullptr;
    QPushButton* BNu = nullptr;
    QPushButton* BRenunt = nullptr;
    QPushButton* BOk = nullptr;
    QLabel* Titlu = nullptr;  // title in the top band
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
