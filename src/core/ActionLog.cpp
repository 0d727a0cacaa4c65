// The action log: one row in Log.dbf per operation that changes the register, and its trimming.
#include "ActionLog.h"
#include "Clock.h"

#include "AppContext.h"
#include "Counters.h"
#include "Database.h"

QString LogTimeText(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

bool LogAction(AppContext& context, const QString& text, QString* error, const QDateTime& when) {
    const QString id = NextCounterText(context.settingsFiles(), settings::Idlog, error);
    if (id.isEmpty()) return false;
    const QDateTime at = when.isValid() ? when : Clock::now();
    sql::Query q(context.db(), QStringLiteral("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) "
                                              "VALUES (?1, ?2, ?3, ?4, ?5)"));
    q.bind(1, id.toLongLong());
    q.bind(2, at.date());
    q.bind(3, LogTimeText(at.time()));
    q.bind(4, text.left(kLogActionWidth));
    q.bind(5, context.stationUser.left(kLogUserWidth));
    return q.exec(error);
}

bool TrimLog(sql::Database& db, QString* error) {
    // The last row in the table's own order (the order of insertion) gives the newest number.
    qint64 rows = 0;
    qint64 last = 0;
    {
        sql::Query q(db, QStringLiteral("SELECT COUNT(*) AS N, "
                                        "(SELECT IDLOG FROM Log ORDER BY rowid DESC LIMIT 1) AS M "
                                        "FROM Log"));
        if (!q.exec(error)) return false;
        if (!q.next()) {
            if (error) *error = q.lastError();
            return q.lastError().isEmpty();
        }
        rows = q.integer(QStringLiteral("N"));
        last = q.integer(QStringLiteral("M"));
    }
    if (rows < kLogKept) return true;
    return db.exec(QStringLiteral("DELETE FROM Log WHERE IDLOG<?1"), {last - kLogKept}, error);
}
