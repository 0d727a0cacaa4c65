// Read and write routines of the three settings files of a run (shared, workstation, local).
#pragma once

#include <QString>

// All act on the files of AppContext::instance(): Termiva.set of the data folder, section "93"
// of the workstation file GMT.dII, and Local.set of the program folder. Each call opens the file,
// acts on one key and closes it. Writes return false (with a message in error) when the file
// cannot be written; the file is then unchanged.

QString ReadSetting(const QString& section, const QString& key);
bool WriteSetting(const QString& section, const QString& key, const QString& value,
                  QString* error = nullptr);
// Four decimals, rounded; absent or unreadable = 0.
double ReadSettingNumber(const QString& section, const QString& key);
bool WriteSettingNumber(const QString& section, const QString& key, double value,
                        QString* error = nullptr);

// Section "93" of the workstation settings file.
QString ReadStationSetting(const QString& key);
bool WriteStationSetting(const QString& key, const QString& value, QString* error = nullptr);

QString ReadLocalSetting(const QString& section, const QString& key);
bool WriteLocalSetting(const QString& section, const QString& key, const QString& value,
                       QString* error = nullptr);

// The program number, name of the workstation file's section.
inline constexpr const char* kStationSection = "93";
