// Decisions, the collective decision, referrals and the per-application forms, filled from the month's rows.
#include "Decisions.h"

#include "Database.h"
#include "Entitlement.h"
#include "ExpXLSOLEU.h"
#include "FileInUse.h"
#include "Months.h"
#include "RTFReplace.h"
#include "SqlRowSource.h"
#include "TemplateStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cmath>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

namespace {

// Fills templates of the data folder from rows of the Cereri table. Separate decisions and
// referrals walk a query and append one filled template body per row to a single RTF, opened at
// the first row. The collective decision collects its totals and two row lists first, then fills
// three sheets of a workbook. The forms for one application also read the Oameni table, are filled
// in a work file and get their final name only when complete. Problems are returned as message
// texts in the result, so a caller must look at ok before using path.
const QString kDate = QStringLiteral("dd.MM.yyyy");

// The entries must stand in the order of the DecisionKind values, because DecisionInfo uses the
// value itself as the index. The second item is compared with the STATUT column, the third is the
// template's file name, and the fourth is the name DecisionKindFromName looks for.
const DecisionKindInfo kKinds[] = {
    {DecisionKind::Award, "APROBAT", "Stabilire.rtf", "stabilire", "Dispozitie de Stabilire Separata"},
    {DecisionKind::Change, "MODIFICAT", "Modificare.rtf", "modificare", "Dispozitie de Modificare"},
    {DecisionKind::Ending, "INCETAT", "Incetare.rtf", "incetare", "Dispozitie de Incetare"},
    {DecisionKind::Rejection, "RESPINS", "Respingere.rtf", "respingere", "Dispozitie de Respingere"},
};

QString DateText(const QDate& d) {
    return d.isValid() ? d.toString(kDate) : QString();
}

// A column's value rounded to a whole number, in decimal.
QString Whole(double v) {
    // Halves are rounded away from zero, so 12.5 gives "13".
    return QString::number(qint64(std::llround(v)));
}

// A number as its column shows it: no trailing zeros ("50", "12.5").
QString NumberText(double v) {
    QString s = QString::number(v, 'f', 2);
    // Asking for the point first protects the zeros of whole numbers: "50.00" shrinks to "50." and
    // then "50", where the loop stops because no point is left.
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    // A tiny negative such as -0.001 is first printed as "-0.00" and would otherwise end up as
    // "-0".
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString Money2(double v) {
    return QString::number(v, 'f', 2);
}

QString LocalityTypeText(int type) {
    const QStringList& types = LocalityTypes();
    // The type is an index into the list; a number outside it gives an empty text instead of a bad
    // access.
    return type >= 0 && type < types.size() ? types[type] : QString();
}

DocumentResult Failure(const QString& title, const QString& message) {
    DocumentResult r;
    r.title = title;
    r.message = message;
    return r;
}

// The template of the data folder, whatever the letter case of the file on disk.
QString TemplatePath(const QString& dataFolder, const QString& file) {
    return FileInFolder(dataFolder, file);
}

// Runs a bound query; on an engine failure the message names it.
bool Run(sql::Query& q, QString* error) {
    // The error text is written only on failure and without a null test, so callers must pass a
    // real string.
    QString why;
    if (q.exec(&why)) return true;
    *error = QStringLiteral("\rEroare la citirea cererilor:\r") + why;
    return false;
}

} // namespace

const DecisionKindInfo& DecisionInfo(DecisionKind kind) {
    return kKinds[int(kind)];
}

// When no name matches, *kind keeps the value it had, so the caller must test the return value.
bool DecisionKindFromName(const QString& name, DecisionKind* kind) {
    for (const DecisionKindInfo& k : kKinds)
        if (name.compare(QLatin1String(k.cliName), Qt::CaseInsensitive) == 0) {
            *kind = k.kind;
            return true;
        }
    return false;
}

bool IsManCnp(const QString& cnp) {
    // The first digit of a Romanian personal code tells sex and century: 1 is a man born in the
    // 1900s, 5 one born in the 2000s. Any other start, an empty text included, gives false.
    return cnp.startsWith(u'1') || cnp.startsWith(u'5');
}

// Each word brings its own closing blank, so an unknown type adds nothing at all, not even a stray
// blank.
QString LocalityArticle(int localityType) {
    switch (localityType) {
    case 0:
        return QStringLiteral("comunei ");
    case 1:
        return QStringLiteral("orasului ");
    case 2:
        return QStringLiteral("municipiului ");
    default:
        return {};
    }
}

QString DomicileText(const QString& address, const QString& locality) {
    QString s = address.trimmed();
    // The comma comes with the locality, so an address without one does not end in a separator.
    if (!locality.trimmed().isEmpty()) s += QStringLiteral(", ") + locality.trimmed();
    return s;
}

std::pair<QString, QString> SplitName(const QString& name) {
    const QString n = name.trimmed();
    const qsizetype blank = n.indexOf(u' ');
    // A single word is all surname. Otherwise the first blank divides: "A B C" gives "A" and "B
    // C", and extra blanks around the second part are trimmed.
    if (blank < 0) return {n, QString()};
    return {n.left(blank), n.mid(blank + 1).trimmed()};
}

// ---------------------------------------------------------------------------------------------
// Separate decisions

DocumentResult ListDecisions(sql::Database& db, const QString& dataFolder, const AdminIdentity& id,
                             const DecisionRequest& req, const QString& destBase) {
    const DecisionKindInfo& info = DecisionInfo(req.kind);
    const QString title = QStringLiteral("Listare Dispozitii");
    // Two zeros are not a range but the request for decisions that have no number yet.
    const bool unnumbered = req.first == 0 && req.last == 0;
    QString sqlText = QStringLiteral("SELECT * FROM Cereri WHERE ");
    // A missing number can be stored in three ways, NULL, blank or "0", and all three must match.
    // The numbered form is the one that contains ?3 and ?4, which is why they are bound only in
    // that case below.
    sqlText += unnumbered ? QStringLiteral("(NR_DISP IS NULL OR TRIM(NR_DISP)='' OR TRIM(NR_DISP)='0')")
                          : QStringLiteral("CAST(TRIM(NR_DISP) AS INTEGER) BETWEEN ?3 AND ?4");
    // Ordered as text, so decision 10 comes before decision 9.
    sqlText += QStringLiteral(" AND LUNACRT=?1 AND STATUT=?2 ORDER BY TRIM(NR_DISP), NR_CERE, NRCRT");
    sql::Query q(db, sqlText);
    q.bind(1, req.monthCode);
    q.bind(2, QString::fromLatin1(info.status));
    if (!unnumbered) {
        q.bind(3, req.first);
        q.bind(4, req.last);
    }
    QString error;
    if (!Run(q, &error)) return Failure(title, error);
    const QString templ = TemplatePath(dataFolder, QString::fromLatin1(info.templ));

    TRTFReplace rtf;
    rtf.RTFSursa = templ;
    const EntitlementTable& table = CurrentEntitlementTable();
    const QString judet = id.judet, tiploc = LocalityTypeText(id.tiploc),
                  article = LocalityArticle(id.tiploc);
    const QString aidFrom = DateText(req.aidFrom);
    bool any = false;
    int count = 0;
    while (q.next()) {
        // The template check and the opening of the output wait for the first row, so a range
        // without decisions ends before the output is begun. Later rows start with a page break
        // instead, which leaves none after the last decision.
        if (!any) {
            any = true;
            if (!QFileInfo::exists(templ))
                return Failure(title, QStringLiteral("\rNu exista modelul ") + templ + QStringLiteral("!"));
            if (!rtf.NumberedDest(destBase) || !rtf.BeginDoc())
                return Failure(title, QStringLiteral("\rNu pot scrie pe harddisk!"));
        } else if (!rtf.AppendPageBreak()) {
            return Failure(title, QStringLiteral("\rNu pot scrie pe harddisk!"));
        }
        const QString nrDisp = q.text(QStringLiteral("NR_DISP")).trimmed();
        const QString cnp = q.text(QStringLiteral("CNP")).trimmed();
        const QString nrCere = Whole(q.real(QStringLiteral("NR_CERE")));
        const QString dataCere = DateText(q.date(QStringLiteral("DATACERE")));
        const double cuantum = q.real(QStringLiteral("CUANTUM"));
        rtf.AddField(QStringLiteral("[JUDET]"), judet);
        rtf.AddField(QStringLiteral("[TIPLOC]"), tiploc);
        rtf.AddField(QStringLiteral("[LOC]"), id.primaria);
        // A stored "0" means no number, as in the query above, so the place stays empty on paper.
        rtf.AddField(QStringLiteral("[NR]"), nrDisp == QLatin1String("0") ? QString() : nrDisp);
        rtf.AddField(QStringLiteral("[DATA]"), DateText(q.date(QStringLiteral("DATADISP"))));
        rtf.AddField(QStringLiteral("[DATA01]"), aidFrom);
        rtf.AddField(QStringLiteral("[DLUI]"),
                     IsManCnp(cnp) ? QStringLiteral("domnului") : QStringLiteral("doamnei"));
        rtf.AddField(QStringLiteral("[NUME]"), q.text(QStringLiteral("SUBSEMN")).trimmed());
        rtf.AddField(QStringLiteral("[NRCERERE]"), nrCere);
        rtf.AddField(QStringLiteral("[DATACERERE]"), dataCere);
        rtf.AddField(QStringLiteral("[NRDATACERE]"), nrCere + u'/' + dataCere);
        rtf.AddField(QStringLiteral("[PRIMAR]"), id.primar);
        rtf.AddField(QStringLiteral("[LOCART]"), article);
        rtf.AddField(QStringLiteral("[Domiciliu]"),
                     DomicileText(q.text(QStringLiteral("ADRESA")), q.text(QStringLiteral("LOCALIT"))));
        rtf.AddField(QStringLiteral("[CNP]"), cnp);
        rtf.AddField(QStringLiteral("[Motiv]"), q.text(QStringLiteral("MOTIVR")).trimmed());
        // The [SECRETAR] mark takes its value from id.viceprimar, here as well as in the
        // collective decision and the referrals.
        rtf.AddField(QStringLiteral("[SECRETAR]"), id.viceprimar);
        rtf.AddField(QStringLiteral("[CONTABIL]"), id.contabil);
        rtf.AddField(QStringLiteral("[SUMA]"), Whole(cuantum));
        // The letter is looked up with the same rounding that prints [SUMA], so the two agree:
        // 49.6 is printed as 50 and its letter is that of 50.
        rtf.AddField(QStringLiteral("[LITERA]"), CuantumLetter(table, int(std::llround(cuantum))));
        rtf.AddField(QStringLiteral("[PERIOADA]"), Whole(q.real(QStringLiteral("NR_LUNI"))));
        rtf.AddField(QStringLiteral("[TOTAL]"), Whole(q.real(QStringLiteral("TOTAL"))));
        // A box like the supplements': a blank rather than the dots an empty value would print.
        const QString aid = q.text(QStringLiteral("CUAJUT")).trimmed();
        rtf.AddField(QStringLiteral("[CUAJUT]"), aid.isEmpty() ? QStringLiteral(" ") : aid);
        const std::pair<const char*, const char*> supplements[] = {
            {"L", "SUMAL"}, {"G", "SUMAG"}, {"E", "SUMAE"}, {"T", "SUMAT"}};
        for (const auto& [letter, column] : supplements) {
            // One value drives two marks. With SUMAL at 12.5, [SL] gets "X" and [SUMAL] gets
            // "12.5"; at zero or below they get a blank and "0".
            const double v = q.real(QLatin1String(column));
            rtf.AddField(QStringLiteral("[S%1]").arg(QLatin1String(letter)),
                         v > 0 ? QStringLiteral("X") : QStringLiteral(" "));
            rtf.AddField(QStringLiteral("[%1]").arg(QLatin1String(column)),
                         v > 0 ? NumberText(v) : QStringLiteral("0"));
        }
        if (!rtf.AppendBody(1)) return Failure(title, QStringLiteral("\rNu pot scrie pe harddisk!"));
        ++count;
    }
    if (!any)
        return Failure(QStringLiteral("Listare dispozitii"),
                       QStringLiteral("\rNu exista nici un numar de dipozitie in intervalul %1 - %2 !")
                           .arg(req.first)
                           .arg(req.last));
    if (!rtf.EndDoc()) return Failure(title, QStringLiteral("\rNu pot scrie pe harddisk!"));
    DocumentResult r;
    r.ok = true;
    // The caller gave only a base name; the path in use after NumberedDest is the one in RTFDest.
    r.path = rtf.RTFDest;
    r.records = count;
    return r;
}

// ---------------------------------------------------------------------------------------------
// The single collective decision

QStringList MonthLocalities(sql::Database& db, int monthCode) {
    QStringList out;
    // Trimming before DISTINCT merges names that differ only in outer blanks. IFNULL turns a
    // missing locality into an empty text, so the same test drops both.
    sql::Query q(db, QStringLiteral("SELECT DISTINCT TRIM(LOCALIT) AS L FROM Cereri WHERE LUNACRT=?1 "
                                    "AND TRIM(IFNULL(LOCALIT,''))<>'' ORDER BY 1 COLLATE RO"));
    q.bind(1, monthCode);
    // A query that fails gives an empty list, which a caller cannot tell from a month without
    // localities.
    if (q.exec())
        while (q.next())
            out << q.value(0).toString();
    return out;
}

// Works in two stages: everything is read from the database first, then the workbook is opened and
// filled. A failed query or an unknown decision number therefore returns before the template is
// touched. The locality of the request narrows the two annexes only; the date, totals and counts
// of the first sheet describe the whole decision.
DocumentResult ListCollectiveDecision(sql::Database& db, const QString& dataFolder, const AdminIdentity& id,
                                      const CollectiveRequest& req, const QString& destPath) {
    const QString title = QStringLiteral("Listare Dispozitie Unica");
    bool numberOk = false;
    const qint64 number = req.number.trimmed().toLongLong(&numberOk);
    // C: the approved applications of the month that carry this decision number.
    const QString common =
        QStringLiteral("CAST(TRIM(NR_DISP) AS INTEGER)=?2 AND LUNACRT=?1 AND STATUT='APROBAT'");
    // The NULL test is needed because comparing NULL with 'X' is never true in SQL, and rows
    // without a mark would drop out.
    const QString unchanged = QStringLiteral(" AND (CUMODIF<>'X' OR CUMODIF IS NULL)");
    // Without IFNULL a single missing supplement would make the whole sum NULL and hide the row:
    // 10 + NULL is NULL, not 10.
    const QString supplement =
        QStringLiteral(" AND (IFNULL(SUMAL,0)+IFNULL(SUMAG,0)+IFNULL(SUMAE,0)+IFNULL(SUMAT,0))>0");
    // Place ?3 exists in the query text only when one locality was chosen, so bindCommon must be
    // called with withPlace matching the text it binds.
    const bool oneLocality = req.locality != QLatin1String(kAllLocalities) && !req.locality.isEmpty();
    const QString place = oneLocality ? QStringLiteral(" AND TRIM(LOCALIT)=?3") : QString();
    auto bindCommon = [&](sql::Query& q, bool withPlace) {
        q.bind(1, req.monthCode);
        // A number that does not parse is looked up as -1. The 0 that toLongLong leaves behind
        // would match rows holding "0", which ListDecisions treats as having no number.
        q.bind(2, numberOk ? number : -1);
        if (withPlace) q.bind(3, req.locality.trimmed());
    };
    QString error;

    // The decision's own first row gives its date, month and year, whatever the annexes hold.
    sql::Query first(db, QStringLiteral("SELECT DATADISP, DATACERE FROM Cereri WHERE ") + common + unchanged +
                             QStringLiteral(" ORDER BY SUBSEMN COLLATE RO, NRCRT LIMIT 1"));
    bindCommon(first, false);
    if (!Run(first, &error)) return Failure(title, error);
    if (!first.next())
        return Failure(title, QStringLiteral("\rNu exista Dipozitia Aprobata cu nr.") + req.number.trimmed() +
                                  QStringLiteral(" !"));
    const QDate dispDate = first.date(QStringLiteral("DATADISP"));
    const QDate cereDate = first.date(QStringLiteral("DATACERE"));
    first.reset();

    // These totals ignore the chosen locality, whereas [NRAPROB] is the row count of the first
    // annex and follows it. If the decision has 40 unchanged rows marked 'X' in CUAJUT and 12 of
    // them are in the locality, [NRCERERI] shows 40 and [NRAPROB] 12.
    sql::Query totals(db,
                      QStringLiteral("SELECT COUNT(*), MAX(NR_CERE), MIN(NR_CERE), MAX(NR_LUNI) FROM Cereri "
                                     "WHERE ") +
                          common + unchanged + QStringLiteral(" AND CUAJUT='X'"));
    bindCommon(totals, false);
    if (!Run(totals, &error) || !totals.next()) return Failure(title, error);
    const qint64 withAid = totals.value(0).toLongLong();
    // With no matching row the query still returns one line, holding a count of 0 and NULL for the
    // others; those convert to 0 and print as "0".
    const QString maxCere = Whole(totals.value(1).toDouble());
    const QString minCere = Whole(totals.value(2).toDouble());
    const QString maxLuni = Whole(totals.value(3).toDouble());
    totals.reset();
    // The condition on CUMODIF is left out on purpose of the count: an application marked as
    // changed still counts when it has a supplement. The second annex uses the same conditions, so
    // without a locality both cover the same rows.
    sql::Query supp(db, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE ") + common + supplement);
    bindCommon(supp, false);
    if (!Run(supp, &error) || !supp.next()) return Failure(title, error);
    const qint64 withSupplement = supp.value(0).toLongLong();
    supp.reset();

    // Both annexes share these columns, so their sheets can use the same names. The address is
    // joined as "loc.X, Y"; IFNULL keeps it from becoming NULL as a whole when one half is
    // missing.
    const QString columns =
        QStringLiteral("SELECT TRIM(SUBSEMN) AS TITULAR, CNP, 'loc.' || TRIM(IFNULL(LOCALIT,'')) || ', ' || "
                       "TRIM(IFNULL(ADRESA,'')) AS ADRESA, NR_MEMBRI, CUANTUM, NR_LUNI, SUMAL, SUMAG, SUMAE, "
                       "SUMAT, DATADISP, "
                       "DATACERE FROM Cereri WHERE ");
    // NRCRT settles the order of people with the same name, so repeated runs list them alike.
    const QString order = QStringLiteral(" ORDER BY TITULAR COLLATE RO, NRCRT");
    sql::Query annex1(db, columns + common + unchanged + QStringLiteral(" AND CUAJUT='X'") + place + order);
    bindCommon(annex1, oneLocality);
    if (!Run(annex1, &error)) return Failure(title, error);
    TSqlRowSource rows1(annex1, {QStringLiteral("DATADISP"), QStringLiteral("DATACERE")});
    // Reads the rows now, so their count is known.
    if (!rows1.rewind()) return Failure(title, u'\r' + rows1.readError());
    sql::Query annex2(db, columns + common + supplement + place + order);
    bindCommon(annex2, oneLocality);
    if (!Run(annex2, &error)) return Failure(title, error);
    TSqlRowSource rows2(annex2, {QStringLiteral("DATADISP"), QStringLiteral("DATACERE")});
    // Reads the rows now, so their count is known.
    if (!rows2.rewind()) return Failure(title, u'\r' + rows2.readError());

    const QString templ = TemplatePath(dataFolder, QStringLiteral("StabilireU.xls"));
    if (!QFileInfo::exists(templ))
        return Failure(title, QStringLiteral("\rNu exista modelul ") + templ + QStringLiteral("!"));
    // The naming function ignores the name and extension it is offered and always answers
    // destPath, which is also the path reported in the result.
    TExpXLSOLE xls([destPath](const QString&, const QString&) { return destPath; });
    if (!xls.OpenTemplate(templ, false)) return Failure(title, QStringLiteral("\r") + xls.lastError());
    const QString dispNr = req.number.trimmed();
    const QString dispData = DateText(dispDate);
    // The year and month come from the application date of the decision's first row, not from the
    // decision date, and are left empty when that date is invalid. [NR0] receives the highest
    // application number and [NR1] the lowest.
    const std::pair<const char*, QString> sheet1[] = {
        {"[JUDET]", id.judet},
        {"[PRIMAR]", id.primar},
        {"[SECRETAR]", id.viceprimar},
        {"[TIPLOC]", LocalityTypeText(id.tiploc)},
        {"[LOC]", id.primaria},
        {"[DISPNR]", dispNr},
        {"[DISPDATA]", dispData},
        {"[ANUL]", cereDate.isValid() ? QString::number(cereDate.year()) : QString()},
        {"[LUNA]", cereDate.isValid() ? MonthName(cereDate.month()) : QString()},
        {"[NR0]", maxCere},
        {"[NR1]", minCere},
        {"[NRLUNI]", maxLuni},
        {"[NRSUP]", QString::number(withSupplement)},
        {"[NRCERERI]", QString::number(withAid)},
        {"[DATASTART]", DateText(req.start)},
        {"[PERIOADA]", req.period},
        {"[NRAPROB]", QString::number(rows1.rowCount())},
        {"[DATAPLATII]", req.paymentDate},
        {"[TRIBUNAL]", req.court},
    };
    xls.SelectSheet(1);
    for (const auto& [name, value] : sheet1)
        if (!xls.ReplaceText(QLatin1String(name), value))
            return Failure(title, QStringLiteral("\r") + xls.lastError());
    // Sheet 2 receives the rows of the first annex and sheet 3 those with supplements. Number,
    // date and the name of the preparer are replaced again on each, since the list above was
    // applied while sheet 1 was selected.
    for (int sheet : {2, 3}) {
        xls.SelectSheet(sheet);
        if (!xls.ReplaceText(QStringLiteral("[DISPNR]"), dispNr) ||
            !xls.ReplaceText(QStringLiteral("[DISPDATA]"), dispData) ||
            !xls.ReplaceText(QStringLiteral("[INTOCMIT]"), id.intocmit) ||
            !xls.FillRows(sheet == 2 ? static_cast<TRowSource&>(rows1) : rows2))
            return Failure(title, QStringLiteral("\r") + xls.lastError());
    }
    // Makes the decision itself the selected sheet again before the workbook is finished, instead
    // of the last annex.
    xls.SelectSheet(1);
    if (!xls.FinishWorkbook(false))
        return Failure(title, QStringLiteral("\rNu pot scrie pe harddisk!\r") + xls.lastError());
    DocumentResult r;
    r.ok = true;
    r.path = destPath;
    // Only the rows of the first annex are reported; those of the supplement annex are not added.
    r.records = rows1.rowCount();
    return r;
}

// ---------------------------------------------------------------------------------------------
// Referrals

DocumentResult ListReferrals(sql::Database& db, const QString& dataFolder, const AdminIdentity& id,
                             const ReferralRequest& req, const QString& destPath) {
    const QString title = QStringLiteral("Listare Referate");
    // Both ends of the range belong to it. NRCRT orders applications that share a number, so new
    // referral numbers are handed out in the same order on each run.
    sql::Query q(db, QStringLiteral("SELECT * FROM Cereri WHERE LUNACRT=?1 AND NR_CERE BETWEEN ?2 AND ?3 "
                                    "AND STATUT='APROBAT' ORDER BY NR_CERE, NRCRT"));
    q.bind(1, req.monthCode);
    q.bind(2, req.first);
    q.bind(3, req.last);
    QString error;
    if (!Run(q, &error)) return Failure(title, error);
    TRTFReplace rtf;
    rtf.RTFSursa = TemplatePath(dataFolder, QStringLiteral("Referat.rtf"));
    rtf.RTFDest = destPath;
    qint64 k = req.firstNumber;
    const QString today = DateText(req.today);
    int count = 0;
    while (q.next()) {
        // As with the decisions, template and output are touched only once a row exists; here
        // count takes the part of the flag, so it must not be raised before the body is appended.
        if (count == 0) {
            if (!QFileInfo::exists(rtf.RTFSursa))
                return Failure(title,
                               QStringLiteral("\rNu exista modelul ") + rtf.RTFSursa + QStringLiteral("!"));
            if (!rtf.BeginDoc()) return Failure(title, QStringLiteral("Nu pot scrie pe harddisk!"));
        } else if (!rtf.AppendPageBreak()) {
            return Failure(title, QStringLiteral("Nu pot scrie pe harddisk!"));
        }
        const QString cnp = q.text(QStringLiteral("CNP")).trimmed();
        const QString nrCere = Whole(q.real(QStringLiteral("NR_CERE")));
        const QString dataCere = DateText(q.date(QStringLiteral("DATACERE")));
        rtf.AddField(QStringLiteral("[JUDET]"), id.judet);
        rtf.AddField(QStringLiteral("[Dlui]"),
                     IsManCnp(cnp) ? QStringLiteral("domnului ") : QStringLiteral("doamnei "));
        rtf.AddField(QStringLiteral("[NUME]"), q.text(QStringLiteral("SUBSEMN")).trimmed());
        // New numbers run without gaps even where the applications have some: starting at 100,
        // applications 7 and 9 get 100 and 101, dated req.today. Otherwise the referral repeats
        // the number and date of its application.
        if (req.newNumbers) {
            rtf.AddField(QStringLiteral("[NRREF]"), QString::number(k++));
            rtf.AddField(QStringLiteral("[DATAREF]"), today);
        } else {
            rtf.AddField(QStringLiteral("[NRREF]"), nrCere);
            rtf.AddField(QStringLiteral("[DATAREF]"), dataCere);
        }
        rtf.AddField(QStringLiteral("[NRCERERE]"), nrCere);
        rtf.AddField(QStringLiteral("[DATACERERE]"), dataCere);
        rtf.AddField(QStringLiteral("[Domiciliu]"),
                     DomicileText(q.text(QStringLiteral("ADRESA")), q.text(QStringLiteral("LOCALIT"))));
        rtf.AddField(QStringLiteral("[CNP]"), cnp);
        rtf.AddField(QStringLiteral("[SUMA]"), Whole(q.real(QStringLiteral("CUANTUM"))));
        rtf.AddField(QStringLiteral("[TOTAL]"), Whole(q.real(QStringLiteral("TOTAL"))));
        rtf.AddField(QStringLiteral("[INTOCMIT]"), id.intocmit);
        rtf.AddField(QStringLiteral("[SECRETAR]"), id.viceprimar);
        rtf.AddField(QStringLiteral("[DIRECTOR]"), id.director);
        rtf.AddField(QStringLiteral("[LOCALIT]"), id.primaria);
        const std::pair<const char*, const char*> supplements[] = {
            {"[SUPL]", "SUMAL"}, {"[SUPG]", "SUMAG"}, {"[SUPT]", "SUMAT"}, {"[SUPE]", "SUMAE"}};
        // Supplements lose their fraction here instead of being rounded as [SUMA] is: 12.9 prints
        // as "12", while Whole would give "13".
        for (const auto& [name, column] : supplements)
            rtf.AddField(QLatin1String(name),
                         QString::number(qint64(std::trunc(q.real(QLatin1String(column))))));
        if (!rtf.AppendBody(1)) return Failure(title, QStringLiteral("Nu pot scrie pe harddisk!"));
        ++count;
    }
    if (count == 0)
        return Failure(
            title,
            QStringLiteral("Nu exista nici o cerere in intervalul %1 - %2 !").arg(req.first).arg(req.last));
    if (!rtf.EndDoc()) return Failure(title, QStringLiteral("Nu pot scrie pe harddisk!"));
    DocumentResult r;
    r.ok = true;
    r.path = destPath;
    r.records = count;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Application forms and the inquiry

QString ApplicationDocumentTemplate(ApplicationDocument which) {
    switch (which) {
    case ApplicationDocument::Complete:
        return QStringLiteral("ModCerere.rtf");
    case ApplicationDocument::Short:
        return QStringLiteral("ModCerereS.rtf");
    case ApplicationDocument::Inquiry:
        return QStringLiteral("ModelAncheta2.rtf");
    }
    // Reached only with a value outside the three cases; the caller then gets an empty file name.
    return {};
}

// The name depends only on the kind and the record number: record 57 gives C57.rtf, CS57.rtf or
// A57.rtf. MakeApplicationDocument finds earlier documents by this name and DeleteInquiry removes
// by it, so a changed prefix would cut both off from files already made.
QString ApplicationDocumentPath(const QString& dataFolder, ApplicationDocument which, qint64 nrcrt) {
    const char* prefix = which == ApplicationDocument::Complete ? "C"
                         : which == ApplicationDocument::Short  ? "CS"
                                                                : "A";
    return dataFolder + u'/' + QLatin1String(prefix) + QString::number(nrcrt) + QStringLiteral(".rtf");
}

namespace {

// "X" in the box whose number is the code's position in the list (from 1), " " in the others;
// codes past the boxes mark none.
void AddBoxes(TRTFReplace& rtf, const char* prefix, int boxes, const QStringList& codes,
              const QString& value) {
    // An unknown code gives -1 + 1 = 0, a number no box has. In the list FS, G, M, S, C the code
    // "M" is at index 2 and marks box 3.
    const int at = codes.indexOf(value.trimmed()) + 1;
    for (int i = 1; i <= boxes; ++i)
        rtf.AddField(QStringLiteral("[%1%2]").arg(QLatin1String(prefix)).arg(i),
                     i == at ? QStringLiteral("X") : QStringLiteral(" "));
}

// One person of an application as read from the Oameni table; income is the VENIT column.
struct Member {
    QString name, cnp;
    double income = 0;
};

// Sets the fields shared by the three application documents. The query app must stand on its row
// until this returns, because its columns are read here. A null beneficiary or partner prints
// dashes, and an empty warn simply drops the warnings.
void AddFormFields(TRTFReplace& rtf, sql::Query& app, const QList<Member>& children,
                   const Member* beneficiary, const Member* partner, const QList<Member>& adults,
                   const AdminIdentity& id, const QDate& today,
                   const std::function<void(const QString&)>& warn) {
    const auto text = [&](const char* c) { return app.text(QLatin1String(c)).trimmed(); };
    const auto real = [&](const char* c) { return app.real(QLatin1String(c)); };
    const QString dataCere = DateText(app.date(QStringLiteral("DATACERE")));
    const auto [surname, given] = SplitName(text("SUBSEMN"));
    rtf.AddField(QStringLiteral("[UAT]"), id.primaria);
    rtf.AddField(QStringLiteral("[NR_CERE]"), Whole(real("NR_CERE")));
    rtf.AddField(QStringLiteral("[DATAAZI]"), DateText(today));
    rtf.AddField(QStringLiteral("[DATACERE]"), dataCere);
    rtf.AddField(QStringLiteral("[NUME]"), surname);
    rtf.AddField(QStringLiteral("[PRENUME]"), given);
    rtf.AddField(QStringLiteral("[CNP]"), text("CNP"));
    rtf.AddField(QStringLiteral("[ADRESA]"), text("ADRESA"));
    rtf.AddField(QStringLiteral("[LOCALITATEA]"), text("LOCALIT"));
    rtf.AddField(QStringLiteral("[JUDET]"), id.judet);
    rtf.AddField(QStringLiteral("[TVENIT]"), Money2(real("TVENIT")));
    rtf.AddField(QStringLiteral("[VENITM]"), Money2(real("VENITM")));
    rtf.AddField(QStringLiteral("[AI]"), text("CUAJUT"));
    const double l = real("SUMAL"), g = real("SUMAG"), e = real("SUMAE"), t = real("SUMAT");
    const auto box = [](bool on) { return on ? QStringLiteral("X") : QStringLiteral(" "); };
    // The general supplement box is marked when the four amounts add up to more than zero; the
    // boxes below look at each amount alone.
    rtf.AddField(QStringLiteral("[SU]"), box(l + g + e + t > 0));
    rtf.AddField(QStringLiteral("[SL]"), box(l > 0));
    rtf.AddField(QStringLiteral("[SG]"), box(g > 0));
    rtf.AddField(QStringLiteral("[SE]"), box(e > 0));
    rtf.AddField(QStringLiteral("[ST]"), box(t > 0));
    // The blank in front keeps an empty column from counting as an empty value, which would print
    // as dots.
    for (const char* c : {"FURNT", "FURNG", "FURNE", "CODCLT", "CODCLG", "CODCLE", "PODG", "PODE"})
        rtf.AddField(QStringLiteral("[%1]").arg(QLatin1String(c)), u' ' + text(c));
    // The children are taken out of the member count: with 5 members and 2 + 1 children,
    // [NR_MEMBRI] shows 2 and [NR_COPII] 3.
    const qint64 kids = qint64(real("COPII14") + real("COPII18"));
    rtf.AddField(QStringLiteral("[NR_MEMBRI]"), QString::number(qint64(real("NR_MEMBRI")) - kids));
    rtf.AddField(QStringLiteral("[NR_COPII]"), QString::number(kids));
    AddBoxes(rtf, "S", 4, {"FS", "G", "M", "S", "C"}, text("SITSCOL"));
    AddBoxes(rtf, "C", 6, {"C", "N", "UC", "DF", "V", "D"}, text("STCIV"));
    // The list has ten codes for eight boxes, so the last two mark nothing. They stay in the list
    // as known codes without a box, and the order of the first eight must follow the boxes of the
    // form.
    AddBoxes(rtf, "P", 8,
             {"salariat", "pensionar", "somer", "student", "independent", "lucrator agricol",
              "lucrator ocazional", "elev", "indemnizatie handicap", "fara venituri"},
             text("SITPROF"));
    const QString dash = QStringLiteral("-");
    int n = 0;
    for (const Member& m : children) {
        ++n;
        const auto [s, gv] = SplitName(m.name);
        rtf.AddField(QStringLiteral("[NUMEC%1]").arg(n), s);
        rtf.AddField(QStringLiteral("[PRENUMEC%1]").arg(n), gv);
        rtf.AddField(QStringLiteral("[CNPC%1]").arg(n), m.cnp);
    }
    // The warning does not cut the list: the fields of a seventh child have already been added,
    // and filling goes on.
    if (children.size() > 6 && warn)
        warn(QStringLiteral("ATENTIE!!\rSunt mai mult de sase copii!\rVerificati copiii!"));
    // Dashes fill the unused places up to 16. After two children n is 2, so the loop starts at 3;
    // with 16 or more it does not run.
    for (++n; n <= 16; ++n)
        for (const char* p : {"NUMEC", "PRENUMEC", "CNPC"})
            rtf.AddField(QStringLiteral("[%1%2]").arg(QLatin1String(p)).arg(n), dash);
    const std::pair<const char*, const Member*> pair[] = {{"B", beneficiary}, {"P", partner}};
    // The same four marks exist twice and differ only in their last letter, as in [NUMEB] and
    // [NUMEP].
    for (const auto& [suffix, m] : pair) {
        const QString sx = QLatin1String(suffix);
        if (m) {
            const auto [s, gv] = SplitName(m->name);
            rtf.AddField(QStringLiteral("[NUME") + sx + u']', s);
            rtf.AddField(QStringLiteral("[PRENUME") + sx + u']', gv);
            rtf.AddField(QStringLiteral("[CNP") + sx + u']', m->cnp);
            rtf.AddField(QStringLiteral("[VENIT") + sx + u']', Money2(m->income));
        } else {
            for (const char* p : {"NUME", "PRENUME", "CNP", "VENIT"})
                rtf.AddField(u'[' + QLatin1String(p) + sx + u']', dash);
        }
    }
    n = 0;
    for (const Member& m : adults) {
        ++n;
        const auto [s, gv] = SplitName(m.name);
        rtf.AddField(QStringLiteral("[NUMEA%1]").arg(n), s);
        rtf.AddField(QStringLiteral("[PRENUMEA%1]").arg(n), gv);
        rtf.AddField(QStringLiteral("[CNPA%1]").arg(n), m.cnp);
        rtf.AddField(QStringLiteral("[VENITA%1]").arg(n), Money2(m.income));
    }
    if (adults.size() > 4 && warn)
        warn(QStringLiteral(
            "ATENTIE!!\rSunt mai mult de patru Alte pers.indreptatite!\rVerificati Alte persoane "
            "indreptatite!"));
    // The other adults follow the scheme of the children, with an income field more and the
    // warning above four; places not used up to 16 again get dashes.
    for (++n; n <= 16; ++n)
        for (const char* p : {"NUMEA", "PRENUMEA", "CNPA", "VENITA"})
            rtf.AddField(QStringLiteral("[%1%2]").arg(QLatin1String(p)).arg(n), dash);
    rtf.AddField(QStringLiteral("[DATACERE]"), dataCere);
}

// Exists is kept apart from Failed because the caller treats a document made meanwhile by someone
// else as success.
enum class Placed { Moved, Exists, Failed };

// Moves the finished work file to its name only when no file of that name exists, in one step
// another workstation cannot come between: a hard link where the file system has them, else a
// rename that refuses to replace; on Windows a move without the replace flag does the same.
Placed MoveIntoPlaceIfAbsent(const QString& work, const QString& target) {
#ifdef Q_OS_UNIX
    const QByteArray from = QFile::encodeName(work), to = QFile::encodeName(target);
    // Creating a link fails when the target name is taken, so test and placement are one step.
    // Afterwards both names lead to the same file, and removing the work name leaves just the
    // final one.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return Placed::Moved;
    }
    // errno has to be read before another call can change it. Any other error, such as a file
    // system without hard links, goes on to the next way.
    if (errno == EEXIST) return Placed::Exists;
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return Placed::Moved;
    if (errno == EEXIST) return Placed::Exists;
#endif
    // Nothing was moved at this point; the look at the target only decides which answer describes
    // that.
    return QFileInfo::exists(target) ? Placed::Exists : Placed::Failed;
#else
    if (QFile::rename(work, target)) return Placed::Moved;
    // QFile::rename refuses an existing target but reports just false, so the reason is found by
    // looking for the file.
    return QFileInfo::exists(target) ? Placed::Exists : Placed::Failed;
#endif
}

} // namespace

ApplicationDocumentResult MakeApplicationDocument(sql::Database& db, const QString& dataFolder,
                                                  const AdminIdentity& id, ApplicationDocument which,
                                                  qint64 nrcrt, const QDate& today,
                                                  const std::function<void(const QString&)>& warn) {
    ApplicationDocumentResult r;
    r.path = ApplicationDocumentPath(dataFolder, which, nrcrt);
    // A document made earlier is returned as it is, with created not set. Changes in the register
    // reach it only after the file is gone and the document is made anew.
    if (QFileInfo::exists(r.path)) {
        r.ok = true;
        return r;
    }
    sql::Query app(db, QStringLiteral("SELECT * FROM Cereri WHERE NRCRT=?1"));
    app.bind(1, nrcrt);
    QString error;
    if (!Run(app, &error)) {
        r.message = error;
        return r;
    }
    if (!app.next()) {
        r.message = QStringLiteral("\rCererea nu mai exista in registru!");
        return r;
    }
    QList<Member> children, adults;
    // Optional, because an application may have neither; AddFormFields then receives a null
    // pointer.
    std::optional<Member> beneficiary, partner;
    {
        sql::Query m(db, QStringLiteral("SELECT TITULAR, CNP, VENIT, CALITATE FROM Oameni WHERE NRCRT=?1 "
                                        "ORDER BY TITULAR COLLATE RO, NROM"));
        m.bind(1, nrcrt);
        if (!Run(m, &error)) {
            r.message = error;
            return r;
        }
        while (m.next()) {
            const Member one{m.text(QStringLiteral("TITULAR")).trimmed(),
                             m.text(QStringLiteral("CNP")).trimmed(), m.real(QStringLiteral("VENIT"))};
            // The role is compared without outer blanks and in lower case. If several rows claim
            // to be beneficiary or partner, the first by name and then NROM is kept; the others,
            // like rows with an unknown role, do not appear on the form.
            const QString role = m.text(QStringLiteral("CALITATE")).trimmed().toLower();
            if (role == QLatin1String("copil"))
                children << one;
            else if (role == QLatin1String("adult"))
                adults << one;
            else if (role == QLatin1String("beneficiar") && !beneficiary)
                beneficiary = one;
            else if (role == QLatin1String("partener") && !partner)
                partner = one;
        }
    }
    TRTFReplace rtf;
    rtf.RTFSursa = TemplatePath(dataFolder, ApplicationDocumentTemplate(which));
    if (!QFileInfo::exists(rtf.RTFSursa)) {
        r.message = QStringLiteral("\rNu exista modelul ") + rtf.RTFSursa + QStringLiteral("!");
        return r;
    }
    // A work file beside the result, so that the finished document is renamed into place.
    const QString name = QFileInfo(r.path).fileName();
    // The random part gives each run its own work file, so two workstations making the same
    // document do not write into one another's. For C57.rtf the name looks like
    // "~C57.rtf.3f2a.tmp".
    rtf.RTFDest = dataFolder + QStringLiteral("/~") + name + u'.' +
                  QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".tmp");
    // Here the start only clears the fields: FillFromMarker below writes the whole document again
    // from the template and says itself whether it could.
    (void)rtf.BeginDoc();
    // Must follow BeginDoc, which clears the fields, and come before app.reset(), since the
    // application's columns are read inside.
    AddFormFields(rtf, app, children, beneficiary ? &*beneficiary : nullptr, partner ? &*partner : nullptr,
                  adults, id, today, warn);
    app.reset();
    // EndDoc runs only if the filling succeeded. If either fails, the work file is removed, so no
    // half-written document gets the final name.
    const bool filled = rtf.FillFromMarker(QStringLiteral("Anexa")) && rtf.EndDoc();
    if (!filled) {
        QFile::remove(rtf.RTFDest);
        r.message = QStringLiteral("\rNu pot scrie documentul in dosarul de date!");
        return r;
    }
    // Only when no other workstation made it meanwhile; theirs is then the one opened.
    const Placed placed = MoveIntoPlaceIfAbsent(rtf.RTFDest, r.path);
    // After a move the work name no longer exists; in the two other cases the file would be left
    // behind in the data folder.
    if (placed != Placed::Moved) QFile::remove(rtf.RTFDest);
    if (placed == Placed::Failed) {
        r.message = QStringLiteral("\rNu pot scrie documentul in dosarul de date!");
        return r;
    }
    r.ok = true;
    // ok with created false means the document at path came from another workstation, so its
    // content may differ from what was filled here.
    r.created = placed == Placed::Moved;
    return r;
}

InquiryDeletion DeleteInquiry(const QString& dataFolder, qint64 nrcrt) {
    const QString path = ApplicationDocumentPath(dataFolder, ApplicationDocument::Inquiry, nrcrt);
    if (!QFileInfo::exists(path)) return InquiryDeletion::Missing;
    // A false answer from DeleteUnlessInUse is reported as InUse whatever its cause; a missing
    // file was already sorted out above.
    return DeleteUnlessInUse(path) ? InquiryDeletion::Deleted : InquiryDeletion::InUse;
}
