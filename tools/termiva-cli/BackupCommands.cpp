// termiva-cli commands of data safety and the imports: backup, unpack, restore, import-vmg, import-asf.
#include "Cli.h"

#include "AppContext.h"
#include "Archive.h"
#include "Backup.h"
#include "Database.h"
#include "ImportArchive.h"
#include "Months.h"
#include "NetFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A message box text on one line: its line breaks become blanks; the system's reason follows.
QString oneLine(const QString& text, const QString& detail = {}) {
    // A Windows line break becomes two blanks, and simplified folds them into one. Without a
    // detail, no empty parentheses are added.
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t = t.simplified();
    if (!detail.isEmpty()) t += QStringLiteral(" (") + detail.simplified() + QLatin1Char(')');
    return t;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

int runBackup(CliRun& run, const QStringList& args) {
    if (args.size() != 1) return run.fail(QStringLiteral("Folosire: termiva-cli backup FISIER.G21"));
    // The absolute path gives a bare file name a folder, the current one, so the check below has
    // something to compare.
    const QString target = QFileInfo(args[0]).absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    // A backup may not go straight into either data folder. The test comes before mkpath and
    // MakeBackupFile, so a refused run writes nothing.
    if (SameFolder(folder, run.context.dataFolder) || SameFolder(folder, run.context.localDataFolder))
        return run.fail(
            QStringLiteral("Nu puteti salva aici! (%1 este dosarul de date)").arg(native(folder)));
    if (!QDir().mkpath(folder)) return run.fail(QStringLiteral("Nu pot crea dosarul %1").arg(native(folder)));
    SafetyMessage failure;
    if (!MakeBackupFile(run.context, target, &failure))
        return run.fail(oneLine(failure.text, failure.detail));
    run.out << "Salvare scrisa: " << native(target) << " (" << QFileInfo(target).size() << " octeti)\n";
    return 0;
}

int runUnpack(CliRun& run, const QStringList& args) {
    if (args.size() != 2) return run.fail(QStringLiteral("Folosire: termiva-cli unpack FISIER.G21 DOSAR"));
    const QString folder = QFileInfo(args[1]).absoluteFilePath();
    if (!QDir().mkpath(folder)) return run.fail(QStringLiteral("Nu pot crea dosarul %1").arg(native(folder)));
    QString error;
    QStringList names;
    // names can hold entries even when extraction fails. Those files were written before the
    // error, so they are listed first and the user knows what is in the folder.
    if (!ExtractArchive(args[0], folder, &error, {}, &names)) {
        for (const QString& n : names)
            run.out << "Scris: " << native(QDir(folder).filePath(n)) << "\n";
        return run.fail(oneLine(QStringLiteral("Arhiva nu a putut fi desfacuta."), error));
    }
    for (const QString& n : names)
        run.out << "Scris: " << native(QDir(folder).filePath(n)) << "\n";
    run.out << names.size() << " fisiere desfacute in " << native(folder) << "\n";
    return 0;
}

int runRestore(CliRun& run, const QStringList& args) {
    if (args.size() != 1) return run.fail(QStringLiteral("Folosire: termiva-cli restore FISIER.G21"));
    // A wrong path is reported here, before RestoreBackup gets a chance to touch the data folder.
    if (!QFileInfo(args[0]).isFile())
        return run.fail(QStringLiteral("Fisierul %1 nu exista.").arg(native(args[0])));
    SafetyMessage failure;
    if (!RestoreBackup(run.context, QFileInfo(args[0]).absoluteFilePath(), &failure))
        return run.fail(oneLine(failure.text, failure.detail));
    // The files are counted in the data folder after the restore, so the number shows what is
    // there now.
    run.out << "Restaurare incheiata: " << ListDataFiles(run.context.dataFolder).size() << " fisiere in "
            << native(run.context.dataFolder) << "\n";
    // DataBAK lies under the program folder; the line tells the user where to find the earlier
    // files if the wrong backup was chosen.
    run.out << "Fisierele inlocuite sunt in "
            << native(QDir(run.context.programFolder).filePath(QStringLiteral("DataBAK"))) << "\n";
    return 0;
}

// Shared by both import commands: source selects the usage text and is handed to ImportFromArchive
// together with the run's month.
int runImport(CliRun& run, const QStringList& args, ImportSource source) {
    if (args.size() != 1)
        return run.fail(source == ImportSource::Vmg
                            ? QStringLiteral("Folosire: termiva-cli import-vmg FISIER.416")
                            : QStringLiteral("Folosire: termiva-cli import-asf FISIER.as2"));
    if (!QFileInfo(args[0]).isFile())
        return run.fail(QStringLiteral("Fisierul %1 nu exista.").arg(native(args[0])));
    const ImportResult r = ImportFromArchive(run.context, source, args[0], run.monthCode);
    if (!r.ok) return run.fail(oneLine(r.message, r.detail));
    // r.removed is printed beside the imported counts, because an import can replace applications
    // already in the month and the user should see how many.
    run.out << "Importate " << r.applications << " cereri cu " << r.members << " membri in luna "
            << run.monthLabel << " (inlocuite " << r.removed << " cereri)\n";
    return 0;
}

// A handler takes the run and its arguments, while runImport needs a source as well, so two
// lambdas supply it. A third import source would need its own row and lambda, and also a usage
// text in runImport, where anything other than Vmg gets the import-asf line.
const CliRegistrar backupCommands{
    {QStringLiteral("backup"), QStringLiteral("backup FISIER.G21"),
     QStringLiteral("salveaza dosarul de date in FISIER (inlocuit numai cand salvarea e completa)"), true,
     runBackup, true},
    {QStringLiteral("unpack"), QStringLiteral("unpack FISIER.G21 DOSAR"),
     QStringLiteral("desface salvarea in DOSAR (dosarul de date nu este atins)"), false, runUnpack, true},
    {QStringLiteral("restore"), QStringLiteral("restore FISIER.G21"),
     QStringLiteral("inlocuieste dosarul de date cu salvarea (cele vechi merg in DataBAK)"), true,
     runRestore},
    {QStringLiteral("import-vmg"), QStringLiteral("import-vmg FISIER.416"),
     QStringLiteral("preia dosarele VMG aprobate, incalzite cu gaz, in luna de lucru"), true,
     [](CliRun& run, const QStringList& args) { return runImport(run, args, ImportSource::Vmg); }},
    {QStringLiteral("import-asf"), QStringLiteral("import-asf FISIER.as2"),
     QStringLiteral("preia dosarele ASF active, incalzite cu gaz, in luna de lucru"), true,
     [](CliRun& run, const QStringList& args) { return runImport(run, args, ImportSource::Asf); }},
};

} // namespace
