// The applications list's rows as a table model: the shown columns typed for display and sorting,
// the search filter as a list of visible rows.
#pragma once

#include "ApplicationsList.h"

#include <QAbstractTableModel>
#include <QVector>

namespace sql {
class Database;
}

// One column per ApplicationListColumns(), one row per application of the month that passes the
// search. Texts show as stored, money with two decimals, dates as dd.MM.yyyy, empty values blank;
// numbers and money align right, dates and the "X" flags in the middle.
class ApplicationsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ApplicationsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Reads the month's rows in the given order; false with the engine's message, the model then
    // empty.
    [[nodiscard]] bool load(sql::Database& db, int monthCode, const QString& orderColumn,
                            QString* error = nullptr);
    // Rows already read (LoadApplicationRows' layout); the search stays in force.
    void setRows(QVector<ListRow> rows);
    void clear();
    // Rows whose SUBSEMN begins with prefix, case and accents ignored (all when empty).
    void setFilter(const QString& prefix);
    QString filter() const { return filter_; }

    qint64 nrcrtAt(int row) const;
    int rowOf(qint64 nrcrt) const;             // -1 when not shown
    QVariant value(int row, int column) const; // the typed value behind a cell
    int totalRows() const { return int(rows_.size()); }

private:
    void refilter();
    QVector<ListRow> rows_;
    QVector<int> shown_;
    QString filter_;
    int subsemnColumn_ = 0;
};
