// TFNrLuni and the change of the number of months of aid for the whole working month.
#include "NrLuniU.h"

#include "FormKeys.h"
#include "Recalculation.h"
#include "RegisterUi.h"
#include "WorkingMonths.h"

#include "AppContext.h"
#include "Months.h"
#include "NumarF.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <tuple>

TFNrLuni::TFNrLuni(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("FNrLuni"), QStringLiteral("Modificare Nr.luni"));

    NrLuniE = new TNumericF(this);
    NrLuniE->setObjectName(QStringLiteral("NrLuniE"));
    NrLuniE->setMaskInt(1);
    NrLuniE->setMaskZec(0);
    NrLuniE->setMaxLength(1);
    NrLuniE->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")) + 16);
    NrLuniE->setToolTip(QStringLiteral("Numarul de luni de ajutor, de la 0 la 5"));

    // "&Renunt" rejects the dialog, and so does Esc.
    std::tie(BitBtn1, BitBtn2) =
        ui::AnswerButtons(this, QStringLiteral("&Modifica"), QStringLiteral("&Renunt"), 96);

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("Noul numar de luni"), this));
    field->addWidget(NrLuniE);
    field->addStretch(1);
    ui::LayOutQuestion(this, field, ui::ButtonRow({BitBtn1, BitBtn2}));
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));

    FormKeys::install(this)->setEnterPresses(NrLuniE, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TFNrLuni::BitBtn1Click);
}

int TFNrLuni::months() const {
    return static_cast<int>(std::trunc(NrLuniE->Value()));
}

void TFNrLuni::BitBtn1Click() {
    if (NrLuniE->text().isEmpty()) NrLuniE->setText(QStringLiteral("0"));
    const double value = NrLuniE->Value();
    if (value < 0 || value > 5) {
        ui::FieldProblem(QStringLiteral("Numar de luni incorect!"), NrLuniE);
        return;
    }
    accept();
}

bool TFNrLuni::AskMonths(int& result) {
    NrLuniE->clear();
    NrLuniE->setFocus();
    if (exec() != QDialog::Accepted) return false;
    result = months();
    return true;
}

bool ChangeMonthCountOfWorkingMonth(const QString& workingMonthLabel, const std::function<void()>& reopenList,
                                    const std::function<bool(int&)>& askMonths) {
    if (!HasWorkingMonth(workingMonthLabel)) {
        ui::ShowError(QStringLiteral("Recalculare cereri"),
                      QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!"));
        return false;
    }
    int months = 0;
    bool chosen = false;
    if (askMonths) {
        chosen = askMonths(months);
    } else {
        TFNrLuni dialog(ui::ActiveWindow());
        chosen = dialog.AskMonths(months);
    }
    if (!chosen || !IsAcceptedMonthCount(months)) return false;
    AppContext* ctx = AppContext::instance();
    if (!ctx) return false;

    const QString title = QStringLiteral("Modificare Numar luni");
    UpdateResult result;
    {
        ui::Progress progress(QStringLiteral("Recalculez cererile..."));
        result = ChangeMonthCount(ctx->db(), MonthCode(workingMonthLabel), months, progress.callbacks());
    }
    if (reopenList) reopenList();
    if (!result.ok) {
        ui::ShowError(title, QStringLiteral("\rNumarul de luni nu s-a modificat, cererile au "
                                            "ramas neschimbate.\r") +
                                 result.error);
        return false;
    }
    ui::ShowInfo(title, QStringLiteral("Recalcularea s-a incheiat cu succes!"));
    ui::Log(QStringLiteral("Modificare Numar luni."));
    return true;
}
