// Saves offscreen pictures of the register's forms (argument: the folder, default /tmp/shots).
#include "AdaugaU.h"
#include "EntitlementGroup.h"
#include "NrLuniU.h"
#include "PerioadaU.h"
#include "SelLunaU.h"
#include "WorkingMonths.h"

#include "NumarF.h"
#include "ShotSupport.h"
#include "Unit4.h"

#include <QApplication>
#include <QComboBox>

#include <cstdio>

namespace {

// Returns the result instead of stopping, so a picture that cannot be saved does not prevent the
// later ones. The form is hidden again before the next is shown.
bool Save(QWidget* w, const QString& folder, const QString& name) {
    ShowSettled(w);
    const bool ok = SaveShot(w, folder, name + QStringLiteral(".png"));
    w->hide();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    ShotRun run(argc, argv);
    const QString& folder = run.folder;
    // Month list and working month are stored before the forms are built, so a form that reads
    // them has something to show.
    Require(WriteMonthList(run.ctx.dataFolder, {"03.2022", "02.2022", "01.2022", "12.2021", "11.2021"}));
    Require(StoreWorkingMonth(run.ctx.settingsFiles(), QStringLiteral("02.2022")));

    // The &= below evaluates its right side even after a failure, so the remaining pictures are
    // still attempted; one failure makes the exit code 1.
    bool ok = true;
    EntitlementGroup group;
    group.resize(group.sizeHint());
    ok &= Save(&group, folder, QStringLiteral("register_entitlement_group"));

    TForm4 admin;
    // Attached before adjustSize, so the printed size and the picture take the table into account.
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
    // The same form is prepared again with the two arguments swapped, giving the second picture.
    pay.prepare(false, true);
    ok &= Save(&pay, folder, QStringLiteral("register_selluna_12luni"));
    return ok ? 0 : 1;
}
