// Binds the main window to the administrator login, the administration form and the log viewer.
#pragma once

class TForm3;

// On mainWindow: "Administrare" logs in (AdministratorLogin) and, once unlocked, shows the
// administration form; "Cereri" runs the report prerequisites check with the window's
// working-month label; the BACAU report item follows the form's county; "Istoricul modificarii
// datelor" opens the log viewer. A change of the server folder closes the main window, which
// ends the run (the next start uses the new folder).
void ConnectAdministration(TForm3* mainWindow);
