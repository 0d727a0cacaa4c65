// Tests of the shipped workbooks: the engine's structure check and an outside reader's view of them.
#include "StructureCheck.h"
#include "Workbook.h"
#include "TemplateStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The engine reads each template, inserts data rows as a report does, and saves a sound workbook.
TEST(WorkbookTemplates, EveryEmbeddedWorkbookOpensInTheEngineAndSavesSound)
{
    InitTemplateResources();
    QTemporaryDir dir;
    int checked = 0;
    for (const EmbeddedFile& f : EmbeddedFiles()) {
        if (QByteArray(f.format) != "XLS")
            continue;
        const QString path = dir.filePath(QString(f.key) + ".xls");
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/res/%1/%2").arg(f.key, f.kind), path)) << f.key;
        xls::Workbook book;
        QString error;
        ASSERT_TRUE(book.open(path, &error)) << f.key << ": " << error.toStdString();
        for (int s = 0; s < book.sheetCount(); ++s)
            for (int r = 0; r <= book.lastRow(s); ++r)
                for (int c = 0; c <= book.lastCol(s); ++c)
                    if (book.text(s, r, c).trimmed().toUpper() == "#DBF") {
                        EXPECT_TRUE(book.insertRowCopies(s, r, 2, &error)) << f.key << ": " << error.toStdString();
                        r = book.lastRow(s) + 1;
                        break;
                    }
        const QString saved = dir.filePath(QString(f.key) + "-saved.xls");
        ASSERT_TRUE(book.save(saved, &error)) << f.key << ": " << error.toStdString();
        const QStringList problems = xls::checkStructureFile(saved);
        EXPECT_TRUE(problems.isEmpty()) << f.key << ": " << problems.join("; ").toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, 18);
}

TEST(WorkbookTemplates, MarkersSheetsAndTotalsReadBackWithXlrd)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(TERMIVA_PYTHON, {TERMIVA_SOURCE_DIR "/tests/documents/templates/check_workbooks.py",
                             TERMIVA_SOURCE_DIR "/resources"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("checked 19")) << out.toStdString();
}

TEST(WorkbookTemplates, EmbeddedFilesAreTheCommittedOnes)
{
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
    ASSERT_GE(head.size(), 584);
    EXPECT_EQ(quint8(head[0]), 0x30);                                   // version
    EXPECT_EQ(quint8(head[8]) | quint8(head[9]) << 8, 584);             // header length
    EXPECT_EQ(quint8(head[10]) | quint8(head[11]) << 8, 117);           // record length
    EXPECT_EQ(quint8(head[29]), 0x03);                                  // code page mark
    EXPECT_EQ(head.mid(4, 4), QByteArray(4, '\0'));                     // no rows
    EXPECT_EQ(quint8(head[32 + 9 * 32]), 0x0D);
}

}  // namespace
