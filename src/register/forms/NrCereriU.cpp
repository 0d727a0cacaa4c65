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
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

TNrCereriF::TNrCereriF(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("NrCereriF"), QStringLiteral("Cereri"));
    QVBoxLayout* layout = ui::HeadedLayout(this, QStringLiteral("Pune data la cereri"));

    NumericEdit1 = ui::RequestNumberEdit(this, QStringLiteral("NumericEdit1"));
    NumericEdit2 = ui::RequestNumberEdit(this, QStringLiteral("NumericEdit2"));
    DataX = ui::DateField(this, QStringLiteral("DataX"));

    QFormLayout* form = ui::RequestRangeForm(NumericEdit1, NumericEdit2);
    form->addRow(QStringLiteral("data de pus"), DataX);

    std::tie(BitBtn1, BitBtn2) =
        ui::AnswerButtons(this, QStringLiteral("&Pune Data"), QStringLiteral("&Renunt"));

    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(ui::ButtonRow({BitBtn1, BitBtn2}));

    FormKeys::install(this)->setEnterPresses(DataX, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TNrCereriF::BitBtn1Click);
}

void TNrCereriF::prepare(int monthCode) {
    monthCode_ = monthCode;
    NumericEdit1->setInitial(0);
    NumericEdit2->setInitial(0);
    DataX->setDate(Seams::Today());
    NumericEdit1->setFocus();
    NumericEdit1->selectAll();
}

bool TNrCereriF::ShowDates(int monthCode) {
    prepare(monthCode);
    return exec() == QDialog::Accepted;
}

void TNrCereriF::BitBtn1Click() {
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
