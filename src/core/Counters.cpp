// Counters of section INDEX: handed out under the settings file's exclusive lock.
#include "Counters.h"

#include "AppContext.h"
#include "IniFile.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>

namespace {

qint64 storedValue(const ini::Document& doc, const settings::Counter& key) {
    const double v =
        ini::parseNumber(doc.value(QString::fromLatin1(settings::Counter::kSection), key.keyName()));
    const qint64 whole = qint64(std::llround(v));
    return whole == 0 ? 1 : whole;
}

// The read-modify-write every handing out shares: the stored value, and value + count stored.
qint64 takeValues(const QString& file, const settings::Counter& key, qint64 count, QString* error) {
    qint64 first = 0;
    const bool ok = ini::update(
        file,
        [&](ini::Document& doc) {
            first = storedValue(doc, key);
            doc.setValue(QString::fromLatin1(settings::Counter::kSection), key.keyName(),
                         QString::number(first + count));
            return true;
        },
        error);
    return ok ? first : 0;
}

} // namespace

qint64 NextCounter(const settings::Files& files, const settings::Counter& key, QString* error) {
    return takeValues(files.shared, key, 1, error);
}

qint64 NextCounterBlock(const settings::Files& files, const settings::Counter& key, qint64 count,
                        QString* error) {
    if (count <= 0) {
        if (error) *error = QStringLiteral("Nu pot rezerva numere de ordine.");
        return 0;
    }
    return takeValues(files.shared, key, count, error);
}

QString NextCounterText(const settings::Files& files, const settings::Counter& key, QString* error) {
    const qint64 v = NextCounter(files, key, error);
    return v == 0 ? QString() : QString::number(v);
}

qint64 PeekCounter(const settings::Files& files, const settings::Counter& key) {
    return storedValue(ini::load(files.shared), key);
}

QString PeekCounterText(const settings::Files& files, const settings::Counter& key) {
    return QString::number(PeekCounter(files, key));
}

bool SetCounter(const settings::Files& files, const settings::Counter& key, qint64 value, QString* error) {
    return ini::update(
        files.shared,
        [&](ini::Document& doc) {
            doc.setValue(QString::fromLatin1(settings::Counter::kSection), key.keyName(),
                         QString::number(value));
            return true;
        },
        error);
}

bool ResetCounters(AppContext& context, QString* error) {
    const QString folder = context.dataFolder;
    // Each counter is named after the column it numbers.
    struct Source {
        settings::Counter key;
        const char* table;
        qint64 floor = 0;
        bool read = false;
    };
    Source sources[] = {
        {settings::Nrcrt, "Cereri.dbf"}, {settings::Nrom, "Oameni.dbf"}, {settings::Idlog, "Log.dbf"}};
    QString unread;
    for (Source& src : sources) {
        src.floor = MaxColumnValue(context.db(), folder + u'/' + QString::fromLatin1(src.table),
                                   src.key.keyName(), &src.read) +
                    1;
        if (!src.read && unread.isEmpty()) unread = QString::fromLatin1(src.table);
    }
    // One locked rewrite for the three. A counter never moves back: another workstation may
    // have handed out a value whose row is not yet in the table, and lowering the counter
    // below it would hand that value out twice. A table whose maximum could not be read leaves
    // its counter alone: taking 1 for its maximum would hand out identifiers already in use.
    const bool written = ini::update(
        context.settingsFile(),
        [&](ini::Document& doc) {
            const QString s = QString::fromLatin1(settings::Counter::kSection);
            for (const Source& src : sources) {
                if (!src.read) continue;
                const QString k = src.key.keyName();
                const qint64 stored = doc.hasKey(s, k) ? storedValue(doc, src.key) : 0;
                doc.setValue(s, k, QString::number(std::max(stored, src.floor)));
            }
            return true;
        },
        error);
    if (written && !unread.isEmpty()) {
        if (error) *error = QStringLiteral("Nu pot citi tabela %1 pentru contoare.").arg(unread);
        return false;
    }
    return written;
}
