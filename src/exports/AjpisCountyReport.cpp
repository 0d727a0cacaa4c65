// The county's AJPIS report: annexes 2 and 14-17 of the working month as workbooks and CSV files.
#include "AjpisCommon.h"
#include "Database.h"
#include "DecisionRef.h"
#include "Months.h"
#include "ReportKit.h"
#include "TemplateStore.h"
#include "TextRoutines.h"

#include <QDir>
#include <QStringEncoder>

#include <array>
#include <cmath>

namespace reports {

// Builds the county's set of annexes for one working month, each as a workbook plus a CSV file
// with the same rows. CountyBuild copies the month's requests into a snapshot, then writes annex 2
// and the four lists of kLists from that copy, so they agree with each other. Everything goes into
// an OutputFolder build, which is committed only after the last annex succeeded. The payment month
// and year appear in file and folder names alone; the data is chosen by the working month.
QString CountyAnnexName(int annex, const QString& uatName, int paymentMonth, int paymentYear) {
    QString u;
    for (const QChar c : uatName.toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') u += c;
    return QStringLiteral("ANEXA_%1_%2_%3_%4")
        .arg(annex)
        .arg(u, MonthName(paymentMonth).toUpper())
        .arg(paymentYear);
}

QString CountyCsvFolderName(const QString& uatName, int paymentMonth, int paymentYear) {
    return SafeFileName(QStringLiteral("%1 AJUTOARE INCALZIRE %2 %3")
                            .arg(uatName, MonthName(paymentMonth).toUpper())
                            .arg(paymentYear));
}

// Commas, quotes and line breaks become blanks like other characters outside the allowed set, so
// csvBytes can join fields without quoting. "Str. Lunga, 5" becomes "STR. LUNGA  5" before
// CleanText. Letters with diacritics turn into blanks too.
QString CountyCsvField(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
        s += (c == u'.' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')) ? c : QChar(u' ');
    }
    return CleanText(s);
}

// The amount as a percentage of 250, with two decimals: 125 gives "50.00", and 62.5 is first
// rounded to 62 and gives "24.80".
QString CompensationLevel(double cuantum) {
    const double whole = std::nearbyint(cuantum); // the default rounding mode: halves to even
    return QString::number(whole / 250.0 * 100.0, 'f', 2);
}

namespace {

using namespace detail;

struct CountyAnnex {
    int number;
    const char* file; // data-folder template; empty for annex 2
    // Follows TITULAR, CNP and ADRESA in the SELECT; list() replaces @REF with the SQL of the
    // decision reference.
    const char* columns;
    // The rows of the annex are those where this column is above 0.
    const char* amount;
    const char* header;
    bool firstSheetOnly;
};
// The CSV is written by position, so the columns must stand in the order of the header names after
// Nr, Titular, CNP and Adresa. A column added or moved in one has to be added or moved in the
// other.
constexpr std::array<CountyAnnex, 4> kLists{{
    {14, "Anexa14.xls", "S.CODCLT, S.VENITM, S.SUMAT, @REF AS NR_DISP", "SUMAT",
     "Nr,Titular,CNP,Adresa,Cod_furnizor_client,Venit_lunar_membru,Cuantum_max_luna,DISPOZITIE", false},
    {15, "Anexa15.xls", "S.CODCLG, S.PODG, S.NR_MEMBRI, S.VENITM, @REF AS NR_DISP, S.SUMAG", "SUMAG",
     "Nr,Titular,CNP,Adresa,Cod_furnizor_client,CLC,Nr_membrii,Venit_lunar_membru,DISPOZITIE,Cuantum_max_"
     "luna",
     true},
    {16, "Anexa16.xls", "S.CODCLE, S.PODE, S.NR_MEMBRI, S.VENITM, @REF AS NR_DISP, S.SUMAE", "SUMAE",
     "Nr,Titular,CNP,Adresa,Cod_furnizor_client,POD,Nr_membrii,Venit_lunar_membru,Dispozitie,Cuantum_max_"
     "luna",
     true},
    {17, "Anexa17.xls", "@REF AS NR_DISP, S.NR_MEMBRI, S.VENITM, S.SUMAL", "SUMAL",
     "Nr,Titular,CNP,Adresa,Dispozitie,Nr_membrii,Venit_lunar_membru,Cuantum_luna", false},
}};
// Eleven names: the position, the nine columns annex2() reads and the level it inserts before the
// last of them.
constexpr const char* kAnnex2Header =
    "Nr,Titular,CNP,Adresa,Cod_furnizor_client,CLC,Nr_membrii,Venit_lunar_membru,"
    "DISPOZITIE,Nivel _compensare,Cuantum_luna";

// A value as its text: whole numbers without decimals, others as short as they read back.
QString valueText(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    // Fifteen significant digits drop the noise of binary fractions: 0.1 + 0.2 is written as 0.3.
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// The second line numbers the columns, as many as the header has names: seven commas give 1 to 8.
// Data rows get their position in front, starting at 1, so a row holds one value less than the
// header.
QByteArray csvBytes(const QString& header, const std::vector<QVariantList>& rows) {
    const int n = int(header.count(u',')) + 1;
    QStringList numbers;
    for (int i = 1; i <= n; ++i)
        numbers << QString::number(i);
    QString text = header + QStringLiteral("\r\n") + numbers.join(u',') + QStringLiteral("\r\n");
    int position = 0;
    for (const QVariantList& row : rows) {
        QStringList fields{QString::number(++position)};
        for (const QVariant& v : row)
            fields << CountyCsvField(valueText(v));
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    QStringEncoder cp1250("windows-1250");
    return cp1250.encode(text);
}

// Made for one run. The inputs and the progress callback are held by reference and must outlive
// the object.
class CountyBuild {
public:
    CountyBuild(sql::Database& db, const AjpisInputs& in, int month, int year, const ReportProgress& progress)
        : db_(db), in_(in), month_(MonthCode(in.monthLabel)), paymentMonth_(month), paymentYear_(year),
          progress_(progress), snap_(db, in.tempFolder) {}

    bool run(const QString& target, ReportResult& r) {
        OutputFolder out(target);
        // A return before commit() leaves the new set out of place, so a failed run does not put
        // half a report in the target folder.
        if (!out.begin(&r.error)) return false;
        dir_ = out.path();
        csvName_ = CountyCsvFolderName(in_.identity.primaria, paymentMonth_, paymentYear_);
        if (!QDir(dir_).mkdir(csvName_)) {
            r.error = QStringLiteral("\rNu pot crea directorul ") +
                      QDir::toNativeSeparators(target + u'/' + csvName_);
            return false;
        }
        // The copy takes the month's rows whatever their status; the annexes filter by status
        // themselves. It must exist before annex2() and list(), whose queries read from its table.
        if (!snap_.copy(QStringLiteral("SELECT %1 FROM Cereri WHERE LUNACRT=?1").arg(SnapshotColumns()),
                        {month_}, &r.error) ||
            !annex2(r, &r.error))
            return false;
        for (const CountyAnnex& a : kLists)
            if (!list(a, r, &r.error)) return false;
        if (!out.commit(&r.error)) return false;
        r.folder = out.path();
        return true;
    }

private:
    // Starts and ends with a blank, so callers can add WHERE directly behind it.
    QString join() const {
        // The decision reference is computed from the copy's own number and date, by the rule
        // of the decision reference table.
        return QStringLiteral(" FROM %1 S ").arg(snap_.table());
    }
    QString name(int annex) const {
        return CountyAnnexName(annex, in_.identity.primaria, paymentMonth_, paymentYear_);
    }
    // The book must already be filled, since saving finishes it. Files are listed relative to the
    // report folder, so the CSV entry includes its subfolder.
    bool writeBoth(TExpXLSOLE& book, int annex, const QString& header, const std::vector<QVariantList>& rows,
                   ReportResult& r, QString* error) {
        const QString xls = name(annex) + QStringLiteral(".xls");
        if (!SaveBookAs(book, dir_ + u'/' + xls, error)) return false;
        r.files << xls;
        const QString csv = csvName_ + u'/' + name(annex) + QStringLiteral(".csv");
        if (!WriteInBuild(dir_ + u'/' + csv, csvBytes(header, rows), error)) return false;
        r.files << csv;
        return true;
    }
    // The label is cut by position: "03.2024" gives "03" and "2024", and the character between
    // them is skipped.
    bool replaceMonth(TExpXLSOLE& book) {
        return book.ReplaceText(QStringLiteral("[LUNA]"), in_.monthLabel.mid(0, 2)) &&
               book.ReplaceText(QStringLiteral("[ANUL]"), in_.monthLabel.mid(3, 4));
    }

    bool annex2(ReportResult& r, QString* error) {
        std::vector<QVariantList> rows;
        // Each .arg applies to its own literal only, so the decision reference SQL is not searched
        // for place markers. kActive begins with a bare column name, which is why "S." can stand
        // right before it; a row with a null STATUT does not pass it.
        const QString text =
            QStringLiteral(
                "SELECT S.SUBSEMN, S.CNP, trim(S.LOCALIT||' '||S.ADRESA) AS ADRESA, S.CODCLG, S.PODG, "
                "S.NR_MEMBRI, S.VENITM, ") +
            DecisionRefSql(QStringLiteral("S.NR_DISP"), QStringLiteral("S.DATADISP")) +
            QStringLiteral(" AS NR_DISP, S.CUANTUM") + join() +
            QStringLiteral("WHERE S.LUNACRT=?1 AND S.%1 AND S.TOTAL>0 ORDER BY S.SUBSEMN")
                .arg(QLatin1String(kActive));
        if (!ReadRows(db_, text, {month_}, &rows, error)) return false;
        TVectorRows source({{QStringLiteral("SUBSEMN")},
                            {QStringLiteral("CNP")},
                            {QStringLiteral("ADRESA")},
                            {QStringLiteral("CODCLG")},
                            {QStringLiteral("PODG")},
                            {QStringLiteral("NR_MEMBRI"), TRowSource::Kind::Number},
                            {QStringLiteral("VENITM"), TRowSource::Kind::Number},
                            {QStringLiteral("NR_DISP")},
                            {QStringLiteral("NIVEL")},
                            {QStringLiteral("CUANTUM"), TRowSource::Kind::Number}});
        // The query leaves CUANTUM at index 8. The level is computed from it and inserted there,
        // which moves CUANTUM to 9, as the columns of source expect. The rows are changed in place
        // because the CSV needs the level as well.
        for (QVariantList& row : rows) {
            row.insert(8, CompensationLevel(row[8].toDouble()));
            source.append(row);
        }
        TExpXLSOLE book(WorkFiles(db_.scratchFolder()));
        if (!OpenBook(book, WriteTemplateWorkFile(db_.scratchFolder(), QStringLiteral("ANEXA2BC")), error))
            return false;
        const AdminIdentity& id = in_.identity;
        if (!book.ReplaceText(QStringLiteral("[JUDET]"), id.judet) ||
            !book.ReplaceText(QStringLiteral("[UAT]"), id.primaria) ||
            !book.ReplaceText(QStringLiteral("[CIF]"), id.sirues) ||
            !book.ReplaceText(QStringLiteral("[PRIMAR]"), id.primar) || !replaceMonth(book) ||
            !book.FillRows(source)) {
            *error = QStringLiteral("\r") + book.lastError();
            return false;
        }
        return writeBoth(book, 2, QLatin1String(kAnnex2Header), rows, r, error);
    }

    bool list(const CountyAnnex& a, ReportResult& r, QString* error) {
        // The flag is false for annex 14, the first of the lists, and true for the others.
        if (progress_) progress_(QStringLiteral(" Generez Anexa %1...").arg(a.number), a.number != 14);
        std::vector<QVariantList> rows;
        const QString text =
            QStringLiteral("SELECT S.SUBSEMN AS TITULAR, S.CNP, trim(S.LOCALIT||' '||S.ADRESA) AS ADRESA, %1")
                .arg(QString::fromLatin1(a.columns).replace(
                    QStringLiteral("@REF"),
                    DecisionRefSql(QStringLiteral("S.NR_DISP"), QStringLiteral("S.DATADISP")))) +
            join() +
            QStringLiteral("WHERE S.LUNACRT=?1 AND S.STATUT IN ('APROBAT','MODIFICAT') AND S.%1>0 ORDER BY "
                           "TITULAR COLLATE RO")
                .arg(QLatin1String(a.amount));
        // Read here for the CSV and to learn whether there is anything to write; the workbook is
        // filled below by the same query text on the same copy.
        if (!ReadRows(db_, text, {month_}, &rows, error)) return false;
        if (rows.empty()) return true; // an annex without rows is not written
        TExpXLSOLE book(WorkFiles(db_.scratchFolder()));
        if (!OpenBook(book, FileInFolder(in_.dataFolder, QLatin1String(a.file)), error)) return false;
        // With three sheets the call is DeleteSheets(2, 2): from sheet 2 on, two sheets. It is
        // skipped when the template has just one.
        if (a.firstSheetOnly && book.SheetCount() > 1 && !book.DeleteSheets(2, book.SheetCount() - 1)) {
            *error = QStringLiteral("\r") + book.lastError();
            return false;
        }
        book.SelectSheet(1);
        const AdminIdentity& id = in_.identity;
        if (!book.ReplaceText(QStringLiteral("[JUDET]"), CountyLine(id)) ||
            !book.ReplaceText(QStringLiteral("[LOCALIT]"), id.primaria) ||
            !book.ReplaceText(QStringLiteral("[PRIMAR]"), id.primar) || !replaceMonth(book)) {
            *error = QStringLiteral("\r") + book.lastError();
            return false;
        }
        if (!FillFromQuery(book, db_, text, {month_}, error)) return false;
        return writeBoth(book, a.number, QLatin1String(a.header), rows, r, error);
    }

    sql::Database& db_;
    const AjpisInputs& in_;
    int month_, paymentMonth_, paymentYear_;
    const ReportProgress& progress_;
    ReportSnapshot snap_;
    QString dir_, csvName_;
};

} // namespace

ReportResult BuildAjpisCountyReport(sql::Database& db, const AjpisInputs& inputs, int paymentMonth,
                                    int paymentYear, const QString& outputFolder,
                                    const ReportProgress& progress) {
    ReportResult r;
    // Checked before anything is created: MonthName gives an empty text outside 1 to 12, and the
    // file and folder names would lack their month.
    if (paymentMonth < 1 || paymentMonth > 12) {
        r.error = QStringLiteral("\rLuna platii este gresita.");
        return r;
    }
    CountyBuild build(db, inputs, paymentMonth, paymentYear, progress);
    r.ok = build.run(outputFolder, r);
    // Ensures that a failed result has a message even when the failing step left none.
    if (!r.ok && r.error.isEmpty()) r.error = QStringLiteral("\rRaportul nu a putut fi facut.");
    return r;
}

} // namespace reports
