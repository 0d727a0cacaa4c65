// The administration form's template menu ("Modifica modele de listare") and the law documents.
#pragma once

#include <QString>

class QMenu;
class QPushButton;
class QWidget;
struct EditableTemplate;

// Fills menu with the eleven editable templates, each with "Modifica modelul" and "Refa modelul
// initial"; the two application forms sit under "Model Cerere". parent owns the actions.
void FillModeleMenu(QMenu* menu, QWidget* parent);
// The button "Modifica modele de listare" (ModeleB) whose click shows the menu (Pop1) just below it.
QPushButton* MakeModeleButton(QWidget* parent);

// "Modifica modelul": the warning about square brackets, then the template opened for editing.
void EditModele(const EditableTemplate& model);
// "Refa modelul initial": asks, refuses while the file is open elsewhere, restores, confirms.
void RefaModele(const EditableTemplate& model);

// The law, its norms and the application form (keys L226, HG1073, CEREREPDF). When the office
// has put the official text in the data folder as L226.pdf, HG1073.pdf or Cerere.pdf, that file
// is shown; otherwise the program's own summary is written to a work file and shown.
void ShowPDF(const QString& key);
// The office's official copy for a key, or empty when there is none.
QString OfficialPdfPath(const QString& key);

// Makes TRTFReplace::OpenDoc go through the desktop seam (Seams::OpenDocument), so that documents
// are opened like every other file and tests see them. Called once at start-up.
void InstallRtfDocumentOpener();
