// TNetF: the remote backup client's form; every exchange goes through RemoteSession.
#include "NetU.h"

#include "AppContext.h"
#include "Backup.h"
#include "Database.h"
#include "EditPassU.h"
#include "ErrorUnit.h"
#include "FieldBalloon.h"
#include "FileRoutines.h"
#include "RememberedLogin.h"
#include "RunContext.h"
#include "Seams.h"
#include "TextRoutines.h"
#include "Validators.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Runs the remote backup form as a sequence of panels chosen by a mask of '0' and '1'. Each
// handler sends its commands through exchange, shows a failure through failed, passes the reply to
// applyReply and then picks the next mask. An exchange runs inside the handler's call and pumps
// events, so handlers disable controls around it, and closing the form reaches the session through
// running_. The list of remote copies lives in a downloaded folder, stocFolder_, which closeList
// deletes.
const QString kTransmit = QStringLiteral("Transmitere date");

QWidget* panel(QWidget* parent, const QString& title) {
    auto* w = new QWidget(parent);
    w->setObjectName(title);
    return w;
}

// A day number with fraction since 30 December 1899, as the copies list stores its times.
QDateTime fromDayNumber(double days) {
    // The half added before the cut to whole milliseconds rounds a positive time to the nearest
    // one. For example 2.5 days give 216000000 ms, which is 1 January 1900 at 12:00.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(days * 86400000.0 + 0.5));
}
} // namespace

// The form is made once, without a parent, and kept for the run, so its fields and mask survive
// between openings; prepare resets what a new opening needs.
TNetF* TNetF::instance() {
    static TNetF* form = new TNetF;
    return form;
}

TNetF::TNetF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Copie / Recupereaza date la Distanta"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);

    // 1. login
    Panels[0] = panel(this, QStringLiteral("login"));
    auto* login = new QGridLayout(Panels[0]);
    Email = new QLineEdit(Panels[0]);
    Email->setMaxLength(60);
    Parola = new QLineEdit(Panels[0]);
    Parola->setMaxLength(40);
    Parola->setEchoMode(QLineEdit::Password);
    // Typed letters become capitals at once. setText puts the cursor at the end, so its place is
    // kept and restored. textEdited answers only to the user's typing: the setText here does not
    // call the handler again, and text set by the program is not raised.
    connect(Parola, &QLineEdit::textEdited, Parola, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int at = Parola->cursorPosition();
            Parola->setText(t.toUpper());
            Parola->setCursorPosition(at);
        }
    });
    Memoreaza = new QCheckBox(QStringLiteral("Memoreaza-mi datele"), Panels[0]);
    ConectareB = new QPushButton(QStringLiteral("Conectare la cont"), Panels[0]);
    TrimiteParolaB = new QPushButton(QStringLiteral("Trimte-mi parola pe email !"), Panels[0]);
    TrimiteParolaB->hide();
    login->addWidget(new QLabel(QStringLiteral("E-mail"), Panels[0]), 0, 0);
    login->addWidget(Email, 0, 1, 1, 2);
    login->addWidget(new QLabel(QStringLiteral("Parola"), Panels[0]), 1, 0);
    login->addWidget(Parola, 1, 1, 1, 2);
    login->addWidget(Memoreaza, 2, 1);
    login->addWidget(ConectareB, 2, 2);
    login->addWidget(TrimiteParolaB, 3, 1, 1, 2);

    // 2. code check
    Panels[1] = panel(this, QStringLiteral("cod"));
    auto* code = new QGridLayout(Panels[1]);
    auto* sent = new QLabel(QStringLiteral("V-am trimis pe E-mail un cod de verificare!"), Panels[1]);
    sent->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    Cod = new QLineEdit(Panels[1]);
    Cod->setMaxLength(8);
    // The validator lets in digits only, so VerificaCodClick can convert the text to a number
    // without checking its characters.
    Cod->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), Cod));
    VerificaCodB = new QPushButton(QStringLiteral("Verifica Codul din e-mail"), Panels[1]);
    code->addWidget(sent, 0, 0, 1, 3);
    code->addWidget(new QLabel(QStringLiteral("Cod de verificare primit pe e-mail"), Panels[1]), 1, 0);
    code->addWidget(Cod, 1, 1);
    code->addWidget(VerificaCodB, 1, 2);

    // 3. account
    Panels[2] = panel(this, QStringLiteral("cont"));
    auto* account = new QGridLayout(Panels[2]);
    ContLabel = new QLabel(Panels[2]);
    QFont bold = ContLabel->font();
    bold.setBold(true);
    ContLabel->setFont(bold);
    DataCrearii = new QLabel(Panels[2]);
    SchimbaParolaB = new QPushButton(QStringLiteral("Schimba Parola"), Panels[2]);
    account->addWidget(new QLabel(QStringLiteral("Contul dvs."), Panels[2]), 0, 0);
    account->addWidget(ContLabel, 0, 1, 1, 2);
    account->addWidget(new QLabel(QStringLiteral("Parola"), Panels[2]), 1, 0);
    account->addWidget(new QLabel(QStringLiteral("XXXXXXX"), Panels[2]), 1, 1);
    account->addWidget(SchimbaParolaB, 1, 2);
    account->addWidget(new QLabel(QStringLiteral("Data crearii"), Panels[2]), 2, 0);
    account->addWidget(DataCrearii, 2, 1);
    account->setColumnStretch(1, 1);

    // 4. backup buttons
    Panels[3] = panel(this, QStringLiteral("butoane"));
    auto* buttons = new QHBoxLayout(Panels[3]);
    SalveazaB = new QPushButton(QStringLiteral("Salveaza o copie a datelor"), Panels[3]);
    IncarcaB = new QPushButton(QStringLiteral("Incarca o salvare anterioara"), Panels[3]);
    for (QPushButton* b : {SalveazaB, IncarcaB}) {
        b->setMinimumHeight(44);
        buttons->addWidget(b);
    }

    // 5. list of remote copies
    Panels[4] = panel(this, QStringLiteral("lista"));
    auto* list = new QVBoxLayout(Panels[4]);
    Lista = new QTableWidget(0, 3, Panels[4]);
    Lista->setHorizontalHeaderLabels(
        {QStringLiteral("Data"), QStringLiteral("Ora"), QStringLiteral("Observatii")});
    Lista->horizontalHeader()->setStretchLastSection(true);
    Lista->verticalHeader()->hide();
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lista->setSelectionMode(QAbstractItemView::SingleSelection);
    Lista->setMinimumHeight(200);
    auto* listButtons = new QHBoxLayout;
    IncarcaDateB = new QPushButton(QStringLiteral("Incarca datele in program"), Panels[4]);
    StergeB = new QPushButton(QStringLiteral("Sterge salvarea"), Panels[4]);
    InapoiB = new QPushButton(QStringLiteral("Inapoi"), Panels[4]);
    listButtons->addWidget(IncarcaDateB);
    listButtons->addWidget(StergeB);
    listButtons->addStretch(1);
    listButtons->addWidget(InapoiB);
    list->addWidget(Lista);
    list->addLayout(listButtons);

    // 6. progress of an exchange
    ProgressPanel = panel(this, QStringLiteral("progres"));
    auto* progress = new QVBoxLayout(ProgressPanel);
    ProgressText = new QLabel(ProgressPanel);
    ProgressBar = new QProgressBar(ProgressPanel);
    ProgressBar->setTextVisible(false);
    progress->addWidget(ProgressText);
    progress->addWidget(ProgressBar);
    ProgressPanel->hide();

    // The panels go in by index, the same order as the characters of the mask. ProgressPanel is
    // not among them, so ApplyMask leaves it as it is.
    for (QWidget* p : Panels)
        layout->addWidget(p);
    layout->addWidget(ProgressPanel);
    layout->addStretch(1);

    connect(ConectareB, &QPushButton::clicked, this, &TNetF::ConectareClick);
    connect(TrimiteParolaB, &QPushButton::clicked, this, &TNetF::TrimiteParolaClick);
    connect(VerificaCodB, &QPushButton::clicked, this, &TNetF::VerificaCodClick);
    connect(SchimbaParolaB, &QPushButton::clicked, this, &TNetF::SchimbaParolaClick);
    connect(SalveazaB, &QPushButton::clicked, this, &TNetF::SalveazaClick);
    connect(IncarcaB, &QPushButton::clicked, this, &TNetF::IncarcaClick);
    connect(IncarcaDateB, &QPushButton::clicked, this, &TNetF::IncarcaDateClick);
    connect(StergeB, &QPushButton::clicked, this, &TNetF::StergeClick);
    connect(InapoiB, &QPushButton::clicked, this, &TNetF::InapoiClick);
    setMinimumWidth(520);
    // A function rather than a stored value: the settings are read again at each use, so a changed
    // address counts from the next exchange. setWeb can replace it.
    web_ = [] { return net::StationWebConfig(RunSettingsFiles()); };
    ApplyMask(QStringLiteral("100000"));
}

TNetF::~TNetF() = default;

// Character i of the mask decides panel i. A panel past the end of a short mask is hidden, and
// characters after the fifth are ignored, so "00110" and "001100" show the same panels: account
// and buttons.
void TNetF::ApplyMask(const QString& mask) {
    mask_ = mask;
    for (int i = 0; i < 5; ++i)
        Panels[i]->setVisible(i < mask.size() && mask[i] == QLatin1Char('1'));
    fitToPanels();
}

// Resizes the form to the panels now in use and centres it again. It has to run after every change
// of visibility, as ApplyMask and exchange do.
void TNetF::fitToPanels() {
    // The cached sizes still belong to the former set of panels; they are dropped and worked out
    // again before being read.
    layout()->invalidate();
    layout()->activate();
    int height = 30;
    for (QWidget* p : Panels)
        if (!p->isHidden()) height += p->sizeHint().height();
    if (!ProgressPanel->isHidden()) height += ProgressPanel->sizeHint().height();
    // The height limit is cleared so that the form can also shrink when fewer panels are shown.
    setMinimumHeight(0);
    resize(qMax(width(), minimumWidth()), qMax(height, minimumSizeHint().height()));
    // rect() starts at 0,0, so its centre is half the form's size. On a free area of 1920 x 1080
    // from the corner, a 520 x 300 form has its centre at 259,149 and moves to 959 - 259 = 700 and
    // 539 - 149 = 390.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// Puts the form back at the login step without showing it. The file name is kept in file_, where
// ConectareClick and SalveazaClick find it; an empty one means that no archive is waiting for
// upload.
void TNetF::prepare(const QString& file) {
    file_ = file;
    ApplyMask(QStringLiteral("100000"));
    TrimiteParolaB->hide();
    ProgressPanel->hide();
    const RememberedLogin remembered = LoadRememberedLogin(RunSettingsFiles());
    Memoreaza->setChecked(remembered.remember);
    // Without the remembered choice both fields are emptied, because the form is reused and would
    // still hold the previous login.
    Email->setText(remembered.remember ? remembered.email : QString());
    Parola->setText(remembered.remember ? remembered.password : QString());
    Email->setFocus();
}

void TNetF::ShowRemoteBackup(const QString& file) {
    if (web_().baseUrl.isEmpty()) {
        // No web server is set for this workstation: nothing here could work.
        TErori::Mesaj(kTransmit,
                      QStringLiteral("\rAdresa serverului de salvari nu este setata pe acest calculator."
                                     "\r(cheia WEBURL din sectiunea [93] a fisierului GMT.dII)"),
                      kMsgInfo, kBtnOk);
        return;
    }
    prepare(file);
    exec();
    // exec returns only when the form has ended, however that came about, so the downloaded list
    // is always cleared away here.
    closeList();
}

void TNetF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handling of Escape rejects the dialog without a close event. Going through
        // close() makes closeEvent run, and with it the stop of an exchange.
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TNetF::closeEvent(QCloseEvent* event) {
    // Closing the form stops a running exchange ("Oprire fortata.").
    stopped_ = true;
    // running_ is set only while exchange is waiting for its session; the event gets here during
    // that wait through processEvents. stopped_ stays set afterwards, so later exchanges end as
    // stopped until ConectareClick clears it.
    if (running_) running_->stop();
    QDialog::closeEvent(event);
}

// Runs one exchange from start to end with a session of its own. The account is read from the
// login fields each time, so those fields must keep the current e-mail and password after the
// login panel is hidden. Without an identity function the U.A.T. and county are empty, and without
// an application context so is the temporary folder.
remote::ExchangeResult TNetF::exchange(const QStringList& commands, const QList<remote::Attachment>& files) {
    const auto [uat, county] = identity_ ? identity_() : std::pair<QString, QString>();
    const AppContext* ctx = AppContext::instance();
    remote::RemoteSession session(web_(), {CleanText(Email->text()), CleanText(Parola->text()), uat, county},
                                  ctx ? ctx->tempFolder : QString());
    session.port = port_;
    session.silenceMs = silenceMs_;
    session.progress = [this](const QString& text, qint64 value, qint64 max) {
        ProgressText->setText(text);
        ProgressBar->setMaximum(int(qMin<qint64>(max, 1 << 30) / (max > (1 << 30) ? 1024 : 1)));
        ProgressBar->setValue(int(max > (1 << 30) ? value / 1024 : value));
        // The handler that started the exchange has not returned yet, so events are handled here:
        // the bar is redrawn and the form can be closed. Clicks get through as well, which is why
        // the handlers disable their buttons.
        QApplication::processEvents();
    };
    ProgressPanel->show();
    fitToPanels();
    // The session is a local object. The pointer is valid only until exchange returns and is
    // cleared right after it, before closeEvent could use it again.
    running_ = &session;
    remote::ExchangeResult r;
    // A form already closed sends nothing: the result carries the "stopped" text and ok stays
    // false, so callers treat it as any other failure.
    if (stopped_)
        r.error = remote::ExchangeErrorText(remote::ExchangeError::Stopped);
    else
        r = session.exchange(commands, files);
    running_ = nullptr;
    ProgressPanel->hide();
    fitToPanels();
    return r;
}

// True means that the error has been shown and the handler must give up. Only r.ok counts here; a
// reply that reports a wrong password is a completed exchange, and each handler decides about it.
bool TNetF::failed(const remote::ExchangeResult& r) {
    if (r.ok) return false;
    TErori::Mesaj(kTransmit, QStringLiteral("\r") + r.error, kMsgError, kBtnOk);
    return true;
}

// Carries a reply's lines over to the form. On a wrong password it only offers the button that
// sends the password by e-mail and skips the rest, messages included.
void TNetF::applyReply(const remote::ExchangeResult& r) {
    if (r.info.wrongPassword) {
        TrimiteParolaB->show();
        return;
    }
    // The value is optional: a reply that says nothing about the code leaves the button as it was.
    // VerificaCodClick later reads this visibility as the answer.
    if (r.info.codeNeeded) VerificaCodB->setVisible(*r.info.codeNeeded);
    if (!r.info.createdOn.isEmpty()) DataCrearii->setText(r.info.createdOn);
    for (const QString& m : r.info.messages)
        TErori::Mesaj(QStringLiteral("Mesaj de la Server"), QStringLiteral("\r") + m, kMsgInfo, kBtnOk);
}

// Checks the fields, stores the login choice, asks the server for /INFO and goes on to the code
// check or to the backup buttons. The cleaned texts are written back into the fields because
// exchange and the later handlers read them from there.
void TNetF::ConectareClick() {
    Email->setText(CleanText(Email->text()));
    if (!CheckEmail(Email->text())) {
        ShowFieldProblem(QStringLiteral("Email incorect!!"), Email);
        return;
    }
    Parola->setText(CleanText(Parola->text()));
    if (Parola->text().isEmpty()) {
        ShowFieldProblem(QStringLiteral("Lipseste parola!!"), Parola);
        return;
    }
    // The choice is stored also when the box is not ticked, so that an earlier remembered login is
    // replaced. A failure to store is reported only to a user who asked for it, and the login goes
    // on.
    if (!SaveRememberedLogin(RunSettingsFiles(), {Memoreaza->isChecked(), Email->text(), Parola->text()}) &&
        Memoreaza->isChecked())
        TErori::Mesaj(QStringLiteral("Conectare la server"),
                      QStringLiteral("\rParola nu poate fi memorata: sistemul nu are un depozit de parole."),
                      kMsgWarning, kBtnOk);
    // A new login lifts the stop left by an earlier closing of the form; otherwise exchange would
    // refuse at once.
    stopped_ = false;
    // exchange handles events while it waits, so an enabled button could start a second login
    // inside the first.
    Panels[0]->setEnabled(false);
    const remote::ExchangeResult r = exchange({QStringLiteral("/INFO")});
    Panels[0]->setEnabled(true);
    if (failed(r)) return;
    // The code step starts afresh: a successful check in an earlier login has hidden VerificaCodB,
    // and it must be back before applyReply sets it from this reply.
    Cod->setText(QStringLiteral("0"));
    TrimiteParolaB->hide();
    VerificaCodB->show();
    applyReply(r);
    if (r.info.wrongPassword) {
        TErori::Mesaj(QStringLiteral("Conectare la server"), QStringLiteral("\rParola este incorecta!"),
                      kMsgError, kBtnOk);
        return;
    }
    ContLabel->setText(Email->text());
    // A reply without a word about the code counts as "not needed" and leads straight to the
    // backup buttons.
    if (r.info.codeNeeded.value_or(false)) {
        ApplyMask(QStringLiteral("011000"));
        return;
    }
    ApplyMask(QStringLiteral("001100"));
    // The form was opened with a finished archive, so the upload starts without waiting for a
    // click.
    if (!file_.isEmpty()) SalveazaClick();
}

void TNetF::VerificaCodClick() {
    // Codes of seven or eight digits fit in the field but are turned away before any exchange. An
    // empty field passes, and toLongLong makes it 0.
    if (Cod->text().size() >= 7) {
        ShowFieldProblem(QStringLiteral("Cod incorect!"), Cod);
        return;
    }
    Panels[1]->setEnabled(false);
    // /INFO goes in the same exchange after the code, so that the reply can state whether a code
    // is still needed.
    const remote::ExchangeResult r =
        exchange({remote::CheckCodeCommand(Cod->text().toLongLong()), QStringLiteral("/INFO")});
    Panels[1]->setEnabled(true);
    if (failed(r)) return;
    applyReply(r);
    // Only a reply saying that no code is needed hides the button, through applyReply. If it is
    // still visible, the code was not accepted or the reply was silent about it, and the form
    // stays at this step.
    if (VerificaCodB->isVisible() || r.info.wrongPassword) {
        TErori::Mesaj(QStringLiteral("Verificare Cod"), QStringLiteral("\rCodul introdus este incorect!"),
                      kMsgError, kBtnOk);
        return;
    }
    ApplyMask(QStringLiteral("00110"));
}

void TNetF::TrimiteParolaClick() {
    // Hidden at once against a second click; applyReply shows it again if the reply still reports
    // a wrong password.
    TrimiteParolaB->hide();
    const remote::ExchangeResult r = exchange({QStringLiteral("/EMAIL_PASS")});
    if (!failed(r)) applyReply(r);
}

void TNetF::SchimbaParolaClick() {
    TEditPassF* dialog = TEditPassF::instance();
    if (!dialog->Execute()) return;
    // The new password gets the same form as one typed at login: cleaned, in capitals and at most
    // 40 characters. Otherwise the login field could not hold or repeat it.
    const QString password = CleanText(dialog->PassN->text()).toUpper().left(40);
    // The session still logs in with the old password from Parola. The field takes the new one
    // only after a reply without a password error, and later exchanges then use it.
    const remote::ExchangeResult r = exchange({QStringLiteral("/SET_PASS ") + password});
    if (failed(r)) return;
    applyReply(r);
    if (!r.info.wrongPassword) {
        Parola->setText(password);
        if (Memoreaza->isChecked() &&
            !SaveRememberedLogin(RunSettingsFiles(), {true, Email->text(), password}))
            TErori::Mesaj(
                QStringLiteral("Schimbare parola"),
                QStringLiteral("\rParola noua nu poate fi memorata: sistemul nu are un depozit de parole."),
                kMsgWarning, kBtnOk);
    }
}

// Uploads one archive under the fixed name "Srv" in the temporary folder. With file_ set it is a
// copy of that archive and the note is ready-made; otherwise the user is asked for a note and a
// new backup is made. Failures end in the same closing message.
void TNetF::SalveazaClick() {
    const QString upload = QDir(AppContext::instance()->tempFolder).filePath(QStringLiteral("Srv"));
    // Without a result only the closing message appears. With one, a failed exchange first shows
    // its own error; a wrong password, where ok is true, gives the closing message alone.
    auto fail = [&](const remote::ExchangeResult* r) {
        if (r && !r->ok) failed(*r);
        TErori::Mesaj(QStringLiteral("Salvare pe server"), QStringLiteral("\rSalvarea nu s-a facut!"),
                      kMsgError, kBtnOk);
    };
    // QFile::copy does not overwrite, so a file left from an earlier upload would make the copy
    // fail. If it cannot be removed, the upload stops here.
    QFile::remove(upload);
    if (QFile::exists(upload)) return fail(nullptr);
    QString note;
    if (!file_.isEmpty()) {
        note = QStringLiteral("Salvare la inchiderea programului.");
        if (!QFile::copy(file_, upload)) return fail(nullptr);
    } else {
        bool ok = false;
        note = CleanText(
            Seams::InputText(this, QStringLiteral("Transmitere salvare"), QStringLiteral("Observatii"), &ok));
        // Cancelling the note cancels the upload without a message. An empty note that was
        // confirmed goes on as "***", and a longer one is cut to 120 characters.
        if (!ok) return;
        if (note.isEmpty()) note = QStringLiteral("***");
        note = note.left(120);
        SafetyMessage why;
        if (!MakeBackupFile(*AppContext::instance(), upload, &why)) return fail(nullptr);
    }
    Panels[3]->setEnabled(false);
    const remote::ExchangeResult r =
        exchange({QStringLiteral("/PUT_FILE ") + note}, {{QStringLiteral("Srv"), upload, 0}});
    Panels[3]->setEnabled(true);
    if (!r.ok || r.info.wrongPassword) {
        QFile::remove(upload);
        return fail(&r);
    }
    applyReply(r);
    ProgressText->setText(QStringLiteral("Terminat."));
    ProgressBar->setMaximum(4);
    ProgressBar->setValue(4);
    QFile::remove(upload);
    // With a waiting archive the form has done its work and closes; a backup made from the button
    // leaves it open.
    if (!file_.isEmpty()) accept();
}

// Fills the table from Stoc.dbf in the downloaded folder. The rows are cleared first, so a missing
// folder, file or failed query leaves an empty list with its two action buttons disabled.
void TNetF::loadList() {
    Lista->setRowCount(0);
    const QString path = QDir(stocFolder_).filePath(QStringLiteral("Stoc.dbf"));
    if (!stocFolder_.isEmpty() && QFile::exists(path)) {
        sql::Database db;
        db.setScratchFolder(stocFolder_);
        if (db.open(stocFolder_)) {
            sql::Query q(db, QStringLiteral("SELECT IDSTOC, DATAORA, OBS FROM Stoc ORDER BY rowid"));
            if (q.exec()) {
                while (q.next()) {
                    const int row = Lista->rowCount();
                    Lista->insertRow(row);
                    const QDateTime at = fromDayNumber(q.value(1).toDouble());
                    auto* date = new QTableWidgetItem(at.toString(QStringLiteral("dd.MM.yyyy")));
                    // The copy's number is kept on the item of the first column; StergeClick and
                    // IncarcaDateClick read it there, so that column must have an item in every
                    // row.
                    date->setData(Qt::UserRole, q.value(0).toLongLong());
                    Lista->setItem(row, 0, date);
                    Lista->setItem(row, 1, new QTableWidgetItem(at.toString(QStringLiteral("HH:mm:ss"))));
                    Lista->setItem(row, 2, new QTableWidgetItem(q.value(2).toString()));
                }
            }
        }
    }
    Lista->resizeColumnToContents(0);
    Lista->resizeColumnToContents(1);
    const bool any = Lista->rowCount() > 0;
    IncarcaDateB->setEnabled(any);
    StergeB->setEnabled(any);
}

// Empties the table and deletes the folder behind it. Clearing the name makes a second call
// harmless, which matters because it runs both from the handlers and when the form ends.
void TNetF::closeList() {
    Lista->setRowCount(0);
    if (!stocFolder_.isEmpty())
        (void)DeleteFolder(stocFolder_); // downloaded copies only; the next list uses a new folder
    stocFolder_.clear();
}

void TNetF::IncarcaClick() {
    setEnabled(false);
    const remote::ExchangeResult r = exchange({QStringLiteral("/GET_STOC")});
    setEnabled(true);
    if (failed(r)) return;
    applyReply(r);
    if (r.info.wrongPassword || r.folder.isEmpty()) return;
    // The old folder goes before the new name is stored; the other way round, closeList would
    // delete the list just received.
    closeList();
    stocFolder_ = r.folder;
    ApplyMask(QStringLiteral("00101"));
    loadList();
    if (Lista->rowCount() > 0) Lista->selectRow(0);
}

void TNetF::InapoiClick() {
    closeList();
    ApplyMask(QStringLiteral("00110"));
}

void TNetF::StergeClick() {
    const int row = Lista->currentRow();
    if (row < 0) return;
    if (TErori::Mesaj(QStringLiteral("Stergere Salvare"),
                      QStringLiteral("\rDoriti sa stergeti salvarea selectata?"), kMsgWarning,
                      kBtnDa | kBtnNu) != kResDa)
        return;
    // The number is taken from the row before loadList rebuilds the table and destroys its items.
    const qint64 id = Lista->item(row, 0)->data(Qt::UserRole).toLongLong();
    const remote::ExchangeResult r = exchange({QStringLiteral("/DEL %1").arg(id)});
    if (failed(r)) return;
    applyReply(r);
    {
        // The row is taken out of the downloaded table too, so the list can be read again without
        // another /GET_STOC. The block closes db before loadList opens the same folder.
        sql::Database db;
        db.setScratchFolder(stocFolder_);
        if (db.open(stocFolder_)) (void)db.exec(QStringLiteral("DELETE FROM Stoc WHERE IDSTOC=?1"), {id});
    }
    loadList();
    if (Lista->rowCount() > 0) Lista->selectRow(Lista->rowCount() - 1);
}

void TNetF::IncarcaDateClick() {
    const int row = Lista->currentRow();
    if (row < 0) return;
    if (TErori::Mesaj(QStringLiteral("Incarcare date"),
                      QStringLiteral("\rDoriti sa inlocuim datele cu cele din Salvarea selectata?"),
                      kMsgWarning, kBtnDa | kBtnNu) != kResDa)
        return;
    const qint64 id = Lista->item(row, 0)->data(Qt::UserRole).toLongLong();
    const remote::ExchangeResult r = exchange({QStringLiteral("/GET_FILE %1").arg(id)});
    if (failed(r)) return;
    applyReply(r);
    // The archive is looked up under its number: copy 17 is the file "17" in the reply's folder.
    // That folder is separate from stocFolder_, so closeList on the next line does not touch it.
    const QString archive = r.folder.isEmpty() ? QString() : QDir(r.folder).filePath(QString::number(id));
    closeList();
    if (archive.isEmpty() || !QFile::exists(archive)) return;
    // The restore is the backup dialog's, with every guard; a restored register ends the run.
    const bool restored = restore_ && restore_(archive);
    (void)DeleteFolder(r.folder); // the downloaded copy only; the restore has used it
    if (restored) {
        accept(); // the backup dialog then closes the main window: the run ends
    } else {
        // The list was removed before the restore, so after a refused or failed one the form
        // returns to the backup buttons.
        ApplyMask(QStringLiteral("00110"));
    }
}
