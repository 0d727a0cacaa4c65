// TRTrez, "Raport trezorerie": the transfer date, the selection and the folder of the treasury report.
#include "RapTrezU.h"

#include "ErrorUnit.h"
#include "FolderPicker.h"
#include "FormKeys.h"
#include "Seams.h"
#include "TipStatU.h"
#include "TreasuryReport.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Gathers the choices for the treasury report and lets them out only once the whole chain of
// questions is answered. Execute goes through prepare, which keeps the month code and resets the
// date, and then runs the dialog modally. BitBtn4Click uses that month for the selection dialog,
// then asks for the folder and, if the target exists, whether to replace it. A refusal at a step
// leaves this dialog open; after the last step the results are stored and accept ends Execute with
// true. The getters are meant to be read after that.
TRTrez::TRTrez(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RTrez"));
    setWindowTitle(QStringLiteral("Raport trezorerie"));
    setModal(true);

    auto* heading = new QLabel(QStringLiteral("Raport Trezorerie - Suplimente Lemne"), this);
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    heading->setFont(big);

    Suplim = new QLabel(reports::TreasuryAidText(), this);
    Suplim->setObjectName(QStringLiteral("Suplim"));
    Suplim2 = new QLabel(reports::TreasuryLawText(), this);
    Suplim2->setObjectName(QStringLiteral("Suplim2"));
    QFont bold = Suplim->font();
    bold.setBold(true);
    Suplim->setFont(bold);
    auto* aid = new QFrame(this);
    aid->setFrameShape(QFrame::StyledPanel);
    auto* aidLayout = new QVBoxLayout(aid);
    aidLayout->addWidget(Suplim);
    aidLayout->addWidget(Suplim2);

    DataVirarii = new QDateEdit(this);
    DataVirarii->setObjectName(QStringLiteral("DataVirarii"));
    DataVirarii->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DataVirarii->setCalendarPopup(true);
    DataVirarii->setMinimumWidth(130);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Data virarii"), DataVirarii);

    BitBtn4 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                              QStringLiteral("Creaza Raport"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setDefault(true);
    CancelBut =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Renunt"), this);
    CancelBut->setObjectName(QStringLiteral("CancelBut"));
    for (QPushButton* b : {BitBtn4, CancelBut})
        b->setMinimumWidth(120);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn4);
    buttons->addWidget(CancelBut);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(aid);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    FormKeys::install(this);
    connect(BitBtn4, &QPushButton::clicked, this, &TRTrez::BitBtn4Click);
    connect(CancelBut, &QPushButton::clicked, this, &QDialog::reject);
}

TRTrez* TRTrez::instance() {
    // Has no parent and is not deleted here, so selection_ and folder_ last from one run to the
    // next. The first call needs a QApplication, as for a widget in general.
    static TRTrez* dialog = new TRTrez;
    return dialog;
}

void TRTrez::prepare(int monthCode) {
    // Kept in the object because BitBtn4Click runs later from a button signal, which carries no
    // month.
    monthCode_ = monthCode;
    // The date starts again at today on each run, while folder_ keeps the last accepted folder.
    DataVirarii->setDate(Seams::Today());
    adjustSize();
}

bool TRTrez::Execute(int monthCode) {
    prepare(monthCode);
    DataVirarii->setFocus();
    return exec() == QDialog::Accepted;
}

QDate TRTrez::transferDate() const {
    return DataVirarii->date();
}

QString TRTrez::outputFolder() const {
    // Without this case an empty folder_ would give a path below the current directory, since QDir
    // takes an empty path as that one.
    return folder_.isEmpty() ? QString()
                             : QDir(folder_).filePath(QString::fromLatin1(reports::kTreasuryFolder));
}

void TRTrez::BitBtn4Click() {
    TTipStatF* choice = TTipStatF::instance();
    // The false hides the period panel. Cancelling the selection returns without accept, so this
    // dialog stays up.
    if (!choice->Execute(false, monthCode_)) return;
    // A working copy: if the picker or the question below is refused, folder_ still holds the last
    // accepted folder.
    QString folder = folder_;
    if (!PickFolder(QStringLiteral("Unde punem Raportarea?"), folder, this)) return;
    const QString o = QDir(folder).filePath(QString::fromLatin1(reports::kTreasuryFolder));
    // The question appears only when the target exists. Nothing is removed here; an answer other
    // than Da just returns to the dialog.
    if (QFileInfo::exists(o) && TErori::Mesaj(QStringLiteral("Raport Trezorerie"),
                                              QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(o) +
                                                  QStringLiteral(" exista!\rIl inlocuim?"),
                                              kMsgWarning, kBtnDa | kBtnNu) != kResDa)
        return;
    // Selection and folder change together, after the last step that can stop, so they come from
    // the same accepted run.
    selection_ = choice->selection();
    folder_ = folder;
    accept();
}
