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
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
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

    // The row the statement is on, added at the end.
    void append(sqlite3_stmt* st) {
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

    // Every row of an executed SELECT; false with the engine's message on an error.
    bool read(sql::Query& q, QString* error) {
        columns = q.columnCount();
        while (q.next())
            append(q.rowStatement());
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

// The members of one application: rows [first, last) of the index of `members`.
struct MemberRange {
    const Members* members = nullptr;
    const std::pair<qint64, size_t>* first = nullptr;
    const std::pair<qint64, size_t>* last = nullptr;
};

MemberRange membersOf(const Members& members, qint64 application) {
    const auto [first, last] = members.of(application);
    return {&members, first, last};
}

// The application up to its members: cereri with its address, household and aid. The writer is
// left inside cereri.
void writeHead(const RowWriter& w, int id, double firstAmount) {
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
}

// The application's members, inside its cereri element.
void writePersons(const RowWriter& w, const MemberRange& range) {
    xmlout::Writer& x = w.w;
    qint64 incomes = 0;
    for (auto k = range.first; k != range.last; ++k)
        incomes += range.members->rows.rounded(range.members->rows.row(k->second)[M_VENIT]);
    x.start("persoane");
    x.attr("nrpersoane", qint64(range.last - range.first));
    x.attr("venitpers", incomes);
    for (auto k = range.first; k != range.last; ++k) {
        const Rows& m = range.members->rows;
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
}

// The rest of the application after its members: the income, and the end of cereri.
void writeTail(const RowWriter& w, const QString& incomeMonth) {
    xmlout::Writer& x = w.w;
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

// The document's start: the declaration and the date element's start tag.
QByteArray documentHead(const Request& request, size_t applications) {
    QByteArray out;
    xmlout::Writer w(out);
    w.declaration(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    w.start("date");
    w.attr("judet", request.county);
    w.attr("cifuat", request.fiscalCode);
    w.attr("primaria", request.uatName);
    w.attr("nrCereri", qint64(applications));
    w.attr("anul", request.monthLabel.mid(3, 4));
    w.attr("luna", request.monthLabel.left(2));
    w.closeStartTag();
    return QByteArray(w.pendingData(), qsizetype(w.pendingSize()));
}

// The document's end, after the last application.
QByteArray documentTail() {
    QByteArray unused;
    xmlout::Writer w(unused);
    w.resumeInside("date");
    w.close();
    return QByteArray(w.pendingData(), qsizetype(w.pendingSize()));
}

QString incomeMonthOf(int month) {
    return MonthLabel(month - 1).left(2);
}

// The whole document in memory, one application after the other.
QByteArray writeDocument(const Request& request, int month, const Rows& apps, const Members& members) {
    const QString incomeMonth = incomeMonthOf(month);
    QByteArray out;
    xmlout::Writer w(out);
    w.reserve(qsizetype(apps.count()) * 2400 + 512);
    w.resumeInside("date");
    for (size_t k = 0; k < apps.count(); ++k) {
        const RowWriter row{w, apps, apps.row(k)};
        writeHead(row, int(k) + 1, double(request.firstAmount));
        writePersons(row, membersOf(members, apps.key(apps.row(k)[NRCRT])));
        writeTail(row, incomeMonth);
    }
    w.close();
    return documentHead(request, apps.count()) + QByteArray(w.pendingData(), qsizetype(w.pendingSize()));
}

// The text of the applications made by a few threads while their members are still being read,
// and written in order by one more, so the file grows, and reaches the disk, during the reading.
//
// The applications go in parts of kPartApplications. Before any member is there, each part's
// heads and tails (all of an application but its members) are made; the members come in batches
// ordered by application number, each closed at the boundary between two applications, and a part
// is finished once the closed batches hold every member of its applications (its largest
// application number is at most that of the last closed batch), or once everything is read.
class Pipeline {
public:
    using Sink = std::function<bool(const char*, size_t)>;

    Pipeline(const Rows& apps, double firstAmount, QString incomeMonth, QByteArray head, QByteArray tail,
             Sink sink)
        : apps_(apps), firstAmount_(firstAmount), incomeMonth_(std::move(incomeMonth)),
          head_(std::move(head)), tail_(std::move(tail)), sink_(std::move(sink)),
          parts_((apps.count() + kPartApplications - 1) / kPartApplications) {
        for (size_t k = 0; k < parts_.size(); ++k) {
            Part& p = parts_[k];
            p.first = k * kPartApplications;
            p.end = std::min(apps.count(), p.first + kPartApplications);
            p.maxKey = apps.key(apps.row(p.first)[NRCRT]);
            for (size_t a = p.first + 1; a < p.end; ++a)
                p.maxKey = std::max(p.maxKey, apps.key(apps.row(a)[NRCRT]));
        }
        const unsigned makers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        for (unsigned t = 0; t < makers && t < parts_.size(); ++t)
            threads_.emplace_back([this] { make(); });
        threads_.emplace_back([this] { write(); });
    }
    ~Pipeline() { stop(); }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Every member of applications numbered up to `last` is in the batches added so far.
    void add(std::unique_ptr<Members> batch, qint64 last) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batches_.emplace_back(last, std::move(batch));
            closed_ = true;
            closedUpTo_ = last;
        }
        changed_.notify_all();
    }
    // Every member is read.
    void readAll() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            all_ = true;
        }
        changed_.notify_all();
    }
    // The sink refused a part: the reading may stop.
    bool failed() const { return failed_; }
    // Waits for the whole text to reach the sink; false when the sink refused a part.
    bool finish() {
        readAll();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
        return written_;
    }
    // Drops what is not written yet.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

private:
    static constexpr size_t kPartApplications = 400;

    struct Part {
        size_t first = 0, end = 0;
        qint64 maxKey = 0;
        QByteArray unused;
        std::unique_ptr<xmlout::Writer> heads, tails, text;
        std::vector<size_t> headEnds, tailEnds; // where each application's piece ends
        bool started = false, finished = false;
    };

    bool ready(const Part& p) const { return all_ || (closed_ && p.maxKey <= closedUpTo_); }

    void makePieces(Part& p) {
        p.heads = std::make_unique<xmlout::Writer>(p.unused);
        p.tails = std::make_unique<xmlout::Writer>(p.unused);
        p.heads->reserve(qsizetype(p.end - p.first) * 1500);
        p.tails->reserve(qsizetype(p.end - p.first) * 200);
        p.heads->resumeInside("date");
        p.tails->resumeInside("date");
        for (size_t a = p.first; a < p.end; ++a) {
            writeHead(RowWriter{*p.heads, apps_, apps_.row(a)}, int(a) + 1, firstAmount_);
            p.heads->leave(); // cereri goes on in the text of the part
            p.headEnds.push_back(p.heads->pendingSize());
            p.tails->resumeInside("cereri");
            writeTail(RowWriter{*p.tails, apps_, apps_.row(a)}, incomeMonth_);
            p.tailEnds.push_back(p.tails->pendingSize());
        }
    }

    void makeText(Part& p, const std::vector<std::pair<qint64, const Members*>>& batches) {
        p.text = std::make_unique<xmlout::Writer>(p.unused);
        p.text->reserve(qsizetype(p.end - p.first) * 2600);
        p.text->resumeInside("date");
        size_t head = 0, tail = 0;
        for (size_t a = p.first; a < p.end; ++a) {
            const size_t i = a - p.first;
            p.text->raw(p.heads->pendingData() + head, p.headEnds[i] - head);
            head = p.headEnds[i];
            p.text->resumeInside("cereri");
            // The batch of the application's members: the first whose last number is not below it.
            const qint64 key = apps_.key(apps_.row(a)[NRCRT]);
            const auto batch = std::lower_bound(batches.begin(), batches.end(), key,
                                                [](const auto& b, qint64 k) { return b.first < k; });
            writePersons(RowWriter{*p.text, apps_, apps_.row(a)},
                         batch == batches.end() ? MemberRange{} : membersOf(*batch->second, key));
            p.text->leave();
            p.text->raw(p.tails->pendingData() + tail, p.tailEnds[i] - tail);
            tail = p.tailEnds[i];
        }
        p.heads.reset();
        p.tails.reset();
    }

    void make() {
        // First every part's pieces that need no member, then the parts' text in order.
        for (;;) {
            size_t k;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) return;
                if (nextPieces_ == parts_.size()) break;
                k = nextPieces_++;
            }
            makePieces(parts_[k]);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                parts_[k].started = true;
            }
            changed_.notify_all();
        }
        for (;;) {
            std::vector<std::pair<qint64, const Members*>> batches;
            size_t k;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (stop_ || nextText_ == parts_.size()) return;
                k = nextText_++;
                changed_.wait(lock, [&] { return stop_ || (parts_[k].started && ready(parts_[k])); });
                if (stop_) return;
                batches.reserve(batches_.size());
                for (const auto& b : batches_)
                    batches.emplace_back(b.first, b.second.get());
            }
            makeText(parts_[k], batches);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                parts_[k].finished = true;
            }
            changed_.notify_all();
        }
    }

    void write() {
        bool ok = sink_(head_.constData(), size_t(head_.size()));
        for (size_t k = 0; ok && k < parts_.size(); ++k) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || parts_[k].finished; });
                if (stop_) return;
            }
            Part& p = parts_[k];
            ok = sink_(p.text->pendingData(), p.text->pendingSize());
            p.text.reset();
        }
        if (ok) ok = sink_(tail_.constData(), size_t(tail_.size()));
        if (!ok) {
            failed_ = true;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stop_ = true;
            }
            changed_.notify_all();
            return;
        }
        written_ = true;
    }

    const Rows& apps_;
    const double firstAmount_;
    const QString incomeMonth_;
    const QByteArray head_, tail_;
    const Sink sink_;
    std::vector<Part> parts_;
    std::vector<std::pair<qint64, std::unique_ptr<Members>>> batches_; // by the last number in each
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t nextPieces_ = 0, nextText_ = 0;
    bool closed_ = false, all_ = false, stop_ = false;
    qint64 closedUpTo_ = 0;
    std::atomic<bool> failed_{false};
    bool written_ = false; // by the writing thread, read after it is joined
    std::vector<std::thread> threads_;
};

enum class Read { Done, Failed, OutOfOrder };

// The application number of the member row the statement is on, as Rows::key reads it.
qint64 memberKey(sqlite3_stmt* st) {
    static_assert(M_NRCRT == 0, "the number is the first column");
    if (sqlite3_column_type(st, M_NRCRT) == SQLITE_INTEGER) return sqlite3_column_int64(st, M_NRCRT);
    Rows one;
    one.columns = 1;
    one.append(st);
    return one.key(one.row(0)[M_NRCRT]);
}

// Reads the members into the pipeline a batch at a time. OutOfOrder when they do not come by
// growing application number (the batches would not hold each application's members whole).
Read streamMembers(sql::Query& q, Pipeline& pipeline, QString* error) {
    constexpr size_t kBatchRows = 1024;
    const auto newBatch = [&q] {
        auto batch = std::make_unique<Members>();
        batch->rows.columns = q.columnCount();
        batch->rows.cells.reserve(kBatchRows * 2 * size_t(batch->rows.columns));
        batch->rows.bytes.reserve(kBatchRows * 2 * 64);
        return batch;
    };
    auto batch = newBatch();
    qint64 last = 0;
    for (bool first = true; q.next(); first = false) {
        sqlite3_stmt* st = q.rowStatement();
        const qint64 key = memberKey(st);
        if (!first && key < last) {
            q.reset();
            return Read::OutOfOrder;
        }
        if (!first && key != last && batch->rows.count() >= kBatchRows) {
            batch->index();
            pipeline.add(std::move(batch), last);
            batch = newBatch();
            if (pipeline.failed()) {
                q.reset();
                return Read::Done; // the pipeline holds the reason
            }
        }
        batch->rows.append(st);
        last = key;
    }
    if (!q.lastError().isEmpty()) {
        if (error) *error = q.lastError();
        return Read::Failed;
    }
    batch->index();
    pipeline.add(std::move(batch), last);
    pipeline.readAll();
    return Read::Done;
}

// Reads every member, then hands them to the pipeline as one batch.
Read readMembers(sql::Query& q, Pipeline& pipeline, QString* error) {
    auto all = std::make_unique<Members>();
    if (!all->rows.read(q, error)) return Read::Failed;
    all->index();
    const qint64 last = all->byApplication.empty() ? 0 : all->byApplication.back().first;
    pipeline.add(std::move(all), last);
    pipeline.readAll();
    return Read::Done;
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
    *xml = writeDocument(request, month, apps, members);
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
    {
        sql::Query q(db, kApplications);
        q.bind(1, month);
        if (!q.exec(&result.message) || !apps.read(q, &result.message)) {
            result.status = Status::Failed;
            return result;
        }
    }
    if (apps.count() == 0) {
        result.status = Status::NoApplications;
        return result;
    }
    result.applications = int(apps.count());
    const QString path = QDir(folder).filePath(FileNameFor(request.fiscalCode));
    const QByteArray head = documentHead(request, apps.count()), tail = documentTail();
    // The members are read while the text is made and written; should they not come in the order
    // of their applications, they are read once more, whole, before the text is finished.
    for (const bool streamed : {true, false}) {
        reports::NewFiles files;
        const int file = files.create(path, &result.message);
        if (file < 0) break;
        QString writeError;
        Pipeline pipeline(apps, double(request.firstAmount), incomeMonthOf(month), head, tail,
                          [&](const char* data, size_t size) {
                              return files.append(file, data, qint64(size), &writeError);
                          });
        sql::Query members(db, kMembers);
        members.bind(1, month);
        if (!members.exec(&result.message)) break;
        const Read read = streamed ? streamMembers(members, pipeline, &result.message)
                                   : readMembers(members, pipeline, &result.message);
        if (read == Read::OutOfOrder) continue;
        if (read == Read::Failed) break;
        if (!pipeline.finish()) {
            result.message = writeError;
            break;
        }
        if (!files.commit(nullptr, &result.message)) break;
        result.status = Status::Written;
        result.path = path;
        return result;
    }
    result.status = Status::Failed;
    return result;
}

} // namespace anpis
