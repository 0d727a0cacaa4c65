// TSelLuna: the payment month of the heating season or of the whole year, and its year.
#include "SelLunaU.h"

#include "FormKeys.h"
#include "RegisterUi.h"
#include "WorkingMonths.h"

#include "NumericEdit.h"
#include "Seams.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <tuple>

TSelLuna::TSelLuna(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("SelLuna"), QStringLiteral("Alegeti luna"));

    PlLuna = new QComboBox(this);
    PlLuna->setObjectName(QStringLiteral("PlLuna"));
    PlLuna->addItems({QStringLiteral("Noiembrie"), QStringLiteral("Decembrie"), QStringLiteral("Ianuarie"),
                      QStringLiteral("Februarie"), QStringLiteral("Martie")});
    Luna12 = new QComboBox(this);
    Luna12->setObjectName(QStringLiteral("Luna12"));
    Luna12->addItems({QStringLiteral("Ianuarie"), QStringLiteral("Februarie"), QStringLiteral("Martie"),
                      QStringLiteral("Aprilie"), QStringLiteral("Mai"), QStringLiteral("Iunie"),
                      QStringLiteral("Iulie"), QStringLiteral("August"), QStringLiteral("Septembrie"),
                      QStringLiteral("Octombrie"), QStringLiteral("Noiembrie"), QStringLiteral("Decembrie")});
    for (QComboBox* c : {PlLuna, Luna12})
        c->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Septembrie")) + 40);
    AnulE = ui::YearEdit(this, QStringLiteral("AnulE"));
    AnulE->setInitial(Seams::Today().year());
    AnulLabel = new QLabel(QStringLiteral("Anul"), this);

    std::tie(BitBtn1, BitBtn2) =
        ui::AnswerButtons(this, QStringLiteral("Am ales"), QStringLiteral("Renunt"), 96);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(new QLabel(QStringLiteral("Plati pentru luna"), this), 0, 0);
    grid->addWidget(PlLuna, 0, 1);
    grid->addWidget(Luna12, 0, 1);
    grid->addWidget(AnulLabel, 0, 2, Qt::AlignRight);
    grid->addWidget(AnulE, 0, 3);
    grid->setColumnStretch(4, 1);
    ui::LayOutQuestion(this, grid, ui::ButtonRow({BitBtn1, BitBtn2}));

    FormKeys::install(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TSelLuna::BitBtn1Click);
    prepare(true, false);
}

TSelLuna* TSelLuna::instance() {
    static TSelLuna* dialog = new TSelLuna;
    return dialog;
}

void TSelLuna::prepare(bool showYear, bool twelveMonths) {
    AnulE->setVisible(showYear);
    AnulLabel->setVisible(showYear);
    PlLuna->setVisible(!twelveMonths);
    Luna12->setVisible(twelveMonths);
    if (PlLuna->currentIndex() < 0) PlLuna->setCurrentIndex(0);
    if (Luna12->currentIndex() < 0) Luna12->setCurrentIndex(0);
    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

bool TSelLuna::SelectPaymentMonth(bool showYear, bool twelveMonths) {
    prepare(showYear, twelveMonths);
    (twelveMonths ? Luna12 : PlLuna)->setFocus();
    return exec() == QDialog::Accepted;
}

QString TSelLuna::SeasonMonthNumber() const {
    return ::SeasonMonthNumber(PlLuna->currentIndex());
}

int TSelLuna::year() const {
    return int(AnulE->Value().wholeLei());
}

void TSelLuna::BitBtn1Click() {
    if (!AnulE->isHidden() && !IsAcceptedPaymentYear(year(), Seams::Today().year())) {
        ui::FieldProblem(QStringLiteral("An incorect!"), AnulE);
        return;
    }
    accept();
}
