// TPerSelect: the report period, from and to, starting on the current heating season.
#include "PerSelectU.h"

#include "FieldBalloon.h"
#include "FormKeys.h"
#include "Seams.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

std::pair<QDate, QDate> HeatingSeasonOf(const QDate& today) {
    const int start = today.month() >= 10 ? today.year() : today.year() - 1;
    return {QDate(start, 11, 1), QDate(start + 1, 3, 31)};
}

namespace {

QDateEdit* dateField(QWidget* parent, const char* name) {
    auto* e = new QDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 48);
    return e;
}

} // namespace

TPerSelect::TPerSelect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PerSelect"));
    setWindowTitle(QStringLiteral("Rapoarte"));
    setModal(true);

    auto* group = new QGroupBox(QStringLiteral("Perioada raportata"), this);
    Data0 = dateField(group, "Data0");
    Data1 = dateField(group, "Data1");
    const auto [from, to] = HeatingSeasonOf(Seams::Today());
    Data0->setDate(from);
    Data1->setDate(to);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("de la"), group), 0, 0);
    grid->addWidget(Data0, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("pana la"), group), 0, 2);
    grid->addWidget(Data1, 0, 3);

    MemoBut = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("&Am ales"),
                              this);
    MemoBut->setObjectName(QStringLiteral("MemoBut"));
    CloseBut = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                               QStringLiteral("&Renunt"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));
    for (QPushButton* b : {MemoBut, CloseBut})
        b->setMinimumWidth(104);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MemoBut);
    buttons->addWidget(CloseBut);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addWidget(group);
    layout->addLayout(buttons);

    FormKeys::install(this);
    connect(MemoBut, &QPushButton::clicked, this, &TPerSelect::MemoButClick);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
    setFixedSize(sizeHint());
}

TPerSelect* TPerSelect::instance() {
    static TPerSelect* dialog = new TPerSelect;
    return dialog;
}

bool TPerSelect::Execute() {
    Data0->setFocus();
    return exec() == QDialog::Accepted;
}

QDate TPerSelect::from() const {
    return Data0->date();
}
QDate TPerSelect::to() const {
    return Data1->date();
}

void TPerSelect::MemoButClick() {
    if (Data1->date() < Data0->date()) {
        ShowFieldProblem(QStringLiteral("Perioada incorecta!"), Data1);
        return;
    }
    accept();
}
