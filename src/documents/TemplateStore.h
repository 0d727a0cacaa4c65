// The template store: every embedded template and support file, and writing them out to disk.
#pragma once

#include <QList>
#include <QString>

// Where an embedded file goes.
enum class TemplatePlace {
    DataFolder,    // editable or start-up template kept in the data folder
    WorkFile,      // written afresh to WorkFileName(stem, ext) before each use
    ProgramFolder, // support file beside the executable
    NoCounterpart, // belongs to another platform's database engine: never written here
    Updater,       // the updater program, written by the update hand-over
};

struct EmbeddedFile {
    const char* key;    // resource type, e.g. "REFERAT"
    const char* kind;   // resource name, e.g. "MODEL"
    const char* format; // "RTF", "XLS", "XLSX", "DBF", "PDF", "ICO", "DLL", "EXE"
    TemplatePlace place;
    const char* file; // file name (data or program folder) or work-file stem
    const char* ext;  // work-file extension, with its dot; empty otherwise
};

// The whole table, in the order the program documents it.
const QList<EmbeddedFile>& EmbeddedFiles();
// The entry of a key (case-insensitive); nullptr for an unknown key.
const EmbeddedFile* FindEmbeddedFile(const QString& key);

// The start-up templates of the data folder, in the order ExtractMissingFiles writes them.
QStringList StartupTemplateFiles();

// The eleven templates the administration form lets the user edit and restore.
struct EditableTemplate {
    QString menuGroup;   // "Model Cerere" for the two application forms, else empty
    QString menuText;    // the entry's text
    QString description; // used in the messages
    QString file;        // file in the data folder
};
const QList<EditableTemplate>& EditableTemplates();

// Makes sure the program's embedded files are registered (static builds drop them otherwise).
void InitTemplateResources();

// The file of that name in folder, whatever the letter case of the one on disk (a network share
// may hold "REFERAT.RTF"); folder/name when there is none.
QString FileInFolder(const QString& folder, const QString& name);

// Writes every missing start-up file: the icon into programFolder, then the fifteen templates
// into dataFolder in their fixed order. An existing file, edited or not, is never touched.
// Returns false when a missing file could not be written (folder not writable).
[[nodiscard]] bool ExtractMissingFiles(const QString& programFolder, const QString& dataFolder);

// Renews every data-folder template that is an unedited copy of an older version this program
// shipped (its bytes match a listed hash) with the version the program carries now. A template the
// office edited, one open in another program and one already current are not touched. Returns
// the names of the files renewed.
[[nodiscard]] QStringList RenewShippedTemplates(const QString& dataFolder);

// Puts the embedded version of a data-folder template back: deletes the user's copy, then runs
// ExtractMissingFiles. The user's copy stays untouched when it is open in another program (or
// cannot be deleted), and when the program carries no embedded version to put in its place.
enum class RestoreResult { Restored, InUse, NotWritten };
[[nodiscard]] RestoreResult RestoreTemplate(const QString& programFolder, const QString& dataFolder,
                                            const QString& file);

// A per-use template written to a fresh work file (WorkFileName of its stem and extension under
// tempFolder); empty when the key has no work file or it cannot be written.
[[nodiscard]] QString WriteTemplateWorkFile(const QString& tempFolder, const QString& key);
