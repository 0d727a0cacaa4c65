// The command table of termiva-cli: each source file of the tool registers its commands here.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <initializer_list>
#include <vector>

class AppContext;

// What a command gets: the installed context (data folder, temporary folder of the tool's own,
// the database when the command needs the register), the working month, and the two streams.
struct CliRun {
    AppContext& context;
    QString monthLabel; // MM.YYYY: --month, else LUNA_LUCRU of the data folder
    int monthCode = 0;  // MonthCode(monthLabel); 0 when no month is set
    QTextStream& out;   // what the command wrote (UTF-8)
    QTextStream& err;   // one-line messages (UTF-8)

    // Prints the message on stderr and returns the exit code of a failure (1).
    int fail(const QString& message);
};

struct CliCommand {
    QString name;              // "backup"
    QString usage;             // "backup FILE.G21"
    QString summary;           // one line for --help
    bool needsRegister = true; // the database is opened and the three tables checked first
    std::function<int(CliRun&, const QStringList& args)> run; // exit code; args after the name
    bool readOnly = false; // changes nothing in the data folder (not even its lock file is made)
};

// A static CliRegistrar in a command file adds its commands to the table at load time.
struct CliRegistrar {
    CliRegistrar(std::initializer_list<CliCommand> commands);
};

const std::vector<CliCommand>& CliCommands();

// Option parsing for commands: "--name VALUE" pairs and positional arguments, in any order.
// Unknown options and missing values are errors with a Romanian message.
struct CliArgs {
    QStringList positional;
    QHash<QString, QString> options; // without the leading "--"
    bool parse(const QStringList& args, const QStringList& knownOptions, QString* error);
    QString option(const QString& name, const QString& fallback = {}) const {
        return options.value(name, fallback);
    }
};
