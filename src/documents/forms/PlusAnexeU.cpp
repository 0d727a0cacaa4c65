// TPlusAnexe: the list of annexes to add, its checks, and the summed copy of the first one shown.
#include "PlusAnexeU.h"
#include "RunContext.h"

#include "AnnexSum.h"
#include "DocumentOpener.h"
#include "ErrorUnit.h"
#include "FileRoutines.h"
#include "FormKeys.h"
#include "Seams.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TPlusAnexe::TPlusAnexe(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PlusAnexe"));
    setWindowTitle(QStringLiteral("Adunare Anexe"));
    setModal(true);
    auto* heading = new QLabel(QStringLiteral("Adunam mai multe Anexe in una singura"), this);
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    heading->setFont(big);
    AnexaL = new QLabel(this);
    AnexaL->setObjectName(QStringLiteral("AnexaL"));
    QFont bold = AnexaL->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    AnexaL->setFont(bold);
    AnexaL->setAlignment(Qt::AlignCenter);

    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel1"));
    auto* caption = new QLabel(QStringLiteral("Lista Anexelor de adunat"), Panel);
    Memo1 = new QPlainTextEdit(Panel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setMinimumSize(560, 180);
    const auto button = [this](QWidget* parent, const char* name, const QString& text,
                               QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), text, parent);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    AddAnxB = button(Panel, "AddAnxB", QStringLiteral("Adauga Anexa"), QStyle::SP_FileDialogNewFolder);
    EmptyB = button(Panel, "EmptyB", QStringLiteral("Goleste Lista"), QStyle::SP_DialogResetButton);
    AdunaB = button(this, "AdunaB", QStringLiteral("Aduna Anexele"), QStyle::SP_DialogApplyButton);
    auto* panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(caption);
    panelLayout->addWidget(Memo1, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(AddAnxB);
    listButtons->addWidget(EmptyB);
    listButtons->addStretch(1);
    panelLayout->addLayout(listButtons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addWidget(heading);
    layout->addWidget(AnexaL);
    layout->addWidget(Panel, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(AdunaB);
    layout->addLayout(bottom);

    FormKeys::install(this);
    connect(AddAnxB, &QPushButton::clicked, this, &TPlusAnexe::AddAnxBClick);
    connect(EmptyB, &QPushButton::clicked, this, &TPlusAnexe::EmptyBClick);
    connect(AdunaB, &QPushButton::clicked, this, &TPlusAnexe::AdunaBClick);
}

TPlusAnexe* TPlusAnexe::instance() {
    static TPlusAnexe* dialog = new TPlusAnexe;
    return dialog;
}

void TPlusAnexe::prepare(int annex) {
    annex_ = annex;
    AnexaL->setText(QStringLiteral("ANEXA %1").arg(annex));
    EmptyBClick();
}

void TPlusAnexe::ShowFor(int annex) {
    prepare(annex);
    exec();
}

void TPlusAnexe::showList() {
    QStringList shown;
    for (const QString& f : files_)
        shown << QDir::toNativeSeparators(f);
    Memo1->setPlainText(shown.join(u'\n'));
    AdunaB->setEnabled(files_.size() > 1);
}

void TPlusAnexe::EmptyBClick() {
    files_.clear();
    Panel->setEnabled(true);
    showList();
}

void TPlusAnexe::AddAnxBClick() {
    const QString path = Seams::GetOpenFileName(
        this, QStringLiteral("Alege o Anexa"), files_.isEmpty() ? QString() : QFileInfo(files_.last()).path(),
        QStringLiteral("Anexa Excel (*.xls)"));
    if (path.isEmpty()) return;
    const QString problem = AnnexAddProblem(files_, path, annex_);
    if (!problem.isEmpty()) {
        TErori::Mesaj(QStringLiteral("Adaugare ") + AnexaL->text(), problem, kMsgError, kBtnOk);
        return;
    }
    files_ << path;
    showList();
}

void TPlusAnexe::AdunaBClick() {
    if (files_.size() < 2) return;
    Panel->setEnabled(false);
    AdunaB->setEnabled(false);
    const QString dest =
        WorkFileName(RunTempFolder(), QStringLiteral("Anexa%1").arg(annex_), QStringLiteral(".xls"));
    QString error;
    if (dest.isEmpty())
        error = QStringLiteral("Nu gasesc un nume liber pentru fisierul de lucru.");
    else if (SumAnnexes(files_, dest, &error))
        OpenDocumentOrSay(dest, QStringLiteral("Adunare Anexe"));
    if (!error.isEmpty()) TErori::Mesaj(QStringLiteral("Adunare Anexe"), u'\r' + error, kMsgError, kBtnOk);
    Panel->setEnabled(true);
    AdunaB->setEnabled(files_.size() > 1);
}
