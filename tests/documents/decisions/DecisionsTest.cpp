// Decisions, referrals, application forms and the annex summation, read back by LibreOffice, pdftotext and
// xlrd.
#include "Decisions.h"
#include "AnnexSum.h"
#include "DecisionsFixture.h"
#include "ExpXLSOLEU.h"
#include "FileInUse.h"
#include "ShippedTemplates.h"
#include "TemplateStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Makes each kind of document through the library calls, without dialogs, and checks the result as
// an outside reader sees it. Most tests follow one path: add rows, fill a request, make the file,
// turn it into PDF and search its text; workbooks are read cell by cell instead. A '[' left in the
// text means a placeholder was not filled, so many tests look for it. Requests and results are
// plain values, and several tests reuse one request with a single field changed. The last test
// works on the embedded templates and needs no register.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Compares a file before and after a call by its contents, whatever its date says.
QByteArray sha(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class Decisions : public DecisionsFixture {};

// The localities a decision list offers stand in Romanian alphabetical order (Ş after S, Ţ after T).
TEST_F(Decisions, LocalitiesInRomanianOrder) {
    // Ordering by character code would put Ă, Ş and Ţ behind Z. Here ĂRMĂŞENI must come first,
    // ŞTEFĂNEŞTI after SATU NOU and ŢIBANA after TUTORA.
    for (const char* place : {"ŢIBANA", "ZAVOI", "ŞTEFĂNEŞTI", "SATU NOU", "TUTORA", "ĂRMĂŞENI", "BRADET"})
        addApp({{"LOCALIT", QString::fromUtf8(place)}});
    EXPECT_EQ(MonthLocalities(db(), kMonth).join(','),
              QString::fromUtf8("ĂRMĂŞENI,BRADET,SATU NOU,ŞTEFĂNEŞTI,TUTORA,ŢIBANA,ZAVOI"));
}

TEST_F(Decisions, SeparateDecisionsFollowTheRangeTextOrderAndTheSexOfTheApplicant) {
    // Of the four rows two belong in the list. FARA NUMAR has no decision number, and ALT STATUT
    // has number 9 but was rejected. The first digit of the CNP gives the sex: 6 is a woman, 5 a
    // man.
    addApp({{"SUBSEMN", QString::fromUtf8("ŞTEFĂNESCU ÎOANA ŢÂŞ")},
            {"CNP", "6010101123456"},
            {"NR_DISP", "9"},
            {"NR_CERE", 3},
            {"SUMAG", 25},
            {"CUANTUM", 130},
            {"NR_LUNI", 5},
            {"TOTAL", 650}});
    addApp({{"SUBSEMN", "POPA ION"}, {"CNP", "5020202123456"}, {"NR_DISP", "10"}, {"NR_CERE", 4}});
    addApp({{"SUBSEMN", "FARA NUMAR"}, {"CNP", "1500101123456"}, {"NR_DISP", ""}, {"NR_CERE", 5}});
    addApp({{"SUBSEMN", "ALT STATUT"}, {"CNP", "1500101123456"}, {"NR_DISP", "9"}, {"STATUT", "RESPINS"}});

    DecisionRequest req;
    req.monthCode = kMonth;
    // The range is compared as numbers, so both 9 and 10 lie within 1 to 10, while the order is
    // that of text, where "10" comes before "9".
    req.first = 1;
    req.last = 10;
    req.aidFrom = QDate(2022, 2, 1);
    DocumentResult r = ListDecisions(db(), ctx.dataFolder, identity, req, out("Dispozitie"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.records, 2);
    const QString pdf = toPdf(r.path);
    // One page for each decision.
    EXPECT_EQ(pageCount(pdf), 2);
    const QString text = pdfText(pdf);
    // Decision 10 comes before decision 9; the man is "domnului", the woman "doamnei".
    const qsizetype popa = text.indexOf("POPA ION"),
                    stef = text.indexOf(QString::fromUtf8("ŞTEFĂNESCU ÎOANA ŢÂŞ"));
    ASSERT_GE(popa, 0) << text.toStdString();
    ASSERT_GE(stef, 0) << text.toStdString();
    EXPECT_LT(popa, stef);
    // The layout may break the line between the two words, so both forms are accepted.
    EXPECT_TRUE(text.contains(QString::fromUtf8("domnului POPA ION")) || text.contains("domnului\nPOPA"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("doamnei ŞTEFĂNESCU"))) << text.toStdString();
    EXPECT_TRUE(text.contains("01.02.2022"));
    EXPECT_TRUE(text.contains(QString::fromUtf8("comunei TESTENI")) || text.contains("TESTENI"))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u'[')) << text.toStdString();

    // 0 to 0: the decisions without a number, each with dots for its number.
    req.first = req.last = 0;
    r = ListDecisions(db(), ctx.dataFolder, identity, req, out("Dispozitie"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.records, 1);
    EXPECT_TRUE(QFile(r.path).open(QIODevice::ReadOnly));
    // A plain ASCII name can be searched in the RTF itself, without going through PDF.
    EXPECT_TRUE(readBytes(r.path).contains("FARA NUMAR"));
    EXPECT_TRUE(readBytes(r.path).contains(".........."));

    // A range with none: the message names the two numbers.
    req.first = 20;
    req.last = 30;
    r = ListDecisions(db(), ctx.dataFolder, identity, req, out("Dispozitie"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, "Listare dispozitii");
    EXPECT_EQ(r.message, "\rNu exista nici un numar de dipozitie in intervalul 20 - 30 !");
}

TEST_F(Decisions, EveryKindFillsItsTemplateWithNothingLeftOver) {
    // mustShow is a text expected for that kind, which tells that the right template was taken and
    // filled.
    struct Case {
        DecisionKind kind;
        const char* status;
        const char* mustShow;
    };
    const Case cases[] = {
        {DecisionKind::Award, "APROBAT", "lit. f)"},
        {DecisionKind::Change, "MODIFICAT", "625"},
        {DecisionKind::Ending, "INCETAT", "a plecat din localitate"},
        {DecisionKind::Rejection, "RESPINS", "a plecat din localitate"},
    };
    // Eight rows, two for each status, all with the numbers 1 and 2. The first of each pair has
    // aid of 125 for 5 months, 625 in all; the second has no aid and only the supplement of 25, so
    // a template is filled both ways.
    for (const Case& c : cases)
        for (int i = 0; i < 2; ++i)
            addApp({{"SUBSEMN", QString::fromUtf8("ŢĂRANU MIHAI %1").arg(i)},
                    {"CNP", "1700101123456"},
                    {"STATUT", c.status},
                    {"NR_DISP", QString::number(1 + i)},
                    {"NR_CERE", 7 + i},
                    {"DATACERE", QDate(2022, 1, 5)},
                    {"DATADISP", QDate(2022, 1, 20)},
                    {"ADRESA", QString::fromUtf8("Str. Şcolii nr. 4")},
                    {"LOCALIT", "TESTENI"},
                    {"CUAJUT", i == 0 ? "X" : ""},
                    {"CUANTUM", i == 0 ? 125 : 0},
                    {"NR_LUNI", 5},
                    {"TOTAL", i == 0 ? 625 : 0},
                    {"SUMAG", 25},
                    {"MOTIVR", "a plecat din localitate"}});
    for (const Case& c : cases) {
        DecisionRequest req;
        req.kind = c.kind;
        req.monthCode = kMonth;
        req.first = 1;
        req.last = 2;
        req.aidFrom = QDate(2022, 2, 1);
        const DocumentResult r = ListDecisions(db(), ctx.dataFolder, identity, req, out("Dispozitie"));
        ASSERT_TRUE(r.ok) << c.status;
        const QString pdf = toPdf(r.path);
        // All eight rows lie in the range 1 to 2, so exactly two pages show that the kind picks
        // its own status.
        EXPECT_EQ(pageCount(pdf), 2) << c.status;
        const QString text = pdfText(pdf);
        EXPECT_FALSE(text.contains(u'[')) << c.status << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8("ŢĂRANU MIHAI 1"))) << c.status;
        // Put together from NR_CERE and DATACERE; the address below is likewise ADRESA and LOCALIT
        // joined by a comma.
        EXPECT_TRUE(text.contains("7/05.01.2022")) << c.status;
        EXPECT_TRUE(text.contains(QString::fromUtf8("Str. Şcolii nr. 4, TESTENI"))) << c.status;
        EXPECT_TRUE(text.contains(QLatin1String(c.mustShow))) << c.status << text.toStdString();
        // Named after the status, so the four pictures don't overwrite each other.
        savePage(pdf, QStringLiteral("decizie-%1").arg(QString::fromLatin1(c.status).toLower()));
    }
}

TEST_F(Decisions, OnlyTheGasSupplementIsMarked) {
    // Only SUMAG is given, so the other three supplements must come out as 0 and unmarked.
    addApp({{"SUBSEMN", "GAZ ANA"}, {"CNP", "2700101123456"}, {"NR_DISP", "1"}, {"SUMAG", 25.5}});
    TRTFReplace probe;
    DecisionRequest req;
    req.monthCode = kMonth;
    const QString tpl = ctx.dataFolder + "/Stabilire.rtf";
    // A template of the supplement placeholders alone shows exactly what each receives.
    writeBytes(tpl, "{\\rtf1\r\n\\pard [SL]/[SUMAL] [SG]/[SUMAG] [SE]/[SUMAE] [ST]/[SUMAT] [dlui] "
                    "[Litera]\\par\r\n}\r\n");
    const DocumentResult r = ListDecisions(db(), ctx.dataFolder, identity, req, out("Dispozitie"));
    ASSERT_TRUE(r.ok);
    // A supplement without an amount gets a space as its mark. Together with the template's own
    // space that makes the two blanks before /0, while the gas supplement gives X/25.5.
    EXPECT_TRUE(readBytes(r.path).contains(" /0 X/25.5  /0  /0 doamnei ")) << readBytes(r.path).constData();
}

TEST_F(Decisions, TheCollectiveDecisionCountsTheWholeDecisionAndListsTheChosenVillage) {
    const QDate disp(2022, 1, 20), cere(2021, 11, 3);
    // Adds the columns shared by the whole decision to those of one person. Inserting a map
    // replaces equal keys, so more must hold only columns that are not listed here.
    const auto one = [&](const QString& name, const QString& village, QVariantMap more) {
        more.insert({{"SUBSEMN", name},
                     {"CNP", "1700101123456"},
                     {"NR_DISP", "7"},
                     {"DATADISP", disp},
                     {"DATACERE", cere},
                     {"LOCALIT", village},
                     {"ADRESA", "Str. Mare 1"},
                     {"NR_MEMBRI", 3},
                     {"NR_LUNI", 5}});
        return addApp(more);
    };
    // The four cover the cases of decision 7: aid alone, aid with a supplement, aid with CUMODIF
    // set, and a supplement without aid. They are split over two villages for the filter further
    // down.
    one(QString::fromUtf8("ŞERBAN ŢICU"), "DEAL", {{"CUAJUT", "X"}, {"CUANTUM", 130}, {"NR_CERE", 10}});
    one("ALBU ANA", "VALE", {{"CUAJUT", "X"}, {"CUANTUM", 90}, {"NR_CERE", 12}, {"SUMAE", 20}});
    one("BRAD DAN", "VALE", {{"CUAJUT", "X"}, {"CUANTUM", 100}, {"NR_CERE", 11}, {"CUMODIF", "X"}});
    one("CORB EMIL", "DEAL", {{"SUMAG", 25}, {"NR_CERE", 13}});
    // Another decision number, so it must appear in neither annex.
    addApp({{"SUBSEMN", "ALTA DISPOZITIE"}, {"NR_DISP", "8"}, {"CUAJUT", "X"}, {"CUANTUM", 50}});

    CollectiveRequest req;
    req.monthCode = kMonth;
    req.number = "7";
    req.start = QDate(2021, 11, 1);
    req.period = "noiembrie 2021 - martie 2022";
    req.paymentDate = "25 ale lunii";
    // Given as the bare town, while the sheet must show "Tribunalul Vaslui".
    req.court = "Vaslui";
    req.locality = kAllLocalities;
    const QString dest = out("unica.xls");
    DocumentResult r = ListCollectiveDecision(db(), ctx.dataFolder, identity, req, dest);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    QJsonObject book = xlrd(dest);
    EXPECT_EQ(book["sheets"].toArray().size(), 3);
    const QString sheet1 = book["text"].toArray()[0].toString();
    for (const char* want : {"20.01.2022", "noiembrie", "2021", "Tribunalul Vaslui", "25 ale lunii",
                             "noiembrie 2021 - martie 2022", "01.11.2021", "PRIMARUL TEST"})
        EXPECT_TRUE(sheet1.contains(QLatin1String(want))) << want << " in " << sheet1.toStdString();
    EXPECT_FALSE(sheet1.contains(u'[')) << sheet1.toStdString();
    // Annex 1: the two unchanged applications with aid, by name; annex 2: both with a supplement.
    QJsonArray annex1 = book["rows"].toArray()[1].toArray();
    QJsonArray annex2 = book["rows"].toArray()[2].toArray();
    // BRAD DAN has aid but is marked in CUMODIF, and CORB EMIL has no aid, so two names remain.
    // ALBU ANA stands in both annexes, as she has aid and SUMAE.
    EXPECT_EQ(namesIn(annex1), QStringList({"ALBU ANA", QString::fromUtf8("ŞERBAN ŢICU")}));
    EXPECT_EQ(namesIn(annex2), QStringList({"ALBU ANA", "CORB EMIL"}));
    EXPECT_TRUE(book["text"].toArray()[1].toString().contains("loc.VALE, Str. Mare 1"));
    savePage(toPdf(dest), "dispozitie-unica");

    // Recalculated by LibreOffice, the annex totals add what was listed.
    const QJsonObject recalculated = xlrd(recalc(dest));
    QJsonArray totals;
    for (const QJsonValue& row : recalculated["rows"].toArray()[1].toArray())
        if (row.toArray().size() > 8 && row.toArray()[1].toString() == "TOTAL") totals = row.toArray();
    ASSERT_FALSE(totals.isEmpty()) << recalculated["text"].toArray()[1].toString().toStdString();
    EXPECT_EQ(totals[6].toDouble(), 220.0);  // 130 + 90 lei a month
    // 130 * 5 + 90 * 5 = 650 + 450 = 1100.
    EXPECT_EQ(totals[8].toDouble(), 1100.0); // for 5 months each

    // One village: only it in the annexes, while the counts still cover the whole decision and
    // the decision's date stays even when the village has no application with aid.
    req.locality = "DEAL";
    // DEAL has ŞERBAN with aid and CORB with a supplement, so each annex lists one name.
    r = ListCollectiveDecision(db(), ctx.dataFolder, identity, req, out("unica-deal.xls"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    book = xlrd(r.path);
    EXPECT_EQ(namesIn(book["rows"].toArray()[1].toArray()), QStringList({QString::fromUtf8("ŞERBAN ŢICU")}));
    EXPECT_EQ(namesIn(book["rows"].toArray()[2].toArray()), QStringList({"CORB EMIL"}));
    // A village that matches no row is not an error: the decision exists, and all three sheets
    // still carry its date.
    req.locality = "NICAIERI";
    r = ListCollectiveDecision(db(), ctx.dataFolder, identity, req, out("unica-nicaieri.xls"));
    ASSERT_TRUE(r.ok);
    book = xlrd(r.path);
    EXPECT_TRUE(book["text"].toArray()[0].toString().contains("20.01.2022"));
    EXPECT_TRUE(book["text"].toArray()[1].toString().contains("20.01.2022"));
    EXPECT_TRUE(book["text"].toArray()[2].toString().contains("20.01.2022"));

    // Here the decision number itself is unknown, and that does refuse the request.
    req.number = "99";
    r = ListCollectiveDecision(db(), ctx.dataFolder, identity, req, out("unica-99.xls"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "\rNu exista Dipozitia Aprobata cu nr.99 !");
}

TEST_F(Decisions, ReferralsNumberedFromAHundredTakeTodaysDate) {
    // Only application 3 has a man's CNP, so the range 3 to 5 holds both forms of address.
    for (int nr = 1; nr <= 6; ++nr)
        addApp({{"SUBSEMN", QString::fromUtf8("ÎNCERCARE %1").arg(nr)},
                {"CNP", nr == 3 ? "5000101123456" : "2000101123456"},
                {"NR_CERE", nr},
                {"DATACERE", QDate(2022, 1, nr)},
                {"CUANTUM", 100},
                {"SUMAL", 40.7}});
    ReferralRequest req;
    req.monthCode = kMonth;
    req.first = 3;
    req.last = 5;
    // The new numbers run from firstNumber in the order of the applications: 3 gets 100, 4 gets
    // 101 and 5 gets 102.
    req.newNumbers = true;
    req.firstNumber = 100;
    // The date comes with the request and not from the clock, so the text can be checked exactly.
    req.today = QDate(2022, 1, 25);
    const DocumentResult r = ListReferrals(db(), ctx.dataFolder, identity, req, out("Referat.rtf"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const QString pdf = toPdf(r.path);
    EXPECT_EQ(pageCount(pdf), 3);
    const QString text = pdfText(pdf);
    EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
    for (const char* n : {"100", "101", "102"})
        EXPECT_TRUE(text.contains(QLatin1String(n))) << n;
    EXPECT_TRUE(text.contains("25.01.2022"));
    EXPECT_TRUE(text.contains(QString::fromUtf8("domnului ÎNCERCARE 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("doamnei ÎNCERCARE 4"))) << text.toStdString();
    // The first application past the end of the range stays out.
    EXPECT_FALSE(text.contains(QString::fromUtf8("ÎNCERCARE 6")));
    savePage(pdf, "referat");

    req.first = 50;
    req.last = 60;
    const DocumentResult none = ListReferrals(db(), ctx.dataFolder, identity, req, out("Referat.rtf"));
    // This message has no leading \r, unlike the one from ListDecisions.
    EXPECT_EQ(none.message, "Nu exista nici o cerere in intervalul 50 - 60 !");
}

TEST_F(Decisions, ApplicationFormsAreMadeOnceAndKeptAsEdited) {
    // TVENIT agrees with the members added below: 800 + 434.5 = 1234.5. The household of five has
    // two children, which matches COPII14.
    const qint64 app = addApp({{"SUBSEMN", QString::fromUtf8("MUNTEANU ŞTEFANIA ÎRINA")},
                               {"CNP", "2800101123456"},
                               {"NR_CERE", 15},
                               {"DATACERE", QDate(2022, 1, 10)},
                               {"TVENIT", 1234.5},
                               {"VENITM", 411.5},
                               {"CUAJUT", "X"},
                               {"SUMAG", 20},
                               {"NR_MEMBRI", 5},
                               {"COPII14", 2},
                               {"SITSCOL", "M"},
                               {"STCIV", "C"},
                               {"SITPROF", "somer"},
                               {"FURNG", "GAZ SA"},
                               {"CODCLG", "G123"},
                               {"ADRESA", "Str. Lunga 3"},
                               {"LOCALIT", "TESTENI"}});
    member(app, QString::fromUtf8("MUNTEANU ŞTEFANIA ÎRINA"), "beneficiar", "2800101123456", 800);
    member(app, "MUNTEANU ION", "partener", "1790101123456", 434.5);
    member(app, "MUNTEANU ANA", "copil", "6100101123456");
    member(app, "MUNTEANU DAN", "copil", "5120101123456");
    member(app, "BUNICA ELENA", "adult", "2400101123456", 0);
    QStringList warnings;
    const auto warn = [&](const QString& w) { warnings << w; };
    // The three documents have separate paths, so each is made anew here and reports created.
    for (ApplicationDocument which :
         {ApplicationDocument::Complete, ApplicationDocument::Short, ApplicationDocument::Inquiry}) {
        const ApplicationDocumentResult r =
            MakeApplicationDocument(db(), ctx.dataFolder, identity, which, app, QDate(2022, 1, 25), warn);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_TRUE(r.created);
        EXPECT_EQ(r.path, ApplicationDocumentPath(ctx.dataFolder, which, app));
        const QString pdf = toPdf(r.path);
        const QString text = pdfText(pdf);
        EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8("MUNTEANU"))) << text.toStdString();
        // The given names are searched apart from the surname, as the complete form keeps the
        // surname in a cell of its own.
        EXPECT_TRUE(text.contains(QString::fromUtf8("ŞTEFANIA ÎRINA"))) << text.toStdString();
        if (which != ApplicationDocument::Short) { // the short form has no income lines
            EXPECT_TRUE(text.contains("1234.50")) << text.toStdString();
        }
        // The start of the file name tells the documents apart: CS is the short form, A the
        // inquiry, anything else the complete one.
        savePage(pdf, QFileInfo(r.path).baseName().left(2) == "CS"   ? "cerere-scurta"
                      : QFileInfo(r.path).baseName().startsWith('A') ? "ancheta"
                                                                     : "cerere");
    }
    EXPECT_TRUE(warnings.isEmpty());
    // No work file is left in the data folder.
    EXPECT_TRUE(QDir(ctx.dataFolder).entryList({"~*"}, QDir::Files | QDir::Hidden).isEmpty());
    // Two children: "-" from the third box on.
    const QByteArray form =
        readBytes(ApplicationDocumentPath(ctx.dataFolder, ApplicationDocument::Complete, app));
    EXPECT_TRUE(form.contains("MUNTEANU\\cell")) << "surname in its own cell";
    EXPECT_TRUE(form.contains("3\\cell\\pard\\plain\\intbl\\ql\\f0\\fs19 -\\cell"));

    // A second "Anexa 1" opens the same file, with the operator's edits, not refilled.
    const QString path = ApplicationDocumentPath(ctx.dataFolder, ApplicationDocument::Complete, app);
    // Stands for an edit by the operator. The next call also passes another date, so filling the
    // form again would change the contents.
    writeBytes(path, "{\\rtf1 editat de operator}");
    const ApplicationDocumentResult again = MakeApplicationDocument(
        db(), ctx.dataFolder, identity, ApplicationDocument::Complete, app, QDate(2022, 2, 1));
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(readBytes(path), "{\\rtf1 editat de operator}");
}

TEST_F(Decisions, SevenChildrenWarnAndAFailedFillLeavesNoFile) {
    // Seven children and five other adults each exceed what the form has room for, six and four.
    const qint64 app = addApp({{"SUBSEMN", "MULTI COPII"}, {"NR_MEMBRI", 9}, {"COPII14", 7}});
    for (int i = 1; i <= 7; ++i)
        member(app, QStringLiteral("MULTI C%1").arg(i), "copil", "5100101123456");
    for (int i = 1; i <= 5; ++i)
        member(app, QStringLiteral("MULTI A%1").arg(i), "adult", "1500101123456", 10);
    QStringList warnings;
    const ApplicationDocumentResult r =
        MakeApplicationDocument(db(), ctx.dataFolder, identity, ApplicationDocument::Complete, app,
                                QDate(2022, 1, 25), [&](const QString& w) { warnings << w; });
    // Too many members still give a finished form; the two warnings come in the order children,
    // then adults.
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(warnings,
              QStringList({"ATENTIE!!\rSunt mai mult de sase copii!\rVerificati copiii!",
                           "ATENTIE!!\rSunt mai mult de patru Alte pers.indreptatite!\rVerificati Alte "
                           "persoane indreptatite!"}));
    EXPECT_FALSE(pdfText(toPdf(r.path)).contains(u'['));

    // Without its template nothing is made, and the next attempt (template back) succeeds.
    QFile::remove(ctx.dataFolder + "/ModCerereS.rtf");
    const ApplicationDocumentResult failed = MakeApplicationDocument(
        db(), ctx.dataFolder, identity, ApplicationDocument::Short, app, QDate(2022, 1, 25));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.message.contains("ModCerereS.rtf"));
    // A file left at this path would be taken for a finished form by the next call, since an
    // existing form is kept as it is.
    EXPECT_FALSE(QFileInfo::exists(ApplicationDocumentPath(ctx.dataFolder, ApplicationDocument::Short, app)));
    EXPECT_TRUE(QDir(ctx.dataFolder).entryList({"~*"}, QDir::Files | QDir::Hidden).isEmpty());
    // Puts the template back. created must then be true, which shows that the failed attempt left
    // nothing behind.
    EXPECT_TRUE(ExtractMissingFiles(ctx.programFolder, ctx.dataFolder));
    EXPECT_TRUE(MakeApplicationDocument(db(), ctx.dataFolder, identity, ApplicationDocument::Short, app,
                                        QDate(2022, 1, 25))
                    .created);
}

TEST_F(Decisions, AnInquiryOpenInAnEditorIsNotDeleted) {
    const qint64 app = addApp({{"SUBSEMN", "ANCHETA ION"}});
    // The three outcomes are met in turn on one application: no file yet, file locked, file free.
    EXPECT_EQ(DeleteInquiry(ctx.dataFolder, app), InquiryDeletion::Missing);
    const QString path = MakeApplicationDocument(db(), ctx.dataFolder, identity, ApplicationDocument::Inquiry,
                                                 app, QDate(2022, 1, 25))
                             .path;
    // The word processor's lock file beside it marks it open.
    const QString lock = ctx.dataFolder + "/.~lock." + QFileInfo(path).fileName() + "#";
    writeBytes(lock, "x");
    // Makes sure the lock is recognised at all before the refusal below is judged.
    ASSERT_TRUE(IsFileInUse(path));
    EXPECT_EQ(DeleteInquiry(ctx.dataFolder, app), InquiryDeletion::InUse);
    EXPECT_TRUE(QFileInfo::exists(path));
    QFile::remove(lock);
    EXPECT_EQ(DeleteInquiry(ctx.dataFolder, app), InquiryDeletion::Deleted);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// ---------------------------------------------------------------------------------------------
// Annex summation

class AnnexSum : public DecisionsFixture {};

TEST_F(AnnexSum, ThreeAnnexesAddUpIntoACopyOfTheFirst) {
    // Each cell tests one rule. (9,4) is a plain sum, (10,5) is blank in the first annex, (12,14)
    // holds the fraction 2.5, (32,14) is given in two annexes, (9,14) is given only in b, and
    // (20,7) in c is a number written as text.
    const QString a = makeAnnex(23, "a.xls", {{9, 4, 3.0}, {10, 5, QString()}, {12, 14, 2.5}, {32, 14, 1.0}});
    const QString b =
        makeAnnex(23, "b.xls", {{9, 4, 4.0}, {10, 5, 6.0}, {12, 14, 2.0}, {32, 14, 10.0}, {9, 14, 5.0}});
    const QString c = makeAnnex(23, "c.xls", {{9, 4, 1.0}, {10, 5, 1.0}, {20, 7, QString("12")}});
    const QString d24 = makeAnnex(24, "d.xls", {});
    EXPECT_EQ(ReadAnnexNumber(a), 23);
    EXPECT_EQ(ReadAnnexNumber(d24), 24);
    // A file that doesn't exist has annex number 0.
    EXPECT_EQ(ReadAnnexNumber(out("nothing.xls")), 0);

    // The list's checks: a wrong annex, the same file twice, also through a link.
    EXPECT_EQ(AnnexAddProblem({a}, d24, 23), "\rAnexa aleasa NU este o Anexa 23!");
    EXPECT_EQ(AnnexAddProblem({a}, a, 23), "\rAti mai adaugat odata aceasta Anexa!");
    ASSERT_TRUE(QFile::link(a, out("link.xls")));
    EXPECT_EQ(AnnexAddProblem({a}, out("link.xls"), 23), "\rAti mai adaugat odata aceasta Anexa!");
    // An empty answer means that the annex may be added.
    EXPECT_EQ(AnnexAddProblem({a}, b, 23), "");

    const QByteArray before = sha(a);
    const QString sum = out("suma.xls");
    QString error;
    ASSERT_TRUE(SumAnnexes({a, b, c}, sum, &error)) << error.toStdString();
    EXPECT_EQ(sha(a), before) << "the base file is only read";
    // Recalculated first, because the row and column totals checked below are formulas.
    const QJsonObject book = xlrd(recalc(sum));
    const QJsonArray grid = book["cells"].toArray()[0].toArray();
    // Lets the checks use the same row and column numbers as makeAnnex, counted from 1.
    const auto at = [&](int r, int col) { return grid[r - 1].toArray()[col - 1]; };
    // 3 + 4 + 1 = 8.
    EXPECT_EQ(at(9, 4).toDouble(), 8.0);
    EXPECT_EQ(at(10, 5).toString(), "") << "blank in the first annex stays blank";
    // 2.5 counts as 0 and 2.0 as 2, so the result is 2, not 4.5 and not a rounded 5.
    EXPECT_EQ(at(12, 14).toDouble(), 2.0) << "a fraction counts 0";
    EXPECT_EQ(at(9, 14).toString(), "") << "families have no bracket 11: the template leaves it blank";
    EXPECT_EQ(at(32, 14).toDouble(), 11.0);
    EXPECT_EQ(at(20, 7).toDouble(), 12.0) << "a whole number written as text counts";
    // (9,4) is the only count in this row that reaches the sum, so the row total is also 8.
    EXPECT_EQ(at(9, 15).toDouble(), 8.0) << "the row total recomputes";
    EXPECT_EQ(at(33, 4).toDouble(), 8.0) << "the column total recomputes";
    EXPECT_EQ(at(1, 15).toString(), "ANEXA Nr.23");
    savePage(toPdf(sum), "anexa23-suma");

    // A list of one annex is refused, as the dialog keeps its button off until there are two.
    EXPECT_FALSE(SumAnnexes({a}, sum, &error));
    EXPECT_FALSE(SumAnnexes({a, b}, a, &error)) << "the result never replaces the base";
    EXPECT_EQ(sha(a), before);
}

TEST(ShippedTemplates, EveryCurrentDataFolderTemplateIsListedAndOldFaultyCopiesAreRenewed) {
    // Comes before the loop, because the files are copied out of the embedded resources under
    // :/res.
    InitTemplateResources();
    QTemporaryDir dir;
    for (const EmbeddedFile& e : EmbeddedFiles()) {
        // Templates meant for other places are skipped, as only the copies in the data folder are
        // recognised and renewed here.
        if (e.place != TemplatePlace::DataFolder) continue;
        const QString path = dir.filePath(QString::fromLatin1(e.file));
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(":/res/%1/%2").arg(QLatin1String(e.key), QLatin1String(e.kind)), path));
        // Fails when an embedded template is not in the list of known copies; the message names
        // the script to run.
        EXPECT_TRUE(IsShippedTemplateCopy(path)) << e.file << ": run resources/misc/shipped_templates.py";
    }
    // The copy of Anexa15.xls shipped before its supplier sheet's totals were mended.
    const QString old = dir.filePath("Anexa15.xls");
    // The loop has already put the current Anexa15.xls here, and QFile::copy won't overwrite it.
    QFile::remove(old);
    ASSERT_TRUE(QFile::copy(TERMIVA_TEST_DATA "/decisions/Anexa15-1.0065.xls", old));
    // QFile::copy takes over the permissions of its source, which may be read-only, and this file
    // has to be replaced below.
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
    // The old copy must still be known as a shipped one, or it would count as edited and be left
    // alone.
    ASSERT_TRUE(IsShippedTemplateCopy(old));
    // An edited one is never touched.
    writeBytes(dir.filePath("Anexa16.xls"), "editat");
    // Only the outdated copy is named: the current ones need no renewal and the edited Anexa16.xls
    // is kept.
    EXPECT_EQ(RenewShippedTemplates(dir.path()), QStringList({"Anexa15.xls"}));
    EXPECT_TRUE(readBytes(old) == readBytes(":/res/ANEXA15/MODEL"));
    EXPECT_EQ(readBytes(dir.filePath("Anexa16.xls")), "editat");
    // A second run finds nothing to do, so renewing may be repeated.
    EXPECT_TRUE(RenewShippedTemplates(dir.path()).isEmpty());
}
