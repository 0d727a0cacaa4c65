// The working-month list file, the stored working month and the removal of a month's rows.
#include "WorkingMonths.h"

#include "Cp1250.h"
#include "Database.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

QString Decode(const QByteArray& bytes) {
    return cp1250::decode(bytes);
}
QByteArray Encode(const QString& text) {
    return cp1250::encode(text);
}

} // namespace

QString MonthListPath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("Luni.lst"));
}

QStringList ReadMonthList(const QString& dataFolder) {
    QFile file(MonthListPath(dataFolder));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList labels;
    const QStringList lines = Decode(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed(); // also the CR of the CR LF
        if (!line.isEmpty()) labels << line;
    }
    return labels;
}

bool WriteMonthList(const QString& dataFolder, const QStringList& labels, QString* error) {
    const QString path = MonthListPath(dataFolder);
    if (labels.isEmpty()) {
        if (!QFile::exists(path) || QFile::remove(path)) return true;
        if (error) *error = QStringLiteral("Nu pot sterge fisierul %1.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QByteArray bytes;
    for (const QString& label : labels)
        bytes += Encode(label) + "\r\n";
    QSaveFile file(path); // written whole or not at all
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = QStringLiteral("Nu pot scrie fisierul %1.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

QString StoredWorkingMonth(const settings::Files& files) {
    return settings::WorkingMonth.read(files);
}

bool StoreWorkingMonth(const settings::Files& files, const QString& label, QString* error) {
    return settings::WorkingMonth.write(files, label, error);
}

bool HasWorkingMonth(const QString& label) {
    return label.size() >= 7;
}

bool IsAcceptedNewMonthYear(int year, int currentYear) {
    return year >= 2006 && year <= currentYear + 1;
}

QString NewMonthLabel(int month1, int year) {
    return QStringLiteral("%1.%2").arg(month1, 2, 10, QLatin1Char('0')).arg(year);
}

bool IsAcceptedPaymentYear(int year, int currentYear) {
    return year >= 2010 && year <= currentYear;
}

QString SeasonMonthNumber(int seasonPosition) {
    const int month = seasonPosition < 2 ? seasonPosition + 11 : seasonPosition - 1;
    return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

bool DeleteMonthRows(sql::Database& db, int monthCode, QString* error, qint64* applications,
                     qint64* members) {
    sql::Transaction tx(db);
    if (!tx.ok()) {
        if (error) *error = db.lastError();
        return false;
    }
    const QVariantList params{monthCode};
    if (!db.exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT IN "
                                "(SELECT NRCRT FROM Cereri WHERE LUNACRT=?1)"),
                 params, error))
        return false;
    const qint64 memberRows = db.changes();
    if (!db.exec(QStringLiteral("DELETE FROM Cereri WHERE LUNACRT=?1"), params, error)) return false;
    const qint64 applicationRows = db.changes();
    if (!tx.commit(error)) return false;
    if (applications) *applications = applicationRows;
    if (members) *members = memberRows;
    return true;
}
