// The applications list's two save paths: a new application ("&Adauga cerere") and a modified one.
#pragma once

#include <QString>

#include <functional>

class TAddCerereF;

// Called after a save with the NRCRT the list should reopen on (it also updates its counter).
using ReopenList = std::function<void(qint64 nrcrt)>;

// "&Adauga cerere" (TCereriF.BitBtn1Click): opens the editor for a new application of the
// working month; when accepted, takes a new NRCRT and inserts the application with its members
// in one transaction, removes the work member table, reopens the list on it and logs
// "Adaugare Cerere <NR_CERE> - <SUBSEMN>". The new NRCRT, or 0 when nothing was saved.
qint64 AddCerereSave(TAddCerereF& editor, const QString& monthLabel, const ReopenList& reopen = {});

// "&Modifica cerere" (TCereriF.EditCerereBClick): opens the editor on nrcrt; when accepted, offers
// to delete the application's stored documents, updates the row, reopens the list and logs
// "Modificare Cerere <NR_CERE> - <SUBSEMN>". True when the row was updated.
bool EditCerereSave(TAddCerereF& editor, qint64 nrcrt, const QString& monthLabel,
                    const ReopenList& reopen = {});
