// Helper process of the counter tests: takes N values of one counter and prints them to a file,
// writing its own settings key now and then (a lost update would show as a missing key).
#include "AppContext.h"
#include "Counters.h"
#include "RawSettings.h"
#include "Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: core_counter_child DATA_FOLDER KEY COUNT OUT_FILE\n");
        return 2;
    }
    AppContext ctx;
    ctx.dataFolder = QString::fromLocal8Bit(argv[1]);
    AppContext::setInstance(&ctx);
    const QByteArray keyName = QByteArray(argv[2]);
    const settings::Counter key{keyName.constData()};
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    QFile out(QString::fromLocal8Bit(argv[4]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 2;
    QTextStream s(&out);
    for (int i = 0; i < count; ++i) {
        QString error;
        const qint64 v = NextCounter(ctx.settingsFiles(), key, &error);
        if (v == 0) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        s << v << '\n';
        if (i % 10 == 0 &&
            !WriteSetting(QStringLiteral("STATII"), QFileInfo(out).baseName(), QString::number(i))) {
            std::fprintf(stderr, "setting not written\n");
            return 1;
        }
    }
    return 0;
}
