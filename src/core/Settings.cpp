// Typed accessors of the settings files: each reads or rewrites one key of one file.
#include "Settings.h"

#include "IniFile.h"

#include <QHash>

namespace settings {

const QString& Files::path(File file) const {
    switch (file) {
    case File::Shared:
        return shared;
    case File::Station:
        return station;
    case File::Local:
        return local;
    case File::LocalData:
        return localData;
    }
    return shared;
}

QString Text::read(const ini::Document& doc) const {
    const QString value = doc.value(sectionName(), keyName());
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

QString Text::read(const Files& files) const {
    return read(ini::load(files.path(file)));
}

void Text::write(ini::Document& doc, const QString& value) const {
    doc.setValue(sectionName(), keyName(), value);
}

bool Text::write(const Files& files, const QString& value, QString* error) const {
    return ini::writeString(files.path(file), sectionName(), keyName(), value, error);
}

double Number::read(const ini::Document& doc) const {
    if (!doc.hasKey(sectionName(), keyName())) return fallback;
    bool ok = false;
    const double v = ini::parseNumber(doc.value(sectionName(), keyName()), &ok);
    return ok ? v : fallback;
}

double Number::read(const Files& files) const {
    return read(ini::load(files.path(file)));
}

void Number::write(ini::Document& doc, double value) const {
    doc.setValue(sectionName(), keyName(), ini::formatNumber(value));
}

bool Number::write(const Files& files, double value, QString* error) const {
    return ini::writeString(files.path(file), sectionName(), keyName(), ini::formatNumber(value), error);
}

QStringList Map::keys(const ini::Document& doc) const {
    return doc.keys(sectionName());
}

QString Map::value(const ini::Document& doc, const QString& key) const {
    return doc.value(sectionName(), key);
}

void Map::write(ini::Document& doc, const QString& key, const QString& value) const {
    doc.setValue(sectionName(), key, value);
}

Text TextList::at(int i) const {
    // The key names live as long as the program (one copy per list and index, made on the one
    // user-interface thread); a QByteArray keeps its buffer when the hash moves it.
    static QHash<QString, QByteArray> names;
    const QString name = QString::fromLatin1(prefix) + QString::number(i);
    auto it = names.find(name);
    if (it == names.end()) it = names.insert(name, name.toLatin1());
    return Text{{file, section, it->constData()}, ""};
}

} // namespace settings
