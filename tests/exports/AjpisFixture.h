// A register with the town hall's identity and the templates in place, and the outside readers.
#pragma once

#include "AjpisReport.h"
#include "Months.h"
#include "RegisterTestFixture.h"
#include "TemplateStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// Prepares what the report tests share: a register, the templates unpacked into the data folder,
// and the report's inputs with a town hall's identity. Tests change those inputs as needed, add
// rows for a month, run a builder into the output folder and read the workbooks back through a
// Python script. The script returns JSON, which the cell helpers search by sheet, row and column.
class AjpisFixture : public RegisterTestFixture {
public:
    void SetUp() override {
        // The base has to run first, since the folders and the context used below come from it.
        RegisterTestFixture::SetUp();
        InitTemplateResources();
        ASSERT_TRUE(ExtractMissingFiles(ctx.programFolder, ctx.dataFolder));
        in.identity.primaria = QStringLiteral("SAT NOU");
        in.identity.judet = QStringLiteral("CLUJ");
        in.identity.codjud = QStringLiteral("12");
        in.identity.sirues = QStringLiteral("4305857");
        in.identity.primar = QStringLiteral("ION PRIMARU");
        in.identity.intocmit = QStringLiteral("ANA INTOCMITU");
        in.identity.tiploc = 0;
        in.table = EntitlementTable::defaults();
        in.dataFolder = ctx.dataFolder;
        in.tempFolder = ctx.tempFolder;
        // Two levels below the test's folder and not created here, so the builder is given a
        // target path rather than a prepared folder.
        out = dir.path() + QStringLiteral("/iesire/GAZ_AJPIS");
    }

    // One application row of a month with the columns the annexes read.
    qint64 add(const QString& month, const QVariantMap& columns) {
        // Defaults for an approved application with no aid, so a test names just the columns it is
        // about.
        QVariantMap c{{"STATUT", "APROBAT"}, {"NR_LUNI", 5}, {"NR_MEMBRI", 1}, {"VENITM", 100},
                      {"CUANTUM", 0},        {"TOTAL", 0},   {"SUBSEMN", "X"}, {"CNP", "1800101123456"}};
        for (auto it = columns.begin(); it != columns.end(); ++it)
            c[it.key()] = it.value();
        // Worked out after the test's values are merged in, so it uses the final amounts: 225 for
        // 5 months gives 1125. A TOTAL given by the test is kept.
        if (!columns.contains(QStringLiteral("TOTAL")))
            c["TOTAL"] = c["CUANTUM"].toDouble() * c["NR_LUNI"].toDouble();
        return addApplication(MonthCode(month), c);
    }

    // The sheets of a workbook as an outside reader sees them.
    QJsonArray read(const QString& path, const QString& mode = QStringLiteral("cells")) {
        QProcess p;
        p.start(QStringLiteral(TERMIVA_PYTHON),
                {QStringLiteral(TERMIVA_SOURCE_DIR "/tests/exports/read_annex.py"), mode, path});
        p.waitForFinished(180000);
        // A failed script shows its error text here, and the empty array returned then makes the
        // later cell checks fail too.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    }
    // Sheets are counted from 1, and a cell's key is its row and column, such as "11,2". A missing
    // sheet or cell gives an undefined value instead of an error.
    static QJsonValue cell(const QJsonArray& book, int sheet, int row, int col) {
        return book[sheet - 1]
            .toObject()[QStringLiteral("cells")]
            .toObject()[QStringLiteral("%1,%2").arg(row).arg(col)];
    }
    // Gives 0 for a missing cell or a text as well, so comparing with 0 does not prove that the
    // cell is there.
    static double number(const QJsonArray& book, int sheet, int row, int col) {
        return cell(book, sheet, row, col).toDouble();
    }
    // Numbers are written with up to 15 significant digits, so 250.5 reads as "250.5"; a missing
    // cell gives an empty text.
    static QString text(const QJsonArray& book, int sheet, int row, int col) {
        const QJsonValue v = cell(book, sheet, row, col);
        return v.isString()   ? v.toString()
               : v.isDouble() ? QString::number(v.toDouble(), 'g', 15)
                              : QString();
    }

    reports::AjpisInputs in;
    QString out;
};
