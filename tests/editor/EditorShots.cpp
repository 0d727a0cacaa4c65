// Writes pictures of the application editor, the member dialog and the supplement dialog for review.
#include "AddCerereU.h"
#include "AddMembruU.h"
#include "EditorDialogs.h"
#include "SelSuplimentU.h"

#include "CNPEdit.h"
#include "Counters.h"
#include "Database.h"
#include "NumarF.h"
#include "Seams.h"
#include "ShotSupport.h"
#include "Tables.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace {

// Opens the application editor, the member dialog and the supplement dialog on a small made-up
// register and saves a picture of each state. The main function sets the output folder, opens the
// database, fixes the clock and inserts one application with three members before any dialog is
// built. The editor runs modally, so its pictures are taken by functions queued before it opens;
// the other two dialogs are just shown and saved.
QString g_folder;

// Relies on the folder that main sets at its start, so it must not be called earlier.
void save(QWidget* w, const QString& name) {
    SaveShot(w, g_folder, name);
}

} // namespace

int main(int argc, char** argv) {
    ShotRun run(argc, argv);
    g_folder = run.folder;
    AppContext& ctx = run.ctx;
    Require(ctx.openDatabase());
    Require(EnsureTables(ctx));
    // Scripted mode and the fixed clock come before the first dialog, so dates filled in from
    // today are the same on each run.
    Seams::setScripted(true);
    Seams::setNow(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
    sql::Database& db = ctx.db();
    // LUNACRT 24323 is 2026 * 12 + 11, December 2026, the same month the editor is given below;
    // LUNADEC 24322 is the month before. The total income 1250 and the 3 members agree with the
    // rows inserted next: 1000 + 0 + 250.
    Require(db.exec(
        QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, CNP, SUBSEMN, TITG, CNPG, LOCALIT, ADRESA, "
                       "NR_MEMBRI, TVENIT, FURNG, CODCLG, PODG, STATUT, CUAJUT, SUMAG, SUMAE, TITE, CNPE, "
                       "FURNE, CODCLE, PODE, NR_CERE, DATACERE, NR_LUNI, LUNADEC, STCIV, SITSCOL, SITPROF, "
                       "CONT, BANCA, NRCAM, COPII14, COPII18) VALUES (1, 24323, '1800506040019', "
                       "'POPESCU ION', 'POPESCU ION', '1800506040019', 'BACAU', 'STR. MARASESTI NR. 12 "
                       "BL. 3 AP. 14', 3, 1250, 'ENGIE ROMANIA SA', '1020304050', 'RO005E123456789', "
                       "'APROBAT', 'X', 10, 30, 'POPESCU ION', '1800506040019', 'ELECTRICA FURNIZARE', "
                       "'7001234', 'RO005E510000123', 57, '2026-11-12', 5, 24322, 'C', 'M', 'salariat', "
                       "'RO63BTRL0000123456789012', 'BANCA TRANSILVANIA SA', 2, 1, 1)")));
    // The values are given by position, so they must follow the table's column order. The second
    // value, 1, ties the member to the application above.
    Require(db.exec(QStringLiteral(
        "INSERT INTO Oameni VALUES (1, 1, 'POPESCU ION', '1800506040019', 1000, 'beneficiar')")));
    Require(db.exec(
        QStringLiteral("INSERT INTO Oameni VALUES (2, 1, 'POPESCU ANA', '6120304040011', 0, 'copil')")));
    Require(db.exec(QStringLiteral(
        "INSERT INTO Oameni VALUES (3, 1, 'POPESCU MARIA', '2820910040012', 250, 'partener')")));

    TAddCerereF editor;
    editor.setWorkingMonthSource([] { return QStringLiteral("12.2026"); });
    // Queued before OpenForAdd, which would otherwise have no script to act on its dialog. The
    // cast is unchecked, so the dialog handed over must be a TAddCerereF.
    EditorModal::push([](QDialog* d) {
        auto* f = static_cast<TAddCerereF*>(d);
        f->resize(f->sizeHint());
        save(f, QStringLiteral("editor_add.png"));
    });
    editor.OpenForAdd();
    EditorModal::push([](QDialog* d) {
        auto* f = static_cast<TAddCerereF*>(d);
        // The picture is taken between the two status changes, so it shows the fourth entry of the
        // list together with a typed reason.
        f->StatutD->setCurrentIndex(3);
        f->MotivC->setEditText(QStringLiteral("VENIT PESTE LIMITA"));
        save(f, QStringLiteral("editor_modify.png"));
        f->StatutD->setCurrentIndex(0);
    });
    // The argument is the NRCRT of the application inserted above.
    editor.OpenForEdit(1);

    TAddMembru member;
    member.setWindowTitle(QStringLiteral("Adauga membru"));
    member.Titular->setText(QStringLiteral("POPESCU "));
    member.Venit->setText(QStringLiteral("0"));
    member.show();
    save(&member, QStringLiteral("member.png"));

    TSelSupliment supplement;
    // The kind is prepared first and the fields are filled afterwards, so the values set here are
    // the ones in the picture.
    supplement.PrepareSupplement(u'E');
    supplement.TitluC->setText(QStringLiteral("Supliment Electrica"));
    supplement.Titular->setText(QStringLiteral("POPESCU ION"));
    supplement.CNP->setText(QStringLiteral("1800506040019"));
    supplement.Furnizor->setEditText(QStringLiteral("ELECTRICA FURNIZARE"));
    supplement.CodClient->setText(QStringLiteral("7001234"));
    supplement.POD->setText(QStringLiteral("RO005E510000123"));
    supplement.show();
    save(&supplement, QStringLiteral("supplement_electric.png"));
    // The same dialog is switched to the thermal kind. Only the title is set again, so the picture
    // shows the other fields as the switch leaves them.
    supplement.PrepareSupplement(u'T');
    supplement.TitluC->setText(QStringLiteral("Supliment Termica"));
    save(&supplement, QStringLiteral("supplement_thermal.png"));
    return 0;
}
