// The list of working months (Luni.lst), the stored working month and the removal of a month's rows.
#pragma once

#include "Settings.h"

#include <QString>
#include <QStringList>

namespace sql {
class Database;
}

// Luni.lst of the data folder: one label MM.YYYY a line, newest first, CP1250 with CR LF.
QString MonthListPath(const QString& dataFolder);
QStringList ReadMonthList(const QString& dataFolder);
// Writes the list, or deletes the file when the list is empty. False (with a message) when the
// file cannot be written or deleted.
[[nodiscard]] bool WriteMonthList(const QString& dataFolder, const QStringList& labels,
                                  QString* error = nullptr);

// The working month of the settings file (VARIABILE / LUNA_LUCRU); empty when none is chosen.
QString StoredWorkingMonth(const settings::Files& files);
[[nodiscard]] bool StoreWorkingMonth(const settings::Files& files, const QString& label,
                                     QString* error = nullptr);

// A label of at least 7 characters names a month; shorter means none is chosen.
[[nodiscard]] bool HasWorkingMonth(const QString& label);

// The year typed for a new month is accepted from 2006 to the current year plus one.
[[nodiscard]] bool IsAcceptedNewMonthYear(int year, int currentYear);
QString NewMonthLabel(int month1, int year); // "MM.YYYY"

// The payment dialog's year is accepted from 2010 to the current year.
[[nodiscard]] bool IsAcceptedPaymentYear(int year, int currentYear);

// Calendar month of a heating-season position: 0 "Noiembrie" -> "11", 1 -> "12", 2 -> "01" ...
QString SeasonMonthNumber(int seasonPosition);

// Deletes the members of every application of the month and then those applications, as one
// transaction over both tables: on any error nothing is deleted. Counts go to the optional outputs.
[[nodiscard]] bool DeleteMonthRows(sql::Database& db, int monthCode, QString* error = nullptr,
                                   qint64* applications = nullptr, qint64* members = nullptr);
