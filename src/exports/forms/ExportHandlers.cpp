// The export commands' dialogue: folder, questions, progress window and messages around the builders of
// src/exports.
#include "ExportHandlers.h"

#include "AnpisXml.h"
#include "AppContext.h"
#include "Entitlement.h"
#include "ErrorUnit.h"
#include "ExportWork.h"
#include "F2201Xml.h"
#include "FolderPicker.h"
#include "Months.h"
#include "Seams.h"
#include "Unit4.h"
#include "Unit7.h"
#include "sql/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace {

// The folder last chosen in this run, offered again by the next folder choice.
QString& lastFolder() {
    static QString folder;
    return folder;
}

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
    if (request.firstAmount == 0) {
        TErori::Mesaj(QString::fromLatin1(anpis::kErrorTitle), anpis::ZeroFirstAmountText(), kMsgError,
                      kBtnOk);
        return;
    }
    QString folder;
    if (!ChooseFolder(anpis::kFolderPrompt, &folder)) return;
    if (QFileInfo::exists(QDir(folder).filePath(anpis::FileNameFor(id.sirues))) &&
        TErori::Mesaj(QString::fromLatin1(anpis::kAskTitle), anpis::ExistsQuestion(id.sirues), kMsgWarning,
                      kBtnDa | kBtnNu) != kResDa)
        return;
    anpis::Result result;
    {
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
    case anpis::Status::Failed:
        ShowFailure(anpis::kErrorTitle, QStringLiteral("XML-ul nu a fost creat: ") + result.message);
        break;
    }
}

void FormularulF2201ANAFXML1Click(const QString& monthLabel) {
    const AdminIdentity id = TForm4::instance()->identity();
    std::vector<f2201::Person> people;
    QString error;
    if (!f2201::ReadPeople(AppContext::instance()->db(), ExportWorkFolder(), MonthCode(monthLabel), &people,
                           &error)) {
        ShowFailure(f2201::kDoneTitle, QStringLiteral("Persoanele nu pot fi citite: ") + error);
        return;
    }
    if (people.empty()) {
        TErori::Mesaj(QString::fromLatin1(f2201::kEmptyTitle), f2201::NoPeopleText(), kMsgError, kBtnOk);
        return;
    }
    QString folder;
    if (!ChooseFolder(f2201::kFolderPrompt, &folder)) return;
    const std::vector<QByteArray> documents = f2201::BuildDocuments(people, folder, id.sirues, Seams::Now());
    const QStringList stale = f2201::StaleFiles(folder, int(documents.size()));
    if (!stale.isEmpty() && TErori::Mesaj(QString::fromLatin1(f2201::kDoneTitle), f2201::StaleQuestion(stale),
                                          kMsgWarning, kBtnDa | kBtnNu) == kResDa) {
        QStringList kept;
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
        Progress progress(f2201::kProgress);
        ok = f2201::WriteDocuments(folder, documents, nullptr, &error);
    }
    if (!ok) {
        ShowFailure(f2201::kDoneTitle, QStringLiteral("Fisierele nu au fost create: ") + error);
        return;
    }
    TErori::Mesaj(QString::fromLatin1(f2201::kDoneTitle), f2201::DoneText(), kMsgInfo, kBtnOk);
}
