// TSelSupliment: the supplement contract dialog with its checks, duplicate warning and removal.
#include "SelSuplimentU.h"

#include "ApplicationChecks.h"
#include "EditorDialogs.h"
#include "RegisterUi.h"

#include "AppContext.h"
#include "CNPEdit.h"
#include "ComboRoutines.h"
#include "ErrorUnit.h"
#include "FormKeys.h"
#include "TextRoutines.h"
#include "Validators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TSelSupliment::TSelSupliment(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelSupliment"));
    setWindowTitle(QStringLiteral("Date Supliment"));
    setModal(true);

    TitluC = new QLabel(this);
    TitluC->setObjectName(QStringLiteral("TitluC"));
    QFont big = TitluC->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    TitluC->setFont(big);
    TitluC->setAlignment(Qt::AlignCenter);

    auto* holder = new QGroupBox(QStringLiteral("Titular de Contract"), this);
    Titular = new QLineEdit(holder);
    Titular->setObjectName(QStringLiteral("Titular"));
    Titular->setMaxLength(32);
    ForceUpperCase(Titular);
    CNP = new TCNPEdit(holder);
    CNP->setObjectName(QStringLiteral("CNP"));
    CNP->setAcceptGol(false);
    CNP->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 16);
    auto* holderGrid = new QGridLayout(holder);
    holderGrid->addWidget(new QLabel(QStringLiteral("Numele si prenumele"), holder), 0, 0);
    holderGrid->addWidget(Titular, 0, 1);
    holderGrid->addWidget(new QLabel(QStringLiteral("C.N.P."), holder), 1, 0);
    holderGrid->addWidget(CNP, 1, 1, Qt::AlignLeft);
    holderGrid->setColumnStretch(1, 1);

    auto* contract = new QGroupBox(QStringLiteral("Contract"), this);
    Furnizor = new QComboBox(contract);
    Furnizor->setObjectName(QStringLiteral("Furnizor"));
    Furnizor->setEditable(true);
    Furnizor->setInsertPolicy(QComboBox::NoInsert);
    Furnizor->lineEdit()->setMaxLength(60);
    ForceUpperCase(Furnizor);
    CodClient = new QLineEdit(contract);
    CodClient->setObjectName(QStringLiteral("CodClient"));
    CodClient->setMaxLength(40);
    ForceUpperCase(CodClient);
    POD = new QLineEdit(contract);
    POD->setObjectName(QStringLiteral("POD"));
    POD->setMaxLength(40);
    ForceUpperCase(POD);
    PODL = new QLabel(QStringLiteral("CLC (POD)"), contract);
    auto* contractGrid = new QGridLayout(contract);
    contractGrid->addWidget(new QLabel(QStringLiteral("Denumire Furnizor"), contract), 0, 0);
    contractGrid->addWidget(Furnizor, 0, 1);
    contractGrid->addWidget(new QLabel(QStringLiteral("Cod furnizor/client"), contract), 1, 0);
    contractGrid->addWidget(CodClient, 1, 1);
    contractGrid->addWidget(PODL, 2, 0);
    contractGrid->addWidget(POD, 2, 1);
    contractGrid->setColumnStretch(1, 1);

    SingPanel = new QWidget(this);
    Singura = new QCheckBox(QStringLiteral("Este Singura sursa de energie din locuinta"), SingPanel);
    Singura->setObjectName(QStringLiteral("Singura"));
    auto* singLayout = new QHBoxLayout(SingPanel);
    singLayout->setContentsMargins(4, 0, 0, 0);
    singLayout->addWidget(Singura);

    MemoBut = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                              QStringLiteral("&Memoreaza"), this);
    MemoBut->setObjectName(QStringLiteral("MemoBut"));
    DelBut = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("&Sterge"), this);
    DelBut->setObjectName(QStringLiteral("DelBut"));
    CloseBut = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                               QStringLiteral("&Renunt"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));
    for (QPushButton* b : {MemoBut, DelBut, CloseBut}) {
        b->setMinimumWidth(104);
        b->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DelBut);
    buttons->addStretch(1);
    buttons->addWidget(MemoBut);
    buttons->addWidget(CloseBut);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(TitluC);
    layout->addWidget(holder);
    layout->addWidget(contract);
    layout->addWidget(SingPanel);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    setTabOrder(Titular, CNP);
    setTabOrder(CNP, Furnizor);
    setTabOrder(Furnizor, CodClient);
    setTabOrder(CodClient, POD);
    setTabOrder(POD, Singura);
    setTabOrder(Singura, MemoBut);
    setTabOrder(MemoBut, CloseBut);
    setTabOrder(CloseBut, DelBut);

    FormKeys::install(this);
    connect(MemoBut, &QPushButton::clicked, this, &TSelSupliment::MemoButClick);
    connect(DelBut, &QPushButton::clicked, this, &TSelSupliment::DelButClick);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelSupliment::PrepareSupplement(QChar kind) {
    kind_ = kind == u'T' ? u'T' : u'E';
    POD->clear();
    CodClient->clear();
    Titular->clear();
    CNP->clear();
    Furnizor->clear();
    FillComboDistinct(Furnizor, QStringLiteral("Cereri"), {},
                      kind_ == u'T' ? QStringLiteral("FURNT") : QStringLiteral("FURNE"));
    Furnizor->setEditText(QString());
    const bool electric = kind_ == u'E';
    POD->setVisible(electric);
    PODL->setVisible(electric);
    SingPanel->setVisible(electric);
    Singura->setChecked(false);
    adjustSize();
}

void TSelSupliment::setSearch(int monthCode, qint64 excludeNrcrt) {
    monthCode_ = monthCode;
    excludeNrcrt_ = excludeNrcrt;
}

TSelSupliment::Result TSelSupliment::ShowSupplement(const QString& title) {
    TitluC->setText(title);
    DelBut->setEnabled(!Furnizor->currentText().trimmed().isEmpty());
    MemoBut->setEnabled(true);
    Titular->setFocus();
    const int r = EditorModal::run(this);
    return r == Accepted ? Accepted : r == Removed ? Removed : Cancelled;
}

void TSelSupliment::MemoButClick() {
    Titular->setText(CleanText(Titular->text()));
    Furnizor->setEditText(CleanText(Furnizor->currentText()));
    CodClient->setText(CleanText(CodClient->text()));
    POD->setText(CleanText(POD->text()));
    const bool electric = kind_ == u'E';
    if (Titular->text().isEmpty()) {
        ui::FieldProblem(QStringLiteral("Lipseste Titularul de contract!"), Titular);
        return;
    }
    if (!CNP->Corect()) {
        ui::FieldProblem(QStringLiteral("CNP incorect!"), CNP);
        return;
    }
    if (Furnizor->currentText().isEmpty()) {
        ui::FieldProblem(QStringLiteral("Lipseste Furnizorul!"), Furnizor);
        return;
    }
    // A thermal contract needs a client code too, however short, to be searched for duplicates.
    if ((electric && CodClient->text().size() < 3) || CodClient->text().isEmpty()) {
        ui::FieldProblem(QStringLiteral("Lipseste Codul de Client!"), CodClient);
        return;
    }
    AppContext* ctx = AppContext::instance();
    if (ctx) {
        MemoBut->setEnabled(false);
        QString error;
        const auto duplicate =
            FindContractDuplicate(ctx->db(), kind_, monthCode_, excludeNrcrt_, Furnizor->currentText(),
                                  CodClient->text(), electric ? POD->text() : QString(), &error);
        bool goOn = true;
        // A search that failed proves nothing: the contract is not accepted unchecked.
        if (!error.isEmpty()) {
            ui::ShowError(QStringLiteral("Verificare Coduri"),
                          QStringLiteral("\rCodurile nu s-au putut cauta in luna de lucru.\r") + error);
            goOn = false;
        } else if (duplicate)
            goOn = TErori::Mesaj(QStringLiteral("Verificare Coduri"), ContractDuplicateText(*duplicate),
                                 kMsgWarning, kBtnDa | kBtnNu) == kResDa;
        MemoBut->setEnabled(true);
        if (!goOn) return;
    }
    done(Accepted);
}

void TSelSupliment::DelButClick() {
    if (TErori::Mesaj(QStringLiteral("Stergere Supliment"),
                      QStringLiteral("\rDoriti sa stergeti suplimentul?"), kMsgConfirm,
                      kBtnDa | kBtnNu) == kResDa)
        done(Removed);
}
