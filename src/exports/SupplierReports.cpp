// Builds the supplier reports from one snapshot of the month: Excel 97 annexes per supplier and the .xlsx
// import files.
#include "SupplierReports.h"

#include "Database.h"
#include "DecisionRef.h"
#include "ExpXLSOLEU.h"
#include "FileRoutines.h"
#include "IniFile.h"
#include "Months.h"
#include "ReportKit.h"
#include "Resources.h"
#include "SqlRowSource.h"
#include "TemplateStore.h"
#include "XlsxTemplateCopy.h"

#include <QDir>
#include <QSet>

namespace suppliers {

namespace {

// Returns false in every case, so a caller can set the message and leave in one statement. A null
// error pointer only loses the text.
bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// Ready to follow an AND in the month queries. In SQL a NULL STATUT makes both comparisons
// unknown, so such a row is left out as well.
const QString kNotEnded = QStringLiteral("STATUT<>'RESPINS' AND STATUT<>'INCETAT'");

// Distinct values of one column of the snapshot under a condition, ascending (blank included).
bool distinct(sql::Database& db, const QString& table, const QString& column, const QString& where,
              QStringList* values, QString* error) {
    // The three texts go in through one arg call, which replaces the markers in a single pass, so
    // a percent sign inside the condition is not expanded again. Column, table and condition
    // become SQL text, so callers pass names and conditions from the code, never user input.
    sql::Query q(db, QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3 ORDER BY %1 COLLATE RO")
                         .arg(column, table, where));
    if (!q.exec(error)) return false;
    values->clear();
    while (q.next())
        *values << q.value(0).toString();
    // next() returns false both at the end and on a read error. Without this check a list that
    // broke off halfway would pass for a complete one.
    if (!q.lastError().isEmpty()) return fail(error, q.lastError());
    return true;
}

// Folder names of the suppliers: safe, and never one folder for two different names (a
// case-insensitive file system would merge "Engie" and "ENGIE").
class SupplierFolders {
public:
    QString folderOf(const QString& supplier) {
        // The lookup is by the exact supplier name, so a supplier met again under another annex
        // gets the folder it was given the first time. This needs one SupplierFolders object for
        // the whole report.
        const auto it = byName_.constFind(supplier);
        if (it != byName_.constEnd()) return *it;
        const QString base = reports::SafeFileName(supplier);
        QString name = base;
        // The first name keeps the plain folder and later ones count from 2. With "Engie" already
        // taken, "ENGIE" folds to the same key and becomes "ENGIE (2)"; the numbered name is
        // tested too, so it cannot land on a folder that already has that name.
        for (int n = 2; taken_.contains(name.toCaseFolded()); ++n)
            name = base + QStringLiteral(" (%1)").arg(n);
        taken_.insert(name.toCaseFolded());
        byName_.insert(supplier, name);
        return name;
    }

private:
    QHash<QString, QString> byName_;
    QSet<QString> taken_;
};

// The annex's own placeholders, then those every annex has: mayor, preparer, month and year.
// False, with the engine's error, at the first that cannot be written.
bool ReplaceHeading(TExpXLSOLE& xls, const Identity& id,
                    const std::vector<std::pair<QString, QString>>& own) {
    for (const auto& [name, value] : own)
        if (!xls.ReplaceText(name, value)) return false;
    // The label must be MM.YYYY, because month and year are cut out by position: "11.2024" gives
    // "11" for [LUNA] and "2024" for [ANUL]. The chain stops at the first failure, which leaves
    // the engine's error for the caller to report.
    return xls.ReplaceText(QStringLiteral("[PRIMAR]"), id.mayor) &&
           xls.ReplaceText(QStringLiteral("[INTOCMIT]"), id.preparer) &&
           xls.ReplaceText(QStringLiteral("[LUNA]"), id.monthLabel.left(2)) &&
           xls.ReplaceText(QStringLiteral("[ANUL]"), id.monthLabel.mid(3, 4));
}

// Describes one supplement annex, so that one loop can build both. The column names are pasted
// into the SQL text and therefore have to be columns that the snapshot in MakeAjpisFormat copies.
struct Annex {
    const char* key;      // embedded template
    const char* file;     // name in the supplier's folder
    const char* amount;   // amount column, > 0
    const char* supplier; // supplier column
    const char* customer; // customer code column
    const char* place;    // consumption place column
};

} // namespace

QString ExistsQuestion(const QString& folder) {
    return QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(folder) +
           QStringLiteral(" exista deja!") + QStringLiteral("\rIl inlocuim?");
}

QString NotReplacedText(const QString& folder) {
    return QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(folder) +
           QStringLiteral(" nu poate fi inlocuit!") +
           QStringLiteral("\rInchideti toate fisierele deschise din el si reincercati!");
}

QString DoneText() {
    return QStringLiteral("\rRaportul a fost creat!");
}

// Works in three passes over one snapshot: list the suppliers of an annex, fill a fresh template
// for each, then save it in the supplier's folder. A failure returns at once, with the files
// written so far still in folder and in *files, so the caller must treat the folder as unfinished
// when it gets false.
bool MakeAjpisFormat(sql::Database& db, const Identity& id, const QString& workFolder, const QString& folder,
                     const Step& step, QStringList* files, QString* error) {
    const auto advance = [&] {
        if (step) step();
    };
    reports::ReportSnapshot snap(db, workFolder);
    if (!snap.copy(QStringLiteral(
                       "SELECT NRCRT, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, VENITM, CUAJUT, TOTAL, "
                       "FURNG, CODCLG, PODG, CUANTUM, SUMAG, SUMAE, FURNE, CODCLE, PODE, NR_DISP, DATADISP "
                       "FROM Cereri WHERE LUNACRT=?1 AND ") +
                       kNotEnded,
                   {MonthCode(id.monthLabel)}, error))
        return false;
    // Built from the snapshot table, so it has to come after the copy. The annexes take NR_DISP
    // from this table, not from the snapshot's own column; the LEFT JOIN keeps an application that
    // has no row here, with an empty number.
    reports::DecisionRefTable refs(db);
    if (!refs.make(error, snap.table())) return false;
    const QString from =
        QStringLiteral("FROM %1 A LEFT JOIN %2 B ON B.NRCRT=A.NRCRT").arg(snap.table(), refs.table());

    const QString scratch = db.scratchFolder();
    // One engine object serves all workbooks, each OpenTemplate starting the next. The lambda
    // holds its own copy of the scratch path.
    TExpXLSOLE xls(
        [scratch](const QString& stem, const QString& ext) { return WorkFileName(scratch, stem, ext); });
    SupplierFolders folders;
    // Finishes the open workbook and puts a copy of it in the supplier's folder. mkpath also
    // succeeds when the folder is already there, which is the normal case for a gas supplier that
    // has both annex 2 and annex 15.
    const auto save = [&](const QString& supplier, const char* file) {
        const QString sub = folders.folderOf(supplier);
        const QString dir = QDir(folder).filePath(sub);
        if (!QDir().mkpath(dir))
            return fail(error, QStringLiteral("Nu pot crea dosarul ") + QDir::toNativeSeparators(dir));
        if (!xls.FinishWorkbook(false)) return fail(error, xls.lastError());
        if (!reports::CopyFileAtomically(xls.workFile(), QDir(dir).filePath(QLatin1String(file)), error))
            return false;
        // The entry is added only after the copy succeeded and uses "/" on every platform, for
        // example "Engie/Anexa2.xls".
        if (files) *files << sub + QLatin1Char('/') + QLatin1String(file);
        return true;
    };
    // Fills the selected sheet from a query whose ?1 is the supplier. The name is bound, so quotes
    // in it cannot break the SQL.
    const auto fill = [&](const QString& sql, const QString& supplier) {
        sql::Query q(db, sql);
        q.bind(1, supplier);
        if (!q.exec(error)) return false;
        TSqlRowSource rows(q);
        if (!xls.FillRows(rows)) return fail(error, xls.lastError());
        // The engine may have taken a failed read for the end of the rows, so the query is asked
        // for its own error after FillRows succeeded.
        if (!q.lastError().isEmpty()) return fail(error, q.lastError());
        return true;
    };

    // Heating aid: annex 2 per gas supplier.
    QStringList names;
    if (!distinct(db, snap.table(), QStringLiteral("FURNG"), QStringLiteral("CUAJUT='X' AND TOTAL>0"), &names,
                  error))
        return false;
    for (const QString& s : names) {
        // The template is written and opened again for each supplier, because filling replaces its
        // placeholders.
        const QString model = WriteTemplateWorkFile(db.scratchFolder(), QStringLiteral("ANEXA2"));
        if (model.isEmpty() || !xls.OpenTemplate(model, false))
            return fail(error,
                        QStringLiteral("Modelul Anexei 2 nu poate fi scris sau citit. ") + xls.lastError());
        xls.emptyValue = 0.0;
        // Sheets count from 1. Each one gets the heading and the supplier's full list, and the
        // query runs again per sheet because a result is read only once.
        for (int sheet = 1; sheet <= xls.SheetCount(); ++sheet) {
            xls.SelectSheet(sheet);
            if (!ReplaceHeading(xls, id,
                                {{QStringLiteral("[JUDET]"), id.county},
                                 {QStringLiteral("[UAT]"), id.uatName},
                                 {QStringLiteral("[CIF]"), id.fiscalCode}}))
                return fail(error, xls.lastError());
            if (!fill(QStringLiteral(
                          "SELECT A.SUBSEMN, A.CNP, TRIM(A.LOCALIT || ' ' || A.ADRESA) AS ADRESA, B.NR_DISP, "
                          "A.NR_MEMBRI, A.VENITM, A.FURNG, A.CODCLG, A.PODG, A.CUANTUM ") +
                          from +
                          QStringLiteral(" WHERE A.TOTAL>0 AND A.FURNG=?1 ORDER BY A.SUBSEMN COLLATE RO"),
                      s))
                return false;
        }
        // Sheet 1 is selected again, so the workbook is not finished with the last filled sheet as
        // the current one.
        xls.SelectSheet(1);
        if (!save(s, "Anexa2.xls")) return false;
    }
    advance();

    // The supplements: annex 16 per electricity supplier, annex 15 per gas supplier.
    const Annex annexes[] = {{"ANEXA16", "Anexa16.xls", "SUMAE", "FURNE", "CODCLE", "PODE"},
                             {"ANEXA15", "Anexa15.xls", "SUMAG", "FURNG", "CODCLG", "PODG"}};
    // The same names list is used for both annexes; distinct empties it before filling. Since step
    // runs after each pass, and once after annex 2, a successful run calls it three times even
    // when an annex has no suppliers.
    for (const Annex& a : annexes) {
        const QString amount = QLatin1String(a.amount), supplier = QLatin1String(a.supplier);
        if (!distinct(db, snap.table(), supplier, amount + QStringLiteral(">0"), &names, error)) return false;
        for (const QString& s : names) {
            const QString model =
                WorkFileName(db.scratchFolder(), QStringLiteral("RapFur"), QStringLiteral(".xls"));
            if (model.isEmpty() || !WriteResourceFile(QLatin1String(a.key), QStringLiteral("MODEL"), model) ||
                !xls.OpenTemplate(model, false))
                return fail(
                    error,
                    QStringLiteral("Modelul %1 nu poate fi scris sau citit. ").arg(QLatin1String(a.file)) +
                        xls.lastError());
            // Only the first sheet is kept. The second argument is the number of sheets beyond it:
            // a template of 3 sheets gives DeleteSheets(2, 2), and one of a single sheet skips the
            // call.
            if (xls.SheetCount() > 1 && !xls.DeleteSheets(2, xls.SheetCount() - 1))
                return fail(error, xls.lastError());
            xls.SelectSheet(1);
            xls.emptyValue = 0.0;
            // [JUDET] carries the county code, three blanks and the county name here, while annex
            // 2 puts the name alone under the same placeholder.
            if (!ReplaceHeading(
                    xls, id,
                    {{QStringLiteral("[JUDET]"), id.countyCode + QStringLiteral("   ") + id.county},
                     {QStringLiteral("[LOCALIT]"), id.uatName}}))
                return fail(error, xls.lastError());
            // For annex 16 the markers give A.CODCLE, A.PODE, A.SUMAE, and the condition A.SUMAE>0
            // AND A.FURNE=?1. Condition and supplier column are those used to list the names, so
            // each listed supplier has rows to show.
            if (!fill(QStringLiteral(
                          "SELECT A.SUBSEMN AS TITULAR, A.CNP, TRIM(A.LOCALIT || ' ' || A.ADRESA) AS ADRESA, "
                          "B.NR_DISP, A.NR_MEMBRI, A.VENITM, A.%1, A.%2, A.%3 %4 WHERE A.%3>0 AND A.%5=?1 "
                          "ORDER BY A.SUBSEMN COLLATE RO")
                          .arg(QLatin1String(a.customer), QLatin1String(a.place), amount, from, supplier),
                      s))
                return false;
            if (!save(s, a.file)) return false;
        }
        advance();
    }
    return true;
}

// The order is a contract with MakeEonFormat, which takes the file name at the index of its own
// kinds table. Reordering one without the other would put rows under the wrong name.
const std::vector<EonFile>& EonFiles() {
    static const std::vector<EonFile> files{
        {"Ajutoare_Gaz.xlsx", "Creez Raport ajutoare Gaz..."},
        {"Suplimente_Gaz.xlsx", "Creez Raport Suplimente Gaz..."},
        {"Suplimente_Electrica.xlsx", "Creez Raport Suplimente Electrica..."}};
    return files;
}

// Lists the columns in the order in which MakeEonFormat builds each row, 27 values for 27 heads. A
// column added or moved here needs the same change there and in the template, whose first row is
// kept as it is.
const QStringList& EonHeads() {
    static const QStringList heads{QStringLiteral("CRC"),
                                   QStringLiteral("Primarie"),
                                   QStringLiteral("Nr Dispozitie"),
                                   QStringLiteral("Ajutor Total"),
                                   QStringLiteral("Ajutor Stat"),
                                   QStringLiteral("Ajutor Local"),
                                   QStringLiteral("Cod Abonat"),
                                   QStringLiteral("Nume Titular"),
                                   QStringLiteral("Prenume Titular"),
                                   QStringLiteral("Tip Client"),
                                   QStringLiteral("Nume Beneficiar"),
                                   QStringLiteral("Prenume Beneficiar"),
                                   QStringLiteral("CNP Beneficiar"),
                                   QStringLiteral("Judet"),
                                   QStringLiteral("Cod Loc"),
                                   QStringLiteral("Localitate"),
                                   QStringLiteral("Cod Str"),
                                   QStringLiteral("Strada"),
                                   QStringLiteral("Numar"),
                                   QStringLiteral("Supliment"),
                                   QStringLiteral("Bloc"),
                                   QStringLiteral("AP"),
                                   QStringLiteral("Punct Consum"),
                                   QStringLiteral("Instalatie"),
                                   QStringLiteral("Numar Membri"),
                                   QStringLiteral("Venit Membru"),
                                   QStringLiteral("Luna Ajutor")};
    return heads;
}

// "ABC DE FG" gives "ABC" and "DE FG". Nothing is trimmed: a leading blank gives an empty first
// part, and a second blank in a row stays at the start of the second part.
std::pair<QString, QString> SplitName(const QString& name) {
    const qsizetype blank = name.indexOf(u' ');
    if (blank < 0) return {name, QString()};
    return {name.left(blank), name.mid(blank + 1)};
}

// Copies the supplier's rows of the month once, then writes three files from that copy through one
// template object. On failure the files already written stay in folder, so false means the set is
// incomplete.
bool MakeEonFormat(sql::Database& db, const Identity& id, const QString& supplier, const PostalCodes& codes,
                   const QString& workFolder, const QString& folder, const std::function<void(int)>& step,
                   QStringList* files, QString* error) {
    reports::ReportSnapshot snap(db, workFolder);
    // ?2 appears twice but is bound once. The copy holds customers of the supplier for gas or for
    // electricity; the condition of each kind narrows it to one of the two.
    if (!snap.copy(
            QStringLiteral("SELECT SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, VENITM, TOTAL, CUANTUM, SUMAG, "
                           "SUMAE, FURNG, FURNE, CODCLG, CODCLE, TITG, TITE, PODG, PODE, NR_DISP "
                           "FROM Cereri WHERE LUNACRT=?1 AND (FURNG=?2 OR FURNE=?2) AND ") +
                kNotEnded,
            {MonthCode(id.monthLabel), supplier}, error))
        return false;
    // Turns MM.YYYY into YYYYMM for the last column: "11.2024" becomes "202411".
    const QString month = id.monthLabel.mid(3, 4) + id.monthLabel.left(2);
    const QVariant none;
    // Empty text becomes a null value, so the cell is passed on as having no value instead of an
    // empty string.
    const auto textOrNull = [&](const QString& s) { return s.isEmpty() ? none : QVariant(s); };
    // One entry per output file, in the order of EonFiles(). Each condition has exactly one ?1,
    // the supplier, and the first two kinds differ only in amount column and condition.
    struct Kind {
        const char* where;
        const char* amount;
        const char* customer;
        const char* holder;
        const char* place;
        int clientType;
    } kinds[] = {{"TOTAL>0 AND FURNG=?1", "CUANTUM", "CODCLG", "TITG", "PODG", 1010},
                 {"SUMAG>0 AND FURNG=?1", "SUMAG", "CODCLG", "TITG", "PODG", 1010},
                 {"SUMAE>0 AND FURNE=?1", "SUMAE", "CODCLE", "TITE", "PODE", 8010}};
    const QString model = WriteTemplateWorkFile(db.scratchFolder(), QStringLiteral("EONGAZ"));
    xls::XlsxTemplateCopy book;
    // Opened once and reused, with new rows set for each file. The message is put together before
    // fail assigns it, so the reason that open left in *error survives at its end.
    if (model.isEmpty() || !book.open(model, error))
        return fail(error, QStringLiteral("Modelul E-ON nu poate fi scris sau citit. ") +
                               (error ? *error : QString()));
    for (int f = 0; f < 3; ++f) {
        if (step) step(f);
        const Kind& k = kinds[f];
        // The loop below reads by position, 0 for the amount up to 10 for NR_DISP, so a change in
        // this list shifts the indexes. The result comes from the snapshot, which is why NR_DISP
        // is the number as stored in Cereri.
        sql::Query q(
            db, QStringLiteral("SELECT %1, %2, %3, %4, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, VENITM, "
                               "NR_DISP FROM %5 WHERE %6 ORDER BY SUBSEMN COLLATE RO")
                    .arg(QLatin1String(k.amount), QLatin1String(k.customer), QLatin1String(k.holder),
                         QLatin1String(k.place), snap.table(), QLatin1String(k.where)));
        q.bind(1, supplier);
        if (!q.exec(error)) return false;
        std::vector<QVariantList> rows;
        while (q.next()) {
            const double amount = q.value(0).toDouble();
            // The contract holder (TITG or TITE) and the applicant (SUBSEMN) are split separately,
            // since they may be different people and fill different columns.
            const auto holder = SplitName(q.value(2).toString());
            const auto applicant = SplitName(q.value(4).toString());
            const QString locality = q.value(6).toString();
            // A NULL would convert to 0 and look like a real figure, so missing members and income
            // are kept as null.
            const QVariant members = q.value(8).isNull() ? none : QVariant(q.value(8).toLongLong());
            const QVariant income = q.value(9).isNull() ? none : QVariant(q.value(9).toDouble());
            // The order is that of EonHeads(). The full amount stands under both the total and the
            // state share, with 0 as the local share. The whole address goes under Strada, leaving
            // number, block and flat null; a locality without a code gives a null Cod Loc.
            rows.push_back({none,
                            textOrNull(id.uatName),
                            textOrNull(q.value(10).toString()),
                            amount,
                            amount,
                            0.0,
                            textOrNull(q.value(1).toString()),
                            textOrNull(holder.first),
                            textOrNull(holder.second),
                            double(k.clientType),
                            textOrNull(applicant.first),
                            textOrNull(applicant.second),
                            textOrNull(q.value(5).toString()),
                            textOrNull(id.county),
                            textOrNull(codes.value(PostalKey(locality))),
                            textOrNull(locality),
                            none,
                            textOrNull(q.value(7).toString()),
                            none,
                            none,
                            none,
                            none,
                            textOrNull(q.value(3).toString()),
                            none,
                            members,
                            income,
                            month});
        }
        if (!q.lastError().isEmpty()) return fail(error, q.lastError());
        // Row 1 keeps the template's heads. The rows are moved into the book, so the vector must
        // not be used after this.
        book.setRows(2, std::move(rows));
        QByteArray bytes;
        if (!book.build(&bytes, error)) return false;
        const QString name = QLatin1String(EonFiles()[size_t(f)].name);
        if (!reports::WriteFileAtomically(QDir(folder).filePath(name), bytes, error)) return false;
        if (files) *files << name;
    }
    return true;
}

// Unlike the report queries, the supplier list takes only approved or modified applications, and
// only gas suppliers. TRIM(...)<>'' drops NULL as well as blank values, but the names are returned
// untrimmed because MakeEonFormat compares them exactly as stored.
bool ReadEonChoices(sql::Database& db, const settings::Files& files, int monthCode, QStringList* suppliers,
                    std::vector<Locality>* localities, QString* error) {
    sql::Query s(db, QStringLiteral("SELECT DISTINCT FURNG FROM Cereri WHERE LUNACRT=?1 AND "
                                    "(STATUT='APROBAT' OR STATUT='MODIFICAT') AND (TOTAL>0 OR SUMAG>0) "
                                    "AND TRIM(FURNG)<>'' ORDER BY FURNG COLLATE RO"));
    s.bind(1, monthCode);
    if (!s.exec(error)) return false;
    suppliers->clear();
    while (s.next())
        *suppliers << s.value(0).toString();
    if (!s.lastError().isEmpty()) return fail(error, s.lastError());
    sql::Query l(db, QStringLiteral("SELECT DISTINCT LOCALIT FROM Cereri WHERE LUNACRT=?1 AND "
                                    "TRIM(LOCALIT)<>'' ORDER BY LOCALIT COLLATE RO"));
    l.bind(1, monthCode);
    if (!l.exec(error)) return false;
    // Read once before the loop. value() gives an empty code for a locality that has none stored,
    // so it still appears in the list.
    const PostalCodes stored = StoredPostalCodes(files);
    localities->clear();
    while (l.next()) {
        const QString name = l.value(0).toString();
        localities->push_back({name, stored.value(PostalKey(name))});
    }
    if (!l.lastError().isEmpty()) return fail(error, l.lastError());
    return true;
}

// Every read and lookup of a code must go through this key: " Cluj " and "CLUJ" both become
// "cluj".
QString PostalKey(const QString& locality) {
    return locality.trimmed().toCaseFolded();
}

// Tests the trimmed name, because that is what SavePostalCodes writes; blanks or line breaks at
// the ends do no harm, while one inside does. The result is a message ready to show.
QString PostalKeyProblem(const QString& locality) {
    const QString t = locality.trimmed();
    if (t.isEmpty()) return QStringLiteral("O cerere a lunii nu are localitatea!");
    // These characters have a meaning in an INI file: "=" ends the key, "[" opens a section, ";"
    // starts a comment and a line break ends the entry. The message shows line breaks as blanks.
    if (t.contains(u'=') || t.contains(u'\n') || t.contains(u'\r') || t.startsWith(u'[') ||
        t.startsWith(u';'))
        return QStringLiteral("Localitatea \"%1\" nu poate fi cheie in setari!")
            .arg(QString(t).replace(u'\r', u' ').replace(u'\n', u' '));
    return QString();
}

PostalCodes StoredPostalCodes(const settings::Files& files) {
    PostalCodes codes;
    // Without a shared settings file the result is simply empty, while SavePostalCodes reports the
    // same state as an error.
    if (files.shared.isEmpty()) return codes;
    const ini::Document doc = ini::load(files.shared);
    for (const QString& key : settings::PostalCodes.keys(doc))
        codes.insert(PostalKey(key), settings::PostalCodes.value(doc, key));
    return codes;
}

bool SavePostalCodes(const settings::Files& files, const std::vector<Locality>& localities, QString* error) {
    // All names are checked before the file is touched, so one bad name means that no code is
    // saved.
    for (const Locality& l : localities) {
        const QString problem = PostalKeyProblem(l.name);
        if (!problem.isEmpty()) return fail(error, problem);
    }
    if (files.shared.isEmpty()) return fail(error, QStringLiteral("Fisierul de setari nu este stabilit."));
    return ini::update(
        files.shared,
        [&](ini::Document& doc) {
            // Name and code are trimmed but the name keeps its letter case. An empty code is
            // written too, which is how a code cleared in the dialog replaces the old one.
            for (const Locality& l : localities)
                settings::PostalCodes.write(doc, l.name.trimmed(), l.code.trimmed());
            return true;
        },
        error);
}

} // namespace suppliers
