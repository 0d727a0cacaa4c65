// What every register report takes: the town hall's identity, the name and locality selection, name folding.
#pragma once

#include "Settings.h"

#include <QString>
#include <QVariantList>

namespace reports {

// The administration form's identity as the documents print it (texts as the controls hold them).
struct ReportIdentity {
    QString uat;                // the word before the town-hall name ("Primaria", "Comuna"...)
    QString localit;            // town-hall name
    QString codFiscal;          // fiscal code as typed
    QString judet;              // county name
    QString codJud;             // county code
    QString countyAbbreviation; // "MS", "B"...; empty when no county is chosen
    QString localityType;       // the locality type ("MUNICIPIUL", "ORAS", "COMUNA"...)
    QString primar, contabil, director, intocmit;
};
// The identity stored in the shared settings file (what the form loads at start-up).
ReportIdentity IdentityFromSettings(const settings::Files& files);

// A fiscal code as the authorities' files carry it: any "RO" prefix and every blank removed.
QString PlainFiscalCode(const QString& code);

// The beneficiaries a report keeps: one locality (empty: all) and the first letters of the
// applicant's name from `fromLetter` to `toLetter` (A to Z keeps every name).
struct NameSelection {
    QString locality;
    QString fromLetter = QStringLiteral("A");
    QString toLetter = QStringLiteral("Z");
    [[nodiscard]] bool allNames() const;
};
// The 22 letters the selection offers: A ... P, R, S, T, U, V, Z.
const QStringList& SelectionLetters();

// A letter with its diacritics removed and in capitals ("Ă" -> "A", "ş" -> "S", "Ö" -> "O").
QChar FoldLetter(QChar c);
// The whole text folded the same way (kept otherwise); a text of plain ASCII when asciiOnly
// (any other character left after folding becomes "?").
QString FoldText(const QString& text, bool asciiOnly = false);
// A key that orders names as a clerk reads them: letters by their folded form first, then A
// before Ă before Â, I before Î, S before Ş, T before Ţ.
QString NameSortKey(const QString& name);

// The SQL condition of a selection over a name column and a locality column ("1=1" when it keeps
// everything); its values are appended to params and named ?n from params.size() + 1.
QString SelectionCondition(const NameSelection& selection, const QString& nameColumn,
                           const QString& localityColumn, QVariantList& params);

} // namespace reports
