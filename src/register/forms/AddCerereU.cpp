// TAddCerereF: the application editor's controls, recall, checks, members and supplements.
#include "AddCerereU.h"

#include "AddMembruU.h"
#include "ApplicationChecks.h"
#include "EditorDialogs.h"
#include "Entitlement.h"
#include "Members.h"
#include "RegisterUi.h"
#include "RunContext.h"
#include "SelSuplimentU.h"
#include "WorkingMonths.h"

#include "AppContext.h"
#include "CNPEdit.h"
#include "ComboRoutines.h"
#include "Counters.h"
#include "Database.h"
#include "ErrorUnit.h"
#include "FileRoutines.h"
#include "FormKeys.h"
#include "Months.h"
#include "NumarF.h"
#include "Seams.h"
#include "Settings.h"
#include "Tables.h"
#include "TextRoutines.h"
#include "Validators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QStringList kStatuses{QStringLiteral("APROBAT"), QStringLiteral("MODIFICAT"), QStringLiteral("INCETAT"),
                            QStringLiteral("RESPINS")};

sql::Database* database() {
    AppContext* ctx = AppContext::instance();
    return ctx ? &ctx->db() : nullptr;
}

QString reasonsPath() {
    AppContext* ctx = AppContext::instance();
    return ctx ? ctx->programFolder + QStringLiteral("/Motive.lst") : QString();
}

QString amountText(Money m) {
    return QString::number(RoundHalfUp(m.toDouble()));
}

TNumericF* numberEdit(QWidget* parent, const char* name, int digits, int decimals) {
    auto* e = new TNumericF(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaskInt(digits);
    e->setMaskZec(decimals);
    e->setMaxLength(digits + (decimals > 0 ? decimals + 1 : 0));
    const QString sample =
        QString(digits, u'0') + (decimals > 0 ? u'.' + QString(decimals, u'0') : QString());
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(sample) + 18);
    return e;
}

QLineEdit* textEdit(QWidget* parent, const char* name, int maxLength, bool upper = true) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    if (upper) ForceUpperCase(e);
    return e;
}

QComboBox* listEdit(QWidget* parent, const char* name, int maxLength) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(maxLength);
    return c;
}

TCNPEdit* cnpEdit(QWidget* parent, const char* name) {
    auto* e = new TCNPEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 18);
    return e;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    for (QWidget* w : widgets)
        h->addWidget(w);
    if (stretch) h->addStretch(1);
    return h;
}

QGridLayout* grid(QGroupBox* box) {
    auto* g = new QGridLayout(box);
    g->setContentsMargins(10, 8, 10, 8);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(5);
    g->setColumnStretch(1, 1);
    return g;
}

} // namespace

TAddCerereF::TAddCerereF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddCerereF"));
    setWindowTitle(QStringLiteral("Adaugare Cerere"));
    setModal(true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    QWidget* applicant = buildApplicant();
    QWidget* home = buildHome();
    QWidget* gas = buildGas();
    QWidget* decision = buildDecision();
    QWidget* aids = buildAids();
    QWidget* risk = buildRisk();
    QWidget* membersBox = buildMembers();

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                              QStringLiteral("&Memoreaza"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Renunt"),
                              this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setMinimumSize(120, 32);
        b->setAutoDefault(false);
    }

    auto* left = new QVBoxLayout;
    left->addWidget(applicant);
    left->addWidget(home);
    left->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(gas);
    middle->addWidget(decision);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(aids);
    right->addWidget(risk);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addLayout(left, 10);
    top->addLayout(middle, 10);
    top->addLayout(right, 9);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addWidget(membersBox, 1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addLayout(bottom, 1);

    // The order a clerk fills a paper application in.
    const QList<QWidget*> order{CNPSol,    SubSemn,     Nr_Cere,  NewNo,     DataCereD,  LunaDec, AnulDec,
                                Nr_Luni,   Localit,     Adresa,   NrMembri,  VenitTotal, L416,    ASF,
                                TitG,      CNPG,        Furnizor, CodClient, POD,        StatutD, CuModif,
                                MotivC,    CuAjut,      SupG,     SupL,      SupTB,      SubEB,   StCiv,
                                SitScol,   SitProf,     NrCam,    Asig,      Copii14,    Copii18, Cont,
                                SMDBGrid2, Actualizare, BitBtn3,  BitBtn4,   BitBtn5,    BitBtn1, BitBtn2};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    FormKeys::install(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TAddCerereF::B11Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(CNPSol, &QLineEdit::textChanged, this, &TAddCerereF::CNPSolChange);
    connect(SubSemn, &QLineEdit::textEdited, this, &TAddCerereF::SubSemnChange);
    connect(StatutD, &QComboBox::currentIndexChanged, this, &TAddCerereF::StatutDChange);
    connect(Cont, &QLineEdit::textChanged, this, &TAddCerereF::ContChange);
    connect(SupL, &QCheckBox::clicked, this, &TAddCerereF::SupLClick);
    connect(SupG, &QCheckBox::clicked, this, &TAddCerereF::SupGClick);
    connect(SupTB, &QPushButton::clicked, this, &TAddCerereF::SupTBClick);
    connect(SubEB, &QPushButton::clicked, this, &TAddCerereF::SubEBClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TAddCerereF::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TAddCerereF::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TAddCerereF::BitBtn5Click);
    connect(Actualizare, &QCheckBox::clicked, this, &TAddCerereF::ActualizareClick);
    connect(SMDBGrid2, &QTableWidget::cellDoubleClicked, this, &TAddCerereF::BitBtn4Click);

    // FormCreate.
    DataCereD->setDate(Seams::Today());
    LunaDec->setCurrentIndex(0);
    AnulDec->setText(QString::number(Seams::Today().year()));
    StatutD->setCurrentIndex(0);
    StatutDChange();
    ContChange();
    showAmounts();
}

TAddCerereF::~TAddCerereF() {
    if (!memberTable_.isEmpty() && memberTable_ != QLatin1String("Oameni"))
        if (sql::Database* db = database()) db->detach(memberTable_);
}

TAddCerereF* TAddCerereF::instance() {
    static QPointer<TAddCerereF> form;
    if (!form) form = new TAddCerereF;
    return form;
}

QWidget* TAddCerereF::buildApplicant() {
    auto* box = new QGroupBox(QStringLiteral("Solicitant si cerere"), this);
    CNPSol = cnpEdit(box, "CNPSol");
    SubSemn = textEdit(box, "SubSemn", 32);
    Nr_Cere = numberEdit(box, "Nr_Cere", 10, 0);
    NewNo = new QCheckBox(QStringLiteral("numerotare noua"), box);
    NewNo->setObjectName(QStringLiteral("NewNo"));
    NewNo->setToolTip(QStringLiteral("Nu prelua numarul cererii anterioare a solicitantului"));
    DataCereD = new QDateEdit(box);
    DataCereD->setObjectName(QStringLiteral("DataCereD"));
    DataCereD->setCalendarPopup(true);
    DataCereD->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    LunaDec = new QComboBox(box);
    LunaDec->setObjectName(QStringLiteral("LunaDec"));
    for (int m = 1; m <= 12; ++m)
        LunaDec->addItem(QStringLiteral("%1").arg(m, 2, 10, QChar(u'0')));
    AnulDec = numberEdit(box, "AnulDec", 4, 0);
    Nr_Luni = numberEdit(box, "Nr_Luni", 2, 0);

    auto* g = grid(box);
    g->addWidget(caption(QStringLiteral("CNP Solicitant"), box), 0, 0);
    g->addWidget(CNPSol, 0, 1, Qt::AlignLeft);
    g->addWidget(caption(QStringLiteral("Nume si prenume Solicitant"), box), 1, 0);
    g->addWidget(SubSemn, 1, 1);
    g->addWidget(caption(QStringLiteral("Cererea numarul"), box), 2, 0);
    g->addLayout(row({Nr_Cere, NewNo}), 2, 1);
    g->addWidget(caption(QStringLiteral("din data"), box), 3, 0);
    g->addWidget(DataCereD, 3, 1, Qt::AlignLeft);
    g->addWidget(caption(QStringLiteral("Ajutorul se acorda incepand cu luna"), box), 4, 0);
    g->addLayout(row({LunaDec, new QLabel(QStringLiteral("anul"), box), AnulDec}), 4, 1);
    g->addWidget(caption(QStringLiteral("Pe o perioada de"), box), 5, 0);
    g->addLayout(row({Nr_Luni, new QLabel(QStringLiteral("luni"), box)}), 5, 1);
    return box;
}

QWidget* TAddCerereF::buildHome() {
    auto* box = new QGroupBox(QStringLiteral("Locuinta si familia"), this);
    Localit = listEdit(box, "Localit", 60);
    ForceUpperCase(Localit);
    Adresa = textEdit(box, "Adresa", 60);
    NrMembri = numberEdit(box, "NrMembri", 4, 0);
    VenitTotal = numberEdit(box, "VenitTotal", 10, 2);
    L416 = new QCheckBox(QStringLiteral("Ajutor de incluziune"), box);
    L416->setObjectName(QStringLiteral("L416"));
    ASF = new QCheckBox(QStringLiteral("Ajutor pentru Sustinerea Familiei"), box);
    ASF->setObjectName(QStringLiteral("ASF"));

    auto* g = grid(box);
    g->addWidget(caption(QStringLiteral("Localitatea"), box), 0, 0);
    g->addWidget(Localit, 0, 1);
    g->addWidget(caption(QStringLiteral("Adresa"), box), 1, 0);
    g->addWidget(Adresa, 1, 1);
    g->addWidget(caption(QStringLiteral("Numar de membri"), box), 2, 0);
    g->addWidget(NrMembri, 2, 1, Qt::AlignLeft);
    g->addWidget(caption(QStringLiteral("Venit total"), box), 3, 0);
    g->addLayout(row({VenitTotal, new QLabel(QStringLiteral("lei"), box)}), 3, 1);
    g->addWidget(L416, 4, 1);
    g->addWidget(ASF, 5, 1);
    return box;
}

QWidget* TAddCerereF::buildGas() {
    auto* box = new QGroupBox(QStringLiteral("Titularul contractului de gaze naturale"), this);
    TitG = textEdit(box, "TitG", 32);
    CNPG = cnpEdit(box, "CNPG");
    Furnizor = listEdit(box, "Furnizor", 60);
    ForceUpperCase(Furnizor);
    CodClient = textEdit(box, "CodClient", 20);
    POD = textEdit(box, "POD", 20);

    auto* g = grid(box);
    g->addWidget(caption(QStringLiteral("Nume si prenume Titular"), box), 0, 0);
    g->addWidget(TitG, 0, 1);
    g->addWidget(caption(QStringLiteral("CNP Titular"), box), 1, 0);
    g->addWidget(CNPG, 1, 1, Qt::AlignLeft);
    g->addWidget(caption(QStringLiteral("Denumire Furnizor"), box), 2, 0);
    g->addWidget(Furnizor, 2, 1);
    g->addWidget(caption(QStringLiteral("Cod furnizor/client"), box), 3, 0);
    g->addWidget(CodClient, 3, 1);
    g->addWidget(caption(QStringLiteral("CLC (POD)"), box), 4, 0);
    g->addWidget(POD, 4, 1);
    return box;
}

QWidget* TAddCerereF::buildDecision() {
    auto* box = new QGroupBox(QStringLiteral("Dispozitia"), this);
    StatutD = new QComboBox(box);
    StatutD->setObjectName(QStringLiteral("StatutD"));
    StatutD->addItems(kStatuses);
    CuModifPanel = new QWidget(box);
    CuModif = new QCheckBox(QStringLiteral("cu modificare"), CuModifPanel);
    CuModif->setObjectName(QStringLiteral("CuModif"));
    auto* panel = new QHBoxLayout(CuModifPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(CuModif);
    MotivL = caption(QStringLiteral("motivul respingerii"), box);
    MotivC = listEdit(box, "MotivC", 80);

    // The reason's row keeps its place while hidden, so the form does not jump when the status changes.
    for (QWidget* w : {static_cast<QWidget*>(MotivL), static_cast<QWidget*>(MotivC), CuModifPanel}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    MotivC->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("W")) * 16);

    auto* g = grid(box);
    g->addWidget(caption(QStringLiteral("Statut dispozitie"), box), 0, 0);
    g->addLayout(row({StatutD, CuModifPanel}), 0, 1);
    g->addWidget(MotivL, 1, 0);
    g->addWidget(MotivC, 1, 1);
    return box;
}

QWidget* TAddCerereF::buildAids() {
    auto* box = new QGroupBox(QStringLiteral("AJUTOARE ACORDATE"), this);
    CuAjut = new QCheckBox(QStringLiteral("Ajutor de incalzire cu Gaz"), box);
    CuAjut->setObjectName(QStringLiteral("CuAjut"));
    SupG = new QCheckBox(QStringLiteral("Supliment Gaz"), box);
    SupG->setObjectName(QStringLiteral("SupG"));
    SupL = new QCheckBox(QStringLiteral("Supliment Comb.solizi/petrol."), box);
    SupL->setObjectName(QStringLiteral("SupL"));
    SupTB = new QPushButton(QStringLiteral("Supliment energie Termica"), box);
    SupTB->setObjectName(QStringLiteral("SupTB"));
    SubEB = new QPushButton(QStringLiteral("Supliment energie Electrica"), box);
    SubEB->setObjectName(QStringLiteral("SubEB"));
    for (QPushButton* b : {SupTB, SubEB})
        b->setAutoDefault(false);
    auto amount = [box](const char* name) {
        auto* l = new QLabel(QStringLiteral("0"), box);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    SumaGC = amount("SumaGC");
    SumaLC = amount("SumaLC");
    SumaTC = amount("SumaTC");
    SumaEC = amount("SumaEC");

    auto* g = new QGridLayout(box);
    g->setContentsMargins(10, 8, 10, 8);
    g->setVerticalSpacing(5);
    g->addWidget(CuAjut, 0, 0, 1, 3);
    const QList<std::pair<QWidget*, QLabel*>> lines{
        {SupG, SumaGC}, {SupL, SumaLC}, {SupTB, SumaTC}, {SubEB, SumaEC}};
    int r = 1;
    for (const auto& [control, sum] : lines) {
        g->addWidget(control, r, 0);
        g->addWidget(sum, r, 1);
        g->addWidget(new QLabel(QStringLiteral("lei/luna"), box), r, 2);
        ++r;
    }
    g->setColumnStretch(0, 1);
    return box;
}

QWidget* TAddCerereF::buildRisk() {
    auto* box = new QGroupBox(QStringLiteral("Date pentru Controlul bazat pe profilul de risc"), this);
    StCiv = new QComboBox(box);
    StCiv->setObjectName(QStringLiteral("StCiv"));
    StCiv->addItems({QStringLiteral("Casatorit /a"), QStringLiteral("Necasatorit /a "),
                     QStringLiteral("Uniune consensuala "), QStringLiteral("Despartit /a in fapt"),
                     QStringLiteral("Vaduv /a"), QStringLiteral("Divortat /a")});
    StCivCod = {QStringLiteral("C"),  QStringLiteral("N"), QStringLiteral("UC"),
                QStringLiteral("DF"), QStringLiteral("V"), QStringLiteral("D")};
    StCiv->setCurrentIndex(-1);
    SitScol = new QComboBox(box);
    SitScol->setObjectName(QStringLiteral("SitScol"));
    SitScol->addItems({QStringLiteral("Fara studii "), QStringLiteral("Studii generale"),
                       QStringLiteral("Studii medii"), QStringLiteral("Studii superioare"),
                       QStringLiteral("Calificari")});
    SitScolCod = {QStringLiteral("FS"), QStringLiteral("G"), QStringLiteral("M"), QStringLiteral("S"),
                  QStringLiteral("C")};
    SitScol->setCurrentIndex(-1);
    SitProf = listEdit(box, "SitProf", 24);
    SitProf->addItems({QStringLiteral("salariat"), QStringLiteral("pensionar"), QStringLiteral("somer"),
                       QStringLiteral("student"), QStringLiteral("independent"),
                       QStringLiteral("lucrator agricol"), QStringLiteral("lucrator ocazional"),
                       QStringLiteral("elev"), QStringLiteral("indemnizatie handicap"),
                       QStringLiteral("fara venituri")});
    ForceLowerCase(SitProf);
    NrCam = numberEdit(box, "NrCam", 2, 0);
    Asig = new QCheckBox(QStringLiteral("Asigurare pentru locuinta"), box);
    Asig->setObjectName(QStringLiteral("Asig"));
    Copii14 = numberEdit(box, "Copii14", 2, 0);
    Copii18 = numberEdit(box, "Copii18", 2, 0);
    // Room for the account written in groups of four.
    Cont = textEdit(box, "Cont", 34);
    Banca = new QLabel(box);
    Banca->setObjectName(QStringLiteral("Banca"));
    Banca->setAutoFillBackground(true);
    Banca->setMargin(2);
    Banca->setWordWrap(true);

    auto* g = grid(box);
    g->addWidget(caption(QStringLiteral("Stare civila"), box), 0, 0);
    g->addWidget(StCiv, 0, 1);
    g->addWidget(caption(QStringLiteral("Situatie scolara"), box), 1, 0);
    g->addWidget(SitScol, 1, 1);
    g->addWidget(caption(QStringLiteral("Situatie profesionala"), box), 2, 0);
    g->addWidget(SitProf, 2, 1);
    g->addWidget(caption(QStringLiteral("Numar camere ocupate"), box), 3, 0);
    g->addLayout(row({NrCam, Asig}), 3, 1);
    g->addWidget(caption(QStringLiteral("Copii: Cu varsta pana la 14 ani"), box), 4, 0);
    g->addLayout(row({Copii14, new QLabel(QStringLiteral("Cu varsta peste 14 ani"), box), Copii18}), 4, 1);
    g->addWidget(caption(QStringLiteral("Cont bancar"), box), 5, 0);
    g->addWidget(Cont, 5, 1);
    g->addWidget(Banca, 6, 1);
    return box;
}

QWidget* TAddCerereF::buildMembers() {
    auto* box = new QGroupBox(QStringLiteral("LISTA MEMBRILOR"), this);
    SMDBGrid2 = new QTableWidget(0, 4, box);
    SMDBGrid2->setObjectName(QStringLiteral("SMDBGrid2"));
    SMDBGrid2->setHorizontalHeaderLabels({QStringLiteral("Titular"), QStringLiteral("CNP"),
                                          QStringLiteral("Venit"), QStringLiteral("Calitate")});
    SMDBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SMDBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    SMDBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    SMDBGrid2->setAlternatingRowColors(true);
    SMDBGrid2->verticalHeader()->setVisible(false);
    SMDBGrid2->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    SMDBGrid2->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    SMDBGrid2->setColumnWidth(1, fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 24);
    SMDBGrid2->setColumnWidth(2, fontMetrics().horizontalAdvance(QStringLiteral("0000000.00")) + 20);
    SMDBGrid2->setColumnWidth(3, fontMetrics().horizontalAdvance(QStringLiteral("beneficiar")) + 30);
    SMDBGrid2->setMinimumHeight(fontMetrics().height() * 7);

    Actualizare = new QCheckBox(QStringLiteral("Actualizare in cerere"), box);
    Actualizare->setObjectName(QStringLiteral("Actualizare"));
    Actualizare->setToolTip(
        QStringLiteral("Numarul de membri, venitul total si copiii se calculeaza din lista"));
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder),
                              QStringLiteral("Adauga membru"), box);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn4 = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                              QStringLiteral("Modifica membru"), box);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn5 =
        new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Sterge membru"), box);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn5}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(150);
    }

    auto* side = new QVBoxLayout;
    side->addWidget(Actualizare);
    side->addWidget(BitBtn3);
    side->addWidget(BitBtn4);
    side->addWidget(BitBtn5);
    side->addStretch(1);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(10, 8, 10, 8);
    h->addWidget(SMDBGrid2, 1);
    h->addLayout(side);
    return box;
}

QString TAddCerereF::workingMonthLabel() const {
    return workingMonth_ ? workingMonth_() : StoredWorkingMonth(RunSettingsFiles());
}

QString TAddCerereF::CNPSolText() const {
    return CNPSol->text();
}

int TAddCerereF::monthCode() const {
    return MonthCode(workingMonthLabel());
}

TAddMembru* TAddCerereF::memberDialog() {
    if (!memberDialog_) memberDialog_ = new TAddMembru(this);
    return memberDialog_;
}

TSelSupliment* TAddCerereF::supplementDialog() {
    if (!supplementDialog_) supplementDialog_ = new TSelSupliment(this);
    return supplementDialog_;
}

// ---- opening ----

void TAddCerereF::openRecall() {
    recallOpen_ = false;
    recallGuard_ = 0;
    if (sql::Database* db = database()) {
        sql::Query q(*db, QStringLiteral("SELECT NRCRT FROM Cereri LIMIT 1"));
        recallOpen_ = q.exec() && q.next();
    }
}

void TAddCerereF::ResetFields() {
    // The lists: refilled and nothing chosen.
    Localit->clear();
    FillComboDistinct(Localit, QStringLiteral("Cereri"), {}, QStringLiteral("LOCALIT"));
    Localit->setCurrentIndex(-1);
    MotivC->clear();
    const QString reasons = reasonsPath();
    if (!reasons.isEmpty() && QFile::exists(reasons)) MotivC->addItems(ReadReasons(reasons));
    MotivC->setCurrentIndex(-1);
    SitProf->setCurrentIndex(-1);
    Furnizor->clear();
    FillComboDistinct(Furnizor, QStringLiteral("Cereri"), {}, QStringLiteral("FURNG"));
    Furnizor->setCurrentIndex(-1);

    // The values.
    const settings::Files files = RunSettingsFiles();
    EntryDefaults defaults;
    defaults.nrCere = PeekCounterText(files, settings::NrCere);
    defaults.storedMonth = int(settings::EditorDecisionMonth.read(files));
    defaults.storedYear = settings::EditorDecisionYear.read(files);
    defaults.months = settings::EditorMonths.read(files);
    defaults.currentYear = Seams::Today().year();
    showEntry(NewApplicationEntry(entry(), defaults));
    SupLClick();
    SupGClick();
}

bool TAddCerereF::OpenForAdd() {
    setWindowTitle(QStringLiteral("Adaugare Cerere"));
    modifying_ = false;
    accepted_ = false;
    nrcrt_ = -2;
    sql::Database* db = database();
    if (!db) return false;
    if (!memberTable_.isEmpty() && memberTable_ != QLatin1String("Oameni"))
        db->detach(memberTable_); // an abandoned add's table; WorkFileName reuses its name
    memberTable_.clear();
    memberFile_.clear();
    openRecall();
    ResetFields();

    QString error;
    const QString file = WorkFileName(RunTempFolder(), QStringLiteral("FOm"), QStringLiteral(".dbf"));
    if (file.isEmpty() || !CreateMembersTable(*db, file, &error)) {
        ui::ShowError(QStringLiteral("Adaugare Cerere"),
                      QStringLiteral("\rNu pot face tabela de lucru pentru membri.\r") + error);
        recallOpen_ = false;
        return false;
    }
    memberFile_ = file;
    const QString canonical = QFileInfo(file).canonicalFilePath();
    for (const QString& name : db->tableNames())
        if (QFileInfo(db->tablePath(name)).canonicalFilePath() == canonical) memberTable_ = name;
    if (memberTable_.isEmpty()) {
        memberTable_ = QFileInfo(file).completeBaseName();
        if (!db->attach(memberTable_, file, &error)) {
            ui::ShowError(QStringLiteral("Adaugare Cerere"), error);
            memberTable_.clear();
            return false;
        }
    }
    Actualizare->setChecked(PeekCounter(RunSettingsFiles(), settings::Actualizare) > 1);
    reloadMembers();
    CNPSol->setFocus();
    EditorModal::run(this);
    FormClose();
    recallOpen_ = false;
    rememberUpdateChoice();
    return accepted_;
}

bool TAddCerereF::OpenForEdit(qint64 nrcrt) {
    setWindowTitle(QStringLiteral("Modificare cerere"));
    modifying_ = true;
    accepted_ = false;
    sql::Database* db = database();
    if (!db) return false;
    if (!memberTable_.isEmpty() && memberTable_ != QLatin1String("Oameni")) db->detach(memberTable_);
    openRecall();
    ResetFields();
    memberTable_ = QStringLiteral("Oameni");
    memberFile_ = db->tablePath(memberTable_);
    const std::optional<Application> app = LoadApplication(*db, nrcrt);
    if (!app) {
        recallOpen_ = false;
        nrcrt_ = -2;
        return false;
    }
    nrcrt_ = nrcrt;
    recallGuard_ = 1; // no recall while the form is filled
    fillFrom(*app);
    recallGuard_ = 0;
    Actualizare->setChecked(PeekCounter(RunSettingsFiles(), settings::Actualizare) > 1);
    reloadMembers();
    CNPSol->setFocus();
    EditorModal::run(this);
    recallOpen_ = false;
    rememberUpdateChoice();
    return accepted_;
}

void TAddCerereF::fillFrom(const Application& a) {
    showEntry(EntryOf(a));
}

ApplicationEntry TAddCerereF::entry() const {
    ApplicationEntry e;
    e.cnpSol = CNPSol->text();
    e.subSemn = SubSemn->text();
    e.nrCere = Nr_Cere->text();
    e.dataCere = DataCereD->date();
    e.lunaDec = LunaDec->currentIndex();
    e.anulDec = AnulDec->text();
    e.nrLuni = Nr_Luni->text();
    e.titG = TitG->text();
    e.cnpG = CNPG->text();
    e.furnizor = Furnizor->currentText();
    e.codClient = CodClient->text();
    e.pod = POD->text();
    e.localit = Localit->currentText();
    e.adresa = Adresa->text();
    e.nrMembri = NrMembri->text();
    e.venitTotal = VenitTotal->text();
    e.l416 = L416->isChecked();
    e.asf = ASF->isChecked();
    e.statut = StatutD->currentText();
    e.cuModif = CuModif->isChecked();
    e.motiv = MotivC->currentText();
    e.cuAjut = CuAjut->isChecked();
    e.supG = SupG->isChecked();
    e.supL = SupL->isChecked();
    e.sumaL = sumaL;
    e.sumaG = sumaG;
    e.electric = electric;
    e.thermal = thermal;
    e.stCiv = StCivCod.value(StCiv->currentIndex());
    e.sitScol = SitScolCod.value(SitScol->currentIndex());
    e.sitProf = SitProf->currentText();
    e.nrCam = NrCam->text();
    e.asig = Asig->isChecked();
    e.copii14 = Copii14->text();
    e.copii18 = Copii18->text();
    e.cont = Cont->text();
    e.banca = Banca->text();
    return e;
}

void TAddCerereF::showEntry(const ApplicationEntry& e) {
    const auto text = [](QLineEdit* edit, const QString& value) {
        if (edit->text() != value) edit->setText(value);
    };
    const auto editText = [](QComboBox* combo, const QString& value) {
        if (combo->currentText() != value) combo->setEditText(value);
    };
    // The applicant before the holder: a new applicant's CNP is copied into the holder's.
    text(CNPSol, e.cnpSol);
    text(SubSemn, e.subSemn);
    text(Nr_Cere, e.nrCere);
    if (e.dataCere.isValid() && DataCereD->date() != e.dataCere) DataCereD->setDate(e.dataCere);
    LunaDec->setCurrentIndex(e.lunaDec);
    text(AnulDec, e.anulDec);
    text(Nr_Luni, e.nrLuni);
    text(TitG, e.titG);
    text(CNPG, e.cnpG);
    editText(Furnizor, e.furnizor);
    text(CodClient, e.codClient);
    text(POD, e.pod);
    editText(Localit, e.localit);
    text(Adresa, e.adresa);
    text(NrMembri, e.nrMembri);
    text(VenitTotal, e.venitTotal);
    L416->setChecked(e.l416);
    ASF->setChecked(e.asf);
    SelectComboText(StatutD, e.statut);
    CuModif->setChecked(e.cuModif);
    editText(MotivC, e.motiv);
    CuAjut->setChecked(e.cuAjut);
    SupG->setChecked(e.supG);
    SupL->setChecked(e.supL);
    sumaL = e.sumaL;
    sumaG = e.sumaG;
    electric = e.electric;
    thermal = e.thermal;
    StCiv->setCurrentIndex(int(StCivCod.indexOf(e.stCiv)));
    SitScol->setCurrentIndex(int(SitScolCod.indexOf(e.sitScol)));
    editText(SitProf, e.sitProf);
    text(NrCam, e.nrCam);
    Asig->setChecked(e.asig);
    text(Copii14, e.copii14);
    text(Copii18, e.copii18);
    text(Cont, e.cont);
    // Banca is not typed: it follows the account.
    ContChange();
    showAmounts();
    StatutDChange();
}

// ---- simple handlers ----

void TAddCerereF::SubSemnChange() {
    TitG->setText(SubSemn->text());
}

void TAddCerereF::StatutDChange() {
    const QString status = StatutD->currentText();
    const bool reason = StatusTakesReason(status);
    MotivL->setVisible(reason);
    MotivC->setVisible(reason);
    CuModifPanel->setVisible(StatusTakesModification(status));
}

void TAddCerereF::ContChange() {
    QString account = Cont->text(), bank;
    // The account is optional: an empty one is not wrong, so no warning under it.
    const bool empty = account.trimmed().isEmpty();
    const bool valid = empty || CheckIban(account, &bank);
    Banca->setText(valid ? bank : QStringLiteral("Cont incorect !"));
    QPalette p = Banca->palette();
    p.setColor(QPalette::Window, valid ? QColor(Qt::white) : QColor(255, 255, 160));
    p.setColor(QPalette::WindowText, valid ? QColor(0, 90, 0) : QColor(150, 0, 0));
    Banca->setPalette(p);
}

void TAddCerereF::showAmounts() {
    SumaLC->setText(amountText(sumaL));
    SumaGC->setText(amountText(sumaG));
    SumaTC->setText(amountText(thermal.suma));
    SumaEC->setText(amountText(electric.suma));
}

void TAddCerereF::FormClose() {
    if (modifying_) return;
    // The defaults of the next new application. A file that cannot be written only means the
    // next application starts with the defaults stored before; nothing of the register is lost,
    // so closing the editor goes on without a message.
    const settings::Files files = RunSettingsFiles();
    QString ignored;
    (void)settings::EditorDecisionMonth.write(files, LunaDec->currentIndex(), &ignored);
    (void)settings::EditorDecisionYear.write(files, AnulDec->text(), &ignored);
    (void)settings::EditorMonths.write(files, Nr_Luni->text(), &ignored);
}

// ---- recall of an earlier application ----

void TAddCerereF::CNPSolChange() {
    for (;;) {
        CNPG->setText(CNPSol->text());
        if (!recallOpen_) return;
        if (++recallGuard_ > 1) return; // a recall is running or the form is being filled
        recall();
        QCoreApplication::processEvents();
        if (recallGuard_ > 1) {
            recallGuard_ = 0; // the CNP changed meanwhile: recall once more
            continue;
        }
        recallGuard_ = 0;
        return;
    }
}

bool TAddCerereF::recall() {
    sql::Database* db = database();
    if (!db || !CNPSol->Corect()) return false;
    sql::Query q(*db, QStringLiteral("SELECT * FROM Cereri WHERE CNP=?1\n"
                                     "ORDER BY LUNACRT DESC, NRCRT DESC LIMIT 1"));
    q.bind(1, CNPSol->text());
    if (!q.exec() || !q.next()) return false;
    const Application a = ApplicationFromQuery(q);
    q.reset();

    ApplicationEntry e = entry();
    TakeRecalled(e, a, !NewNo->isChecked(), modifying_ ? nullptr : &CurrentEntitlementTable());
    showEntry(e);
    if (!modifying_) {
        QString error;
        if (!memberTable_.isEmpty() &&
            !RefillMembersFrom(*db, RunSettingsFiles(), memberTable_, a.nrcrt, nrcrt_, &error))
            ui::ShowError(QStringLiteral("Adaugare Cerere"),
                          QStringLiteral("\rMembrii cererii anterioare nu s-au putut copia.\r") + error);
        reloadMembers(-1);
    }
    RecountFromMembers();

    QString prefix = QStringLiteral("A mai depus");
    if (a.lunacrt == 1)
        prefix = QStringLiteral("Beneficiar VMG");
    else if (a.lunacrt == 2)
        prefix = QStringLiteral("Beneficiar ASF");
    ui::FieldProblem(prefix + QStringLiteral(" cererea nr.") + QString::number(a.nrCere) +
                         QStringLiteral(" / ") + DateText(a.datacere) + u'.',
                     CNPSol);
    return true;
}

// ---- validation ----

void TAddCerereF::rememberUpdateChoice() {
    // The tick of "Actualizare in cerere" for the next opening; a file that cannot be written
    // only brings back the tick stored before.
    QString ignored;
    (void)SetCounter(RunSettingsFiles(), settings::Actualizare, Actualizare->isChecked() ? 2 : 1, &ignored);
}

QWidget* TAddCerereF::fieldControl(ApplicationField field) const {
    switch (field) {
    case ApplicationField::None:
        return nullptr;
    case ApplicationField::Cont:
        return Cont;
    case ApplicationField::CNPSol:
        return CNPSol;
    case ApplicationField::NrCere:
        return Nr_Cere;
    case ApplicationField::AnulDec:
        return AnulDec;
    case ApplicationField::NrLuni:
        return Nr_Luni;
    case ApplicationField::Furnizor:
        return Furnizor;
    case ApplicationField::CodClient:
        return CodClient;
    case ApplicationField::SubSemn:
        return SubSemn;
    case ApplicationField::TitG:
        return TitG;
    case ApplicationField::CNPG:
        return CNPG;
    case ApplicationField::Localit:
        return Localit;
    case ApplicationField::NrMembri:
        return NrMembri;
    case ApplicationField::MotivC:
        return MotivC;
    case ApplicationField::Copii14:
        return Copii14;
    case ApplicationField::StatutD:
        return StatutD;
    }
    return nullptr;
}

void TAddCerereF::B11Click() {
    ApplicationEntry e = entry();
    NormaliseEntry(e);
    showEntry(e);
    ApplicationDraft d = DraftOf(e, modifying_, nrcrt_, monthCode());

    sql::Database* db = database();
    if (!db) return;
    const std::optional<CheckFailure> failure =
        CheckApplication(*db, d, [](const QString& title, const QString& text) {
            return TErori::Mesaj(title, text, kMsgWarning, kBtnDa | kBtnNu) == kResDa;
        });

    // What the checks cleaned goes back into the fields (the applicant's name without copying
    // it over the contract holder's).
    TakeChecked(e, d);
    showEntry(e);

    if (failure) {
        if (!failure->errorText.isEmpty()) ui::ShowError(failure->errorTitle, failure->errorText);
        if (QWidget* control = fieldControl(failure->field)) ui::FieldProblem(failure->balloon, control);
        return;
    }

    // The steps after the checks.
    if (d.nrCere != 0) {
        // Only the number proposed to the next application: when it cannot be stored the next
        // one proposes this number again, and the same-number check of the month stops it.
        QString ignored;
        (void)SetCounter(RunSettingsFiles(), settings::NrCere, d.nrCere + 1, &ignored);
    }
    const QString locality = Localit->currentText();
    if (!locality.isEmpty() && Localit->findText(locality, Qt::MatchExactly) < 0) {
        int at = 0;
        while (at < Localit->count() && Localit->itemText(at) < locality)
            ++at;
        Localit->insertItem(at, locality);
        Localit->setCurrentIndex(at);
    }
    if (d.motivShown && !d.motiv.isEmpty() && MotivC->findText(d.motiv, Qt::MatchExactly) < 0) {
        MotivC->addItem(d.motiv);
        QStringList items;
        for (int i = 0; i < MotivC->count(); ++i)
            items << MotivC->itemText(i);
        QString error;
        if (!WriteReasons(reasonsPath(), items, &error))
            ui::ShowError(QStringLiteral("Memorare Cerere"), u'\r' + error);
        MotivC->setEditText(d.motiv);
    }
    ClearEndedAid(e);
    showEntry(e);
    accepted_ = true;
    accept();
}

Application TAddCerereF::record(qint64 nrcrt, int month) const {
    return BuildApplication(entry(), CurrentEntitlementTable(), nrcrt, month);
}

// ---- members ----

void TAddCerereF::reloadMembers(qint64 selectNrom) {
    members_.clear();
    if (sql::Database* db = database(); db && !memberTable_.isEmpty())
        members_ = MemberRows(*db, memberTable_, nrcrt_);
    SMDBGrid2->setRowCount(int(members_.size()));
    int selected = -1;
    for (int r = 0; r < members_.size(); ++r) {
        const Member& m = members_[r];
        const QStringList cells{m.titular, m.cnp, m.venit.toString(2), m.calitate};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            SMDBGrid2->setItem(r, c, item);
        }
        if (m.nrom == selectNrom) selected = r;
    }
    if (selectNrom == -1 || (selected < 0 && !members_.isEmpty()))
        selected = selectNrom == -1 ? int(members_.size()) - 1 : 0;
    if (selected >= 0) SMDBGrid2->selectRow(selected);
    BitBtn4->setEnabled(!members_.isEmpty());
    BitBtn5->setEnabled(!members_.isEmpty());
}

qint64 TAddCerereF::selectedMember() const {
    const int r = SMDBGrid2->currentRow();
    return r >= 0 && r < members_.size() ? members_[r].nrom : 0;
}

void TAddCerereF::RecountFromMembers() {
    if (!Actualizare->isChecked()) return;
    const HouseholdCount c = CountHousehold(members_, DataCereD->date());
    NrMembri->setText(QString::number(c.members));
    VenitTotal->setText(MoneyText(c.income));
    Copii14->setText(QString::number(c.upTo14));
    Copii18->setText(QString::number(c.over14));
}

void TAddCerereF::ActualizareClick() {
    RecountFromMembers();
}

void TAddCerereF::BitBtn3Click() {
    TAddMembru* dialog = memberDialog();
    dialog->Venit->setText(QStringLiteral("0"));
    dialog->Calitate->setCurrentIndex(0);
    if (members_.isEmpty()) {
        dialog->Titular->setText(SubSemn->text());
        dialog->CNP->setText(CNPSol->text());
    } else {
        dialog->Titular->setText(FamilyNamePrefix(SubSemn->text()));
        dialog->CNP->clear();
    }
    if (!dialog->Execute(QStringLiteral("Adauga membru"), 0, monthCode())) return;
    sql::Database* db = database();
    if (!db) return;
    QString error;
    Member m;
    m.nrom = NextCounter(RunSettingsFiles(), settings::Nrom, &error);
    m.nrcrt = nrcrt_;
    m.titular = dialog->Titular->text();
    m.cnp = dialog->CNP->text();
    m.venit = Money::fromDouble(dialog->Venit->Value());
    m.calitate = dialog->Calitate->currentText();
    if (m.nrom == 0 || !InsertMemberRow(*db, memberTable_, m, &error)) {
        ui::ShowError(QStringLiteral("Adauga membru"), QStringLiteral("\rMembrul nu s-a memorat.\r") + error);
        return;
    }
    reloadMembers(m.nrom);
    RecountFromMembers();
}

void TAddCerereF::BitBtn4Click() {
    const int r = SMDBGrid2->currentRow();
    if (r < 0 || r >= members_.size()) return;
    Member m = members_[r];
    TAddMembru* dialog = memberDialog();
    dialog->Titular->setText(m.titular);
    dialog->CNP->setText(m.cnp);
    dialog->Venit->setText(MoneyText(m.venit));
    SelectComboText(dialog->Calitate, m.calitate);
    if (!dialog->Execute(QStringLiteral("Modificare membru"), m.nrom, monthCode())) return;
    sql::Database* db = database();
    if (!db) return;
    m.titular = dialog->Titular->text();
    m.cnp = dialog->CNP->text();
    m.venit = Money::fromDouble(dialog->Venit->Value());
    m.calitate = dialog->Calitate->currentText();
    QString error;
    if (!UpdateMemberRow(*db, memberTable_, m, &error)) {
        ui::ShowError(QStringLiteral("Modificare membru"),
                      QStringLiteral("\rMembrul nu s-a modificat.\r") + error);
        return;
    }
    reloadMembers(m.nrom);
    RecountFromMembers();
}

void TAddCerereF::BitBtn5Click() {
    const int r = SMDBGrid2->currentRow();
    if (r < 0 || r >= members_.size()) return;
    const Member m = members_[r];
    if (TErori::Mesaj(QStringLiteral("Stergere Membru"),
                      QStringLiteral("Stergeti pe ") + m.titular + QStringLiteral(" ?"), kMsgConfirm,
                      kBtnDa | kBtnNu) != kResDa)
        return;
    sql::Database* db = database();
    QString error;
    if (!db || !DeleteMemberRow(*db, memberTable_, m.nrom, &error)) {
        ui::ShowError(QStringLiteral("Stergere Membru"), QStringLiteral("\rMembrul nu s-a sters.\r") + error);
        return;
    }
    reloadMembers();
    RecountFromMembers();
}

void TAddCerereF::dropWorkTable() {
    if (memberTable_.isEmpty() || memberTable_ == QLatin1String("Oameni")) return;
    if (sql::Database* db = database()) db->detach(memberTable_);
    if (!memberFile_.isEmpty()) QFile::remove(memberFile_);
    memberTable_.clear();
    memberFile_.clear();
}

// ---- supplements ----

void TAddCerereF::SupLClick() {
    sumaL = SupL->isChecked() ? Money::fromLei(CurrentEntitlementTable().supplement(EntitlementTable::IndL))
                              : Money();
    SumaLC->setText(amountText(sumaL));
}

void TAddCerereF::SupGClick() {
    sumaG = SupG->isChecked() ? Money::fromLei(CurrentEntitlementTable().supplement(EntitlementTable::IndG))
                              : Money();
    SumaGC->setText(amountText(sumaG));
}

void TAddCerereF::SupTBClick() {
    TSelSupliment* dialog = supplementDialog();
    dialog->PrepareSupplement(u'T');
    dialog->setSearch(monthCode(), modifying_ ? nrcrt_ : -2);
    dialog->Furnizor->setEditText(thermal.furnizor);
    dialog->CodClient->setText(thermal.codClient);
    const bool own = !thermal.titular.isEmpty();
    dialog->Titular->setText(own ? thermal.titular : TitG->text());
    dialog->CNP->setText(own ? thermal.cnp : CNPG->text());
    switch (dialog->ShowSupplement(QStringLiteral("Supliment Termica"))) {
    case TSelSupliment::Accepted:
        thermal.titular = dialog->Titular->text();
        thermal.cnp = dialog->CNP->text();
        thermal.furnizor = dialog->Furnizor->currentText();
        thermal.codClient = dialog->CodClient->text();
        thermal.suma = Money::fromLei(CurrentEntitlementTable().supplement(EntitlementTable::IndT));
        break;
    case TSelSupliment::Removed:
        thermal = Contract{};
        break;
    case TSelSupliment::Cancelled:
        break;
    }
    SumaTC->setText(amountText(thermal.suma));
}

void TAddCerereF::SubEBClick() {
    const EntitlementTable& table = CurrentEntitlementTable();
    TSelSupliment* dialog = supplementDialog();
    dialog->PrepareSupplement(u'E');
    dialog->setSearch(monthCode(), modifying_ ? nrcrt_ : -2);
    dialog->Furnizor->setEditText(electric.furnizor);
    dialog->CodClient->setText(electric.codClient);
    dialog->POD->setText(electric.pod);
    dialog->Singura->setChecked(electric.suma == Money::fromLei(table.supplement(EntitlementTable::IndE2)));
    const bool own = !electric.titular.isEmpty();
    dialog->Titular->setText(own ? electric.titular : TitG->text());
    dialog->CNP->setText(own ? electric.cnp : CNPG->text());
    switch (dialog->ShowSupplement(QStringLiteral("Supliment Electrica"))) {
    case TSelSupliment::Accepted:
        electric.titular = dialog->Titular->text();
        electric.cnp = dialog->CNP->text();
        electric.furnizor = dialog->Furnizor->currentText();
        electric.codClient = dialog->CodClient->text();
        electric.pod = dialog->POD->text();
        electric.suma = Money::fromLei(table.supplement(
            dialog->Singura->isChecked() ? EntitlementTable::IndE2 : EntitlementTable::IndE));
        break;
    case TSelSupliment::Removed:
        electric = Contract{};
        break;
    case TSelSupliment::Cancelled:
        break;
    }
    SumaEC->setText(amountText(electric.suma));
}
