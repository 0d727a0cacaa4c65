// Builds and writes the ANPIS XML: one cereri element per application with address, aid, supplements,
// members, income.
#include "AnpisXml.h"

#include "Months.h"
#include "ReportKit.h"
#include "XmlOut.h"
#include "sql/Database.h"

#include <QDir>
#include <QHash>

#include <array>
#include <vector>

namespace anpis {

namespace {

using xmlout::RoundHalfEven;

// The application columns, in the order of the query below.
enum AppColumn {
    NRCRT,
    NR_CERE,
    DATACERE,
    CNP,
    SUBSEMN,
    COPII14,
    COPII18,
    NR_MEMBRI,
    LOCALIT,
    ADRESA,
    NRCAM,
    TVENIT,
    VENITM,
    FURNG,
    PODG,
    CODCLG,
    CUANTUM,
    NR_DISP,
    DATADISP,
    SUMAL,
    SUMAE,
    CNPE,
    FURNE,
    PODE,
    CODCLE,
    SUMAG,
    CNPG,
    SUMAT,
    CNPT,
    FURNT,
    CODCLT,
    STCIV,
    SITPROF,
    kAppColumns
};

const QString kSelected =
    QStringLiteral("FROM Cereri WHERE LUNACRT=?1 AND STATUT<>'RESPINS' AND STATUT<>'INCETAT'");

const QString kApplications =
    QStringLiteral(
        "SELECT NRCRT, NR_CERE, DATACERE, CNP, SUBSEMN, COPII14, COPII18, NR_MEMBRI, LOCALIT, ADRESA, "
        "NRCAM, TVENIT, VENITM, FURNG, PODG, CODCLG, CUANTUM, NR_DISP, DATADISP, SUMAL, SUMAE, CNPE, "
        "FURNE, PODE, CODCLE, SUMAG, CNPG, SUMAT, CNPT, FURNT, CODCLT, STCIV, SITPROF ") +
    kSelected + QStringLiteral(" ORDER BY NR_CERE, NRCRT");

const QString kMembers =
    QStringLiteral("SELECT NRCRT, TITULAR, CNP, VENIT, CALITATE FROM Oameni WHERE NRCRT IN (SELECT NRCRT ") +
    kSelected + QStringLiteral(") ORDER BY NRCRT, NROM");

struct Member {
    QString name, cnp, role;
    QVariant income;
};

using AppRow = std::array<QVariant, kAppColumns>;

QString text(const AppRow& r, AppColumn c) {
    return r[c].toString();
}
qint64 rounded(const QVariant& v) {
    return v.isNull() ? 0 : RoundHalfEven(v.toDouble());
}

void writeSupplement(xmlout::Writer& w, const AppRow& r, AppColumn amount, const QString& holder,
                     const char* kind, const QString& supplier, const QString& place,
                     const QString& customer) {
    if (rounded(r[amount]) <= 0) return;
    w.start("drepturiSup");
    w.attr("cnpctr", holder);
    w.attr("tipaj", kind);
    w.attr("furnizor", supplier);
    w.attr("codabonat", place);
    w.attr("codloc", customer);
    w.number("suma", r[amount]);
    w.attr("nrdisp", text(r, NR_DISP));
    w.date("datadisp", r[DATADISP]);
    w.end();
}

void writeApplication(xmlout::Writer& w, const AppRow& r, int id, const std::vector<Member>* members,
                      double firstAmount, const QString& incomeMonth) {
    const qint64 children = rounded(r[COPII14]) + rounded(r[COPII18]);
    w.start("cereri");
    w.attr("idCerere", qint64(id));
    w.number("nrinreg", r[NR_CERE]);
    w.date("datareg", r[DATACERE]);
    w.attr("cnpt", text(r, CNP));
    w.attr("titcont", text(r, SUBSEMN));
    w.attr("iban", "");
    w.attr("banca", "");
    w.date("datacer", r[DATACERE]);
    w.attr("nrcop", children);
    w.attr("nrmaj", rounded(r[NR_MEMBRI]) - children);

    w.start("cereriAdr");
    w.attr("localitate", text(r, LOCALIT));
    w.attr("strada", text(r, ADRESA));
    for (const char* empty : {"numar", "bl", "sc", "et", "ap", "sector", "email", "telefon"})
        w.attr(empty, "");
    w.attr("modloc", "casa cu curte");
    w.number("nrcam", r[NRCAM]);
    w.attr("rjloc", "proprietate personala");
    w.attr("provloc", "mostenire");
    w.attr("tiploc", "TIP B");
    w.end();

    w.start("cereriAprb");
    w.number("nrmembri", r[NR_MEMBRI]);
    w.number("vt", r[TVENIT]);
    w.number("vm", r[VENITM]);
    w.end();

    w.start("drepturi");
    w.start("drepturiAI");
    w.attr("cnpctr", text(r, CNP));
    w.attr("tipaj", "gaz");
    w.attr("furnizor", text(r, FURNG));
    w.attr("codabonat", text(r, PODG));
    w.attr("codloc", text(r, CODCLG));
    // The monthly aid against the first bracket's amount (TOTAL holds the months times it).
    w.number("procent", r[CUANTUM].toDouble() / firstAmount * 100.0);
    w.number("valref", r[CUANTUM]);
    w.attr("nrdisp", text(r, NR_DISP));
    w.date("datadisp", r[DATADISP]);
    w.end();
    writeSupplement(w, r, SUMAL, text(r, CNP), "lemne", {}, {}, {});
    writeSupplement(w, r, SUMAE, text(r, CNPE), "electric", text(r, FURNE), text(r, PODE), text(r, CODCLE));
    writeSupplement(w, r, SUMAG, text(r, CNPG), "gaz", text(r, FURNG), text(r, PODG), text(r, CODCLG));
    writeSupplement(w, r, SUMAT, text(r, CNPT), "termica", text(r, FURNT), {}, text(r, CODCLT));
    w.end();

    qint64 incomes = 0;
    const qsizetype count = members ? qsizetype(members->size()) : 0;
    if (members)
        for (const Member& m : *members)
            incomes += rounded(m.income);
    w.start("persoane");
    w.attr("nrpersoane", qint64(count));
    w.attr("venitpers", incomes);
    if (members) {
        for (const Member& m : *members) {
            const qsizetype blank = m.name.indexOf(u' ');
            const bool applicant = m.role == QLatin1String("beneficiar");
            w.start("persoaneM");
            w.attr("cnp", m.cnp);
            w.attr("nume", blank < 0 ? QStringView() : QStringView(m.name).left(blank));
            w.attr("prenume", blank < 0 ? QStringView(m.name) : QStringView(m.name).mid(blank + 1));
            w.attr("tipci", "CI");
            w.attr("serie", ".");
            w.attr("nrci", ".");
            w.attr("elibci", "SPCLEP");
            if (applicant) {
                w.attr("stareciv", text(r, STCIV));
                w.attr("sprof", text(r, SITPROF));
            }
            w.attr("hand", "NU");
            if (applicant)
                w.attr("reltit", "Titular");
            else
                w.attr("reltit", m.role);
            w.number("venit", m.income);
            w.end();
        }
    }
    w.end();

    w.start("venituri");
    w.attr("lunav", incomeMonth);
    w.number("vt", r[TVENIT]);
    w.start("venituriC");
    w.attr("codv", "31");
    w.number("sumav", r[TVENIT]);
    w.end();
    w.end();

    w.end(); // cereri
}

} // namespace

QString FileNameFor(const QString& fiscalCode) {
    return reports::SafeFileName(QStringLiteral("Date_") + fiscalCode + QStringLiteral("v2.xml"));
}

QString ExistsQuestion(const QString& fiscalCode) {
    return QStringLiteral("\r Fisierul Date_") + fiscalCode + QStringLiteral("v2.xml exista!") +
           QStringLiteral("\rDoriti sa-l inlocuim?");
}

QString NoApplicationsText() {
    return QStringLiteral("\rNu aveti nicio cerere aprobata!");
}

QString ZeroFirstAmountText() {
    return QStringLiteral("\rSuma primei trepte (Cu1) este 0!\rCompletati-o la Administrare!");
}

QString DoneText(const QString& fiscalCode) {
    return QStringLiteral("\rXML-ul a fost creat: Date_") + fiscalCode + QStringLiteral("v2.xml") +
           QStringLiteral("\rTrimiteti-l la ANPIS!");
}

Status BuildDocument(sql::Database& db, const Request& request, QByteArray* xml, int* applications,
                     QString* error) {
    if (request.firstAmount == 0) return Status::ZeroFirstAmount;
    const int month = MonthCode(request.monthLabel);

    // The applications first, to their end, then the members of those applications. An
    // application saved in between is not in the file, and its members are left out with it.
    sql::Query apps(db, kApplications);
    apps.bind(1, month);
    if (!apps.exec(error)) return Status::Failed;
    std::vector<AppRow> rows;
    while (apps.next()) {
        AppRow r;
        for (int i = 0; i < kAppColumns; ++i)
            r[size_t(i)] = apps.value(i);
        rows.push_back(std::move(r));
    }
    if (!apps.lastError().isEmpty()) {
        if (error) *error = apps.lastError();
        return Status::Failed;
    }
    QHash<qint64, std::vector<Member>> members;
    if (!rows.empty()) {
        sql::Query mem(db, kMembers);
        mem.bind(1, month);
        if (!mem.exec(error)) return Status::Failed;
        while (mem.next())
            members[mem.value(0).toLongLong()].push_back(
                {mem.value(1).toString(), mem.value(2).toString(), mem.value(4).toString(), mem.value(3)});
        if (!mem.lastError().isEmpty()) {
            if (error) *error = mem.lastError();
            return Status::Failed;
        }
    }
    if (rows.empty()) return Status::NoApplications;

    const QString incomeMonth = MonthLabel(month - 1).left(2);
    QByteArray out;
    xmlout::Writer w(out);
    w.reserve(qsizetype(rows.size()) * 2400 + 512);
    w.declaration(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    w.start("date");
    w.attr("judet", request.county);
    w.attr("cifuat", request.fiscalCode);
    w.attr("primaria", request.uatName);
    w.attr("nrCereri", qint64(rows.size()));
    w.attr("anul", request.monthLabel.mid(3, 4));
    w.attr("luna", request.monthLabel.left(2));
    int id = 0;
    for (const AppRow& r : rows) {
        const auto it = members.constFind(r[NRCRT].toLongLong());
        writeApplication(w, r, ++id, it == members.constEnd() ? nullptr : &it.value(),
                         double(request.firstAmount), incomeMonth);
    }
    w.finish();
    *xml = std::move(out);
    if (applications) *applications = int(rows.size());
    return Status::Written;
}

Result Export(sql::Database& db, const Request& request, const QString& folder) {
    Result result;
    QByteArray xml;
    result.status = BuildDocument(db, request, &xml, &result.applications, &result.message);
    if (result.status != Status::Written) return result;
    const QString path = QDir(folder).filePath(FileNameFor(request.fiscalCode));
    if (!reports::WriteFileAtomically(path, xml, &result.message)) {
        result.status = Status::Failed;
        return result;
    }
    result.path = path;
    return result;
}

} // namespace anpis
