// TAdaugaF: month and year of a new working month, with the check of the year.
#include "AdaugaU.h"

#include "FormKeys.h"
#include "RegisterUi.h"
#include "WorkingMonths.h"

#include "NumericEdit.h"
#include "Seams.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <tuple>

TAdaugaF::TAdaugaF(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("AdaugaF"), QStringLiteral("Adaugare Luna"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (int m = 1; m <= 12; ++m)
        ComboBox1->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    AnulL = ui::YearEdit(this, QStringLiteral("AnulL"));
    std::tie(BitBtn1, BitBtn2) =
        ui::AnswerButtons(this, QStringLiteral("&Adauga"), QStringLiteral("&Renunta"), 96);

    auto* fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("Luna"), this));
    fields->addWidget(ComboBox1);
    fields->addSpacing(16);
    fields->addWidget(new QLabel(QStringLiteral("Anul"), this));
    fields->addWidget(AnulL);
    fields->addStretch(1);
    ui::LayOutQuestion(this, fields, ui::ButtonRow({BitBtn1, BitBtn2}));
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    FormKeys::install(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TAdaugaF::BitBtn1Click);
    prepare();
}

void TAdaugaF::prepare() {
    label_.clear();
    ComboBox1->setCurrentIndex(0);
    AnulL->setInitial(Seams::Today().year());
    ComboBox1->setFocus();
}

void TAdaugaF::BitBtn1Click() {
    const qint64 year = AnulL->Value().wholeLei();
    if (!IsAcceptedNewMonthYear(int(year), Seams::Today().year())) {
        ui::FieldProblem(QStringLiteral("Anul este scris gresit!"), AnulL);
        return;
    }
    label_ = NewMonthLabel(ComboBox1->currentIndex() + 1, int(year));
    accept();
}

QString TAdaugaF::AskNewMonth() {
    prepare();
    if (exec() != QDialog::Accepted) return {};
    return label_;
}
