// The main window's export and supplier-report commands, run after the report prerequisites check.
#pragma once

#include <QString>

// Each takes the main window's working-month label; the town hall's identity comes from the
// administration form and the entitlement table from what that form shows. Every question,
// folder choice and message goes through the program's seams.

// "Export Date ANPIS - XML": Date_<fiscal code>v2.xml in a folder the user picks.
void ExportDateANPISXML1Click(const QString& monthLabel);
// "Formularul F 2201 ANAF - XML": F2201_1.xml, ... in a folder the user picks.
void FormularulF2201ANAFXML1Click(const QString& monthLabel);
// "Raport Furnizori" > "Format AJPIS": GAZ_FURNIZORI with one folder per supplier.
void RapFurnAJPISBClick(const QString& monthLabel);
// "Raport Furnizori" > "Format E-On Gaz Tg.Mures": EON_GAZ_RAPORT with three .xlsx workbooks.
void FormatEOnGazTgMures1Click(const QString& monthLabel);
