// Builds and writes the ANPIS XML: one cereri element per application with address, aid, supplements,
// members, income.
#include "AnpisXml.h"

#include "Database.h"
#include "Months.h"
#include "ReportKit.h"
#include "XmlOut.h"

#include <QDir>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace anpis {

namespace {

using xmlout::RoundHalfEven;

// The application columns, in the order of the query below.
enum AppColumn {
    NRCRT,
    NR_CERE,
    DATACERE,
    CNP,
    SUBSEMN,
    COPII14,
    COPII18,
    NR_MEMBRI,
    LOCALIT,
    ADRESA,
    NRCAM,
    TVENIT,
    VENITM,
    FURNG,
    PODG,
    CODCLG,
    CUANTUM,
    NR_DISP,
    DATADISP,
    SUMAL,
    SUMAE,
    CNPE,
    FURNE,
    PODE,
    CODCLE,
    SUMAG,
    CNPG,
    SUMAT,
    CNPT,
    FURNT,
    CODCLT,
    STCIV,
    SITPROF,
    kAppColumns
};

const QString kSelected =
    QStringLiteral("FROM Cereri WHERE LUNACRT=?1 AND STATUT<>'RESPINS' AND STATUT<>'INCETAT'");

const QString kApplications =
    QStringLiteral(
        "SELECT NRCRT, NR_CERE, DATACERE, CNP, SUBSEMN, COPII14, COPII18, NR_MEMBRI, LOCALIT, ADRESA, "
        "NRCAM, TVENIT, VENITM, FURNG, PODG, CODCLG, CUANTUM, NR_DISP, DATADISP, SUMAL, SUMAE, CNPE, "
        "FURNE, PODE, CODCLE, SUMAG, CNPG, SUMAT, CNPT, FURNT, CODCLT, STCIV, SITPROF ") +
    kSelected + QStringLiteral(" ORDER BY NR_CERE, NRCRT");

const QString kMembers =
    QStringLiteral("SELECT NRCRT, TITULAR, CNP, VENIT, CALITATE FROM Oameni WHERE NRCRT IN (SELECT NRCRT ") +
    kSelected + QStringLiteral(") ORDER BY NRCRT, NROM");

// Rows as the engine gives them, with no QVariant or QString per value: one cell per column, the
// texts' UTF-8 bytes side by side in one buffer.
struct Cell {
    int type = SQLITE_NULL;
    quint32 size = 0; // a text's length
    union {
        qint64 i = 0;
        double d;
        size_t at; // a text's first byte in Rows::bytes
    };
};

struct Rows {
    int columns = 0;
    std::vector<Cell> cells;
    std::string bytes;

    size_t count() const { return columns ? cells.size() / size_t(columns) : 0; }
    const Cell* row(size_t r) const { return cells.data() + r * size_t(columns); }
    const char* text(const Cell& c) const { return bytes.data() + c.at; }

    // Every row of an executed SELECT; false with the engine's message on an error.
    bool read(sql::Query& q, QString* error) {
        columns = q.columnCount();
        while (q.next()) {
            sqlite3_stmt* st = q.rowStatement();
            for (int k = 0; k < columns; ++k) {
                Cell c;
                c.type = sqlite3_column_type(st, k);
                if (c.type == SQLITE_INTEGER) {
                    c.i = sqlite3_column_int64(st, k);
                } else if (c.type == SQLITE_FLOAT) {
                    c.d = sqlite3_column_double(st, k);
                } else if (c.type == SQLITE_TEXT) {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, k));
                    c.size = quint32(sqlite3_column_bytes(st, k));
                    c.at = bytes.size();
                    bytes.append(t, c.size);
                } else if (c.type == SQLITE_BLOB) {
                    c.type = SQLITE_NULL; // no column of these tables holds one
                }
                cells.push_back(c);
            }
        }
        if (!q.lastError().isEmpty()) {
            if (error) *error = q.lastError();
            return false;
        }
        return true;
    }

    // The cell as the engine's QVariant, for the rare forms the fast paths leave out.
    QVariant variant(const Cell& c) const {
        switch (c.type) {
        case SQLITE_INTEGER:
            return QVariant(c.i);
        case SQLITE_FLOAT:
            return QVariant(c.d);
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(text(c), qsizetype(c.size)));
        default:
            return QVariant();
        }
    }
    qint64 key(const Cell& c) const { return c.type == SQLITE_INTEGER ? c.i : variant(c).toLongLong(); }
    qint64 rounded(const Cell& c) const {
        switch (c.type) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
            return RoundHalfEven(double(c.i));
        case SQLITE_FLOAT:
            return RoundHalfEven(c.d);
        default:
            return RoundHalfEven(variant(c).toDouble());
        }
    }
    bool equals(const Cell& c, const char* latin) const {
        const size_t n = std::strlen(latin);
        return c.type == SQLITE_TEXT && c.size == n && std::memcmp(text(c), latin, n) == 0;
    }
};

// Writes the cells of one row: texts, numbers and dates as the formats of the file want them.
struct RowWriter {
    xmlout::Writer& w;
    const Rows& rows;
    const Cell* r;

    void text(const char* name, AppColumn c) const { text(name, r[c]); }
    void text(const char* name, const Cell& c) const {
        if (c.type == SQLITE_TEXT)
            w.attrUtf8(name, rows.text(c), c.size);
        else
            w.attr(name, rows.variant(c).toString());
    }
    void number(const char* name, AppColumn c) const { number(name, r[c]); }
    void number(const char* name, const Cell& c) const {
        if (c.type == SQLITE_INTEGER)
            w.attr(name, c.i);
        else if (c.type == SQLITE_FLOAT)
            w.number(name, c.d);
        else
            w.number(name, rows.variant(c));
    }
    void date(const char* name, AppColumn c) const {
        if (r[c].type == SQLITE_TEXT)
            w.dateUtf8(name, rows.text(r[c]), r[c].size);
        else
            w.date(name, rows.variant(r[c]));
    }
    qint64 rounded(AppColumn c) const { return rows.rounded(r[c]); }
};

// The members' columns, in the order of their query.
enum MemberColumn { M_NRCRT, M_TITULAR, M_CNP, M_VENIT, M_CALITATE };

// The members of the applications: their rows, and their row numbers ordered by application
// number, each application's in the order read.
struct Members {
    Rows rows;
    std::vector<std::pair<qint64, size_t>> byApplication;

    void index() {
        byApplication.reserve(rows.count());
        for (size_t k = 0; k < rows.count(); ++k)
            byApplication.emplace_back(rows.key(rows.row(k)[M_NRCRT]), k);
        // The query gives them in that order already; the sort only guards other forms of NRCRT.
        if (!std::is_sorted(byApplication.begin(), byApplication.end()))
            std::stable_sort(byApplication.begin(), byApplication.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    std::pair<const std::pair<qint64, size_t>*, const std::pair<qint64, size_t>*>
    of(qint64 application) const {
        const auto range = std::equal_range(byApplication.begin(), byApplication.end(),
                                            std::pair<qint64, size_t>(application, 0),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
        return {byApplication.data() + (range.first - byApplication.begin()),
                byApplication.data() + (range.second - byApplication.begin())};
    }
};

void writeSupplement(const RowWriter& w, AppColumn amount, AppColumn holder, const char* kind,
                     AppColumn supplier, AppColumn place, AppColumn customer) {
    if (w.rounded(amount) <= 0) return;
    w.w.start("drepturiSup");
    w.text("cnpctr", holder);
    w.w.attr("tipaj", kind);
    const auto textOrEmpty = [&](const char* name, AppColumn c) {
        if (c == kAppColumns)
            w.w.attr(name, "");
        else
            w.text(name, c);
    };
    textOrEmpty("furnizor", supplier);
    textOrEmpty("codabonat", place);
    textOrEmpty("codloc", customer);
    w.number("suma", amount);
    w.text("nrdisp", NR_DISP);
    w.date("datadisp", DATADISP);
    w.w.end();
}

void writeApplication(const RowWriter& w, int id, const Members& members, double firstAmount,
                      const QString& incomeMonth) {
    xmlout::Writer& x = w.w;
    const qint64 children = w.rounded(COPII14) + w.rounded(COPII18);
    x.start("cereri");
    x.attr("idCerere", qint64(id));
    w.number("nrinreg", NR_CERE);
    w.date("datareg", DATACERE);
    w.text("cnpt", CNP);
    w.text("titcont", SUBSEMN);
    x.attr("iban", "");
    x.attr("banca", "");
    w.date("datacer", DATACERE);
    x.attr("nrcop", children);
    x.attr("nrmaj", w.rounded(NR_MEMBRI) - children);

    x.start("cereriAdr");
    w.text("localitate", LOCALIT);
    w.text("strada", ADRESA);
    for (const char* empty : {"numar", "bl", "sc", "et", "ap", "sector", "email", "telefon"})
        x.attr(empty, "");
    x.attr("modloc", "casa cu curte");
    w.number("nrcam", NRCAM);
    x.attr("rjloc", "proprietate personala");
    x.attr("provloc", "mostenire");
    x.attr("tiploc", "TIP B");
    x.end();

    x.start("cereriAprb");
    w.number("nrmembri", NR_MEMBRI);
    w.number("vt", TVENIT);
    w.number("vm", VENITM);
    x.end();

    x.start("drepturi");
    x.start("drepturiAI");
    w.text("cnpctr", CNP);
    x.attr("tipaj", "gaz");
    w.text("furnizor", FURNG);
    w.text("codabonat", PODG);
    w.text("codloc", CODCLG);
    // The monthly aid against the first bracket's amount (TOTAL holds the months times it).
    const Cell& aid = w.r[CUANTUM];
    const double amount = aid.type == SQLITE_FLOAT     ? aid.d
                          : aid.type == SQLITE_INTEGER ? double(aid.i)
                                                       : w.rows.variant(aid).toDouble();
    x.number("procent", amount / firstAmount * 100.0);
    w.number("valref", CUANTUM);
    w.text("nrdisp", NR_DISP);
    w.date("datadisp", DATADISP);
    x.end();
    constexpr AppColumn none = kAppColumns;
    writeSupplement(w, SUMAL, CNP, "lemne", none, none, none);
    writeSupplement(w, SUMAE, CNPE, "electric", FURNE, PODE, CODCLE);
    writeSupplement(w, SUMAG, CNPG, "gaz", FURNG, PODG, CODCLG);
    writeSupplement(w, SUMAT, CNPT, "termica", FURNT, none, CODCLT);
    x.end();

    const auto [first, last] = members.of(w.rows.key(w.r[NRCRT]));
    const Rows& m = members.rows;
    qint64 incomes = 0;
    for (auto k = first; k != last; ++k)
        incomes += m.rounded(m.row(k->second)[M_VENIT]);
    x.start("persoane");
    x.attr("nrpersoane", qint64(last - first));
    x.attr("venitpers", incomes);
    for (auto k = first; k != last; ++k) {
        const Cell* p = m.row(k->second);
        const RowWriter member{x, m, p};
        const bool applicant = m.equals(p[M_CALITATE], "beneficiar");
        x.start("persoaneM");
        member.text("cnp", p[M_CNP]);
        // The name splits at its first blank: the family name, then the given names.
        const Cell& name = p[M_TITULAR];
        if (name.type == SQLITE_TEXT) {
            const char* t = m.text(name);
            const char* blank = static_cast<const char*>(std::memchr(t, ' ', name.size));
            const size_t cut = blank ? size_t(blank - t) : 0;
            x.attrUtf8("nume", t, cut);
            x.attrUtf8("prenume", t + (blank ? cut + 1 : 0), name.size - (blank ? cut + 1 : 0));
        } else {
            const QString text = m.variant(name).toString();
            const qsizetype blank = text.indexOf(u' ');
            x.attr("nume", blank < 0 ? QStringView() : QStringView(text).left(blank));
            x.attr("prenume", blank < 0 ? QStringView(text) : QStringView(text).mid(blank + 1));
        }
        x.attr("tipci", "CI");
        x.attr("serie", ".");
        x.attr("nrci", ".");
        x.attr("elibci", "SPCLEP");
        if (applicant) {
            w.text("stareciv", STCIV);
            w.text("sprof", SITPROF);
        }
        x.attr("hand", "NU");
        if (applicant)
            x.attr("reltit", "Titular");
        else
            member.text("reltit", p[M_CALITATE]);
        member.number("venit", p[M_VENIT]);
        x.end();
    }
    x.end();

    x.start("venituri");
    x.attr("lunav", incomeMonth);
    w.number("vt", TVENIT);
    x.start("venituriC");
    x.attr("codv", "31");
    w.number("sumav", TVENIT);
    x.end();
    x.end();

    x.end(); // cereri
}

// The month's applications read to their end, then the members of those applications. An
// application saved in between is not in the file, and its members are left out with it.
Status readMonth(sql::Database& db, int month, Rows* apps, Members* members, QString* error) {
    sql::Query q(db, kApplications);
    q.bind(1, month);
    if (!q.exec(error) || !apps->read(q, error)) return Status::Failed;
    if (apps->count() == 0) return Status::NoApplications;
    sql::Query mem(db, kMembers);
    mem.bind(1, month);
    if (!mem.exec(error) || !members->rows.read(mem, error)) return Status::Failed;
    members->index();
    return Status::Written;
}

// The applications' text in parts of kPartApplications, written by a few threads while the
// caller takes the finished parts in order; `part` returning false stops it.
constexpr size_t kPartApplications = 400;

bool writeApplications(const Rows& apps, const Members& members, double firstAmount,
                       const QString& incomeMonth, const std::function<bool(const char*, size_t)>& part) {
    const size_t parts = (apps.count() + kPartApplications - 1) / kPartApplications;
    struct Part {
        QByteArray unused;
        std::unique_ptr<xmlout::Writer> w;
        std::promise<void> done;
    };
    std::vector<Part> work(parts);
    std::vector<std::future<void>> ready;
    for (Part& p : work) {
        p.w = std::make_unique<xmlout::Writer>(p.unused);
        p.w->resumeInside("date");
        ready.push_back(p.done.get_future());
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    const auto worker = [&] {
        for (size_t k; (k = next.fetch_add(1)) < parts && !stop;) {
            xmlout::Writer& w = *work[k].w;
            w.reserve(qsizetype(kPartApplications) * 2600);
            const size_t end = std::min(apps.count(), (k + 1) * kPartApplications);
            for (size_t a = k * kPartApplications; a < end; ++a)
                writeApplication(RowWriter{w, apps, apps.row(a)}, int(a) + 1, members, firstAmount,
                                 incomeMonth);
            work[k].done.set_value();
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads && t < parts; ++t)
        pool.emplace_back(worker);
    bool ok = true;
    for (size_t k = 0; k < parts; ++k) {
        ready[k].wait();
        if (ok) ok = part(work[k].w->pendingData(), work[k].w->pendingSize());
        if (!ok) stop = true;
        work[k].w.reset();
        if (!ok) break;
    }
    for (std::thread& t : pool)
        t.join();
    return ok;
}

// Writes the document; `part` takes the text a piece at a time when given (false stops the
// writing), otherwise the whole text goes into *xml.
bool writeDocument(const Request& request, int month, const Rows& apps, const Members& members,
                   QByteArray* xml, const std::function<bool(const char*, size_t)>& part) {
    const QString incomeMonth = MonthLabel(month - 1).left(2);
    QByteArray out;
    xmlout::Writer w(out);
    w.reserve(part ? 4096 : qsizetype(apps.count()) * 2400 + 512);
    w.declaration(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    w.start("date");
    w.attr("judet", request.county);
    w.attr("cifuat", request.fiscalCode);
    w.attr("primaria", request.uatName);
    w.attr("nrCereri", qint64(apps.count()));
    w.attr("anul", request.monthLabel.mid(3, 4));
    w.attr("luna", request.monthLabel.left(2));
    if (!part) {
        for (size_t k = 0; k < apps.count(); ++k)
            writeApplication(RowWriter{w, apps, apps.row(k)}, int(k) + 1, members,
                             double(request.firstAmount), incomeMonth);
        w.finish();
        *xml = std::move(out);
        return true;
    }
    // The head, then the applications, then the end of the document after the last of them.
    w.closeStartTag();
    if (!part(w.pendingData(), w.pendingSize())) return false;
    if (!writeApplications(apps, members, double(request.firstAmount), incomeMonth, part)) return false;
    xmlout::Writer tail(out);
    tail.resumeInside("date");
    tail.close();
    return part(tail.pendingData(), tail.pendingSize());
}

} // namespace

QString FileNameFor(const QString& fiscalCode) {
    return reports::SafeFileName(QStringLiteral("Date_") + fiscalCode + QStringLiteral("v2.xml"));
}

QString ExistsQuestion(const QString& fiscalCode) {
    return QStringLiteral("\r Fisierul Date_") + fiscalCode + QStringLiteral("v2.xml exista!") +
           QStringLiteral("\rDoriti sa-l inlocuim?");
}

QString NoApplicationsText() {
    return QStringLiteral("\rNu aveti nicio cerere aprobata!");
}

QString ZeroFirstAmountText() {
    return QStringLiteral("\rSuma primei trepte (Cu1) este 0!\rCompletati-o la Administrare!");
}

QString DoneText(const QString& fiscalCode) {
    return QStringLiteral("\rXML-ul a fost creat: Date_") + fiscalCode + QStringLiteral("v2.xml") +
           QStringLiteral("\rTrimiteti-l la ANPIS!");
}

Status BuildDocument(sql::Database& db, const Request& request, QByteArray* xml, int* applications,
                     QString* error) {
    if (request.firstAmount == 0) return Status::ZeroFirstAmount;
    const int month = MonthCode(request.monthLabel);
    Rows apps;
    Members members;
    const Status status = readMonth(db, month, &apps, &members, error);
    if (status != Status::Written) return status;
    writeDocument(request, month, apps, members, xml, {});
    if (applications) *applications = int(apps.count());
    return Status::Written;
}

Result Export(sql::Database& db, const Request& request, const QString& folder) {
    Result result;
    if (request.firstAmount == 0) {
        result.status = Status::ZeroFirstAmount;
        return result;
    }
    const int month = MonthCode(request.monthLabel);
    Rows apps;
    Members members;
    result.status = readMonth(db, month, &apps, &members, &result.message);
    if (result.status != Status::Written) return result;
    result.applications = int(apps.count());
    // The text goes to the file as it is made, a part at a time.
    const QString path = QDir(folder).filePath(FileNameFor(request.fiscalCode));
    reports::NewFiles files;
    const int file = files.create(path, &result.message);
    const bool ok = file >= 0 &&
                    writeDocument(request, month, apps, members, nullptr,
                                  [&](const char* data, size_t size) {
                                      return files.append(file, data, qint64(size), &result.message);
                                  }) &&
                    files.commit(nullptr, &result.message);
    if (!ok) {
        result.status = Status::Failed;
        return result;
    }
    result.path = path;
    return result;
}

} // namespace anpis
