// Loading the entitlement table from the shared settings file and saving it there.
#include "Entitlement.h"

#include "AppContext.h"
#include "IniFile.h"

#include <cmath>

namespace {

const QString kSection = QStringLiteral("SETARI");

QString SettingsFile()
{
    AppContext* ctx = AppContext::instance();
    return ctx ? ctx->settingsFile() : QString();
}

} // namespace

void LoadEntitlementTable(EntitlementTable& table)
{
    const QString path = SettingsFile();
    if (path.isEmpty())
        return;
    // One read of the file, so the table never mixes two versions written by another station.
    const ini::Document doc = ini::load(path);
    for (int i = 1; i <= EntitlementTable::kBrackets; ++i) {
        const QString lim = doc.value(kSection, EntitlementTable::limKey(i)).trimmed();
        if (!lim.isEmpty())
            table.lim[i - 1] = lim;
        const QString cu = doc.value(kSection, EntitlementTable::cuKey(i)).trimmed();
        if (!cu.isEmpty())
            table.cu[i - 1] = cu;
    }
    for (int s = 0; s < EntitlementTable::kSupplements; ++s) {
        const auto which = static_cast<EntitlementTable::Supplement>(s);
        double value = table.supplement(which);
        const QString text = doc.value(kSection, EntitlementTable::indKey(which)).trimmed();
        bool ok = false;
        const double stored = text.isEmpty() ? 0.0 : ini::parseNumber(text, &ok);
        if (ok)
            value = stored;
        table.ind[s] = QString::number(static_cast<qint64>(std::trunc(value)));
    }
}

bool SaveEntitlementTable(const EntitlementTable& table, QString* error)
{
    const QString path = SettingsFile();
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("Nu este ales dosarul de date.");
        return false;
    }
    // The whole table in one locked rewrite: another station never reads half a table.
    return ini::update(
        path,
        [&table](ini::Document& doc) {
            for (int i = 1; i <= EntitlementTable::kBrackets; ++i) {
                doc.setValue(kSection, EntitlementTable::limKey(i),
                             ini::formatNumber(NumericTextValue(table.lim[i - 1])));
                doc.setValue(kSection, EntitlementTable::cuKey(i),
                             ini::formatNumber(NumericTextValue(table.cu[i - 1])));
            }
            for (int s = 0; s < EntitlementTable::kSupplements; ++s) {
                const auto which = static_cast<EntitlementTable::Supplement>(s);
                doc.setValue(kSection, EntitlementTable::indKey(which),
                             ini::formatNumber(NumericTextValue(table.ind[s])));
            }
            return true;
        },
        error);
}
