// FormKeys: the keyboard conventions every form shares (Enter moves to the next field, Esc closes).
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// One per form. install() binds EnterTab to the form's line edits, combo boxes, check boxes,
// spin boxes and date edits (those present now and whenever the form is shown again) and
// turns on key preview: Esc closes the form (reject() for a dialog). Multi-line text fields keep
// their Enter.
class FormKeys final : public QObject {
    Q_OBJECT
public:
    // Form-specific keys, seen before the common ones (F1, F12 ...); return true when handled.
    using KeyHandler = std::function<bool(QKeyEvent*)>;

    static FormKeys* install(QWidget* form, KeyHandler formKeyDown = {});
    static FormKeys* of(QWidget* form); // nullptr when not installed

    // Binds EnterTab to one more control (one created after the form was shown).
    void bindEnterTab(QWidget* control);
    // Enter on field presses button instead of moving on (last field before the main button).
    void setEnterPresses(QWidget* field, QAbstractButton* button);
    // Turns Esc-closes off (for a form that asks before closing, it handles Esc itself).
    void setEscCloses(bool on) { escCloses_ = on; }

    // Moves the focus from control to the next control of its window in tab order (enabled,
    // visible, taking Tab focus). Returns false when there is none.
    static bool EnterTab(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormKeys(QWidget* form, KeyHandler handler);
    void bindChildren();
    void closeForm();

    QPointer<QWidget> form_;
    KeyHandler handler_;
    QHash<QWidget*, QPointer<QAbstractButton>> enterPresses_;
    bool escCloses_ = true;
};
