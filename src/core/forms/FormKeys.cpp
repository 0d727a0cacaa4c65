// FormKeys: Enter-to-next-field, Enter-presses-button and Esc-closes for every form.
#include "FormKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace {
const char* const kProperty = "termivaFormKeys";

bool takesEnterTab(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w);
}

bool isEnter(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}
} // namespace

FormKeys::FormKeys(QWidget* form, KeyHandler handler)
    : QObject(form), form_(form), handler_(std::move(handler)) {}

FormKeys* FormKeys::install(QWidget* form, KeyHandler formKeyDown) {
    if (FormKeys* existing = of(form)) {
        if (formKeyDown) existing->handler_ = std::move(formKeyDown);
        return existing;
    }
    auto* keys = new FormKeys(form, std::move(formKeyDown));
    form->setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(keys)));
    form->installEventFilter(keys);
    keys->bindChildren();
    return keys;
}

FormKeys* FormKeys::of(QWidget* form) {
    return form ? qobject_cast<FormKeys*>(form->property(kProperty).value<QObject*>()) : nullptr;
}

void FormKeys::bindChildren() {
    if (!form_) return;
    const auto children = form_->findChildren<QWidget*>();
    for (QWidget* w : children) {
        // A spin box's or combo's inner line edit sends its keys through the outer control.
        if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                                            qobject_cast<QComboBox*>(w->parentWidget())))
            continue;
        if (takesEnterTab(w)) w->installEventFilter(this);
    }
}

void FormKeys::bindEnterTab(QWidget* control) {
    if (control) control->installEventFilter(this);
}

void FormKeys::setEnterPresses(QWidget* field, QAbstractButton* button) {
    if (!field) return;
    bindEnterTab(field);
    enterPresses_.insert(field, button);
}

bool FormKeys::EnterTab(QWidget* control) {
    if (!control) return false;
    QWidget* window = control->window();
    for (QWidget* w = control->nextInFocusChain(); w && w != control; w = w->nextInFocusChain()) {
        if (w->window() != window) continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isEnabled() || !w->isVisibleTo(window) ||
            w->focusProxy())
            continue;
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

void FormKeys::closeForm() {
    if (!form_) return;
    if (auto* dialog = qobject_cast<QDialog*>(form_.data()))
        dialog->reject();
    else
        form_->close();
}

bool FormKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && event->type() == QEvent::Show)
        bindChildren(); // controls added since the last showing
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Key preview: the form's own keys first, whichever control has the focus.
    if (handler_ && handler_(key)) return true;
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && escCloses_) {
        if (auto* combo = qobject_cast<QComboBox*>(watched);
            combo && combo->view() && combo->view()->isVisible())
            return false; // Esc first closes an open list
        closeForm();
        return true;
    }
    if (watched != form_ && isEnter(key)) {
        auto* w = static_cast<QWidget*>(watched);
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->view() && combo->view()->isVisible())
            return false; // Enter picks the item of an open list
        if (auto it = enterPresses_.find(w); it != enterPresses_.end() && it.value()) {
            it.value()->click();
            return true;
        }
        EnterTab(w);
        return true; // swallowed: no beep, no default button
    }
    return false;
}
