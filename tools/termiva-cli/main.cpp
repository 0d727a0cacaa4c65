// termiva-cli entry: global options, the data folder and working month, then one command.
#include "Cli.h"

#include "AdminSettings.h"
#include "AppContext.h"
#include "Backup.h"
#include "Database.h"
#include "FolderLock.h"
#include "Months.h"
#include "Settings.h"
#include "Tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The list lives inside the function so that it is built on first use. Registrars are static
// objects that push into it before main runs, and the order in which static objects of different
// source files are built is not fixed; a plain global vector could still be unbuilt when the first
// one arrives.
std::vector<CliCommand>& table() {
    static std::vector<CliCommand> commands;
    return commands;
}

void printHelp(QTextStream& out) {
    out << "termiva-cli [--data DIR] [--month MM.YYYY] COMMAND [ARGS...]\n"
           "  --data DIR       dosarul de date (implicit: cel pe care il deschide programul)\n"
           "  --month MM.YYYY  luna de lucru (implicit: LUNA_LUCRU din dosarul de date)\n"
           "  --help           aceasta lista\n\n";
    // Each command's usage, then what it does on the next line, so long usages stay readable.
    for (const CliCommand& c : CliCommands())
        out << "  " << c.usage << "\n      " << c.summary << "\n";
}

// Exact, case-sensitive match; if two commands share a name, the one registered first wins. The
// pointer leads into the vector itself, so it holds only as long as nothing more is registered.
// Null means no such command.
const CliCommand* findCommand(const QString& name) {
    for (const CliCommand& c : CliCommands())
        if (c.name == name) return &c;
    return nullptr;
}

// The register in the data folder: the three tables present and readable. Nothing is created.
bool openRegister(AppContext& context, QString* error) {
    if (!QFileInfo(context.dataFolder).isDir()) {
        *error = QStringLiteral("Dosarul de date nu exista: %1").arg(context.dataFolder);
        return false;
    }
    if (!IsDataFolder(context.dataFolder)) {
        *error = QStringLiteral("Dosarul %1 nu contine o baza de date Termiva (Cereri, Oameni, Log).")
                     .arg(context.dataFolder);
        return false;
    }
    QString why;
    if (!context.openDatabase(&why)) {
        *error = QStringLiteral("Baza de date nu poate fi deschisa: %1").arg(why);
        return false;
    }
    // Each table is tried on its own, so the message can name the one that fails.
    for (const char* name : {"Cereri", "Oameni", "Log"}) {
        if (!context.db().hasTable(QLatin1String(name))) {
            *error = QStringLiteral("Tabela %1 nu poate fi citita in %2.")
                         .arg(QLatin1String(name), context.dataFolder);
            return false;
        }
    }
    return true;
}

int runInfo(CliRun& run, const QStringList& args) {
    if (!args.isEmpty()) return run.fail(QStringLiteral("Comanda info nu are argumente."));
    const AdminIdentity id = LoadAdminIdentity(run.context.settingsFiles());
    run.out << "Dosar de date: " << QDir::toNativeSeparators(run.context.dataFolder) << "\n";
    run.out << "Luna de lucru: " << (run.monthLabel.isEmpty() ? QStringLiteral("-") : run.monthLabel) << "\n";
    run.out << "Primaria: " << id.primaria << "\n";
    run.out << "Judet: " << id.judet << "\n";
    run.out << "Cod fiscal: " << id.sirues << "\n";
    // One row per distinct LUNACRT, sorted by the stored number; MonthLabel turns it into text
    // only when printing.
    sql::Query q(run.context.db(),
                 QStringLiteral("SELECT LUNACRT, COUNT(*) FROM Cereri GROUP BY LUNACRT ORDER BY LUNACRT"));
    QString error;
    if (!q.exec(&error)) return run.fail(QStringLiteral("Cererile nu pot fi citite: %1").arg(error));
    run.out << "Cereri pe luni:\n";
    while (q.next())
        run.out << "  " << MonthLabel(q.value(0).toInt()) << "  " << q.value(1).toLongLong() << "\n";
    // The loop also ends when a read breaks off midway, so the error is checked afterwards;
    // without this a partial list would return 0.
    if (!q.lastError().isEmpty())
        return run.fail(QStringLiteral("Cererile nu pot fi citite: %1").arg(q.lastError()));
    return 0;
}

// Building this static object is what adds info to the table; nothing else has to mention the
// command.
const CliRegistrar infoCommand{
    {QStringLiteral("info"), QStringLiteral("info"),
     QStringLiteral("dosarul de date, luna de lucru, identitatea, cererile pe luni"), true, runInfo, true}};

// Before the tables are opened: a restore cut short is put back, then the folder lock is held
// shared for the whole command (a restore elsewhere waits; this one waits for a restore). A
// command that only reads makes no lock file: with none there, no program holds the folder.
bool enterFolder(AppContext& context, bool readOnly, QString* error) {
    const QString lockFile = QDir(context.dataFolder).filePath(DataFolderLock::fileName());
    // All three conditions must hold to skip the lock. A leftover restore work folder sends even a
    // reading command through EnterDataFolder, because the data must be put back before it is
    // read.
    if (readOnly && !QFileInfo::exists(lockFile) && !QFileInfo(RestoreWorkFolder(context.dataFolder)).isDir())
        return true;
    return EnterDataFolder(context.dataFolder,
                           QDir(context.programFolder).filePath(QStringLiteral("DataBAK")), error);
}

} // namespace

// Copies the commands into the shared table; the registrar keeps nothing. The help lists them in
// the order they arrive here.
CliRegistrar::CliRegistrar(std::initializer_list<CliCommand> commands) {
    for (const CliCommand& c : commands)
        table().push_back(c);
}

const std::vector<CliCommand>& CliCommands() {
    return table();
}

// Returns 1 so that a command can end with "return run.fail(...)". Mistakes in the global command
// line return 2 from main instead.
int CliRun::fail(const QString& message) {
    err << message.trimmed() << "\n";
    err.flush();
    return 1;
}

// Splits a command's arguments into positional ones and options, where each option takes the next
// argument as its value. With "x" known, "a --x 5 b" gives positional a, b and x = 5. On failure,
// whatever was parsed before the bad argument stays filled in.
bool CliArgs::parse(const QStringList& args, const QStringList& knownOptions, QString* error) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A lone "--" is an ordinary positional argument and does not end the options; so is
        // anything with a single dash, such as "-5".
        if (!a.startsWith(QLatin1String("--")) || a == QLatin1String("--")) {
            positional << a;
            continue;
        }
        const QString name = a.mid(2);
        if (!knownOptions.contains(name)) {
            *error = QStringLiteral("Optiune necunoscuta: %1").arg(a);
            return false;
        }
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("Optiunea %1 cere o valoare.").arg(a);
            return false;
        }
        // The increment steps over the value, so it is taken as it stands even when it begins with
        // "--".
        options.insert(name, args[++i]);
    }
    return true;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Termiva"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = app.arguments().mid(1);
    QString dataFolder;
    QString month;
    // Global options count only before the command: the loop stops at the first argument without
    // "--", and the rest belongs to the command. "--month 03.2024 info" leaves month = "03.2024"
    // and args = [info]. A repeated option keeps its last value.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help")) {
            printHelp(out);
            return 0;
        }
        if ((option == QLatin1String("--data") || option == QLatin1String("--month")) && args.isEmpty()) {
            err << "Optiunea " << option << " cere o valoare.\n";
            return 2;
        }
        if (option == QLatin1String("--data"))
            dataFolder = args.takeFirst();
        else if (option == QLatin1String("--month"))
            month = args.takeFirst();
        else {
            err << "Optiune necunoscuta: " << option << "\n";
            return 2;
        }
    }
    // Help shown for a missing command goes to stderr with code 2, while a requested --help goes
    // to stdout with code 0.
    if (args.isEmpty()) {
        printHelp(err);
        return 2;
    }
    const CliCommand* command = findCommand(args.first());
    if (!command) {
        err << "Comanda necunoscuta: " << args.first() << " (termiva-cli --help)\n";
        return 2;
    }
    args.removeFirst();

    // The tool's own temporary folder, removed at exit: work tables never touch the register.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/termiva-cli-XXXXXX"));
    if (!scratch.isValid()) {
        err << "Nu pot crea un dosar temporar: " << scratch.errorString() << "\n";
        return 1;
    }
    // Declared after scratch, so it is destroyed first: the context is gone before its temporary
    // folder is deleted.
    AppContext context;
    context.setProgramFolder(AppContext::defaultProgramFolder());
    context.chooseStationFolder();
    context.tempFolder = scratch.path();
    AppContext::setInstance(&context);
    // The folder the program would open: the workstation's network folder when it holds the
    // three tables, else the local data folder.
    if (!dataFolder.isEmpty()) {
        // A relative --data is resolved against the current directory. An explicit folder is never
        // swapped for the network one, even if it turns out to be unusable.
        context.dataFolder = QDir::cleanPath(QDir(dataFolder).absolutePath());
    } else {
        const QString server = settings::ServerFolder.read(context.settingsFiles());
        if (!server.isEmpty() && IsDataFolder(server))
            context.dataFolder = QDir::cleanPath(QDir::fromNativeSeparators(server));
    }

    CliRun run{context, {}, 0, out, err};
    int code = 0;
    QString error;
    // The order matters: the folder must exist, then it is locked and any interrupted restore
    // undone, and only then are the tables opened. Commands that do not need the register skip all
    // of it.
    if (command->needsRegister &&
        (!QFileInfo(context.dataFolder).isDir() || !enterFolder(context, command->readOnly, &error) ||
         !openRegister(context, &error))) {
        // A missing folder stops the chain before anything has written a message, so one is
        // supplied here.
        if (error.isEmpty())
            error = QStringLiteral("Dosarul de date nu exista: %1")
                        .arg(QDir::toNativeSeparators(context.dataFolder));
        code = run.fail(error);
    } else {
        // The stored month is read only now, once the data folder is settled, as the settings
        // files can depend on it.
        run.monthLabel = month.isEmpty() ? settings::WorkingMonth.read(context.settingsFiles()) : month;
        run.monthCode = MonthCode(run.monthLabel);
        // Only a month typed by the user is refused here. A stored month that is empty or
        // unreadable still reaches the command with monthCode 0, so a command that needs a month
        // has to check it.
        if (!month.isEmpty() && run.monthCode == 0)
            code = run.fail(QStringLiteral("Luna incorecta: %1 (se asteapta LL.AAAA).").arg(month));
        else
            code = command->run(run, args);
    }
    out.flush();
    err.flush();
    // The global pointer is cleared while the context is still alive, so it never points at a
    // destroyed object.
    AppContext::setInstance(nullptr);
    return code;
}
