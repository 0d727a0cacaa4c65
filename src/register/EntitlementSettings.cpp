// Loading the entitlement table from the shared settings file and saving it there.
#include "Entitlement.h"

#include "IniFile.h"
#include "Settings.h"

#include <cmath>

namespace {

// The settings of the supplements, in the order of EntitlementTable::Supplement.
const settings::Text& supplementSetting(int s) {
    static const settings::Text* const keys[EntitlementTable::kSupplements] = {
        &settings::SupplementL, &settings::SupplementG, &settings::SupplementT, &settings::SupplementE,
        &settings::SupplementE2};
    return *keys[s];
}

} // namespace

void LoadEntitlementTable(const settings::Files& files, EntitlementTable& table) {
    const QString path = files.shared;
    if (path.isEmpty()) return;
    // One read of the file, so the table never mixes two versions written by another station.
    const ini::Document doc = ini::load(path);
    for (int i = 1; i <= EntitlementTable::kBrackets; ++i) {
        const QString lim = settings::EntitlementLimit.at(i).read(doc).trimmed();
        if (!lim.isEmpty()) table.lim[i - 1] = lim;
        const QString cu = settings::EntitlementAmount.at(i).read(doc).trimmed();
        if (!cu.isEmpty()) table.cu[i - 1] = cu;
    }
    for (int s = 0; s < EntitlementTable::kSupplements; ++s) {
        const auto which = static_cast<EntitlementTable::Supplement>(s);
        double value = table.supplement(which);
        const QString text = supplementSetting(s).read(doc).trimmed();
        bool ok = false;
        const double stored = text.isEmpty() ? 0.0 : ini::parseNumber(text, &ok);
        if (ok) value = stored;
        table.ind[s] = QString::number(static_cast<qint64>(std::trunc(value)));
    }
}

bool SaveEntitlementTable(const settings::Files& files, const EntitlementTable& table, QString* error) {
    const QString path = files.shared;
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("Nu este ales dosarul de date.");
        return false;
    }
    // The whole table in one locked rewrite: another station never reads half a table.
    return ini::update(
        path,
        [&table](ini::Document& doc) {
            for (int i = 1; i <= EntitlementTable::kBrackets; ++i) {
                settings::EntitlementLimit.at(i).write(doc,
                                                       ini::formatNumber(NumericTextValue(table.lim[i - 1])));
                settings::EntitlementAmount.at(i).write(doc,
                                                        ini::formatNumber(NumericTextValue(table.cu[i - 1])));
            }
            for (int s = 0; s < EntitlementTable::kSupplements; ++s) {
                supplementSetting(s).write(doc, ini::formatNumber(NumericTextValue(table.ind[s])));
            }
            return true;
        },
        error);
}
