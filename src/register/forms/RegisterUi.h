// Short forms of the message box, progress window, balloon and log calls the register's forms make.
#pragma once

#include "Recalculation.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace ui {

void ShowError(const QString& title, const QString& text); // error box, OK
void ShowInfo(const QString& title, const QString& text);  // information box, OK
// The warning box with "&Da" and "&Nu" asked before an action that removes data.
bool AskWarningYesNo(const QString& title, const QString& text);
void FieldProblem(const QString& text, QWidget* control);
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

} // namespace ui
