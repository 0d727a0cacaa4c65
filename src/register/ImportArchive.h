// The import of the VMG (".416") and ASF (".as2") registers' archives into the working month.
#pragma once

#include <QString>

#include <functional>

class AppContext;

enum class ImportSource { Vmg, Asf };

struct ImportProgress {
    std::function<void(const QString& caption)> phase; // "Desfac baza de date...", "Preluare date..."
    std::function<void(int maximum)> maximum;          // the bar's maximum for the rows
    std::function<void()> step;                        // every 10th row
};

struct ImportResult {
    bool ok = false;
    QString title;           // of the message to show ("Import din Legea 416" on success)
    QString message;         // with its "\r" line breaks
    QString detail;          // what the engine or the reader said, when it failed
    qint64 applications = 0; // rows written
    qint64 members = 0;
    qint64 removed = 0; // applications of the month that carried the flag before
};

// The open-dialog texts of each source.
QString ImportDialogTitle(ImportSource source);  // "Alegeti o Salvare L416"
QString ImportDialogFilter(ImportSource source); // "Salvare L416 (*.416)"

// Unpacks the archive into a fresh NewTempDir ("VMG" / "ASF", removed at the end), reads the
// approved (VMG) or active (ASF) gas-heated files with their members (ASF: those of the latest
// inquiry) in the order of request number, date and file, and replaces in month `monthCode`
// every application that carries the source's flag (L416 / ASF = "X") by the imported ones:
// new rows first, then the flagged rows of the month that are not new, with their members, in
// one transaction (an error leaves the register as it was; a second workstation importing at
// once waits and then replaces the first's rows). The removed applications' stored documents go
// after the commit. The source tables are attached under fixed names and every value is bound.
// Everything is done on the context: its temporary folder, database, counters, data folder and log.
ImportResult ImportFromArchive(AppContext& context, ImportSource source, const QString& archive,
                               int monthCode, const ImportProgress& progress = {});

// The role of a member from the source's kinship code: 1 beneficiar, 2/3 partener, 4 copil, else adult.
QString KinshipRole(int code);
// The address from its parts: "str.", " nr.", " bl.", " sc.", " et.", " ap." before each part that
// is not empty, cleaned and in capitals.
QString ImportAddress(const QString& street, const QString& number, const QString& block,
                      const QString& staircase, const QString& floor, const QString& apartment);
