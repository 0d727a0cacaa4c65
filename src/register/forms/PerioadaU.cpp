// TPerioadaF: the list of working months with adding, choosing and deleting a month.
#include "PerioadaU.h"

#include "AdaugaU.h"
#include "FormKeys.h"
#include "RegisterUi.h"
#include "RunContext.h"
#include "WorkingMonths.h"

#include "AppContext.h"
#include "ErrorUnit.h"
#include "ImportArchive.h"
#include "Months.h"
#include "Seams.h"
#include "Unit7.h"

#include "Database.h"
#include <QProgressBar>

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {} // namespace

TPerioadaF::TPerioadaF(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("PerioadaF"), QStringLiteral("Perioada in lucru"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ui::UseMonthListLook(ComboBox1);

    auto button = [this](const QString& name, const QString& text, QStyle::StandardPixmap icon) {
        return ui::IconButton(this, icon, text, name, 170);
    };
    BitBtn1 =
        button(QStringLiteral("BitBtn1"), QStringLiteral("&Adauga luna"), QStyle::SP_FileDialogNewFolder);
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("&Sterge luna"), QStyle::SP_TrashIcon);
    BitBtn4 = button(QStringLiteral("BitBtn4"), QStringLiteral("&Renunta si inchide"),
                     QStyle::SP_DialogCancelButton);
    BitBtn5 = button(QStringLiteral("BitBtn5"), QStringLiteral("&Memoreaza si inchide"),
                     QStyle::SP_DialogSaveButton);
    ImportB = button(QStringLiteral("ImportB"), QStringLiteral("Import dosare din VMG sau ASF"),
                     QStyle::SP_ArrowDown);
    BitBtn1->setToolTip(QStringLiteral("Adauga o luna noua si o face luna de lucru"));
    BitBtn2->setToolTip(QStringLiteral("Sterge luna aleasa din lista, cu toate cererile ei"));
    BitBtn5->setToolTip(QStringLiteral("Memoreaza lista si face luna aleasa luna de lucru"));

    ImportMenu = new QMenu(this);
    ImportMenu->setToolTipsVisible(true);
    ImportVMG = ImportMenu->addAction(QStringLiteral("Import din VMG"));
    ImportASF = ImportMenu->addAction(QStringLiteral("Import din ASF"));
    ImportVMG->setToolTip(QStringLiteral(
        "Preia in luna de lucru dosarele aprobate, incalzite cu gaz, dintr-o salvare VMG (.416)"));
    ImportASF->setToolTip(QStringLiteral(
        "Preia in luna de lucru dosarele active, incalzite cu gaz, dintr-o salvare ASF (.as2)"));
    connect(ImportVMG, &QAction::triggered, this, &TPerioadaF::ImportdinVMG1Click);
    connect(ImportASF, &QAction::triggered, this, &TPerioadaF::ImportdinASF1Click);

    QLabel* caption = ui::BoldLabel(QStringLiteral("Luna in lucru"), this);

    auto* monthBox = new QVBoxLayout;
    monthBox->setSpacing(4);
    monthBox->addWidget(caption);
    monthBox->addWidget(ComboBox1);
    monthBox->addStretch(1);
    auto* actions = new QVBoxLayout;
    actions->setSpacing(6);
    actions->addWidget(BitBtn1);
    actions->addWidget(BitBtn2);
    actions->addSpacing(8);
    actions->addWidget(ImportB);
    auto* top = new QHBoxLayout;
    top->setSpacing(20);
    top->addLayout(monthBox);
    top->addLayout(actions);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    QHBoxLayout* bottom = ui::ButtonRow({BitBtn5, BitBtn4});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(bottom);
    setFixedSize(sizeHint());

    FormKeys::install(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TPerioadaF::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TPerioadaF::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn5, &QPushButton::clicked, this, &TPerioadaF::BitBtn5Click);
    connect(ImportB, &QPushButton::clicked, this, &TPerioadaF::ImportBClick);
}

TPerioadaF* TPerioadaF::instance() {
    static TPerioadaF* dialog = new TPerioadaF;
    return dialog;
}

QString TPerioadaF::dataFolder() const {
    AppContext* ctx = AppContext::instance();
    return ctx ? ctx->dataFolder : QString();
}

QString TPerioadaF::currentWorkingMonth() const {
    return workingMonth_ ? workingMonth_() : StoredWorkingMonth(RunSettingsFiles());
}

void TPerioadaF::setWorkingMonth(const QString& label) {
    QString error;
    if (!StoreWorkingMonth(RunSettingsFiles(), label, &error))
        ui::ShowError(QStringLiteral("Perioada in lucru"),
                      QStringLiteral("\rNu pot memora luna de lucru.\r") + error);
    if (showMonth_) showMonth_(label);
}

bool TPerioadaF::writeList(const QStringList& labels) {
    QString error;
    if (WriteMonthList(dataFolder(), labels, &error)) return true;
    ui::ShowError(QStringLiteral("Perioada in lucru"),
                  QStringLiteral("\rNu pot memora lista lunilor.\r") + error);
    return false;
}

QStringList TPerioadaF::months() const {
    QStringList labels;
    for (int i = 0; i < ComboBox1->count(); ++i)
        labels << ComboBox1->itemText(i);
    return labels;
}

void TPerioadaF::preparePeriod() {
    ComboBox1->clear();
    ComboBox1->addItems(ReadMonthList(dataFolder()));
    ComboBox1->setCurrentIndex(ComboBox1->findText(currentWorkingMonth()));
    ComboBox1->setFocus();
}

void TPerioadaF::ShowPeriod() {
    preparePeriod();
    exec();
}

void TPerioadaF::BitBtn1Click() {
    QString label;
    if (askNewMonth_) {
        label = askNewMonth_();
    } else {
        if (!adauga_) adauga_ = new TAdaugaF(this);
        label = adauga_->AskNewMonth();
    }
    if (label.isEmpty()) return;
    if (ComboBox1->findText(label) >= 0) {
        ui::FieldProblem(QStringLiteral("Luna aleasa exista deja!"), ComboBox1);
        return;
    }
    // Chosen in the list only: "Memoreaza si inchide" writes the list and makes it the working
    // month; leaving with Esc or "Renunta si inchide" changes nothing.
    ComboBox1->insertItem(0, label);
    ComboBox1->setCurrentIndex(0);
}

void TPerioadaF::BitBtn5Click() {
    if (!writeList(months())) return;
    setWorkingMonth(ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString());
    accept();
}

void TPerioadaF::BitBtn2Click() {
    if (ComboBox1->count() == 0) {
        ui::FieldProblem(QStringLiteral("Nu mai aveti ce sterge!"), BitBtn2);
        return;
    }
    if (ComboBox1->currentIndex() < 0) {
        ui::FieldProblem(QStringLiteral("Alegeti din lista luna pe care doriti sa o stergeti!"), ComboBox1);
        return;
    }
    const QString label = ComboBox1->currentText();
    const QString title = QStringLiteral("Stergere luna");
    if (!ui::AskWarningYesNo(title, QStringLiteral("Doriti sa sterg luna ") + label +
                                        QStringLiteral("\rcu toate cererile aferente?")))
        return;
    if (!ui::AskWarningYesNo(title, QStringLiteral("Daca aveti cereri pe luna aceasta,\rLE STERG "
                                                   "DE TOT DE TOT !!!\rStergem totusi ?")))
        return;

    // The rows go first, in one transaction: when the engine fails, the month stays in the list
    // with all its applications, rather than leaving rows under a month nobody can choose.
    AppContext* ctx = AppContext::instance();
    if (!ctx) {
        ui::ShowError(title, QStringLiteral("\rBaza de date nu este deschisa."));
        return;
    }
    QString error;
    if (!DeleteMonthRows(ctx->db(), MonthCode(label), &error)) {
        ui::ShowError(title, QStringLiteral("\rLuna ") + label +
                                 QStringLiteral(" nu a fost stearsa, cererile au ramas "
                                                "neschimbate.\r") +
                                 error);
        return;
    }
    ComboBox1->removeItem(ComboBox1->currentIndex());
    writeList(months());
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    setWorkingMonth(ComboBox1->count() > 0 ? ComboBox1->itemText(0) : QString());
}

void TPerioadaF::ImportBClick() {
    ImportMenu->popup(ImportB->mapToGlobal(QPoint(0, ImportB->height())));
}

void TPerioadaF::ImportdinVMG1Click() {
    importFrom(int(ImportSource::Vmg));
}

void TPerioadaF::ImportdinASF1Click() {
    importFrom(int(ImportSource::Asf));
}

void TPerioadaF::importFrom(int which) {
    const auto source = ImportSource(which);
    AppContext* ctx = AppContext::instance();
    if (!ctx) return;
    const QString archive =
        Seams::GetOpenFileName(this, ImportDialogTitle(source), QString(), ImportDialogFilter(source));
    if (archive.isEmpty()) return;
    TContor* bar = TContor::instance();
    ImportProgress progress;
    progress.phase = [bar](const QString& caption) {
        bar->Descr->setText(caption);
        bar->ShowProgress();
    };
    progress.maximum = [bar](int maximum) { bar->Bar->setMaximum(std::max(1, maximum)); };
    progress.step = [bar] { bar->StepProgress(); };
    const ImportResult r =
        ImportFromArchive(*ctx, source, archive, MonthCode(currentWorkingMonth()), progress);
    bar->HideProgress();
    QString text = r.message;
    if (!r.ok && !r.detail.isEmpty()) text += QStringLiteral("\r") + r.detail;
    TErori::Mesaj(r.title, text, r.ok ? kMsgInfo : kMsgError, kBtnOk);
}
