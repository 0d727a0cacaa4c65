// TNumericEdit: the whole-number edit of the numbering and month forms, bounded by Maska.
#include "NumericEdit.h"

#include "CNPEdit.h"

#include <QKeyEvent>
#include <QLocale>

namespace {

constexpr QChar kSeparator = u'.';

// The written form of the mask: no exponent, no trailing zeros of the fraction.
QString writtenForm(double mask) {
    QString s = QLocale::c().toString(mask, 'f', 6);
    if (s.contains(kSeparator)) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(kSeparator)) s.chop(1);
    }
    return s;
}

int decimalsOf(const QString& s) {
    const qsizetype sep = s.indexOf(kSeparator);
    return sep < 0 ? 0 : int(s.size() - sep - 1);
}

} // namespace

TNumericEdit::TNumericEdit(QWidget* parent) : OwnKeysEdit(parent) {}

void TNumericEdit::setInitial(const QString& text) {
    initial_ = text;
    setText(text);
}

bool TNumericEdit::Intact() const {
    if (text() == initial_) return true;
    const std::optional<Money> initial = Money::parse(initial_);
    const bool initialZero = initial_.trimmed().isEmpty() || (initial && initial->isZero());
    return text().isEmpty() && initialZero;
}

Money TNumericEdit::Value() const {
    return Money::parse(text()).value_or(Money());
}

bool TNumericEdit::passesMaska(const QString& text) const {
    if (maska_ == 0 || text.isEmpty()) return true;
    if (maska_ > 0 && text.contains(u'-')) return false;
    const QString written = writtenForm(maska_);
    if (text.size() > written.size()) return false;
    return decimalsOf(text) <= decimalsOf(written);
}

bool TNumericEdit::editKey(QKeyEvent* event) {
    const int key = event->key();
    const int digit = DigitOfKey(event);
    const bool minus = key == Qt::Key_Minus;
    const bool decimal = key == Qt::Key_Period || key == Qt::Key_Comma;
    if (digit < 0 && !minus && !decimal && key != Qt::Key_Backspace && key != Qt::Key_Delete) return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;

    const bool hadSelection = hasSelectedText();
    QString t;
    int caret = 0;
    withoutSelection(t, caret);
    if (digit >= 0) {
        if (t == QLatin1String("0")) {
            t.clear();
            caret = 0;
        }
        if (t.size() >= maxLength() || (caret == 0 && t.startsWith(u'-'))) return true;
        t.insert(caret, QChar(u'0' + digit));
        ++caret;
    } else if (minus) {
        if (t == QLatin1String("0")) {
            t.clear();
            caret = 0;
        }
        if (caret != 0 || t.contains(u'-')) return true;
        t.insert(0, u'-');
        caret = 1;
    } else if (decimal) {
        if (decimalsOf(writtenForm(maska_)) == 0) return true;
        if (t.contains(kSeparator) || (caret == 0 && t.startsWith(u'-'))) return true;
        t.insert(caret, kSeparator);
        ++caret;
    } else {
        ApplyDeleteKey(key, t, caret, hadSelection);
    }
    if (passesMaska(t)) setTextAndCaret(t, caret);
    return true;
}
