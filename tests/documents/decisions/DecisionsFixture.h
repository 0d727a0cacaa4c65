// A register with the shipped templates and a town hall, and the outside readers the document tests use.
#pragma once

#include "AdminSettings.h"
#include "Entitlement.h"
#include "ExpXLSOLEU.h"
#include "RTFReplace.h"
#include "RegisterTestFixture.h"
#include "TemplateStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

// Gives the document tests a fresh register with templates and a town hall, helpers to fill it,
// and ways to read the results with programs other than the one being tested. Rows go in through
// addApp and member, and made files land in the out folder. RTF and workbook files then pass
// through LibreOffice to PDF for pdfinfo and pictures, or through a Python script that returns a
// workbook as JSON. The month code here is the one under which addApp files each row, and it must
// stay the number for 01.2022.
inline constexpr int kMonth = 24264; // 01.2022

// A file that can't be opened reads as empty, just like an empty one, so a search in the result
// fails the test instead of stopping it.
inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole contents. If the file can't be opened nothing is written and nothing is
// reported.
inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

class DecisionsFixture : public RegisterTestFixture {
protected:
    void SetUp() override {
        RegisterTestFixture::SetUp();
        // The templates must lie in the data folder before a document is asked for. Tests may
        // overwrite or remove them there, as each has its own copy.
        ASSERT_TRUE(ExtractMissingFiles(ctx.programFolder, ctx.dataFolder));
        identity.primaria = QStringLiteral("TESTENI");
        identity.judet = QStringLiteral("VASLUI");
        identity.tiploc = 0;
        identity.primar = QStringLiteral("PRIMARUL TEST");
        identity.viceprimar = QStringLiteral("SECRETARUL TEST");
        identity.contabil = QStringLiteral("CONTABILUL TEST");
        identity.intocmit = QStringLiteral("INTOCMIT TEST");
        identity.director = QStringLiteral("DIRECTOR TEST");
        // The table is current for the whole process, so it is set back for each test; one left by
        // an earlier test could change the amounts.
        SetCurrentEntitlementTable(EntitlementTable::defaults());
        // Opening a file for writing does not create its folder.
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
    }

    QString out(const QString& name) const { return dir.filePath(QStringLiteral("out/") + name); }

    // An application of the working month, approved unless said otherwise.
    qint64 addApp(QVariantMap columns) {
        // The map is the function's own copy, so the caller's is unchanged. A given STATUT stays,
        // for example RESPINS.
        if (!columns.contains(QStringLiteral("STATUT")))
            columns.insert(QStringLiteral("STATUT"), QStringLiteral("APROBAT"));
        return addApplication(kMonth, columns);
    }
    // nrcrt is the value addApp returned for the application. Left out, the CNP is empty and the
    // income 0.
    void member(qint64 nrcrt, const QString& name, const QString& role, const QString& cnp = {},
                double income = 0) {
        insertMember(nrcrt, {{QStringLiteral("TITULAR"), name},
                             {QStringLiteral("CNP"), cnp},
                             {QStringLiteral("VENIT"), income},
                             {QStringLiteral("CALITATE"), role}});
    }

    // LibreOffice headless, with a profile of this test's own.
    QString convert(const QString& path, const QString& filter, const QString& ext) {
        const QString folder = dir.filePath(QStringLiteral("conv"));
        QDir().mkpath(folder);
        QProcess p;
        // LibreOffice lets one running instance hold a profile, so sharing the user's would let an
        // open office window disturb the conversion.
        p.start(QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                 QStringLiteral("--outdir"), folder, path});
        p.waitForFinished(180000);
        // LibreOffice names the result after the source without its last suffix: recalc-suma.xls
        // becomes conv/recalc-suma.xls. The file's existence decides whether it worked, and the
        // path is returned either way.
        const QString result = folder + u'/' + QFileInfo(path).completeBaseName() + ext;
        EXPECT_TRUE(QFileInfo::exists(result)) << p.readAllStandardError().toStdString();
        return result;
    }
    QString toPdf(const QString& path) {
        return convert(path, QStringLiteral("pdf"), QStringLiteral(".pdf"));
    }
    // The workbook loaded and saved again by LibreOffice, every formula computed afresh.
    QString recalc(const QString& path) {
        const QString copy = dir.filePath(QStringLiteral("recalc-") + QFileInfo(path).fileName());
        // QFile::copy refuses to overwrite, so a copy from an earlier call has to go first.
        QFile::remove(copy);
        QFile::copy(path, copy);
        return convert(copy, QStringLiteral("xls:MS Excel 97"), QStringLiteral(".xls"));
    }
    // Takes the number after the six characters of "Pages:". Without such a line it gives -1,
    // which matches no expected count.
    int pageCount(const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(30000);
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
            if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
        return -1;
    }
    // The first page as a picture for review (TERMIVA_SHOTS names the folder; none: no picture).
    void savePage(const QString& pdf, const QString& name) {
        const QByteArray folder = qgetenv("TERMIVA_SHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                           QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                           QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                           QString::fromLocal8Bit(folder) + u'/' + name});
    }
    // The object holds one array for each view of the book, such as text, rows and cells, indexed
    // by sheet from 0. Output that isn't JSON gives an empty object, which fails the test and
    // shows the script's error text.
    QJsonObject xlrd(const QString& path) {
        QProcess p;
        p.start(TERMIVA_PYTHON, {TERMIVA_SOURCE_DIR "/tests/documents/decisions/readers.py", path});
        p.waitForFinished(60000);
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        EXPECT_FALSE(o.isEmpty()) << p.readAllStandardError().toStdString();
        return o;
    }
    // The names (column B) of the numbered data rows of a sheet.
    static QStringList namesIn(const QJsonArray& rows) {
        QStringList names;
        for (const QJsonValue& r : rows) {
            const QJsonArray row = r.toArray();
            // A data row has a number of at least 1 in its first column and text in the next two.
            // This skips headings and total rows, whose first column holds no number; the size is
            // checked before the cells are read.
            if (row.size() > 2 && row[0].isDouble() && row[0].toDouble() >= 1 && row[1].isString() &&
                !row[1].toString().isEmpty() && row[2].isString() && !row[2].toString().isEmpty())
                names << row[1].toString();
        }
        return names;
    }

    // An annex made by the program's workbook engine from the shipped template, with the counts
    // given as (row, column, value); every other count cell keeps the template's value.
    QString makeAnnex(int number, const QString& name, const QList<std::tuple<int, int, QVariant>>& cells) {
        const QString path = out(name);
        // The engine asks this function where to save and is given the wanted path whatever it
        // passes in.
        TExpXLSOLE x([path](const QString&, const QString&) { return path; });
        EXPECT_TRUE(x.OpenTemplate(
            WriteTemplateWorkFile(ctx.tempFolder, QStringLiteral("ANEXA%1").arg(number)), false));
        EXPECT_TRUE(x.ReplaceText(QStringLiteral("[UAT]"), QStringLiteral("TESTENI")));
        // Rows and columns count from 1 here, while the arrays from xlrd() count from 0.
        for (const auto& [r, c, v] : cells)
            EXPECT_TRUE(x.SetCell(r, c, v));
        EXPECT_TRUE(x.FinishWorkbook(false));
        return path;
    }

    AdminIdentity identity;
};
