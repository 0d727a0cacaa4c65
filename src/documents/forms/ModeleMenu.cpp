// The template menu of the administration form and the display of the law documents.
#include "ModeleMenu.h"
#include "RunContext.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

#include "AppContext.h"
#include "DocumentOpener.h"
#include "ErrorUnit.h"
#include "FileInUse.h"
#include "FileRoutines.h"
#include "RTFReplace.h"
#include "Resources.h"
#include "Seams.h"
#include "TemplateStore.h"

namespace {

QString dataFolder() {
    const AppContext* ctx = AppContext::instance();
    return ctx ? ctx->dataFolder : QString();
}

QString programFolder() {
    const AppContext* ctx = AppContext::instance();
    return ctx ? ctx->programFolder : QString();
}

void addEntries(QMenu* menu, const EditableTemplate& model, QWidget* parent) {
    QAction* edit = menu->addAction(QStringLiteral("Modifica modelul"));
    QAction* redo = menu->addAction(QStringLiteral("Refa modelul initial"));
    edit->setObjectName(QStringLiteral("EditModele"));
    redo->setObjectName(QStringLiteral("RefaModele"));
    QObject::connect(edit, &QAction::triggered, parent, [model] { EditModele(model); });
    QObject::connect(redo, &QAction::triggered, parent, [model] { RefaModele(model); });
}

} // namespace

void FillModeleMenu(QMenu* menu, QWidget* parent) {
    QMenu* cerere = nullptr;
    for (const EditableTemplate& model : EditableTemplates()) {
        QMenu* entry = nullptr;
        if (!model.menuGroup.isEmpty()) {
            if (!cerere) cerere = menu->addMenu(model.menuGroup);
            entry = cerere->addMenu(model.menuText);
        } else {
            entry = menu->addMenu(model.menuText);
        }
        entry->setToolTip(model.file);
        addEntries(entry, model, parent);
    }
}

QPushButton* MakeModeleButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Modifica modele de listare"), parent);
    button->setObjectName(QStringLiteral("ModeleB"));
    button->setToolTip(QStringLiteral("Modificati sau refaceti modelele documentelor listate."));
    auto* pop = new QMenu(button);
    pop->setObjectName(QStringLiteral("Pop1"));
    FillModeleMenu(pop, button);
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, pop] { pop->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    return button;
}

void EditModele(const EditableTemplate& model) {
    TErori::Mesaj(QStringLiteral("Modificare formulare"),
                  QStringLiteral("Dupa modificare, apasati SAVE!\rNu modificati textul dintre "
                                 "parantezele patrate!\rParantezele patrate vor fi inlocuite cu "
                                 "valori la listare!"),
                  kMsgWarning, kBtnOk);
    const QString folder = dataFolder();
    // A template deleted by hand comes back before it is opened; whether this one is there
    // afterwards is what counts, whatever the other files did.
    (void)ExtractMissingFiles(programFolder(), folder);
    const QString path = FileInFolder(folder, model.file);
    if (!QFileInfo::exists(path)) {
        TErori::Mesaj(QStringLiteral("Modificare formulare"),
                      QStringLiteral("\rModelul ") + model.file +
                          QStringLiteral(" lipseste si nu a putut fi refacut!"),
                      kMsgError, kBtnOk);
        return;
    }
    OpenDocumentOrSay(path, QStringLiteral("Modificare formulare"));
}

void RefaModele(const EditableTemplate& model) {
    if (TErori::Mesaj(QStringLiteral("Refacere model"),
                      QStringLiteral("Doriti readucerea modelului de ") + model.description +
                          QStringLiteral(" la forma initiala?\r( Acesta trebuie sa fie inchis! )"),
                      kMsgConfirm, kBtnDa | kBtnNu) != kResDa)
        return;
    switch (RestoreTemplate(programFolder(), dataFolder(), model.file)) {
    case RestoreResult::InUse:
        TErori::Mesaj(QStringLiteral("Initializare model"),
                      QStringLiteral("\rModelul de ") + model.description +
                          QStringLiteral(" este deschis!\rInchideti-l si mai incercati odata!"),
                      kMsgError, kBtnOk);
        return;
    case RestoreResult::NotWritten:
        TErori::Mesaj(QStringLiteral("Initializare model"),
                      QStringLiteral("\rModelul de ") + model.description +
                          QStringLiteral(" nu a putut fi scris in directorul de date!\r") + dataFolder(),
                      kMsgError, kBtnOk);
        return;
    case RestoreResult::Restored:
        break;
    }
    TErori::Mesaj(QStringLiteral("Refacere Model"),
                  QStringLiteral("\rModelul de ") + model.description + QStringLiteral(" a fost refacut!"),
                  kMsgInfo, kBtnOk);
}

QString OfficialPdfPath(const QString& key) {
    const QString k = key.toUpper();
    const QString name = k == QLatin1String("L226")        ? QStringLiteral("L226.pdf")
                         : k == QLatin1String("HG1073")    ? QStringLiteral("HG1073.pdf")
                         : k == QLatin1String("CEREREPDF") ? QStringLiteral("Cerere.pdf")
                                                           : QString();
    if (name.isEmpty() || dataFolder().isEmpty()) return {};
    const QString path = FileInFolder(dataFolder(), name);
    return QFileInfo(path).isFile() ? path : QString();
}

void ShowPDF(const QString& key) {
    QString path = OfficialPdfPath(key);
    if (path.isEmpty()) {
        InitTemplateResources();
        path = WorkFileName(RunTempFolder(), QStringLiteral("Lege"), QStringLiteral(".pdf"));
        if (path.isEmpty() || !WriteResourceFile(key, QStringLiteral("Lege"), path)) {
            TErori::Mesaj(QStringLiteral("Legislatie"),
                          QStringLiteral("\rNu pot scrie documentul in directorul temporar!"), kMsgError,
                          kBtnOk);
            return;
        }
    }
    QApplication::processEvents();
    if (!Seams::OpenDocument(path))
        TErori::Mesaj(QStringLiteral("Legislatie"),
                      QStringLiteral("\rNu exista un program pentru afisarea fisierelor PDF!\r") + path,
                      kMsgWarning, kBtnOk);
}

void InstallRtfDocumentOpener() {
    TRTFReplace::setOpener(
        [](const QString& path) { return OpenDocumentOrSay(path, QStringLiteral("Deschidere document")); });
}
