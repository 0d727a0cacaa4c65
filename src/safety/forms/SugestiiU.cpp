// TSugestii: the suggestions book; the request and its reply check are in Suggestions.
#include "SugestiiU.h"

#include "AppContext.h"
#include "ErrorUnit.h"
#include "FieldBalloon.h"
#include "FormKeys.h"
#include "RunContext.h"
#include "Settings.h"
#include "Suggestions.h"
#include "TextRoutines.h"
#include "Unit7.h"
#include "Validators.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The edit belongs to parent, which deletes it. With upper set, typed text is turned into capitals
// as it is entered; maxLength also cuts text set from code.
QLineEdit* field(QWidget* parent, int maxLength, bool upper) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    if (upper)
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // setText moves the cursor to the end, so its place is saved and put back; otherwise a
            // letter typed in the middle of a word would throw the user to its end. textEdited is
            // not emitted by setText, so this handler does not call itself, and text loaded by
            // prepare() is not capitalised here.
            if (t != t.toUpper()) {
                const int at = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(at);
            }
        });
    return e;
}
} // namespace

TSugestii* TSugestii::instance() {
    // Created on first use and kept for the rest of the run, so field contents and flags survive
    // from one opening to the next; prepare() resets what must not.
    static TSugestii* form = new TSugestii;
    return form;
}

TSugestii::TSugestii(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Trimitere sugestie"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    nume = field(this, 60, false);
    comuna = field(this, 60, true);
    telefon_fax = field(this, 10, true);
    telefon_fax->setPlaceholderText(QStringLiteral("exemplu. 0722222777"));
    telefon_fax->setToolTip(QStringLiteral("exemplu. 0722222777"));
    mail = field(this, 60, false);
    produs = new QPlainTextEdit(this);
    produs->setMinimumHeight(160);
    form->addRow(QStringLiteral("Numele dvs."), nume);
    form->addRow(QStringLiteral("Localitate / Judet"), comuna);
    form->addRow(QStringLiteral("Telefon"), telefon_fax);
    form->addRow(QStringLiteral("Email"), mail);
    form->addRow(QStringLiteral("Sugestia dvs."), produs);
    layout->addLayout(form);
    NoServer =
        new QLabel(QStringLiteral("Adresa serverului nu este setata pe acest calculator (WEBURL in GMT.dII):"
                                  " sugestia nu poate fi trimisa."),
                   this);
    NoServer->setWordWrap(true);
    NoServer->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(NoServer);
    auto* buttons = new QHBoxLayout;
    TrimiteB = new QPushButton(QStringLiteral("&Trimite sugestia"), this);
    RenuntB = new QPushButton(QStringLiteral("&Renunt"), this);
    buttons->addStretch(1);
    buttons->addWidget(TrimiteB);
    buttons->addWidget(RenuntB);
    layout->addLayout(buttons);
    connect(TrimiteB, &QPushButton::clicked, this, &TSugestii::TrimiteClick);
    connect(RenuntB, &QPushButton::clicked, this, &QDialog::reject);
    FormKeys::install(this);
    // A function rather than a stored value: prepare() and TrimiteClick() each call it, so they
    // see the address as it is set at that moment. setWeb() replaces it.
    web_ = [] { return net::StationWebConfig(RunSettingsFiles()); };
    resize(520, 420);
}

void TSugestii::prepare() {
    // Cleared on each opening, or finish() would report the result of an earlier sending after a
    // plain cancel.
    attempted_ = accepted_ = false;
    telefon_fax->setText(settings::SuggestionPhone.read(RunSettingsFiles()));
    mail->setText(settings::SuggestionMail.read(RunSettingsFiles()));
    nume->setText(settings::SuggestionName.read(RunSettingsFiles()));
    comuna->setText(settings::SuggestionTown.read(RunSettingsFiles()));
    // The default is used when the remembered town is blank and setIdentity() has supplied a
    // source: "Floresti" and "Cluj" give "FLORESTI / CLUJ". The capitals are made here because the
    // field's own handler reacts to typing alone.
    if (comuna->text().trimmed().isEmpty() && identity_) {
        const auto [uat, county] = identity_();
        comuna->setText((uat + QStringLiteral(" / ") + county).toUpper());
    }
    // Without a server address the form still opens, but with the warning visible and sending
    // disabled.
    const bool online = !web_().baseUrl.isEmpty();
    NoServer->setVisible(!online);
    TrimiteB->setEnabled(online);
    nume->setFocus();
}

bool TSugestii::ShowSuggestions() {
    prepare();
    exec();
    // The dialog's own result is ignored: TrimiteClick() accepts the dialog after a failed sending
    // too, so the outcome is taken from the two flags.
    return finish();
}

bool TSugestii::finish() {
    // Closed without a sending: no message and nothing remembered.
    if (!attempted_) return false;
    if (accepted_) {
        (void)settings::SuggestionName.write(RunSettingsFiles(), CleanText(nume->text()));
        (void)settings::SuggestionPhone.write(RunSettingsFiles(), CleanText(telefon_fax->text()));
        (void)settings::SuggestionMail.write(RunSettingsFiles(), CleanText(mail->text()));
        (void)settings::SuggestionTown.write(RunSettingsFiles(), CleanText(comuna->text()));
        // The text is dropped only once the server has accepted it. After a failure it stays,
        // since prepare() does not touch it, and the user can try again without retyping.
        produs->clear();
        TErori::Mesaj(
            QStringLiteral("Transmitere Sugestie"),
            QStringLiteral(
                "Mesajul a fost transmis!\rRaspunsul il veti primi in curand in emailul dvs. sau la "
                "telefon.\rVa multumim!"),
            kMsgInfo, kBtnOk);
    } else {
        // Reached both when the transfer failed and when the reply was not recognised as an
        // acceptance.
        TErori::Mesaj(
            QStringLiteral("Transmitere Sugestie"),
            QStringLiteral("Mesajul nu poate fi transmis!\rVerificati daca aveti internet sau daca nu ati "
                           "restrictionat accesul la internet al programului!"),
            kMsgError, kBtnOk);
    }
    return accepted_;
}

void TSugestii::TrimiteClick() {
    nume->setText(CleanText(nume->text()));
    // At least three characters after cleaning: "Ion" passes, "Al" is refused. Each refused check
    // returns with the form still open and attempted_ still false.
    if (nume->text().size() <= 2) {
        ShowFieldProblem(QStringLiteral("Nume incorect!"), nume);
        return;
    }
    // The cleaned number is written back, so the check, the request and the remembered value start
    // from the same text.
    telefon_fax->setText(CleanText(telefon_fax->text()));
    if (!CheckPhone(telefon_fax->text())) {
        ShowFieldProblem(QStringLiteral("Telefon incorect!"), telefon_fax);
        return;
    }
    if (!CheckEmail(CleanText(mail->text()))) {
        ShowFieldProblem(QStringLiteral("Email incorect!"), mail);
        return;
    }
    const QStringList lines = produs->toPlainText().split(QLatin1Char('\n'));
    if (suggestions::SuggestionLength(lines) < 10) {
        ShowFieldProblem(QStringLiteral("Sugestia dvs e prea scurta!"), produs);
        return;
    }
    const QByteArray request = suggestions::SuggestionRequest(
        {nume->text(), comuna->text(), telefon_fax->text(), mail->text(), lines});
    TContor* progress = TContor::instance();
    progress->Descr->setText(QStringLiteral("Transmit mesajul..."));
    progress->ShowProgress();
    progress->Bar->setMaximum(2);
    progress->StepProgress();
    // Set once every check has passed; from here finish() will show a message, whichever way the
    // request ends.
    attempted_ = true;
    const net::WebConfig web = web_();
    net::Download probe(web);
    const QString reply =
        QDir(AppContext::instance()->programFolder).filePath(QStringLiteral("rezultat.txt"));
    accepted_ = false;
    // Zero means the reply was saved to the file. Acceptance still depends on its content, so a
    // completed transfer alone is not a success.
    if (DownloadToFile(web, probe.urlFor(request), reply) == 0) {
        QFile f(reply);
        // At most 1 MiB (1 << 20 bytes) of the reply is read. The file object ends with this
        // block, which closes the file before it is removed below; Windows would refuse to delete
        // an open one.
        accepted_ = f.open(QIODevice::ReadOnly) && suggestions::SuggestionAccepted(f.read(1 << 20));
    }
    QFile::remove(reply);
    progress->StepProgress();
    progress->HideProgress();
    // The form closes after a failure as well; finish() then tells the user which it was.
    accept();
}
