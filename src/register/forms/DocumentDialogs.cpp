// TListDispF, TAlegeNrDisp and TAlegeCere: the questions asked before decisions and referrals are listed.
#include "DocumentDialogs.h"

#include "AppContext.h"
#include "ComboRoutines.h"
#include "Decisions.h"
#include "FormKeys.h"
#include "IniFile.h"
#include "NumericEdit.h"
#include "RegisterUi.h"
#include "RunContext.h"
#include "Seams.h"
#include "Settings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

TNumericEdit* WholeNumberEdit(QWidget* parent, const QString& name) {
    TNumericEdit* e = ui::RequestNumberEdit(parent, name);
    e->setMaxLength(10);
    return e;
}

// The number typed, truncated to whole units and written back.
qint64 Truncated(TNumericEdit* e) {
    const qint64 n = e->Value().wholeLei();
    e->setText(QString::number(n));
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TListDispF::TListDispF(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("ListDispF"), QStringLiteral("Listare Dispozitii"));
    QVBoxLayout* layout = ui::HeadedLayout(this, QStringLiteral("Listeaza Dispozitiile"));
    Disp0 = WholeNumberEdit(this, QStringLiteral("Disp0"));
    Disp1 = WholeNumberEdit(this, QStringLiteral("Disp1"));
    DataA = ui::DateField(this, QStringLiteral("DataA"));
    const QDate today = Seams::Today();
    DataA->setDate(QDate(today.year(), today.month(), 1).addMonths(1));
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("incepand cu Dispozitia nr."), Disp0);
    form->addRow(QStringLiteral("terminand cu Dispozitia nr."), Disp1);
    form->addRow(QStringLiteral("Ajutorul se acorda incepand cu"), DataA);
    std::tie(BitBtn1, BitBtn2) =
        ui::AnswerButtons(this, QStringLiteral("&Listeaza"), QStringLiteral("&Renunt"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(ui::ButtonRow({BitBtn1, BitBtn2}));
    FormKeys::install(this)->setEnterPresses(DataA, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TListDispF::BitBtn1Click);
}

void TListDispF::prepare() {
    Disp0->setInitial(1);
    Disp1->setInitial(1);
    Disp0->setFocus();
    Disp0->selectAll();
}

bool TListDispF::Ask() {
    prepare();
    return exec() == QDialog::Accepted;
}

void TListDispF::BitBtn1Click() {
    const qint64 first = Truncated(Disp0), last = Truncated(Disp1);
    if (last >= first)
        accept();
    else
        ui::FieldProblem(QStringLiteral("Intervalul ales este incorect!"), Disp0);
}

// ---------------------------------------------------------------------------------------------

TAlegeNrDisp::TAlegeNrDisp(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("AlegeNrDisp"), QStringLiteral("Dispozitie Unica"));
    QVBoxLayout* layout = ui::HeadedLayout(this, QStringLiteral("Listeaza Dispozitie Unica"));
    NrDisp = WholeNumberEdit(this, QStringLiteral("NrDisp"));
    Data0 = ui::DateField(this, QStringLiteral("Data0"));
    Data0->setDate(Seams::Today());
    const auto text = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(320);
        return e;
    };
    Perioada = text("Perioada");
    DataPlatii = text("DataPlatii");
    Tribunal = text("Tribunal");
    Localit = new QComboBox(this);
    Localit->setObjectName(QStringLiteral("Localit"));
    Localit->setMinimumWidth(240);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Numarul Dispozitiei"), NrDisp);
    form->addRow(QStringLiteral("se stabileste incepand cu"), Data0);
    form->addRow(QStringLiteral("pentru perioada"), Perioada);
    form->addRow(QStringLiteral("Data platii"), DataPlatii);
    form->addRow(QStringLiteral("Solutionari la Tribunalul"), Tribunal);
    form->addRow(QStringLiteral("Localitatea"), Localit);
    std::tie(ListB, BitBtn2) =
        ui::AnswerButtons(this, QStringLiteral("&Listeaza"), QStringLiteral("&Renunt"));
    ListB->setObjectName(QStringLiteral("ListB"));
    ListB->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(ui::ButtonRow({ListB, BitBtn2}));
    FormKeys::install(this)->setEnterPresses(Tribunal, ListB);
    connect(ListB, &QPushButton::clicked, this, &TAlegeNrDisp::ListBClick);
}

void TAlegeNrDisp::prepare(int monthCode) {
    const ini::Document doc = ini::load(RunSettingsFiles().shared);
    Perioada->setText(settings::DecisionPeriod.read(doc));
    DataPlatii->setText(settings::DecisionPaymentDate.read(doc));
    Tribunal->setText(settings::DecisionCourt.read(doc));
    Localit->clear();
    Localit->addItem(QLatin1String(kAllLocalities));
    FillComboDistinct(Localit, QStringLiteral("Cereri"), QStringLiteral("LUNACRT=?1"),
                      QStringLiteral("LOCALIT"), {monthCode});
    Localit->setCurrentIndex(0);
    NrDisp->setFocus();
    NrDisp->selectAll();
}

bool TAlegeNrDisp::Ask(int monthCode) {
    prepare(monthCode);
    return exec() == QDialog::Accepted;
}

void TAlegeNrDisp::ListBClick() {
    if (NrDisp->Value().wholeLei() < 1) {
        ui::FieldProblem(QStringLiteral("De emotie, ati uitat sa scrieti numarul de Dispozitie de listat!"),
                         NrDisp);
        return;
    }
    // The three texts are only offered again next time; the documents are made from what the
    // dialog holds now, so a file that cannot be written does not stop them.
    QString ignored;
    (void)ini::update(
        RunSettingsFiles().shared,
        [this](ini::Document& doc) {
            settings::DecisionPeriod.write(doc, Perioada->text());
            settings::DecisionPaymentDate.write(doc, DataPlatii->text());
            settings::DecisionCourt.write(doc, Tribunal->text());
            return true;
        },
        &ignored);
    accept();
}

// ---------------------------------------------------------------------------------------------

TAlegeCere::TAlegeCere(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("AlegeCere"), QStringLiteral("Referate"));
    QVBoxLayout* layout = ui::HeadedLayout(this, QStringLiteral("Listeaza Referatele"));
    Cere0 = WholeNumberEdit(this, QStringLiteral("Cere0"));
    Cere1 = WholeNumberEdit(this, QStringLiteral("Cere1"));
    auto* panel = new QGroupBox(QStringLiteral("Numerotare Referate"), this);
    NumCerere = new QRadioButton(QStringLiteral("Acelasi numar cu cererea"), panel);
    NumCerere->setObjectName(QStringLiteral("NumCerere"));
    NumNoua = new QRadioButton(QStringLiteral("Numere incepand cu"), panel);
    NumNoua->setObjectName(QStringLiteral("NumNoua"));
    NumCerere->setChecked(true);
    Nr0 = WholeNumberEdit(panel, QStringLiteral("Nr0"));
    Nr0->setInitial(1);
    auto* p = new QVBoxLayout(panel);
    p->addWidget(NumCerere);
    auto* row = new QHBoxLayout;
    row->addWidget(NumNoua);
    row->addWidget(Nr0);
    row->addStretch(1);
    p->addLayout(row);
    Nr0->setEnabled(false);
    connect(NumNoua, &QRadioButton::toggled, Nr0, &QWidget::setEnabled);
    QFormLayout* form = ui::RequestRangeForm(Cere0, Cere1);
    std::tie(BitBtn1, BitBtn2) =
        ui::AnswerButtons(this, QStringLiteral("&Listeaza"), QStringLiteral("&Renunt"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    layout->addLayout(form);
    layout->addWidget(panel);
    layout->addSpacing(6);
    layout->addLayout(ui::ButtonRow({BitBtn1, BitBtn2}));
    FormKeys::install(this)->setEnterPresses(Cere1, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TAlegeCere::BitBtn1Click);
}

bool TAlegeCere::Ask() {
    Cere0->setFocus();
    Cere0->selectAll();
    return exec() == QDialog::Accepted;
}

void TAlegeCere::BitBtn1Click() {
    if (NumNoua->isChecked() && Nr0->Value().wholeLei() < 1) {
        ui::FieldProblem(QStringLiteral("Numar incorect!"), Nr0);
        return;
    }
    if (Cere1->Value().wholeLei() < Cere0->Value().wholeLei()) {
        ui::FieldProblem(QStringLiteral("Interval incorect!"), Cere0);
        return;
    }
    accept();
}
