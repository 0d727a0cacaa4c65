// TNrDispozF: checks the numbering request and numbers the month's decisions with progress.
#include "NrDispozU.h"

#include "FormKeys.h"
#include "Numbering.h"
#include "NumericEdit.h"
#include "RegisterUi.h"
#include "Seams.h"
#include "Unit7.h"

#include "AppContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

TNrDispozF::TNrDispozF(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("NrDispozF"), QStringLiteral("Numerotare Dispozitii"));
    QVBoxLayout* layout = ui::HeadedLayout(this, QStringLiteral("Numeroteaza Dispozitiile la Cereri"));

    NumericEdit1 = ui::RequestNumberEdit(this, QStringLiteral("NumericEdit1"));
    NumericEdit2 = ui::RequestNumberEdit(this, QStringLiteral("NumericEdit2"));
    NumericEdit3 = ui::RequestNumberEdit(this, QStringLiteral("NumericEdit3"));
    DataDisp = ui::DateField(this, QStringLiteral("DataDisp"));
    DataDisp->setDate(Seams::Today());
    DoarDispozitiile = new QComboBox(this);
    DoarDispozitiile->setObjectName(QStringLiteral("DoarDispozitiile"));
    DoarDispozitiile->addItems(DecisionGroupCaptions());
    DoarDispozitiile->setCurrentIndex(0);
    DelDisp = new QCheckBox(QStringLiteral("Sterge numarul de dispozitii la celelalte cereri"), this);
    DelDisp->setObjectName(QStringLiteral("DelDisp"));
    NrFix = new QCheckBox(QStringLiteral("Da acelasi numar de dispozitie la toate cererile"), this);
    NrFix->setObjectName(QStringLiteral("NrFix"));

    QFormLayout* form = ui::RequestRangeForm(NumericEdit1, NumericEdit2);
    form->addRow(QStringLiteral("dispozitii incepand cu numarul"), NumericEdit3);
    form->addRow(QStringLiteral("din data"), DataDisp);
    form->addRow(QStringLiteral("Numeroteaza doar cererile"), DoarDispozitiile);

    std::tie(BitBtn1, BitBtn2) =
        ui::AnswerButtons(this, QStringLiteral("&Numeroteaza"), QStringLiteral("&Renunt"));

    layout->addLayout(form);
    layout->addWidget(DelDisp);
    layout->addWidget(NrFix);
    layout->addSpacing(6);
    layout->addLayout(ui::ButtonRow({BitBtn1, BitBtn2}));

    // Enter moves on; in the date it numbers.
    FormKeys::install(this)->setEnterPresses(DataDisp, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TNrDispozF::B11Click);
    connect(DoarDispozitiile, &QComboBox::activated, this, &TNrDispozF::DoarDispozitiileChange);
}

void TNrDispozF::prepareNumbering(int monthCode) {
    monthCode_ = monthCode;
    for (TNumericEdit* e : {NumericEdit1, NumericEdit2, NumericEdit3})
        e->setInitial(0);
    NumericEdit1->setFocus();
    NumericEdit1->selectAll();
}

void TNrDispozF::ShowNumbering(int monthCode) {
    prepareNumbering(monthCode);
    exec();
}

void TNrDispozF::DoarDispozitiileChange() {
    NrFix->setChecked(DoarDispozitiile->currentIndex() == int(DecisionGroup::Approved));
}

void TNrDispozF::B11Click() {
    NumberingRequest req;
    req.monthCode = monthCode_;
    req.firstRequest = NumericEdit1->Value().wholeLei();
    req.lastRequest = NumericEdit2->Value().wholeLei();
    req.firstDecision = NumericEdit3->Value().wholeLei();
    const std::pair<qint64, TNumericEdit*> zeros[] = {
        {req.firstRequest, NumericEdit1}, {req.lastRequest, NumericEdit2}, {req.firstDecision, NumericEdit3}};
    for (const auto& [value, field] : zeros)
        if (value == 0) {
            ui::FieldProblem(QStringLiteral("Numar incorect!"), field);
            return;
        }
    if (req.lastRequest < req.firstRequest) {
        ui::FieldProblem(QStringLiteral("Intervalul ales este incorect!"), NumericEdit1);
        return;
    }
    req.date = DataDisp->date();
    req.group = DecisionGroup(std::max(0, DoarDispozitiile->currentIndex()));
    req.clearOthers = DelDisp->isChecked();
    req.sameNumber = NrFix->isChecked();
    AppContext* ctx = AppContext::instance();
    if (!ctx) return;
    NumberingResult r;
    {
        ui::Progress progress(QStringLiteral("Renumerotez ..."));
        r = NumberDecisions(
            ctx->db(), req, [](int maximum) { TContor::instance()->Bar->setMaximum(maximum); },
            [] { TContor::instance()->StepProgress(); });
    }
    if (!r.ok) {
        ui::ShowError(QStringLiteral("Numerotare dispozitii"),
                      QStringLiteral("\rNumerotarea s-a oprit dupa %1 cereri.\r").arg(r.numbered) + r.error);
        reject();
        return;
    }
    ui::ShowInfo(QStringLiteral("Numerotare dispozitii"),
                 QStringLiteral("\rDispozitiile au fost numerotate."));
    accept();
}
