// TLogView, the read-only window "Istoric modificari date" over the action log.
#include "LogViewU.h"

#include "AppContext.h"
#include "Database.h"
#include "ErrorUnit.h"
#include "FormKeys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QColor kDarkBlue(0x1F, 0x2F, 0x6B);
const QColor kLightBlue(0xDD, 0xE8, 0xFA);
} // namespace

TLogView::TLogView(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LogView"));
    setWindowTitle(QStringLiteral("Istoric modificari date"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setFixedSize(757, 660);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kDarkBlue);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    Header = new QLabel(QStringLiteral("Ultimele actiuni facute in program"), this);
    QFont big = Header->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.35);
    Header->setFont(big);
    Header->setAlignment(Qt::AlignCenter);
    Header->setMinimumHeight(40);

    Grid = new QTableWidget(0, 4, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Ora"),
                                     QStringLiteral("Actiunea"), QStringLiteral("Operator")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setAlternatingRowColors(true);
    Grid->verticalHeader()->setVisible(false);
    Grid->verticalHeader()->setDefaultSectionSize(20);
    QPalette gridPal = Grid->palette();
    gridPal.setColor(QPalette::Base, Qt::white);
    gridPal.setColor(QPalette::AlternateBase, kLightBlue);
    gridPal.setColor(QPalette::Text, Qt::black);
    Grid->setPalette(gridPal);
    QFont gridFont = Grid->font();
    gridFont.setPointSizeF(gridFont.pointSizeF() - 1);
    Grid->setFont(gridFont);
    Grid->setColumnWidth(0, 76);
    Grid->setColumnWidth(1, 58);
    // The operator column gets room for a whole station user (16 characters).
    Grid->setColumnWidth(2, 440);
    Grid->setColumnWidth(3, 130);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setWordWrap(false);

    InchideB = new QPushButton(QStringLiteral("&Inchide"), this);
    InchideB->setObjectName(QStringLiteral("InchideB"));
    InchideB->setMinimumWidth(96);
    connect(InchideB, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(InchideB);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->addWidget(Header);
    layout->addWidget(Grid, 1);
    layout->addLayout(bottom);
    FormKeys::install(this);
}

TLogView* TLogView::instance() {
    static TLogView* form = new TLogView;
    return form;
}

bool TLogView::fill(QString* error) {
    Grid->setRowCount(0);
    AppContext* context = AppContext::instance();
    if (!context) {
        if (error) *error = QStringLiteral("Baza de date nu este deschisa.");
        return false;
    }
    sql::Query q(context->db(),
                 QStringLiteral("SELECT DATAL, ORA, ACTIUNE, UTILIZATOR FROM Log ORDER BY IDLOG"));
    if (!q.exec(error)) return false;
    int row = 0;
    while (q.next()) {
        Grid->insertRow(row);
        const QDate day = q.date(QStringLiteral("DATAL"));
        const QString cells[4] = {day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : QString(),
                                  q.text(QStringLiteral("ORA")), q.text(QStringLiteral("ACTIUNE")),
                                  q.text(QStringLiteral("UTILIZATOR"))};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c < 2)
                item->setTextAlignment(Qt::AlignCenter);
            else
                item->setToolTip(cells[c]); // the narrow columns may not show all of it
            Grid->setItem(row, c, item);
        }
        ++row;
    }
    if (!q.lastError().isEmpty()) {
        if (error) *error = q.lastError();
        return false;
    }
    if (row > 0) {
        Grid->setCurrentCell(row - 1, 0);
        Grid->scrollToBottom();
    }
    return true;
}

void TLogView::ShowLog() {
    QString error;
    if (!fill(&error)) {
        TErori::Mesaj(QStringLiteral("Istoric modificari date"),
                      QStringLiteral("\rNu pot citi istoricul:\r") + error, kMsgError, kBtnOk);
        return;
    }
    Grid->setFocus();
    exec();
    Grid->setRowCount(0); // the query's rows go with the window
}
