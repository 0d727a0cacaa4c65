// The entitlement-table group: layout of the bracket rows and supplements, load, save, recalculation.
#include "EntitlementGroup.h"

#include "Recalculation.h"
#include "RegisterUi.h"
#include "RunContext.h"
#include "WorkingMonths.h"

#include "AppContext.h"
#include "Months.h"
#include "NumarF.h"
#include "Unit4.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* Text(const QString& text, QWidget* parent, Qt::Alignment align = Qt::AlignLeft) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

} // namespace

EntitlementGroup::EntitlementGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("Valoare ajutor dupa venit / membru"), parent) {
    setObjectName(QStringLiteral("EntitlementGroup"));
    for (int i = 1; i <= EntitlementTable::kBrackets; ++i) {
        lim_[i - 1] = makeEdit(EntitlementTable::limKey(i));
        cu_[i - 1] = makeEdit(EntitlementTable::cuKey(i));
    }
    for (int s = 0; s < EntitlementTable::kSupplements; ++s)
        ind_[s] = makeEdit(EntitlementTable::indKey(static_cast<EntitlementTable::Supplement>(s)));
    ind_[EntitlementTable::IndE2]->setToolTip(
        QStringLiteral("In situatia cand este singura sursa de energie utilizata)."));
    for (int i = 1; i <= 10; ++i) {
        cap_[i - 1] = new QLabel(this);
        cap_[i - 1]->setObjectName(QStringLiteral("Cap%1").arg(i));
        cap_[i - 1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cap_[i - 1]->setMinimumWidth(36);
    }

    // Brackets on the left, supplements and the button on the right: the group stays low enough
    // for the administration form to fit a 768-pixel screen.
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(24);
    outer->setContentsMargins(8, 4, 8, 4);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    // Columns: "peste" | lower bound | "pana la" | limit | "lei  >>>" | amount
    auto bracketRow = [&](int row, int bracket1) {
        if (bracket1 > 1) {
            grid->addWidget(Text(QStringLiteral("peste"), this), row, 0);
            grid->addWidget(cap_[bracket1 - 2], row, 1);
        }
        grid->addWidget(Text(QStringLiteral("pana la"), this), row, 2);
        grid->addWidget(lim_[bracket1 - 1], row, 3);
        grid->addWidget(Text(QStringLiteral("lei  >>>"), this), row, 4);
        grid->addWidget(cu_[bracket1 - 1], row, 5);
    };
    int row = 0;
    for (int i = 1; i <= 10; ++i)
        bracketRow(row++, i);
    grid->addWidget(Heading(QStringLiteral("In cazul persoanei singure:"), this), row++, 0, 1, 6);
    bracketRow(row++, 11);
    outer->addLayout(grid);

    auto* right = new QVBoxLayout;
    outer->addLayout(right, 1);
    auto* supp = new QGridLayout;
    supp->setHorizontalSpacing(6);
    supp->setVerticalSpacing(1);
    supp->addWidget(Heading(QStringLiteral("Valori supliment lunar energie"), this), 0, 0, 1, 5);
    const char* const names[] = {"Combustibili solizi / petrolieri", "Gaze naturale", "Energie termica"};
    for (int s = 0; s < 3; ++s) {
        supp->addWidget(Text(QString::fromLatin1(names[s]), this), s + 1, 0);
        supp->addWidget(ind_[s], s + 1, 1);
        supp->addWidget(Text(QStringLiteral("lei/luna."), this), s + 1, 2, 1, 3);
    }
    supp->addWidget(Text(QStringLiteral("Energie electrica"), this), 4, 0);
    supp->addWidget(ind_[EntitlementTable::IndE], 4, 1);
    supp->addWidget(Text(QStringLiteral("("), this, Qt::AlignRight), 4, 2);
    supp->addWidget(ind_[EntitlementTable::IndE2], 4, 3);
    supp->addWidget(Text(QStringLiteral(") lei/luna."), this), 4, 4);
    supp->setColumnStretch(5, 1);
    right->addLayout(supp);
    right->addStretch(1);
    RecalcB = new QPushButton(QStringLiteral("&Recalculeaza cererile"), this);
    RecalcB->setObjectName(QStringLiteral("RecalcB"));
    RecalcB->setToolTip(QStringLiteral("Recalculeaza ajutorul si suplimentele tuturor cererilor "
                                       "din luna de lucru dupa valorile de mai sus"));
    RecalcB->setMinimumHeight(32);
    right->addWidget(RecalcB, 0, Qt::AlignLeft);

    for (int i = 1; i <= 10; ++i)
        connect(lim_[i - 1], &QLineEdit::textChanged, this, [this, i] { LimChange(i); });
    connect(RecalcB, &QPushButton::clicked, this, &EntitlementGroup::Recalculeaza);

    setTable(EntitlementTable::defaults());
}

TNumericF* EntitlementGroup::makeEdit(const QString& name) {
    auto* edit = new TNumericF(this);
    edit->setObjectName(name);
    edit->setMaskInt(4);
    edit->setMaskZec(0);
    edit->setMaxLength(4);
    edit->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 14);
    connect(edit, &QLineEdit::textChanged, this, &EntitlementGroup::publish);
    return edit;
}

EntitlementTable EntitlementGroup::table() const {
    EntitlementTable t;
    for (int i = 0; i < EntitlementTable::kBrackets; ++i) {
        t.lim[i] = lim_[i]->text();
        t.cu[i] = cu_[i]->text();
    }
    for (int s = 0; s < EntitlementTable::kSupplements; ++s)
        t.ind[s] = ind_[s]->text();
    return t;
}

void EntitlementGroup::setTable(const EntitlementTable& t) {
    loading_ = true;
    for (int i = 0; i < EntitlementTable::kBrackets; ++i) {
        lim_[i]->setText(t.lim[i]);
        cu_[i]->setText(t.cu[i]);
    }
    for (int s = 0; s < EntitlementTable::kSupplements; ++s)
        ind_[s]->setText(t.ind[s]);
    for (int i = 1; i <= 10; ++i)
        LimChange(i); // also when a text did not change, so the labels always match
    loading_ = false;
    publish();
}

void EntitlementGroup::publish() {
    if (!loading_) SetCurrentEntitlementTable(table());
}

void EntitlementGroup::LoadTable() {
    EntitlementTable t = table();
    LoadEntitlementTable(RunSettingsFiles(), t);
    setTable(t);
}

bool EntitlementGroup::SaveTable(QString* error) {
    return SaveEntitlementTable(RunSettingsFiles(), table(), error);
}

void EntitlementGroup::LimChange(int limit1) {
    if (limit1 >= 1 && limit1 <= 10) cap_[limit1 - 1]->setText(lim_[limit1 - 1]->text());
}

void EntitlementGroup::Recalculeaza() {
    const QString title = QStringLiteral("Recalculare cereri");
    if (saveAdministration_) {
        if (!saveAdministration_())
            return; // the form has said why; nothing is recalculated with an unsaved table
    } else {
        QString error;
        if (!SaveTable(&error)) {
            ui::ShowError(title, QStringLiteral("\rNu pot memora valorile: ") + error);
            return;
        }
    }
    const QString label = workingMonth_ ? workingMonth_() : StoredWorkingMonth(RunSettingsFiles());
    if (!HasWorkingMonth(label)) {
        ui::ShowError(title, QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!"));
        return;
    }
    AppContext* ctx = AppContext::instance();
    if (!ctx) {
        ui::ShowError(title, QStringLiteral("\rBaza de date nu este deschisa."));
        return;
    }

    ui::Progress progress(QStringLiteral("Recalculez cererile..."));
    const UpdateResult result = RecalculateMonth(ctx->db(), table(), MonthCode(label), progress.callbacks());
    progress.hide();
    if (!result.ok) {
        ui::ShowError(title, QStringLiteral("\rRecalcularea nu s-a facut, cererile au ramas "
                                            "neschimbate.\r") +
                                 result.error);
        return;
    }
    ui::Log(QStringLiteral("Recalculare cereri."));
    ui::ShowInfo(title, QStringLiteral("\rRecalcularea s-a incheiat cu succes!"));
}

EntitlementGroup* AttachEntitlementGroup(TForm4* form) {
    auto* group = new EntitlementGroup(form->TabelG);
    group->setTitle(QString());
    group->setStyleSheet(QStringLiteral("QGroupBox#EntitlementGroup { border: 0; margin: 0; }"));
    form->TabelG->layout()->setContentsMargins(4, 2, 4, 2);
    form->TabelG->setTitle(QStringLiteral("Valoare ajutor dupa venit / membru"));
    form->TabelG->layout()->addWidget(group);
    QObject::connect(form, &TForm4::loaded, group, &EntitlementGroup::LoadTable);
    QObject::connect(form, &TForm4::saving, group, [group](bool* ok) {
        QString error;
        if (group->SaveTable(&error)) return;
        ui::ShowError(QStringLiteral("Administrare"), QStringLiteral("\rNu pot scrie setarile!\r") + error);
        if (ok) *ok = false;
    });
    group->setSaveAdministration([form] { return form->SaveAdministration(); });
    return group;
}
