// The handlers of the payment statement, the lists, the bank report and the treasury report.
#pragma once

#include "ReportSelection.h"

#include <QString>

#include <functional>

// The identity as the run's administration form holds it (its controls, edited or not).
reports::ReportIdentity AdministrationIdentity();

// Applications list "Situatie Plati": the selection with its period, then the statement on the
// data folder's Stat.xls, shown in the spreadsheet program.
void RunPaymentStatement(const QString& monthLabel);
// Applications list "Export DBF persoane": asks the table's file and writes it.
void RunPersonsTable(const QString& monthLabel);
// "Lista persoanelor si varsta", "Situatia membrilor".
void RunPersonsList(const QString& monthLabel);
void RunMembersList(const QString& monthLabel);
// "Control bazat pe profilul de risc": askMonth asks the payment month (two-digit calendar month
// and year of the heating season) and returns false when cancelled.
using PaymentMonthQuestion = std::function<bool(QString* month, int* year)>;
void RunRiskControl(const QString& monthLabel, const PaymentMonthQuestion& askMonth);
// "Raport Banci".
void RunBankReport(const QString& monthLabel);
// "Raport Trezorerie - Suplimente Lemne" once the report prerequisites check has passed: the
// dialog, then the four files in the chosen folder's Gaz_Trezorerie, shown in the file manager.
void RunTreasuryReport(const QString& monthLabel);
