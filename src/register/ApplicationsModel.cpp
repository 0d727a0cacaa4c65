// ApplicationsModel: the rows of the applications list, their display and the search over them.
#include "ApplicationsModel.h"

#include "TextRoutines.h"

#include <QDate>

namespace {

// Shows the rows read by LoadApplicationRows as a flat table and narrows them by a name prefix
// without reading the database again. rows_ holds the whole month and shown_ holds the indexes of
// the rows that pass the search, in the same order. Row numbers given to or returned by the public
// methods are positions in shown_, so they change with each search, while NRCRT identifies an
// application throughout. Whatever changes rows_ or filter_ has to rebuild shown_ inside the same
// model reset.
const QList<ListColumn>& Columns() {
    return ApplicationListColumns();
}

// These columns are plain Text in the column table, so they are named here to be centred; a new
// "X" column needs adding.
bool IsFlag(const QString& field) {
    return field == QLatin1String("CUMODIF") || field == QLatin1String("CUAJUT") ||
           field == QLatin1String("L416") || field == QLatin1String("ASF") || field == QLatin1String("ASIG");
}

} // namespace

ApplicationsModel::ApplicationsModel(QObject* parent) : QAbstractTableModel(parent) {
    for (int i = 0; i < Columns().size(); ++i)
        if (Columns()[i].field == QLatin1String("SUBSEMN")) subsemnColumn_ = i;
}

int ApplicationsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(shown_.size());
}

int ApplicationsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(Columns().size());
}

QVariant ApplicationsModel::value(int row, int column) const {
    if (row < 0 || row >= shown_.size() || column < 0 || column >= Columns().size()) return {};
    // With matches at 1 and 4, shown_ is {1, 4}, and visible row 1 reads rows_[4].
    return rows_[shown_[row]].values[column];
}

QVariant ApplicationsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const ListColumn& c = Columns()[index.column()];
    if (role == Qt::DisplayRole) {
        const QVariant v = value(index.row(), index.column());
        // Tested before formatting, since a null amount would otherwise show as 0.00.
        if (v.isNull()) return QString();
        switch (c.kind) {
        case ListColumn::Money:
            return QString::number(v.toDouble(), 'f', 2);
        case ListColumn::Date:
            return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        default:
            return v;
        }
    }
    if (role == Qt::TextAlignmentRole) {
        if (c.kind == ListColumn::Number || c.kind == ListColumn::Money)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (c.kind == ListColumn::Date || IsFlag(c.field)) return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant ApplicationsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Columns().size())
        return Columns()[section].title;
    // The visible position counted from 1, not the NRCRT.
    if (o == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return {};
}

bool ApplicationsModel::load(sql::Database& db, int monthCode, const QString& orderColumn, QString* error) {
    QVector<ListRow> rows;
    const bool ok = LoadApplicationRows(db, monthCode, orderColumn, &rows, error);
    setRows(ok ? std::move(rows) : QVector<ListRow>());
    return ok;
}

void ApplicationsModel::setRows(QVector<ListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    refilter();
    endResetModel();
}

void ApplicationsModel::clear() {
    beginResetModel();
    rows_.clear();
    shown_.clear();
    endResetModel();
}

void ApplicationsModel::refilter() {
    // Must run between beginResetModel and endResetModel, as it replaces the row mapping that
    // views rely on.
    shown_.clear();
    shown_.reserve(rows_.size());
    const QString key = SearchKey(filter_);
    for (int i = 0; i < rows_.size(); ++i)
        if (key.isEmpty() || SearchKey(rows_[i].values[subsemnColumn_].toString()).startsWith(key))
            shown_.push_back(i);
}

void ApplicationsModel::setFilter(const QString& prefix) {
    // An unchanged prefix skips the reset, which would make attached views drop their selection.
    if (prefix == filter_) return;
    beginResetModel();
    filter_ = prefix;
    refilter();
    endResetModel();
}

qint64 ApplicationsModel::nrcrtAt(int row) const {
    // 0 stands for a row that is out of range.
    return row >= 0 && row < shown_.size() ? rows_[shown_[row]].nrcrt : 0;
}

int ApplicationsModel::rowOf(qint64 nrcrt) const {
    // Searches only visible rows, so an application hidden by the search also gives -1.
    for (int i = 0; i < shown_.size(); ++i)
        if (rows_[shown_[i]].nrcrt == nrcrt) return i;
    return -1;
}
