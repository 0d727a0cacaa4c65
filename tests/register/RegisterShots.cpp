// Saves offscreen pictures of the register's forms (argument: the folder, default /tmp/shots).
#include "AdaugaU.h"
#include "EntitlementGroup.h"
#include "NrLuniU.h"
#include "PerioadaU.h"
#include "SelLunaU.h"
#include "WorkingMonths.h"

#include "AppContext.h"
#include "NumarF.h"
#include "Unit4.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool Save(QWidget* w, const QString& folder, const QString& name)
{
    w->show();
    QApplication::processEvents(); // twice: the first pass lays the window out, the second settles it
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    w->hide();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(folder);

    QTemporaryDir dir;
    AppContext ctx;
    ctx.setProgramFolder(dir.path());
    ctx.stationFolder = dir.path();
    ctx.createFolders();
    AppContext::setInstance(&ctx);
    WriteMonthList(ctx.dataFolder, {"03.2022", "02.2022", "01.2022", "12.2021", "11.2021"});
    StoreWorkingMonth(QStringLiteral("02.2022"));

    bool ok = true;
    EntitlementGroup group;
    group.resize(group.sizeHint());
    ok &= Save(&group, folder, QStringLiteral("register_entitlement_group"));

    TForm4 admin;
    AttachEntitlementGroup(&admin);
    admin.LoadAdministration();
    admin.adjustSize();
    std::printf("administration form with the table: %dx%d\n", admin.sizeHint().width(),
                admin.sizeHint().height());
    ok &= Save(&admin, folder, QStringLiteral("register_administrare_cu_tabel"));

    TFNrLuni months;
    months.NrLuniE->setText(QStringLiteral("3"));
    ok &= Save(&months, folder, QStringLiteral("register_nrluni"));

    TAdaugaF add;
    add.prepare();
    add.ComboBox1->setCurrentIndex(10);
    ok &= Save(&add, folder, QStringLiteral("register_adauga_luna"));

    TPerioadaF period;
    period.preparePeriod();
    ok &= Save(&period, folder, QStringLiteral("register_perioada"));

    TSelLuna pay;
    pay.prepare(true, false);
    ok &= Save(&pay, folder, QStringLiteral("register_selluna_sezon"));
    pay.prepare(false, true);
    ok &= Save(&pay, folder, QStringLiteral("register_selluna_12luni"));

    AppContext::setInstance(nullptr);
    return ok ? 0 : 1;
}
