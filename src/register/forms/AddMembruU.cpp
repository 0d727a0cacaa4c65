// TAddMembru: the member dialog with its checks and the search for the CNP among the month's members.
#include "AddMembruU.h"

#include "EditorDialogs.h"
#include "Members.h"
#include "RegisterUi.h"

#include "AppContext.h"
#include "CNPEdit.h"
#include "FormKeys.h"
#include "NumarF.h"
#include "TextRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TAddMembru::TAddMembru(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddMembru"));
    setWindowTitle(QStringLiteral("Adauga membru"));
    setModal(true);

    auto* box = new QGroupBox(QStringLiteral("Membru al familiei"), this);
    Titular = new QLineEdit(box);
    Titular->setObjectName(QStringLiteral("Titular"));
    Titular->setMaxLength(32);
    ForceUpperCase(Titular);
    Titular->installEventFilter(this);
    CNP = new TCNPEdit(box);
    CNP->setObjectName(QStringLiteral("CNP"));
    CNP->setAcceptGol(false);
    Venit = new TNumericF(box);
    Venit->setObjectName(QStringLiteral("Venit"));
    Venit->setMaskInt(7);
    Venit->setMaskZec(2);
    Venit->setMaxLength(10);
    Calitate = new QComboBox(box);
    Calitate->setObjectName(QStringLiteral("Calitate"));
    Calitate->addItems(MemberRoles());
    Goleste = new QCheckBox(QStringLiteral("Goleste casutele"), this);
    Goleste->setObjectName(QStringLiteral("Goleste"));
    Goleste->setToolTip(QStringLiteral("Cand este bifata, fiecare membru nou porneste cu casutele goale"));

    const int digits = fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 16;
    Titular->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("W")) * 24);
    CNP->setFixedWidth(digits);
    Venit->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000.00")) + 16);
    Calitate->setMinimumWidth(digits);

    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Nume si prenume"), Titular);
    form->addRow(QStringLiteral("C.N.P."), CNP);
    form->addRow(QStringLiteral("Venit lunar (lei)"), Venit);
    form->addRow(QStringLiteral("Calitate"), Calitate);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Memoreaza"),
                              this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Inchide"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setMinimumWidth(104);
        b->setAutoDefault(false);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Goleste);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(box);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());

    setTabOrder(Titular, CNP);
    setTabOrder(CNP, Venit);
    setTabOrder(Venit, Calitate);
    setTabOrder(Calitate, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Goleste);

    FormKeys::install(this)->setEnterPresses(Calitate, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TAddMembru::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Goleste, &QCheckBox::clicked, this, &TAddMembru::GolesteClick);
}

bool TAddMembru::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Titular && event->type() == QEvent::FocusIn && caretAfterPrefill_) {
        caretAfterPrefill_ = false;
        static_cast<QObject*>(Titular)->event(event); // the edit's own focus handling first
        Titular->deselect();
        Titular->end(false);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAddMembru::clearFields() {
    Titular->clear();
    CNP->clear();
    Venit->clear();
    Calitate->setCurrentIndex(0);
}

void TAddMembru::GolesteClick() {
    if (Goleste->isChecked()) clearFields();
}

bool TAddMembru::Execute(const QString& caption, qint64 nrom, int monthCode) {
    setWindowTitle(caption);
    nrom_ = nrom;
    monthCode_ = monthCode;
    if (nrom == 0 && Goleste->isChecked()) clearFields();
    BitBtn1->setEnabled(true);
    Titular->setFocus();
    // A dialog that is shown gives its focus field a Tab focus, which selects the whole text: the
    // prefilled family name would go at the first key. The caret goes after it instead.
    caretAfterPrefill_ = nrom == 0;
    Titular->deselect();
    Titular->end(false);
    return EditorModal::run(this) == QDialog::Accepted;
}

void TAddMembru::BitBtn1Click() {
    Venit->setText(MoneyText(Money::fromDouble(Venit->Value())));
    Titular->setText(CleanText(Titular->text()));
    if (Titular->text().isEmpty()) {
        ui::FieldProblem(QStringLiteral("Lipseste numele omului!"), Titular);
        return;
    }
    if (!CNP->Corect()) {
        ui::FieldProblem(QStringLiteral("CNP aiurit!"), CNP);
        return;
    }
    AppContext* ctx = AppContext::instance();
    if (ctx) {
        BitBtn1->setEnabled(false);
        QString error;
        const auto duplicate = FindMemberDuplicate(ctx->db(), monthCode_, CNP->text(), nrom_, &error);
        BitBtn1->setEnabled(true);
        // A search that failed proves nothing: the member is not let through unchecked.
        if (!error.isEmpty()) {
            ui::ShowError(windowTitle(),
                          QStringLiteral("\rCNP-ul nu s-a putut cauta la membrii lunii.\r") + error);
            return;
        }
        if (duplicate) {
            ui::FieldProblem(MemberDuplicateText(*duplicate), CNP);
            return;
        }
    }
    accept();
}
