// The ANPIS XML over a register written by python3-dbf, read back by xml.etree and xmllint; its value
// formats.
#include "AnpisXml.h"
#include "PyRegister.h"
#include "XmlOut.h"

#include <QFile>
#include <QFileInfo>

using namespace xmlout;

// Holds the value formatters and the XML writer to literal results, then runs the ANPIS export
// over a register database. The formatter tests need no fixture; AnpisXmlTest fills the register
// through write(), takes its parameters from request() and calls anpis::Export, which reports its
// outcome as a status. A successful run is judged by outside tools reading the file, a refused one
// by an older file that must stay as it was.
TEST(ExportFormats, GeneralNumbersDatesAndHalvesToEven) {
    // Fifteen significant digits: 100.0 / 3 keeps thirteen decimals after 33, and the binary error
    // of 0.1 + 0.2 disappears. Negative zero loses its sign, and a null value gives empty text,
    // not 0.
    const struct {
        QVariant value;
        const char* text;
    } numbers[] = {{1234.5, "1234.5"},
                   {300.0, "300"},
                   {0.0, "0"},
                   {-0.0, "0"},
                   {100.0 / 3, "33.3333333333333"},
                   {qint64(12), "12"},
                   {0.1 + 0.2, "0.3"},
                   {83.33 / 250 * 100, "33.332"},
                   {QVariant(), ""}};
    for (const auto& n : numbers)
        EXPECT_EQ(GeneralNumber(n.value), QString::fromLatin1(n.text)) << n.text;
    // A half goes to the even neighbour, so 1.5 and 2.5 both give 2, while 2.51 is past the half
    // and gives 3.
    const struct {
        double x;
        qint64 r;
    } rounds[] = {{0.4, 0}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {2.51, 3}, {-0.5, 0}, {-1.5, -2}};
    for (const auto& r : rounds)
        EXPECT_EQ(RoundHalfEven(r.x), r.r) << r.x;
    EXPECT_EQ(DayMonthYear(QStringLiteral("2022-01-07")), QStringLiteral("07.01.2022"));
    EXPECT_EQ(DayMonthYear(QVariant()), QString());
    EXPECT_EQ(DayMonthYear(QString()), QString());
    // The tab stays because XML allows it; the two control characters, the noncharacter and the
    // lone surrogate are dropped. The literal is split after \x01 because the B would otherwise be
    // read as another hex digit.
    EXPECT_EQ(XmlSafe(QStringLiteral("A\x01"
                                     "B\x0b\tC") +
                      QChar(0xFFFE) + QChar(0xD800) + QStringLiteral("D")),
              QStringLiteral("AB\tCD"));
}

TEST(ExportFormats, WriterKeepsOrderIndentsAndEscapes) {
    QByteArray out;
    Writer w(out);
    w.declaration(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    w.start("a");
    w.attr("z", QStringLiteral("1"));
    // The line break must come out as &#10;, since an XML parser turns a raw one inside an
    // attribute into a space. The control character has no legal form in XML 1.0 and vanishes.
    w.attr("b", QStringLiteral("x\"&<\n\x02"));
    w.start("b");
    w.start("c");
    w.end();
    w.end();
    w.start("d");
    w.end();
    // Closes the root too: four elements are started but end() is called three times, for c, b and
    // d.
    w.finish();
    EXPECT_EQ(out, QByteArray(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a z=\"1\" b=\"x&quot;&amp;&lt;&#10;\">\n"
                       "  <b>\n    <c/>\n  </b>\n  <d/>\n</a>\n"));
}

class AnpisXmlTest : public PyRegisterTest {
public:
    anpis::Request request(int firstAmount = 250) {
        return {QStringLiteral("CLUJ"), QStringLiteral("4305857"), QStringLiteral("Sancraiu"),
                QStringLiteral("01.2022"), firstAmount};
    }
};

TEST_F(AnpisXmlTest, OutsideReadersSeeEveryCase) {
    write(QStringLiteral("anpis"));
    const anpis::Result r = anpis::Export(db(), request(), out);
    ASSERT_EQ(r.status, anpis::Status::Written) << r.message.toStdString();
    EXPECT_EQ(r.applications, 3);
    EXPECT_EQ(QFileInfo(r.path).fileName(), QStringLiteral("Date_4305857v2.xml"));
    EXPECT_TRUE(OutsideReader({QStringLiteral("anpis"), r.path}));
    EXPECT_TRUE(XmlLint({r.path}));
    // Nothing but the file is left in the folder (it was written beside itself and renamed).
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Date_4305857v2.xml")});
}

TEST_F(AnpisXmlTest, RefusesBeforeWritingAnything) {
    write(QStringLiteral("anpis"));
    // Has the name a successful export would use, so a refusal that came after opening the target
    // would destroy its text.
    QFile old(QDir(out).filePath(QStringLiteral("Date_4305857v2.xml")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // No first-bracket amount: the percentages would divide by 0.
    EXPECT_EQ(anpis::Export(db(), request(0), out).status, anpis::Status::ZeroFirstAmount);
    // A month without applications.
    anpis::Request empty = request();
    empty.monthLabel = QStringLiteral("02.2022");
    EXPECT_EQ(anpis::Export(db(), empty, out).status, anpis::Status::NoApplications);
    // Read after both refusals, so one check covers the two of them.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // A fiscal code that is no file name does not leave the folder.
    EXPECT_EQ(anpis::FileNameFor(QStringLiteral("../x/1")), QStringLiteral("Date_.._x_1v2.xml"));
}
