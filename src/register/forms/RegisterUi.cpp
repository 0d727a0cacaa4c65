// The register's forms' calls into the shared message box, progress window, balloon and log.
#include "RegisterUi.h"

#include "ActionLog.h"
#include "ErrorUnit.h"
#include "FieldBalloon.h"
#include "Unit7.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace ui {

void ShowError(const QString& title, const QString& text)
{
    TErori::Mesaj(title, text, kMsgError, kBtnOk);
}

void ShowInfo(const QString& title, const QString& text)
{
    TErori::Mesaj(title, text, kMsgInfo, kBtnOk);
}

bool AskWarningYesNo(const QString& title, const QString& text)
{
    return TErori::Mesaj(title, text, kMsgWarning, kBtnDa | kBtnNu) == kResDa;
}

void FieldProblem(const QString& text, QWidget* control)
{
    ShowFieldProblem(text, control);
}

void Log(const QString& text)
{
    LogAction(text);
}

QWidget* ActiveWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

Progress::Progress(const QString& caption)
{
    TContor* c = TContor::instance();
    c->Descr->setText(caption);
    c->ShowProgress();
    shown_ = true;
}

Progress::~Progress()
{
    hide();
}

void Progress::hide()
{
    if (shown_)
        TContor::instance()->HideProgress();
    shown_ = false;
}

UpdateProgress Progress::callbacks()
{
    UpdateProgress p;
    p.start = [](int maximum) { TContor::instance()->Bar->setMaximum(maximum); };
    p.step = [] { TContor::instance()->StepProgress(); };
    return p;
}

} // namespace ui
