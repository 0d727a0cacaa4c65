// Reading, inserting and updating one application row and copying its members, all values bound.
#include "ApplicationStore.h"

#include "Database.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariantList>

#include <utility>
#include <vector>

namespace {

// Moves an application between the Application struct and its row in Cereri, in both directions.
// editorColumns is the one list of names and values that InsertApplication and UpdateApplication
// turn into SQL, and ApplicationFromQuery reads those columns back by name. A new editor column
// therefore needs an entry in both places, or it is stored and not read back, or the reverse.
// Ticks travel as "X" or empty text, and an invalid date travels as null.
QString flag(bool on) {
    return on ? QStringLiteral("X") : QString();
}
// Rounds before the conversion to double, so the bound value carries at most two decimals.
QVariant money(Money m) {
    return m.rounded(2).toDouble();
}
QVariant date(const QDate& d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

// The columns the editor writes, with their values, in the table's order (no NRCRT, LUNACRT,
// NR_DISP, DATADISP).
std::vector<std::pair<const char*, QVariant>> editorColumns(const Application& a) {
    // Name and value sit in one pair, so the callers can number parameters by position without a
    // second list to keep in step. The same column gets a different number in each statement:
    // LUNADEC is ?4 in the insert, after three leading columns, and ?1 in the update.
    return {
        {"LUNADEC", a.lunadec},
        {"SUBSEMN", a.subsemn},
        {"CNP", a.cnp},
        {"LOCALIT", a.localit},
        {"ADRESA", a.adresa},
        {"NR_MEMBRI", a.nrMembri},
        {"TVENIT", money(a.tvenit)},
        {"VENITM", money(a.venitm)},
        {"L416", flag(a.l416)},
        {"ASF", flag(a.asf)},
        {"CUAJUT", flag(a.cuajut)},
        {"SUMAL", money(a.sumal)},
        {"TITG", a.titg},
        {"CNPG", a.cnpg},
        {"FURNG", a.furng},
        {"CODCLG", a.codclg},
        {"PODG", a.podg},
        {"SUMAG", money(a.sumag)},
        {"TITE", a.tite},
        {"CNPE", a.cnpe},
        {"FURNE", a.furne},
        {"CODCLE", a.codcle},
        {"PODE", a.pode},
        {"SUMAE", money(a.sumae)},
        {"TITT", a.titt},
        {"CNPT", a.cnpt},
        {"FURNT", a.furnt},
        {"CODCLT", a.codclt},
        {"SUMAT", money(a.sumat)},
        {"CUANTUM", money(a.cuantum)},
        {"NR_LUNI", a.nrLuni},
        {"TOTAL", money(a.total)},
        {"NR_CERE", a.nrCere},
        {"DATACERE", date(a.datacere)},
        {"STATUT", a.statut},
        {"CUMODIF", flag(a.cumodif)},
        {"MOTIVR", a.motivr},
        {"STCIV", a.stciv},
        {"SITSCOL", a.sitscol},
        {"NRCAM", a.nrcam},
        {"ASIG", flag(a.asig)},
        {"COPII14", a.copii14},
        {"COPII18", a.copii18},
        {"SITPROF", a.sitprof},
        {"CONT", a.cont},
        {"BANCA", a.banca},
    };
}

// The constant false lets a caller set the message and leave in one return statement; a null error
// pointer just drops the message.
bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

} // namespace

// The query must already stand on a row, and its result must hold every column named here, which
// SELECT * gives. NR_DISP and DATADISP are read here although editorColumns leaves them out.
Application ApplicationFromQuery(const sql::Query& q) {
    auto t = [&q](const char* c) { return q.text(QString::fromLatin1(c)); };
    auto i = [&q](const char* c) { return q.integer(QString::fromLatin1(c)); };
    auto m = [&q](const char* c) { return Money::fromDouble(q.real(QString::fromLatin1(c))); };
    // The counterpart of flag(): exactly "X" is true, and other text, a lowercase "x" included,
    // reads as false.
    auto x = [&q](const char* c) { return q.text(QString::fromLatin1(c)) == QLatin1String("X"); };
    Application a;
    a.nrcrt = i("NRCRT");
    a.lunadec = i("LUNADEC");
    a.lunacrt = i("LUNACRT");
    a.subsemn = t("SUBSEMN");
    a.cnp = t("CNP");
    a.localit = t("LOCALIT");
    a.adresa = t("ADRESA");
    a.nrMembri = i("NR_MEMBRI");
    a.tvenit = m("TVENIT");
    a.venitm = m("VENITM");
    a.l416 = x("L416");
    a.asf = x("ASF");
    a.cuajut = x("CUAJUT");
    a.sumal = m("SUMAL");
    a.titg = t("TITG");
    a.cnpg = t("CNPG");
    a.furng = t("FURNG");
    a.codclg = t("CODCLG");
    a.podg = t("PODG");
    a.sumag = m("SUMAG");
    a.tite = t("TITE");
    a.cnpe = t("CNPE");
    a.furne = t("FURNE");
    a.codcle = t("CODCLE");
    a.pode = t("PODE");
    a.sumae = m("SUMAE");
    a.titt = t("TITT");
    a.cnpt = t("CNPT");
    a.furnt = t("FURNT");
    a.codclt = t("CODCLT");
    a.sumat = m("SUMAT");
    a.cuantum = m("CUANTUM");
    a.nrLuni = i("NR_LUNI");
    a.total = m("TOTAL");
    a.nrDisp = t("NR_DISP");
    a.nrCere = i("NR_CERE");
    a.datacere = q.date(QStringLiteral("DATACERE"));
    a.datadisp = q.date(QStringLiteral("DATADISP"));
    a.statut = t("STATUT");
    a.cumodif = x("CUMODIF");
    a.motivr = t("MOTIVR");
    a.stciv = t("STCIV");
    a.sitscol = t("SITSCOL");
    a.nrcam = i("NRCAM");
    a.asig = x("ASIG");
    a.copii14 = i("COPII14");
    a.copii18 = i("COPII18");
    a.sitprof = t("SITPROF");
    a.cont = t("CONT");
    a.banca = t("BANCA");
    return a;
}

std::optional<Application> LoadApplication(sql::Database& db, qint64 nrcrt, QString* error) {
    sql::Query q(db, QStringLiteral("SELECT * FROM Cereri WHERE NRCRT=?1"));
    q.bind(1, nrcrt);
    if (!q.exec(error)) return std::nullopt;
    if (!q.next()) {
        // next() is false both at the end of the rows and on a failed read, so the engine's
        // message is passed on. It is empty when the application simply does not exist, which lets
        // a caller tell the two cases apart.
        if (error) *error = q.lastError();
        return std::nullopt;
    }
    return ApplicationFromQuery(q);
}

bool InsertApplication(sql::Database& db, const Application& app, const QString& workMembers,
                       QString* error) {
    // A table name cannot be a bound parameter and is pasted into the SQL below, so its form is
    // checked before anything is written. "lucru_1" passes; "1lucru" and "a b" are refused.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!workMembers.isEmpty() && !plainName.match(workMembers).hasMatch())
        return fail(error, QStringLiteral("Tabela de membri are un nume nepermis: ") + workMembers);

    // These three come first and must match the three leading values below. DATADISP is not named,
    // so the new row gets that column's default.
    QStringList names{QStringLiteral("NRCRT"), QStringLiteral("LUNACRT"), QStringLiteral("NR_DISP")};
    QVariantList values{app.nrcrt, app.lunacrt, QString()};
    for (const auto& [name, value] : editorColumns(app)) {
        names << QString::fromLatin1(name);
        values << value;
    }
    QStringList marks;
    // Parameters count from 1, so the mark at list index 0 is ?1, the one for NRCRT.
    for (int i = 1; i <= values.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);

    // The application and its members go in together: an error never leaves one without the other.
    sql::Transaction tx(db);
    if (!tx.ok()) return fail(error, db.lastError());
    if (!db.exec(
            QStringLiteral("INSERT INTO Cereri (%1)\nVALUES (%2)").arg(names.join(u','), marks.join(u',')),
            values, error))
        return false;
    // Only NRCRT is replaced with the new application's number; whatever the work table holds in
    // its own NRCRT column is not used. An empty table copies nothing and is no error.
    if (!workMembers.isEmpty() &&
        !db.exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE)\n"
                                "SELECT NROM, ?1, TITULAR, CNP, VENIT, CALITATE FROM %1\n"
                                "ORDER BY NROM")
                     .arg(workMembers),
                 {app.nrcrt}, error))
        return false;
    return tx.commit(error);
}

bool UpdateApplication(sql::Database& db, const Application& app, QString* error) {
    QStringList sets;
    QVariantList values;
    for (const auto& [name, value] : editorColumns(app)) {
        // The value is appended before its number is taken, so values.size() is already the
        // 1-based position: the first pair gives "LUNADEC=?1".
        values << value;
        sets << QStringLiteral("%1=?%2").arg(QString::fromLatin1(name)).arg(values.size());
    }
    // The key goes last and takes the number after the final column, which values.size() yields
    // again in the WHERE clause.
    values << app.nrcrt;
    if (!db.exec(QStringLiteral("UPDATE Cereri SET %1\nWHERE NRCRT=?%2")
                     .arg(sets.join(QStringLiteral(", ")))
                     .arg(values.size()),
                 values, error))
        return false;
    // An UPDATE that matches no row succeeds in SQL, so only the change count shows that the
    // application has disappeared since it was loaded.
    if (db.changes() == 0)
        return fail(error, QStringLiteral("Cererea %1 nu mai exista in tabela.").arg(app.nrcrt));
    return true;
}
