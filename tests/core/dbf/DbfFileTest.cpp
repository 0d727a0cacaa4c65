// Tests of table files: create, append and read back, record counts, locks, change detection,
// restructuring, the index flag, and files that are damaged or not tables at all.
#include "Clock.h"
#include "DbfTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

using namespace dbf;
using namespace dbftest;

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file looks the same as an empty
// one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The function returns void because ASSERT_TRUE needs that. A failure leaves only this helper, and
// the calling test goes on. The file is flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder, which is
// deleted with its contents when the test ends.
class DbfFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name = QStringLiteral("Cereri.dbf")) const { return dir.filePath(name); }

    // A small register: three rows, the second marked deleted.
    void makeRegister() {
        QString error;
        ASSERT_TRUE(createTable(path(),
                                specs("NRCRT DECIMAL(12,0), SUBSEMN CHAR(12), TVENIT DECIMAL(10,2), "
                                      "DATACERE DATE, ASIG LOGICAL"),
                                &error))
            << error.toStdString();
        // The first name has 14 letters and SUBSEMN holds 12, so it reads back cut, as "Ştefan
        // Ţurca". The third row has no date and no flag, to cover blank cells.
        appendRows(path(), {{1, QString::fromUtf8("Ștefan Țurcanu"), 1234.5, "2022-01-31", 1},
                            {2, "STERS", 10, "2022-02-01", 0},
                            {3, "POP ION", -7.25, QVariant(), QVariant()}});
        auto f = DbfFile::open(path(), true, &error);
        ASSERT_TRUE(f);
        // The delete flag is the first byte of a record, so writing one '*' at the record's offset
        // marks the row and leaves its data in place.
        ASSERT_TRUE(f->writeAt(f->header().recordOffset(1), "*", 1, &error));
    }
};

TEST_F(DbfFileTest, CreatedTableTakesAppendedRowsAndReadsThemBack) {
    makeRegister();
    const QList<QVariantList> rows = readRows(path());
    ASSERT_EQ(rows.size(), 3);
    // readRows puts the delete flag first, a blank or '*', so column values start at index 1.
    EXPECT_EQ(rows[0],
              (QVariantList{" ", 1LL, QString::fromUtf8("Ştefan Ţurca"), 1234.5, "2022-01-31", 1LL}));
    EXPECT_EQ(rows[1], (QVariantList{"*", 2LL, "STERS", 10.0, "2022-02-01", 0LL}));
    EXPECT_EQ(rows[2], (QVariantList{" ", 3LL, "POP ION", -7.25, QVariant(), QVariant()}));

    const QByteArray bytes = readFile(path());
    // The raw bytes are checked as well, since readRows alone would miss a header that only this
    // library understands. Byte 0 is the version, byte 29 the language driver, and 0x1A ends the
    // file.
    EXPECT_EQ(quint8(bytes[0]), 0x03);
    EXPECT_EQ(quint8(bytes[29]), 0xC8);
    EXPECT_EQ(bytes.back(), char(0x1A));
    QString error;
    auto f = DbfFile::open(path(), false, &error);
    ASSERT_TRUE(f);
    // The offset of record 3, one past the last row, is where the data ends; the end marker adds
    // one byte.
    EXPECT_EQ(bytes.size(), f->header().recordOffset(3) + 1);
    EXPECT_EQ(f->header().headerRecordCount, 3u);
    EXPECT_EQ(f->header().lastUpdate, QDate::currentDate());

    // Creating a table over an existing one is refused, and the message gives the path in the
    // platform's own notation.
    EXPECT_FALSE(createTable(path(), specs("A CHAR(1)"), &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path()))) << error.toStdString();
}

TEST_F(DbfFileTest, RecordCountIsWhatTheFileHolds) {
    makeRegister();
    QByteArray bytes = readFile(path());
    bytes[4] = char(100); // the header claims 100 rows
    // A record is 1 + 12 + 12 + 10 + 8 + 1 = 44 bytes. Cutting the end marker and 10 more bytes
    // leaves 34 bytes of the third row, so only two rows are whole.
    bytes.chop(1 + 10);   // no end marker, last row cut short
    writeFile(path(), bytes);
    QString error;
    auto f = DbfFile::open(path(), false, &error);
    ASSERT_TRUE(f) << error.toStdString();
    // The header's claim is kept apart from the count derived from the file size. Code that walks
    // over rows must use recordCount.
    EXPECT_EQ(f->header().headerRecordCount, 100u);
    EXPECT_EQ(f->header().recordCount, 2);
    QByteArray buf(3 * f->header().recordLength, '\0');
    // The arguments are the first row and the number of rows. Rows 1 and 2 reach past the two that
    // exist, so the read fails outright and is not shortened.
    EXPECT_FALSE(f->readRecords(1, 2, buf.data(), &error));
    EXPECT_TRUE(f->readRecords(0, 2, buf.data(), &error));
}

TEST_F(DbfFileTest, LocksExcludeEachOtherAcrossOpenFiles) {
    makeRegister();
    QString error;
    // Two handles in one process stand in for two programs, so a lock has to belong to the open
    // file and not to the process.
    auto a = DbfFile::open(path(), true, &error);
    auto b = DbfFile::open(path(), true, &error);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->lock(LockKind::Shared, 0, &error));
    ASSERT_TRUE(b->lock(LockKind::Shared, 0, &error)) << "readers share";
    // b gives up its shared lock first, so that only the lock held by a can stop the next request.
    b->unlock();
    EXPECT_FALSE(b->lock(LockKind::Exclusive, 30, &error)) << "a writer waits for readers";
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path()))) << error.toStdString();
    // A timed-out request must leave nothing held, or b would go on blocking others after its
    // failure.
    EXPECT_EQ(b->lockKind(), LockKind::None);

    // A wait succeeds as soon as the holder lets go.
    std::thread release([&] {
        // 80 ms is well inside the 3000 ms that b is ready to wait, so b is normally already
        // waiting when the lock is released.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        a->unlock();
    });
    EXPECT_TRUE(b->lock(LockKind::Exclusive, 3000, &error)) << error.toStdString();
    // The join comes before the next use of a, so the two threads do not touch that handle at the
    // same time.
    release.join();
    EXPECT_FALSE(a->lock(LockKind::Shared, 20, &error)) << "readers wait for the writer";

    // Structural rewrites need the lock too and leave the file alone when they cannot get it.
    const QByteArray before = readFile(path());
    // b still holds the exclusive lock, so packing gives up after its 30 ms wait.
    EXPECT_FALSE(packTable(path(), &error, 30));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path())));
    EXPECT_EQ(readFile(path()), before);

    auto ro = DbfFile::open(path(), false, &error);
    ASSERT_TRUE(ro);
    EXPECT_FALSE(ro->lock(LockKind::Exclusive, 0, &error));
    // A handle opened for reading refuses writes itself, whatever the locks allow.
    EXPECT_FALSE(ro->writeAt(0, "x", 1, &error));
}

TEST_F(DbfFileTest, SeesChangesAndReplacementsByOthers) {
    makeRegister();
    QString error;
    auto reader = DbfFile::open(path(), false, &error);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->changedOnDisk());
    // Appending writes into the same file, so the reader sees a change but not a replacement.
    appendRows(path(), {{4, "NOU", 1, QVariant(), QVariant()}});
    EXPECT_TRUE(reader->changedOnDisk());
    EXPECT_FALSE(reader->replacedOnDisk());
    // Until refresh is called, the reader keeps the header it read earlier. Refreshing takes in
    // the fourth row and makes the present state the new base for changedOnDisk.
    ASSERT_TRUE(reader->refresh(&error));
    EXPECT_FALSE(reader->changedOnDisk());
    EXPECT_EQ(reader->header().recordCount, 4);

    // A writer holding the exclusive lock does not see its own writes as changes by others.
    auto writer = DbfFile::open(path(), true, &error);
    ASSERT_TRUE(writer && writer->lock(LockKind::Exclusive, 100, &error));
    ASSERT_TRUE(writer->writeAt(writer->header().recordOffset(0), "*", 1, &error));
    ASSERT_TRUE(writer->writeRecordCount(4, &error));
    EXPECT_FALSE(writer->changedOnDisk());
    // Closing the writer gives up its exclusive lock, which packTable needs for itself.
    writer.reset();

    ASSERT_TRUE(packTable(path(), &error)) << error.toStdString();
    // Packing puts a new file under the old name, while the reader still has the former one open.
    // That is why replacement is reported apart from an ordinary change.
    EXPECT_TRUE(reader->replacedOnDisk());
    EXPECT_TRUE(reader->changedOnDisk());
}

TEST_F(DbfFileTest, RestructuringKeepsEveryRow) {
    makeRegister();
    QString error;
    const QVariant stefan = QString::fromUtf8("Ştefan Ţurca");

    // New columns go after the existing ones. In old rows the text column reads as an empty string
    // and the numeric one as Null.
    ASSERT_TRUE(addColumns(path(), specs("CONT CHAR(24), NR DECIMAL(5,0)"), &error)) << error.toStdString();
    QList<QVariantList> rows = readRows(path());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QVariantList{" ", 1LL, stefan, 1234.5, "2022-01-31", 1LL, "", QVariant()}));
    EXPECT_EQ(rows[1][0], "*") << "deleted rows stay deleted";

    // Column names match without regard to case: "tvenit" removes TVENIT.
    ASSERT_TRUE(dropColumns(path(), {"tvenit", "ASIG"}, &error)) << error.toStdString();
    rows = readRows(path());
    EXPECT_EQ(rows[2], (QVariantList{" ", 3LL, "POP ION", QVariant(), "", QVariant()}));

    // Narrowing text cuts it: "POP ION" becomes "POP " at width 4 and reads back as "POP", because
    // trailing blanks are dropped.
    ASSERT_TRUE(setColumnWidth(path(), "SUBSEMN", 4, &error)) << error.toStdString();
    ASSERT_TRUE(setColumnWidth(path(), "NRCRT", 20, &error)) << error.toStdString();
    rows = readRows(path());
    EXPECT_EQ(rows[0], (QVariantList{" ", 1LL, QString::fromUtf8("Ştef"), "2022-01-31", "", QVariant()}));
    EXPECT_EQ(rows[2], (QVariantList{" ", 3LL, "POP", QVariant(), "", QVariant()}));

    // The values follow the layout as it now stands: NRCRT, SUBSEMN, DATACERE, CONT, NR. The
    // number 123456 fits the present width of 20 but not the width of 3 set next.
    appendRows(path(), {{123456, "X", QVariant(), QVariant(), QVariant()}});
    ASSERT_TRUE(setColumnWidth(path(), "NRCRT", 3, &error)) << error.toStdString();
    rows = readRows(path());
    EXPECT_EQ(rows[3][1], QVariant()) << "a number that no longer fits becomes blank";
    EXPECT_EQ(rows[0][1], 1LL);

    // Packing drops the row marked deleted, so four rows become three and "POP" moves from index 2
    // to index 1.
    ASSERT_TRUE(packTable(path(), &error)) << error.toStdString();
    rows = readRows(path());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][2], "POP");
    EXPECT_EQ(readFile(path()).back(), char(0x1A));

    auto f = DbfFile::open(path(), false, &error);
    ASSERT_TRUE(f);
    // The final layout shows the effect of all the steps together: two columns gone, two added and
    // two resized, with the remaining order kept.
    QStringList layout;
    for (const FieldDef& d : f->header().fields)
        layout << QStringLiteral("%1 %2(%3,%4)")
                      .arg(QString::fromLatin1(d.name), QChar(char(d.type)))
                      .arg(d.width)
                      .arg(d.decimals);
    EXPECT_EQ(layout.join(", "), "NRCRT N(3,0), SUBSEMN C(4,0), DATACERE D(8,0), CONT C(24,0), NR N(5,0)");
    // No temporary files are left next to the table.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Cereri.dbf"});
}

TEST_F(DbfFileTest, RestructuringRefusesBadRequestsAndPendingJournals) {
    makeRegister();
    const QByteArray before = readFile(path());
    QString error;
    const QString shown = QDir::toNativeSeparators(path());
    // The requests are lambdas so that one loop can check the same three things for each: failure,
    // a message, and an unchanged table.
    struct Case {
        const char* what;
        std::function<bool()> run;
    } cases[] = {
        {"existing column", [&] { return addColumns(path(), specs("SUBSEMN CHAR(3)"), &error); }},
        {"missing column", [&] { return dropColumns(path(), {"NUEXISTA"}, &error); }},
        {"every column",
         [&] {
             return dropColumns(path(), {"NRCRT", "SUBSEMN", "TVENIT", "DATACERE", "ASIG"}, &error);
         }},
        {"date width", [&] { return setColumnWidth(path(), "DATACERE", 10, &error); }},
        {"too narrow for decimals", [&] { return setColumnWidth(path(), "TVENIT", 2, &error); }},
        {"missing table", [&] { return packTable(dir.filePath("Lipsa.dbf"), &error); }},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(c.run()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(readFile(path()), before) << c.what;
    }

    // A journal beside the table stands for unfinished work. Even one that holds only this word
    // stops the three kinds of rewrite below, which would otherwise move the rows the journal may
    // refer to.
    writeFile(journalPathFor(path()), "pending");
    for (auto run : {std::function<bool()>([&] { return packTable(path(), &error); }),
                     std::function<bool()>([&] { return addColumns(path(), specs("Z CHAR(1)"), &error); }),
                     std::function<bool()>([&] { return setColumnWidth(path(), "SUBSEMN", 40, &error); })}) {
        error.clear();
        EXPECT_FALSE(run());
        // The message has to name the table, since that is the file the user asked to change.
        EXPECT_TRUE(error.contains(shown)) << error.toStdString();
        EXPECT_EQ(readFile(path()), before);
    }
}

TEST_F(DbfFileTest, RestructuringKeepsTheCodePageOfTheBytes) {
    QString error;
    ASSERT_TRUE(createTable(path(), specs("NUME CHAR(10)"), &error));
    QByteArray bytes = readFile(path());
    // The driver byte is patched while the table is still empty, so the row is appended to a table
    // already marked 0x57. Adding a column rewrites the file, and the name must still read the
    // same afterwards.
    bytes[29] = char(0x57); // a Western European table
    writeFile(path(), bytes);
    appendRows(path(), {{QString::fromUtf8("Renée")}});
    ASSERT_TRUE(addColumns(path(), specs("X CHAR(2)"), &error)) << error.toStdString();
    EXPECT_EQ(readRows(path())[0][1], QString::fromUtf8("Renée"));
}

// The header's last-update date comes from the run's clock: a fixed clock gives the same bytes
// at every run, for a new table, a restructured one and one written to.
TEST_F(DbfFileTest, HeaderDateIsTheRunsClock) {
    // The date is stored as year minus 1900, month and day, in bytes 1 to 3. For 7 March 2022 that
    // is 122, 3, 7, or 7a 03 07 in hex.
    Clock::setFixed(QDateTime(QDate(2022, 3, 7), QTime(10, 0)));
    QString error;
    ASSERT_TRUE(createTable(path(), specs("NUME CHAR(10)"), &error));
    EXPECT_EQ(readFile(path()).mid(1, 3), QByteArray("\x7a\x03\x07", 3));
    // Moving the clock shows that a rewrite stamps its own date and does not copy the old one:
    // 2023 gives 123, or 7b, followed by 0c and 1f.
    Clock::setFixed(QDateTime(QDate(2023, 12, 31), QTime(10, 0)));
    ASSERT_TRUE(addColumns(path(), specs("X CHAR(2)"), &error)) << error.toStdString();
    EXPECT_EQ(readFile(path()).mid(1, 3), QByteArray("\x7b\x0c\x1f", 3));
    // An empty QDateTime returns to the real clock. The setting is shared by the whole process, so
    // later tests depend on this too.
    Clock::setFixed({});
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(addColumns(path(), specs("Y CHAR(2)"), &error)) << error.toStdString();
    const QByteArray date = readFile(path()).mid(1, 3);
    // The cast matters for the year: from 2028 on the byte is 128 or more, which a signed char
    // would read as negative. Month and day stay small.
    EXPECT_EQ(QDate(1900 + quint8(date[0]), date[1], date[2]), today);
}

TEST_F(DbfFileTest, DetachIndexClearsTheFlagAndDeletesTheIndexFile) {
    makeRegister();
    QByteArray bytes = readFile(path());
    // Byte 28 is the header flag saying that the table has an index file.
    bytes[28] = 1;
    writeFile(path(), bytes);
    // The index name differs from Cereri.dbf in case, so the match must ignore case, yet it must
    // spare the index of another table in the same folder.
    writeFile(dir.filePath("CERERI.MDX"), "index");
    writeFile(dir.filePath("Oameni.mdx"), "other table");
    detachIndex(path());
    EXPECT_EQ(readFile(path())[28], char(0));
    EXPECT_FALSE(QFile::exists(dir.filePath("CERERI.MDX")));
    EXPECT_TRUE(QFile::exists(dir.filePath("Oameni.mdx")));
    detachIndex(dir.filePath("Lipsa.dbf")); // nothing to do, nothing happens
    EXPECT_EQ(readRows(path()).size(), 3);
}

TEST_F(DbfFileTest, CodePageComesFromCpgThenLanguageDriver) {
    QString error;
    ASSERT_TRUE(createTable(path(), specs("NUME CHAR(4)"), &error));
    QByteArray bytes = readFile(path());
    bytes.chop(1);
    // The chop removed the end marker of the empty table. The row is a blank delete flag plus the
    // four bytes of NUME, and a new end marker follows.
    bytes.append(" \xE8\x9E\xAA \x1A"); // one row: three high bytes and a blank
    bytes[4] = 1;
    // The same three bytes are read under different code pages, so the text shows which one was
    // really used. A recognised .cpg wins over the driver byte, as "ANSI 1252" does over 0xC8. An
    // unrecognised one is ignored in favour of the driver byte, and driver 0x00 gives
    // windows-1250.
    const struct {
        const char* cpg; // nullptr: no .cpg file
        quint8 ldid;
        const char* codec;
        const char* text;
    } cases[] = {
        {nullptr, 0xC8, "windows-1250", "čžŞ"}, {nullptr, 0x00, "windows-1250", "čžŞ"},
        {nullptr, 0x57, "windows-1252", "èžª"}, {nullptr, 0x64, "ibm852", "Ŕ×¬"},
        {nullptr, 0x65, "ibm866", "шЮк"},       {"ANSI 1252\r\n", 0xC8, "windows-1252", "èžª"},
        {"852", 0xC8, "ibm852", "Ŕ×¬"},         {"something else", 0x57, "windows-1252", "èžª"},
    };
    for (const auto& c : cases) {
        bytes[29] = char(c.ldid);
        writeFile(path(), bytes);
        // The .cpg left by the previous case would otherwise decide this one.
        QFile::remove(dir.filePath("Cereri.cpg"));
        if (c.cpg) writeFile(dir.filePath("Cereri.cpg"), c.cpg);
        auto f = DbfFile::open(path(), false, &error);
        ASSERT_TRUE(f) << error.toStdString();
        EXPECT_EQ(f->codec().name(), c.codec) << int(c.ldid);
        EXPECT_EQ(readRows(path())[0][1], QString::fromUtf8(c.text)) << c.codec;
    }
    // UTF-8 is treated differently from an unrecognised name: the table is refused, because
    // falling back to a single-byte page would misread its text.
    writeFile(dir.filePath("Cereri.cpg"), "UTF-8");
    EXPECT_FALSE(DbfFile::open(path(), false, &error));
    EXPECT_TRUE(error.contains("UTF-8") && error.contains(QDir::toNativeSeparators(path())))
        << error.toStdString();
}

// Files that are damaged or not tables: each is refused with a message naming the file.
TEST_F(DbfFileTest, BadFilesAreRefusedByName) {
    QString error;
    ASSERT_TRUE(createTable(path(), specs("NUME CHAR(4), SUMA DECIMAL(6,2)"), &error));
    appendRows(path(), {{"A", 1}});
    const QByteArray good = readFile(path());
    // The header length is stored low byte first in bytes 8 and 9.
    const int hl = quint8(good[8]) | (quint8(good[9]) << 8); // 32 + 2*32 + 1 = 97
    // Returns a copy of the good table with single bytes replaced, so each case differs from a
    // valid file only in the bytes it lists.
    auto with = [&](std::initializer_list<std::pair<int, char>> edits) {
        QByteArray b = good;
        for (auto [pos, value] : edits)
            b[pos] = value;
        return b;
    };
    // Descriptors are 32 bytes each and start at 32 and 64. Within one, the name is at 0, the type
    // at 11, the width at 16 and the decimals at 17, so 64 + 17 is the decimals of SUMA. The
    // terminator is the last header byte. A record is 1 + 4 + 6 = 11 bytes, which makes a stated
    // length of 5 wrong.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"ten bytes", good.left(10)},
        {"cut inside the descriptors", good.left(50)},
        {"a zip archive", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\x11')},
        {"text", QByteArray(300, 'a')},
        {"unknown version", with({{0, char(0x07)}})},
        {"header length shorter than descriptors", with({{8, char(80)}})},
        {"header length beyond the file", with({{8, char(0xFF)}, {9, char(0x7F)}})},
        {"header length below one descriptor", with({{8, char(40)}, {9, 0}})},
        {"no terminator", with({{hl - 1, 'X'}})},
        {"record length wrong", with({{10, char(5)}})},
        {"record length zero", with({{10, 0}, {11, 0}})},
        {"unknown field type", with({{32 + 11, 'X'}})},
        {"zero width", with({{32 + 16, 0}})},
        {"date of width 7", with({{32 + 11, 'D'}, {32 + 16, 7}, {64 + 16, 7}, {10, char(12)}})},
        {"decimals past width", with({{64 + 17, 9}})},
        {"empty column name", with({{32, 0}})},
        {"control character in name", with({{33, '\x01'}})},
        {"duplicate names", with({{64, 'N'}, {65, 'U'}, {66, 'M'}, {67, 'E'}, {68, 0}})},
        {"visual layout without back-link", with({{0, char(0x30)}})},
    };
    const QString bad = dir.filePath("Stricat.dbf");
    for (const auto& c : cases) {
        // Each case overwrites the same file, so the expected name in the message stays the same.
        writeFile(bad, c.bytes);
        error.clear();
        EXPECT_FALSE(DbfFile::open(bad, false, &error)) << c.what;
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(bad))) << c.what << ": " << error.toStdString();
        // Packing must refuse what opening refuses, or it would rewrite a file whose layout it has
        // misread.
        EXPECT_FALSE(packTable(bad, &error)) << c.what;
    }
}

} // namespace
