// The editor's values turned into the stored row, the checks' draft, a new application and a recall.
#include "ApplicationEntry.h"

#include "Entitlement.h"
#include "Members.h"

#include "TextRoutines.h"

#include <QLocale>

#include <cmath>

namespace {

// Passing the text through a number and back gives the field one uniform form. Text that is not a
// number becomes the text of zero.
QString plainNumber(const QString& text) {
    return MoneyText(Money::fromDouble(EntryNumber(text)));
}

// The comparison is exact, capitals included. Both the need for a reason and the clearing of the
// aid depend on this one test, so a new closing status belongs here.
bool ended(const QString& status) {
    return status == QLatin1String("INCETAT") || status == QLatin1String("RESPINS");
}

} // namespace

// Shortened forms are completed before parsing: ".5" becomes "0.5", "-.5" becomes "-0.5" and "5."
// becomes "5.0". A lone "." passes through two of these steps, to "0." and then "0.0". Anything
// unreadable gives 0 without an error, so callers that need a real value must refuse zero.
double EntryNumber(const QString& text) {
    QString s = text;
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    else if (s.startsWith(QLatin1String("-.")))
        s.insert(1, u'0');
    if (s.endsWith(u'.')) s.append(u'0');
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    return ok ? v : 0.0;
}

// The fraction is cut off, not rounded: "2.9" gives 2 and "-2.9" gives -2.
qint64 EntryWhole(const QString& text) {
    return static_cast<qint64>(std::trunc(EntryNumber(text)));
}

bool StatusTakesModification(const QString& status) {
    return status == QLatin1String("APROBAT");
}

bool StatusTakesReason(const QString& status) {
    return ended(status);
}

void NormaliseEntry(ApplicationEntry& e) {
    e.nrCam = QString::number(EntryWhole(e.nrCam));
    e.nrMembri = QString::number(EntryWhole(e.nrMembri));
    e.copii14 = plainNumber(e.copii14);
    e.copii18 = plainNumber(e.copii18);
    e.venitTotal = plainNumber(e.venitTotal);
    e.localit = CleanText(e.localit);
    e.adresa = CleanText(e.adresa);
    e.sitProf = CleanText(e.sitProf);
}

// Numbers are parsed here so that the checks work on values, not on text. An unreadable entry
// arrives as 0, which the checks of the number, the year and the members refuse.
ApplicationDraft DraftOf(const ApplicationEntry& e, bool modifying, qint64 nrcrt, int monthCode) {
    ApplicationDraft d;
    d.modifying = modifying;
    d.nrcrt = nrcrt;
    d.monthCode = monthCode;
    d.cont = e.cont;
    d.banca = e.banca;
    d.statut = e.statut;
    d.cuModif = e.cuModif;
    d.cnpSol = e.cnpSol;
    d.nrCere = EntryWhole(e.nrCere);
    d.anulDec = int(EntryWhole(e.anulDec));
    d.cuAjut = e.cuAjut;
    d.nrLuni = int(EntryWhole(e.nrLuni));
    d.supG = e.supG;
    d.furnizor = e.furnizor;
    d.pod = e.pod;
    d.codClient = e.codClient;
    d.subSemn = e.subSemn;
    d.titG = e.titG;
    d.cnpG = e.cnpG;
    d.localit = e.localit;
    d.adresa = e.adresa;
    d.sitProf = e.sitProf;
    d.nrMembri = int(EntryWhole(e.nrMembri));
    d.venitTotal = Money::fromDouble(EntryNumber(e.venitTotal));
    // The reason is required according to the status itself, so the check does not depend on what
    // the form happens to show.
    d.motivShown = StatusTakesReason(e.statut);
    d.motiv = e.motiv;
    d.copii14 = EntryNumber(e.copii14);
    d.copii18 = EntryNumber(e.copii18);
    return d;
}

// These are exactly the fields CheckApplication may change. If it starts to normalise another one,
// that field must be copied here too, or the entry keeps the text as typed.
void TakeChecked(ApplicationEntry& e, const ApplicationDraft& d) {
    e.cont = d.cont;
    e.banca = d.banca;
    e.cuModif = d.cuModif;
    e.furnizor = d.furnizor;
    e.pod = d.pod;
    e.codClient = d.codClient;
    e.subSemn = d.subSemn;
    e.titG = d.titG;
    e.motiv = d.motiv;
}

// Only the supplements' sums and marks and the two supplement contracts' supplier data are
// emptied. The holders' names and personal codes stay, as does the main contract of the
// application.
void ClearEndedAid(ApplicationEntry& e) {
    if (!ended(e.statut)) return;
    e.sumaL = e.sumaG = e.thermal.suma = e.electric.suma = Money();
    e.electric.furnizor.clear();
    e.electric.codClient.clear();
    e.electric.pod.clear();
    e.thermal.furnizor.clear();
    e.thermal.codClient.clear();
    e.supL = e.supG = false;
}

Application BuildApplication(const ApplicationEntry& e, const EntitlementTable& table, qint64 nrcrt,
                             int monthCode) {
    Application a;
    a.nrcrt = nrcrt;
    a.lunacrt = monthCode;
    // Month and year are packed into one number: month index 10 of 2022 gives 10 + 12 * 2022 =
    // 24274. EntryOf unpacks it with 24274 % 12 = 10 and 24274 / 12 = 2022.
    a.lunadec = e.lunaDec + 12 * EntryWhole(e.anulDec);
    a.subsemn = e.subSemn;
    a.cnp = e.cnpSol;
    a.localit = e.localit;
    a.adresa = e.adresa;
    a.nrMembri = EntryWhole(e.nrMembri);
    a.tvenit = Money::fromDouble(EntryNumber(e.venitTotal));
    // The member count is the divisor, so the entry must have passed the check that requires at
    // least one member.
    a.venitm = a.tvenit / a.nrMembri;
    a.l416 = e.l416;
    a.asf = e.asf;
    a.cuajut = e.cuAjut;
    a.sumal = e.sumaL;
    a.sumag = e.sumaG;
    a.sumae = e.electric.suma;
    a.sumat = e.thermal.suma;
    a.titg = e.titG;
    a.cnpg = e.cnpG;
    a.furng = e.furnizor;
    a.codclg = e.codClient;
    a.podg = e.pod;
    a.tite = e.electric.titular;
    a.cnpe = e.electric.cnp;
    a.furne = e.electric.furnizor;
    a.codcle = e.electric.codClient;
    a.pode = e.electric.pod;
    a.titt = e.thermal.titular;
    a.cnpt = e.thermal.cnp;
    a.furnt = e.thermal.furnizor;
    a.codclt = e.thermal.codClient;
    a.statut = e.statut;
    // Without the heating aid the monthly amount is 0, and the total below is then 0 as well,
    // whatever the number of months.
    const int amount =
        a.cuajut ? ComputeCuantum(table, int(a.nrMembri), IsEligibleStatus(a.statut), a.tvenit.toDouble())
                 : 0;
    a.cuantum = Money::fromLei(amount);
    a.nrLuni = EntryWhole(e.nrLuni);
    // The total is the monthly amount times the months: 500 lei for 5 months gives 2500.
    a.total = a.cuantum * a.nrLuni;
    a.nrCere = EntryWhole(e.nrCere);
    a.datacere = e.dataCere;
    a.cumodif = e.cuModif && StatusTakesModification(e.statut);
    // An eligible status stores no reason, so text left over from an earlier status does not reach
    // the row.
    a.motivr = IsEligibleStatus(a.statut) ? QString() : e.motiv;
    a.stciv = e.stCiv;
    a.sitscol = e.sitScol;
    a.nrcam = EntryWhole(e.nrCam);
    a.asig = e.asig;
    a.copii14 = EntryWhole(e.copii14);
    a.copii18 = EntryWhole(e.copii18);
    a.sitprof = e.sitProf;
    a.cont = e.cont;
    a.banca = e.banca;
    return a;
}

ApplicationEntry EntryOf(const Application& a) {
    ApplicationEntry e;
    e.cnpSol = a.cnp;
    e.subSemn = a.subsemn;
    e.nrCere = QString::number(a.nrCere);
    e.dataCere = a.datacere;
    e.lunaDec = int(a.lunadec % 12);
    e.anulDec = QString::number(a.lunadec / 12);
    e.nrLuni = QString::number(a.nrLuni);
    e.titG = a.titg;
    e.cnpG = a.cnpg;
    e.furnizor = a.furng;
    e.codClient = a.codclg;
    e.pod = a.podg;
    e.localit = a.localit;
    e.adresa = a.adresa;
    e.nrMembri = QString::number(a.nrMembri);
    e.venitTotal = MoneyText(a.tvenit);
    e.l416 = a.l416;
    e.asf = a.asf;
    e.statut = a.statut;
    e.cuModif = a.cumodif;
    e.motiv = a.motivr;
    e.cuAjut = a.cuajut;
    e.sumaL = a.sumal;
    e.sumaG = a.sumag;
    // The row has no marks for the supplements, so they are worked out from the sums. A supplement
    // marked with a zero sum therefore comes back unmarked.
    e.supL = a.sumal > Money();
    e.supG = a.sumag > Money();
    // The values are matched by position: holder, personal code, supplier, client code, pod, sum.
    // The row holds no pod for the thermal contract, so an empty one takes its place.
    e.electric = SupplementContract{a.tite, a.cnpe, a.furne, a.codcle, a.pode, a.sumae};
    e.thermal = SupplementContract{a.titt, a.cnpt, a.furnt, a.codclt, QString(), a.sumat};
    e.stCiv = a.stciv;
    e.sitScol = a.sitscol;
    e.sitProf = a.sitprof;
    e.nrCam = QString::number(a.nrcam);
    e.asig = a.asig;
    e.copii14 = QString::number(a.copii14);
    e.copii18 = QString::number(a.copii18);
    e.cont = a.cont;
    e.banca = a.banca;
    return e;
}

// Status, civil status, school situation and date are carried over from the previous entry, which
// spares retyping in a series. The rest comes from the defaults or starts empty.
ApplicationEntry NewApplicationEntry(const ApplicationEntry& previous, const EntryDefaults& d) {
    ApplicationEntry e;
    e.statut = previous.statut;
    e.stCiv = previous.stCiv;
    e.sitScol = previous.sitScol;
    e.dataCere = previous.dataCere;
    e.nrCere = d.nrCere;
    // A stored month is used only when it is an index from 0 to 11; -1 or 12, for example, gives
    // 10.
    e.lunaDec = d.storedMonth >= 0 && d.storedMonth < 12 ? d.storedMonth : 10;
    e.anulDec = d.storedYear.isEmpty() ? QString::number(d.currentYear) : d.storedYear;
    e.nrLuni = d.months;
    e.nrMembri = e.venitTotal = QStringLiteral("0");
    e.nrCam = e.copii14 = e.copii18 = QStringLiteral("0");
    e.cuAjut = true;
    e.supG = true;
    return e;
}

// Fields not assigned here keep what the entry already holds, such as its status, date and bank
// account.
void TakeRecalled(ApplicationEntry& e, const Application& a, bool takeNumber, const EntitlementTable* rates) {
    // The earlier application as the editor would show it; only some of its fields are taken.
    const ApplicationEntry r = EntryOf(a);
    e.subSemn = r.subSemn;
    e.titG = r.titG;
    e.cnpG = r.cnpG;
    e.localit = r.localit;
    e.adresa = r.adresa;
    e.furnizor = r.furnizor;
    e.codClient = r.codClient;
    e.pod = r.pod;
    e.nrMembri = r.nrMembri;
    e.venitTotal = r.venitTotal;
    e.l416 = r.l416;
    e.asf = r.asf;
    if (takeNumber) e.nrCere = r.nrCere;
    // Without rates the supplements are left as they are in the entry.
    if (!rates) return;
    if (a.sumal > Money()) {
        e.supL = true;
        // The old sum only shows that the supplement was granted; the new sum comes from the rates
        // passed in, so an outdated amount is not carried over.
        e.sumaL = Money::fromLei(rates->supplement(EntitlementTable::IndL));
    }
    if (a.sumag > Money()) {
        e.supG = true;
        e.sumaG = Money::fromLei(rates->supplement(EntitlementTable::IndG));
    }
    // The electricity contract is replaced as a whole, with the old contract data and the sum from
    // the given rates. Without an old sum the entry's own contract stays.
    if (a.sumae > Money())
        e.electric =
            SupplementContract{a.tite,   a.cnpe, a.furne,
                               a.codcle, a.pode, Money::fromLei(rates->supplement(EntitlementTable::IndE))};
}
