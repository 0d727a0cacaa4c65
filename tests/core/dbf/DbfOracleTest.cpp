// Cross-checks with readers and writers nobody here wrote: python3-dbfread reads our tables,
// python3-dbf writes dBASE III and VFP tables for us to read.
#include "DbfTestUtil.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace dbf;
using namespace dbftest;

namespace {

// Runs a python script with arguments; returns its standard output parsed as JSON.
QJsonValue runPython(const char* script, const QStringList& args) {
    // The checks here are EXPECT and not ASSERT, because the function returns a value. After a
    // failure the parsed document has no "result", so the caller gets an undefined value and its
    // own comparison fails as well.
    QProcess p;
    // With -c the script text itself is the program, and the first entry of args becomes
    // sys.argv[1].
    p.start(QStringLiteral(TERMIVA_PYTHON), QStringList{"-c", QString::fromUtf8(script)} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &pe);
    EXPECT_EQ(pe.error, QJsonParseError::NoError) << out.toStdString();
    return doc.object().value("result");
}

// Strict decoding turns a byte that is invalid in the table's encoding into a Python error, and so
// into a nonzero exit code. Iterating over the table gives the live rows, and t.deleted gives the
// others. default=str writes dates as ISO text, the form our own reader returns.
const char* kDbfreadDump = R"(
import sys, json, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
res = {'encoding': t.encoding,
       'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
       'records': [list(r.values()) for r in t],
       'deleted': [list(r.values()) for r in t.deleted]}
print(json.dumps({'result': res}, default=str, ensure_ascii=False))
)";

// Gives a nested list an explicit array type. A default QJsonValue() in it is a JSON null, which
// is what Python's None turns into.
QJsonArray row(std::initializer_list<QJsonValue> v) {
    return QJsonArray(v);
}

TEST(DbfOracle, TablesWeWriteReadTheSameInDbfread) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Cereri.dbf");
    QString error;
    ASSERT_TRUE(createTable(path,
                            specs("NUME CHAR(20), NRCRT DECIMAL(12,0), SUMA DECIMAL(10,2), "
                                  "COEF FLOAT(12,4), DATACERE DATE, ASIG LOGICAL"),
                            &error))
        << error.toStdString();
    // The last row fills its columns to the limit: 999999999999 takes all 12 characters of NRCRT,
    // 9999999.99 all 10 of SUMA, and 1000000.0000 all 12 of COEF. The second row is blank
    // throughout.
    appendRows(path, {{QString::fromUtf8("ăâîșțĂÂÎȘȚ"), 1, 1234.5, 0.125, "2022-01-31", 1},
                      {"", QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
                      {"POP ION", -42, -0.5, -1.06255, "29.02.2000", 0},
                      {QString::fromUtf8("ŞTERS"), 999999999999LL, 9999999.99, 1e6, "1999-12-31", 1}});
    auto f = DbfFile::open(path, true, &error);
    ASSERT_TRUE(f->writeAt(f->header().recordOffset(3), "*", 1, &error));
    // The handle is closed before the other process reads the table, so the delete mark is on disk
    // and no lock or open handle is in the way.
    f.reset();

    const QJsonObject got = runPython(kDbfreadDump, {path}).toObject();
    // dbfread takes the encoding from the driver byte in the header, so this checks our byte 29 as
    // well as the text.
    EXPECT_EQ(got.value("encoding").toString(), "cp1250");
    const QJsonArray fields{row({"NUME", "C", 20, 0}),    row({"NRCRT", "N", 12, 0}),
                            row({"SUMA", "N", 10, 2}),    row({"COEF", "F", 12, 4}),
                            row({"DATACERE", "D", 8, 0}), row({"ASIG", "L", 1, 0})};
    EXPECT_EQ(got.value("fields").toArray(), fields);
    // The comma-below letters come back in their cedilla forms, the only ones in the code page.
    // -1.06255 is rounded to four decimals as -1.0626, and the date given as 29.02.2000 is stored
    // in year-month-day order. Blank cells other than text arrive as null.
    const QJsonArray records{row({QString::fromUtf8("ăâîşţĂÂÎŞŢ"), 1, 1234.5, 0.125, "2022-01-31", true}),
                             row({"", QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()}),
                             row({"POP ION", -42, -0.5, -1.0626, "2000-02-29", false})};
    EXPECT_EQ(got.value("records").toArray(), records);
    EXPECT_EQ(got.value("deleted").toArray(), QJsonArray{row({QString::fromUtf8("ŞTERS"), 999999999999.0,
                                                              9999999.99, 1000000.0, "1999-12-31", true})});
}

// Writes four tables into the given folder: a plain one with a deleted and a blank row, one with
// memos, one in code page 852, and one with the Visual FoxPro types. An append without values
// makes a blank row. The final "ok" is printed only if the steps before it raised no error.
const char* kWriteForeign = R"(
import sys, json, dbf, decimal, os
folder = sys.argv[1]
t = dbf.Table(os.path.join(folder, 'db3.dbf'), 'NUME C(15); NR N(5,0); SUMA N(9,2); D D; L L',
              dbf_type='db3', codepage='cp1250')
t.open(dbf.READ_WRITE)
t.append(('Şerban Ţăran', 7, decimal.Decimal('-12.34'), dbf.Date(2022, 1, 31), True))
t.append(('Sters', 8, 1, dbf.Date(2022, 2, 1), False))
t.append()
dbf.delete(t[1])
t.close()
t = dbf.Table(os.path.join(folder, 'memo.dbf'), 'A C(3); M M', dbf_type='db3', codepage='cp1250')
t.open(dbf.READ_WRITE)
t.append(('abc', 'memo text'))
t.append(('def',))
t.close()
t = dbf.Table(os.path.join(folder, 'cp852.dbf'), 'NUME C(10)', dbf_type='db3', codepage='cp852')
t.open(dbf.READ_WRITE)
t.append(('Łódź ăţ',))
t.close()
t = dbf.Table(os.path.join(folder, 'vfp.dbf'),
              'NUME C(20); VARSTA N(3,0); SUMA N(10,2); F F(12,4); D D; L L; I I; Y Y; B B; T T; M M',
              dbf_type='vfp', codepage='cp1250')
t.open(dbf.READ_WRITE)
t.append(('Ştefan ăîâ', 42, decimal.Decimal('-12.34'), 1.5, dbf.Date(2022, 1, 31), True, -7,
          decimal.Decimal('12.3456'), 2.25, dbf.DateTime(2021, 12, 31, 23, 59, 58), 'memo text'))
t.append()
t.close()
print(json.dumps({'result': 'ok'}))
)";

// Puts the column list into strings that can be joined and compared at once, so a mismatch shows
// the whole layout.
QStringList layoutOf(const Header& h) {
    QStringList l;
    for (const FieldDef& f : h.fields)
        l << QStringLiteral("%1 %2(%3,%4)")
                 .arg(QString::fromLatin1(f.name), QChar(char(f.type)))
                 .arg(f.width)
                 .arg(f.decimals);
    return l;
}

TEST(DbfOracle, TablesOthersWriteReadCorrectly) {
    QTemporaryDir dir;
    // The tables below exist only if the script ran to its end, so the test stops here otherwise.
    ASSERT_EQ(runPython(kWriteForeign, {dir.path()}).toString(), "ok");
    QString error;

    auto db3 = DbfFile::open(dir.filePath("db3.dbf"), false, &error);
    ASSERT_TRUE(db3) << error.toStdString();
    EXPECT_EQ(db3->codec().name(), "windows-1250");
    EXPECT_EQ(layoutOf(db3->header()).join(", "), "NUME C(15,0), NR N(5,0), SUMA N(9,2), D D(8,0), L L(1,0)");
    QList<QVariantList> rows = readRows(dir.filePath("db3.dbf"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0],
              (QVariantList{" ", QString::fromUtf8("Şerban Ţăran"), 7LL, -12.34, "2022-01-31", 1LL}));
    EXPECT_EQ(rows[1][0], "*");
    EXPECT_EQ(rows[2][1], "");
    // Index 0 is the delete flag, so index 4 is the date column D, which is Null in the blank row.
    EXPECT_EQ(rows[2][4], QVariant());

    auto memo = DbfFile::open(dir.filePath("memo.dbf"), false, &error);
    ASSERT_TRUE(memo) << error.toStdString();
    // 0x83 is the dBASE III version byte for a table with a memo file.
    EXPECT_EQ(memo->header().version, 0x83);
    rows = readRows(dir.filePath("memo.dbf"));
    ASSERT_EQ(rows.size(), 2);
    // A memo column reads as its block number and not as the memo text. The number itself is the
    // writer's choice, so only its sign is checked; the row without a memo gives an empty string.
    EXPECT_GT(rows[0][2].toString().toInt(), 0) << "the memo block number";
    EXPECT_EQ(rows[1][2], "");

    auto cp852 = DbfFile::open(dir.filePath("cp852.dbf"), false, &error);
    ASSERT_TRUE(cp852) << error.toStdString();
    EXPECT_EQ(cp852->codec().name(), "ibm852");
    EXPECT_EQ(readRows(dir.filePath("cp852.dbf"))[0][1], QString::fromUtf8("Łódź ăţ"));

    auto vfp = DbfFile::open(dir.filePath("vfp.dbf"), false, &error);
    ASSERT_TRUE(vfp) << error.toStdString();
    EXPECT_EQ(vfp->header().version, 0x30);
    // I, Y, B, T and M are binary here and have fixed widths of 4 or 8 bytes. The memo reference
    // takes 4 bytes, not the 10 digits of the older format.
    EXPECT_EQ(layoutOf(vfp->header()).join(", "),
              "NUME C(20,0), VARSTA N(3,0), SUMA N(10,2), F F(12,4), D D(8,0), L L(1,0), I I(4,0), "
              "Y Y(8,0), B B(8,0), T T(8,0), M M(4,0)");
    rows = readRows(dir.filePath("vfp.dbf"));
    ASSERT_EQ(rows.size(), 2);
    QVariantList first = rows[0];
    // The block number is taken off the end first, so the other values can be compared exactly.
    const QString memoBlock = first.takeLast().toString();
    EXPECT_EQ(first, (QVariantList{" ", QString::fromUtf8("Ştefan ăîâ"), 42LL, -12.34, 1.5, "2022-01-31", 1LL,
                                   -7LL, 12.3456, 2.25, "2021-12-31 23:59:58"}));
    EXPECT_GT(memoBlock.toInt(), 0) << memoBlock.toStdString();
    // In the blank row the columns stored as text read as Null or empty. I, Y and B read as zero,
    // because their zero bytes are a valid number and nothing marks them as missing. A zero
    // DateTime does read as Null.
    EXPECT_EQ(rows[1], (QVariantList{" ", "", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 0LL,
                                     0.0, 0.0, QVariant(), ""}));

    // Rows we append to a foreign table read back in the other reader too.
    const QString copy = dir.filePath("db3copy.dbf");
    // The append goes to a copy, which leaves the original as the other library wrote it.
    ASSERT_TRUE(QFile::copy(dir.filePath("db3.dbf"), copy));
    appendRows(copy, {{QString::fromUtf8("Nou ș"), 9, 0.5, "2023-03-01", 0}});
    const QJsonArray records = runPython(kDbfreadDump, {copy}).toObject().value("records").toArray();
    ASSERT_EQ(records.size(), 3);
    // dbfread lists the deleted row apart, so the live rows are the first one, the blank one and
    // the new one at index 2.
    EXPECT_EQ(records[2].toArray(), row({QString::fromUtf8("Nou ş"), 9, 0.5, "2023-03-01", false}));

    // Packing keeps a foreign layout as it is; restructuring refuses columns it cannot keep.
    ASSERT_TRUE(packTable(copy, &error)) << error.toStdString();
    const QJsonObject packed = runPython(kDbfreadDump, {copy}).toObject();
    EXPECT_EQ(packed.value("records").toArray().size(), 3);
    EXPECT_EQ(packed.value("deleted").toArray().size(), 0);
    const QString vfpPath = dir.filePath("vfp.dbf");
    // This table has no deleted rows, so packing must return the same rows, memo block numbers
    // included. A renumbered block would cut a row off from its memo.
    ASSERT_TRUE(packTable(vfpPath, &error)) << error.toStdString();
    EXPECT_EQ(readRows(vfpPath), rows);
    // The same table can be packed but not given a new column: packing copies records as they are,
    // while a new column needs a new layout.
    EXPECT_FALSE(addColumns(vfpPath, specs("X CHAR(1)"), &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(vfpPath))) << error.toStdString();
}

} // namespace
