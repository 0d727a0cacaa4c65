// The month operations of the applications list: carry-over, removal, numbering, request dates, deletion.
#include "ListFixture.h"

#include "ApplicationsList.h"
#include "CarryOver.h"
#include "Counters.h"
#include "IniFile.h"
#include "Numbering.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs the operations that change or read one month of the register, then checks the Cereri and
// Oameni tables, the settings counters and the files on disk. Applications belong to a month by
// LUNACRT and members to an application by NRCRT, so the checks count rows by these keys. The
// carry-over tests share one prepared December; the others build their own rows. Failures are
// provoked by locking Oameni from a second file handle, to show that an operation broken off
// halfway leaves both tables as they were.
constexpr int kDec = 24263; // 12.2021
// A month code is year * 12 + month - 1: 2021 * 12 + 11 = 24263, 2022 * 12 + 0 = 24264.
// Neighbouring months differ by one across the year's end too.
constexpr int kJan = 24264; // 01.2022

// Another station reading a table: a shared lock over the whole file, lock bytes included.
class ForeignReadLock {
public:
    // Tries once, without waiting. A test has to assert locked() before it goes on, or the
    // operation would meet no obstacle and the test would prove nothing.
    explicit ForeignReadLock(const QString& path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        // The zeroed fields matter: l_start 0 with l_len 0 covers the file to its end however far
        // it grows, and this kind of lock demands l_pid 0.
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        // The lock belongs to this open file description, not to the process. A plain F_SETLK lock
        // would not conflict with the database's locks in the same process.
        locked_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }
    ~ForeignReadLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool locked() const { return locked_; }

private:
    // Stays -1 until open succeeds, so the destructor closes only a descriptor that exists.
    int fd_ = -1;
    bool locked_ = false;
};

} // namespace

// Six applications: three of December that carry over, two of December barred by their status, and
// an approved one of November, outside the source month. Five members go with them: two for one,
// and one each for five, ceased and rejected; modified has none.
class CarryOver : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        // The last month of aid: NR_LUNI falls from 1 to 0 in the copy, which also empties CUAJUT
        // and TOTAL. The other fields are filled to show that they travel along.
        one = addApplication(kDec, {{"SUBSEMN", "POPA ION"},
                                    {"CNP", "1111111111111"},
                                    {"STATUT", "APROBAT"},
                                    {"CUAJUT", "X"},
                                    {"NR_LUNI", 1},
                                    {"CUANTUM", 100},
                                    {"TOTAL", 100},
                                    {"NR_DISP", "12"},
                                    {"NR_CERE", 7},
                                    {"SUMAE", 30},
                                    {"CONT", "RO49AAAA1B31007593840000"}});
        five = addApplication(kDec, {{"SUBSEMN", "POPESCU ANA"},
                                     {"CNP", "2222222222222"},
                                     {"STATUT", "APROBAT"},
                                     {"CUAJUT", "X"},
                                     {"NR_LUNI", 5},
                                     {"CUANTUM", 100},
                                     {"TOTAL", 500}});
        modified = addApplication(kDec, {{"SUBSEMN", "DAN VASILE"},
                                         {"CNP", "3333333333333"},
                                         {"STATUT", "MODIFICAT"},
                                         {"CUMODIF", "X"},
                                         {"CUAJUT", "X"},
                                         {"NR_LUNI", 3},
                                         {"CUANTUM", 123.45},
                                         {"TOTAL", 370.35}});
        const qint64 ceased = addApplication(kDec, {{"CNP", "4444444444444"}, {"STATUT", "INCETAT"}});
        const qint64 rejected = addApplication(kDec, {{"CNP", "5555555555555"}, {"STATUT", "RESPINS"}});
        addApplication(kJan - 2, {{"CNP", "6666666666666"}, {"STATUT", "APROBAT"}});
        addMember(one, "POPA ION", "1111111111111");
        addMember(one, "POPA MARIA", "2900101111111");
        addMember(five, "POPESCU ANA", "2222222222222");
        addMember(ceased, "X", "4444444444444");
        addMember(rejected, "Y", "5555555555555");
        // Known starting values make the new identifiers predictable. They lie above those of the
        // rows added here, so NRCRT>=50 picks out the copies.
        ASSERT_TRUE(SetCounter(ctx.settingsFiles(), settings::Nrcrt, 50));
        ASSERT_TRUE(SetCounter(ctx.settingsFiles(), settings::Nrom, 80));
    }
    // Gives the identifier of the January copy, not a number of rows: count() hands back the one
    // number the query selects.
    qint64 newRow(const QString& cnp) {
        return count("SELECT NRCRT FROM Cereri WHERE LUNACRT=?1 AND CNP=?2", {kJan, cnp});
    }
    // A folder that does not exist lists as empty, so 0 also covers a run that never created it.
    int workFiles() { return int(QDir(ctx.tempFolder + "/TmpL226").entryList(QDir::Files).size()); }
    qint64 one = 0, five = 0, modified = 0;
};

TEST_F(CarryOver, CopiesApprovedRowsWithOneMonthLessAndTheirMembers) {
    int steps = 0;
    const CarryOverResult r = CarryOverMonth(db(), ctx.settingsFiles(), kDec, kJan, [&] { ++steps; });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(steps, 5);
    // APROBAT and MODIFICAT rows qualify: one, five and modified. Their members number two, one
    // and none, hence three below.
    EXPECT_EQ(r.applications, 3);
    EXPECT_EQ(r.members, 3);
    EXPECT_EQ(workFiles(), 0);

    // Rows in record order take the counters' next values.
    EXPECT_EQ(newRow("1111111111111"), 50);
    EXPECT_EQ(newRow("2222222222222"), 51);
    EXPECT_EQ(newRow("3333333333333"), 52);
    // The counter holds the next free value: 50 + 3 applications = 53, and for the members 80 + 3
    // = 83.
    EXPECT_EQ(PeekCounter(ctx.settingsFiles(), settings::Nrcrt), 53);
    EXPECT_EQ(PeekCounter(ctx.settingsFiles(), settings::Nrom), 83);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=?1", {kJan}), 3);

    struct Expect {
        qint64 nrcrt;
        qint64 luni;
        const char* cuajut;
        double total;
        const char* statut;
    };
    // The months left drop by one and TOTAL is the months left times CUANTUM: 4 * 100 = 400, 2 *
    // 123.45 = 246.9. At 0 months the CUAJUT mark is blanked, while STATUT stays APROBAT.
    for (const Expect& e : {Expect{50, 0, "", 0, "APROBAT"}, Expect{51, 4, "X", 400, "APROBAT"},
                            Expect{52, 2, "X", 246.9, "MODIFICAT"}}) {
        EXPECT_EQ(column(e.nrcrt, "NR_LUNI").toLongLong(), e.luni) << e.nrcrt;
        EXPECT_EQ(column(e.nrcrt, "CUAJUT").toString(), e.cuajut) << e.nrcrt;
        EXPECT_DOUBLE_EQ(column(e.nrcrt, "TOTAL").toDouble(), e.total) << e.nrcrt;
        EXPECT_EQ(column(e.nrcrt, "STATUT").toString(), e.statut) << e.nrcrt;
    }
    // Everything else travels unchanged; the amount is not recomputed.
    EXPECT_EQ(column(50, "NR_DISP").toString(), "12");
    EXPECT_EQ(column(50, "NR_CERE").toLongLong(), 7);
    EXPECT_DOUBLE_EQ(column(50, "CUANTUM").toDouble(), 100);
    EXPECT_DOUBLE_EQ(column(50, "SUMAE").toDouble(), 30);
    EXPECT_EQ(column(50, "CONT").toString(), "RO49AAAA1B31007593840000");
    EXPECT_EQ(column(52, "CUMODIF").toString(), "X");

    // The members belong to the new rows, with new NROM; the old month keeps its own.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni WHERE NRCRT=50"), 2);
    // Members are numbered in the order of their applications: 80 and 81 go to row 50, so the
    // member of row 51 gets 82.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni WHERE NRCRT=51 AND NROM=82 AND CALITATE='adult'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni WHERE NRCRT=?1", {one}), 2);
    EXPECT_EQ(count("SELECT MIN(NROM) FROM Oameni WHERE NRCRT>=50"), 80);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 8);
    // Deleting a new application leaves the old month's members alone.
    ASSERT_TRUE(DeleteApplication(ctx, {50, 7, {}, "POPA ION"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni WHERE NRCRT=?1", {one}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni WHERE NRCRT=50"), 0);
}

// The first run fills January, so the second finds its three applicants already there and stops
// before either table changes.
TEST_F(CarryOver, SecondCarryOverIsRefusedAndChangesNothing) {
    ASSERT_TRUE(CarryOverMonth(db(), ctx.settingsFiles(), kDec, kJan).ok);
    const qint64 rows = count("SELECT COUNT(*) FROM Cereri");
    const qint64 members = count("SELECT COUNT(*) FROM Oameni");
    const CarryOverResult again = CarryOverMonth(db(), ctx.settingsFiles(), kDec, kJan);
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.duplicates);
    EXPECT_EQ(again.duplicateCount, 3);
    EXPECT_EQ(again.firstName, "POPA ION");
    EXPECT_EQ(again.firstCnp, "1111111111111");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), rows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), members);
    // The first run takes 50 to 52, the second 53 to 55 before it gives up. Gaps in NRCRT are
    // therefore normal.
    EXPECT_EQ(PeekCounter(ctx.settingsFiles(), settings::Nrcrt), 56); // the identifiers taken stay used
    EXPECT_EQ(workFiles(), 0);
}

TEST_F(CarryOver, FailedMemberAppendLeavesTheRegisterAsItWas) {
    // Another station reads Oameni: the members cannot be appended after the applications were.
    ForeignReadLock lock(db().tablePath("Oameni"));
    ASSERT_TRUE(lock.locked());
    // The lock is held until the test ends, so a long wait could not help; the short timeout lets
    // the write fail soon.
    db().setBusyTimeout(100);
    const CarryOverResult r = CarryOverMonth(db(), ctx.settingsFiles(), kDec, kJan);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.duplicates);
    EXPECT_TRUE(r.error.contains("Oameni", Qt::CaseInsensitive)) << r.error.toStdString();
    // The January rows have to be taken out again, which leaves the six of SetUp. Left behind,
    // they would make a later attempt look like a second carry-over.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=?1", {kJan}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 6);
    EXPECT_EQ(workFiles(), 2); // left for inspection
}

TEST_F(CarryOver, EmptySourceMonthCopiesNothing) {
    // June 2022 holds no rows. That is a success with nothing copied, and no identifiers are
    // taken.
    const CarryOverResult r = CarryOverMonth(db(), ctx.settingsFiles(), kJan + 5, kJan);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.applications, 0);
    EXPECT_EQ(PeekCounter(ctx.settingsFiles(), settings::Nrcrt), 50);
}

TEST_F(ListFixture, CounterBlockHandsOutWhatSingleCallsWouldGive) {
    const QString file = ctx.settingsFile();
    const QString section = QString::fromLatin1(settings::Counter::kSection);
    struct Case {
        const char* stored;
        qint64 count;
        qint64 first;
        const char* after;
    };
    // An absent key and a stored 0 both start at 1. 12.6 is rounded to 13, so a block of 3 gives
    // 13 to 15 and leaves 16.
    for (const Case& c : {Case{nullptr, 3, 1, "4"}, Case{"0", 2, 1, "3"}, Case{"12.6", 3, 13, "16"},
                          Case{"50", 1, 50, "51"}}) {
        // The block on one key, count single calls on a twin key holding the same text (the
        // first case finds both keys absent).
        if (c.stored) {
            for (const char* key : {"BLOCK", "SINGLE"})
                ASSERT_TRUE(ini::writeString(file, section, key, c.stored));
        }
        EXPECT_EQ(NextCounterBlock(ctx.settingsFiles(), settings::Counter{"BLOCK"}, c.count), c.first)
            << c.stored;
        EXPECT_EQ(NextCounter(ctx.settingsFiles(), settings::Counter{"SINGLE"}), c.first) << c.stored;
        for (qint64 i = 1; i < c.count; ++i)
            (void)NextCounter(ctx.settingsFiles(), settings::Counter{"SINGLE"});
        EXPECT_EQ(ini::readString(file, section, "BLOCK"), c.after) << c.stored;
        EXPECT_EQ(ini::readString(file, section, "SINGLE"), c.after) << c.stored;
    }

    // Nothing to hand out, or no settings file: 0 with a message, the counter untouched.
    QString error;
    // A return of 0 cannot be mistaken for a number, since even a stored 0 hands out 1 first.
    EXPECT_EQ(NextCounterBlock(ctx.settingsFiles(), settings::Counter{"BLOCK"}, 0, &error), 0);
    EXPECT_EQ(error, "Nu pot rezerva numere de ordine.");
    error.clear();
    EXPECT_EQ(NextCounterBlock(settings::Files{}, settings::Counter{"BLOCK"}, 2, &error), 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ini::readString(file, section, "BLOCK"), "51");
}

// a and c have their CNP in December too, so they go; b has it only in November and stays. The
// December rows are compared against but not removed.
TEST_F(ListFixture, RemovalTakesTheWorkingMonthsApplicantsOfTheOtherMonth) {
    const qint64 a = addApplication(kJan, {{"CNP", "1111111111111"}});
    const qint64 b = addApplication(kJan, {{"CNP", "2222222222222"}});
    const qint64 c = addApplication(kJan, {{"CNP", "3333333333333"}});
    const qint64 old1 = addApplication(kDec, {{"CNP", "1111111111111"}});
    addApplication(kDec, {{"CNP", "3333333333333"}});
    addApplication(kDec - 1, {{"CNP", "2222222222222"}});
    for (qint64 n : {a, b, c, old1})
        addMember(n, "M");
    addMember(b, "M2");
    addMember(999, "ORFAN");
    // A member row with a blank application identifier belongs to no application either.
    ASSERT_TRUE(db().exec("INSERT INTO Oameni (NROM, TITULAR) VALUES (900, 'FARA CERERE')", {}));
    QList<int> bar;
    const RemovalResult r = RemoveOtherMonthApplicants(db(), kDec, kJan, [&](int v) { bar << v; });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(bar, QList<int>({1, 4, 10}));
    EXPECT_EQ(r.applications, 2);
    // One member each of a and c, the one of the absent application 999 and the one with a blank
    // NRCRT: four of seven. The two of b and the one of old1 remain.
    EXPECT_EQ(r.members, 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=?1", {kJan}), 1);
    EXPECT_EQ(column(b, "CNP").toString(), "2222222222222");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni WHERE NRCRT=?1", {b}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni WHERE NRCRT=?1", {old1}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 3);
}

// When the members cannot be deleted the application has to stay as well, or its member would be
// left without one.
TEST_F(ListFixture, FailedRemovalKeepsApplicationsAndMembers) {
    const qint64 a = addApplication(kJan, {{"CNP", "1111111111111"}});
    addApplication(kDec, {{"CNP", "1111111111111"}});
    addMember(a, "M");
    ForeignReadLock lock(db().tablePath("Oameni"));
    ASSERT_TRUE(lock.locked());
    db().setBusyTimeout(100);
    const RemovalResult r = RemoveOtherMonthApplicants(db(), kDec, kJan);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(column(a, "CNP").toString(), "1111111111111");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 1);
}

TEST_F(ListFixture, NumberingByRangeAndGroup) {
    const QDate day(2022, 1, 20);
    // NR_CERE, STATUT, CUMODIF (inserted out of order: the numbering follows NR_CERE).
    const std::tuple<int, const char*, const char*> rows[] = {
        {4, "APROBAT", "X"},  {1, "APROBAT", ""}, {3, "RESPINS", ""}, {2, "APROBAT", ""},
        {5, "MODIFICAT", ""}, {6, "INCETAT", ""}, {12, "APROBAT", ""}};
    QMap<int, qint64> byRequest;
    // Each row starts with decision 7 of 01.12.2021, so untouched, renumbered and cleared rows can
    // be told apart. byRequest leads from NR_CERE to the row's identifier.
    for (const auto& [nr, statut, mod] : rows)
        byRequest[nr] = addApplication(kJan, {{"NR_CERE", nr},
                                              {"STATUT", statut},
                                              {"CUMODIF", mod},
                                              {"NR_DISP", "7"},
                                              {"DATADISP", QDate(2021, 12, 1)}});
    // Approved and with a number inside the range: only its month keeps this row out of the
    // numbering.
    const qint64 otherMonth = addApplication(kDec, {{"NR_CERE", 1}, {"STATUT", "APROBAT"}, {"NR_DISP", "9"}});

    struct Case {
        DecisionGroup group;
        bool clear, same;
        std::map<int, QString> numbers; // NR_CERE -> NR_DISP afterwards ("" = cleared)
    };
    // APROBAT with CUMODIF X (request 4) falls under ApprovedModified, not Approved; MODIFICAT
    // (request 5) is a group of its own. With same set, requests 1 and 2 both get 100; without it
    // the numbers rise, so All gives 100 to 105. Request 12 is outside the range and keeps 7,
    // except under clear, which reaches the whole month and empties it too.
    const Case cases[] = {
        {DecisionGroup::All,
         false,
         false,
         {{1, "100"}, {2, "101"}, {3, "102"}, {4, "103"}, {5, "104"}, {6, "105"}, {12, "7"}}},
        {DecisionGroup::Approved,
         false,
         true,
         {{1, "100"}, {2, "100"}, {3, "7"}, {4, "7"}, {5, "7"}, {6, "7"}, {12, "7"}}},
        {DecisionGroup::ApprovedModified, false, false, {{4, "100"}, {1, "7"}}},
        {DecisionGroup::Modified, false, false, {{5, "100"}, {4, "7"}}},
        {DecisionGroup::Ceased, false, false, {{6, "100"}, {5, "7"}}},
        {DecisionGroup::Rejected,
         true,
         false,
         {{1, ""}, {2, ""}, {3, "100"}, {4, ""}, {5, ""}, {6, ""}, {12, ""}}},
    };
    for (const Case& c : cases) {
        // Puts the starting decision back, or a number written by the case before could pass for a
        // result of this one.
        ASSERT_TRUE(
            db().exec("UPDATE Cereri SET NR_DISP='7', DATADISP='2021-12-01' WHERE LUNACRT=?1", {kJan}));
        NumberingRequest req;
        req.monthCode = kJan;
        req.firstRequest = 1;
        req.lastRequest = 10;
        req.firstDecision = 100;
        req.date = day;
        req.group = c.group;
        req.clearOthers = c.clear;
        req.sameNumber = c.same;
        int maximum = -1, steps = 0;
        const NumberingResult r = NumberDecisions(
            db(), req, [&](int m) { maximum = m; }, [&] { ++steps; });
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The first callback announces how many rows will be numbered and the second fires once
        // for each. maximum starts at -1, so an announcement that never came would not equal zero
        // steps.
        EXPECT_EQ(maximum, steps);
        EXPECT_EQ(r.numbered, steps);
        for (const auto& [nr, disp] : c.numbers) {
            const qint64 id = byRequest[nr];
            EXPECT_EQ(column(id, "NR_DISP").toString(), disp) << int(c.group) << " request " << nr;
            const QVariant date = column(id, "DATADISP");
            // The date follows the number: rows numbered now take the new date, cleared ones lose
            // theirs, and those still at 7 reach the last branch with the old one.
            if (disp == "100" || (disp.toInt() > 100))
                EXPECT_EQ(date.toString(), "2022-01-20") << nr;
            else if (disp.isEmpty())
                EXPECT_TRUE(date.isNull()) << nr;
            else
                EXPECT_EQ(date.toString(), "2021-12-01") << nr;
        }
        EXPECT_EQ(column(otherMonth, "NR_DISP").toString(), "9");
    }
    EXPECT_EQ(DecisionGroupCaptions().size(), 6);
}

// Both ends of the range count: 5, 7 and 10 change, 4 and 11 do not. December's request 6 lies in
// the range but in another month.
TEST_F(ListFixture, RequestDatesOfARangeInTheWorkingMonthOnly) {
    QList<qint64> ids;
    for (int nr : {4, 5, 7, 10, 11})
        ids << addApplication(kJan, {{"NR_CERE", nr}, {"DATACERE", QDate(2022, 1, 3)}});
    const qint64 other = addApplication(kDec, {{"NR_CERE", 6}, {"DATACERE", QDate(2021, 12, 3)}});
    QString error;
    EXPECT_EQ(SetRequestDates(db(), kJan, 5, 10, QDate(2022, 1, 15), &error), 3) << error.toStdString();
    const char* expected[] = {"2022-01-03", "2022-01-15", "2022-01-15", "2022-01-15", "2022-01-03"};
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(column(ids[i], "DATACERE").toString(), expected[i]) << i;
    EXPECT_EQ(column(other, "DATACERE").toString(), "2021-12-03");
}

TEST_F(ListFixture, DeletingAnApplicationLogsAndRemovesItsDocuments) {
    const qint64 a = addApplication(kJan, {{"SUBSEMN", "POPA ION"}});
    const qint64 b = addApplication(kJan, {{"SUBSEMN", "ALT"}});
    addMember(a, "POPA ION");
    addMember(b, "ALT");
    for (const QString& name : StoredDocumentNames(a) + StoredDocumentNames(b)) {
        QFile f(ctx.dataFolder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The log text is built from this structure alone: row a was added without a number or date,
    // yet the text shows 15/05.01.2022.
    const DeletedApplication d{a, 15, QDate(2022, 1, 5), "POPA ION"};
    EXPECT_EQ(DeletionLogText(d), "Stergere Cerere 15/05.01.2022 - POPA ION");
    QString error;
    ASSERT_TRUE(DeleteApplication(ctx, d, &error)) << error.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Log WHERE ACTIUNE='Stergere Cerere 15/05.01.2022 - POPA ION'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni WHERE NRCRT=?1", {b}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 1);
    for (const QString& name : StoredDocumentNames(a))
        EXPECT_FALSE(QFile::exists(ctx.dataFolder + "/" + name)) << name.toStdString();
    for (const QString& name : StoredDocumentNames(b))
        EXPECT_TRUE(QFile::exists(ctx.dataFolder + "/" + name)) << name.toStdString();
}

namespace {

// Finds a field's position among the columns, which is also its position in a row's values. An
// unknown field gives -1, to be ruled out before it is used as an index.
int ListColumnAt(const char* field) {
    const QList<ListColumn>& columns = ApplicationListColumns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field == QLatin1String(field)) return i;
    return -1;
}

} // namespace

// The list's rows come from the register library: the month's rows only, in the order asked,
// each value typed by its column; an unreadable table is an error, never an empty month.
TEST_F(ListFixture, ListRowsAreTheMonthsRowsTypedAndOrdered) {
    // Added before ANTON ANA, so the order a, b by SUBSEMN cannot come from the order of
    // insertion.
    const qint64 b = addApplication(
        kJan,
        {{"SUBSEMN", "BALAN ION"}, {"NR_CERE", 7}, {"TVENIT", 1234.5}, {"DATACERE", QDate(2022, 1, 10)}});
    const qint64 a = addApplication(kJan, {{"SUBSEMN", "ANTON ANA"}, {"NR_CERE", 9}});
    addApplication(kJan - 1, {{"SUBSEMN", "ALT LUNA"}});
    QVector<ListRow> rows;
    QString error;
    ASSERT_TRUE(LoadApplicationRows(db(), kJan, QStringLiteral("SUBSEMN"), &rows, &error))
        << error.toStdString();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].nrcrt, a);
    EXPECT_EQ(rows[1].nrcrt, b);
    const int name = ListColumnAt("SUBSEMN"), number = ListColumnAt("NR_CERE"),
              income = ListColumnAt("TVENIT"), date = ListColumnAt("DATACERE");
    ASSERT_GE(std::min({name, number, income, date}), 0);
    EXPECT_EQ(rows[1].values[name], QVariant(QStringLiteral("BALAN ION")));
    EXPECT_EQ(rows[1].values[number], QVariant(qint64(7)));
    EXPECT_EQ(rows[1].values[income], QVariant(1234.5));
    EXPECT_EQ(rows[1].values[date], QVariant(QDate(2022, 1, 10)));
    EXPECT_FALSE(rows[0].values[date].isValid()); // no date: null, not a made-up day

    ASSERT_TRUE(LoadApplicationRows(db(), kJan, QStringLiteral("NR_CERE"), &rows, &error));
    EXPECT_EQ(rows[0].nrcrt, b);

    // Without the table the load has to fail. rows still holds the result of the call above, so
    // finding it empty shows that a failed load clears it.
    db().detach(QStringLiteral("Cereri"));
    EXPECT_FALSE(LoadApplicationRows(db(), kJan, QStringLiteral("SUBSEMN"), &rows, &error));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
