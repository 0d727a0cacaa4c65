// The F2201 files over registers written by python3-dbf: the split, the adults rule, request numbers, stale
// files, the tool.
#include "F2201Xml.h"
#include "ExportWork.h"
#include "Months.h"
#include "PyRegister.h"

#include <QFile>

using namespace f2201;

namespace {
// Checks the F2201 export at three levels: the rules on their own, the chain that reads people,
// builds documents and writes files, and the command-line tool run as a separate process. The
// fixture's exportMonth runs the chain into the out folder, and outside checkers then read the
// files back. A register has to be written first, because write is also what opens the database.
// This fixed time is handed to the rules and to the documents, so the results do not depend on the
// day of the run.
const QDateTime kNow(QDate(2026, 3, 15), QTime(10, 20, 30));
}

// The digits after the first are read as yymmdd, so 5080315 is 15.03.2008. A person counts as
// adult only from the day after the 18th birthday: born on 15.03.2008 is refused on 15.03.2026,
// born on 14.03.2008 is accepted. A code that gives no date counts as adult, so nobody is dropped
// for an unreadable one.
TEST(F2201Rules, AdultsRequestNumbersSplitAndSchema) {
    const QDate today(2026, 3, 15);
    EXPECT_FALSE(IsAdult(QStringLiteral("5080315123456"), today)); // 18 today
    EXPECT_TRUE(IsAdult(QStringLiteral("5080314123456"), today));
    EXPECT_FALSE(IsAdult(QStringLiteral("6150101123456"), today));
    EXPECT_TRUE(IsAdult(QString(), today));                       // no birth date to read
    EXPECT_TRUE(IsAdult(QStringLiteral("1809935123456"), today)); // digits that are no date
    // 29 February: 216 months before 28.02.2026 is 28.02.2008; one born on 29.02.2008 is not yet adult.
    EXPECT_FALSE(IsAdult(QStringLiteral("5080229123456"), QDate(2026, 2, 28)));
    EXPECT_TRUE(IsAdult(QStringLiteral("5080228123456"), QDate(2026, 3, 1)));

    // Day 46096 is 15.03.2026; 10:20:30 is 0.430902777... of a day.
    EXPECT_EQ(RequestBase(kNow), qint64(440790000000) + 4309027);
    // The time of day is scaled by ten million and cut to a whole number. One second is about
    // 115.7 units: 10:20:30 gives 4309027 and 10:20:31 gives 4309143, so exports a second apart
    // start at least 100 numbers apart.
    EXPECT_GT(RequestBase(QDateTime(QDate(2026, 3, 15), QTime(10, 20, 31))), RequestBase(kNow) + 100);
    EXPECT_GT(RequestBase(kNow), qint64(1) << 32); // needs 64 bits

    // The expected counts fit n / 501 + 1 in whole numbers: 500 gives 1, 501 gives 2, 1001 still
    // gives 2 and 1002 gives 3. The first file therefore holds 500 people and a full later one
    // 501.
    EXPECT_EQ(FileCount(500), 1);
    EXPECT_EQ(FileCount(501), 2);
    EXPECT_EQ(FileCount(1001), 2);
    EXPECT_EQ(FileCount(1002), 3);
#ifndef Q_OS_WIN
    // The expected text has a Unix absolute path, hence the platform guard. The slash that ends
    // the folder must not be doubled before the file name.
    EXPECT_EQ(SchemaLocation(QStringLiteral("/srv/rap/")),
              QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1 file:/srv/rap/F2201_1.xsd"));
#endif
}

class F2201Test : public PyRegisterTest {
public:
    // Uses EXPECT and not ASSERT, because a fatal gtest check needs a function that returns void.
    // The rows are copied out only when the caller passes a vector.
    std::vector<QByteArray> exportMonth(std::vector<Person>* people = nullptr) {
        std::vector<Person> rows;
        QString error;
        EXPECT_TRUE(ReadPeople(db(), ExportWorkFolder(ctx.tempFolder), MonthCode(QStringLiteral("03.2026")),
                               &rows, &error))
            << error.toStdString();
        const std::vector<QByteArray> docs = BuildDocuments(rows, out, QStringLiteral("4305857"), kNow);
        QStringList written;
        EXPECT_TRUE(WriteDocuments(out, docs, &written, &error)) << error.toStdString();
        EXPECT_EQ(written.size(), qsizetype(docs.size()));
        if (people) *people = rows;
        return docs;
    }
};

TEST_F(F2201Test, SplitsBeforeEveryMultipleOf501) {
    const struct {
        int rows;
        QStringList counts;
    } cases[] = {{500, {"500"}}, {501, {"500", "1"}}, {1002, {"500", "501", "1"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // Removes what the previous case left, so the counts come from this case alone. The out
        // folder goes too and has to be made again before the export.
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        QDir(ctx.dataFolder).removeRecursively();
        write(QStringLiteral("people"), {QString::number(c.rows)});
        exportMonth();
        // The checker gets the number of people expected in each file, in file order: for 1002
        // rows that is 500, 501 and 1.
        EXPECT_TRUE(OutsideReader(QStringList{QStringLiteral("f2201"), out} + c.counts));
        QStringList files;
        for (int i = 1; i <= c.counts.size(); ++i)
            files << QDir(out).filePath(QStringLiteral("F2201_%1.xml").arg(i));
        EXPECT_TRUE(XmlLint(files));
    }
}

TEST_F(F2201Test, OnlyAdultsOfTheMonthsApplications) {
    write(QStringLiteral("adults"));
    std::vector<Person> people;
    const auto docs = exportMonth(&people);
    ASSERT_EQ(docs.size(), 1u);
    // The applicant is also her own member: listed once. The rejected application is left out.
    EXPECT_EQ(people.size(), 5u);
    EXPECT_TRUE(OutsideReader({QStringLiteral("adults"), QDir(out).filePath(QStringLiteral("F2201_1.xml"))}));
    EXPECT_TRUE(docs[0].startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<F2201 "));
}

TEST_F(F2201Test, StaleFilesOfALargerRunAreFoundAndTheToolDeletesThem) {
    write(QStringLiteral("adults"));
    for (const char* name : {"F2201_1.xml", "F2201_2.xml", "f2201_10.XML", "F2201_x.xml", "Alt.xml"}) {
        QFile f(QDir(out).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // With one file in the new run, numbered names above 1 are stale, whatever their letter case.
    // F2201_x.xml has no number and Alt.xml another name, so neither is listed.
    EXPECT_EQ(StaleFiles(out, 1),
              (QStringList{QStringLiteral("F2201_2.xml"), QStringLiteral("f2201_10.XML")}));

    QString output;
    const QString cli = QStringLiteral(TERMIVA_BINARY_DIR "/bin/termiva-cli");
    ASSERT_EQ(
        RunTool(cli, {QStringLiteral("--data"), ctx.dataFolder, QStringLiteral("f2201-xml"), out}, &output),
        0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("F2201_1.xml")));
    EXPECT_TRUE(output.contains(QStringLiteral("Sters (ramas de la un export anterior)")));
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("F2201_2.xml"))));
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("f2201_10.XML"))));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("F2201_x.xml"))));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("Alt.xml"))));

    // The same tool over the ANPIS export, and a clear one-line refusal without a working month.
    ASSERT_EQ(
        RunTool(cli, {QStringLiteral("--data"), ctx.dataFolder, QStringLiteral("anpis-xml"), out}, &output),
        0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Date_4305857v2.xml")));
    // The month is forced to one without people, so the tool must end with code 1. RunTool merges
    // both output channels, so the exact comparison below also rules out extra lines on the error
    // channel.
    EXPECT_EQ(RunTool(cli,
                      {QStringLiteral("--data"), ctx.dataFolder, QStringLiteral("--month"),
                       QStringLiteral("05.2026"), QStringLiteral("f2201-xml"), out},
                      &output),
              1);
    EXPECT_EQ(output.trimmed(), QStringLiteral("Nu aveti nicio persoana pe luna curenta!"));
}
