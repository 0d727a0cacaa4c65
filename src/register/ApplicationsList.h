// The applications list's columns and its row operations: deleting one application, dating a range.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

class AppContext;
namespace sql {
class Database;
}

// One column of the list in display order: the table column (or the calculated LUNADECLS), its
// title and the band above it (empty: none).
struct ListColumn {
    QString field;
    QString title;
    QString band;
    enum Kind { Text, Number, Money, Date } kind = Text;
    int chars = 8; // a sensible width in average characters
};
const QList<ListColumn>& ApplicationListColumns();

// The list's query text: every column of the month's rows (?1 = LUNACRT) and LUNADECLS, ordered
// by orderColumn, which must be one of ApplicationListColumns()' table columns ("SUBSEMN" first).
QString ApplicationListQuery(const QString& orderColumn);

// One row of the list: its NRCRT and the values of ApplicationListColumns(), typed by column
// kind (texts as QString, numbers as qint64, money as double, dates as QDate; null when empty).
struct ListRow {
    qint64 nrcrt = 0;
    QVariantList values;
};
// Reads the month's rows in the given order. False with the engine's message, rows then empty.
[[nodiscard]] bool LoadApplicationRows(sql::Database& db, int monthCode, const QString& orderColumn,
                                       QVector<ListRow>* rows, QString* error = nullptr);

// Deleting an application of the context: the log line, then its stored documents A, C, CS +
// NRCRT + ".rtf" in the data folder (missing ones ignored), then the row and its members as one
// transaction in the database.
struct DeletedApplication {
    qint64 nrcrt = 0;
    qint64 nrCere = 0;
    QDate datacere;
    QString subsemn;
};
QString DeletionLogText(const DeletedApplication& a);
[[nodiscard]] bool DeleteApplication(AppContext& context, const DeletedApplication& a,
                                     QString* error = nullptr);
QStringList StoredDocumentNames(qint64 nrcrt);

// DATACERE = date on the month's rows with NR_CERE from first to last; rows changed or -1.
[[nodiscard]] qint64 SetRequestDates(sql::Database& db, int monthCode, qint64 first, qint64 last,
                                     const QDate& date, QString* error = nullptr);
