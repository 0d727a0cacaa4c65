// TNumericF: the right-aligned number edit with limits on integer digits and decimals.
#include "NumarF.h"

#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

#include <cstdlib>

namespace {
constexpr QChar kSeparator = u'.'; // fixed at start-up, whatever the regional settings say
}

TNumericF::TNumericF(QWidget* parent) : OwnKeysEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(10);
    setText(QStringLiteral("0"));
}

bool TNumericF::passesMask(const QString& text) const {
    QString s = text;
    if (s.isEmpty()) return true;
    if (s.startsWith(u'-')) s.remove(0, 1);
    if (s.startsWith(QLatin1String("00"))) return false;
    if (maskInt_ == 0 && maskZec_ == 0) return true;
    const int maxInt = std::abs(maskInt_);
    const qsizetype sep = s.indexOf(kSeparator);
    if (sep >= 0) {
        const qsizetype p = sep + 1; // counted from 1
        return (maxInt == 0 || p <= maxInt + 1) && s.size() - p <= maskZec_;
    }
    return maxInt == 0 || s.size() <= maxInt;
}

double TNumericF::Value() const {
    QString s = text();
    if (s.startsWith(kSeparator))
        s.prepend(u'0');
    else if (s.startsWith(QLatin1String("-.")))
        s.insert(1, u'0');
    if (s.endsWith(kSeparator)) s.append(u'0');
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    return ok ? v : 0.0;
}

void TNumericF::focusInEvent(QFocusEvent* event) {
    OwnKeysEdit::focusInEvent(event);
    // Later than the click that gave the focus, which would place the caret.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) selectAll();
    });
}

bool TNumericF::editKey(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Delete) return true; // ignored
    if (key == Qt::Key_Backspace) {
        backspace();
        return true;
    }
    // The numeric pad's decimal key types the separator whatever the keyboard layout gives.
    if ((event->modifiers() & Qt::KeypadModifier) && (key == Qt::Key_Comma || key == Qt::Key_Period)) {
        typeChar(kSeparator);
        return true;
    }
    const QString typed = event->text();
    if (typed.size() != 1 || !typed.front().isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    typeChar(typed.front());
    return true;
}

void TNumericF::backspace() {
    if (hasSelectedText()) {
        QString t;
        int caret = 0;
        withoutSelection(t, caret);
        setTextAndCaret(t, caret);
        return;
    }
    const QString t = text();
    const int caret = cursorPosition();
    if (caret == 0) return;
    if (t.size() == 1) {
        setTextAndCaret(QStringLiteral("0"), 1);
        refuse();
        return;
    }
    QString candidate = t;
    candidate.remove(caret - 1, 1);
    if (!passesMask(candidate)) {
        refuse();
        return;
    }
    setTextAndCaret(candidate, caret - 1);
}

void TNumericF::typeChar(QChar c) {
    const bool digit = c >= u'0' && c <= u'9';
    if (!digit && c != u'-' && c != kSeparator) {
        refuse();
        return;
    }
    QString t;
    int caret = 0;
    const bool hadSelection = hasSelectedText();
    withoutSelection(t, caret);
    if (hadSelection) setTextAndCaret(t, caret);

    if (c == kSeparator && maskZec_ == 0) return refuse();
    if ((c == kSeparator || c == u'-') && t.contains(c)) return refuse();
    if (c == u'-') {
        if (maskInt_ > 0) return refuse();
        if (caret == 1 && t.startsWith(u'0')) {
            t.clear();
            caret = 0;
        } else if (caret != 0) {
            return refuse();
        }
    }
    if (t == QLatin1String("0") && (digit || c == u'-')) {
        t.clear();
        caret = 0;
    }
    if (t.startsWith(u'-') && caret == 0) return refuse();
    if (c == u'0') {
        const int start = t.startsWith(u'-') ? 1 : 0;
        const bool afterSeparator = t.left(caret).contains(kSeparator);
        if (caret == start && caret < t.size() && t.at(caret) >= u'1' && t.at(caret) <= u'9' &&
            !afterSeparator)
            return refuse();
    }
    if (t.size() >= maxLength()) return refuse();
    QString candidate = t;
    candidate.insert(caret, c);
    // The separator and the minus are held to the masks too, so no text set by keys breaks them.
    if (!passesMask(candidate)) return refuse();
    setTextAndCaret(candidate, caret + 1);
}
