// Pieces every report shares: safe file and sheet names, one snapshot of the rows, output folders
// and files replaced only when whole.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace sql {
class Database;
}

namespace reports {

// A stored text (supplier, bank, locality, U.A.T. name) as a file or folder name: characters
// illegal on Windows or Linux (< > : " / \ | ? *) and control characters become "_"; trailing
// dots and blanks cut; empty, blank or dots-only gives "nespecificat".
QString SafeFileName(const QString& text);

// Sheet names of one workbook: at most 31 characters, none of [ ] : * ? / \, unique ignoring
// case (a repeat becomes "NAME (2)", "NAME (3)", cut to fit 31); empty or blank gives fallback.
class SheetNames {
public:
    QString take(const QString& text, const QString& fallback = QStringLiteral("nespecificata"));

private:
    QSet<QString> taken_; // case-folded
};

// One copy of the rows a report needs: one INSERT...SELECT into a work table in the temporary
// folder, so every annex is built from the same rows while other workstations save. RAII: the
// destructor detaches and deletes the work table.
//
// Every column of the SELECT must come straight from a table column (an alias is allowed): the
// copy takes that column's type and width. Expressions belong in the queries over the copy.
class ReportSnapshot {
public:
    ReportSnapshot(sql::Database& db, QString tempFolder);
    ~ReportSnapshot();
    ReportSnapshot(const ReportSnapshot&) = delete;
    ReportSnapshot& operator=(const ReportSnapshot&) = delete;
    [[nodiscard]] bool copy(const QString& selectSql, const QVariantList& params, QString* error);
    QString table() const; // the logical name to use in the report's queries
    QString path() const;  // the work table's file
    qint64 rowCount() const { return rows_; }

private:
    void drop();
    sql::Database& db_;
    QString tempFolder_;
    QString name_, path_;
    bool attached_ = false;
    qint64 rows_ = 0;
};

// An output folder (GAZ_AJPIS, GAZ_FURNIZORI, Gaz_Trezorerie...) built beside its target under a
// temporary name; commit() swaps it into place and only then removes the old one (the old one is
// put back if the swap fails). The destructor removes an unfinished build.
class OutputFolder {
public:
    explicit OutputFolder(QString target);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    [[nodiscard]] bool begin(QString* error); // creates the temporary folder beside target
    QString path() const;                     // where the report writes
    [[nodiscard]] bool commit(QString* error);
    QString target() const { return target_; }

private:
    QString target_;
    QString build_;
    bool committed_ = false;
};

// A single output file written beside its target and renamed into place when whole.
[[nodiscard]] bool WriteFileAtomically(const QString& target, const QByteArray& bytes, QString* error);

// New output files, each written beside its target under a temporary name. commit() first puts
// every file's data on disk (all of them together), then renames each over its target and syncs
// each folder once, so no file is ever seen half-written under its own name and many files cost
// about one wait for the disk. A file replaced is kept under a hidden name beside it until the new
// one is in place and then removed in the background (WaitForReplacedFiles). What is not
// committed is removed by the destructor.
class NewFiles {
public:
    NewFiles() = default;
    ~NewFiles();
    NewFiles(const NewFiles&) = delete;
    NewFiles& operator=(const NewFiles&) = delete;
    // A new empty file for target; its number for append(), -1 with a message.
    [[nodiscard]] int create(const QString& target, QString* error);
    // Adds bytes at the end of file `file`; the disk may start writing them at once.
    [[nodiscard]] bool append(int file, const char* data, qint64 size, QString* error);
    [[nodiscard]] bool append(int file, const QByteArray& bytes, QString* error) {
        return append(file, bytes.constData(), bytes.size(), error);
    }
    // Every target renamed into place goes into *renamed, also when a later one fails.
    [[nodiscard]] bool commit(QStringList* renamed, QString* error);

private:
    struct File {
        QString target, temp;
        int fd = -1;
        qint64 size = 0, started = 0; // bytes written, bytes whose writing to disk was started
        QByteArray bytes;             // where files are written whole at commit (Windows)
    };
    void discard();
    std::vector<File> files_;
};

// Waits until the files that NewFiles::commit replaced are removed from their hidden names.
void WaitForReplacedFiles();

// Copies a finished work file onto target the same way (the work file stays).
[[nodiscard]] bool CopyFileAtomically(const QString& source, const QString& target, QString* error);

} // namespace reports
