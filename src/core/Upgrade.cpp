// The version-keyed upgrade of a data folder: template refreshes and Cereri layout changes.
#include "Upgrade.h"

#include "AppContext.h"
#include "Database.h"
#include "DbfFormat.h"
#include "Settings.h"
#include "ShippedTemplates.h"
#include "Tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace {

struct Layout {
    bool ok = false;
    QString error;
    QHash<QString, int> widths; // upper-case column name -> width
    bool has(const char* c) const { return widths.contains(QString::fromLatin1(c)); }
    int width(const char* c) const { return widths.value(QString::fromLatin1(c), 0); }
};

QString cereriPath(AppContext& c) {
    sql::Database& db = c.db();
    if (db.hasTable(QStringLiteral("Cereri"))) return db.tablePath(QStringLiteral("Cereri"));
    return c.dataFolder + QStringLiteral("/Cereri.dbf");
}

Layout readLayout(const QString& path) {
    Layout l;
    auto file = dbf::DbfFile::open(path, false, &l.error);
    if (!file) return l;
    for (const dbf::FieldDef& f : file->header().fields)
        l.widths.insert(QString::fromLatin1(f.name).toUpper(), f.width);
    l.ok = true;
    return l;
}

// Replaces the named templates of the data folder (whatever their letter case) by the embedded
// ones: each is deleted and the missing embedded files are written again. A copy the program
// shipped unedited simply goes. One the office edited is first kept as <name>.bak beside it; and
// when the stored version was lost (0) nothing says the folder is old, so an edited copy is then
// left as it is.
void refresh(const QString& folder, const QStringList& files, const ExtractMissingFilesFn& extract,
             bool versionKnown) {
    const QStringList present = QDir(folder).entryList(QDir::Files);
    for (const QString& want : files)
        for (const QString& n : present) {
            if (n.compare(want, Qt::CaseInsensitive) != 0) continue;
            const QString path = folder + u'/' + n;
            if (IsShippedTemplateCopy(path)) {
                QFile::remove(path);
                continue;
            }
            if (!versionKnown) continue;
            const QString bak = path + QStringLiteral(".bak");
            QFile::remove(bak);
            // Without its copy the edited template stays where it is.
            if (QFile::copy(path, bak)) QFile::remove(path);
        }
    if (extract) extract();
}

// Widens a column to width; a column already as wide or wider is left alone, so an upgrade
// never cuts stored values. Failures are ignored: the test runs again at the next start.
void widen(AppContext& context, const QString& path, const char* column, int width) {
    const Layout now = readLayout(path);
    if (!now.ok || !now.has(column) || now.width(column) >= width) return;
    // A table held by another workstation keeps its old width, which still holds every stored
    // value; the width is checked again at the next start.
    QString ignored;
    (void)SetColumnWidth(context, QStringLiteral("Cereri"), QString::fromLatin1(column), width, &ignored);
}

} // namespace

bool UpgradeDataFolder(AppContext& context, const ExtractMissingFilesFn& extractMissingFiles,
                       QList<int>* stepsRun, QString* error) {
    const QString folder = context.dataFolder;
    const settings::Files files = context.settingsFiles();
    const auto version = qint64(std::llround(settings::DataVersion.read(files) * 10000));
    if (!settings::DataVersion.write(files, kProgramVersion, error)) return false;
    const auto before = [&](int v) { return version < v; }; // versions in ten-thousandths

    const QString path = cereriPath(context);
    const Layout start = readLayout(path);
    if (!start.ok) {
        if (error) *error = start.error;
        return false;
    }
    const bool hasModPlata = start.has("MODPLATA");
    const bool lacksTitG = !start.has("TITG");
    const bool hasTitular = start.has("TITULAR");
    const bool narrowStatut = start.width("STATUT") < 10;
    const bool narrowCodClE = start.width("CODCLE") < 40;
    const bool lacksCont = !start.has("CONT");

    sql::Database& db = context.db();
    auto ran = [&](int step) {
        if (stepsRun) stepsRun->append(step);
    };
    auto exec = [&](const QString& statement) { return db.exec(statement, {}, error); };
    // Adds the columns of specs that Cereri lacks, in one statement.
    auto addMissing = [&](const QList<QPair<const char*, const char*>>& specs) {
        const Layout now = readLayout(path);
        QStringList parts;
        for (const auto& [name, type] : specs)
            if (!now.has(name))
                parts
                    << QStringLiteral("ADD %1 %2").arg(QString::fromLatin1(name), QString::fromLatin1(type));
        return parts.isEmpty() ||
               exec(QStringLiteral("ALTER TABLE Cereri ") + parts.join(QStringLiteral(", ")));
    };
    const char* const codeColumns[] = {"CODCLG", "PODG", "CODCLE", "PODE", "CODCLT"};

    if (before(10064)) {
        refresh(folder, {QStringLiteral("ModCerere.rtf")}, extractMissingFiles, version > 0);
        ran(1);
    }
    if (before(10003)) {
        refresh(folder, {QStringLiteral("Stat.xls")}, extractMissingFiles, version > 0);
        ran(2);
    }
    if (before(10044)) {
        refresh(folder, {QStringLiteral("ModelAncheta2.rtf")}, extractMissingFiles, version > 0);
        ran(3);
    }
    if (before(10049)) {
        refresh(folder, {QStringLiteral("Anexa15.xls"), QStringLiteral("Anexa16.xls")}, extractMissingFiles,
                version > 0);
        ran(4);
    }
    if (before(10004)) {
        for (const char* col : codeColumns)
            widen(context, path, col, 20);
        if (!exec(QStringLiteral("UPDATE Cereri SET SUMAE=30\nWHERE SUMAE=70\nAND SUMAL+SUMAG+SUMAT>0")))
            return false;
        ran(5);
    }
    if (hasModPlata) {
        // The names are copied before MODPLATA goes, so a run cut short here repeats the step.
        if (!addMissing({{"SUBSEMN", "CHAR(32)"}})) return false;
        if (readLayout(path).has("TITULAR") &&
            !exec(
                QStringLiteral("UPDATE Cereri SET SUBSEMN=TITULAR WHERE (SUBSEMN='') OR (SUBSEMN IS NULL)")))
            return false;
        if (!exec(QStringLiteral("ALTER TABLE Cereri DROP MODPLATA"))) return false;
        ran(6);
    }
    if (lacksTitG) {
        if (!addMissing({{"TITG", "CHAR(32)"},
                         {"CNPG", "CHAR(13)"},
                         {"TITE", "CHAR(32)"},
                         {"CNPE", "CHAR(13)"},
                         {"TITT", "CHAR(32)"},
                         {"CNPT", "CHAR(13)"}}))
            return false;
        ran(7);
    }
    if (hasTitular) {
        if (!exec(QStringLiteral(
                "UPDATE Cereri SET TITG=TITULAR, CNPG=CNP\nWHERE (TITG='') OR (TITG IS NULL)")))
            return false;
        if (!exec(QStringLiteral("ALTER TABLE Cereri DROP TITULAR"))) return false;
        ran(8);
    }
    if (before(10019)) {
        refresh(folder, {QStringLiteral("Referat.rtf")}, extractMissingFiles, version > 0);
        ran(9);
    }
    if (before(10021)) {
        refresh(folder,
                {QStringLiteral("Anexa14.xls"), QStringLiteral("Anexa15.xls"), QStringLiteral("Anexa16.xls"),
                 QStringLiteral("Anexa17.xls")},
                extractMissingFiles, version > 0);
        ran(10);
    }
    if (narrowStatut) {
        widen(context, path, "STATUT", 10);
        ran(11);
    }
    if (narrowCodClE) {
        for (const char* col : codeColumns)
            widen(context, path, col, 40);
        ran(12);
    }
    if (lacksCont) {
        if (!addMissing({{"CONT", "CHAR(24)"}, {"BANCA", "CHAR(80)"}})) return false;
        ran(13);
    }
    return true;
}
