// TEditPassF, the small "Schimbare parola" dialog that asks for a new account password.
#include "EditPassU.h"

#include "FieldBalloon.h"
#include "FormKeys.h"
#include "TextRoutines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditPassF::TEditPassF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EditPassF"));
    setWindowTitle(QStringLiteral("Schimbare parola"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Parola noua"), this);
    PassN = new QLineEdit(this);
    PassN->setObjectName(QStringLiteral("PassN"));
    PassN->setMaxLength(40);
    PassN->setMinimumWidth(260);
    MemoreazaB = new QPushButton(QStringLiteral("&Memoreaza"), this);
    MemoreazaB->setObjectName(QStringLiteral("MemoreazaB"));
    MemoreazaB->setAutoDefault(false);
    RenuntB = new QPushButton(QStringLiteral("&Renunt"), this);
    RenuntB->setObjectName(QStringLiteral("RenuntB"));
    RenuntB->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MemoreazaB);
    buttons->addWidget(RenuntB);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);
    layout->addWidget(Label1);
    layout->addWidget(PassN);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());

    // Letters become capitals as they are typed, the caret staying where it was.
    connect(PassN, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int caret = PassN->cursorPosition();
            PassN->setText(upper);
            PassN->setCursorPosition(caret);
        }
    });
    connect(MemoreazaB, &QPushButton::clicked, this, &TEditPassF::MemoreazaBClick);
    connect(RenuntB, &QPushButton::clicked, this, &QDialog::reject);
    FormKeys::install(this);
}

TEditPassF* TEditPassF::instance() {
    static TEditPassF* form = new TEditPassF;
    return form;
}

void TEditPassF::MemoreazaBClick() {
    PassN->setText(CleanText(PassN->text()));
    if (PassN->text().isEmpty()) {
        ShowFieldProblem(QStringLiteral("Nu ati scris nicio parola!"), PassN);
        return;
    }
    accept();
}

bool TEditPassF::Execute() {
    PassN->clear();
    PassN->setFocus();
    return exec() == QDialog::Accepted && !PassN->text().isEmpty();
}
