// Pictures of the backup dialog, its save and open dialogs and its messages, for review (safety_shots
// [folder]).
#include "Archive.h"
#include "Backup.h"
#include "ErrorUnit.h"
#include "Seams.h"
#include "ShotSupport.h"
#include "StartupBackup.h"
#include "Tables.h"
#include "Unit1.h"
#include "Unit3.h"
#include "Unit6.h"
#include "Unit7.h"

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>

// Draws the backup dialog, the file dialogs, a series of message boxes, the main window of a run
// on a backup and the progress window, and saves each as a PNG in the run's folder. Most states
// are set by hand on the forms; only the main window picture goes through a real start-up with a
// packed archive. That part switches the shared context and the scripted mode, and puts both back
// before the progress window is drawn. The exit code is 0 only if every step that reports into ok
// succeeded.
int main(int argc, char** argv) {
    ShotRun run(argc, argv);
    bool ok = true;

    TForm21 form;
    form.prepareDialog();
    ShowSettled(&form);
    // SaveShot stands left of && so that it runs even when an earlier picture failed. The same
    // order is kept for the later ones.
    ok = SaveShot(&form, run.folder, QStringLiteral("backup_dialog.png")) && ok;
    // Only the dialog's look depends on this path, and no archive is opened from it here.
    // prepareDialog must run again to pick it up.
    run.ctx.openedBackup = QStringLiteral("/home/primarie/Salvari_Date/21122026_0.G21");
    form.prepareDialog();
    ShowSettled(&form);
    ok = SaveShot(&form, run.folder, QStringLiteral("backup_dialog_in_backup.png")) && ok;
    form.hide();

    // The save and open dialogs as the program asks them.
    const QList<std::tuple<QFileDialog::AcceptMode, QString, const char*>> dialogs = {
        {QFileDialog::AcceptSave, QStringLiteral("Unde salvam datele ?"), "save_dialog.png"},
        {QFileDialog::AcceptOpen, QStringLiteral("Indicati o salvare Termiva"), "open_dialog.png"},
        {QFileDialog::AcceptOpen, QStringLiteral("Alegeti o Salvare L416"), "open_vmg_dialog.png"},
    };
    for (const auto& [mode, caption, file] : dialogs) {
        // The picture's file name decides the filter: open_vmg_dialog.png offers *.416, the other
        // two *.G21.
        QFileDialog d(nullptr, caption, run.ctx.programFolder,
                      QString::fromLatin1(file) == QLatin1String("open_vmg_dialog.png")
                          ? QStringLiteral("Salvare L416 (*.416)")
                          : QStringLiteral("Salvare Termiva (*.G21)"));
        // Qt then draws the dialog as an ordinary widget that can be captured. A native one would
        // belong to the desktop.
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setAcceptMode(mode);
        d.resize(720, 440);
        ShowSettled(&d);
        ok = SaveShot(&d, run.folder, QLatin1String(file)) && ok;
    }

    TErori* box = TErori::instance();
    // The texts are written out here and not taken from the code that shows them, so a wording
    // changed there has to be changed here too. \r marks a line break in the box.
    const QList<std::tuple<QString, QString, MsgKind, MsgButtons, const char*>> messages = {
        {"Informatie", "\rSalvare incheiata cu succes !", kMsgInfo, kBtnOk, "msg_saved.png"},
        {"Salvare date", "\rNu puteti salva aici!", kMsgError, kBtnOk, "msg_not_here.png"},
        {"Atentionare", "\rVreti sa inlocuiti salvarea /home/primarie/copie.G21?", kMsgWarning,
         kBtnDa | kBtnNu, "msg_replace.png"},
        {"Incarcare date",
         "Prin preluarea datelor dintr-o salvare anterioara,\rse sterg datele curente si sunt inlocuite cu "
         "cele din "
         "salvare!\rContinuam operatiunea?",
         kMsgWarning, kBtnDa | kBtnNu, "msg_load_warning.png"},
        {"Restaurare date", "\rBaza de date este folosita\rsi de alt calculator!", kMsgError, kBtnOk,
         "msg_busy.png"},
        {"Restaurare date", "Restaurare esuata!", kMsgError, kBtnOk, "msg_restore_failed.png"},
        {"Restaurare date", "\rSalvarea nu contine\ro baza de date Termiva!", kMsgError, kBtnOk,
         "msg_not_register.png"},
        {"Informatie", "Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !", kMsgInfo,
         kBtnOk, "msg_restored.png"},
        {"Salvare modificari", "\rDoriti sa salvati modificarile ?", kMsgConfirm, kBtnDa | kBtnNu,
         "msg_save_changes.png"},
        {"Deschidere salvare", "\rSalvarea 21122026_0.G21\rnu poate fi deschisa!", kMsgError, kBtnOk,
         "msg_open_failed.png"},
        {"Pornire program", "\rBaza de date este in curs de\rrestaurare pe alt calculator!", kMsgError,
         kBtnOk, "msg_restore_elsewhere.png"},
        {"Salvare automata", "\rEroare la salvare!\rModificarile sunt in dosarul Nesalvate.", kMsgError,
         kBtnOk, "msg_save_failed.png"},
        {"Import din Legea 416", "\rCererile au fost importate cu succes!", kMsgInfo, kBtnOk,
         "msg_imported.png"},
        {"Preluare L416", "\rBaza de date nu contine nicio cerere activa cu ajutor!", kMsgError, kBtnOk,
         "msg_import_none.png"},
    };
    for (const auto& [title, text, kind, buttons, file] : messages) {
        box->prepare(title, text, kind, buttons);
        ShowSettled(box);
        ok = SaveShot(box, run.folder, QLatin1String(file)) && ok;
        // The one shared box is refilled for each message. Hiding it first makes the next one be
        // shown and laid out anew.
        box->hide();
    }

    // The main window of a run started on a backup file.
    {
        // From here a message raised during the start is answered by Seams and does not wait for a
        // user.
        Seams::setScripted(true);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(run.ctx.programFolder + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(run.ctx.programFolder + QStringLiteral("/share")));
        const QString archive = QDir(run.folder).filePath(QStringLiteral("21122026_0.G21"));
        // The tables must exist before the data files are listed, or the archive would hold no
        // register to start on.
        Require(EnsureTables(run.ctx), "tables");
        QStringList files;
        for (const QString& n : ListDataFiles(run.ctx.dataFolder))
            files << QDir(run.ctx.dataFolder).filePath(n);
        ok = WriteArchive(files, archive) && ok;
        TForm3 main;
        TForm1 start;
        // The run gets its own program folder below the existing one, which keeps its working copy
        // apart from the register just packed.
        start.setProgramFolder(run.ctx.programFolder + QStringLiteral("/run"));
        start.setArguments({archive});
        start.setMainWindow(&main);
        start.setQuitAtEnd(false);
        StartupHooks hooks;
        // This is the only hook set, as the picture needs just the opening of the backup and no
        // question at the end.
        hooks.openBackup = &OpenStartupBackup;
        start.setHooks(hooks);
        ok = start.PrepareRun() && ok;
        main.resize(1100, 140);
        ShowSettled(&main);
        ok = SaveShot(&main, run.folder, QStringLiteral("main_window_in_backup.png")) && ok;
        main.hide();
        start.FinishRun();
        // Removed only after FinishRun, when the run no longer needs it, so the archive does not
        // stay among the pictures.
        QFile::remove(archive);
        // The start-up run works with a context of its own, so the shared instance is pointed back
        // at the one that lasts until main ends.
        AppContext::setInstance(&run.ctx);
        Seams::setScripted(false);
    }

    TContor* progress = TContor::instance();
    progress->Descr->setText(QStringLiteral("Salvez datele..."));
    // Three steps of seven fill the bar to about 42 percent, a state caught midway through a save.
    progress->Bar->setMaximum(7);
    progress->Bar->setValue(3);
    ShowSettled(progress);
    ok = SaveShot(progress, run.folder, QStringLiteral("progress_saving.png")) && ok;
    return ok ? 0 : 1;
}
