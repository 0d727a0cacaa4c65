// Recalculation of a working month's amounts and the change of its number of months, row by row.
#include "Recalculation.h"

#include "Database.h"
#include "Money.h"

#include <vector>

namespace {

// The month's rows are read first and written afterwards, so the scan never walks rows the
// same statement sequence is changing.
struct RecalcRow {
    qint64 rowid;
    QVariant nrcrt;
    int members;
    double income;
    QString status;
    int months;
    Money sumL, sumG, sumT, sumE;
    bool aidAllowed;
};

struct MonthsRow {
    qint64 rowid;
    QVariant nrcrt;
    QString status;
    Money cuantum;
    bool aidAllowed;
};

const QString kMoved =
    QStringLiteral("Cererile lunii au fost schimbate intre timp de pe alt calculator. Reluati operatia.");

QVariant MoneyValue(Money m) {
    return m.rounded(2).toDouble();
}

UpdateResult Failed(const QString& error) {
    UpdateResult r;
    r.error = error.isEmpty() ? QStringLiteral("Eroare necunoscuta la baza de date.") : error;
    return r;
}

} // namespace

UpdateResult RecalculateMonth(sql::Database& db, const EntitlementTable& table, int monthCode,
                              const UpdateProgress& progress) {
    // Reading and writing in one transaction; each write also names the row's NRCRT, so a row
    // that moved meanwhile (another station packed the table) is never overwritten by mistake.
    sql::Transaction tx(db);
    if (!tx.ok()) return Failed(db.lastError());
    std::vector<RecalcRow> rows;
    {
        sql::Query q(db, QStringLiteral(
                             "SELECT rowid AS RID, NRCRT, NR_MEMBRI, TVENIT, STATUT, NR_LUNI, SUMAL, SUMAG, "
                             "SUMAT, SUMAE, CUAJUT, CODCLG FROM Cereri WHERE LUNACRT=?1 ORDER BY rowid"));
        q.bind(1, monthCode);
        QString error;
        if (!q.exec(&error)) return Failed(error);
        while (q.next()) {
            rows.push_back(
                {q.integer(QStringLiteral("RID")), q.value(QStringLiteral("NRCRT")),
                 int(q.integer(QStringLiteral("NR_MEMBRI"))), q.real(QStringLiteral("TVENIT")),
                 q.text(QStringLiteral("STATUT")), int(q.integer(QStringLiteral("NR_LUNI"))),
                 Money::fromDouble(q.real(QStringLiteral("SUMAL"))),
                 Money::fromDouble(q.real(QStringLiteral("SUMAG"))),
                 Money::fromDouble(q.real(QStringLiteral("SUMAT"))),
                 Money::fromDouble(q.real(QStringLiteral("SUMAE"))),
                 HeatingAidAllowed(q.text(QStringLiteral("CUAJUT")), q.text(QStringLiteral("CODCLG")))});
        }
        if (!q.lastError().isEmpty()) return Failed(q.lastError());
    }

    if (progress.start) progress.start(int(rows.size() / 100));

    const Money indL = Money::fromLei(table.supplement(EntitlementTable::IndL));
    const Money indG = Money::fromLei(table.supplement(EntitlementTable::IndG));
    const Money indT = Money::fromLei(table.supplement(EntitlementTable::IndT));
    const Money indE = Money::fromLei(table.supplement(EntitlementTable::IndE));
    const Money indE2 = Money::fromLei(table.supplement(EntitlementTable::IndE2));

    // A supplement bound as NULL keeps its column as it is (0 or blank alike).
    sql::Query update(db, QStringLiteral("UPDATE Cereri SET CUAJUT=?1, CUANTUM=?2, TOTAL=?3, "
                                         "SUMAL=COALESCE(?4,SUMAL), SUMAG=COALESCE(?5,SUMAG), "
                                         "SUMAT=COALESCE(?6,SUMAT), SUMAE=COALESCE(?7,SUMAE) "
                                         "WHERE rowid=?8 AND NRCRT IS ?9"));
    qint64 done = 0;
    for (const RecalcRow& row : rows) {
        ++done;
        if (done % 100 == 0 && progress.step) progress.step();
        const Money previousSum = row.sumL + row.sumG + row.sumE + row.sumT;
        int amount = ComputeCuantum(table, row.members, IsEligibleStatus(row.status), row.income);
        const bool withAid = row.aidAllowed && amount > 1 && row.months != 0;
        if (!withAid) amount = 0;
        const Money cuantum = Money::fromLei(amount);
        auto refreshed = [](Money stored, Money entry) {
            return stored > Money() ? MoneyValue(entry) : QVariant();
        };
        QVariant sumE;
        if (row.sumE > Money()) sumE = MoneyValue(row.sumE == previousSum ? indE2 : indE);

        update.bind(1, withAid ? QStringLiteral("X") : QStringLiteral(""));
        update.bind(2, MoneyValue(cuantum));
        update.bind(3, MoneyValue(cuantum * row.months));
        update.bind(4, refreshed(row.sumL, indL));
        update.bind(5, refreshed(row.sumG, indG));
        update.bind(6, refreshed(row.sumT, indT));
        update.bind(7, sumE);
        update.bind(8, row.rowid);
        update.bind(9, row.nrcrt);
        QString error;
        if (!update.exec(&error)) return Failed(error); // the transaction rolls back: the month is as it was
        if (db.changes() != 1) return Failed(kMoved);
    }
    QString error;
    if (!tx.commit(&error)) return Failed(error);
    UpdateResult r;
    r.ok = true;
    r.rows = qint64(rows.size());
    return r;
}

UpdateResult ChangeMonthCount(sql::Database& db, int monthCode, int months, const UpdateProgress& progress) {
    sql::Transaction tx(db);
    if (!tx.ok()) return Failed(db.lastError());
    std::vector<MonthsRow> rows;
    {
        sql::Query q(db,
                     QStringLiteral("SELECT rowid AS RID, NRCRT, STATUT, CUANTUM, CUAJUT, CODCLG FROM Cereri "
                                    "WHERE LUNACRT=?1 ORDER BY rowid"));
        q.bind(1, monthCode);
        QString error;
        if (!q.exec(&error)) return Failed(error);
        while (q.next()) {
            rows.push_back(
                {q.integer(QStringLiteral("RID")), q.value(QStringLiteral("NRCRT")),
                 q.text(QStringLiteral("STATUT")), Money::fromDouble(q.real(QStringLiteral("CUANTUM"))),
                 HeatingAidAllowed(q.text(QStringLiteral("CUAJUT")), q.text(QStringLiteral("CODCLG")))});
        }
        if (!q.lastError().isEmpty()) return Failed(q.lastError());
    }

    if (progress.start) progress.start(int(rows.size()));

    // Rows of other statuses keep their CUAJUT (?1 = 0), and so do homes without gas.
    sql::Query update(db, QStringLiteral("UPDATE Cereri SET CUAJUT=CASE WHEN ?1 THEN ?2 ELSE "
                                         "CUAJUT END, TOTAL=?3, NR_LUNI=?4 "
                                         "WHERE rowid=?5 AND NRCRT IS ?6"));
    const QString flag = months != 0 ? QStringLiteral("X") : QStringLiteral("");
    for (const MonthsRow& row : rows) {
        update.bind(1, IsEligibleStatus(row.status) && row.aidAllowed ? 1 : 0);
        update.bind(2, flag);
        update.bind(3, MoneyValue(row.cuantum * months));
        update.bind(4, months);
        update.bind(5, row.rowid);
        update.bind(6, row.nrcrt);
        QString error;
        if (!update.exec(&error)) return Failed(error);
        if (db.changes() != 1) return Failed(kMoved);
        if (progress.step) progress.step();
    }
    QString error;
    if (!tx.commit(&error)) return Failed(error);
    UpdateResult r;
    r.ok = true;
    r.rows = qint64(rows.size());
    return r;
}

bool IsAcceptedMonthCount(int months) {
    return months >= 0 && months <= 5;
}
