// Decision numbering: the selection by range and status group and the numbers given in order.
#include "Numbering.h"

#include "Database.h"

#include <QList>

namespace {

QString GroupCondition(DecisionGroup g) {
    switch (g) {
    case DecisionGroup::All:
        return {};
    case DecisionGroup::Approved:
        return QStringLiteral(" AND STATUT='APROBAT' AND (CUMODIF IS NULL OR CUMODIF<>'X')");
    case DecisionGroup::ApprovedModified:
        return QStringLiteral(" AND STATUT='APROBAT' AND CUMODIF='X'");
    case DecisionGroup::Modified:
        return QStringLiteral(" AND STATUT='MODIFICAT'");
    case DecisionGroup::Ceased:
        return QStringLiteral(" AND STATUT='INCETAT'");
    case DecisionGroup::Rejected:
        return QStringLiteral(" AND STATUT='RESPINS'");
    }
    return {};
}

} // namespace

QStringList DecisionGroupCaptions() {
    return {QStringLiteral("Toate cererile"),
            QStringLiteral("Aprobate"),
            QStringLiteral("Aprobate cu modificare"),
            QStringLiteral("Modificate"),
            QStringLiteral("Incetate"),
            QStringLiteral("Respinse")};
}

NumberingResult NumberDecisions(sql::Database& db, const NumberingRequest& req,
                                const std::function<void(int)>& start, const std::function<void()>& step) {
    NumberingResult r;
    // One transaction: the journal and the disk syncs are paid once for the whole month, not once
    // per row, and an error leaves every number as it was.
    sql::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError();
        return r;
    }
    if (req.clearOthers &&
        !db.exec(QStringLiteral("UPDATE Cereri SET NR_DISP='', DATADISP=NULL WHERE LUNACRT=?1"),
                 {req.monthCode}, &r.error))
        return r;
    QList<qint64> ids;
    {
        sql::Query q(db, QStringLiteral("SELECT NRCRT FROM Cereri WHERE LUNACRT=?1 AND NR_CERE>=?2 "
                                        "AND NR_CERE<=?3") +
                             GroupCondition(req.group) + QStringLiteral(" ORDER BY NR_CERE"));
        q.bind(1, req.monthCode);
        q.bind(2, req.firstRequest);
        q.bind(3, req.lastRequest);
        if (!q.exec(&r.error)) return r;
        while (q.next())
            ids << q.value(0).toLongLong();
        if (!q.lastError().isEmpty()) {
            r.error = q.lastError();
            return r;
        }
    }
    if (start) start(int(ids.size()));
    sql::Query u(db, QStringLiteral("UPDATE Cereri SET NR_DISP=?1, DATADISP=?2 WHERE NRCRT=?3"));
    qint64 n = req.firstDecision;
    for (qint64 id : ids) {
        if (step) step();
        u.reset();
        u.bind(1, QString::number(n));
        u.bind(2, req.date);
        u.bind(3, id);
        if (!u.exec(&r.error)) return r;
        ++r.numbered;
        if (!req.sameNumber) ++n;
    }
    if (!tx.commit(&r.error)) {
        r.numbered = 0;
        return r;
    }
    r.ok = true;
    return r;
}
