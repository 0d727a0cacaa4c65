// termiva-cli: the exports for the authorities and the supplier reports, through the same builders as the
// menu.
#include "Cli.h"

#include "AdminSettings.h"
#include "AnpisXml.h"
#include "AppContext.h"
#include "Database.h"
#include "Entitlement.h"
#include "ExportWork.h"
#include "F2201Xml.h"
#include "ReportKit.h"
#include "SupplierReports.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <functional>

namespace {

// The program's messages begin with line breaks ("\r"); one line on the terminal.
QString oneLine(const QString& message) {
    // The parameter is const, so a copy is edited. simplified() then trims the ends and squeezes
    // runs of spaces: "\r\rLipsa  date" becomes "Lipsa date".
    QString s = message;
    s.replace(u'\r', u' ');
    return s.simplified();
}

// The report prerequisites and the target folder (created when missing).
bool prepare(CliRun& run, const QStringList& args, const QString& usage, AdminIdentity* id, QString* folder,
             int* code) {
    // The common start of the four exports. On false, *code holds the exit code and the caller
    // must return it at once; on true, *id and *folder are filled and *code is left alone. The
    // folder is made last, so a wrong call or an incomplete identity creates nothing on disk.
    if (args.size() != 1) {
        *code = run.fail(QStringLiteral("Folosire: termiva-cli ") + usage);
        return false;
    }
    *id = LoadAdminIdentity(run.context.settingsFiles());
    // Tests the month label together with the identity, which is why the commands here have no
    // month check of their own.
    const QString problem = ReportPrerequisitesProblem(run.monthLabel, id->primaria, id->judet, id->sirues);
    if (!problem.isEmpty()) {
        *code = run.fail(oneLine(problem));
        return false;
    }
    *folder = QDir::cleanPath(QDir(args.first()).absolutePath());
    if (!QDir().mkpath(*folder)) {
        *code =
            run.fail(QStringLiteral("Dosarul %1 nu poate fi creat.").arg(QDir::toNativeSeparators(*folder)));
        return false;
    }
    return true;
}

// Builds one request from the identity, the month and the first amount of the entitlement table,
// then turns the export's status into an exit code.
int runAnpis(CliRun& run, const QStringList& args) {
    AdminIdentity id;
    QString folder;
    int code = 0;
    if (!prepare(run, args, QStringLiteral("anpis-xml FOLDER"), &id, &folder, &code)) return code;
    // This table stays local, with the stored values loaded over the defaults. Only amount(1) is
    // needed, and it travels in the request, so the process-wide table is not set here.
    EntitlementTable table = EntitlementTable::defaults();
    LoadEntitlementTable(run.context.settingsFiles(), table);
    const anpis::Request request{id.judet, id.sirues, id.primaria, run.monthLabel, table.amount(1)};
    const anpis::Result result = anpis::Export(run.context.db(), request, folder);
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when a status is added. Such a status would otherwise end in the failure message below.
    switch (result.status) {
    case anpis::Status::Written:
        run.out << QDir::toNativeSeparators(result.path) << " (" << result.applications << " cereri)\n";
        return 0;
    case anpis::Status::NoApplications:
        return run.fail(oneLine(anpis::NoApplicationsText()));
    case anpis::Status::ZeroFirstAmount:
        return run.fail(oneLine(anpis::ZeroFirstAmountText()));
    case anpis::Status::Failed:
        break;
    }
    return run.fail(QStringLiteral("XML-ul nu a fost creat: ") + oneLine(result.message));
}

// Runs in four steps: read the people, build all documents in memory, write them, then remove
// files left from a larger export. The removal must stay last, so that old files are touched only
// after the new set has been written.
int runF2201(CliRun& run, const QStringList& args) {
    AdminIdentity id;
    QString folder;
    int code = 0;
    if (!prepare(run, args, QStringLiteral("f2201-xml FOLDER"), &id, &folder, &code)) return code;
    std::vector<f2201::Person> people;
    QString error;
    if (!f2201::ReadPeople(run.context.db(), ExportWorkFolder(run.context.tempFolder), run.monthCode, &people,
                           &error))
        return run.fail(QStringLiteral("Persoanele nu pot fi citite: ") + oneLine(error));
    // Stopping here leaves the files of an earlier export in the folder, since neither writing nor
    // removal is reached.
    if (people.empty()) return run.fail(oneLine(f2201::NoPeopleText()));
    // The time is taken once for the whole call, so the documents of one export are built from the
    // same moment.
    const std::vector<QByteArray> documents =
        f2201::BuildDocuments(people, folder, id.sirues, QDateTime::currentDateTime());
    QStringList written;
    // Writing can stop part of the way. The files that did get written are still listed on stdout,
    // so the user knows what is in the folder, and the exit code reports the failure.
    if (!f2201::WriteDocuments(folder, documents, &written, &error)) {
        for (const QString& p : written)
            run.out << QDir::toNativeSeparators(p) << "\n";
        return run.fail(QStringLiteral("Fisierele nu au fost create: ") + oneLine(error));
    }
    for (const QString& p : written)
        run.out << QDir::toNativeSeparators(p) << "\n";
    // Files of an earlier, larger export would be uploaded with these.
    for (const QString& name : f2201::StaleFiles(folder, int(documents.size()))) {
        // StaleFiles gives names relative to the folder. If an earlier export had three documents
        // and this one has two, F2201_3.xml is the kind of file meant.
        const QString path = QDir(folder).filePath(name);
        // The first file that cannot be removed ends the command with an error, although the new
        // files are complete and already listed. The user must then delete it by hand or run the
        // export again.
        if (!QFile::remove(path))
            return run.fail(QStringLiteral("Fisierul ramas de la un export anterior nu poate fi sters: %1")
                                .arg(QDir::toNativeSeparators(path)));
        run.out << "Sters (ramas de la un export anterior): " << QDir::toNativeSeparators(path) << "\n";
    }
    return 0;
}

// The values are matched to the fields of suppliers::Identity by position. Fields of the same type
// could be swapped without a compile error, so a change in that struct's order must be followed
// here.
suppliers::Identity supplierIdentity(const AdminIdentity& id, const QString& monthLabel) {
    return {id.judet, id.codjud, id.primaria, id.sirues, id.primar, id.intocmit, monthLabel};
}

// The output folder built beside its target and swapped in when whole (an old one is replaced).
int writeFolder(CliRun& run, const QString& target,
                const std::function<bool(const QString&, QString*)>& build) {
    // The order is begin, build into out.path(), commit. If begin or build fails, the function
    // returns without commit, so the target is not replaced.
    reports::OutputFolder out(target);
    QString error;
    // The || matters: build runs only after begin has succeeded, because it writes into the folder
    // that begin prepares.
    if (!out.begin(&error) || !build(out.path(), &error))
        return run.fail(QStringLiteral("Raportul nu a fost creat: ") + oneLine(error));
    // A failure here means the report was built but could not take the place of the old folder,
    // hence the separate message.
    if (!out.commit(&error))
        return run.fail(oneLine(suppliers::NotReplacedText(target)) + QStringLiteral(" ") + oneLine(error));
    return 0;
}

// Builds the reports of all suppliers as one folder under FOLDER, which is replaced as a whole.
int runSuppliers(CliRun& run, const QStringList& args) {
    AdminIdentity id;
    QString folder;
    int code = 0;
    if (!prepare(run, args, QStringLiteral("suppliers FOLDER"), &id, &folder, &code)) return code;
    const QString target = QDir(folder).filePath(QLatin1String(suppliers::kAjpisFolder));
    QStringList files;
    // The path given to the lambda is the folder being built, not the target. The builder's file
    // names are collected in files, which outlives the call.
    code = writeFolder(run, target, [&](const QString& path, QString* error) {
        return suppliers::MakeAjpisFormat(run.context.db(), supplierIdentity(id, run.monthLabel),
                                          ExportWorkFolder(run.context.tempFolder), path, {}, &files, error);
    });
    // Listed only after the swap, and joined to the target, because the folder they were written
    // in is no longer their place.
    if (code == 0) {
        for (const QString& f : files)
            run.out << QDir::toNativeSeparators(QDir(target).filePath(f)) << "\n";
        // A month without suppliers still counts as success: the target is printed with a note and
        // the exit code is 0.
        if (files.isEmpty())
            run.out << QDir::toNativeSeparators(target) << " (niciun furnizor in luna " << run.monthLabel
                    << ")\n";
    }
    return code;
}

// The report for one named supplier. It checks the name and the postal codes against the month's
// applications before any output is built.
int runSupplierXlsx(CliRun& run, const QStringList& args) {
    CliArgs parsed;
    QString error;
    if (!parsed.parse(args, {QStringLiteral("supplier")}, &error)) return run.fail(error);
    // Checked before prepare(), so a call without the option does not create the folder.
    if (!parsed.options.contains(QStringLiteral("supplier")))
        return run.fail(QStringLiteral("Folosire: termiva-cli supplier-xlsx FOLDER --supplier NUME"));
    AdminIdentity id;
    QString folder;
    int code = 0;
    // Only the positional arguments are passed on, so prepare() can keep its rule of exactly one
    // argument although this command also has an option.
    if (!prepare(run, parsed.positional, QStringLiteral("supplier-xlsx FOLDER --supplier NUME"), &id, &folder,
                 &code))
        return code;
    const QString supplier = parsed.option(QStringLiteral("supplier"));
    QStringList names;
    std::vector<suppliers::Locality> localities;
    if (!suppliers::ReadEonChoices(run.context.db(), run.context.settingsFiles(), run.monthCode, &names,
                                   &localities, &error))
        return run.fail(QStringLiteral("Cererile nu pot fi citite: ") + oneLine(error));
    // The comparison is exact, capitals included, so the name must be written as it stands in the
    // applications.
    if (!names.contains(supplier))
        return run.fail(
            QStringLiteral(
                "Furnizorul \"%1\" nu are cereri aprobate cu ajutor sau supliment de gaz in luna %2.")
                .arg(supplier, run.monthLabel));
    // The program asks for every locality's postal code; here they must already be stored.
    QStringList missing;
    suppliers::PostalCodes codes;
    for (const auto& l : localities) {
        // A locality name with a problem stops the command at once, while missing codes are
        // gathered so that one message can name them all.
        const QString problem = suppliers::PostalKeyProblem(l.name);
        if (!problem.isEmpty()) return run.fail(problem);
        if (l.code.trimmed().isEmpty()) missing << l.name;
        // Empty codes are inserted too, but the check after the loop returns before such a map
        // could be used.
        codes.insert(suppliers::PostalKey(l.name), l.code.trimmed());
    }
    if (!missing.isEmpty())
        return run.fail(
            QStringLiteral("Localitati fara cod postal (sectiunea CODURIP): %1. Completati-le din "
                           "program, la Raport Furnizori, Format E-On.")
                .arg(missing.join(QStringLiteral(", "))));
    const QString target = QDir(folder).filePath(QLatin1String(suppliers::kEonFolder));
    QStringList files;
    // From here on every locality in codes has a postal code that is not blank.
    code = writeFolder(run, target, [&](const QString& path, QString* err) {
        return suppliers::MakeEonFormat(run.context.db(), supplierIdentity(id, run.monthLabel), supplier,
                                        codes, ExportWorkFolder(run.context.tempFolder), path, {}, &files,
                                        err);
    });
    if (code == 0)
        for (const QString& f : files)
            run.out << QDir::toNativeSeparators(QDir(target).filePath(f)) << "\n";
    return code;
}

// All four need the register, and readOnly keeps its default because it is not given. The usage
// texts are repeated in the prepare() calls above, so the two must be changed together.
const CliRegistrar exportCommands{
    {QStringLiteral("anpis-xml"), QStringLiteral("anpis-xml FOLDER"),
     QStringLiteral("FOLDER/Date_<cod fiscal>v2.xml pentru ANPIS"), true, runAnpis},
    {QStringLiteral("f2201-xml"), QStringLiteral("f2201-xml FOLDER"),
     QStringLiteral("FOLDER/F2201_1.xml, ... pentru ANAF"), true, runF2201},
    {QStringLiteral("suppliers"), QStringLiteral("suppliers FOLDER"),
     QStringLiteral("FOLDER/GAZ_FURNIZORI/<furnizor>/Anexa2.xls, Anexa15.xls, Anexa16.xls"), true,
     runSuppliers},
    {QStringLiteral("supplier-xlsx"), QStringLiteral("supplier-xlsx FOLDER --supplier NAME"),
     QStringLiteral("FOLDER/EON_GAZ_RAPORT/ cu cele trei fisiere .xlsx ale furnizorului"), true,
     runSupplierXlsx},
};

} // namespace
