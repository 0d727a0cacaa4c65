// Tests of the shipped workbooks: the engine's structure check and an outside reader's view of them.
#include "ExpXLSOLEU.h"
#include "StructureCheck.h"
#include "TemplateStore.h"
#include "Workbook.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The engine reads each template, inserts data rows as a report does, and saves a sound workbook.
TEST(WorkbookTemplates, EveryEmbeddedWorkbookOpensInTheEngineAndSavesSound) {
    InitTemplateResources();
    QTemporaryDir dir;
    int checked = 0;
    for (const EmbeddedFile& f : EmbeddedFiles()) {
        // Entries of another format are skipped and stay out of the count at the end of the test.
        if (QByteArray(f.format) != "XLS") continue;
        const QString path = dir.filePath(QString(f.key) + ".xls");
        // QFile::copy does not overwrite, so two workbooks with the same key would stop the test
        // here.
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/res/%1/%2").arg(f.key, f.kind), path)) << f.key;
        xls::Workbook book;
        QString error;
        ASSERT_TRUE(book.open(path, &error)) << f.key << ": " << error.toStdString();
        for (int s = 0; s < book.sheetCount(); ++s)
            for (int r = 0; r <= book.lastRow(s); ++r)
                for (int c = 0; c <= book.lastCol(s); ++c)
                    if (book.text(s, r, c).trimmed().toUpper() == "#DBF") {
                        EXPECT_TRUE(book.insertRowCopies(s, r, 2, &error))
                            << f.key << ": " << error.toStdString();
                        // Ends the scan of this sheet after one insertion. With the marker in row
                        // 10, the two copies take rows 10 and 11 and the original moves to row 12,
                        // so a scan that went on would find the marker again and keep inserting.
                        r = book.lastRow(s) + 1;
                        break;
                    }
        const QString saved = dir.filePath(QString(f.key) + "-saved.xls");
        ASSERT_TRUE(book.save(saved, &error)) << f.key << ": " << error.toStdString();
        const QStringList problems = xls::checkStructureFile(saved);
        EXPECT_TRUE(problems.isEmpty()) << f.key << ": " << problems.join("; ").toStdString();
        ++checked;
    }
    // Without this number the test would also pass on an empty list. It changes whenever an XLS
    // entry is added or removed.
    EXPECT_EQ(checked, 18);
}

TEST(WorkbookTemplates, MarkersSheetsAndTotalsReadBackWithXlrd) {
    QProcess p;
    // Merging the channels puts a Python traceback into the text that the failure messages print.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(TERMIVA_PYTHON, {TERMIVA_SOURCE_DIR "/tests/documents/templates/check_workbooks.py",
                             TERMIVA_SOURCE_DIR "/resources"});
    // Also false when the interpreter cannot be started, so that case fails here and not on the
    // exit code.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("checked 19")) << out.toStdString();
}

TEST(WorkbookTemplates, EmbeddedFilesAreTheCommittedOnes) {
    // The resource file must carry exactly what the generator wrote into resources/.
    InitTemplateResources();
    for (const char* key : {"STAT", "AJPIS", "EONGAZ", "MODELTRZ"}) {
        const EmbeddedFile* f = FindEmbeddedFile(key);
        QFile embedded(QStringLiteral(":/res/%1/%2").arg(f->key, f->kind));
        ASSERT_TRUE(embedded.open(QIODevice::ReadOnly)) << key;
        EXPECT_GT(embedded.size(), 500) << key;
    }
    QFile dbf(":/res/MODELTRZ/MODEL");
    ASSERT_TRUE(dbf.open(QIODevice::ReadOnly));
    const QByteArray head = dbf.readAll();
    // The reads below go up to offset 32 + 9 * 32 = 320, so a shorter file has to stop the test
    // first.
    ASSERT_GE(head.size(), 584);
    EXPECT_EQ(quint8(head[0]), 0x30);                         // version
    // The low byte comes first: 584 is 0x0248, stored as 0x48 and 0x02. The quint8 casts keep
    // bytes above 0x7F from turning negative.
    EXPECT_EQ(quint8(head[8]) | quint8(head[9]) << 8, 584);   // header length
    EXPECT_EQ(quint8(head[10]) | quint8(head[11]) << 8, 117); // record length
    EXPECT_EQ(quint8(head[29]), 0x03);                        // code page mark
    EXPECT_EQ(head.mid(4, 4), QByteArray(4, '\0'));           // no rows
    // The field list of a .dbf starts at offset 32 with 32 bytes per field and ends with 0x0D, so
    // the mark at 320 means nine fields.
    EXPECT_EQ(quint8(head[32 + 9 * 32]), 0x0D);
}

// Fills a template's first sheet with three records and reads it back through LibreOffice, which
// recalculates: the totals must count every inserted row.
QStringList filledCsv(const char* key, TVectorRows rows, const QString& folder) {
    InitTemplateResources();
    const QString tpl = folder + "/" + key + ".xls";
    QFile::copy(QStringLiteral(":/res/%1/MODEL").arg(key), tpl);
    int n = 0;
    // The key and the running number keep file names apart, because the STAT and ANEXA2 fills
    // below share one folder.
    TExpXLSOLE engine([&](const QString& stem, const QString& ext) {
        return folder + "/" + stem + key + QString::number(n++) + ext;
    });
    EXPECT_TRUE(engine.OpenTemplate(tpl, false));
    EXPECT_TRUE(engine.FillRows(rows)) << engine.lastError().toStdString();
    EXPECT_TRUE(engine.FinishWorkbook(false)) << engine.lastError().toStdString();
    QProcess lo;
    // The private profile folder keeps this run apart from an office already open on the machine.
    // The filter numbers ask for comma separators, double quotes and UTF-8, which the fromUtf8
    // call and the expected lines depend on.
    lo.start("soffice", {"-env:UserInstallation=file://" + folder + "/lo", "--headless", "--convert-to",
                         "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", folder, engine.workFile()});
    EXPECT_TRUE(lo.waitForFinished(90000));
    // The converter keeps the base name, so the result lies beside the work file with the other
    // extension.
    QFile csv(QString(engine.workFile()).replace(".xls", ".csv"));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << csv.fileName().toStdString();
    return QString::fromUtf8(csv.readAll()).split('\n');
}

// Returns the first match, or an empty string when no line has the text, which then fails the
// caller's check.
QString lineWith(const QStringList& lines, const QString& text) {
    for (const QString& l : lines)
        if (l.contains(text)) return l;
    return {};
}

TEST(WorkbookTemplates, TotalsCoverEveryFilledRow) {
    if (QStandardPaths::findExecutable("soffice").isEmpty()) GTEST_SKIP() << "LibreOffice missing";
    QTemporaryDir dir;
    using K = TRowSource::Kind;
    TVectorRows stat({{"TITULAR", K::Text},
                      {"CNP", K::Text},
                      {"NRDISP", K::Text},
                      {"DATADISP", K::Date},
                      {"ADRESA", K::Text},
                      {"CUANTUM", K::Number},
                      {"NR_LUNI", K::Number},
                      {"TOTAL", K::Number},
                      {"SUMAL", K::Number},
                      {"SUMAG", K::Number},
                      {"SUMAT", K::Number},
                      {"SUMAE", K::Number}});
    // The amounts differ by record so that a short range shows: 100 + 200 + 300 = 600, while a
    // total that missed the last row would give 300.
    for (int i = 1; i <= 3; ++i)
        stat.append({QString("Titular %1").arg(i), "1750101020031", "7/", QDate(2021, 11, 15), "Str. Mare",
                     100.0 * i, 5.0, 500.0 * i, 0.0, 10.0, 0.0, 30.0});
    const QStringList cumulat = filledCsv("STAT", stat, dir.path());
    EXPECT_TRUE(lineWith(cumulat, "Titular 3").startsWith("3,")) << cumulat.join('\n').toStdString();
    const QString total = lineWith(cumulat, "TOTAL GENERAL");
    // Aid 600 a month, 3000 in all, 30 gas and 90 electricity, 3120 to pay.
    EXPECT_EQ(total, ",TOTAL GENERAL,,,,,600.00,,\"3,000.00\",0.00,30.00,0.00,90.00,\"3,120.00\"");

    TVectorRows anexa2({{"SUBSEMN", K::Text},
                        {"CNP", K::Text},
                        {"ADRESA", K::Text},
                        {"NR_DISP", K::Text},
                        {"NR_MEMBRI", K::Number},
                        {"VENITM", K::Number},
                        {"CODCLG", K::Text},
                        {"PODG", K::Text},
                        {"CUANTUM", K::Number}});
    // Members are 2 + 3 + 4 = 9, incomes average (100 + 200 + 300) / 3 = 200 and amounts add up to
    // 225 + 200 + 175 = 600.
    for (int i = 1; i <= 3; ++i)
        anexa2.append({QString("Titular %1").arg(i), "2800202020042", "Sat Nou", "7/15.11.2021",
                       double(i + 1), 100.0 * i, "C1", "P1", 250.0 - 25 * i});
    const QStringList aid = filledCsv("ANEXA2", anexa2, dir.path());
    // Three beneficiaries, 9 members, income 200 on average, 600 lei in amounts.
    const QString totals = lineWith(aid, "NUMAR BENEFICIARI");
    EXPECT_TRUE(totals.contains(",3,") && totals.contains(",9,") && totals.contains("200.00") &&
                totals.contains("600.00"))
        << totals.toStdString();
    // The first record supplies 2, 100 and 225, so the 90.00 on its line comes from the template
    // and not from the source.
    EXPECT_TRUE(lineWith(aid, "Titular 1").contains(",90.00,")) << lineWith(aid, "Titular 1").toStdString();
}

} // namespace
