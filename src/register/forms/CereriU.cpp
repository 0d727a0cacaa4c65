// TCereriF: the applications list, its search, sort, row operations, month operations and export.
#include "CereriU.h"

#include "AddCerereU.h"
#include "AddLunaU.h"
#include "BandedHeader.h"
#include "CarryOver.h"
#include "CereriSave.h"
#include "FormKeys.h"
#include "GridExportDialog.h"
#include "NrCereriU.h"
#include "NrDispozU.h"
#include "NrLuniU.h"
#include "RegisterUi.h"
#include "RunContext.h"
#include "Unit7.h"
#include "WorkingMonths.h"

#include "AppContext.h"
#include "Database.h"
#include "Months.h"
#include "TextRoutines.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QList<ListColumn>& Columns() {
    return ApplicationListColumns();
}

int ColumnOf(const QString& field) {
    for (int i = 0; i < Columns().size(); ++i)
        if (Columns()[i].field == field) return i;
    return -1;
}

} // namespace

TCereriF::TCereriF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CereriF"));
    setWindowTitle(QStringLiteral("Lista Cereri"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* heading = new QLabel(QStringLiteral("Cereri pentru ajutorul de incalzire"), this);
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    heading->setFont(big);
    auto* gridTitle = new QLabel(QStringLiteral("Lista cererilor"), this);
    QFont bold = gridTitle->font();
    bold.setBold(true);
    gridTitle->setFont(bold);

    model_ = new ApplicationsModel(this);
    SMDBGrid1 = new QTableView(this);
    SMDBGrid1->setObjectName(QStringLiteral("SMDBGrid1"));
    Header = new BandedHeader(SMDBGrid1);
    SMDBGrid1->setHorizontalHeader(Header);
    SMDBGrid1->setModel(model_);
    QStringList bands;
    for (const ListColumn& c : Columns())
        bands << c.band;
    Header->setBands(bands);
    Header->setSortIndicatorShown(true);
    Header->setSortIndicator(ColumnOf(order_), Qt::AscendingOrder);
    SMDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    SMDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    SMDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SMDBGrid1->setAlternatingRowColors(true);
    SMDBGrid1->setWordWrap(false);
    SMDBGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    SMDBGrid1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    SMDBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SMDBGrid1->verticalHeader()->setDefaultSectionSize(SMDBGrid1->fontMetrics().height() + 6);
    SMDBGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SMDBGrid1->setStyleSheet(
        QStringLiteral("QTableView{selection-background-color:#2f6db5;selection-color:white;"
                       "alternate-background-color:#f3f6fa;gridline-color:#d0d6de}"));
    SMDBGrid1->installEventFilter(this);
    fitColumns();

    auto* countCaption = new QLabel(QStringLiteral("Total cereri"), this);
    Label3 = new QLabel(QStringLiteral("0"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(bold);
    Label3->setMinimumWidth(60);
    auto* searchCaption = new QLabel(QStringLiteral("Cauta Solicitant"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(32);
    Edit1->setClearButtonEnabled(true);
    Edit1->setPlaceholderText(QStringLiteral("primele litere ale numelui"));
    Edit1->setMinimumWidth(240);
    Edit1->installEventFilter(this);
    searchCaption->setBuddy(Edit1);

    auto button = [this](const QString& name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("&Adauga cerere"), QStyle::SP_FileIcon);
    EditCerereB = button(QStringLiteral("EditCerereB"), QStringLiteral("&Modifica cerere"),
                         QStyle::SP_FileDialogDetailedView);
    DelCerereB = button(QStringLiteral("DelCerereB"), QStringLiteral("&Sterge cerere"), QStyle::SP_TrashIcon);
    BitBtn5 = button(QStringLiteral("BitBtn5"), QStringLiteral("&Numeroteaza dispozitiile"),
                     QStyle::SP_FileDialogListView);
    BitBtn8 = button(QStringLiteral("BitBtn8"), QStringLiteral("Modifica &Data cereri"),
                     QStyle::SP_FileDialogInfoView);
    BitBtn4 = button(QStringLiteral("BitBtn4"), QStringLiteral("Modifica Nr.luni ajutor"),
                     QStyle::SP_BrowserReload);
    BitBtn12 = button(QStringLiteral("BitBtn12"), QStringLiteral("Adau&ga cereri din alta luna"),
                      QStyle::SP_ArrowRight);
    BitBtn13 = button(QStringLiteral("BitBtn13"), QStringLiteral("Sterge cereri din alta luna"),
                      QStyle::SP_DialogDiscardButton);
    BitBtn9 =
        button(QStringLiteral("BitBtn9"), QStringLiteral("E&xporta tabel"), QStyle::SP_DialogSaveButton);
    ListCerere = button(QStringLiteral("ListCerere"), QStringLiteral("Listeaza cerere"), QStyle::SP_FileIcon);
    DispAp = button(QStringLiteral("DispAp"), QStringLiteral("Listeaza Dispozitii"), QStyle::SP_FileIcon);
    BitBtn10 = button(QStringLiteral("BitBtn10"), QStringLiteral("Listeaza Re&ferate"), QStyle::SP_FileIcon);
    BitBtn7 = button(QStringLiteral("BitBtn7"), QStringLiteral("Situatie Plati"), QStyle::SP_FileIcon);
    BitBtn14 =
        button(QStringLiteral("BitBtn14"), QStringLiteral("Export DBF persoane"), QStyle::SP_DriveHDIcon);
    AnchAdd = button(QStringLiteral("AnchAdd"), QStringLiteral("Adauga"), QStyle::SP_FileIcon);
    AnchShow = button(QStringLiteral("AnchShow"), QStringLiteral("Arata"), QStyle::SP_FileIcon);
    AnchDel = button(QStringLiteral("AnchDel"), QStringLiteral("Sterge"), QStyle::SP_FileIcon);
    // The payment statement and the persons table belong to the documents: the two buttons work
    // once the program hands their handlers over (setPaymentHandlers).
    for (QPushButton* b : {BitBtn7, BitBtn14})
        b->setEnabled(false);
    BitBtn1->setToolTip(QStringLiteral("O cerere noua in luna de lucru (Ins)"));
    EditCerereB->setToolTip(QStringLiteral("Modifica cererea aleasa (Enter sau dublu clic in lista)"));
    DelCerereB->setToolTip(QStringLiteral("Sterge cererea aleasa, cu membrii ei (Del)"));
    BitBtn12->setToolTip(QStringLiteral("Copiaza in luna de lucru cererile aprobate ale altei luni"));
    BitBtn13->setToolTip(QStringLiteral("Sterge din luna de lucru solicitantii care apar si in alta luna"));

    auto group = [this](const QString& title, const QList<QWidget*>& widgets) {
        auto* box = new QWidget(this);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
        auto* t = new QLabel(title, box);
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        l->addWidget(t);
        for (QWidget* w : widgets)
            l->addWidget(w);
        l->addStretch(1);
        return box;
    };
    auto* anch = new QWidget(this);
    auto* anchRow = new QHBoxLayout(anch);
    anchRow->setContentsMargins(0, 0, 0, 0);
    anchRow->setSpacing(4);
    anchRow->addWidget(AnchAdd);
    anchRow->addWidget(AnchShow);
    anchRow->addWidget(AnchDel);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(14);
    buttons->addWidget(group(QStringLiteral("Cerere"), {BitBtn1, EditCerereB, DelCerereB}));
    buttons->addWidget(group(QStringLiteral("Toata luna"), {BitBtn5, BitBtn8, BitBtn4}));
    buttons->addWidget(group(QStringLiteral("Alta luna"), {BitBtn12, BitBtn13, BitBtn9}));
    buttons->addWidget(group(QStringLiteral("Documente"), {ListCerere, DispAp, BitBtn10}));
    buttons->addWidget(group(QStringLiteral("Plati"), {BitBtn7, BitBtn14}));
    buttons->addWidget(group(QStringLiteral("Anchete"), {anch}));
    buttons->addStretch(1);

    auto* status = new QHBoxLayout;
    status->addWidget(countCaption);
    status->addWidget(Label3);
    status->addSpacing(24);
    status->addWidget(searchCaption);
    status->addWidget(Edit1);
    status->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(6);
    layout->addWidget(heading);
    layout->addWidget(gridTitle);
    layout->addWidget(SMDBGrid1, 1);
    layout->addLayout(status);
    layout->addLayout(buttons);
    resize(1280, 760);

    FormKeys::install(this, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Insert && BitBtn1->isEnabled()) {
            BitBtn1Click();
            return true;
        }
        // Enter in the search goes back to the grid (the form's Enter-as-Tab would skip past it).
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && Edit1->hasFocus()) {
            SMDBGrid1->setFocus();
            return true;
        }
        if (e->key() == Qt::Key_F && (e->modifiers() & Qt::ControlModifier)) {
            Edit1->setFocus();
            Edit1->selectAll();
            return true;
        }
        return false;
    });
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString upper = t.toUpper();
        if (upper != t) {
            const int pos = Edit1->cursorPosition();
            Edit1->setText(upper);
            Edit1->setCursorPosition(pos);
            return; // the second change runs the search
        }
        Edit1Change();
    });
    connect(Header, &QHeaderView::sectionClicked, this, &TCereriF::SMDBGrid1TitleClick);
    // The header's menu chooses the columns shown; the export takes only those.
    Header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Header, &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& at) { columnsMenu()->popup(Header->mapToGlobal(at)); });
    connect(SMDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { C1AfterScroll(); });
    connect(SMDBGrid1, &QTableView::doubleClicked, this, [this] { EditCerereBClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TCereriF::BitBtn1Click);
    connect(EditCerereB, &QPushButton::clicked, this, &TCereriF::EditCerereBClick);
    connect(DelCerereB, &QPushButton::clicked, this, &TCereriF::DelCerereBClick);
    connect(BitBtn5, &QPushButton::clicked, this, &TCereriF::BitBtn5Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TCereriF::BitBtn8Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TCereriF::BitBtn4Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TCereriF::BitBtn12Click);
    connect(BitBtn13, &QPushButton::clicked, this, &TCereriF::BitBtn13Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TCereriF::BitBtn9Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TCereriF::BitBtn7Click);
    connect(BitBtn14, &QPushButton::clicked, this, &TCereriF::BitBtn14Click);
    connectDocuments();
    C1AfterScroll();
}

TCereriF::~TCereriF() = default;

TCereriF* TCereriF::instance() {
    static TCereriF* list = new TCereriF;
    return list;
}

void TCereriF::fitColumns() {
    // Widths from sample texts: digits for numbers, dates and codes, capitals for names.
    const QFontMetrics cells(SMDBGrid1->font());
    QFont bold = Header->font();
    const QFontMetrics header(bold);
    for (int i = 0; i < Columns().size(); ++i) {
        const ListColumn& c = Columns()[i];
        const bool digits = c.kind != ListColumn::Text || c.field == QLatin1String("CNP") ||
                            c.field == QLatin1String("NR_DISP") || c.field == QLatin1String("LUNADECLS") ||
                            c.field == QLatin1String("CONT");
        const int sample = digits ? cells.horizontalAdvance(QString(c.chars, u'0'))
                                  : cells.horizontalAdvance(QString(c.chars, u'E')) * 9 / 10;
        const int title = header.horizontalAdvance(c.title) + 16;
        SMDBGrid1->setColumnWidth(i, std::max(title, sample + 12));
    }
}

QString TCereriF::workingMonthLabel() const {
    return workingMonth_ ? workingMonth_() : StoredWorkingMonth(RunSettingsFiles());
}

int TCereriF::monthCode() const {
    return MonthCode(workingMonthLabel());
}

TAddLuna* TCereriF::addLuna() {
    if (!addLuna_) addLuna_ = new TAddLuna(this);
    return addLuna_;
}

TNrCereriF* TCereriF::nrCereri() {
    if (!nrCereri_) nrCereri_ = new TNrCereriF(this);
    return nrCereri_;
}

TNrDispozF* TCereriF::nrDispoz() {
    if (!nrDispoz_) nrDispoz_ = new TNrDispozF(this);
    return nrDispoz_;
}

TExportTabelF* TCereriF::exportDialog() {
    if (!export_) export_ = new TExportTabelF(this);
    return export_;
}

void TCereriF::ShowList() {
    order_ = QStringLiteral("SUBSEMN");
    Edit1->blockSignals(true);
    Edit1->clear();
    Edit1->blockSignals(false);
    model_->setFilter(QString());
    if (!openList()) return;
    SMDBGrid1->setFocus();
    exec();
    closeList();
}

bool TCereriF::openList(qint64 nrcrt, bool onLastRow) {
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    if (AppContext* ctx = AppContext::instance())
        ok = model_->load(ctx->db(), monthCode(), order_, &error);
    else {
        model_->clear();
        error = QStringLiteral("Baza de date nu este deschisa.");
    }
    QApplication::restoreOverrideCursor();
    open_ = ok;
    Header->setSortIndicator(ColumnOf(order_), Qt::AscendingOrder);
    if (!ok) {
        ui::ShowError(QStringLiteral("Lista Cereri"),
                      QStringLiteral("\rNu pot citi cererile lunii de lucru.\r") + error);
        showCount();
        C1AfterScroll();
        return false;
    }
    int row = nrcrt ? model_->rowOf(nrcrt) : -1;
    if (row < 0) row = onLastRow ? model_->rowCount() - 1 : 0;
    if (model_->rowCount() > 0) {
        const int column = SMDBGrid1->currentIndex().isValid() ? SMDBGrid1->currentIndex().column() : 0;
        SMDBGrid1->setCurrentIndex(model_->index(row, column));
        SMDBGrid1->scrollTo(SMDBGrid1->currentIndex());
    }
    showCount();
    C1AfterScroll();
    return true;
}

void TCereriF::closeList() {
    model_->clear();
    open_ = false;
    showCount();
    C1AfterScroll();
}

void TCereriF::reopenOn(qint64 nrcrt) {
    openList(nrcrt);
}

int TCereriF::shownRows() const {
    return model_->rowCount();
}

qint64 TCereriF::currentNrcrt() const {
    const QModelIndex i = SMDBGrid1->currentIndex();
    return i.isValid() ? model_->nrcrtAt(i.row()) : 0;
}

bool TCereriF::selectNrcrt(qint64 nrcrt) {
    const int row = model_->rowOf(nrcrt);
    if (row < 0) return false;
    SMDBGrid1->setCurrentIndex(model_->index(row, std::max(0, SMDBGrid1->currentIndex().column())));
    return true;
}

QVariant TCereriF::currentValue(const QString& field) const {
    const QModelIndex i = SMDBGrid1->currentIndex();
    return i.isValid() ? model_->value(i.row(), ColumnOf(field)) : QVariant();
}

QString TCereriF::currentText(const QString& field) const {
    return ExportCellText(currentValue(field));
}

void TCereriF::showCount() {
    Label3->setText(QString::number(model_->rowCount()));
}

void TCereriF::C1AfterScroll() {
    const bool rows = open_ && model_->rowCount() > 0;
    EditCerereB->setEnabled(rows);
    DelCerereB->setEnabled(rows);
    for (QPushButton* b : {ListCerere, AnchAdd, AnchShow, AnchDel})
        b->setEnabled(rows);
}

bool TCereriF::listHasRows(QPushButton* button) {
    if (open_ && model_->rowCount() > 0) return true;
    ui::FieldProblem(QStringLiteral("Nu aveti afisata nici o cerere!"), button);
    return false;
}

void TCereriF::Edit1Change() {
    const qint64 keep = currentNrcrt();
    model_->setFilter(Edit1->text());
    if (model_->rowCount() > 0) {
        const int row = keep ? model_->rowOf(keep) : -1;
        SMDBGrid1->setCurrentIndex(
            model_->index(std::max(row, 0), std::max(0, SMDBGrid1->currentIndex().column())));
        SMDBGrid1->scrollTo(SMDBGrid1->currentIndex());
    }
    showCount();
    C1AfterScroll();
}

void TCereriF::SMDBGrid1TitleClick(int column) {
    if (!open_ || model_->rowCount() == 0 || column < 0 || column >= Columns().size() ||
        Columns()[column].field == QLatin1String("LUNADECLS")) {
        Header->setSortIndicator(ColumnOf(order_), Qt::AscendingOrder);
        return;
    }
    order_ = Columns()[column].field;
    openList(currentNrcrt());
}

void TCereriF::BitBtn1Click() {
    AddCerereSave(*TAddCerereF::instance(), workingMonthLabel(), [this](qint64 n) { reopenOn(n); });
}

void TCereriF::EditCerereBClick() {
    const qint64 n = currentNrcrt();
    if (!open_ || n == 0) return;
    EditCerereSave(*TAddCerereF::instance(), n, workingMonthLabel(), [this](qint64 id) { reopenOn(id); });
}

void TCereriF::DelCerereBClick() {
    const QModelIndex current = SMDBGrid1->currentIndex();
    if (!open_ || !current.isValid()) return;
    DeletedApplication d;
    d.nrcrt = model_->nrcrtAt(current.row());
    d.nrCere = currentValue(QStringLiteral("NR_CERE")).toLongLong();
    d.datacere = currentValue(QStringLiteral("DATACERE")).toDate();
    d.subsemn = currentText(QStringLiteral("SUBSEMN"));
    if (!ui::AskWarningYesNo(QStringLiteral("Stergere cerere"),
                             QStringLiteral("\rDoriti sa stergem cererea lui ") + d.subsemn + u'?'))
        return;
    const qint64 above = current.row() > 0 ? model_->nrcrtAt(current.row() - 1) : 0;
    AppContext* ctx = AppContext::instance();
    QString error;
    if (!ctx || !DeleteApplication(*ctx, d, &error)) {
        ui::ShowError(QStringLiteral("Stergere cerere"),
                      QStringLiteral("\rCererea nu s-a putut sterge.\r") + error);
        reopenOn(d.nrcrt);
        return;
    }
    reopenOn(above);
}

void TCereriF::BitBtn5Click() {
    if (!listHasRows(BitBtn5)) return;
    const qint64 keep = currentNrcrt();
    nrDispoz()->ShowNumbering(monthCode());
    reopenOn(keep);
    ui::Log(QStringLiteral("Numerotare Dispozitii."));
}

void TCereriF::BitBtn8Click() {
    if (!listHasRows(BitBtn8)) return;
    const qint64 keep = currentNrcrt();
    nrCereri()->ShowDates(monthCode());
    reopenOn(keep);
    ui::Log(QStringLiteral("Modificare Data Cereri."));
}

void TCereriF::BitBtn4Click() {
    const qint64 keep = currentNrcrt();
    ChangeMonthCountOfWorkingMonth(workingMonthLabel(), [this, keep] { reopenOn(keep); });
}

void TCereriF::BitBtn12Click() {
    const QString label =
        addLuna()->AskMonth(QStringLiteral("Adaugare cereri din luna"), workingMonthLabel());
    if (label.isEmpty()) return;
    AppContext* ctx = AppContext::instance();
    if (!ctx) return;
    CarryOverResult r;
    {
        ui::Progress progress(QStringLiteral("Copii cererile..."));
        TContor::instance()->Bar->setMaximum(5);
        closeList();
        r = CarryOverMonth(ctx->db(), ctx->settingsFiles(), MonthCode(label), monthCode(),
                           [] { TContor::instance()->StepProgress(); });
        if (r.ok || r.duplicates) TContor::instance()->Bar->setValue(5);
    }
    if (r.duplicates) {
        ui::ShowError(QStringLiteral("Adaugare Cereri"),
                      QStringLiteral("Exista ") + QString::number(r.duplicateCount) +
                          QStringLiteral(" CNP-uri care exista deja!") + u'\r' +
                          QStringLiteral("De exemplu: ") + r.firstName + QStringLiteral(" CNP: ") +
                          r.firstCnp + QStringLiteral(" !!"));
        openList();
        return;
    }
    if (!r.ok) {
        ui::ShowError(QStringLiteral("Adaugare Cereri"),
                      QStringLiteral("\rCererile nu s-au copiat; registrul a ramas neschimbat.\r") + r.error);
        openList();
        return;
    }
    openList(0, true);
    ui::Log(QStringLiteral("Adaugare Cereri din luna ") + label);
}

void TCereriF::BitBtn13Click() {
    const QString label = addLuna()->AskMonth(QStringLiteral("Sterge cereri din luna"), workingMonthLabel());
    if (label.isEmpty()) return;
    AppContext* ctx = AppContext::instance();
    if (!ctx) return;
    RemovalResult r;
    {
        ui::Progress progress(QStringLiteral("Sterg cererile..."));
        TContor::instance()->Bar->setMaximum(10);
        r = RemoveOtherMonthApplicants(ctx->db(), MonthCode(label), monthCode(),
                                       [](int v) { TContor::instance()->Bar->setValue(v); });
    }
    if (!r.ok) {
        ui::ShowError(QStringLiteral("Stergere Cereri"),
                      QStringLiteral("\rCererile nu s-au sters; registrul a ramas neschimbat.\r") + r.error);
        openList(currentNrcrt());
        return;
    }
    openList(0, true);
    ui::Log(QStringLiteral("Stergere Cereri care sunt si in luna ") + label);
}

QMenu* TCereriF::columnsMenu() {
    if (columnsMenu_) return columnsMenu_;
    columnsMenu_ = new QMenu(this);
    columnsMenu_->setObjectName(QStringLiteral("ColumnsMenu"));
    columnsMenu_->setToolTipsVisible(true);
    for (int i = 0; i < Columns().size(); ++i) {
        const ListColumn& c = Columns()[i];
        QAction* a =
            columnsMenu_->addAction(c.band.isEmpty() ? c.title : c.band + QStringLiteral(" - ") + c.title);
        a->setCheckable(true);
        a->setChecked(!Header->isSectionHidden(i));
        connect(a, &QAction::toggled, this, [this, i](bool on) {
            // The list keeps at least one column.
            if (!on && Header->count() - Header->hiddenSectionCount() <= 1) {
                columnsMenu_->actions()[i]->setChecked(true);
                return;
            }
            Header->setSectionHidden(i, !on);
        });
    }
    return columnsMenu_;
}

ExportGrid TCereriF::shownGrid() const {
    ExportGrid g;
    g.title = QStringLiteral("Lista cererilor - luna ") + workingMonthLabel();
    QList<int> columns;
    for (int v = 0; v < Header->count(); ++v) {
        const int logical = Header->logicalIndex(v);
        if (Header->isSectionHidden(logical)) continue;
        columns << logical;
        const ListColumn& c = Columns()[logical];
        g.titles << (c.band.isEmpty() ? c.title : c.band + u' ' + c.title);
        g.decimals << 2;
    }
    g.rows.reserve(model_->rowCount());
    for (int r = 0; r < model_->rowCount(); ++r) {
        QVariantList row;
        row.reserve(columns.size());
        for (int c : columns)
            row << model_->value(r, c);
        g.rows << row;
    }
    return g;
}

void TCereriF::setPaymentHandlers(std::function<void(const QString&)> statement,
                                  std::function<void(const QString&)> personsTable) {
    statement_ = std::move(statement);
    personsTable_ = std::move(personsTable);
    BitBtn7->setEnabled(bool(statement_));
    BitBtn7->setToolTip(QStringLiteral("Statul de plata al lunii de lucru (Cumulat, Ajutoare, Suplimente)"));
    BitBtn14->setEnabled(bool(personsTable_));
    BitBtn14->setToolTip(QStringLiteral("Tabela DBF a persoanelor din cererile lunii de lucru"));
}

void TCereriF::BitBtn7Click() {
    if (statement_) statement_(workingMonthLabel());
}

void TCereriF::BitBtn14Click() {
    if (personsTable_) personsTable_(workingMonthLabel());
}

void TCereriF::BitBtn9Click() {
    if (!listHasRows(BitBtn9)) return;
    ExportGridInteractive(shownGrid(),
                          QStringLiteral("Cereri ") + QString(workingMonthLabel()).replace(u'.', u'-'), this,
                          exportDialog());
}

bool TCereriF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (watched == SMDBGrid1) {
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                EditCerereBClick();
                return true;
            }
            if (e->key() == Qt::Key_Delete && DelCerereB->isEnabled()) {
                DelCerereBClick();
                return true;
            }
            // Typing a name in the grid searches for it.
            const QString t = e->text();
            if (!t.isEmpty() && t[0].isLetter() &&
                !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                Edit1->setFocus();
                Edit1->insert(t);
                return true;
            }
        } else if (watched == Edit1) {
            if (e->key() == Qt::Key_Down || e->key() == Qt::Key_PageDown || e->key() == Qt::Key_Return ||
                e->key() == Qt::Key_Enter) {
                SMDBGrid1->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
