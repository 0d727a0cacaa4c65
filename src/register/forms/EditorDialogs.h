// Shared pieces of the application editor's dialogs: running them modally (with a test seam) and letter case.
#pragma once

#include <functional>

class QComboBox;
class QDialog;
class QLineEdit;

namespace EditorModal {

// Plays the operator's part in the next dialog instead of a real modal run: it fills the
// fields and presses the buttons. Drivers are taken in the order they were pushed.
using Driver = std::function<void(QDialog* dialog)>;
void push(Driver driver);
void clear();
int pending();

// exec() in a normal run. With a driver waiting: the dialog is shown, the driver plays, the
// dialog is hidden and its result returned. In scripted mode (Seams) without a driver the
// dialog is cancelled (QDialog::Rejected) without being shown.
int run(QDialog* dialog);

} // namespace EditorModal

// Everything typed into the edit becomes capitals (or small letters), the caret staying in place.
void ForceUpperCase(QLineEdit* edit);
void ForceUpperCase(QComboBox* editableCombo);
void ForceLowerCase(QComboBox* editableCombo);
