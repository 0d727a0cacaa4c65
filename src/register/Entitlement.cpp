// The entitlement table's defaults and value reading, and the amount and letter computations.
#include "Entitlement.h"

#include <cmath>
#include <limits>

namespace {

// Upper income limits per member. The first ten must rise, because the search takes the first
// limit that is not exceeded; the eleventh belongs to the single-person bracket.
constexpr std::array<int, EntitlementTable::kBrackets> kDefaultLim = {200,  320,  440,  560,  680, 920,
                                                                      1040, 1160, 1280, 1386, 2053};
constexpr std::array<int, EntitlementTable::kBrackets> kDefaultCu = {250, 225, 200, 175, 150, 125,
                                                                     100, 75,  50,  25,  25};
constexpr std::array<int, EntitlementTable::kSupplements> kDefaultInd = {20, 10, 10, 30, 70};

// Truncation towards zero to whole lei, clamped so an absurd text cannot overflow an int.
int TruncateLei(double v) {
    // Infinity and NaN have no integer value and count as 0. The limits below are tested before
    // the cast, since casting a double outside the range of int is undefined.
    if (!std::isfinite(v)) return 0;
    constexpr double kMax = std::numeric_limits<int>::max();
    if (v >= kMax) return std::numeric_limits<int>::max();
    if (v <= -kMax) return -std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(v));
}

EntitlementTable& Current() {
    // Built on the first call, so it exists whichever of the two accessors below is used first.
    static EntitlementTable table = EntitlementTable::defaults();
    return table;
}

} // namespace

EntitlementTable EntitlementTable::defaults() {
    EntitlementTable t;
    for (int i = 0; i < kBrackets; ++i) {
        t.lim[i] = QString::number(kDefaultLim[i]);
        t.cu[i] = QString::number(kDefaultCu[i]);
    }
    for (int i = 0; i < kSupplements; ++i)
        t.ind[i] = QString::number(kDefaultInd[i]);
    return t;
}

// Brackets count from 1 and the arrays from 0. at() throws on a number outside 1 to 11 instead of
// reading past the array.
double EntitlementTable::limit(int bracket1) const {
    return NumericTextValue(lim.at(bracket1 - 1));
}

int EntitlementTable::amount(int bracket1) const {
    return TruncateLei(NumericTextValue(cu.at(bracket1 - 1)));
}

int EntitlementTable::supplement(Supplement s) const {
    return TruncateLei(NumericTextValue(ind.at(s)));
}

QString EntitlementTable::limKey(int bracket1) {
    return QStringLiteral("Lim%1").arg(bracket1);
}

QString EntitlementTable::cuKey(int bracket1) {
    return QStringLiteral("Cu%1").arg(bracket1);
}

QString EntitlementTable::indKey(Supplement s) {
    // The order must follow the enum Supplement, whose value is the index.
    static const char* const names[kSupplements] = {"IndL", "IndG", "IndT", "IndE", "IndE2"};
    return QString::fromLatin1(names[s]);
}

double NumericTextValue(const QString& text) {
    QString t = text;
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    else if (t.startsWith(QLatin1String("-.")))
        t.insert(1, QLatin1Char('0'));
    bool ok = false;
    const double v = t.toDouble(&ok); // QString::toDouble is locale-independent ("." only)
    return ok && std::isfinite(v) ? v : 0.0;
}

const EntitlementTable& CurrentEntitlementTable() {
    return Current();
}

void SetCurrentEntitlementTable(const EntitlementTable& table) {
    Current() = table;
}

// Example with the default table: 3 members and 1500 lei give 500 per member; 440 is too low, 560
// is enough, so bracket 4 pays 175.
int ComputeCuantum(const EntitlementTable& table, int members, bool eligible, double totalIncome) {
    // A negative household size cannot be a household; without this guard the negative income
    // per member would fall into the first (highest) bracket.
    if (!eligible || members <= 0) return 0;
    const double perMember = totalIncome / members;
    if (table.limit(11) < perMember) return 0;
    // Only a person living alone reaches bracket 11: with the defaults, 1500 lei lies between 1386
    // and 2053 and pays 25. A larger household with 1500 per member finds no bracket in the loop
    // and ends at 0.
    if (members == 1 && table.limit(10) < perMember) return table.amount(11);
    for (int i = 1; i <= 10; ++i) {
        if (perMember <= table.limit(i)) return table.amount(i);
    }
    return 0;
}

int ComputeCuantum(int members, bool eligible, double totalIncome) {
    return ComputeCuantum(CurrentEntitlementTable(), members, eligible, totalIncome);
}

QString CuantumLetter(const EntitlementTable& table, int amount) {
    // The first bracket with the amount wins: by default 175 gives "d", and 25, paid by brackets
    // 10 and 11 alike, gives "j".
    for (int i = 1; i <= EntitlementTable::kBrackets; ++i) {
        if (table.amount(i) == amount) return QString(QChar(u'a' + (i - 1)));
    }
    return QStringLiteral("j");
}

QString CuantumLetter(int amount) {
    return CuantumLetter(CurrentEntitlementTable(), amount);
}

bool IsEligibleStatus(const QString& status) {
    return status == QLatin1String("APROBAT") || status == QLatin1String("MODIFICAT");
}

bool HeatingAidAllowed(const QString& storedFlag, const QString& gasCustomerCode) {
    return storedFlag.trimmed() == QLatin1String("X") || !gasCustomerCode.trimmed().isEmpty();
}
