// TForm4, the administration form "Administrare program": identity, password, folders, tables.
#include "Unit4.h"

#include "AppContext.h"
#include "ErrorUnit.h"
#include "FieldBalloon.h"
#include "FolderPicker.h"
#include "FormKeys.h"
#include "NetFolder.h"
#include "RunContext.h"
#include "Scramble.h"
#include "Settings.h"
#include "TextRoutines.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by the identity and password groups. The object name is the widget's own name, passed as
// Latin-1 text, and the length limit applies to typed and pasted text as well as to setText, so a
// longer stored value is cut when LoadAdministration fills the edit.
QLineEdit* makeEdit(QWidget* parent, const char* name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    // Inside a QDialog push buttons are auto-default unless told otherwise, and Enter in an edit
    // would then press one of them. With this off, Enter does not start a save, a password change
    // or a folder change by accident.
    button->setAutoDefault(false);
    return button;
}

// Starts with "-", the text that stands for "no folder set" on both path labels. The handlers test
// for that text or for a length under two, so a different placeholder here would have to be
// changed in them too.
QLabel* makePathLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(QStringLiteral("-"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumWidth(250);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Removes trailing separators of either kind, so "D:\Date\\" becomes "D:\Date". The size test
// keeps at least one character: a lone "/" stays as it is, and an empty path passes through
// unchanged.
QString stripTrailingSeparator(QString path) {
    while (path.size() > 1 && (path.endsWith(u'\\') || path.endsWith(u'/')))
        path.chop(1);
    return path;
}

} // namespace

// Builds the controls group by group, lays them out and connects the handlers last, so filling the
// combo boxes here does not run JudetCChange. No settings are read at this point; the controls
// hold stored values only after LoadAdministration.
TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Administrare program"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    // ---- identity ----
    auto* identityG = new QGroupBox(QStringLiteral("Date de identificare"), this);
    UAT = new QComboBox(identityG);
    UAT->setObjectName(QStringLiteral("UAT"));
    UAT->addItems(UatWords());
    Localit = makeEdit(identityG, "Localit", 32);
    ComboBox1 = new QComboBox(identityG);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(LocalityTypes());
    CodFiscal = makeEdit(identityG, "CodFiscal", 16);
    JudetC = new QComboBox(identityG);
    JudetC->setObjectName(QStringLiteral("JudetC"));
    JudetC->setMaxVisibleItems(16);
    // The name and the abbreviation are appended in the same pass, which makes a position in
    // JudetC valid for JudAbr too. Sorting, filtering or inserting into just one of them would
    // make countyAbbreviation return another county's letters.
    for (const County& c : Counties()) {
        JudetC->addItem(c.name);
        JudAbr << c.abbreviation;
    }
    // A combo box selects its first item as soon as one is added. Resetting to -1 keeps "no county
    // chosen" apart from the first county in the list.
    JudetC->setCurrentIndex(-1);
    CodJud = makeEdit(identityG, "CodJud", 16);
    Edit7 = makeEdit(identityG, "Edit7", 32);
    SecretarN = makeEdit(identityG, "SecretarN", 32);
    ContabilN = makeEdit(identityG, "ContabilN", 32);
    DirectorN = makeEdit(identityG, "DirectorN", 32);
    IntocmitN = makeEdit(identityG, "IntocmitN", 32);

    auto* uatRow = new QHBoxLayout;
    uatRow->addWidget(UAT);
    uatRow->addWidget(Localit, 1);
    auto* identity = new QFormLayout;
    identity->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    identity->addRow(uatRow);
    identity->addRow(QStringLiteral("Tip localitate"), ComboBox1);
    identity->addRow(QStringLiteral("Cod fiscal"), CodFiscal);
    identity->addRow(QStringLiteral("Judetul"), JudetC);
    identity->addRow(QStringLiteral("Cod judet"), CodJud);
    identity->addRow(QStringLiteral("Primar"), Edit7);
    identity->addRow(QStringLiteral("Secretar"), SecretarN);
    identity->addRow(QStringLiteral("Contabil"), ContabilN);
    identity->addRow(QStringLiteral("Director"), DirectorN);
    identity->addRow(QStringLiteral("Intocmit"), IntocmitN);
    identityG->setLayout(identity);

    // ---- password ----
    ParolaG = new QGroupBox(QStringLiteral("Schimbare parola"), this);
    ParolaG->setToolTip(QStringLiteral("Schimbarea parolei administrator."));
    Edit2 = makeEdit(ParolaG, "Edit2", 32);
    Edit2->setEchoMode(QLineEdit::Password);
    Edit3 = makeEdit(ParolaG, "Edit3", 32);
    Edit3->setEchoMode(QLineEdit::Password);
    // The value 42 is the character code of "*", shown in place of each typed character whatever
    // the style's default is.
    for (QLineEdit* e : {Edit2, Edit3})
        e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    SchimbaB = makeButton(ParolaG, "SchimbaB", QStringLiteral("&Schimba parola"),
                          QStringLiteral("Schimbarea parolei administrator."));
    auto* password = new QFormLayout;
    password->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    password->addRow(QStringLiteral("Parola noua"), Edit2);
    password->addRow(QStringLiteral("Inca odata"), Edit3);
    auto* changeRow = new QHBoxLayout;
    changeRow->addStretch();
    changeRow->addWidget(SchimbaB);
    password->addRow(changeRow);
    ParolaG->setLayout(password);

    // ---- network and automatic backup ----
    ReteaG = new QGroupBox(QStringLiteral("Copie de siguranta automata / Lucru in retea"), this);
    CaleServer = makePathLabel(ReteaG, "CaleServer");
    CaleSalvari = makePathLabel(ReteaG, "CaleSalvari");
    ModiCaleB = makeButton(ReteaG, "ModiCaleB", QStringLiteral("Modifica"),
                           QStringLiteral("Modificare cale server."));
    DelCaleB = makeButton(ReteaG, "DelCaleB", QStringLiteral("Sterge"),
                          QStringLiteral("Stergere cale server. Lucru local."));
    ModiSaveB = makeButton(ReteaG, "ModiSaveB", QStringLiteral("Modifica"),
                           QStringLiteral("Modificare cale salvari automate."));
    DelSaveB = makeButton(ReteaG, "DelSaveB", QStringLiteral("Sterge"),
                          QStringLiteral("Stergere cale salvari automate."));
    auto* net = new QGridLayout;
    net->addWidget(new QLabel(QStringLiteral("Cale Server :"), ReteaG), 0, 0);
    net->addWidget(CaleServer, 0, 1);
    net->addWidget(ModiCaleB, 0, 2);
    net->addWidget(DelCaleB, 0, 3);
    net->addWidget(new QLabel(QStringLiteral("Cale Salvari :"), ReteaG), 1, 0);
    net->addWidget(CaleSalvari, 1, 1);
    net->addWidget(ModiSaveB, 1, 2);
    net->addWidget(DelSaveB, 1, 3);
    net->setColumnStretch(1, 1);
    ReteaG->setLayout(net);

    // ---- entitlement table and templates (filled by their own pieces) ----
    TabelG = new QGroupBox(QStringLiteral("Tabel de calcul al ajutorului de incalzire"), this);
    TabelG->setObjectName(QStringLiteral("TabelG"));
    // The layout is left empty on purpose: the group that fills the table adds its widgets here,
    // while ModelePlace below waits for the template button in the same way.
    TabelG->setLayout(new QVBoxLayout);
    ModelePlace = new QHBoxLayout;

    MemoreazaB = makeButton(this, "MemoreazaB", QStringLiteral("Memoreaza si inchide"),
                            QStringLiteral("Memoreaza datele si inchide fereastra."));
    MemoreazaB->setMinimumHeight(34);
    QFont bold = MemoreazaB->font();
    bold.setBold(true);
    MemoreazaB->setFont(bold);

    auto* right = new QVBoxLayout;
    right->addWidget(ParolaG);
    right->addWidget(ReteaG);
    right->addStretch();
    auto* bottom = new QHBoxLayout;
    // ModelePlace was created without a parent; adding it here hands it to the bottom row, which
    // from then on belongs to the dialog's layout.
    bottom->addLayout(ModelePlace);
    bottom->addStretch();
    bottom->addWidget(MemoreazaB);
    auto* layout = new QGridLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // fixed, yet grows with added groups
    layout->addWidget(identityG, 0, 0);
    layout->addLayout(right, 0, 1);
    layout->addWidget(TabelG, 1, 0, 1, 2);
    layout->addLayout(bottom, 2, 0, 1, 2);
    identityG->setMinimumWidth(380);

    // currentIndexChanged fires for changes made by code as well as by the user, which is why
    // LoadAdministration blocks it while it sets the county.
    connect(JudetC, &QComboBox::currentIndexChanged, this, &TForm4::JudetCChange);
    connect(MemoreazaB, &QPushButton::clicked, this, &TForm4::MemoreazaBClick);
    connect(SchimbaB, &QPushButton::clicked, this, &TForm4::ChangePass);
    connect(ModiCaleB, &QPushButton::clicked, this, &TForm4::ModiCaleBClick);
    connect(DelCaleB, &QPushButton::clicked, this, &TForm4::DelCaleBClick);
    connect(ModiSaveB, &QPushButton::clicked, this, &TForm4::ModiSaveBClick);
    connect(DelSaveB, &QPushButton::clicked, this, &TForm4::DelSaveBClick);
    FormKeys::install(this, [this](QKeyEvent* e) { return keyDown(e); });
}

// Created without a parent on the first call and kept until the process ends, so the pointer and
// its public controls stay valid between showings. The first call needs a running QApplication, as
// with any widget.
TForm4* TForm4::instance() {
    static TForm4* form = new TForm4;
    return form;
}

// Enter in the second password edit moves the focus to the save button instead of pressing
// anything. Both the main key (Key_Return) and the keypad key (Key_Enter) count. True means the
// key was used here; other keys give false.
bool TForm4::keyDown(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && Edit3->hasFocus()) {
        MemoreazaB->setFocus();
        return true;
    }
    return false;
}

void TForm4::Execute() {
    exec();
    // Runs after a save as well as after a cancel. Since other code reads the controls as the
    // current settings, they must match what is stored once the dialog has closed.
    LoadAdministration();
}

// Some controls feed fields with different names: CodFiscal goes to sirues, Localit to primaria
// and SecretarN to viceprimar. LoadAdministration uses the same pairs in reverse, so a change to
// one pair has to be made in both methods and in the write-back of MemoreazaBClick.
AdminIdentity TForm4::identity() const {
    AdminIdentity id;
    id.uat = UAT->currentText();
    id.primaria = Localit->text().trimmed();
    id.sirues = CodFiscal->text().trimmed();
    id.judet = JudetC->currentText();
    id.codjud = CodJud->text().trimmed();
    id.primar = Edit7->text().trimmed();
    id.viceprimar = SecretarN->text().trimmed();
    id.contabil = ContabilN->text().trimmed();
    id.intocmit = IntocmitN->text().trimmed();
    id.director = DirectorN->text().trimmed();
    // An empty selection has index -1; it is stored as 0, the first locality type, so tiploc is
    // not negative.
    id.tiploc = qMax(0, ComboBox1->currentIndex());
    return id;
}

int TForm4::countyPosition() const {
    return JudetC->currentIndex();
}

// Gives an empty string when no county is chosen. The upper bound also covers a combo box holding
// more items than JudAbr.
QString TForm4::countyAbbreviation() const {
    const int i = JudetC->currentIndex();
    return i >= 0 && i < JudAbr.size() ? JudAbr.at(i) : QString();
}

bool TForm4::isBacau() const {
    return JudetC->currentText() == QLatin1String("BACAU");
}

// Runs on a county change and once from each load. It proposes a county code and tells listeners
// about a switch to or from BACAU.
void TForm4::JudetCChange() {
    // The code is proposed only while the edit is blank, so one already typed or loaded survives a
    // change of county. The index test keeps -1 from reaching CountyCodeFor.
    if (CodJud->text().trimmed().isEmpty() && JudetC->currentIndex() >= 0)
        CodJud->setText(CountyCodeFor(JudetC->currentIndex()));
    const bool bacau = isBacau();
    // The signal goes out on a transition only. lastBacau_ starts false, so loading BACAU first
    // emits true, moving from BACAU to another county emits false, and moving between two other
    // counties emits nothing.
    if (bacau != lastBacau_) {
        lastBacau_ = bacau;
        emit bacauChanged(bacau);
    }
}

// Overwrites every identity control and both path labels with the stored values, dropping edits in
// progress. Listeners of loaded() run at the end, when the county and the other identity fields
// can already be read from the form.
void TForm4::LoadAdministration() {
    const settings::Files files = RunSettingsFiles();
    CaleSalvari->setText(BackupFolderLabel(files));
    CaleServer->setText(ServerFolderLabel(files));

    const AdminIdentity id = LoadAdminIdentity(files);
    // An empty stored word selects the first entry. A word not in the list gives -1 from indexOf,
    // which leaves the box without a selection.
    UAT->setCurrentIndex(id.uat.isEmpty() ? 0 : UatWords().indexOf(id.uat));
    Localit->setText(id.primaria);
    CodFiscal->setText(id.sirues);
    {
        // With the signal blocked, the handler does not run from setCurrentIndex; the explicit
        // call after this block runs it exactly once, even when the county index has not changed
        // and Qt would have sent no signal.
        const QSignalBlocker block(JudetC);
        JudetC->setCurrentIndex(CountyPosition(id.judet));
    }
    JudetCChange();
    // Must come after JudetCChange, which may have put a proposed code into an empty edit. The
    // stored code replaces that proposal, even when the stored code is empty.
    CodJud->setText(id.codjud);
    Edit7->setText(id.primar);
    SecretarN->setText(id.viceprimar);
    ContabilN->setText(id.contabil);
    IntocmitN->setText(id.intocmit);
    DirectorN->setText(id.director);
    // An index outside the list falls back to the first type, so a stored value too large for the
    // present list still leaves a valid selection.
    ComboBox1->setCurrentIndex(id.tiploc >= 0 && id.tiploc < ComboBox1->count() ? id.tiploc : 0);
    // The password edits are emptied on each load, so text typed there does not remain for the
    // next time the form is shown.
    Edit2->clear();
    Edit3->clear();
    emit loaded();
}

// Writes the identity first, then lets the other groups save through the saving signal. If the
// identity cannot be written, the groups are not asked at all. If a group fails later, the
// identity stays written and only the result is false.
bool TForm4::SaveAdministration() {
    QString error;
    if (!SaveAdminIdentity(RunSettingsFiles(), identity(), &error)) {
        TErori::Mesaj(QStringLiteral("Administrare"), QStringLiteral("\rNu pot scrie setarile!\r") + error,
                      kMsgError, kBtnOk);
        return false;
    }
    bool ok = true;
    // The address of a local variable is passed, so listeners must be connected directly and set
    // it before emit returns; a queued slot would write to it after this method has ended. With no
    // listener, ok stays true.
    emit saving(&ok); // a group that fails to save says so itself
    return ok;
}

// Validates a copy of the identity, puts its values back into the edits, and saves only when no
// problem was found. The write-back matters because SaveAdministration calls identity() again:
// what is stored comes from the controls, not from the local id.
void TForm4::MemoreazaBClick() {
    AdminIdentity id = identity();
    const AdminProblem problem = ValidateAdminIdentity(id);
    Localit->setText(id.primaria);
    // When the name or the county is at fault, the fiscal code is left exactly as typed. It is
    // rewritten when it is the field reported, or when there is no problem.
    if (problem.field != AdminField::Localit && problem.field != AdminField::JudetC)
        CodFiscal->setText(id.sirues);
    switch (problem.field) {
    case AdminField::Localit:
        ShowFieldProblem(problem.message, Localit);
        return;
    case AdminField::JudetC:
        ShowFieldProblem(problem.message, JudetC);
        return;
    case AdminField::CodFiscal:
        ShowFieldProblem(problem.message, CodFiscal);
        return;
    case AdminField::None:
        break;
    }
    // Reached only with AdminField::None. Until then these edits keep what the user typed, spaces
    // included.
    CodJud->setText(id.codjud);
    Edit7->setText(id.primar);
    SecretarN->setText(id.viceprimar);
    ContabilN->setText(id.contabil);
    IntocmitN->setText(id.intocmit);
    DirectorN->setText(id.director);
    // The dialog closes only after the identity and the listening groups have been saved;
    // otherwise it stays open with the values still in place for another try.
    if (SaveAdministration()) accept();
}

// Tests the form's current controls, not the settings, so it needs LoadAdministration to have run.
// While the form is open, edits not yet saved count too.
bool TForm4::ReportPrerequisites(const QString& monthLabel) {
    const QString problem =
        ReportPrerequisitesProblem(monthLabel, Localit->text(), JudetC->currentText(), CodFiscal->text());
    if (problem.isEmpty()) return true;
    TErori::Mesaj(QString::fromLatin1(kPrerequisitesTitle), problem, kMsgError, kBtnOk);
    return false;
}

bool TForm4::ReportPrerequisites() {
    // An empty std::function is false here, so the settings are read until setMonthLabelSource has
    // been given a source. After that the source's answer is used even when it is an empty string.
    const QString month = monthLabel_ ? monthLabel_() : settings::WorkingMonth.read(RunSettingsFiles());
    return ReportPrerequisites(month);
}

// Works on its own, apart from the save button: a new password is written at once and remains even
// if the form is then cancelled. Two equal non-empty texts set the password, two empty ones offer
// to turn it off.
void TForm4::ChangePass() {
    const QString first = Edit2->text();
    // The comparison is exact, with case and spaces counted: "abc" and "abc " are refused. Nothing
    // is trimmed before storing either.
    if (first != Edit3->text()) {
        TErori::Mesaj(QStringLiteral("Eroare la completare"),
                      QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !"), kMsgError,
                      kBtnOk);
        return;
    }
    QString error;
    if (!first.isEmpty()) {
        // The scrambled text is what gets stored, and AdministratorLogin hands that stored form to
        // PasswordMatches. On a failed write the edits keep their text, so the user can press the
        // button again.
        if (!settings::AdminPassword.write(RunSettingsFiles(), Scramble(first), &error)) {
            TErori::Mesaj(QStringLiteral("Eroare la completare"),
                          QStringLiteral("\rParola nu a putut fi memorata!\r") + error, kMsgError, kBtnOk);
            return;
        }
        TErori::Mesaj(QStringLiteral("Confirmare"), QStringLiteral("\rParola a fost schimbata cu succes!"),
                      kMsgInfo, kBtnOk);
        Edit2->clear();
        Edit3->clear();
        return;
    }
    // Both edits are empty here. Any answer but Da leaves the stored password as it was.
    if (TErori::Mesaj(QStringLiteral("Eroare la completare"),
                      QStringLiteral("ATENTIE !\rDoriti sa dezactivati parola de administrator?"),
                      kMsgWarning, kBtnDa | kBtnNu) != kResDa)
        return;
    // An empty setting means "no password": AdministratorLogin then shows a warning and lets the
    // user in without asking.
    if (!settings::AdminPassword.write(RunSettingsFiles(), QString(), &error))
        TErori::Mesaj(QStringLiteral("Eroare la completare"),
                      QStringLiteral("\rParola nu a putut fi stearsa!\r") + error, kMsgError, kBtnOk);
}

// Called after a server folder has been written or removed, so closing with reject does not undo
// that change. The flag is set first, so that code reached from reject or from the signal already
// sees endRequested() as true.
void TForm4::requestEnd() {
    endRequested_ = true;
    reject(); // edits not saved are dropped, as on any close
    emit endProgramRequested();
}

// Asks for the server's data folder, checks it, stores it and then asks the program to end. A
// cancel or a failed check leaves both the setting and the label untouched.
void TForm4::ModiCaleBClick() {
    // The placeholder "-" is not a path, so the picker starts with an empty one. The same variable
    // then carries the chosen folder.
    QString path = CaleServer->text() == QLatin1String("-") ? QString() : CaleServer->text();
    if (!PickFolder(QStringLiteral("Indicati baza de date din retea"), path, this)) return;
    // Done before the check and the write, so the folder is compared and stored in the same form
    // whether or not the picker added a separator.
    path = stripTrailingSeparator(path);
    AppContext* context = AppContext::instance();
    // Without an application context both folders are passed as empty strings, rather than reading
    // through a null pointer.
    const QString data = context ? context->dataFolder : QString();
    const QString local = context ? context->localDataFolder : QString();
    switch (CheckServerFolder(path, data, local)) {
    case ServerFolderCheck::OwnFolder:
        TErori::Mesaj(QStringLiteral("Selectare Cale salvari"), QStringLiteral("Nu puteti salva aici!"),
                      kMsgError, kBtnOk);
        return;
    case ServerFolderCheck::NotDataFolder:
        TErori::Mesaj(QStringLiteral("Conectare server"),
                      QStringLiteral("Baza de date ") + path +
                          QStringLiteral("\rNU este corecta!\rVerificati ce-ati ales!"),
                      kMsgError, kBtnOk);
        return;
    case ServerFolderCheck::Ok:
        break;
    }
    QString error;
    // The label changes only after this write succeeds, so it keeps showing the folder that is
    // really stored.
    if (!settings::ServerFolder.write(RunSettingsFiles(), path, &error)) {
        TErori::Mesaj(QStringLiteral("Conectare server"),
                      QStringLiteral("\rNu pot memora calea serverului!\r") + error, kMsgError, kBtnOk);
        return;
    }
    CaleServer->setText(path);
    TErori::Mesaj(QStringLiteral("Conectat la server"),
                  QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"), kMsgInfo,
                  kBtnOk);
    requestEnd();
}

void TForm4::DelCaleBClick() {
    // The placeholder "-" has length 1 and an empty label 0, so both mean there is nothing to
    // delete. "D:\Date" has 7 characters and passes on to the question.
    if (CaleServer->text().trimmed().size() < 2) {
        ShowFieldProblem(QStringLiteral("Nu aveti ce sterge."), CaleServer);
        return;
    }
    if (TErori::Mesaj(QStringLiteral("Stergere cale server"),
                      QStringLiteral("Doriti sa va deconectati de la server?"), kMsgConfirm,
                      kBtnDa | kBtnNu) != kResDa)
        return;
    QString error;
    // The server folder is cleared with an empty string, while the label shows "-". As with a new
    // server, the program is then asked to end, since the change takes effect at the next start.
    if (!settings::ServerFolder.write(RunSettingsFiles(), QString(), &error)) {
        TErori::Mesaj(QStringLiteral("Stergere cale server"),
                      QStringLiteral("\rNu pot sterge calea serverului!\r") + error, kMsgError, kBtnOk);
        return;
    }
    CaleServer->setText(QStringLiteral("-"));
    TErori::Mesaj(QStringLiteral("Deconectat de la server"),
                  QStringLiteral("Sunteti deconectat de la server!\rPorniti programul din nou !"), kMsgInfo,
                  kBtnOk);
    requestEnd();
}

// Unlike the server folder, a new backup folder does not end the program: it is stored, shown and
// confirmed, and the form stays open.
void TForm4::ModiSaveBClick() {
    AppContext* context = AppContext::instance();
    // The context is tested first because its two folders are needed for the second test; with no
    // context the request is refused just as on a workstation that is not the server.
    if (!context || !IsServerWorkstation(context->dataFolder, context->localDataFolder)) {
        TErori::Mesaj(QStringLiteral("Salvare Automata"),
                      QStringLiteral("Numai Serverul poate salva automat!"), kMsgError, kBtnOk);
        return;
    }
    QString folder = CaleSalvari->text() == QLatin1String("-") ? QString() : CaleSalvari->text();
    if (!PickFolder(QStringLiteral("Indicati calea salvarilor automate"), folder, this)) return;
    folder = stripTrailingSeparator(folder);
    // Writing is tried before the folder is stored, so one the program cannot write to is refused
    // here and the previous setting stays in force.
    if (!CanWriteInFolder(folder)) {
        TErori::Mesaj(QStringLiteral("Stabilire cale salvari"),
                      QStringLiteral("Nu pot scrie in ") + folder +
                          QStringLiteral(" !\rAlegeti alta cale, unde sa pot scrie!"),
                      kMsgError, kBtnOk);
        return;
    }
    QString error;
    if (!settings::BackupFolder.write(RunSettingsFiles(), folder, &error)) {
        TErori::Mesaj(QStringLiteral("Stabilire cale salvari"),
                      QStringLiteral("\rNu pot memora calea salvarilor!\r") + error, kMsgError, kBtnOk);
        return;
    }
    CaleSalvari->setText(folder);
    TErori::Mesaj(QStringLiteral("Salvari automate"),
                  QStringLiteral("Calea pentru Salvari Automate este acum \r") + folder + QStringLiteral("."),
                  kMsgInfo, kBtnOk);
}

void TForm4::DelSaveBClick() {
    if (CaleSalvari->text().trimmed().size() < 2) {
        ShowFieldProblem(QStringLiteral("Salvarea automata este deja dezactivata."), CaleSalvari);
        return;
    }
    if (TErori::Mesaj(QStringLiteral("Stergere cale salvari"),
                      QStringLiteral("Doriti sa dezactivati salvarea automata?"), kMsgConfirm,
                      kBtnDa | kBtnNu) != kResDa)
        return;
    QString error;
    // Here "no folder" is stored as the text "-", whereas DelCaleBClick stores an empty string.
    // Code that reads BackupFolder must therefore expect "-" after this.
    if (!settings::BackupFolder.write(RunSettingsFiles(), QStringLiteral("-"), &error)) {
        TErori::Mesaj(QStringLiteral("Stergere cale salvari"),
                      QStringLiteral("\rNu pot memora setarea!\r") + error, kMsgError, kBtnOk);
        return;
    }
    CaleSalvari->setText(QStringLiteral("-"));
    TErori::Mesaj(QStringLiteral("Salvare Automata"), QStringLiteral("Salvarea automata a fost dezactivata!"),
                  kMsgInfo, kBtnOk);
}
