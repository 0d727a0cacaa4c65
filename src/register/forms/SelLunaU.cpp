// TSelLuna: the payment month of the heating season or of the whole year, and its year.
#include "SelLunaU.h"

#include "RegisterUi.h"
#include "FormKeys.h"
#include "WorkingMonths.h"

#include "NumericEdit.h"
#include "Seams.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TSelLuna::TSelLuna(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelLuna"));
    setWindowTitle(QStringLiteral("Alegeti luna"));
    setModal(true);

    PlLuna = new QComboBox(this);
    PlLuna->setObjectName(QStringLiteral("PlLuna"));
    PlLuna->addItems({QStringLiteral("Noiembrie"), QStringLiteral("Decembrie"),
                      QStringLiteral("Ianuarie"), QStringLiteral("Februarie"),
                      QStringLiteral("Martie")});
    Luna12 = new QComboBox(this);
    Luna12->setObjectName(QStringLiteral("Luna12"));
    Luna12->addItems({QStringLiteral("Ianuarie"), QStringLiteral("Februarie"),
                      QStringLiteral("Martie"), QStringLiteral("Aprilie"), QStringLiteral("Mai"),
                      QStringLiteral("Iunie"), QStringLiteral("Iulie"), QStringLiteral("August"),
                      QStringLiteral("Septembrie"), QStringLiteral("Octombrie"),
                      QStringLiteral("Noiembrie"), QStringLiteral("Decembrie")});
    for (QComboBox* c : {PlLuna, Luna12})
        c->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Septembrie")) + 40);
    AnulE = new TNumericEdit(this);
    AnulE->setObjectName(QStringLiteral("AnulE"));
    AnulE->setMaska(9999);
    AnulE->setMaxLength(4);
    AnulE->setAlignment(Qt::AlignRight);
    AnulE->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    AnulE->setInitial(Seams::Today().year());
    AnulLabel = new QLabel(QStringLiteral("Anul"), this);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                              QStringLiteral("Am ales"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Renunt"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setMinimumWidth(96);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(new QLabel(QStringLiteral("Plati pentru luna"), this), 0, 0);
    grid->addWidget(PlLuna, 0, 1);
    grid->addWidget(Luna12, 0, 1);
    grid->addWidget(AnulLabel, 0, 2, Qt::AlignRight);
    grid->addWidget(AnulE, 0, 3);
    grid->setColumnStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    FormKeys::install(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TSelLuna::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    prepare(true, false);
}

TSelLuna* TSelLuna::instance()
{
    static TSelLuna* dialog = new TSelLuna;
    return dialog;
}

void TSelLuna::prepare(bool showYear, bool twelveMonths)
{
    AnulE->setVisible(showYear);
    AnulLabel->setVisible(showYear);
    PlLuna->setVisible(!twelveMonths);
    Luna12->setVisible(twelveMonths);
    if (PlLuna->currentIndex() < 0)
        PlLuna->setCurrentIndex(0);
    if (Luna12->currentIndex() < 0)
        Luna12->setCurrentIndex(0);
    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

bool TSelLuna::SelectPaymentMonth(bool showYear, bool twelveMonths)
{
    prepare(showYear, twelveMonths);
    (twelveMonths ? Luna12 : PlLuna)->setFocus();
    return exec() == QDialog::Accepted;
}

QString TSelLuna::SeasonMonthNumber() const
{
    return ::SeasonMonthNumber(PlLuna->currentIndex());
}

int TSelLuna::year() const
{
    return int(AnulE->Value().wholeLei());
}

void TSelLuna::BitBtn1Click()
{
    if (!AnulE->isHidden() && !IsAcceptedPaymentYear(year(), Seams::Today().year())) {
        ui::FieldProblem(QStringLiteral("An incorect!"), AnulE);
        return;
    }
    accept();
}
