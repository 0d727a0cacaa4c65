// TAddLuna: choosing the month whose applications are copied into or removed from the working month.
#include "AddLunaU.h"

#include "FormKeys.h"
#include "RegisterUi.h"
#include "WorkingMonths.h"

#include "AppContext.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

TAddLuna::TAddLuna(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("AddLuna"), QStringLiteral("Perioada"));
    Label1 = ui::BoldLabel(QStringLiteral("Alegeti luna"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ui::UseMonthListLook(ComboBox1);
    Label1->setBuddy(ComboBox1);

    std::tie(BitBtn1, BitBtn2) =
        ui::AnswerButtons(this, QStringLiteral("&Am ales luna"), QStringLiteral("Renunt"));
    BitBtn1->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(Label1);
    layout->addWidget(ComboBox1);
    layout->addSpacing(6);
    layout->addLayout(ui::ButtonRow({BitBtn1, BitBtn2}));
    setMinimumWidth(340);

    FormKeys::install(this)->setEnterPresses(ComboBox1, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TAddLuna::BitBtn1Click);
}

void TAddLuna::prepare(const QString& caption, const QString& workingMonth) {
    setWindowTitle(caption);
    ComboBox1->clear();
    const AppContext* ctx = AppContext::instance();
    QStringList labels = ctx ? ReadMonthList(ctx->dataFolder) : QStringList();
    labels.removeAll(workingMonth);
    ComboBox1->addItems(labels);
    ComboBox1->setCurrentIndex(labels.isEmpty() ? -1 : 0);
    ComboBox1->setFocus();
}

QString TAddLuna::AskMonth(const QString& caption, const QString& workingMonth) {
    prepare(caption, workingMonth);
    return exec() == QDialog::Accepted ? chosen() : QString();
}

QString TAddLuna::chosen() const {
    return ComboBox1->currentText();
}

void TAddLuna::BitBtn1Click() {
    if (ComboBox1->currentIndex() < 0 || chosen().isEmpty()) {
        ui::FieldProblem(QStringLiteral("Alegeti mai intai o luna!"), ComboBox1);
        return;
    }
    accept();
}
