// Short forms of the message box, progress window, balloon and log calls the register's forms make,
// and the pieces their small dialogs are built from.
#pragma once

#include "Recalculation.h"

#include <QPointer>
#include <QString>
#include <QStyle>

#include <initializer_list>
#include <utility>

class QComboBox;
class QDateEdit;
class QDialog;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TNumericEdit;

namespace ui {

void ShowError(const QString& title, const QString& text); // error box, OK
void ShowInfo(const QString& title, const QString& text);  // information box, OK
// The warning box with "&Da" and "&Nu" asked before an action that removes data.
bool AskWarningYesNo(const QString& title, const QString& text);
void FieldProblem(const QString& text, QWidget* control);
// Appends the log line; when it cannot be written the clerk is told (the operation stays done).
void Log(const QString& text);
QWidget* ActiveWindow();

// The progress window for one operation: shown with its caption on construction, hidden on
// destruction (every exit path). callbacks() feeds it from an update's progress reports.
class Progress {
public:
    explicit Progress(const QString& caption);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    UpdateProgress callbacks();
    void hide();

private:
    bool shown_ = false;
};

// Object name, caption and modality of a dialog.
void InitDialog(QDialog* dialog, const QString& objectName, const QString& title);
// A push button with a style icon; no object name when none is given, the style's width when
// minimumWidth is 0.
QPushButton* IconButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& text,
                        const QString& objectName = {}, int minimumWidth = 0);
// The answer pair of a question dialog, created in this order: BitBtn1 with the apply icon and
// BitBtn2 with the cancel icon, which rejects the dialog.
std::pair<QPushButton*, QPushButton*> AnswerButtons(QDialog* dialog, const QString& okText,
                                                    const QString& cancelText, int minimumWidth = 0);
// The buttons in one row, pushed to the right.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);
// A bold caption, its font scaled by `scale`.
QLabel* BoldLabel(const QString& text, QWidget* parent, qreal scale = 1.0);
// The month list's look: large bold labels, 16 shown, wide enough for "00.00000".
void UseMonthListLook(QComboBox* combo);
// A four-digit year field, right-aligned, sized by the parent's font.
TNumericEdit* YearEdit(QWidget* parent, const QString& objectName);
// A request or decision number field, right-aligned, 120 pixels wide.
TNumericEdit* RequestNumberEdit(QWidget* parent, const QString& objectName);
// A dd.MM.yyyy date field with the calendar, 120 pixels wide.
QDateEdit* DateField(QWidget* parent, const QString& objectName);
// The form of a range of requests: "incepand cu cererea nr." and "terminand cu cererea nr.".
QFormLayout* RequestRangeForm(QWidget* first, QWidget* last);
// A question dialog's layout: its fields over its buttons.
void LayOutQuestion(QDialog* dialog, QLayout* fields, QLayout* buttons);
// The layout of a dialog under a large bold heading; the caller adds the rest.
QVBoxLayout* HeadedLayout(QDialog* dialog, const QString& heading);

} // namespace ui
