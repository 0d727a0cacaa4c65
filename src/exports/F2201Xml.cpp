// Reads the month's people, picks the adults and writes them into the F2201 files with their request numbers.
#include "F2201Xml.h"

#include "Database.h"
#include "ReportKit.h"
#include "Validators.h"
#include "XmlOut.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace f2201 {

namespace {

// Turns one month's applicants and household members into numbered F2201 XML documents. ReadPeople
// fills the list, BuildDocuments filters it by age and cuts it into documents held in memory, and
// WriteDocuments puts them on disk as F2201_1.xml, F2201_2.xml and so on. StaleFiles then finds
// higher-numbered files in the same folder, and StaleQuestion words the prompt about them. The
// split size is shared by FileCount and BuildDocuments, which must agree on where a new document
// begins.
constexpr qsizetype kSplit = 501;
const char* const kNamespace = "mfp:anaf:dgti:primarii:formulare:v1";

} // namespace

bool IsAdult(const QString& cnp, const QDate& today) {
    // No readable birth date gives a date of 1899 or 1900, long before the limit.
    return CnpBirthDate(cnp) < today.addMonths(-216);
}

// Days are counted from 30.12.1899, so 01.01.2024 is 45292 and noon that day gives 43275 x 10^7 +
// 5000000 = 432755000000. That is beyond 32 bits, hence qint64. One unit lasts 8.64 ms.
qint64 RequestBase(const QDateTime& now) {
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    const qint64 ms = now.time().msecsSinceStartOfDay();
    // (days + ms / 86 400 000 - 2017) x 10^7, whole part, in integers: ms x 10^7 / 86 400 000 = ms x 100 /
    // 864.
    const qint64 scaled = (days - 2017) * 10000000 * 864 + ms * 100;
    return scaled / 864; // toward zero: the whole part
}

// Takes the count of all rows read, minors included, because BuildDocuments splits by list
// position. 500 rows give 1 file, 501 give 2 and 1002 give 3; zero rows still give 1.
int FileCount(qsizetype rows) {
    return int(rows / kSplit) + 1;
}

// xsi:schemaLocation is a pair, the namespace and then the place of its schema, separated by a
// space.
QString SchemaLocation(const QString& folder) {
#ifdef Q_OS_WIN
    const QString where = QStringLiteral("file:/") + QDir::toNativeSeparators(folder);
#else
    const QString where = QStringLiteral("file:") + QDir::cleanPath(QDir(folder).absolutePath());
#endif
    return QString::fromLatin1(kNamespace) + QStringLiteral(" ") + where + QStringLiteral("/F2201_1.xsd");
}

// The GROUP BY over all four columns drops repeats, such as an applicant also listed as a member
// under the same name and CNP. Rows with a null STATUT fail the <> tests and are left out.
bool ReadPeople(sql::Database& db, const QString& tempFolder, int monthCode, std::vector<Person>* out,
                QString* error) {
    Q_UNUSED(tempFolder);
    // The applicants, then the members of the same applications, read in one statement, so an
    // application saved meanwhile is in it wholly or not at all.
    sql::Query q(
        db, QStringLiteral("SELECT TITULAR, CNP, NR_CERE, DATACERE FROM ("
                           "SELECT SUBSEMN AS TITULAR, CNP, NR_CERE, DATACERE FROM Cereri "
                           "WHERE LUNACRT=?1 AND STATUT<>'RESPINS' AND STATUT<>'INCETAT' "
                           "UNION ALL SELECT B.TITULAR, B.CNP, A.NR_CERE, A.DATACERE "
                           "FROM Cereri A JOIN Oameni B ON B.NRCRT=A.NRCRT "
                           "WHERE A.LUNACRT=?1 AND A.STATUT<>'RESPINS' AND A.STATUT<>'INCETAT') "
                           "GROUP BY TITULAR, CNP, NR_CERE, DATACERE ORDER BY NR_CERE, TITULAR COLLATE RO"));
    // One bind serves both halves of the union, since each refers to ?1.
    q.bind(1, monthCode);
    if (!q.exec(error)) return false;
    out->clear();
    while (q.next())
        out->push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                        xmlout::DateOf(q.value(3))});
    // The loop also ends when a read fails, so the error is checked afterwards. In that case out
    // already holds the rows read so far, and callers must go by the return value.
    if (!q.lastError().isEmpty()) {
        if (error) *error = q.lastError();
        return false;
    }
    return true;
}

// The single now supplies the request numbers, the creation stamp and the age limit, so all
// documents of one export agree. An empty list still yields one document with only its root
// element.
std::vector<QByteArray> BuildDocuments(const std::vector<Person>& people, const QString& folder,
                                       const QString& fiscalCode, const QDateTime& now) {
    const qint64 base = RequestBase(now);
    const QString created = now.toString(QStringLiteral("yyyyMMddHHmm"));
    const QString schema = SchemaLocation(folder);
    const QDate today = now.date();
    std::vector<QByteArray> documents;
    QByteArray out;
    xmlout::Writer* w = nullptr;
    std::unique_ptr<xmlout::Writer> holder;
    const auto begin = [&] {
        out.clear();
        holder = std::make_unique<xmlout::Writer>(out);
        w = holder.get();
        w->declaration(R"(<?xml version="1.0" encoding="utf-8"?>)");
        w->start("F2201");
        w->attr("xmlns", QString::fromLatin1(kNamespace));
        w->attr("xmlns:xsi", QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
        w->attr("xsi:schemaLocation", schema);
        // The number of documents already saved makes the ids consecutive: base + 1 for the first,
        // base + 2 for the second.
        w->attr("Req_id", base + qint64(documents.size()) + 1);
        w->attr("Cui_primarie", fiscalCode);
        w->attr("Data_creare_mesaj", created);
    };
    const auto save = [&] {
        w->finish();
        // The buffer is reused by the next begin, so the list keeps its own copy, taken after
        // finish.
        documents.push_back(out);
    };
    begin();
    for (qsizetype i = 0; i < qsizetype(people.size()); ++i) {
        const qsizetype position = i + 1;
        // Positions count everyone, before the age test. The first document covers positions 1 to
        // 500, the second 501 to 1001, and the person at the boundary goes into the new one.
        if (position % kSplit == 0) {
            save();
            begin();
        }
        const Person& p = people[size_t(i)];
        if (!IsAdult(p.cnp, today)) continue;
        w->start("persoane");
        w->attr("cif", p.cnp);
        w->attr("motiv", "2");
        w->attr("nr_dosar", p.applicationNumber);
        w->date("data_dosar", p.applicationDate.isValid() ? QVariant(p.applicationDate) : QVariant());
        w->attr("banci", "0");
        w->attr("venituri_cu_sume", "1");
        w->attr("venituri_fara_sume", "0");
        w->attr("bunuri", "1");
        w->end();
    }
    save();
    return documents;
}

QStringList StaleFiles(const QString& folder, int keep) {
    static const QRegularExpression name(QStringLiteral("^F2201_([0-9]+)\\.xml$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList stale;
    std::vector<std::pair<qint64, QString>> found;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*")}, QDir::Files)) {
        const auto m = name.match(f.fileName());
        if (!m.hasMatch()) continue;
        bool ok = false;
        const qint64 n = m.captured(1).toLongLong(&ok);
        // With keep 2, F2201_3.xml is listed and F2201_2.xml is not. A number too large for qint64
        // leaves ok false and the file is passed over.
        if (ok && n > keep) found.emplace_back(n, f.fileName());
    }
    // Sorting by number puts F2201_9.xml before F2201_10.xml, which name order would reverse;
    // StaleQuestion relies on this for its first and last names.
    std::sort(found.begin(), found.end());
    for (const auto& f : found)
        stale << f.second;
    return stale;
}

bool WriteDocuments(const QString& folder, const std::vector<QByteArray>& documents, QStringList* written,
                    QString* error) {
    const QDir dir(folder);
    reports::NewFiles files;
    // Every document is created and filled before the one commit, so an error on a later file
    // returns before anything is committed.
    for (size_t k = 0; k < documents.size(); ++k) {
        const int file = files.create(dir.filePath(QStringLiteral("F2201_%1.xml").arg(k + 1)), error);
        if (file < 0 || !files.append(file, documents[k], error)) return false;
    }
    return files.commit(written, error);
}

QString NoPeopleText() {
    return QStringLiteral("\rNu aveti nicio persoana pe luna curenta!");
}
QString DoneText() {
    return QStringLiteral("\rXML a fost creat!\rIncarcati-l in DuckIntegrator!");
}

// The list must not be empty, because first and last are taken from it. Three or more files are
// shown as a range, such as F2201_3.xml ... F2201_7.xml.
QString StaleQuestion(const QStringList& files) {
    const QString list = files.size() == 1   ? files.first()
                         : files.size() == 2 ? files.join(QStringLiteral(", "))
                                             : files.first() + QStringLiteral(" ... ") + files.last();
    return QStringLiteral("\rAu ramas ") + list + QStringLiteral("\rde la un export anterior. Le stergem?");
}

} // namespace f2201
