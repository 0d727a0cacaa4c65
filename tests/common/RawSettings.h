// Tests only: reading and writing settings by section and key, to check the stored format.
#pragma once

#include "AppContext.h"
#include "IniFile.h"
#include "RawSettings.h"

#include <QString>

// The program reaches every setting through the typed accessors of Settings.h; tests look at
// the files underneath by name, exactly as another program or an older version would.
namespace raw_settings_detail {
inline QString path(QString (AppContext::*which)() const) {
    const AppContext* c = AppContext::instance();
    return c ? (c->*which)() : QString();
}
inline const QString& station() {
    static const QString s = QStringLiteral("93");
    return s;
}
} // namespace raw_settings_detail

inline QString ReadSetting(const QString& section, const QString& key) {
    return ini::readString(raw_settings_detail::path(&AppContext::settingsFile), section, key);
}
inline bool WriteSetting(const QString& section, const QString& key, const QString& value,
                         QString* error = nullptr) {
    return ini::writeString(raw_settings_detail::path(&AppContext::settingsFile), section, key, value, error);
}
inline double ReadSettingNumber(const QString& section, const QString& key) {
    return ini::parseNumber(ReadSetting(section, key));
}
inline bool WriteSettingNumber(const QString& section, const QString& key, double value,
                               QString* error = nullptr) {
    return WriteSetting(section, key, ini::formatNumber(value), error);
}
inline QString ReadStationSetting(const QString& key) {
    return ini::readString(raw_settings_detail::path(&AppContext::stationSettingsFile),
                           raw_settings_detail::station(), key);
}
inline bool WriteStationSetting(const QString& key, const QString& value, QString* error = nullptr) {
    return ini::writeString(raw_settings_detail::path(&AppContext::stationSettingsFile),
                            raw_settings_detail::station(), key, value, error);
}
inline QString ReadLocalSetting(const QString& section, const QString& key) {
    return ini::readString(raw_settings_detail::path(&AppContext::localSettingsFile), section, key);
}
inline bool WriteLocalSetting(const QString& section, const QString& key, const QString& value,
                              QString* error = nullptr) {
    return ini::writeString(raw_settings_detail::path(&AppContext::localSettingsFile), section, key, value,
                            error);
}
