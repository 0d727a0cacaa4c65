// TAdaugaF: month and year of a new working month, with the check of the year.
#include "AdaugaU.h"

#include "RegisterUi.h"
#include "FormKeys.h"
#include "WorkingMonths.h"

#include "NumericEdit.h"
#include "Seams.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TAdaugaF::TAdaugaF(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AdaugaF"));
    setWindowTitle(QStringLiteral("Adaugare Luna"));
    setModal(true);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (int m = 1; m <= 12; ++m)
        ComboBox1->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    AnulL = new TNumericEdit(this);
    AnulL->setObjectName(QStringLiteral("AnulL"));
    AnulL->setMaska(9999);
    AnulL->setMaxLength(4);
    AnulL->setAlignment(Qt::AlignRight);
    AnulL->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                              QStringLiteral("&Adauga"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("&Renunta"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setMinimumWidth(96);

    auto* fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("Luna"), this));
    fields->addWidget(ComboBox1);
    fields->addSpacing(16);
    fields->addWidget(new QLabel(QStringLiteral("Anul"), this));
    fields->addWidget(AnulL);
    fields->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    FormKeys::install(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TAdaugaF::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    prepare();
}

void TAdaugaF::prepare()
{
    label_.clear();
    ComboBox1->setCurrentIndex(0);
    AnulL->setInitial(Seams::Today().year());
    ComboBox1->setFocus();
}

void TAdaugaF::BitBtn1Click()
{
    const qint64 year = AnulL->Value().wholeLei();
    if (!IsAcceptedNewMonthYear(int(year), Seams::Today().year())) {
        ui::FieldProblem(QStringLiteral("Anul este scris gresit!"), AnulL);
        return;
    }
    label_ = NewMonthLabel(ComboBox1->currentIndex() + 1, int(year));
    accept();
}

QString TAdaugaF::AskNewMonth()
{
    prepare();
    if (exec() != QDialog::Accepted)
        return {};
    return label_;
}
