// dbfsql: runs one SQL statement over a folder of dBASE tables (CSV out) and small table maintenance.
#include "Database.h"
#include "DbfFormat.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

// Handles one command per run: main looks at the first argument and either calls one table
// function on a dBASE file or, when it is no option, treats it as a folder and runs one SQL
// statement there. Results go to stdout, while notices and errors go to stderr so that they do not
// mix with the CSV. The exit code is 0 on success, 1 when the work failed and 2 when the arguments
// do not fit this usage text.
const char* kUsage =
    "Folosire:\n"
    "  dbfsql DOSAR \"SQL\" [PARAMETRU...]     ruleaza instructiunea; randurile ies in CSV\n"
    "  dbfsql --info FISIER                    versiune, pagina de cod, inregistrari, coloane\n"
    "  dbfsql --create FISIER \"NUME CHAR(32), N DECIMAL(10,2), D DATE\"\n"
    "  dbfsql --pack FISIER\n"
    "  dbfsql --repair FISIER                  numarul de inregistrari din antet dupa fisier (pastreaza o "
    "copie)\n"
    "  dbfsql --add-columns FISIER \"COL CHAR(10), ...\"\n"
    "  dbfsql --drop-columns FISIER \"A,B\"\n"
    "  dbfsql --set-width FISIER COLOANA LATIME\n";

// Returns 1 so that callers can report and leave in one statement; simplified folds line breaks,
// keeping the message on one line.
int failWith(const QString& message) {
    std::fprintf(stderr, "dbfsql: %s\n", message.simplified().toUtf8().constData());
    return 1;
}

void out(const QString& s) {
    const QByteArray b = s.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

QString csvField(const QVariant& v) {
    // A null gives an empty field. Fifteen significant digits keep a double readable: 0.1 + 0.2
    // prints as 0.3 and not 0.30000000000000004.
    if (v.isNull()) return QString();
    QString s =
        v.metaType().id() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added, or the outer pair would be
        // doubled too: a"b becomes "a""b".
        s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        s = QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}

QString typeText(const dbf::FieldDef& f) {
    const char t = char(f.type);
    // These two types show their decimals, as in N(10,2); other fields show the width alone, as in
    // C(32).
    if (f.type == dbf::FieldType::Numeric || f.type == dbf::FieldType::Float)
        return QStringLiteral("%1(%2,%3)").arg(QLatin1Char(t)).arg(f.width).arg(f.decimals);
    return QStringLiteral("%1(%2)").arg(QLatin1Char(t)).arg(f.width);
}

int info(const QString& path) {
    QString err;
    auto file = dbf::DbfFile::open(path, false, &err);
    if (!file) return failWith(err);
    const auto& h = file->header();
    out(QStringLiteral("Fisier: %1\n").arg(QFileInfo(path).absoluteFilePath()));
    out(QStringLiteral("Versiune: 0x%1\n").arg(h.version, 2, 16, QLatin1Char('0')));
    out(QStringLiteral("Pagina de cod: %1 (0x%2)\n")
            .arg(QString::fromLatin1(h.codecName))
            .arg(h.languageDriver, 2, 16, QLatin1Char('0')));
    out(QStringLiteral("Inregistrari: %1\n").arg(h.recordCount));
    out(QStringLiteral("Coloane: %1\n").arg(h.fields.size()));
    for (const auto& f : h.fields)
        out(QStringLiteral("  %1 %2\n").arg(QString::fromLatin1(f.name), typeText(f)));
    return 0;
}

int runSql(const QString& folder, const QString& sqlText, const QStringList& params) {
    sql::Database db;
    QString err;
    QStringList skipped;
    if (!QFileInfo(folder).isDir()) return failWith(QStringLiteral("Dosarul %1 nu exista").arg(folder));
    (void)db.open(folder, &err, &skipped); // the tables that could be attached are used
    for (const QString& s : skipped)
        std::fprintf(stderr, "dbfsql: omis %s\n", s.simplified().toUtf8().constData());
    for (const QString& n : db.tableNames()) {
        const QString file = QFileInfo(db.tablePath(n)).fileName();
        // A table can be known under a name other than its file's, and the SQL has to use the
        // table name, so a difference is printed, letter case included.
        if (QFileInfo(file).completeBaseName() != n)
            std::fprintf(stderr, "dbfsql: %s este tabela %s\n", file.toUtf8().constData(),
                         n.toUtf8().constData());
    }
    sql::Query q(db, sqlText);
    // Parameters are numbered from 1 and bound as text, so the first PARAMETRU after the SQL fills
    // position 1.
    for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params[i]);
    if (!q.exec(&err)) return failWith(err);
    const int n = q.columnCount();
    if (n > 0) {
        QStringList header;
        for (int i = 0; i < n; ++i)
            header << csvField(q.columnName(i));
        out(header.join(QLatin1Char(',')) + QLatin1Char('\n'));
    }
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < n; ++i)
            row << csvField(q.value(i));
        out(row.join(QLatin1Char(',')) + QLatin1Char('\n'));
    }
    // The loop ends both after the last row and on an error, so the error text decides. Rows
    // before the error are already on stdout, which makes the exit code the sign of a complete
    // result.
    if (!q.lastError().isEmpty()) return failWith(q.lastError());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString cmd = args[0];
    QString err;
    // n counts the command itself: --info FISIER is 2. A surplus argument is refused like a
    // missing one.
    auto need = [&](int n) {
        if (args.size() == n) return true;
        std::fputs(kUsage, stderr);
        return false;
    };
    if (cmd == QLatin1String("--info")) return need(2) ? info(args[1]) : 2;
    if (cmd == QLatin1String("--create") || cmd == QLatin1String("--add-columns")) {
        if (!need(3)) return 2;
        QList<dbf::FieldSpec> specs;
        if (!dbf::parseColumnSpecs(args[2], &specs, &err)) return failWith(err);
        const bool ok = cmd == QLatin1String("--create") ? dbf::createTable(args[1], specs, &err)
                                                         : dbf::addColumns(args[1], specs, &err);
        return ok ? 0 : failWith(err);
    }
    if (cmd == QLatin1String("--pack")) {
        if (!need(2)) return 2;
        return dbf::packTable(args[1], &err) ? 0 : failWith(err);
    }
    if (cmd == QLatin1String("--repair")) {
        if (!need(2)) return 2;
        QString backup;
        if (!dbf::repairRecordCount(args[1], &backup, &err)) return failWith(err);
        // An empty backup path is how repairRecordCount reports a table that needed no repair.
        if (backup.isEmpty())
            out(QStringLiteral("Tabela %1 nu are nevoie de reparare.\n").arg(args[1]));
        else
            out(QStringLiteral("Tabela %1 a fost reparata; copia de dinainte: %2\n").arg(args[1], backup));
        return 0;
    }
    if (cmd == QLatin1String("--drop-columns")) {
        if (!need(3)) return 2;
        QStringList cols;
        for (const QString& c : args[2].split(QLatin1Char(','), Qt::SkipEmptyParts))
            cols << c.trimmed();
        if (cols.isEmpty()) return failWith(QStringLiteral("Nu s-a dat nicio coloana de sters"));
        return dbf::dropColumns(args[1], cols, &err) ? 0 : failWith(err);
    }
    if (cmd == QLatin1String("--set-width")) {
        if (!need(4)) return 2;
        bool ok = false;
        const int width = args[3].toInt(&ok);
        // toInt clears ok for text such as 10x; zero and negative widths are refused here too,
        // before setColumnWidth gets the table.
        if (!ok || width <= 0)
            return failWith(QStringLiteral("Latimea \"%1\" nu este un numar pozitiv").arg(args[3]));
        return dbf::setColumnWidth(args[1], args[2], width, &err) ? 0 : failWith(err);
    }
    // An unknown option stops here instead of being taken for a folder name; a folder that really
    // starts with -- can be given as ./--name.
    if (cmd.startsWith(QLatin1String("--"))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (args.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return runSql(args[0], args[1], args.mid(2));
}
