// The ANPIS export: the working month's applications, households and aid as Date_<fiscal code>v2.xml.
#pragma once

#include <QByteArray>
#include <QString>

namespace sql {
class Database;
}

namespace anpis {

// What the export takes from the administration form and the main window.
struct Request {
    QString county;      // JudetC
    QString fiscalCode;  // CodFiscal
    QString uatName;     // Localit
    QString monthLabel;  // MM.YYYY
    int firstAmount = 0; // Cu1 of the entitlement table, whole lei
};

enum class Status { Written, NoApplications, ZeroFirstAmount, Failed };

struct Result {
    Status status = Status::Failed;
    QString path; // the file written
    int applications = 0;
    QString message; // what went wrong, for Failed
};

// "Date_" + fiscal code + "v2.xml"; characters a file name cannot hold become "_".
QString FileNameFor(const QString& fiscalCode);

// The document for the request's month: every application not "RESPINS" nor "INCETAT", in
// registration-number order, with its members. NoApplications when there is none; nothing is
// read when the first amount is 0 (the compensation percentages would divide by it).
[[nodiscard]] Status BuildDocument(sql::Database& db, const Request& request, QByteArray* xml,
                                   int* applications, QString* error);

// Builds the document and writes it to folder/FileNameFor(fiscal code): written beside the target
// and renamed over it only when whole, so an existing file is replaced whole or not at all.
[[nodiscard]] Result Export(sql::Database& db, const Request& request, const QString& folder);

// The program's texts for this export.
inline constexpr const char* kAskTitle = "Extragere date ANPIS-XML";
inline constexpr const char* kErrorTitle = "Export ANPIS";
inline constexpr const char* kDoneTitle = "Export Date ANPIS";
inline constexpr const char* kFolderPrompt = "Alegeti directorul unde punem XML-ul";
inline constexpr const char* kProgress = "Generez XML-ul...";
QString
ExistsQuestion(const QString& fiscalCode); // "\r Fisierul Date_...v2.xml exista!\rDoriti sa-l inlocuim?"
QString NoApplicationsText();              // "\rNu aveti nicio cerere aprobata!"
QString ZeroFirstAmountText();
QString DoneText(const QString& fiscalCode); // "\rXML-ul a fost creat: Date_...v2.xml\rTrimiteti-l la ANPIS!"

} // namespace anpis
