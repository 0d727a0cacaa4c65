// The ANAF F2201 files: the adults of the working month's households, 500 rows a file, F2201_<n>.xml.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace sql {
class Database;
}

namespace f2201 {

// One row of the people work table: an applicant or a member, with the application's number and date.
struct Person {
    QString name;
    QString cnp;
    qint64 applicationNumber = 0;
    QDate applicationDate;
};

// Every applicant and every member of the month's applications that are not "RESPINS" nor
// "INCETAT", read distinct over name, code, number and date in one statement, ordered by the
// application number and the name. tempFolder is not used (the rows need no work table). False
// with a message on a database error.
[[nodiscard]] bool ReadPeople(sql::Database& db, const QString& tempFolder, int monthCode,
                              std::vector<Person>* people, QString* error);

// Adult: born strictly before today minus 216 months; a code with no readable birth date counts
// as adult (someone whose 18th birthday is today is not).
[[nodiscard]] bool IsAdult(const QString& cnp, const QDate& today);

// The request number base of an export started at `now`: the whole part of (N - 2017) x 10^7,
// N the day number since 30.12.1899 with the time as its fraction. File k gets base + k.
qint64 RequestBase(const QDateTime& now);

// How many files `rows` people make: a new file begins before each position that is a multiple
// of 501 (file 1: rows 1-500, file 2: 501-1001, file 3: 1002-1502, ...).
int FileCount(qsizetype rows);

// The value of xsi:schemaLocation for a target folder.
QString SchemaLocation(const QString& folder);

// The documents, in file order: only the adults of each file's rows are written into it.
std::vector<QByteArray> BuildDocuments(const std::vector<Person>& people, const QString& folder,
                                       const QString& fiscalCode, const QDateTime& now);

// "F2201_<n>.xml" files in folder with n > keep: left by an earlier, larger export.
QStringList StaleFiles(const QString& folder, int keep);

// Writes document k as folder/F2201_<k>.xml: every file beside its target first, all of them on
// disk, then each renamed over its target and the folder synced once (reports::NewFiles). The
// paths renamed into place go into *written, also when a later rename fails.
[[nodiscard]] bool WriteDocuments(const QString& folder, const std::vector<QByteArray>& documents,
                                  QStringList* written, QString* error);

inline constexpr const char* kEmptyTitle = "F 2201";
inline constexpr const char* kDoneTitle = "ANAF F2201";
inline constexpr const char* kFolderPrompt = "Alegeti directorul unde punem Raportul";
inline constexpr const char* kProgress = "Generez XML-ul...";
QString NoPeopleText(); // "\rNu aveti nicio persoana pe luna curenta!"
QString DoneText();     // "\rXML a fost creat!\rIncarcati-l in DuckIntegrator!"
QString StaleQuestion(const QStringList& files);

} // namespace f2201
