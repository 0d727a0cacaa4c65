// The program's own pictures for the main window's command bar and window icon, drawn in code.
#pragma once

#include <QIcon>

namespace MainIcons {
QIcon calendar();    // "Perioada"
QIcon register_();   // "Cereri"
QIcon documents();   // "Liste/ Formulare"
QIcon tools();       // "Utilitare"
QIcon key();         // "Administrare"
QIcon keyUnlocked(); // "Administrare" after the login
QIcon exitDoor();    // "Iesire"
QIcon program();     // window icon
} // namespace MainIcons
