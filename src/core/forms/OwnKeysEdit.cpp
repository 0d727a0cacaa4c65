// Base of the edit controls that edit their own text from the keys instead of ordinary typing.
#include "OwnKeysEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

OwnKeysEdit::OwnKeysEdit(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void OwnKeysEdit::refuse() {
    QApplication::beep();
    emit refused();
}

void OwnKeysEdit::setTextAndCaret(const QString& text, int caret) {
    setText(text);
    setCursorPosition(caret);
}

void OwnKeysEdit::withoutSelection(QString& text, int& caret) const {
    text = this->text();
    caret = cursorPosition();
    if (hasSelectedText()) {
        const int start = selectionStart();
        text.remove(start, selectedText().size());
        caret = start;
    }
}

void OwnKeysEdit::keyPressEvent(QKeyEvent* event) {
    if (editKey(event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->ignore(); // the form moves the focus or closes
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore(); // shortcuts of the form (Alt+letter buttons)
        return;
    }
    event->accept(); // any other key does nothing
}

void OwnKeysEdit::inputMethodEvent(QInputMethodEvent* event) {
    event->ignore();
}

void OwnKeysEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) return; // no selection paste
    QLineEdit::mouseReleaseEvent(event);
}

void OwnKeysEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Copiaza"), this, &QLineEdit::copy);
    copy->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("Selecteaza tot"), this, &QLineEdit::selectAll);
    menu.exec(event->globalPos());
}

int DigitOfKey(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return -1;
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
    return -1;
}
