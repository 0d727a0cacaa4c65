// UpGrade: the updater program the main program starts at every start with seven arguments.
#include "ErrorUnit.h"
#include "HandOver.h"
#include "PackageSignature.h"
#include "SingleInstance.h"
#include "Unit1.h"

#include "AppContext.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Termiva"));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance single(updater::UpdaterInstanceKey());
    if (!single.start()) return 0; // the running updater comes forward instead
    QObject::connect(&single, &SingleInstance::raiseRequested, &app, &RaiseRunningWindow);

    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);

    // The updater's folder is the program folder; the web server comes from the workstation
    // settings the main program uses.
    const QString folder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    AppContext context;
    context.setProgramFolder(folder);
    context.chooseStationFolder();
    AppContext::setInstance(&context);
    TErori::instance();

    TUpForm1 form(folder, app.arguments().mid(1), net::StationWebConfig(context.settingsFiles()),
                  updater::BuiltInPublicKey());
    QObject::connect(&form, &TUpForm1::finished, &app, [](int code) { QApplication::exit(code); });
    form.start();
    const int code = app.exec();
    AppContext::setInstance(nullptr);
    return code;
}
