// Annex summation: reading the annex number, checking the list, summing the count blocks.
#include "AnnexSum.h"

#include "ExpXLSOLEU.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>

namespace {

// Adds one fixed block of cells over several workbooks and leaves the totals in a copy of the
// first. The second and later files are opened one at a time and gathered in a Block in memory.
// The first is opened last, as template of the result, and its own numbers join while the totals
// are written. The other functions vet a file before it joins the list. SumAnnexes does not repeat
// those checks; it tests only the number of files and that dest is not the first one.
constexpr int kFirstRow = 9, kLastRow = 32, kFirstCol = 4, kLastCol = 14;
// Both ends count: 32 - 9 + 1 = 24 rows and 14 - 4 + 1 = 11 columns, so sum[0][0] stands for cell
// D9.
constexpr int kRows = kLastRow - kFirstRow + 1, kCols = kLastCol - kFirstCol + 1;
using Block = std::array<std::array<qint64, kCols>, kRows>;

// A cell's whole number: a number without a fraction, or a text that is one; 0 otherwise.
qint64 WholeValue(const QVariant& v) {
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Below 1e15 a double holds whole numbers exactly and the cast to qint64 cannot overflow.
        // 12.5 or an infinity counts as 0.
        return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15 ? qint64(d) : 0;
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

bool IsBlank(const QVariant& v) {
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

} // namespace

int ReadAnnexNumber(const QString& path) {
    if (!QFileInfo(path).isFile()) return 0;
    // Only read: the work-file name is never written, as the workbook is not finished.
    TExpXLSOLE reader([](const QString&, const QString& ext) { return QStringLiteral("unused") + ext; });
    if (!reader.OpenTemplate(path, false)) return 0;
    reader.SelectSheet(1);
    const QString text = reader.CellText(1, 15);
    bool ok = false;
    // Trimming lets one digit pass: a text ending in " 4" gives 4, one ending in "23" gives 23.
    const int n = text.right(2).trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool SameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, as a new dest may be. The
    // absolute paths are compared then, with links left unresolved.
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

QString AnnexAddProblem(const QStringList& list, const QString& path, int annex) {
    if (ReadAnnexNumber(path) != annex)
        return QStringLiteral("\rAnexa aleasa NU este o Anexa %1!").arg(annex);
    for (const QString& p : list)
        if (SameFile(p, path)) return QStringLiteral("\rAti mai adaugat odata aceasta Anexa!");
    return {};
}

bool SumAnnexes(const QStringList& files, const QString& dest, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (files.size() < 2) return fail(QStringLiteral("Alegeti cel putin doua anexe."));
    Block sum{};
    const auto open = [](TExpXLSOLE& x, const QString& path, QString* why) {
        if (!x.OpenTemplate(path, false)) {
            *why = QStringLiteral("Nu pot citi anexa %1: %2").arg(path, x.lastError());
            return false;
        }
        x.SelectSheet(1);
        return true;
    };
    QString why;
    for (qsizetype i = 1; i < files.size(); ++i) {
        TExpXLSOLE x([](const QString&, const QString& ext) { return QStringLiteral("unused") + ext; });
        if (!open(x, files[i], &why)) return fail(why);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                sum[r][c] += WholeValue(x.CellValue(kFirstRow + r, kFirstCol + c));
    }
    // The first file is read as the template of the result, so it is never written.
    if (SameFile(files[0], dest)) return fail(QStringLiteral("Rezultatul nu poate inlocui prima anexa."));
    TExpXLSOLE base([dest](const QString&, const QString&) { return dest; });
    if (!open(base, files[0], &why)) return fail(why);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const QVariant own = base.CellValue(kFirstRow + r, kFirstCol + c);
            // A blank cell in the first file is skipped even when the other files hold numbers
            // there.
            if (IsBlank(own)) continue;
            if (!base.SetCell(kFirstRow + r, kFirstCol + c, double(sum[r][c] + WholeValue(own))))
                return fail(QStringLiteral("Nu pot scrie %1: %2").arg(dest, base.lastError()));
        }
    if (!base.FinishWorkbook(false))
        return fail(QStringLiteral("Nu pot scrie %1: %2").arg(dest, base.lastError()));
    return true;
}
