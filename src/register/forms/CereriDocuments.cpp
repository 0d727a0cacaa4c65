// TCereriF's documents: the decisions menu, the collective decision, referrals, forms and inquiries.
#include "CereriU.h"
#include "RunContext.h"

#include "DocumentDialogs.h"
#include "DocumentOpener.h"
#include "ErrorUnit.h"
#include "NumericEdit.h"
#include "RegisterUi.h"
#include "Seams.h"

#include "AppContext.h"
#include "FileRoutines.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

void OpenResult(const QString& path) {
    OpenDocumentOrSay(path, QStringLiteral("Deschidere document"));
}

void ShowFailure(const DocumentResult& r) {
    if (!r.ok && !r.message.isEmpty()) ui::ShowError(r.title, r.message);
}

} // namespace

void TCereriF::connectDocuments() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (DecisionKind kind :
         {DecisionKind::Award, DecisionKind::Change, DecisionKind::Ending, DecisionKind::Rejection})
        PopupMenu1->addAction(QLatin1String(DecisionInfo(kind).menuText), this,
                              [this, kind] { ListDisp(kind); });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Dispozitie Unica de Stabilire"), this,
                          [this] { ListeazaDispCum(); });
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addAction(QStringLiteral("Anexa 1"), this,
                          [this] { ListCereBClick(ApplicationDocument::Complete); });
    PopupMenu2->addAction(QStringLiteral("Anexa 2 - Forma prescurtata"), this,
                          [this] { ListCereBClick(ApplicationDocument::Short); });
    const auto popUnder = [](QPushButton* button, QMenu* menu) {
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    };
    connect(DispAp, &QPushButton::clicked, this, [=, this] { popUnder(DispAp, PopupMenu1); });
    connect(ListCerere, &QPushButton::clicked, this, [=, this] { popUnder(ListCerere, PopupMenu2); });
    connect(BitBtn10, &QPushButton::clicked, this, &TCereriF::BitBtn10Click);
    connect(AnchAdd, &QPushButton::clicked, this, [this] { ListCereBClick(ApplicationDocument::Inquiry); });
    connect(AnchShow, &QPushButton::clicked, this, &TCereriF::AnchShowClick);
    connect(AnchDel, &QPushButton::clicked, this, &TCereriF::AnchDelClick);
    DispAp->setToolTip(QStringLiteral("Dispozitiile lunii de lucru, dupa numar, sau Dispozitia Unica"));
    BitBtn10->setToolTip(QStringLiteral("Referatele cererilor aprobate, dupa numarul cererii"));
    ListCerere->setToolTip(
        QStringLiteral("Cererea completata a solicitantului ales (se pastreaza si se poate edita)"));
    AnchAdd->setToolTip(QStringLiteral("Ancheta sociala a solicitantului ales (se face o singura data)"));
    AnchShow->setToolTip(QStringLiteral("Deschide ancheta sociala a solicitantului ales"));
    AnchDel->setToolTip(QStringLiteral("Sterge ancheta sociala a solicitantului ales"));
}

TListDispF* TCereriF::listDisp() {
    if (!listDisp_) listDisp_ = new TListDispF(this);
    return listDisp_;
}

TAlegeNrDisp* TCereriF::alegeNrDisp() {
    if (!alegeNrDisp_) alegeNrDisp_ = new TAlegeNrDisp(this);
    return alegeNrDisp_;
}

TAlegeCere* TCereriF::alegeCere() {
    if (!alegeCere_) alegeCere_ = new TAlegeCere(this);
    return alegeCere_;
}

void TCereriF::ListDisp(DecisionKind kind) {
    AppContext* ctx = AppContext::instance();
    if (!ctx || !listDisp()->Ask()) return;
    DecisionRequest req;
    req.kind = kind;
    req.monthCode = monthCode();
    req.first = listDisp_->Disp0->Value().wholeLei();
    req.last = listDisp_->Disp1->Value().wholeLei();
    req.aidFrom = listDisp_->DataA->date();
    const DocumentResult r =
        ListDecisions(ctx->db(), ctx->dataFolder, LoadAdminIdentity(ctx->settingsFiles()), req,
                      ctx->tempFolder + QStringLiteral("/Dispozitie"));
    QApplication::processEvents();
    if (!r.ok) return ShowFailure(r);
    OpenResult(r.path);
}

void TCereriF::ListeazaDispCum() {
    AppContext* ctx = AppContext::instance();
    if (!ctx || !alegeNrDisp()->Ask(monthCode())) return;
    CollectiveRequest req;
    req.monthCode = monthCode();
    req.number = QString::number(alegeNrDisp_->NrDisp->Value().wholeLei());
    req.start = alegeNrDisp_->Data0->date();
    req.period = alegeNrDisp_->Perioada->text();
    req.paymentDate = alegeNrDisp_->DataPlatii->text();
    req.court = alegeNrDisp_->Tribunal->text();
    req.locality = alegeNrDisp_->Localit->currentText();
    const QString dest = WorkFileName(RunTempFolder(), QStringLiteral("XLSTmp"), QStringLiteral(".xls"));
    if (dest.isEmpty())
        return ui::ShowError(QStringLiteral("Listare Dispozitie Unica"),
                             QStringLiteral("\rNu pot scrie pe harddisk!"));
    const DocumentResult r = ListCollectiveDecision(ctx->db(), ctx->dataFolder,
                                                    LoadAdminIdentity(ctx->settingsFiles()), req, dest);
    QApplication::processEvents();
    if (!r.ok) return ShowFailure(r);
    OpenResult(r.path);
}

void TCereriF::BitBtn10Click() {
    AppContext* ctx = AppContext::instance();
    if (!ctx || !alegeCere()->Ask()) return;
    ReferralRequest req;
    req.monthCode = monthCode();
    req.first = alegeCere_->Cere0->Value().wholeLei();
    req.last = alegeCere_->Cere1->Value().wholeLei();
    req.newNumbers = alegeCere_->NumNoua->isChecked();
    req.firstNumber = alegeCere_->Nr0->Value().wholeLei();
    req.today = Seams::Today();
    const QString dest = WorkFileName(RunTempFolder(), QStringLiteral("Referat"), QStringLiteral(".rtf"));
    if (dest.isEmpty())
        return ui::ShowError(QStringLiteral("Listare Referate"), QStringLiteral("Nu pot scrie pe harddisk!"));
    const DocumentResult r =
        ListReferrals(ctx->db(), ctx->dataFolder, LoadAdminIdentity(ctx->settingsFiles()), req, dest);
    QApplication::processEvents();
    if (!r.ok) return ShowFailure(r);
    OpenResult(r.path);
}

void TCereriF::ListCereBClick(ApplicationDocument which) {
    AppContext* ctx = AppContext::instance();
    const qint64 nrcrt = currentNrcrt();
    if (!ctx || nrcrt <= 0) return;
    const ApplicationDocumentResult r = MakeApplicationDocument(
        ctx->db(), ctx->dataFolder, LoadAdminIdentity(ctx->settingsFiles()), which, nrcrt, Seams::Today(),
        [](const QString& text) {
            TErori::Mesaj(QStringLiteral("Cerere/Ancheta"), text, kMsgWarning, kBtnOk);
        });
    if (!r.ok) return ui::ShowError(QStringLiteral("Cerere/Ancheta"), r.message);
    OpenResult(r.path);
}

void TCereriF::AnchShowClick() {
    AppContext* ctx = AppContext::instance();
    const qint64 nrcrt = currentNrcrt();
    if (!ctx || nrcrt <= 0) return;
    const QString path = ApplicationDocumentPath(ctx->dataFolder, ApplicationDocument::Inquiry, nrcrt);
    if (!QFileInfo::exists(path))
        return ui::ShowError(
            QStringLiteral("Arata Ancheta"),
            QStringLiteral("\rLa aceasta Cerere, nu aveti Ancheta!\rApasati mai intai butonul Adauga!"));
    OpenResult(path);
}

void TCereriF::AnchDelClick() {
    AppContext* ctx = AppContext::instance();
    const qint64 nrcrt = currentNrcrt();
    if (!ctx || nrcrt <= 0) return;
    const QString path = ApplicationDocumentPath(ctx->dataFolder, ApplicationDocument::Inquiry, nrcrt);
    const QString title = QStringLiteral("Stergere Ancheta");
    if (!QFileInfo::exists(path))
        return ui::ShowError(title, QStringLiteral("\rLa aceasta Cerere nu aveti Ancheta!"));
    if (TErori::Mesaj(title, QStringLiteral("Vreti sa stergeti ancheta?"), kMsgConfirm, kBtnDa | kBtnNu) !=
        kResDa)
        return;
    if (DeleteInquiry(ctx->dataFolder, nrcrt) == InquiryDeletion::InUse)
        ui::ShowError(title, QStringLiteral("Ancheta este deschisa! N-o pot sterge!"));
}
