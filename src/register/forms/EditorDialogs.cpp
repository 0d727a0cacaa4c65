// The editor dialogs' modal runner with its driver queue, and the letter-case filters of their fields.
#include "EditorDialogs.h"

#include "Seams.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QList>

namespace {

QList<EditorModal::Driver>& drivers() {
    static QList<EditorModal::Driver> queue;
    return queue;
}

void forceCase(QLineEdit* edit, bool upper) {
    if (!edit) return;
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, upper](const QString& text) {
        const QString changed = upper ? text.toUpper() : text.toLower();
        if (changed == text) return;
        const int caret = edit->cursorPosition();
        edit->setText(changed);
        edit->setCursorPosition(caret);
    });
}

} // namespace

namespace EditorModal {

void push(Driver driver) {
    drivers().append(std::move(driver));
}
void clear() {
    drivers().clear();
}
int pending() {
    return int(drivers().size());
}

int run(QDialog* dialog) {
    if (!drivers().isEmpty()) {
        const Driver driver = drivers().takeFirst();
        dialog->setResult(QDialog::Rejected);
        dialog->show();
        driver(dialog);
        if (dialog->isVisible()) dialog->hide();
        return dialog->result();
    }
    if (Seams::scripted()) {
        dialog->setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return dialog->exec();
}

} // namespace EditorModal

void ForceUpperCase(QLineEdit* edit) {
    forceCase(edit, true);
}
void ForceUpperCase(QComboBox* combo) {
    forceCase(combo ? combo->lineEdit() : nullptr, true);
}
void ForceLowerCase(QComboBox* combo) {
    forceCase(combo ? combo->lineEdit() : nullptr, false);
}
