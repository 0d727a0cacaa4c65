// The main window's commands "Raport AJPIS" and "Raport AJPIS - BACAU".
#pragma once

#include <QString>

#include <functional>

// What the two commands read from the run: the working month shown in the main window.
struct AjpisMenuSources {
    std::function<QString()> monthLabel;
};

// "Raport AJPIS": prerequisites, the Bacau warning, the period, the folder, the annexes.
void Directiamuncii1Click(const AjpisMenuSources& sources);
// "Raport AJPIS - BACAU": prerequisites, the payment month, the folder, the annexes and CSV files.
void RaportAJPISBACAU1Click(const AjpisMenuSources& sources);
