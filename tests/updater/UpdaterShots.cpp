// Saves pictures of the updater's update dialog and notification window (review aid, not a test).
#include "NotifyWindow.h"
#include "ShotSupport.h"
#include "ViewUpU.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

int main(int argc, char** argv) {
    ShotRun run(argc, argv);
    TViewUp dialog;
    dialog.setVersions(10070, 10065,
                       {"Raportul AJPIS lunar si raportul judetean.",
                        "Exportul ANPIS: procentul din ajutorul lunar.", "Corecturi la anexa 2."});
    dialog.show();
    SaveShot(&dialog, run.folder, "updater-dialog.png");
    TNotifyWindow notify;
    notify.setText("Actualizare program...");
    notify.Bar->setMaximum(250);
    notify.Bar->setValue(120);
    notify.showGrowing();
    SaveShot(&notify, run.folder, "updater-notification.png");
    return 0;
}
