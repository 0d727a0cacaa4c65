// Typed accessors of the settings files, one per row of SettingsTable.h.
#pragma once

#include "SettingsTable.h"

#include <QString>
#include <QStringList>

namespace ini {
class Document;
}

namespace settings {

// Which settings file a row lives in.
enum class File { Shared, Station, Local, LocalData };

// The paths of the four settings files of a run (AppContext::settingsFiles() gives them); an
// empty path reads as an empty file and refuses every write.
struct Files {
    QString shared;    // dataFolder/Termiva.set
    QString station;   // stationFolder/GMT.dII
    QString local;     // programFolder/Local.set
    QString localData; // localDataFolder/Termiva.set

    const QString& path(File file) const;
};

// Where a value is kept.
struct Key {
    File file;
    const char* section;
    const char* key;

    QString sectionName() const { return QString::fromLatin1(section); }
    QString keyName() const { return QString::fromLatin1(key); }
};

// A text: trimmed (and one pair of enclosing quotes removed) on reading; the default when the
// key is absent or empty.
struct Text : Key {
    const char* fallback;

    [[nodiscard]] QString read(const Files& files) const;
    [[nodiscard]] QString read(const ini::Document& doc) const; // from a file already loaded
    [[nodiscard]] bool write(const Files& files, const QString& value, QString* error = nullptr) const;
    void write(ini::Document& doc, const QString& value) const; // inside ini::update
};

// A number: written as plain decimal text (124, 1.0065), read back rounded to four decimals;
// the default when absent or unreadable.
struct Number : Key {
    double fallback;

    [[nodiscard]] double read(const Files& files) const;
    [[nodiscard]] double read(const ini::Document& doc) const;
    [[nodiscard]] bool write(const Files& files, double value, QString* error = nullptr) const;
    void write(ini::Document& doc, double value) const;
};

// A counter of section INDEX of the shared file (handed out by Counters.h).
struct Counter {
    const char* key;

    static constexpr const char* kSection = "INDEX";
    QString keyName() const { return QString::fromLatin1(key); }
};

// Keys Prefix1 ... Prefixn of one section, all texts.
struct TextList {
    File file;
    const char* section;
    const char* prefix;
    int count;

    // The i-th key (1 ... count).
    [[nodiscard]] Text at(int i) const;
};

// A whole section whose keys are data (a locality's name, say), each with a text value.
struct Map {
    File file;
    const char* section;

    QString sectionName() const { return QString::fromLatin1(section); }
    [[nodiscard]] QStringList keys(const ini::Document& doc) const;
    [[nodiscard]] QString value(const ini::Document& doc, const QString& key) const;
    void write(ini::Document& doc, const QString& key, const QString& value) const;
};

#define TERMIVA_DECLARE_TEXT(Name, FileKind, Section, KeyName, Default)                                      \
    inline const Text Name{{File::FileKind, Section, KeyName}, Default};
#define TERMIVA_DECLARE_NUMBER(Name, FileKind, Section, KeyName, Default)                                    \
    inline const Number Name{{File::FileKind, Section, KeyName}, Default};
#define TERMIVA_DECLARE_COUNTER(Name, KeyName) inline constexpr Counter Name{KeyName};
#define TERMIVA_DECLARE_TEXT_LIST(Name, FileKind, Section, Prefix, N)                                        \
    inline constexpr TextList Name{File::FileKind, Section, Prefix, N};
#define TERMIVA_DECLARE_MAP(Name, FileKind, Section) inline constexpr Map Name{File::FileKind, Section};
TERMIVA_SETTINGS_TABLE(TERMIVA_DECLARE_TEXT, TERMIVA_DECLARE_NUMBER, TERMIVA_DECLARE_COUNTER,
                       TERMIVA_DECLARE_TEXT_LIST, TERMIVA_DECLARE_MAP)
#undef TERMIVA_DECLARE_TEXT
#undef TERMIVA_DECLARE_NUMBER
#undef TERMIVA_DECLARE_COUNTER
#undef TERMIVA_DECLARE_TEXT_LIST
#undef TERMIVA_DECLARE_MAP

} // namespace settings
