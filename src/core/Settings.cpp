// Read and write routines of the shared, workstation and local settings files.
#include "Settings.h"

#include "AppContext.h"
#include "IniFile.h"

namespace {

QString fileOf(QString (AppContext::*which)() const)
{
    const AppContext* c = AppContext::instance();
    return c ? (c->*which)() : QString();
}

bool write(const QString& file, const QString& section, const QString& key, const QString& value,
           QString* error)
{
    return ini::writeString(file, section, key, value, error);
}

} // namespace

QString ReadSetting(const QString& section, const QString& key)
{
    return ini::readString(fileOf(&AppContext::settingsFile), section, key);
}

bool WriteSetting(const QString& section, const QString& key, const QString& value, QString* error)
{
    return write(fileOf(&AppContext::settingsFile), section, key, value, error);
}

double ReadSettingNumber(const QString& section, const QString& key)
{
    return ini::parseNumber(ReadSetting(section, key));
}

bool WriteSettingNumber(const QString& section, const QString& key, double value, QString* error)
{
    return WriteSetting(section, key, ini::formatNumber(value), error);
}

QString ReadStationSetting(const QString& key)
{
    return ini::readString(fileOf(&AppContext::stationSettingsFile), QString::fromLatin1(kStationSection),
                           key);
}

bool WriteStationSetting(const QString& key, const QString& value, QString* error)
{
    return write(fileOf(&AppContext::stationSettingsFile), QString::fromLatin1(kStationSection), key,
                 value, error);
}

QString ReadLocalSetting(const QString& section, const QString& key)
{
    return ini::readString(fileOf(&AppContext::localSettingsFile), section, key);
}

bool WriteLocalSetting(const QString& section, const QString& key, const QString& value,
                       QString* error)
{
    return write(fileOf(&AppContext::localSettingsFile), section, key, value, error);
}
