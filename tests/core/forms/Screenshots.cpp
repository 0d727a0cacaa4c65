// Saves pictures of the start-up window, the main window, the message boxes and the progress window.
#include "ErrorUnit.h"
#include "FieldBalloon.h"
#include "QtRomanian.h"
#include "Seams.h"
#include "Unit1.h"
#include "Unit3.h"
#include "Unit7.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {
// Pending events run first so that layout and menus are settled before the picture is taken.
// grab() renders the widget itself, which also works on the offscreen platform. The path is
// printed so that a caller can find the file.
void save(QWidget* w, const QString& folder, const QString& name) {
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + ".png");
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}
} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when QApplication is constructed, so the default must be set before
    // that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With the seams scripted, file dialogs return queued answers instead of waiting for a user.
    Seams::setScripted(true);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    // Saving a pixmap does not create folders, so the target and its parents are made first.
    QDir().mkpath(folder);

    TForm1 start;
    start.show();
    // Showing the start-up window starts its timer, and the timer would launch the whole start-up
    // routine while save() processes events. Stopping it freezes the window for the picture.
    start.Timer1->stop();
    start.Bar->setValue(35);
    save(&start, folder, "startup");
    start.hide();

    TForm3 main;
    main.setWorkingMonth("03.2022");
    main.setWorkingMode("Lucru local.");
    main.show();
    main.setFixedWidth(1280); // a common office screen
    save(&main, folder, "main_locked");
    main.Unlock();
    save(&main, folder, "main_unlocked");
    main.setWorkingMode("Lucru in retea: /mnt/server/Termiva/Data");
    // The menus are refreshed after the change to network mode, so both menu pictures belong to
    // that mode.
    main.refreshMenus();
    // popup() returns at once, whereas exec() would wait for a choice. The point is the button's
    // lower left corner in screen coordinates, so the menu hangs below it.
    main.PopupMenu1->popup(main.MBut3->mapToGlobal(QPoint(0, main.MBut3->height())));
    save(main.PopupMenu1, folder, "menu_liste");
    main.PopupMenu1->close();
    main.PopupMenu2->popup(main.MBut4->mapToGlobal(QPoint(0, main.MBut4->height())));
    save(main.PopupMenu2, folder, "menu_utilitare");
    main.PopupMenu2->close();

    TErori* box = TErori::instance();
    const struct {
        MsgKind kind;
        const char* name;
        const char* title;
        const char* text;
        MsgButtons buttons;
    } boxes[] = {
        {kMsgWarning, "msg_warning", "Stergere cerere",
         "\rAtentie! Cererea va fi stearsa definitiv.\rContinuati?", kBtnDa | kBtnNu},
        {kMsgError, "msg_error", "Conectare server",
         "Baza de date /mnt/server/Data\rNU este accesibila sau este incompleta!\rVerificati "
         "conexiunea si baza si reporniti programul!",
         kBtnOk},
        {kMsgInfo, "msg_info", "Export ANPIS", "\rFisierul a fost creat in folderul ales.", kBtnOk},
        {kMsgConfirm, "msg_confirm", "Salvare Automata", "\rDoriti sa facem o copie la datele de azi?",
         kBtnDa | kBtnNu},
        {kMsgConfirm, "msg_four", "Iesire", "\rSalvati modificarile?", kBtnDa | kBtnNu | kBtnRenunt | kBtnOk},
        {kMsgError, "msg_long", "Salvare cerere",
         "\rCererea nu a putut fi salvata.\r\rTabela /mnt/server/Data/Cereri.dbf contine 1204 inregistrari, "
         "dar "
         "antetul ei numara doar 1200; nu se scrie in ea pana nu este reparata (dbfsql --repair, sau "
         "reporniti "
         "programul).",
         kBtnOk},
        {kMsgConfirm, "msg_replace", "Exporta tabel",
         "\rFisierul Cereri 01-2022.xls exista deja.\rIl inlocuiti?", kBtnDa | kBtnNu},
    };
    for (const auto& b : boxes) {
        // One shared box serves all the pictures: prepare() fills it before it is shown, and it is
        // hidden before the next round. No click is awaited.
        box->prepare(b.title, b.text, b.kind, b.buttons);
        box->show();
        save(box, folder, b.name);
        box->hide();
    }

    QWidget form;
    auto* l = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    l->addWidget(edit);
    form.resize(320, 120);
    form.show();
    // ShowProgress() takes the active window as the one to disable, so a form is activated here
    // first.
    form.activateWindow();
    TContor* c = TContor::instance();
    c->Descr->setText("Recalculez cererile...");
    c->ShowProgress();
    c->Bar->setMaximum(10);
    // Four steps of ten leave the bar at 40% for the picture.
    for (int i = 0; i < 4; ++i)
        c->StepProgress();
    save(c, folder, "progress");
    // This gives the form back enabled before the balloon is attached to its field.
    c->HideProgress();

    ShowFieldProblem("Codul numeric personal nu este corect!", edit);
    if (TFieldBalloon* balloon = TFieldBalloon::current()) {
        save(balloon, folder, "balloon");
        // As a desktop without compositing shows it: only the window's shape over what lies behind.
        QPixmap behind(balloon->size() + QSize(24, 24));
        // The backdrop is 24 pixels larger than the balloon each way, which leaves a 12-pixel
        // margin on every side once the painter is shifted by 12.
        behind.fill(QColor(0x3A, 0x6E, 0xA5));
        QPainter p(&behind);
        p.translate(12, 12);
        // The mask is in balloon coordinates and the clip follows the painter's shift, so mask
        // point (0, 0) lands at (12, 12). Clipping before the shift would leave the shape out of
        // step with the drawing.
        p.setClipRegion(balloon->mask());
        // Passing only DrawChildren leaves out the window background that the default flags would
        // paint.
        balloon->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        // The painter must let go of the pixmap before it is saved.
        p.end();
        const QString path = QDir(folder).filePath("balloon_shaped.png");
        behind.save(path);
        std::printf("%s\n", qPrintable(path));
    }

    // Qt's save dialog, in Romanian, as the exports show it.
    InstallQtRomanian(&app);
    QFileDialog dialog(nullptr, "Exporta tabel", QDir::homePath(), "Excel (*.xls)");
    // Only Qt's own dialog consists of widgets that grab() can draw and the installed translation
    // can reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.selectFile("Cereri 01-2022.xls");
    dialog.resize(760, 460);
    dialog.show();
    QTimer::singleShot(300, [] {});
    // The dialog's file model reads the folder in another thread and reports through events, so
    // several passes are made to take in its results.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    save(&dialog, folder, "file_dialog_ro");
    return 0;
}
