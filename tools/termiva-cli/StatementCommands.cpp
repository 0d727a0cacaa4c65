// termiva-cli commands of the payment statement, the lists, the persons table, the bank and treasury reports.
#include "Cli.h"

#include "AppContext.h"
#include "Database.h"
#include "ExpXLSOLEU.h"
#include "FileRoutines.h"
#include "Months.h"
#include "PaymentReports.h"
#include "ReportKit.h"
#include "Resources.h"
#include "TemplateStore.h"
#include "TreasuryReport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// A message of the library (its lines begin with a line break) on one line.
QString OneLine(const QString& message) {
    // replace() works on a copy, since the argument is const; simplified() also trims the ends and
    // squeezes repeated spaces.
    return QString(message).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
}

// The data folder's editable template, or the program's own when the folder has none yet.
QString DataTemplate(CliRun& run, const QString& file, const QString& key) {
    // A template in the data folder always wins, so the user's changes to it are kept. It is only
    // looked up here and never created there.
    const QString own = FileInFolder(run.context.dataFolder, file);
    if (QFileInfo::exists(own)) return own;
    InitTemplateResources();
    // The work file takes its stem from the template, so Stat.xls gives the stem Stat, and it lies
    // in the temporary folder.
    const QString work =
        WorkFileName(run.context.tempFolder, QFileInfo(file).completeBaseName(), QStringLiteral(".xls"));
    // If no work name is obtained or the resource cannot be written, the data folder's path is
    // returned although no file was found there. No error is raised here, so the caller cannot
    // tell the cases apart.
    return !work.isEmpty() && WriteResourceFile(key, QStringLiteral("MODEL"), work) ? work : own;
}

// On failure the exit code is left in *code for the caller to return; on success *code is not
// touched.
bool OutputFolderReady(CliRun& run, const QString& folder, int* code) {
    if (!QDir().mkpath(folder)) {
        *code = run.fail(QStringLiteral("Nu pot crea dosarul %1.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    return true;
}

// Copies the finished work file into FOLDER under its name and says what was written.
int Deliver(CliRun& run, const reports::WorkbookOutcome& outcome, const QString& folder,
            const QString& name) {
    const QString target = QDir(folder).filePath(name);
    QString error;
    // The work file is removed only after the copy has succeeded, so a failed copy does not lose
    // the finished report. The result of the removal is ignored: a file that stays behind lies in
    // the temporary folder and does not change the outcome.
    if (!reports::CopyFileAtomically(outcome.file, target, &error)) return run.fail(OneLine(error));
    QFile::remove(outcome.file);
    run.out << QDir::toNativeSeparators(target) << "\n";
    run.out << "foi: " << outcome.sheets << ", randuri: " << outcome.rows;
    // A total of 0 is not printed, which keeps the line short for lists that carry no amounts.
    // Others are shown with two decimals, so 1234.5 appears as 1234.50.
    if (outcome.total != 0) run.out << ", total: " << QString::number(outcome.total, 'f', 2);
    run.out << "\n";
    return 0;
}

// Runs one workbook builder with its own engine and delivers its work file into FOLDER as name.
using WorkbookBuilder = std::function<bool(TExpXLSOLE&, reports::WorkbookOutcome*, QString*)>;
// The shared path of the workbook commands: create the engine, let the builder fill the outcome,
// then copy the finished file. Nothing reaches FOLDER unless the builder reports success, so a
// failed build leaves an earlier report of that name as it was.
int BuildInto(CliRun& run, const QString& folder, const QString& name, const WorkbookBuilder& build) {
    const QString temp = run.context.tempFolder;
    // The engine gets its work file names from this callback. The folder is captured by value, so
    // the callback does not depend on a local variable.
    TExpXLSOLE xls([temp](const QString& stem, const QString& ext) { return WorkFileName(temp, stem, ext); });
    reports::WorkbookOutcome outcome;
    QString error;
    if (!build(xls, &outcome, &error)) return run.fail(OneLine(error));
    return Deliver(run, outcome, folder, name);
}

// The common start of the commands that write into a folder: parse the options, require one
// positional argument, make the folder. On false the caller returns *code. The folder is made
// here, so it exists before the callers look at the month or at the values of their options.
bool OneFolder(CliRun& run, const QStringList& args, const QStringList& options, CliArgs* parsed, int* code) {
    QString error;
    if (!parsed->parse(args, options, &error)) {
        *code = run.fail(error);
        return false;
    }
    if (parsed->positional.size() != 1) {
        *code =
            run.fail(QStringLiteral("Se asteapta un singur argument: dosarul in care se scrie raportul."));
        return false;
    }
    return OutputFolderReady(run, parsed->positional.first(), code);
}

// The same convention as OneFolder: on false the message has been printed and *code is set, so the
// two can be joined with || in one condition.
bool NeedMonth(CliRun& run, int* code) {
    if (run.monthCode != 0) return true;
    *code = run.fail(QStringLiteral("Nu este aleasa luna de lucru (--month LL.AAAA)."));
    return false;
}

// Builds the request in three parts, which are the period, the range of letters and the locality,
// and checks them before a template is fetched or a workbook started.
int RunStatement(CliRun& run, const QStringList& args) {
    CliArgs a;
    int code = 0;
    if (!OneFolder(run, args, {"period", "from-letter", "to-letter", "kind", "locality"}, &a, &code) ||
        !NeedMonth(run, &code))
        return code;
    reports::StatementRequest request;
    request.monthCode = run.monthCode;
    request.period = a.option(QStringLiteral("period"));
    // toUpper comes before the check against the list, so --from-letter b is taken as B. Without
    // the options the range runs from A to Z.
    request.selection.fromLetter = a.option(QStringLiteral("from-letter"), QStringLiteral("A")).toUpper();
    request.selection.toLetter = a.option(QStringLiteral("to-letter"), QStringLiteral("Z")).toUpper();
    for (const QString& l : {request.selection.fromLetter, request.selection.toLetter})
        if (!reports::SelectionLetters().contains(l))
            return run.fail(
                QStringLiteral("Litera %1 nu este in lista selectiei (A ... Z, fara Q, W, X, Y).").arg(l));
    // --locality NAME, or --kind N: entry N of the dialog's locality list (0: "* toate localitatile *").
    request.selection.locality = a.option(QStringLiteral("locality"));
    const QString kind = a.option(QStringLiteral("kind"), QStringLiteral("0"));
    bool isNumber = false;
    // toInt reports text such as "abc" through isNumber. Without that flag it would look like 0
    // and silently mean all localities.
    const int position = kind.toInt(&isNumber);
    if (!isNumber || position < 0)
        return run.fail(QStringLiteral("--kind cere un numar: 0 pentru toate localitatile, n pentru a n-a."));
    if (position > 0) {
        // The position has a meaning only if this query gives the same names in the same order as
        // the dialog's list. DISTINCT, the filter on blank names and the collation all shift the
        // numbering, so none of them can be changed here alone.
        sql::Query q(
            run.context.db(),
            QStringLiteral("SELECT DISTINCT LOCALIT FROM Cereri WHERE LUNACRT=?1 AND trim(LOCALIT)<>'' "
                           "ORDER BY LOCALIT COLLATE RO"));
        q.bind(1, run.monthCode);
        QString error;
        if (!q.exec(&error)) return run.fail(OneLine(error));
        QStringList places;
        while (q.next())
            places << q.text(QStringLiteral("LOCALIT"));
        // Guards the index below: with 4 localities, --kind 5 is refused here.
        if (position > places.size())
            return run.fail(QStringLiteral("Luna are doar %1 localitati.").arg(places.size()));
        // Positions count from 1, so --kind 2 takes places[1]. A position above 0 replaces the
        // name given with --locality, while --kind 0 leaves that name in force.
        request.selection.locality = places[position - 1];
    }
    // Fetched after the last check, so a refused command does not write a template into the
    // temporary folder.
    const QString model = DataTemplate(run, QStringLiteral("Stat.xls"), QStringLiteral("STAT"));
    // The lambda captures by reference. That works because BuildInto calls it before returning,
    // while model and request still exist.
    return BuildInto(run, a.positional.first(), QStringLiteral("SituatiePlati.xls"),
                     [&](TExpXLSOLE& xls, reports::WorkbookOutcome* out, QString* error) {
                         return reports::BuildPaymentStatement(
                             run.context.db(), xls, model,
                             reports::IdentityFromSettings(run.context.settingsFiles()), request, false, out,
                             error);
                     });
}

// The empty list of known options means that an option of its own is refused with an error. This
// report needs no template, so the engine goes to the builder without a model.
int RunPersonsList(CliRun& run, const QStringList& args) {
    CliArgs a;
    int code = 0;
    if (!OneFolder(run, args, {}, &a, &code) || !NeedMonth(run, &code)) return code;
    return BuildInto(run, a.positional.first(), QStringLiteral("ListaPersoane.xls"),
                     [&](TExpXLSOLE& xls, reports::WorkbookOutcome* out, QString* error) {
                         return reports::BuildPersonsList(run.context.db(), xls, run.monthCode, false, out,
                                                          error);
                     });
}

// Takes the same path as the persons list, with another builder and file name.
int RunMembersList(CliRun& run, const QStringList& args) {
    CliArgs a;
    int code = 0;
    if (!OneFolder(run, args, {}, &a, &code) || !NeedMonth(run, &code)) return code;
    return BuildInto(run, a.positional.first(), QStringLiteral("SituatiaMembrilor.xls"),
                     [&](TExpXLSOLE& xls, reports::WorkbookOutcome* out, QString* error) {
                         return reports::BuildMembersList(run.context.db(), xls, run.monthCode, false, out,
                                                          error);
                     });
}

// Two months are in play: the working month goes into the request as its code, and the payment
// month as separate month and year. They are the same unless --payment-month is given.
int RunRiskControl(CliRun& run, const QStringList& args) {
    CliArgs a;
    int code = 0;
    if (!OneFolder(run, args, {"payment-month"}, &a, &code) || !NeedMonth(run, &code)) return code;
    // The payment month: --payment-month MM.YYYY, else the working month.
    const QString paid = a.option(QStringLiteral("payment-month"), run.monthLabel);
    const int paidCode = MonthCode(paid);
    // MonthCode signals text it cannot read with 0, so this must be tested before the code is
    // split into month and year.
    if (paidCode == 0)
        return run.fail(QStringLiteral("Luna platii incorecta: %1 (se asteapta LL.AAAA).").arg(paid));
    // The code counts months as year * 12 + month - 1. For 12.2024 it is 24299: the remainder by
    // 12 is 11, which gives month 12, and the quotient is 2024. For 01.2025 it is 24300, which
    // gives month 1 and year 2025. Without the + 1, January would come out as 0.
    const int month = paidCode % 12 + 1;
    // Months 4 to 10 are refused, which leaves 11, 12, 1, 2 and 3. The season crosses the new
    // year, so the test excludes the middle of the year instead of checking one range.
    if (month > 3 && month < 11)
        return run.fail(
            QStringLiteral("Luna platii %1 nu este in sezonul rece (noiembrie - martie).").arg(paid));
    reports::RiskControlRequest request;
    request.monthCode = run.monthCode;
    // The month is text of two digits, padded with a zero: 3 becomes 03.
    request.month = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    request.year = paidCode / 12;
    return BuildInto(run, a.positional.first(), QStringLiteral("ControlRisc.xls"),
                     [&](TExpXLSOLE& xls, reports::WorkbookOutcome* out, QString* error) {
                         return reports::BuildRiskControl(
                             run.context.db(), xls,
                             reports::IdentityFromSettings(run.context.settingsFiles()), request, false, out,
                             error);
                     });
}

// Takes a file rather than a folder, so it does not go through OneFolder and BuildInto: no folder
// is made here and the builder gets the final path directly.
int RunPersonsDbf(CliRun& run, const QStringList& args) {
    CliArgs a;
    QString error;
    if (!a.parse(args, {}, &error)) return run.fail(OneLine(error));
    if (a.positional.size() != 1)
        return run.fail(QStringLiteral("Se asteapta un singur argument: fisierul DBF de scris."));
    int code = 0;
    if (!NeedMonth(run, &code)) return code;
    QString file = a.positional.first();
    // Only a name without an extension is completed: persoane becomes persoane.dbf, while
    // persoane.tmp is kept as written.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".dbf");
    int rows = 0;
    // A relative name is resolved against the current folder, and the same absolute path is
    // printed below.
    if (!reports::BuildPersonsTable(run.context.db(), run.monthCode, QFileInfo(file).absoluteFilePath(),
                                    {run.context.dataFolder, run.context.localDataFolder}, &rows, &error))
        return run.fail(OneLine(error));
    run.out << QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()) << "\n"
            << "randuri: " << rows << "\n";
    return 0;
}

// Like the payment statement, this report starts from a template, but the builder takes the month
// as its label and not as its code.
int RunBankReport(CliRun& run, const QStringList& args) {
    CliArgs a;
    int code = 0;
    if (!OneFolder(run, args, {}, &a, &code) || !NeedMonth(run, &code)) return code;
    // Reached only when the folder and the month are in order, since DataTemplate may write a work
    // file.
    const QString model = DataTemplate(run, QStringLiteral("RapBanci.xls"), QStringLiteral("RAPBANCI"));
    return BuildInto(run, a.positional.first(), QStringLiteral("RaportBanci.xls"),
                     [&](TExpXLSOLE& xls, reports::WorkbookOutcome* out, QString* error) {
                         return reports::BuildBankReport(
                             run.context.db(), xls, model,
                             reports::IdentityFromSettings(run.context.settingsFiles()), run.monthLabel,
                             false, out, error);
                     });
}

// Does not use BuildInto, because the result is a set of files in a folder of its own and not one
// workbook. The builder is given the chosen folder and reports where it wrote.
int RunTreasury(CliRun& run, const QStringList& args) {
    CliArgs a;
    int code = 0;
    if (!OneFolder(run, args, {"transfer-date", "locality", "from-letter", "to-letter"}, &a, &code) ||
        !NeedMonth(run, &code))
        return code;
    reports::TreasuryRequest request;
    request.monthCode = run.monthCode;
    // There is no fallback: a missing option is empty text, which gives an invalid date and ends
    // in the message below.
    request.transferDate =
        QDate::fromString(a.option(QStringLiteral("transfer-date")), QStringLiteral("dd.MM.yyyy"));
    if (!request.transferDate.isValid())
        return run.fail(QStringLiteral("--transfer-date cere data virarii ZZ.LL.AAAA."));
    // An absent --locality leaves the name empty; the letters default to the whole range A to Z
    // and are raised to capitals.
    request.selection.locality = a.option(QStringLiteral("locality"));
    request.selection.fromLetter = a.option(QStringLiteral("from-letter"), QStringLiteral("A")).toUpper();
    request.selection.toLetter = a.option(QStringLiteral("to-letter"), QStringLiteral("Z")).toUpper();
    reports::TreasuryResult result;
    QString error;
    // Today's date is passed apart from the transfer date in the request, so the two must not be
    // mixed up. The folder is made absolute first, so the printed paths do not depend on the
    // current folder.
    if (!reports::BuildTreasuryReport(
            run.context.db(), reports::IdentityFromSettings(run.context.settingsFiles()), request,
            QFileInfo(a.positional.first()).absoluteFilePath(), QDate::currentDate(), &result, &error))
        return run.fail(OneLine(error));
    const QDir o(result.folder);
    // Two of the names come from the result and two are written out here. If the report builder
    // changes one of the fixed names, this list must change with it, or the command prints a path
    // that does not exist.
    for (const QString& f : {result.tableFile, QStringLiteral("Anexa2_Supliment_Lemne.xls"),
                             QStringLiteral("Anexa3_Supliment_Lemne.rtf"), result.statementFile})
        run.out << QDir::toNativeSeparators(o.filePath(f)) << "\n";
    run.out << "plati: " << result.payments << ", total: " << QString::number(result.total, 'f', 2) << "\n";
    return 0;
}

// All seven commands read the register, so needsRegister is true throughout. The accepted options
// are listed again in the functions above, and a change to a usage text has no effect on parsing.
const CliRegistrar statementCommands{
    {QStringLiteral("payment-statement"),
     QStringLiteral("payment-statement FOLDER [--period TEXT] [--from-letter A --to-letter Z] [--kind N] "
                    "[--locality NAME]"),
     QStringLiteral("situatia platilor (Cumulat, Ajutoare, Suplimente); --kind N: a N-a localitate"), true,
     RunStatement},
    {QStringLiteral("persons-list"), QStringLiteral("persons-list FOLDER"),
     QStringLiteral("lista persoanelor si varsta"), true, RunPersonsList},
    {QStringLiteral("members-list"), QStringLiteral("members-list FOLDER"),
     QStringLiteral("situatia membrilor"), true, RunMembersList},
    {QStringLiteral("risk-control"), QStringLiteral("risk-control FOLDER [--payment-month MM.YYYY]"),
     QStringLiteral("control bazat pe profilul de risc"), true, RunRiskControl},
    {QStringLiteral("persons-dbf"), QStringLiteral("persons-dbf FILE"),
     QStringLiteral("tabela DBF a persoanelor din cererile lunii"), true, RunPersonsDbf},
    {QStringLiteral("bank-report"), QStringLiteral("bank-report FOLDER"),
     QStringLiteral("platile suplimentului de lemne, o foaie pe banca"), true, RunBankReport},
    {QStringLiteral("treasury"),
     QStringLiteral(
         "treasury FOLDER --transfer-date DD.MM.YYYY [--locality NAME] [--from-letter A --to-letter Z]"),
     QStringLiteral("raportul trezoreriei: FOLDER/Gaz_Trezorerie"), true, RunTreasury},
};

} // namespace
