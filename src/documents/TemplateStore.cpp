// The table of embedded files and the routines that write them into the data and program folders.
#include "TemplateStore.h"

#include "ShippedTemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FileInUse.h"
#include "FileRoutines.h"
#include "Resources.h"
#include "TermivaResources.h"

namespace {

using P = TemplatePlace;

// Each row ties a resource, addressed by key and kind, to where it belongs on disk. For a
// DataFolder row the file column is the whole file name; for a WorkFile row it is only a stem,
// joined with the extension when a working copy is made. Keys must stay unique, because a lookup
// returns the first match. The ICO row and a DataFolder row for each name in kStartupOrder must
// exist, since ExtractMissingFiles dereferences those lookups without a null check.
const QList<EmbeddedFile> kFiles = {
    {"ANCHETA", "MODEL", "RTF", P::DataFolder, "ModelAncheta2.rtf", ""},
    {"CERERE", "MODEL", "RTF", P::DataFolder, "ModCerere.rtf", ""},
    {"CERERES", "MODEL", "RTF", P::DataFolder, "ModCerereS.rtf", ""},
    {"REFERAT", "MODEL", "RTF", P::DataFolder, "Referat.rtf", ""},
    {"STABILIRE", "MODEL", "RTF", P::DataFolder, "Stabilire.rtf", ""},
    {"MODIFICARE", "MODEL", "RTF", P::DataFolder, "Modificare.rtf", ""},
    {"INCETARE", "MODEL", "RTF", P::DataFolder, "Incetare.rtf", ""},
    {"RESPINGERE", "MODEL", "RTF", P::DataFolder, "Respingere.rtf", ""},
    {"STABILIREU", "MODEL", "XLS", P::DataFolder, "StabilireU.xls", ""},
    {"STAT", "MODEL", "XLS", P::DataFolder, "Stat.xls", ""},
    {"RAPBANCI", "MODEL", "XLS", P::DataFolder, "RapBanci.xls", ""},
    {"ANEXA14", "MODEL", "XLS", P::DataFolder, "Anexa14.xls", ""},
    {"ANEXA15", "MODEL", "XLS", P::DataFolder, "Anexa15.xls", ""},
    {"ANEXA16", "MODEL", "XLS", P::DataFolder, "Anexa16.xls", ""},
    {"ANEXA17", "MODEL", "XLS", P::DataFolder, "Anexa17.xls", ""},
    {"LISTAPERS", "MODEL", "XLS", P::WorkFile, "ListP", ".xls"},
    {"SITMEM", "MODEL", "XLS", P::WorkFile, "SitMem", ".xls"},
    {"CONTROL", "MODEL", "XLS", P::WorkFile, "CBPR", ".xls"},
    {"ANEXA2", "MODEL", "XLS", P::WorkFile, "RapFur", ".xls"},
    {"EONGAZ", "MODEL", "XLSX", P::WorkFile, "EON", ".xlsx"},
    {"MODELTRZ", "MODEL", "DBF", P::WorkFile, "", ""}, // written straight to the treasury file
    {"TREZANX2", "MODEL", "XLS", P::WorkFile, "Anx2", ".xls"},
    {"TREZANX3", "MODEL", "RTF", P::WorkFile, "Anx3", ".rtf"},
    {"AJPIS", "MODEL", "XLS", P::WorkFile, "AJPIS", ".xls"},
    {"ANEXA22", "MODEL", "XLS", P::WorkFile, "Anx22", ".xls"},
    {"ANEXA23", "MODEL", "XLS", P::WorkFile, "Anx23", ".xls"},
    {"ANEXA24", "MODEL", "XLS", P::WorkFile, "Anx24", ".xls"},
    {"ANEXA25", "MODEL", "XLS", P::WorkFile, "Anx25", ".xls"},
    {"ANEXA2BC", "MODEL", "XLS", P::WorkFile, "Anexa2BC", ".xls"},
    {"L226", "LEGE", "PDF", P::WorkFile, "Lege", ".pdf"},
    {"HG1073", "LEGE", "PDF", P::WorkFile, "Lege", ".pdf"},
    {"CEREREPDF", "LEGE", "PDF", P::WorkFile, "Lege", ".pdf"},
    {"ICO", "POZA", "ICO", P::ProgramFolder, "ico1.ico", ""},
    {"WINDLL", "SYS", "DLL", P::NoCounterpart, "bdeker32.dll", ""},
    {"COMF", "SYS", "DLL", P::NoCounterpart, "idapi32.dll", ""},
    {"UPDATE", "UPDATE", "EXE", P::Updater, "UpGrade", ""},
};

// The order in which the start-up writes the data-folder templates.
const char* const kStartupOrder[] = {
    "ModelAncheta2.rtf", "ModCerere.rtf", "ModCerereS.rtf", "Referat.rtf",    "Stat.xls",
    "Respingere.rtf",    "Stabilire.rtf", "StabilireU.xls", "Modificare.rtf", "Incetare.rtf",
    "Anexa14.xls",       "Anexa15.xls",   "Anexa16.xls",    "Anexa17.xls",    "RapBanci.xls",
};

// Only DataFolder rows can match, so "stat.xls" finds the STAT row while "ico1.ico" gives null.
// The pointer refers into kFiles, so callers must not free it.
const EmbeddedFile* entryForFile(const QString& file) {
    for (const EmbeddedFile& f : kFiles)
        if (f.place == P::DataFolder && file.compare(QLatin1String(f.file), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Writes one embedded file where none of that name stands; true when it is there afterwards.
bool writeIfMissing(const EmbeddedFile& f, const QString& folder) {
    // With an empty folder the target would become "/" plus the name, at the root of the file
    // system.
    if (folder.isEmpty()) return false;
    // The lookup ignores case, so an existing "stat.xls" counts as "Stat.xls" and no second copy
    // appears beside it on a case-sensitive file system.
    if (QFileInfo::exists(FileInFolder(folder, QString::fromLatin1(f.file)))) return true;
    const QString target = folder + u'/' + QString::fromLatin1(f.file);
    return WriteResourceFile(QString::fromLatin1(f.key), QString::fromLatin1(f.kind), target) &&
           QFileInfo::exists(target);
}

} // namespace

// kFiles is filled during static initialisation, so initialisers of globals in other source files
// must not rely on this list.
const QList<EmbeddedFile>& EmbeddedFiles() {
    return kFiles;
}

// Whole keys are compared without regard to case: "cerere" finds CERERE and never CERERES. An
// unknown key gives null.
const EmbeddedFile* FindEmbeddedFile(const QString& key) {
    for (const EmbeddedFile& f : kFiles)
        if (key.compare(QLatin1String(f.key), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

QStringList StartupTemplateFiles() {
    QStringList files;
    for (const char* f : kStartupOrder)
        files << QString::fromLatin1(f);
    return files;
}

// The last value of each row must equal the file name of a DataFolder row in kFiles, or
// RestoreTemplate answers NotWritten for it. The list is built on the first call and shared
// afterwards.
const QList<EditableTemplate>& EditableTemplates() {
    static const QList<EditableTemplate> list = {
        {"Model Cerere", "Forma completa", "Cerere completa", "ModCerere.rtf"},
        {"Model Cerere", "Forma prescurtata", "Cerere prescurtata", "ModCerereS.rtf"},
        {"", "Model Ancheta", "Ancheta", "ModelAncheta2.rtf"},
        {"", "Model Referat", "Referat", "Referat.rtf"},
        {"", "Stat de plata", "Stat de plata", "Stat.xls"},
        {"", "Model Dispozitie Unica Stabilire", "Dispozitie Stabilire Unica", "StabilireU.xls"},
        {"", "Model Dispozitie Separata Stabilire", "Dispozitie Stabilire", "Stabilire.rtf"},
        {"", "Model Dispozitie de Modificare", "Dispozitie Modificare", "Modificare.rtf"},
        {"", "Model Dispozitie de Incetare", "Dispozitie Incetare", "Incetare.rtf"},
        {"", "Model Dispozitie Respingere", "Dispozitie Respingere", "Respingere.rtf"},
        {"", "Model Raport Banci", "Raport Banci", "RapBanci.xls"},
    };
    return list;
}

// This runs repeatedly in one process: RestoreTemplate calls it and then reaches it again through
// ExtractMissingFiles, so the routine behind it has to tolerate repeats.
void InitTemplateResources() {
    InitTermivaResources();
}

// An exact match wins; otherwise the first file whose name differs only in case is taken. When
// nothing matches, the exact path is still returned, so callers must test for existence
// themselves.
QString FileInFolder(const QString& folder, const QString& name) {
    const QString exact = folder + u'/' + name;
    if (QFileInfo::exists(exact)) return exact;
    const QStringList present = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& n : present)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return folder + u'/' + n;
    return exact;
}

bool ExtractMissingFiles(const QString& programFolder, const QString& dataFolder) {
    InitTemplateResources();
    bool ok = writeIfMissing(*FindEmbeddedFile(QStringLiteral("ICO")), programFolder);
    // The write stands before "&& ok" so that one failure does not stop the remaining templates;
    // the result is true only if all of them and the icon are in place.
    for (const char* file : kStartupOrder)
        ok = writeIfMissing(*entryForFile(QString::fromLatin1(file)), dataFolder) && ok;
    return ok;
}

// Renews only templates already on disk; a missing one is skipped, as creating it is the job of
// ExtractMissingFiles. The returned names use the table's spelling, even where the file on disk
// differs in case.
QStringList RenewShippedTemplates(const QString& dataFolder) {
    InitTemplateResources();
    QStringList renewed;
    for (const EmbeddedFile& e : EmbeddedFiles()) {
        if (e.place != P::DataFolder) continue;
        const QString path = FileInFolder(dataFolder, QString::fromLatin1(e.file));
        const QString resource =
            QStringLiteral(":/res/%1/%2").arg(QLatin1String(e.key), QLatin1String(e.kind));
        QFile current(resource), own(path);
        if (!own.exists() || !current.open(QIODevice::ReadOnly) || !own.open(QIODevice::ReadOnly)) continue;
        // Comparing sizes first avoids reading both files when they differ in length. Identical
        // content needs no renewal and is not reported.
        if (own.size() == current.size() && own.readAll() == current.readAll()) continue;
        // Our own handle must be closed before the in-use test and the replacement, because on
        // Windows an open handle can block replacing a file.
        own.close();
        // A differing file is replaced only if it is recognised as a shipped copy; anything else
        // stays as it is.
        if (!IsShippedTemplateCopy(path) || IsFileInUse(path)) continue;
        if (ReplaceWithResource(path, resource)) renewed << QString::fromLatin1(e.file);
    }
    return renewed;
}

RestoreResult RestoreTemplate(const QString& programFolder, const QString& dataFolder, const QString& file) {
    InitTemplateResources();
    const EmbeddedFile* entry = entryForFile(file);
    // The resource is checked before the deletion below, so a name without a replacement never
    // costs the user the existing file.
    if (!entry || !HasResourceFile(QString::fromLatin1(entry->key), QString::fromLatin1(entry->kind)))
        return RestoreResult::NotWritten;
    // The old file has to go first, since ExtractMissingFiles writes only where no file of that
    // name stands. As a side effect, that call also puts back other missing templates and the
    // icon.
    if (!DeleteUnlessInUse(FileInFolder(dataFolder, file))) return RestoreResult::InUse;
    // The file on disk afterwards is the answer, whatever the other files did.
    (void)ExtractMissingFiles(programFolder, dataFolder);
    return QFileInfo::exists(FileInFolder(dataFolder, file)) ? RestoreResult::Restored
                                                             : RestoreResult::NotWritten;
}

// Returns the path of the written copy, or an empty string if the key is unknown, the row is not a
// WorkFile, no path could be formed or the write failed.
QString WriteTemplateWorkFile(const QString& tempFolder, const QString& key) {
    const EmbeddedFile* entry = FindEmbeddedFile(key);
    // The last test refuses rows with an empty stem, such as MODELTRZ, which have no working name
    // to build from.
    if (!entry || entry->place != P::WorkFile || !*entry->file) return {};
    InitTemplateResources();
    // For SITMEM the stem "SitMem" and the extension ".xls" are passed on; WorkFileName decides
    // the final name within the folder.
    const QString path =
        WorkFileName(tempFolder, QString::fromLatin1(entry->file), QString::fromLatin1(entry->ext));
    if (path.isEmpty() ||
        !WriteResourceFile(QString::fromLatin1(entry->key), QString::fromLatin1(entry->kind), path))
        return {};
    return path;
}
