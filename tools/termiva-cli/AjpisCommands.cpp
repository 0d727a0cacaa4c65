// termiva-cli commands of the AJPIS reports: the monthly annexes and the county's set.
#include "Cli.h"

#include "AdminSettings.h"
#include "AjpisReport.h"
#include "AppContext.h"
#include "Entitlement.h"
#include "Months.h"
#include "TemplateStore.h"
#include "WorkingMonths.h"

#include <QDir>

namespace {

// The inputs as the settings hold them; false with the prerequisites' message.
bool Inputs(CliRun& run, reports::AjpisInputs* in, QString* error) {
    in->identity = LoadAdminIdentity(run.context.settingsFiles());
    // The defaults go in first because LoadEntitlementTable works on the table afterwards; the
    // other way round they would overwrite what the settings gave.
    in->table = EntitlementTable::defaults();
    LoadEntitlementTable(run.context.settingsFiles(), in->table);
    in->monthLabel = run.monthLabel;
    in->dataFolder = run.context.dataFolder;
    in->tempFolder = run.context.tempFolder;
    *error = ReportPrerequisitesProblem(run.monthLabel, in->identity.primaria, in->identity.judet,
                                        in->identity.sirues);
    InitTemplateResources();
    return error->isEmpty();
}

// Paths go to out and remarks to err, so the output can be piped as a plain list of files. A
// failed report prints neither and returns the code of run.fail.
int Report(CliRun& run, const reports::ReportResult& r) {
    if (!r.ok) return run.fail(r.error.simplified());
    for (const QString& f : r.files)
        run.out << QDir::toNativeSeparators(QDir(r.folder).filePath(f)) << "\n";
    for (const QString& n : r.notes + r.details)
        run.err << n << "\n";
    return 0;
}

int RunAjpis(CliRun& run, const QStringList& args) {
    CliArgs a;
    QString error;
    if (!a.parse(args, {QStringLiteral("from"), QStringLiteral("to")}, &error)) return run.fail(error);
    // A missing option and an empty one look the same here, and both lead to the usage line;
    // exactly one folder is accepted.
    if (a.positional.size() != 1 || a.option(QStringLiteral("from")).isEmpty() ||
        a.option(QStringLiteral("to")).isEmpty())
        return run.fail(QStringLiteral("Folosire: ajpis DOSAR --from LL.AAAA --to LL.AAAA"));
    const int from = MonthCode(a.option(QStringLiteral("from"))),
              to = MonthCode(a.option(QStringLiteral("to")));
    // MonthCode gives 0 for a text it cannot read, so this comes before the comparison; otherwise
    // a bad --from would pass as a very early month.
    if (from == 0 || to == 0) return run.fail(QStringLiteral("Luna incorecta (se asteapta LL.AAAA)."));
    // Codes grow with time, so a plain comparison orders them; two equal months are a valid period
    // of one month.
    if (to < from) return run.fail(QStringLiteral("Perioada incorecta!"));
    reports::AjpisInputs in;
    if (!Inputs(run, &in, &error)) return run.fail(error);
    return Report(run,
                  reports::BuildAjpisReport(run.context.db(), in, from, to,
                                            QDir(a.positional[0]).filePath(QStringLiteral("GAZ_AJPIS"))));
}

int RunAjpisCounty(CliRun& run, const QStringList& args) {
    CliArgs a;
    QString error;
    if (!a.parse(args, {QStringLiteral("payment-month")}, &error)) return run.fail(error);
    if (a.positional.size() != 1 || a.option(QStringLiteral("payment-month")).isEmpty())
        return run.fail(QStringLiteral("Folosire: ajpis-county DOSAR --payment-month LL.AAAA"));
    const int payment = MonthCode(a.option(QStringLiteral("payment-month")));
    if (payment == 0) return run.fail(QStringLiteral("Luna incorecta (se asteapta LL.AAAA)."));
    // A month code is year * 12 + month - 1. For 03.2024 it is 24290: dividing by 12 gives 2024,
    // and the remainder 2 plus 1 gives month 3 in the call below.
    const int year = payment / 12;
    if (!IsAcceptedPaymentYear(year, QDate::currentDate().year()))
        return run.fail(QStringLiteral("An incorect!"));
    reports::AjpisInputs in;
    if (!Inputs(run, &in, &error)) return run.fail(error);
    return Report(
        run, reports::BuildAjpisCountyReport(run.context.db(), in, payment % 12 + 1, year,
                                             QDir(a.positional[0]).filePath(QStringLiteral("GAZ_AJPIS"))));
}

// Each row joins a command name, its usage, a help text and its handler. The handlers repeat the
// usage in their own error message, so the two must be changed together.
const CliRegistrar ajpisCommands{
    {QStringLiteral("ajpis"), QStringLiteral("ajpis DOSAR --from LL.AAAA --to LL.AAAA"),
     QStringLiteral("raportul AJPIS (anexele 2, 21-25, 14-17) in DOSAR/GAZ_AJPIS"), true, RunAjpis},
    {QStringLiteral("ajpis-county"), QStringLiteral("ajpis-county DOSAR --payment-month LL.AAAA"),
     QStringLiteral("raportul AJPIS al judetului Bacau (anexele 2, 14-17 si CSV) in DOSAR/GAZ_AJPIS"), true,
     RunAjpisCounty},
};

} // namespace
