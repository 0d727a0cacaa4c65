// Base of the edit controls that edit their own text from the keys instead of ordinary typing.
#pragma once

#include <QLineEdit>

class QKeyEvent;

// The text changes only through editKey(); paste, drops, input methods and the middle-button
// paste are shut off. Caret movement, selection, copy and the keys a form handles (Tab, Enter,
// Esc) behave as in any edit.
class OwnKeysEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit OwnKeysEdit(QWidget* parent = nullptr);

signals:
    // A typed key was refused (the control also beeps).
    void refused();

protected:
    // Handles an editing key; returns false when the key is not an editing key of this control.
    virtual bool editKey(QKeyEvent* event) = 0;
    void refuse();

    // Replaces the text and places the caret, the way every key of these controls ends.
    void setTextAndCaret(const QString& text, int caret);
    // The text with the selection taken out, and the caret where the selection began.
    void withoutSelection(QString& text, int& caret) const;

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// Index of a digit key 0..9 (main row or numeric pad) without Ctrl or Alt, else -1.
int DigitOfKey(const QKeyEvent* event);
