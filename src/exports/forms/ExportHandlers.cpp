// The export commands' dialogue: folder, questions, progress window and messages around the builders of
// src/exports.
#include "ExportHandlers.h"

#include "AnpisXml.h"
#include "AppContext.h"
#include "Database.h"
#include "DocumentOpener.h"
#include "Entitlement.h"
#include "ErrorUnit.h"
#include "ExportWork.h"
#include "F2201Xml.h"
#include "FolderPicker.h"
#include "Months.h"
#include "ReportKit.h"
#include "Seams.h"
#include "SelEONU.h"
#include "SupplierReports.h"
#include "Unit4.h"
#include "Unit7.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

#include <functional>

namespace {

// The folder last chosen in this run, offered again by the next folder choice.
QString& lastFolder() {
    // One string shared by the folder choices of the commands below. It starts empty and lasts
    // until the program ends, so a folder picked for one export is the starting point of the next,
    // whichever command that is.
    static QString folder;
    return folder;
}

// The picker works on a copy of the remembered folder. When the user cancels, both the remembered
// folder and the caller's string stay as they were, and the callers take false as a quiet end of
// the command.
bool ChooseFolder(const char* prompt, QString* folder) {
    QString path = lastFolder();
    if (!PickFolder(QString::fromLatin1(prompt), path)) return false;
    lastFolder() = path;
    *folder = path;
    return true;
}

// The progress window with a caption, hidden again when the scope ends.
class Progress {
public:
    // The caption is set before the window appears, so it does not open with the text of an
    // earlier run. The window is one shared instance, so two of these scopes must not overlap: the
    // inner one would hide it for both.
    explicit Progress(const char* caption) {
        TContor* c = TContor::instance();
        c->Descr->setText(QString::fromLatin1(caption));
        c->ShowProgress();
    }
    ~Progress() { TContor::instance()->HideProgress(); }
};

void ShowFailure(const char* title, const QString& message) {
    TErori::Mesaj(QString::fromLatin1(title), QStringLiteral("\r") + message, kMsgError, kBtnOk);
}

} // namespace

void ExportDateANPISXML1Click(const QString& monthLabel) {
    const AdminIdentity id = TForm4::instance()->identity();
    anpis::Request request{id.judet, id.sirues, id.primaria, monthLabel, CurrentEntitlementTable().amount(1)};
    // A table without a first amount ends the command before the user is asked for a folder. The
    // export can report the same condition, and the switch below answers it with the same text.
    if (request.firstAmount == 0) {
        TErori::Mesaj(QString::fromLatin1(anpis::kErrorTitle), anpis::ZeroFirstAmountText(), kMsgError,
                      kBtnOk);
        return;
    }
    QString folder;
    if (!ChooseFolder(anpis::kFolderPrompt, &folder)) return;
    // The question is put only when the file is already there. Any answer other than kResDa,
    // closing the box included, ends the command before the export starts.
    if (QFileInfo::exists(QDir(folder).filePath(anpis::FileNameFor(id.sirues))) &&
        TErori::Mesaj(QString::fromLatin1(anpis::kAskTitle), anpis::ExistsQuestion(id.sirues), kMsgWarning,
                      kBtnDa | kBtnNu) != kResDa)
        return;
    anpis::Result result;
    {
        // The inner block exists for its end: the progress window is hidden there, before the
        // switch opens a message box. Without the block it would stay up behind that box until the
        // function returned.
        Progress progress(anpis::kProgress);
        result = anpis::Export(AppContext::instance()->db(), request, folder);
    }
    switch (result.status) {
    case anpis::Status::Written:
        TErori::Mesaj(QString::fromLatin1(anpis::kDoneTitle), anpis::DoneText(id.sirues), kMsgInfo, kBtnOk);
        break;
    case anpis::Status::NoApplications:
        TErori::Mesaj(QString::fromLatin1(anpis::kErrorTitle), anpis::NoApplicationsText(), kMsgError,
                      kBtnOk);
        break;
    case anpis::Status::ZeroFirstAmount:
        TErori::Mesaj(QString::fromLatin1(anpis::kErrorTitle), anpis::ZeroFirstAmountText(), kMsgError,
                      kBtnOk);
        break;
    // Only this status shows result.message; the other three have fixed texts of their own.
    case anpis::Status::Failed:
        ShowFailure(anpis::kErrorTitle, QStringLiteral("XML-ul nu a fost creat: ") + result.message);
        break;
    }
}

void FormularulF2201ANAFXML1Click(const QString& monthLabel) {
    const AdminIdentity id = TForm4::instance()->identity();
    std::vector<f2201::Person> people;
    QString error;
    // The people are read before the folder is asked for, so an unreadable or empty month ends the
    // command without a useless choice.
    if (!f2201::ReadPeople(AppContext::instance()->db(), ExportWorkFolder(AppContext::instance()->tempFolder),
                           MonthCode(monthLabel), &people, &error)) {
        ShowFailure(f2201::kDoneTitle, QStringLiteral("Persoanele nu pot fi citite: ") + error);
        return;
    }
    if (people.empty()) {
        TErori::Mesaj(QString::fromLatin1(f2201::kEmptyTitle), f2201::NoPeopleText(), kMsgError, kBtnOk);
        return;
    }
    QString folder;
    if (!ChooseFolder(f2201::kFolderPrompt, &folder)) return;
    // The documents are built in memory first because their number decides which files in the
    // folder count as stale. Nothing is written until WriteDocuments.
    const std::vector<QByteArray> documents = f2201::BuildDocuments(people, folder, id.sirues, Seams::Now());
    const QStringList stale = f2201::StaleFiles(folder, int(documents.size()));
    // Refusing here does not cancel the export: the old files stay and the new ones are still
    // written. Only kResDa leads to the removal.
    if (!stale.isEmpty() && TErori::Mesaj(QString::fromLatin1(f2201::kDoneTitle), f2201::StaleQuestion(stale),
                                          kMsgWarning, kBtnDa | kBtnNu) == kResDa) {
        QStringList kept;
        // A file that cannot be removed does not stop the loop or the export. Its name is
        // collected, so that one warning lists all the files the user has to delete by hand.
        for (const QString& name : stale)
            if (!QFile::remove(QDir(folder).filePath(name))) kept << name;
        if (!kept.isEmpty())
            TErori::Mesaj(QString::fromLatin1(f2201::kDoneTitle),
                          QStringLiteral("\rNu am putut sterge: ") + kept.join(QStringLiteral(", ")) +
                              QStringLiteral("\rStergeti-le inainte de incarcare!"),
                          kMsgWarning, kBtnOk);
    }
    bool ok;
    {
        // The window is gone before either the failure or the success message is shown.
        Progress progress(f2201::kProgress);
        ok = f2201::WriteDocuments(folder, documents, nullptr, &error);
    }
    if (!ok) {
        ShowFailure(f2201::kDoneTitle, QStringLiteral("Fisierele nu au fost create: ") + error);
        return;
    }
    TErori::Mesaj(QString::fromLatin1(f2201::kDoneTitle), f2201::DoneText(), kMsgInfo, kBtnOk);
}

namespace {

// The values are matched to the fields of suppliers::Identity by position, so their order here
// must follow the order of the declaration.
suppliers::Identity SupplierIdentity(const QString& monthLabel) {
    const AdminIdentity id = TForm4::instance()->identity();
    return {id.judet, id.codjud, id.primaria, id.sirues, id.primar, id.intocmit, monthLabel};
}

// Steps 2 to 4 of both reports: the folder, the question about an existing output folder.
// The output folder itself is built beside the target and swapped in when whole.
bool ChooseOutputFolder(const char* prompt, const char* name, const char* title, QString* target) {
    // The target path is filled in as soon as a folder is chosen, even if the user then declines
    // to replace it, so the callers use it only after a true result.
    QString folder;
    if (!ChooseFolder(prompt, &folder)) return false;
    *target = QDir(folder).filePath(QLatin1String(name));
    // A target that does not exist needs no question and passes at once. Agreeing to replace it
    // deletes nothing here; the old folder is dealt with by the commit in BuildOutputFolder.
    return !QFileInfo::exists(*target) ||
           TErori::Mesaj(QString::fromLatin1(title), suppliers::ExistsQuestion(*target), kMsgWarning,
                         kBtnDa | kBtnNu) == kResDa;
}

// Builds the folder with `build`, then swaps it in; the messages of a failure. True when done.
bool BuildOutputFolder(const QString& target, const char* title,
                       const std::function<bool(const QString& path, QString* error)>& build) {
    reports::OutputFolder out(target);
    QString error;
    // The builder runs only if begin succeeded, and it gets out.path(), not the target. Both
    // report through the same error string, and a failure of either returns before commit.
    if (!out.begin(&error) || !build(out.path(), &error)) {
        // The callers open the progress window themselves, so each failure path here hides it
        // before its message. On success it stays up and the caller hides it.
        TContor::instance()->HideProgress();
        ShowFailure(title, QStringLiteral("Raportul nu a fost creat: ") + error);
        return false;
    }
    // Here the content was built but could not take the target's place, so the user gets a text
    // naming the target instead of the error string.
    if (!out.commit(&error)) {
        TContor::instance()->HideProgress();
        TErori::Mesaj(QString::fromLatin1(title), suppliers::NotReplacedText(target), kMsgError, kBtnOk);
        return false;
    }
    return true;
}

} // namespace

void RapFurnAJPISBClick(const QString& monthLabel) {
    QString target;
    if (!ChooseOutputFolder(suppliers::kAjpisFolderPrompt, suppliers::kAjpisFolder, suppliers::kAjpisTitle,
                            &target))
        return;
    // The window is driven by hand rather than through Progress, because BuildOutputFolder already
    // hides it when it fails.
    TContor* progress = TContor::instance();
    progress->Descr->setText(QString::fromLatin1(suppliers::kAjpisProgress));
    progress->ShowProgress();
    progress->Bar->setMaximum(3);
    if (!BuildOutputFolder(target, suppliers::kAjpisTitle, [&](const QString& path, QString* error) {
            // Capturing by reference is fine because BuildOutputFolder runs this function before
            // it returns. The path is the one handed over by the output folder.
            return suppliers::MakeAjpisFormat(
                AppContext::instance()->db(), SupplierIdentity(monthLabel),
                ExportWorkFolder(AppContext::instance()->tempFolder), path,
                [progress] { progress->StepProgress(); }, nullptr, error);
        }))
        return;
    progress->HideProgress();
    TErori::Mesaj(QString::fromLatin1(suppliers::kAjpisTitle), suppliers::DoneText(), kMsgInfo, kBtnOk);
    OpenDocumentOrSay(target, QString::fromLatin1(suppliers::kAjpisTitle));
}

void FormatEOnGazTgMures1Click(const QString& monthLabel) {
    QStringList names;
    std::vector<suppliers::Locality> localities;
    QString error;
    if (!suppliers::ReadEonChoices(AppContext::instance()->db(), AppContext::instance()->settingsFiles(),
                                   MonthCode(monthLabel), &names, &localities, &error)) {
        ShowFailure(suppliers::kEonTitle, QStringLiteral("Cererile nu pot fi citite: ") + error);
        return;
    }
    // Each name must be usable as a key, since the typed codes are later stored under PostalKey.
    // The first name with a problem ends the command before the selection window opens.
    for (const auto& l : localities) {
        const QString problem = suppliers::PostalKeyProblem(l.name);
        if (!problem.isEmpty()) {
            TErori::Mesaj(QString::fromLatin1(suppliers::kEonTitle),
                          QStringLiteral("\r") + problem +
                              QStringLiteral("\rCorectati localitatea in Cereri!"),
                          kMsgError, kBtnOk);
            return;
        }
    }
    TSelEON::Codes codes;
    for (const auto& l : localities)
        codes.emplace_back(l.name, l.code);
    QString supplier;
    if (!TSelEON::instance()->Execute(names, codes, &supplier)) return;
    suppliers::PostalCodes typed;
    // The pairs are matched by index: codes[i] was made from localities[i], so the window may
    // change the codes but must keep their order and number.
    for (size_t i = 0; i < codes.size(); ++i) {
        localities[i].code = codes[i].second;
        typed.insert(suppliers::PostalKey(codes[i].first), codes[i].second);
    }
    // The codes are saved before the folder is chosen, so cancelling that choice does not lose
    // what was typed.
    if (!suppliers::SavePostalCodes(AppContext::instance()->settingsFiles(), localities, &error)) {
        ShowFailure(suppliers::kEonTitle, QStringLiteral("Codurile postale nu au fost memorate: ") + error);
        return;
    }
    QString target;
    if (!ChooseOutputFolder(suppliers::kEonFolderPrompt, suppliers::kEonFolder, suppliers::kEonTitle,
                            &target))
        return;
    TContor* progress = TContor::instance();
    // The first file's caption is shown until the builder reports a file. The number it reports is
    // an index into EonFiles, so it must stay within that list.
    progress->Descr->setText(QString::fromLatin1(suppliers::EonFiles()[0].progress));
    progress->ShowProgress();
    if (!BuildOutputFolder(target, suppliers::kEonTitle, [&](const QString& path, QString* err) {
            return suppliers::MakeEonFormat(
                AppContext::instance()->db(), SupplierIdentity(monthLabel), supplier, typed,
                ExportWorkFolder(AppContext::instance()->tempFolder), path,
                [progress](int f) {
                    progress->Descr->setText(QString::fromLatin1(suppliers::EonFiles()[size_t(f)].progress));
                    // The builder keeps this thread busy, so the label is redrawn at once instead
                    // of waiting for the event loop.
                    progress->Descr->repaint();
                },
                nullptr, err);
        }))
        return;
    progress->HideProgress();
    TErori::Mesaj(QString::fromLatin1(suppliers::kEonDoneTitle), suppliers::DoneText(), kMsgInfo, kBtnOk);
    OpenDocumentOrSay(target, QString::fromLatin1(suppliers::kEonDoneTitle));
}
