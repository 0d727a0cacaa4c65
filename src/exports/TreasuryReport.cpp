// The treasury report: payments table on the shipped layout, annex 2 workbook, annex 3 RTF, text statement.
#include "TreasuryReport.h"

#include "Database.h"
#include "DbfFormat.h"
#include "ExpXLSOLEU.h"
#include "FileRoutines.h"
#include "RTFReplace.h"
#include "ReportKit.h"
#include "TemplateStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace reports {

// WriteAnnex3 cuts the first six characters, "074 - ", with mid(6) to get the bare name. A prefix
// of another length would spoil that annex.
QString TreasuryAidText() {
    return QStringLiteral("074 - Supliment combustibili solizi/petrolieri");
}
// Starts with its own dash and ends with a blank, because it is joined after the aid text with a
// single space.
QString TreasuryLawText() {
    return QStringLiteral("- Legea nr.226/2021, art. 25 alin.(1) lit.d) ");
}

// A county code of one digit gets a leading zero: "5" with fiscal code 1234567 and 3 March 2025
// gives "051234567_03-03-2025.dbf". The table's records hold the code without that zero.
QString TreasuryTableName(const ReportIdentity& id, const QDate& transferDate) {
    QString county = id.codJud.trimmed();
    if (county.size() < 2) county.prepend(QLatin1Char('0'));
    return SafeFileName(county + PlainFiscalCode(id.codFiscal) + QLatin1Char('_') +
                        transferDate.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".dbf"));
}

// Swaps the last three characters and keeps the dot, so the argument must end in a three-letter
// extension, as TreasuryTableName returns it.
QString TreasuryStatementName(const QString& tableName) {
    return QStringLiteral("StatTo_") + tableName.left(tableName.size() - 3) + QStringLiteral("txt");
}

// Reads the month's payments and puts them in name order, which is the order in both the table and
// annex 2. After a failed read *out may hold part of the rows, so it is only usable when the
// result is true.
bool ReadTreasuryPayments(sql::Database& db, const TreasuryRequest& request,
                          std::vector<TreasuryPayment>* out, QString* error) {
    // The month must stay first because the query uses it as ?1. SelectionCondition gets the same
    // list to work with, and the loop below binds whatever it holds by position.
    QVariantList params{request.monthCode};
    const QString where =
        SelectionCondition(request.selection, QStringLiteral("SUBSEMN"), QStringLiteral("LOCALIT"), params);
    sql::Query q(db, QStringLiteral("SELECT NR_CERE, SUBSEMN, CNP, NR_MEMBRI, SUMAL FROM Cereri "
                                    "WHERE LUNACRT=?1 AND STATUT NOT IN ('INCETAT','RESPINS') "
                                    "AND SUMAL>0 AND %1")
                         .arg(where));
    for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params[i]);
    if (!q.exec(error)) return false;
    out->clear();
    while (q.next()) {
        TreasuryPayment p;
        p.applicationNumber = q.integer(QStringLiteral("NR_CERE"));
        p.name = q.text(QStringLiteral("SUBSEMN"));
        p.cnp = q.text(QStringLiteral("CNP"));
        p.members = q.integer(QStringLiteral("NR_MEMBRI"));
        p.amount = q.real(QStringLiteral("SUMAL"));
        out->push_back(std::move(p));
    }
    if (!q.lastError().isEmpty()) {
        if (error) *error = q.lastError();
        return false;
    }
    // Sorting is done here on NameSortKey, not in SQL. Each key is computed once and paired with
    // the row's index, so the comparisons do not rebuild keys and the payments themselves move
    // only once.
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(out->size());
    for (size_t i = 0; i < out->size(); ++i)
        keys.emplace_back(NameSortKey((*out)[i].name), i);
    // Only the keys are compared, and the stable sort leaves equal names in the order in which the
    // query returned them.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TreasuryPayment> sorted;
    sorted.reserve(out->size());
    for (const auto& k : keys)
        sorted.push_back(std::move((*out)[k.second]));
    *out = std::move(sorted);
    return true;
}

// Returns the first problem found, or an empty text when all payments fit. BuildTreasuryReport
// calls it before writing anything, so the user sees which application to correct.
QString TreasuryPaymentProblem(const std::vector<TreasuryPayment>& payments) {
    for (const TreasuryPayment& p : payments) {
        const QString who = QStringLiteral("\rCererea nr. %1 (%2)").arg(p.applicationNumber).arg(p.name);
        // 0 to 99 members pass. The arg call applies to the literal alone, before the join with
        // who, so a percent sign in a person's name is left as it is.
        if (p.members < 0 || p.members > 99)
            return who + QStringLiteral(" are %1 membri;\rtrezoreria primeste cel mult 99 (NRPERS).")
                             .arg(p.members);
        // 9999999.99 still passes and 10000000.00 does not. There is no test for zero or less
        // because the query takes only SUMAL>0.
        if (p.amount >= 10000000.0)
            return who + QStringLiteral(" are suplimentul %1,\rprea mare pentru trezorerie (SUMA).")
                             .arg(p.amount, 0, 'f', 2);
    }
    return {};
}

namespace {

// Returns the embedded table, or empty bytes with *error set, so error must not be null. The
// resources are initialised first, since the path below exists only once they are registered.
QByteArray ModelTable(QString* error) {
    InitTemplateResources();
    QFile f(QStringLiteral(":/res/MODELTRZ/MODEL"));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Programul nu contine modelul tabelei trezoreriei (MODELTRZ).");
        return {};
    }
    return f.readAll();
}

// Sum of the amounts cut to whole lei, as the statement and annex 3 print it.
double WholeLei(double total) {
    // The small addition absorbs the rounding of binary sums: a total that should be 150 but is
    // held as 149.99999999999997 gives 150, while 150.99 still gives 150.
    return std::floor(total + 1e-6);
}

// Adds blanks on the left and never cuts: text wider than the column is printed whole and pushes
// the rest of the line to the right.
QString Pad(const QString& text, int width) {
    return text.rightJustified(width, QLatin1Char(' '), false);
}

} // namespace

// Builds the whole table in memory: the template's header, one record per payment, an end mark,
// then the changed header bytes. *out is assigned only at the end, so a failure leaves it as it
// was. Both out and error must be valid pointers.
bool TreasuryTableBytes(const ReportIdentity& id, const std::vector<TreasuryPayment>& payments,
                        const QDate& transferDate, const QDate& today, QByteArray* out, QString* error) {
    QString why;
    QByteArray model = ModelTable(&why);
    if (model.isEmpty()) {
        *error = why;
        return false;
    }
    dbf::Header h;
    if (!dbf::parseHeader(model, model.size(), {}, QStringLiteral("MODELTRZ"), &h, &why)) {
        *error = why;
        return false;
    }
    // The code below relies on this exact layout, with nine values in field order and header bytes
    // patched by position, so a changed template is refused instead of filled wrongly.
    if (h.version != 0x30 || h.headerLength != 584 || h.recordLength != 117 || h.languageDriver != 0x03) {
        *error = QStringLiteral("Modelul tabelei trezoreriei (MODELTRZ) nu are structura asteptata.");
        return false;
    }
    // Has to agree with the language driver byte checked above, which tells readers of the table
    // how its text is encoded.
    const dbf::TextCodec& codec = dbf::TextCodec::forName("windows-1252");
    QByteArray bytes = model.left(h.headerLength);
    // Header, records and one end byte: two payments need 584 + 2 * 117 + 1 = 819 bytes.
    bytes.reserve(h.headerLength + qsizetype(payments.size()) * h.recordLength + 1);
    const QString county = id.codJud.trimmed();
    const QString fiscal = PlainFiscalCode(id.codFiscal);
    const std::string date = transferDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    auto text = [](const QString& s) {
        dbf::Cell c;
        c.kind = dbf::Cell::Text;
        c.text = s.toStdString();
        return c;
    };
    for (const TreasuryPayment& p : payments) {
        QByteArray record = dbf::blankRecord(h);
        // The index is the position of the field in the template, so the order of these
        // assignments matters. The transfer date fills the last two fields.
        dbf::Cell values[9];
        values[0] = text(county);
        values[1] = text(fiscal);
        values[2] = text(p.cnp);
        values[3] = text(QString::fromLatin1(kTreasuryAidCode));
        values[4] = text(FoldText(p.name, true));
        values[5].kind = dbf::Cell::Integer;
        values[5].i = p.members;
        values[6].kind = dbf::Cell::Real;
        values[6].r = p.amount;
        values[7] = text(QString::fromStdString(date));
        values[8] = values[7];
        // Both limits are needed to stay inside the field list and the nine values. One value that
        // cannot be encoded stops the whole table, and the message names the application.
        for (int i = 0; i < h.fields.size() && i < 9; ++i) {
            if (!dbf::encodeCell(h.fields[i], values[i], codec, record.data(), &why)) {
                *error =
                    QStringLiteral("\rCererea nr. %1 (%2): %3").arg(p.applicationNumber).arg(p.name, why);
                return false;
            }
        }
        bytes += record;
    }
    // The dBASE end-of-file mark, one byte after the last record. It is not part of the record
    // count.
    bytes += char(0x1A);
    // Last update and record count; every other header byte stays as shipped.
    const QDate d = today.isValid() ? today : QDate::currentDate();
    bytes[1] = char(d.year() - 1900); // dBASE counts the years from 1900
    bytes[2] = char(d.month());
    bytes[3] = char(d.day());
    // The count is stored in bytes 4 to 7 with the lowest byte first: 300 is written as 2C 01 00
    // 00.
    const quint32 n = quint32(payments.size());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((n >> (8 * i)) & 0xFF);
    *out = bytes;
    return true;
}

// Takes the exact total and cuts it to whole lei itself, yet prints two decimals: 1234.56 appears
// as "1234.00".
QByteArray TreasuryStatementText(const ReportIdentity& id, const QDate& transferDate, int count,
                                 double total) {
    const QString amount = QString::number(WholeLei(total), 'f', 2);
    const QString n = QString::number(count);
    const QString fiscal = PlainFiscalCode(id.codFiscal);
    QStringList lines;
    lines << QStringLiteral(" ") + id.codJud.trimmed() + QStringLiteral(" ") + fiscal +
                 QStringLiteral("    ") + id.localityType + QStringLiteral(" ") + id.localit.toUpper();
    lines << QStringLiteral(" Data Trezor:  ") + transferDate.toString(QStringLiteral("dd-MM-yyyy"));
    lines << QStringLiteral(" ") << QStringLiteral(" ");
    lines << QStringLiteral("   Cod      Nr      Suma totala");
    lines << QStringLiteral(" Ajutor  titulari    / ajutor          Denumire ajutor");
    lines << QString(70, QLatin1Char('_'));
    // The widths match those of the total line: 4 + 12 characters here and 7 + 9 there both end
    // the count at column 16, and the amount ends at column 31. Change them together.
    lines << QStringLiteral(" 074") + Pad(n, 12) + Pad(amount, 15) + QStringLiteral("   -") +
                 TreasuryAidText() + QStringLiteral(" ") + TreasuryLawText();
    lines << QString(70, QLatin1Char('_'));
    lines << QStringLiteral(" Total:") + Pad(n, 9) + Pad(amount, 15);
    QByteArray out;
    // Each line, the last included, ends in CR LF after conversion to the ANSI code page.
    for (const QString& l : lines)
        out += TRTFReplace::toAnsi(l) + "\r\n";
    return out;
}

namespace {

// Fills a copy of the template in the temporary folder and copies the result to target. error must
// not be null, because failures are written to it directly.
bool WriteAnnex2(const QString& tempFolder, const ReportIdentity& id,
                 const std::vector<TreasuryPayment>& payments, const QDate& transferDate,
                 const QString& target, QString* error) {
    const QString model = WriteTemplateWorkFile(tempFolder, QStringLiteral("TREZANX2"));
    if (model.isEmpty()) {
        *error = QStringLiteral("\rNu pot scrie modelul Anexei 2 in dosarul temporar!");
        return false;
    }
    TExpXLSOLE xls([&tempFolder](const QString& stem, const QString& ext) {
        return WorkFileName(tempFolder, stem, ext);
    });
    bool ok = xls.OpenTemplate(model, false);
    if (ok) {
        const QString fiscal = PlainFiscalCode(id.codFiscal);
        // The chain stops at the first placeholder that fails, and ok then skips the later steps.
        // [NRPERS] in the heading is the number of payments, while the NRPERS column below holds
        // the members of one application.
        ok = xls.ReplaceText(QStringLiteral("#JUDETUL"), QStringLiteral("JUDETUL: ") + fiscal +
                                                             QStringLiteral("  JUDETUL ") + id.judet) &&
             xls.ReplaceText(QStringLiteral("#UAT"), fiscal + QStringLiteral("  ") + id.uat +
                                                         QStringLiteral("  ") + id.localit.toUpper()) &&
             xls.ReplaceText(QStringLiteral("[SITUATIA]"), QStringLiteral("SITUATIA ") + TreasuryAidText() +
                                                               QStringLiteral(" ") + TreasuryLawText()) &&
             xls.ReplaceText(QStringLiteral("[PRIMAR]"), id.primar) &&
             xls.ReplaceText(QStringLiteral("[NRPERS]"), int(payments.size())) &&
             xls.ReplaceText(QStringLiteral("[DATA]"),
                             QStringLiteral("in ziua ") + transferDate.toString(u"dd") +
                                 QStringLiteral(" luna ") + transferDate.toString(u"MM") +
                                 QStringLiteral(" anul ") + transferDate.toString(u"yyyy"));
        using K = TRowSource::Kind;
        TVectorRows rows({{QStringLiteral("NUMEPREN"), K::Text},
                          {QStringLiteral("NRPERS"), K::Number},
                          {QStringLiteral("CNP"), K::Text},
                          {QStringLiteral("SUMA"), K::Number}});
        // Names are cut to 60 characters. Amounts keep their decimals here, unlike the whole lei
        // of annex 3 and the statement.
        for (const TreasuryPayment& p : payments)
            rows.append({p.name.left(60), p.members, p.cnp, p.amount});
        ok = ok && xls.FillRows(rows) && xls.FinishWorkbook(false);
    }
    // Done before the result is tested, so the template copy is removed after a failure too.
    QFile::remove(model);
    if (!ok) {
        *error = QStringLiteral("\rAnexa 2 nu a putut fi creata!\r") + xls.lastError();
        return false;
    }
    // The result of the copy is kept in ok, so the work file can be deleted either way without
    // hiding a failed copy.
    ok = CopyFileAtomically(xls.workFile(), target, error);
    QFile::remove(xls.workFile());
    return ok;
}

bool WriteAnnex3(const QString& tempFolder, const ReportIdentity& id, int count, double total,
                 const QDate& transferDate, const QString& target, QString* error) {
    const QString model = WriteTemplateWorkFile(tempFolder, QStringLiteral("TREZANX3"));
    if (model.isEmpty()) {
        *error = QStringLiteral("\rNu pot scrie modelul Anexei 3 in dosarul temporar!");
        return false;
    }
    // Goes through an integer because QString::number on a double keeps six significant digits by
    // default and would print a total in the millions with an exponent. 1234.56 gives "1234".
    const QString cash = QString::number(qint64(WholeLei(total)));
    TRTFReplace rtf;
    rtf.RTFSursa = model;
    rtf.RTFDest = target;
    bool ok = rtf.BeginDoc();
    if (ok) {
        rtf.AddField(QStringLiteral("[CODJUD]"), id.codJud);
        rtf.AddField(QStringLiteral("[DENUMJUD]"), id.judet);
        rtf.AddField(QStringLiteral("[CODUNIT]"), PlainFiscalCode(id.codFiscal));
        rtf.AddField(QStringLiteral("[DENUMUNIT]"), id.uat + QStringLiteral(" ") + id.localit);
        rtf.AddField(QStringLiteral("[CODAJUTOR]"), QString::fromLatin1(kTreasuryAidCode));
        rtf.AddField(QStringLiteral("[DENUMIREAJUTOR]"),
                     TreasuryAidText().mid(6) + QStringLiteral(" ") + TreasuryLawText());
        rtf.AddField(QStringLiteral("[Primar]"), id.primar);
        rtf.AddField(QStringLiteral("[NR1]"), QString::number(count));
        rtf.AddField(QStringLiteral("[SUMA1]"), cash);
        // The second pair of figures is fixed at zero, so the totals in [NR] and [SUMA] repeat the
        // first pair.
        rtf.AddField(QStringLiteral("[NR2]"), QStringLiteral("0"));
        rtf.AddField(QStringLiteral("[SUMA2]"), QStringLiteral("0"));
        rtf.AddField(QStringLiteral("[NR]"), QString::number(count));
        rtf.AddField(QStringLiteral("[SUMA]"), cash);
        rtf.AddField(QStringLiteral("[DATA]"), transferDate.toString(QStringLiteral("dd.MM.yyyy")));
        // The fields must all be added by now, as the body is produced from them. If AppendBody
        // fails, EndDoc is not called.
        ok = rtf.AppendBody(1) && rtf.EndDoc();
    }
    QFile::remove(model);
    if (!ok) *error = QStringLiteral("\rAnexa 3 nu a putut fi scrisa in ") + QDir::toNativeSeparators(target);
    return ok;
}

} // namespace

// Checks the request, reads and tests the payments and builds the table in memory before it
// touches the disk, so a refused request leaves an existing report folder alone. A month without
// payments is not refused and gives a table with no records.
bool BuildTreasuryReport(sql::Database& db, const ReportIdentity& id, const TreasuryRequest& request,
                         const QString& parentFolder, const QDate& today, TreasuryResult* result,
                         QString* error) {
    // The helpers write to their error pointer without testing it, so they get this local text;
    // the caller's own pointer may be null.
    QString why;
    auto fail = [&](const QString& message) {
        if (error) *error = message;
        return false;
    };
    if (!request.transferDate.isValid())
        return fail(QStringLiteral("\rData virarii nu este o data corecta!"));
    std::vector<TreasuryPayment> payments;
    if (!ReadTreasuryPayments(db, request, &payments, &why)) return fail(why);
    const QString problem = TreasuryPaymentProblem(payments);
    if (!problem.isEmpty()) return fail(problem);
    // Kept exact, since WholeLei is applied only where a figure is printed. The caller gets the
    // unrounded total in the result.
    double total = 0;
    for (const TreasuryPayment& p : payments)
        total += p.amount;
    const int count = int(payments.size());

    QByteArray table;
    if (!TreasuryTableBytes(id, payments, request.transferDate, today, &table, &why)) return fail(why);

    // The files are written under path() between begin and commit, and target() is the folder the
    // user ends up with. Leaving early skips the commit.
    OutputFolder folder(QDir(parentFolder).filePath(QString::fromLatin1(kTreasuryFolder)));
    if (!folder.begin(&why)) return fail(why);
    const QString tableName = TreasuryTableName(id, request.transferDate);
    const QString statementName = TreasuryStatementName(tableName);
    const QDir o(folder.path());
    // Runs in this order and stops at the first failure, whose reason is in why. The commit is
    // reached only when all four files have been written.
    if (!WriteFileAtomically(o.filePath(tableName), table, &why) ||
        !WriteAnnex2(db.scratchFolder(), id, payments, request.transferDate,
                     o.filePath(QStringLiteral("Anexa2_Supliment_Lemne.xls")), &why) ||
        !WriteAnnex3(db.scratchFolder(), id, count, total, request.transferDate,
                     o.filePath(QStringLiteral("Anexa3_Supliment_Lemne.rtf")), &why) ||
        !WriteFileAtomically(o.filePath(statementName),
                             TreasuryStatementText(id, request.transferDate, count, total), &why))
        return fail(why);
    // The user gets an instruction to close or delete the folder instead of the reason that commit
    // left in why.
    if (!folder.commit(&why))
        return fail(
            QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(folder.target()) +
            QStringLiteral(" este in utilizare!\rInchideti fisierele deschise sau stergeti-l manual si "
                           "reinncercati!"));
    // Filled only after the commit, so a caller never receives names of files from a failed run.
    // result may be null.
    if (result) {
        result->folder = folder.target();
        result->tableFile = tableName;
        result->statementFile = statementName;
        result->payments = count;
        result->total = total;
    }
    return true;
}

} // namespace reports
