// TNrCereriF: checks the range of request numbers and dates the month's requests in it.
#include "NrCereriU.h"

#include "ApplicationsList.h"
#include "FormKeys.h"
#include "NumericEdit.h"
#include "RegisterUi.h"
#include "Seams.h"

#include "AppContext.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TNrCereriF::TNrCereriF(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NrCereriF"));
    setWindowTitle(QStringLiteral("Cereri"));
    setModal(true);
    auto* heading = new QLabel(QStringLiteral("Pune data la cereri"), this);
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    heading->setFont(big);

    auto numeric = [this](const QString& name) {
        auto* e = new TNumericEdit(this);
        e->setObjectName(name);
        e->setMaska(1111111111);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(120);
        return e;
    };
    NumericEdit1 = numeric(QStringLiteral("NumericEdit1"));
    NumericEdit2 = numeric(QStringLiteral("NumericEdit2"));
    DataX = new QDateEdit(this);
    DataX->setObjectName(QStringLiteral("DataX"));
    DataX->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DataX->setCalendarPopup(true);
    DataX->setFixedWidth(120);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("incepand cu cererea nr."), NumericEdit1);
    form->addRow(QStringLiteral("terminand cu cererea nr."), NumericEdit2);
    form->addRow(QStringLiteral("data de pus"), DataX);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                              QStringLiteral("&Pune Data"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("&Renunt"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addWidget(heading);
    layout->addSpacing(4);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    FormKeys::install(this)->setEnterPresses(DataX, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TNrCereriF::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TNrCereriF::prepare(int monthCode)
{
    monthCode_ = monthCode;
    NumericEdit1->setInitial(0);
    NumericEdit2->setInitial(0);
    DataX->setDate(Seams::Today());
    NumericEdit1->setFocus();
    NumericEdit1->selectAll();
}

bool TNrCereriF::ShowDates(int monthCode)
{
    prepare(monthCode);
    return exec() == QDialog::Accepted;
}

void TNrCereriF::BitBtn1Click()
{
    const qint64 first = NumericEdit1->Value().wholeLei();
    const qint64 last = NumericEdit2->Value().wholeLei();
    if (first == 0) {
        ui::FieldProblem(QStringLiteral("Numar incorect!"), NumericEdit1);
        return;
    }
    if (last == 0) {
        ui::FieldProblem(QStringLiteral("Numar incorect!"), NumericEdit2);
        return;
    }
    if (last < first) {
        ui::FieldProblem(QStringLiteral("Intervalul ales este incorect!"), NumericEdit1);
        return;
    }
    AppContext* ctx = AppContext::instance();
    QString error;
    if (!ctx || SetRequestDates(ctx->db(), monthCode_, first, last, DataX->date(), &error) < 0) {
        ui::ShowError(QStringLiteral("Cereri"),
                      QStringLiteral("\rData cererilor nu s-a putut modifica.\r") + error);
        return;
    }
    ui::ShowInfo(QStringLiteral("Cereri"), QStringLiteral("Cererilor specificate li s-a setat data."));
    accept();
}
