// The register's forms' calls into the shared message box, progress window, balloon and log, and their dialog
// pieces.
#include "RegisterUi.h"

#include "ActionLog.h"
#include "AppContext.h"
#include "ErrorUnit.h"
#include "FieldBalloon.h"
#include "NumericEdit.h"
#include "Unit7.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

void ShowError(const QString& title, const QString& text) {
    TErori::Mesaj(title, text, kMsgError, kBtnOk);
}

void ShowInfo(const QString& title, const QString& text) {
    TErori::Mesaj(title, text, kMsgInfo, kBtnOk);
}

bool AskWarningYesNo(const QString& title, const QString& text) {
    return TErori::Mesaj(title, text, kMsgWarning, kBtnDa | kBtnNu) == kResDa;
}

void FieldProblem(const QString& text, QWidget* control) {
    ShowFieldProblem(text, control);
}

void Log(const QString& text) {
    // The operation itself is done and stays; the clerk learns that the history lacks it.
    AppContext* ctx = AppContext::instance();
    QString error = QStringLiteral("Baza de date nu este deschisa.");
    if (!ctx || !LogAction(*ctx, text, &error))
        ShowError(QStringLiteral("Istoric modificari date"),
                  QStringLiteral("\rOperatia s-a efectuat, dar nu a putut fi notata in istoric.\r") + error);
}

QWidget* ActiveWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

Progress::Progress(const QString& caption) {
    TContor* c = TContor::instance();
    c->Descr->setText(caption);
    c->ShowProgress();
    shown_ = true;
}

Progress::~Progress() {
    hide();
}

void Progress::hide() {
    if (shown_) TContor::instance()->HideProgress();
    shown_ = false;
}

UpdateProgress Progress::callbacks() {
    UpdateProgress p;
    p.start = [](int maximum) { TContor::instance()->Bar->setMaximum(maximum); };
    p.step = [] { TContor::instance()->StepProgress(); };
    return p;
}

void InitDialog(QDialog* dialog, const QString& objectName, const QString& title) {
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
}

QPushButton* IconButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& text,
                        const QString& objectName, int minimumWidth) {
    auto* b = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    if (!objectName.isEmpty()) b->setObjectName(objectName);
    if (minimumWidth > 0) b->setMinimumWidth(minimumWidth);
    return b;
}

std::pair<QPushButton*, QPushButton*> AnswerButtons(QDialog* dialog, const QString& okText,
                                                    const QString& cancelText, int minimumWidth) {
    QPushButton* ok =
        IconButton(dialog, QStyle::SP_DialogApplyButton, okText, QStringLiteral("BitBtn1"), minimumWidth);
    QPushButton* cancel = IconButton(dialog, QStyle::SP_DialogCancelButton, cancelText,
                                     QStringLiteral("BitBtn2"), minimumWidth);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

QLabel* BoldLabel(const QString& text, QWidget* parent, qreal scale) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    if (scale != 1.0) font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

void UseMonthListLook(QComboBox* combo) {
    combo->setMaxVisibleItems(16);
    QFont big = combo->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    combo->setFont(big);
    combo->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("00.00000")) + 60);
}

TNumericEdit* YearEdit(QWidget* parent, const QString& objectName) {
    auto* e = new TNumericEdit(parent);
    e->setObjectName(objectName);
    e->setMaska(9999);
    e->setMaxLength(4);
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(parent->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    return e;
}

TNumericEdit* RequestNumberEdit(QWidget* parent, const QString& objectName) {
    auto* e = new TNumericEdit(parent);
    e->setObjectName(objectName);
    e->setMaska(1111111111);
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(120);
    return e;
}

QDateEdit* DateField(QWidget* parent, const QString& objectName) {
    auto* e = new QDateEdit(parent);
    e->setObjectName(objectName);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    e->setFixedWidth(120);
    return e;
}

QFormLayout* RequestRangeForm(QWidget* first, QWidget* last) {
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("incepand cu cererea nr."), first);
    form->addRow(QStringLiteral("terminand cu cererea nr."), last);
    return form;
}

void LayOutQuestion(QDialog* dialog, QLayout* fields, QLayout* buttons) {
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

QVBoxLayout* HeadedLayout(QDialog* dialog, const QString& heading) {
    QLabel* label = BoldLabel(heading, dialog, 1.2);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addWidget(label);
    layout->addSpacing(4);
    return layout;
}

} // namespace ui
