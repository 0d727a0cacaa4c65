// TAddLuna: choosing the month whose applications are copied into or removed from the working month.
#include "AddLunaU.h"

#include "FormKeys.h"
#include "RegisterUi.h"
#include "WorkingMonths.h"

#include "AppContext.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TAddLuna::TAddLuna(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddLuna"));
    setWindowTitle(QStringLiteral("Perioada"));
    setModal(true);
    Label1 = new QLabel(QStringLiteral("Alegeti luna"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMaxVisibleItems(16);
    QFont big = ComboBox1->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    ComboBox1->setFont(big);
    ComboBox1->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("00.00000")) + 60);
    Label1->setBuddy(ComboBox1);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                              QStringLiteral("&Am ales luna"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Renunt"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(Label1);
    layout->addWidget(ComboBox1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    FormKeys::install(this)->setEnterPresses(ComboBox1, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TAddLuna::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TAddLuna::prepare(const QString& caption, const QString& workingMonth)
{
    setWindowTitle(caption);
    ComboBox1->clear();
    const AppContext* ctx = AppContext::instance();
    QStringList labels = ctx ? ReadMonthList(ctx->dataFolder) : QStringList();
    labels.removeAll(workingMonth);
    ComboBox1->addItems(labels);
    ComboBox1->setCurrentIndex(labels.isEmpty() ? -1 : 0);
    ComboBox1->setFocus();
}

QString TAddLuna::AskMonth(const QString& caption, const QString& workingMonth)
{
    prepare(caption, workingMonth);
    return exec() == QDialog::Accepted ? chosen() : QString();
}

QString TAddLuna::chosen() const
{
    return ComboBox1->currentText();
}

void TAddLuna::BitBtn1Click()
{
    if (ComboBox1->currentIndex() < 0 || chosen().isEmpty()) {
        ui::FieldProblem(QStringLiteral("Alegeti mai intai o luna!"), ComboBox1);
        return;
    }
    accept();
}
