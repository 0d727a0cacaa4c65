// Registers the .G21 backup file type: desktop entry and mime type on Linux, registry on Windows.
#include "BackupFileType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>

namespace {

const char* const kDesktopName = "termiva.desktop";
const char* const kMimeFile = "termiva-g21.xml";

// Quoting of the desktop entry's Exec key: the path in double quotes, with \ " ` $ escaped.
// A quoted Exec argument escapes " ` $ \ with a backslash; the key's value is a string whose own
// escaping doubles every backslash again, and a literal % is written %%.
QString quoteExec(const QString& path) {
    QString q;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Writes text to path unless it already holds exactly that; true when it holds it afterwards.
bool writeIfChanged(const QString& path, const QByteArray& text, bool* changed) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text) return true;
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) return false;
    *changed = true;
    return true;
}

} // namespace

QString BackupDesktopEntry(const QString& executable, const QString& iconPath) {
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Termiva\n");
    text += QStringLiteral("Comment=Ajutorul de incalzire si suplimentele de energie\n");
    text += QStringLiteral("Exec=") + quoteExec(executable) + QStringLiteral(" %f\n");
    if (!iconPath.isEmpty()) text += QStringLiteral("Icon=") + iconPath + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("MimeType=") + QString::fromLatin1(kBackupMimeType) + QStringLiteral(";\n");
    text += QStringLiteral("Categories=Office;\n");
    return text;
}

QString BackupMimeTypeXml() {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>Salvare Termiva</comment>\n"
                          "    <glob pattern=\"*.%2\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(QString::fromLatin1(kBackupMimeType), QString::fromLatin1(kBackupExtension).toLower());
}

bool RegisterBackupFileType(const QString& dataHome, const QString& executable, const QString& iconPath,
                            bool refreshDesktop) {
#ifdef Q_OS_WIN
    Q_UNUSED(dataHome);
    const QString ext = QString::fromLatin1(kBackupExtension);
    const QString className = ext + QStringLiteral("file");
    QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes"), QSettings::NativeFormat);
    if (classes.value(QStringLiteral(".") + ext + QStringLiteral("/.")).toString() == className) return true;
    classes.setValue(QStringLiteral(".") + ext + QStringLiteral("/."), className);
    classes.setValue(className + QStringLiteral("/DefaultIcon/."),
                     QDir::toNativeSeparators(iconPath) + QStringLiteral(",0"));
    classes.setValue(className + QStringLiteral("/shell/open/command/."),
                     QLatin1Char('"') + QDir::toNativeSeparators(executable) + QStringLiteral("\" \"%1\""));
    classes.sync();
    Q_UNUSED(refreshDesktop);
    return classes.status() == QSettings::NoError;
#else
    if (dataHome.isEmpty()) return false;
    const QDir home(dataHome);
    bool changed = false;
    const bool mimeOk =
        writeIfChanged(home.filePath(QStringLiteral("mime/packages/") + QLatin1String(kMimeFile)),
                       BackupMimeTypeXml().toUtf8(), &changed);
    const bool entryOk =
        writeIfChanged(home.filePath(QStringLiteral("applications/") + QLatin1String(kDesktopName)),
                       BackupDesktopEntry(executable, iconPath).toUtf8(), &changed);
    if (changed && refreshDesktop) {
        QProcess::startDetached(QStringLiteral("update-mime-database"),
                                {home.filePath(QStringLiteral("mime"))});
        QProcess::startDetached(QStringLiteral("update-desktop-database"),
                                {home.filePath(QStringLiteral("applications"))});
        QProcess::startDetached(
            QStringLiteral("xdg-mime"),
            {QStringLiteral("default"), QLatin1String(kDesktopName), QLatin1String(kBackupMimeType)});
    }
    return mimeOk && entryOk;
#endif
}
