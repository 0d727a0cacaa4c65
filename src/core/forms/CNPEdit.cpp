// TCNPEdit: the edit control for personal numeric codes, with validity, birth date and sex.
#include "CNPEdit.h"

#include "Validators.h"

#include <QKeyEvent>

namespace {
constexpr int kCnpLength = 13;
}

bool ApplyDeleteKey(int key, QString& text, int& caret, bool hadSelection) {
    if (key != Qt::Key_Backspace && key != Qt::Key_Delete) return false;
    if (hadSelection) return true; // the selection is already out of text
    if (key == Qt::Key_Backspace) {
        if (caret > 0) {
            text.remove(caret - 1, 1);
            --caret;
        }
    } else if (caret < text.size()) {
        text.remove(caret, 1);
    }
    return true;
}

TCNPEdit::TCNPEdit(QWidget* parent) : OwnKeysEdit(parent) {
    setMaxLength(kCnpLength);
}

bool TCNPEdit::Corect() const {
    return CnpCorrect(text(), acceptGol_);
}

QDate TCNPEdit::NascutLa() const {
    return CnpBirthDate(text());
}

QString TCNPEdit::Sex() const {
    return CnpSex(text());
}

bool TCNPEdit::editKey(QKeyEvent* event) {
    const int key = event->key();
    const int digit = DigitOfKey(event);
    if (digit < 0 && key != Qt::Key_Backspace && key != Qt::Key_Delete) return false;
    const bool hadSelection = hasSelectedText();
    QString t;
    int caret = 0;
    withoutSelection(t, caret);
    if (digit >= 0) {
        if (t == QLatin1String("0")) {
            t.clear();
            caret = 0;
        }
        if (t.size() >= kCnpLength) {
            setTextAndCaret(t, caret); // the selection, if any, is gone; the digit is not typed
            return true;
        }
        t.insert(caret, QChar(u'0' + digit));
        ++caret;
    } else {
        ApplyDeleteKey(key, t, caret, hadSelection);
    }
    setTextAndCaret(t, caret);
    return true;
}
