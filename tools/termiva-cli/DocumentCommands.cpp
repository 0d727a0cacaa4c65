// termiva-cli commands for the list's documents: decisions, the collective decision, referrals, forms, annex
// sums.
#include "Cli.h"

#include "AnnexSum.h"
#include "AppContext.h"
#include "Decisions.h"
#include "Entitlement.h"
#include "Settings.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

// QDate::fromString gives an invalid date when the text does not fit the pattern or names no real
// day, so 05.11.2024 passes and 31.02.2024 does not. The target is overwritten even on failure, so
// a default placed in it beforehand survives only if this function is not called.
bool ParseDate(const QString& text, QDate* date) {
    *date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return date->isValid();
}

// Missing options arrive here as empty text, which toLongLong refuses, so an option read without a
// fallback becomes mandatory. Zero is accepted, and callers that need at least 1 test for it
// themselves.
bool ParseNumber(const QString& text, qint64* n) {
    bool ok = false;
    *n = text.toLongLong(&ok);
    return ok && *n >= 0;
}

// The output folder named on the command line, created when missing.
bool OutputFolder(const QString& path, QString* folder, QString* error) {
    *folder = QDir::cleanPath(QDir(path).absolutePath());
    // mkpath also succeeds when the folder is already there, so this branch means that the path
    // cannot be made into a folder.
    if (!QDir().mkpath(*folder)) {
        *error = QStringLiteral("Nu pot crea dosarul %1.").arg(path);
        return false;
    }
    return true;
}

// The identity and entitlement table as the program's forms load them from the data folder.
AdminIdentity LoadDocumentSettings(const settings::Files& files) {
    // The defaults go in first and the stored values are loaded over them. The result is then set
    // as the current table of the whole process, which is why the commands call this function even
    // though only the identity is returned.
    EntitlementTable table = EntitlementTable::defaults();
    LoadEntitlementTable(files, table);
    SetCurrentEntitlementTable(table);
    return LoadAdminIdentity(files);
}

// The shared ending of the commands that list documents. A failure without a message falls back on
// its title, and simplified() folds line breaks into spaces because stderr carries one-line
// messages. Success prints the path with the number of records in brackets.
int Report(CliRun& run, const DocumentResult& r) {
    if (!r.ok) return run.fail(r.message.isEmpty() ? r.title : r.message.simplified());
    run.out << QDir::toNativeSeparators(r.path) << " (" << r.records << ")\n";
    return 0;
}

// Only tests the month; the callers write the message and return the exit code.
bool NeedMonth(CliRun& run) {
    return run.monthCode != 0;
}

// All options are checked before the output folder is made, so a mistyped command leaves no empty
// folder behind.
int RunDecisions(CliRun& run, const QStringList& args) {
    CliArgs a;
    QString error;
    // The list holds the accepted option names without their dashes; a new option must be added
    // here as well as in the usage text of the table below.
    if (!a.parse(args, {"kind", "from", "to", "aid-from"}, &error)) return run.fail(error);
    if (a.positional.size() != 1)
        return run.fail(QStringLiteral("Scrieti dosarul in care se scriu dispozitiile."));
    if (!NeedMonth(run)) return run.fail(QStringLiteral("Nu este aleasa luna de lucru."));
    DecisionRequest req;
    if (!DecisionKindFromName(a.option("kind"), &req.kind))
        return run.fail(QStringLiteral("--kind: stabilire, modificare, incetare sau respingere."));
    // Both ends default to 1, so leaving them out asks for decision 1 only. The pair 0 and 0
    // passes as well and stands for the decisions without a number. Giving only --from 5 makes the
    // interval 5 to 1, which the next check refuses.
    if (!ParseNumber(a.option("from", "1"), &req.first) || !ParseNumber(a.option("to", "1"), &req.last))
        return run.fail(QStringLiteral("Numar de dispozitie incorect."));
    if (req.last < req.first) return run.fail(QStringLiteral("Intervalul ales este incorect!"));
    const QDate today = QDate::currentDate();
    // The default is the first day of the month after today's, not after the working month. On
    // 31.01.2025 the date is first set to 01.01.2025 and then moved to 01.02.2025; in December
    // addMonths carries over into the next year.
    req.aidFrom = QDate(today.year(), today.month(), 1).addMonths(1);
    // The option is parsed only when it was given, so the default above stays in place otherwise.
    // A wrong date is an error and does not fall back on the default.
    if (a.options.contains("aid-from") && !ParseDate(a.option("aid-from"), &req.aidFrom))
        return run.fail(QStringLiteral("Data incorecta (ZZ.LL.AAAA): %1").arg(a.option("aid-from")));
    req.monthCode = run.monthCode;
    QString folder;
    if (!OutputFolder(a.positional[0], &folder, &error)) return run.fail(error);
    // LoadDocumentSettings is evaluated as an argument, so the entitlement table is already
    // current when the body of ListDecisions starts.
    return Report(run, ListDecisions(run.context.db(), run.context.dataFolder,
                                     LoadDocumentSettings(run.context.settingsFiles()), req,
                                     folder + QStringLiteral("/Dispozitie")));
}

// Unlike the decisions command, this one writes a single named file. It refuses an existing file
// and makes the parent folder only after the other checks have passed.
int RunCollective(CliRun& run, const QStringList& args) {
    CliArgs a;
    QString error;
    if (!a.parse(args, {"number", "start", "period", "payment-date", "court", "locality"}, &error))
        return run.fail(error);
    // The count is tested first, so positional[0] is read only when it exists. The extension may
    // be in capitals, as in D.XLS.
    if (a.positional.size() != 1 || !a.positional[0].endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return run.fail(QStringLiteral("Scrieti fisierul .xls in care se scrie dispozitia."));
    if (!NeedMonth(run)) return run.fail(QStringLiteral("Nu este aleasa luna de lucru."));
    qint64 number = 0;
    // There is no fallback for --number, so leaving it out ends in the same message as giving 0.
    if (!ParseNumber(a.option("number"), &number) || number < 1)
        return run.fail(QStringLiteral("De emotie, ati uitat sa scrieti numarul de Dispozitie de listat!"));
    CollectiveRequest req;
    req.monthCode = run.monthCode;
    // Turning the parsed number back into text normalizes it: 007 is listed as 7.
    req.number = QString::number(number);
    req.start = QDate::currentDate();
    if (a.options.contains("start") && !ParseDate(a.option("start"), &req.start))
        return run.fail(QStringLiteral("Data incorecta (ZZ.LL.AAAA): %1").arg(a.option("start")));
    // The texts the dialog remembers, unless given here.
    const settings::Files files = run.context.settingsFiles();
    // An option given on the command line wins over the remembered text for this run; this
    // function does not store it back in the settings.
    req.period = a.option("period", settings::DecisionPeriod.read(files));
    req.paymentDate = a.option("payment-date", settings::DecisionPaymentDate.read(files));
    req.court = a.option("court", settings::DecisionCourt.read(files));
    req.locality = a.option("locality", QLatin1String(kAllLocalities));
    const QFileInfo out(a.positional[0]);
    // Tested before mkpath, so a refusal creates no folders.
    if (out.exists()) return run.fail(QStringLiteral("Fisierul %1 exista deja.").arg(a.positional[0]));
    if (!QDir().mkpath(out.absolutePath()))
        return run.fail(QStringLiteral("Nu pot crea dosarul %1.").arg(out.absolutePath()));
    return Report(run, ListCollectiveDecision(run.context.db(), run.context.dataFolder,
                                              LoadDocumentSettings(run.context.settingsFiles()), req,
                                              out.absoluteFilePath()));
}

// Follows the same pattern as the collective decision: one new file, never an existing one, with
// its parent folder made last.
int RunReferrals(CliRun& run, const QStringList& args) {
    CliArgs a;
    QString error;
    if (!a.parse(args, {"from", "to", "number-from"}, &error)) return run.fail(error);
    if (a.positional.size() != 1 || !a.positional[0].endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive))
        return run.fail(QStringLiteral("Scrieti fisierul .rtf in care se scriu referatele."));
    if (!NeedMonth(run)) return run.fail(QStringLiteral("Nu este aleasa luna de lucru."));
    ReferralRequest req;
    req.monthCode = run.monthCode;
    // Neither end has a fallback, so both --from and --to must be given.
    if (!ParseNumber(a.option("from"), &req.first) || !ParseNumber(a.option("to"), &req.last))
        return run.fail(QStringLiteral("Scrieti --from si --to, numerele cererilor."));
    if (a.options.contains("number-from")) {
        // Renumbering is switched on only by the presence of --number-from, and its first number
        // must then be at least 1.
        req.newNumbers = true;
        if (!ParseNumber(a.option("number-from"), &req.firstNumber) || req.firstNumber < 1)
            return run.fail(QStringLiteral("Numar incorect!"));
    }
    // Equal ends are allowed: --from 12 --to 12 asks for a single number.
    if (req.last < req.first) return run.fail(QStringLiteral("Interval incorect!"));
    req.today = QDate::currentDate();
    const QFileInfo out(a.positional[0]);
    if (out.exists()) return run.fail(QStringLiteral("Fisierul %1 exista deja.").arg(a.positional[0]));
    if (!QDir().mkpath(out.absolutePath()))
        return run.fail(QStringLiteral("Nu pot crea dosarul %1.").arg(out.absolutePath()));
    return Report(run, ListReferrals(run.context.db(), run.context.dataFolder,
                                     LoadDocumentSettings(run.context.settingsFiles()), req,
                                     out.absoluteFilePath()));
}

// Needs no working month, because the application is picked by its NRCRT alone. No output path is
// taken either: the document's place comes back in the result.
int RunApplicationForm(CliRun& run, const QStringList& args) {
    CliArgs a;
    QString error;
    if (!a.parse(args, {"kind"}, &error)) return run.fail(error);
    qint64 nrcrt = 0;
    // ParseNumber lets 0 through, so it is refused here separately.
    if (a.positional.size() != 1 || !ParseNumber(a.positional[0], &nrcrt) || nrcrt == 0)
        return run.fail(QStringLiteral("Scrieti NRCRT-ul cererii."));
    const QString kind = a.option("kind", "complet");
    // Left without a value on purpose of the chain below: the first three branches set it and the
    // last one returns, so it is always set before use.
    ApplicationDocument which;
    if (kind == QLatin1String("complet"))
        which = ApplicationDocument::Complete;
    else if (kind == QLatin1String("prescurtat"))
        which = ApplicationDocument::Short;
    else if (kind == QLatin1String("ancheta"))
        which = ApplicationDocument::Inquiry;
    else
        return run.fail(QStringLiteral("--kind: complet, prescurtat sau ancheta."));
    // The callback's text is const and replace() edits in place, hence the copy. These notes go to
    // stderr, so stdout carries only the line with the path.
    const ApplicationDocumentResult r = MakeApplicationDocument(
        run.context.db(), run.context.dataFolder, LoadDocumentSettings(run.context.settingsFiles()), which,
        nrcrt, QDate::currentDate(),
        [&run](const QString& text) { run.err << QString(text).replace(u'\r', u' ').simplified() << "\n"; });
    if (!r.ok) return run.fail(r.message.simplified());
    // A document that was already there is not a failure: its path is printed with a different
    // note and the exit code stays 0.
    run.out << QDir::toNativeSeparators(r.path) << (r.created ? " (scris)" : " (exista deja)") << "\n";
    return 0;
}

// The first positional argument is the result and the rest are the annexes to add, the first of
// them being the base that is copied.
int RunAnnexSum(CliRun& run, const QStringList& args) {
    CliArgs a;
    QString error;
    if (!a.parse(args, {"annex"}, &error)) return run.fail(error);
    // toInt gives 0 for a missing or non-numeric value, which the next line refuses along with
    // other numbers.
    const int annex = a.option("annex").toInt();
    if (annex != 23 && annex != 24) return run.fail(QStringLiteral("--annex: 23 sau 24."));
    // Three is the least: one result file and two annexes.
    if (a.positional.size() < 3)
        return run.fail(QStringLiteral("Scrieti fisierul rezultat, apoi cel putin doua anexe."));
    const QString dest = QFileInfo(a.positional[0]).absoluteFilePath();
    if (QFileInfo::exists(dest))
        return run.fail(QStringLiteral("Fisierul %1 exista deja.").arg(a.positional[0]));
    QStringList files;
    for (const QString& f : a.positional.mid(1)) {
        // Each file is checked against those accepted before it, so it must join the list only
        // after its own check.
        const QString problem = AnnexAddProblem(files, f, annex);
        if (!problem.isEmpty()) return run.fail(f + QStringLiteral(": ") + problem.simplified());
        files << f;
    }
    for (const QString& f : files)
        if (SameFile(f, dest))
            return run.fail(QStringLiteral("Rezultatul nu poate inlocui o anexa adunata: %1").arg(f));
    if (!SumAnnexes(files, dest, &error)) return run.fail(error);
    run.out << QDir::toNativeSeparators(dest) << " (" << files.size() << " anexe)\n";
    return 0;
}

// The fields are filled by position: name, usage, summary, needsRegister, run. Only annex-sum
// passes false, since it works on the files named on the command line and never touches the
// database. readOnly is left out and so keeps its default, false.
const CliRegistrar documentCommands{
    {QStringLiteral("decisions"),
     QStringLiteral("decisions FOLDER --kind K [--from N --to M] [--aid-from ZZ.LL.AAAA]"),
     QStringLiteral(
         "dispozitiile lunii (stabilire, modificare, incetare, respingere); 0-0: cele nenumerotate"),
     true, RunDecisions},
    {QStringLiteral("collective-decision"),
     QStringLiteral("collective-decision FILE.xls --number N [--start D] [--period T] [--payment-date T] "
                    "[--court T] [--locality L]"),
     QStringLiteral("dispozitia unica de stabilire, cu cele doua anexe"), true, RunCollective},
    {QStringLiteral("referrals"), QStringLiteral("referrals FILE.rtf --from N --to M [--number-from K]"),
     QStringLiteral("referatele cererilor aprobate cu numerele N...M"), true, RunReferrals},
    {QStringLiteral("application-form"),
     QStringLiteral("application-form NRCRT [--kind complet|prescurtat|ancheta]"),
     QStringLiteral("cererea completata sau ancheta unei cereri, in dosarul de date (o singura data)"), true,
     RunApplicationForm},
    {QStringLiteral("annex-sum"), QStringLiteral("annex-sum --annex 23|24 OUT.xls BASE.xls FILE.xls..."),
     QStringLiteral("aduna anexele 23 sau 24 intr-o copie a primei"), false, RunAnnexSum},
};

} // namespace
