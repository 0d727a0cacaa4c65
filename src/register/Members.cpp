// Member table operations, the duplicate member search and the household recount by birth dates.
#include "Members.h"

#include "Counters.h"
#include "Database.h"
#include "TextRoutines.h"
#include "Validators.h"

#include <QRegularExpression>

namespace {

bool plainTable(const QString& table, QString* error) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (name.match(table).hasMatch()) return true;
    if (error) *error = QStringLiteral("Tabela de membri are un nume nepermis: ") + table;
    return false;
}

QVariant money(Money m) {
    return m.rounded(2).toDouble();
}

} // namespace

const QStringList& MemberRoles() {
    static const QStringList roles{QStringLiteral("beneficiar"), QStringLiteral("partener"),
                                   QStringLiteral("adult"), QStringLiteral("copil")};
    return roles;
}

HouseholdCount CountHousehold(const QList<Member>& members, const QDate& applicationDate) {
    HouseholdCount c;
    // Calendar months, so a birthday on the 29th of February or the 31st clamps to the month's end.
    const QDate adultLimit = applicationDate.addMonths(-216);
    const QDate childLimit = applicationDate.addMonths(-168);
    for (const Member& m : members) {
        ++c.members;
        c.income += m.venit;
        const QDate born = CnpBirthDate(m.cnp);
        if (!born.isValid() || !applicationDate.isValid() || born < adultLimit) continue; // an adult
        if (born > childLimit)
            ++c.upTo14;
        else
            ++c.over14;
    }
    return c;
}

QString FamilyNamePrefix(const QString& name) {
    const QString clean = CleanText(name);
    const int blank = clean.indexOf(u' ');
    return blank < 0 ? QString() : clean.left(blank + 1);
}

QList<Member> MemberRows(sql::Database& db, const QString& table, qint64 nrcrt, QString* error) {
    QList<Member> rows;
    if (!plainTable(table, error)) return rows;
    sql::Query q(db, QStringLiteral("SELECT NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE FROM %1\n"
                                    "WHERE NRCRT=?1 ORDER BY NROM")
                         .arg(table));
    q.bind(1, nrcrt);
    if (!q.exec(error)) return rows;
    while (q.next()) {
        Member m;
        m.nrom = q.integer(QStringLiteral("NROM"));
        m.nrcrt = q.integer(QStringLiteral("NRCRT"));
        m.titular = q.text(QStringLiteral("TITULAR"));
        m.cnp = q.text(QStringLiteral("CNP"));
        m.venit = Money::fromDouble(q.real(QStringLiteral("VENIT")));
        m.calitate = q.text(QStringLiteral("CALITATE"));
        rows << m;
    }
    if (error && !q.lastError().isEmpty()) *error = q.lastError();
    return rows;
}

bool InsertMemberRow(sql::Database& db, const QString& table, const Member& m, QString* error) {
    return plainTable(table, error) &&
           db.exec(QStringLiteral("INSERT INTO %1 (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE)\n"
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                       .arg(table),
                   {m.nrom, m.nrcrt, CleanText(m.titular), m.cnp, money(m.venit), m.calitate}, error);
}

bool UpdateMemberRow(sql::Database& db, const QString& table, const Member& m, QString* error) {
    return plainTable(table, error) &&
           db.exec(QStringLiteral("UPDATE %1 SET TITULAR=?1, CNP=?2, VENIT=?3, CALITATE=?4\n"
                                  "WHERE NROM=?5")
                       .arg(table),
                   {CleanText(m.titular), m.cnp, money(m.venit), m.calitate, m.nrom}, error);
}

bool DeleteMemberRow(sql::Database& db, const QString& table, qint64 nrom, QString* error) {
    return plainTable(table, error) &&
           db.exec(QStringLiteral("DELETE FROM %1 WHERE NROM=?1").arg(table), {nrom}, error);
}

bool RefillMembersFrom(sql::Database& db, const settings::Files& files, const QString& workTable,
                       qint64 sourceNrcrt, qint64 workNrcrt, QString* error) {
    if (!plainTable(workTable, error)) return false;
    // The work table is emptied only once the earlier members have been read.
    QString readError;
    const QList<Member> source = MemberRows(db, QStringLiteral("Oameni"), sourceNrcrt, &readError);
    if (!readError.isEmpty()) {
        if (error) *error = readError;
        return false;
    }
    sql::Transaction tx(db);
    if (!tx.ok()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (!db.exec(QStringLiteral("DELETE FROM %1").arg(workTable), {}, error)) return false;
    for (Member m : source) {
        m.nrom = NextCounter(files, settings::Nrom, error);
        if (m.nrom == 0) return false;
        m.nrcrt = workNrcrt;
        if (!InsertMemberRow(db, workTable, m, error)) return false;
    }
    return tx.commit(error);
}

std::optional<MemberDuplicate> FindMemberDuplicate(sql::Database& db, int monthCode, const QString& cnp,
                                                   qint64 excludeNrom, QString* error) {
    sql::Query q(db, QStringLiteral("SELECT A.NR_CERE, A.DATACERE FROM Oameni B\n"
                                    "INNER JOIN Cereri A ON A.NRCRT=B.NRCRT\n"
                                    "WHERE B.CNP=?1 AND A.LUNACRT=?2 AND B.NROM<>?3\n"
                                    "ORDER BY A.NRCRT, B.NROM LIMIT 1"));
    q.bind(1, cnp);
    q.bind(2, monthCode);
    q.bind(3, excludeNrom);
    if (!q.exec(error)) return std::nullopt;
    if (!q.next()) {
        if (error && !q.lastError().isEmpty()) *error = q.lastError();
        return std::nullopt;
    }
    return MemberDuplicate{q.integer(QStringLiteral("NR_CERE")), q.date(QStringLiteral("DATACERE"))};
}

QString MemberDuplicateText(const MemberDuplicate& d) {
    return QStringLiteral("CNP existent la Membru, cererea nr.") + QString::number(d.nrCere) + u'/' +
           DateText(d.dataCere);
}

QString DateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString MoneyText(Money amount) {
    QString s = amount.toString(4);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s;
}
