// Binds the main window to the administrator login, the administration form and the log viewer.
#include "AdminWiring.h"

#include "LogViewU.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"

#include <QLabel>
#include <QPointer>

void ConnectAdministration(TForm3* mainWindow) {
    QPointer<TForm3> main(mainWindow);
    TForm4* admin = TForm4::instance();
    admin->setMonthLabelSource([main] { return main ? main->LunaLucru->text() : QString(); });
    mainWindow->setLoginHandler([main] { return AdministratorLogin(main); });
    mainWindow->setCommand(MainCommand::Administrare, [main, admin] {
        admin->Execute();
        if (admin->endRequested() && main) main->ExitBClick();
    });
    mainWindow->setReportCheck([admin] { return admin->ReportPrerequisites(); });
    mainWindow->setCountyIsBacau([admin] { return admin->isBacau(); });
    mainWindow->setCommand(MainCommand::Istoric, [] { TLogView::instance()->ShowLog(); });
}
