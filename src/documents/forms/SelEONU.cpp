// TSelEON: supplier drop-down, postal-code grid, and the checks of "&Am ales".
#include "SelEONU.h"

#include "FieldBalloon.h"
#include "Seams.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Asks which stored supplier name to use and for the postal code of each locality. Execute fills
// the list and the grid, then gets its answer from a queued driver, from a fixed refusal in
// scripted mode, or from the modal dialog. MemoButClick accepts only after its checks pass, and
// Execute then copies the grid back into the caller's codes. Positions tie the data together: a
// list index is an index into stored_, and a grid row is an index into codes.
std::vector<std::function<void(TSelEON*)>>& drivers() {
    static std::vector<std::function<void(TSelEON*)>> d;
    return d;
}

// The code column: at most ten characters, as the work table's CODP holds.
class CodeDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // The default delegate edits text in a QLineEdit, so the limit applies while typing. Text
        // set directly on an item does not pass through here.
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setMaxLength(10);
        return w;
    }
};

} // namespace

TSelEON* TSelEON::instance() {
    static TSelEON* dialog = new TSelEON;
    return dialog;
}

// Drivers queue up in call order and each Execute uses up one, so a test that opens the dialog
// twice pushes two.
void TSelEON::pushDriver(std::function<void(TSelEON*)> driver) {
    drivers().push_back(std::move(driver));
}

TSelEON::TSelEON(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelEON"));
    setWindowTitle(QStringLiteral("Raport E-ON Gaz Targu Mures"));
    setModal(true);

    auto* question = new QLabel(QStringLiteral("Ce denumire ati dat pentru E-ON Gaz Targu Mures ?"), this);
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);
    FurnG = new QComboBox(this);
    FurnG->setObjectName(QStringLiteral("FurnG"));
    FurnG->setMinimumWidth(320);
    FurnG->setToolTip(QStringLiteral("Denumirea furnizorului, asa cum ati scris-o in cereri"));
    auto* note =
        new QLabel(QStringLiteral("( Daca ati dat mai multe denumiri, corectati in Cereri! )"), this);
    auto* codesLabel = new QLabel(QStringLiteral("Coduri postale"), this);
    codesLabel->setFont(bold);

    SMDBGrid1 = new QTableWidget(0, 2, this);
    SMDBGrid1->setObjectName(QStringLiteral("SMDBGrid1"));
    SMDBGrid1->setHorizontalHeaderLabels({QStringLiteral("Localitate"), QStringLiteral("Cod postal")});
    SMDBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    SMDBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    SMDBGrid1->setColumnWidth(1, 110);
    SMDBGrid1->verticalHeader()->setVisible(false);
    SMDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets a click or a key start editing at once. The locality column stays read-only through its
    // item flags, set in Execute.
    SMDBGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The grid is the delegate's parent and deletes it; setItemDelegateForColumn does not take
    // ownership.
    SMDBGrid1->setItemDelegateForColumn(1, new CodeDelegate(SMDBGrid1));
    SMDBGrid1->setMinimumHeight(220);

    MemoBut = new QPushButton(QStringLiteral("&Am ales"), this);
    MemoBut->setObjectName(QStringLiteral("MemoBut"));
    MemoBut->setDefault(true);
    CloseBut = new QPushButton(QStringLiteral("&Renunt"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));
    for (QPushButton* b : {MemoBut, CloseBut})
        b->setMinimumWidth(100);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MemoBut);
    buttons->addWidget(CloseBut);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(FurnG);
    layout->addWidget(note);
    layout->addSpacing(8);
    layout->addWidget(codesLabel);
    layout->addWidget(SMDBGrid1, 1);
    layout->addLayout(buttons);
    resize(460, 420);

    connect(MemoBut, &QPushButton::clicked, this, &TSelEON::MemoButClick);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::reject);
}

bool TSelEON::Execute(const QStringList& suppliers, Codes& codes, QString* supplier) {
    // The names are kept as stored because the list shows them in capitals. Two names that differ
    // only in case look alike there but are still told apart by index.
    stored_ = suppliers;
    FurnG->clear();
    for (const QString& s : suppliers)
        FurnG->addItem(s.toUpper());
    // Needed because a QComboBox selects the first item added to an empty list; without it
    // MemoButClick could not tell that nothing was chosen.
    FurnG->setCurrentIndex(-1);
    SMDBGrid1->setRowCount(int(codes.size()));
    for (int r = 0; r < int(codes.size()); ++r) {
        auto* place = new QTableWidgetItem(codes[size_t(r)].first);
        place->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // setItem deletes the item that was in the cell, so rows left from an earlier run are
        // replaced without a leak.
        SMDBGrid1->setItem(r, 0, place);
        SMDBGrid1->setItem(r, 1, new QTableWidgetItem(codes[size_t(r)].second));
    }
    FurnG->setFocus();

    int result;
    if (!drivers().empty()) {
        // Copied and taken off the queue before it runs, so a driver that calls Execute again gets
        // the next one and not itself.
        const auto driver = drivers().front();
        drivers().erase(drivers().begin());
        // The dialog is reused and show() does not reset the result as exec() does. An Accepted
        // from the last run would otherwise count for a driver that presses nothing.
        setResult(QDialog::Rejected);
        show();
        driver(this);
        // A driver that pressed a button has already closed the dialog through accept or reject.
        if (isVisible()) hide();
        result = this->result();
    } else if (Seams::scripted()) {
        // No user is there to end a modal loop, so exec() would wait forever.
        result = QDialog::Rejected;
    } else {
        result = exec();
    }
    // On a refusal neither codes nor supplier has been touched.
    if (result != QDialog::Accepted) return false;
    // The rows were filled in the order of codes and sorting is not turned on here, so row r still
    // belongs to codes[r].
    for (int r = 0; r < int(codes.size()); ++r)
        codes[size_t(r)].second = SMDBGrid1->item(r, 1)->text().trimmed();
    *supplier = stored_.value(FurnG->currentIndex());
    return true;
}

void TSelEON::MemoButClick() {
    if (FurnG->currentIndex() < 0) {
        ShowFieldProblem(QStringLiteral("Nu ati ales nimic!"), FurnG);
        return;
    }
    // A code still being typed counts: moving off the cell commits its editor.
    const int row = SMDBGrid1->currentRow(), col = SMDBGrid1->currentColumn();
    SMDBGrid1->setCurrentItem(nullptr);
    // The row is -1 when no cell was current, and then there is nothing to go back to.
    if (row >= 0) SMDBGrid1->setCurrentCell(row, col);
    for (int r = 0; r < SMDBGrid1->rowCount(); ++r) {
        QTableWidgetItem* code = SMDBGrid1->item(r, 1);
        // A code of blanks counts as missing, in line with the trim in Execute. The first such row
        // is made current and the check stops there; a grid without rows passes.
        if (!code || code->text().trimmed().isEmpty()) {
            SMDBGrid1->setCurrentCell(r, 1);
            ShowFieldProblem(QStringLiteral("Nu ati scris Codul postal!"), SMDBGrid1);
            return;
        }
    }
    accept();
}
