// TForm21: the backup dialog; saving the data folder into a .G21 file and restoring one over it.
#include "Unit6.h"

#include "AppContext.h"
#include "Backup.h"
#include "ErrorUnit.h"
#include "HttpDownload.h"
#include "MainIcons.h"
#include "NetFolder.h"
#include "Seams.h"
#include "Unit7.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kFilter = QStringLiteral("Salvare Termiva (*.G21)");

// A failure as the message box shows it (the system's reason is for the tool and the tests).
void showFailure(const SafetyMessage& failure) {
    TErori::Mesaj(failure.title, failure.text, kMsgError, kBtnOk);
}

QPushButton* bigButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon,
                       const QString& hint) {
    auto* b = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(44);
    b->setIconSize(QSize(24, 24));
    b->setToolTip(hint);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 12px; font: 10pt; }"));
    return b;
}

} // namespace

// The callbacks work on the shared progress window and never hide it, so the caller must call
// HideProgress() when the operation ends, as SaveDate() and RestoreBackup() do.
BackupProgress BackupProgressWindow() {
    BackupProgress p;
    p.phase = [](const QString& caption) {
        TContor* c = TContor::instance();
        c->Descr->setText(caption);
        c->ShowProgress();
    };
    p.step = [](int position, int total) {
        TContor* c = TContor::instance();
        // A bar with range 0 to 0 turns into Qt's endless busy indicator, so an empty total
        // becomes 1. The position is held to the total: step 7 of 5 shows 5.
        c->Bar->setMaximum(std::max(1, total));
        c->Bar->setValue(std::min(position, total));
        // The backup runs on the interface thread, so the window repaints only if events are
        // handled here. User input is left out, otherwise a click could start another action in
        // the middle of the backup.
        if (c->isVisible()) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    return p;
}

TForm21* TForm21::instance() {
    // One dialog for the run, so restored_ and the remote callbacks outlive each opening;
    // prepareDialog() resets the former and keeps the latter.
    static TForm21* form = new TForm21;
    return form;
}

TForm21::TForm21(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form21"));
    setWindowTitle(QStringLiteral("Copie - inlocuieste baza de date"));
    setWindowIcon(MainIcons::program());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    Info = new QLabel(this);
    Info->setObjectName(QStringLiteral("Info"));
    Info->setWordWrap(true);
    Info->setStyleSheet(QStringLiteral("color: #3A4A60;"));
    SaveB = bigButton(
        this, "SaveDate", QStringLiteral("Salveaza o copie a datelor"), QStyle::SP_DialogSaveButton,
        QStringLiteral("Scrie intr-un fisier .G21 toate datele: cererile, setarile, listele si modelele."));
    LoadB = bigButton(this, "LoadDate", QStringLiteral("Incarca o salvare anterioara"),
                      QStyle::SP_DialogOpenButton,
                      QStringLiteral("Inlocuieste datele curente cu cele dintr-o salvare .G21."));
    ServBut = bigButton(this, "ServBut", QStringLiteral("Copie / Recupereaza date la Distanta"),
                        QStyle::SP_DriveNetIcon, QStringLiteral("Functie in pregatire."));
    // Stays disabled until updateRemoteButton() finds both a client and a server address.
    ServBut->setEnabled(false);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 16, 18, 16);
    root->setSpacing(10);
    root->addWidget(Info);
    root->addWidget(SaveB);
    root->addWidget(LoadB);
    root->addWidget(ServBut);
    setMinimumWidth(420);

    connect(SaveB, &QPushButton::clicked, this, &TForm21::SaveDate);
    connect(LoadB, &QPushButton::clicked, this, &TForm21::LoadDate);
    connect(ServBut, &QPushButton::clicked, this, &TForm21::ServButClick);
}

void TForm21::setRemoteClient(std::function<void()> open) {
    // An empty function is accepted too and disables the button again.
    remoteClient_ = std::move(open);
    updateRemoteButton();
}

bool TForm21::remoteAvailable() const {
    // Read when the dialog is used: the workstation settings exist only once the run has started.
    const AppContext* c = AppContext::instance();
    // Without a context there are no workstation settings to read, which counts as no server.
    return c && !net::StationWebConfig(c->settingsFiles()).baseUrl.isEmpty();
}

void TForm21::updateRemoteButton() {
    // Both parts are needed, and the hint names the missing one; a missing client is reported
    // first, before the server address is considered.
    const bool available = remoteClient_ && remoteAvailable();
    ServBut->setEnabled(available);
    ServBut->setToolTip(
        !remoteClient_ ? QStringLiteral("Functie in pregatire.")
        : available    ? QStringLiteral("Trimite sau aduce o salvare de pe serverul de salvari.")
                       : QStringLiteral("Serverul de salvari nu este setat pe acest calculator (WEBURL)."));
}

void TForm21::prepareDialog() {
    // The dialog is reused, so a restore from an earlier opening must not be reported again by
    // ShowBackupDialog().
    restored_ = false;
    updateRemoteButton();
    const AppContext* c = AppContext::instance();
    // While the run works on an opened backup, restoring is disabled and the hint says why; saving
    // a copy remains possible.
    const bool backupOpen = c && !c->openedBackup.isEmpty();
    LoadB->setEnabled(!backupOpen);
    Info->setText(c ? QStringLiteral("Dosarul de date: %1").arg(QDir::toNativeSeparators(c->dataFolder))
                    : QString());
    if (backupOpen)
        LoadB->setToolTip(
            QStringLiteral("Lucrati intr-o salvare: inchideti programul si porniti-l pe datele proprii."));
    else
        LoadB->setToolTip(QStringLiteral("Inlocuieste datele curente cu cele dintr-o salvare .G21."));
}

bool TForm21::ShowBackupDialog() {
    prepareDialog();
    // A scripted run does not enter the modal loop, so the result is then the false just set by
    // prepareDialog().
    if (!Seams::scripted()) exec();
    return restored_;
}

void TForm21::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm21::SaveDate() {
    AppContext* c = AppContext::instance();
    if (!c) return;
    QString target = Seams::GetSaveFileName(this, QStringLiteral("Unde salvam datele ?"), QString(), kFilter);
    if (target.isEmpty()) return;
    // Only a name with no suffix is completed: "copie" becomes "copie.G21", while "copie.zip" is
    // kept as typed.
    if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".G21");
    // Made absolute before the folder is taken from it, so the comparison below and the backup
    // itself do not depend on the current folder.
    target = QFileInfo(target).absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    // Both the data folder in use and the local one are refused as targets, so a backup is not
    // placed directly among the data it copies. The dialog stays open for another choice.
    if (SameFolder(folder, c->dataFolder) || SameFolder(folder, c->localDataFolder)) {
        TErori::Mesaj(QStringLiteral("Salvare date"), QStringLiteral("\rNu puteti salva aici!"), kMsgError,
                      kBtnOk);
        return;
    }
    // The question appears only for an existing file. Any answer but Da leaves the old backup
    // untouched and the dialog open.
    if (QFileInfo::exists(target) && TErori::Mesaj(QStringLiteral("Atentionare"),
                                                   QStringLiteral("\rVreti sa inlocuiti salvarea ") +
                                                       QDir::toNativeSeparators(target) + QStringLiteral("?"),
                                                   kMsgWarning, kBtnDa | kBtnNu) != kResDa)
        return;
    // The dialog gives way to the progress window. From here each path must end in accept() or
    // reject(), which sets the dialog's result.
    hide();
    SafetyMessage failure;
    const bool ok = MakeBackupFile(*c, target, &failure, BackupProgressWindow());
    // Hidden before the result is examined, so neither message has the progress window beside it.
    TContor::instance()->HideProgress();
    if (!ok) {
        showFailure(failure);
        reject();
        return;
    }
    TErori::Mesaj(QStringLiteral("Informatie"), QStringLiteral("\rSalvare incheiata cu succes !"), kMsgInfo,
                  kBtnOk);
    // The conditions are tested in order, so the question is not shown without a sender and a
    // server address. The local backup is already complete here, and declining does not affect it.
    if (remoteSend_ && remoteAvailable() &&
        TErori::Mesaj(QStringLiteral("Copie la Distanta"),
                      QStringLiteral("\rDoriti sa transmiteti salvarea si pe Server?"), kMsgConfirm,
                      kBtnDa | kBtnNu) == kResDa)
        remoteSend_(target);
    accept();
}

void TForm21::LoadDate() {
    // The warning comes before the file is chosen. Nothing is changed until RestoreBackup(), so
    // refusing here or cancelling the file choice simply returns to the dialog.
    if (TErori::Mesaj(
            QStringLiteral("Incarcare date"),
            QStringLiteral("Prin preluarea datelor dintr-o salvare anterioara,\rse sterg datele curente si "
                           "sunt inlocuite cu cele din salvare!\rContinuam operatiunea?"),
            kMsgWarning, kBtnDa | kBtnNu) != kResDa)
        return;
    const QString archive =
        Seams::GetOpenFileName(this, QStringLiteral("Indicati o salvare Termiva"), QString(), kFilter);
    if (archive.isEmpty()) return;
    hide();
    RestoreBackup(archive);
    // restored_ is set by RestoreBackup() on success; reading it here gives the same ending as
    // ServButClick(), where the restore happens inside a callback.
    if (restored_)
        accept();
    else
        reject();
}

bool TForm21::RestoreBackup(const QString& archive) {
    AppContext* c = AppContext::instance();
    if (!c) {
        showFailure({QStringLiteral("Incarcare date"), QStringLiteral("\rNu pot scrie pe harddisk!"),
                     QStringLiteral("Contextul programului lipseste.")});
        return false;
    }
    SafetyMessage failure;
    // The :: selects the free function that does the work; without it the name would resolve to
    // this method, which takes other arguments.
    const bool ok = ::RestoreBackup(*c, archive, &failure, BackupProgressWindow());
    TContor::instance()->HideProgress();
    if (!ok) {
        showFailure(failure);
        return false;
    }
    TErori::Mesaj(QStringLiteral("Informatie"),
                  QStringLiteral("Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !"),
                  kMsgInfo, kBtnOk);
    // Set after success alone and left as it is on failure. ShowBackupDialog() returns it to its
    // caller once the dialog has closed.
    restored_ = true;
    return true;
}

void TForm21::ServButClick() {
    if (!remoteClient_) return;
    hide();
    remoteClient_(); // may restore a downloaded copy through RestoreBackup
    // The client returns nothing, so whether it restored a copy is learned from restored_. A mere
    // upload, or a failed restore, therefore ends in reject().
    if (restored_)
        accept();
    else
        reject();
}
