// TTipStatF, "Selectare cereri": the locality, the letter range of names and the statement's period.
#include "TipStatU.h"

#include "AppContext.h"
#include "ComboRoutines.h"
#include "ErrorUnit.h"
#include "FieldBalloon.h"
#include "FormKeys.h"
#include "RunContext.h"
#include "Settings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Lets the user narrow a report to one locality and a range of first letters, and for the payment
// statement also type a period. Execute calls prepare to load the month's localities and to show
// or hide the period panel, then runs the dialog. BitBtn1Click checks the letters and uses the
// panel's state to decide whether a period must be stored. The caller reads selection() and
// period() after a true result. The dialog object is reused, so the letters stay as last set,
// while the locality goes back to the first entry.
const char* const kAllLocalities = "* toate localitatile *";
}

TTipStatF::TTipStatF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TipStatF"));
    setWindowTitle(QStringLiteral("Selectare cereri"));
    setModal(true);

    Localit = new QComboBox(this);
    Localit->setObjectName(QStringLiteral("Localit"));
    Localit->setMinimumWidth(300);
    Localit->setMaxVisibleItems(20);
    Lit1 = new QComboBox(this);
    Lit1->setObjectName(QStringLiteral("Lit1"));
    Lit2 = new QComboBox(this);
    Lit2->setObjectName(QStringLiteral("Lit2"));
    for (QComboBox* c : {Lit1, Lit2}) {
        // Both lists are filled from the same letters in the same order, which lets BitBtn1Click
        // compare their indexes.
        c->addItems(reports::SelectionLetters());
        c->setMaxVisibleItems(22);
        c->setMinimumWidth(64);
    }
    Lit1->setCurrentIndex(0);
    // Together with index 0 in Lit1 this makes the whole letter range the starting choice.
    Lit2->setCurrentIndex(Lit2->count() - 1);

    auto* where = new QGroupBox(QStringLiteral("Doar pentru beneficiarii din Localitatea:"), this);
    auto* whereLayout = new QVBoxLayout(where);
    whereLayout->addWidget(Localit);

    auto* names = new QGroupBox(QStringLiteral("Nume beneficiarii a caror nume incepe cu:"), this);
    auto* namesLayout = new QHBoxLayout(names);
    namesLayout->addWidget(new QLabel(QStringLiteral("incepand cu litera"), names));
    namesLayout->addWidget(Lit1);
    namesLayout->addSpacing(16);
    namesLayout->addWidget(new QLabel(QStringLiteral("terminand cu"), names));
    namesLayout->addWidget(Lit2);
    namesLayout->addStretch(1);

    Stat1 = new QGroupBox(QStringLiteral("Situatie pe luna"), this);
    Stat1->setObjectName(QStringLiteral("Stat1"));
    PerioadaS = new QLineEdit(Stat1);
    PerioadaS->setObjectName(QStringLiteral("PerioadaS"));
    PerioadaS->setMaxLength(60);
    PerioadaS->setPlaceholderText(QStringLiteral("de ex. Ianuarie 2022"));
    auto* statLayout = new QVBoxLayout(Stat1);
    statLayout->addWidget(PerioadaS);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("&Am ales"),
                              this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Renunt"),
                              this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setMinimumWidth(110);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addWidget(names);
    layout->addWidget(Stat1);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    FormKeys::install(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TTipStatF::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    Stat1->hide();
}

TTipStatF* TTipStatF::instance() {
    // One object serves both the payment statement and the treasury report, so letters chosen for
    // one appear again for the other.
    static TTipStatF* dialog = new TTipStatF;
    return dialog;
}

void TTipStatF::prepare(bool showPeriod, int monthCode, sql::Database* db) {
    // Without clearing, the localities of an earlier month would stay in the list of the reused
    // dialog.
    Localit->clear();
    // Must stay the first entry: selection() takes index 0 to mean no restriction by locality.
    Localit->addItem(QString::fromLatin1(kAllLocalities));
    // The condition keeps the rows of one month; monthCode is bound to ?1.
    FillComboDistinct(Localit, QStringLiteral("Cereri"), QStringLiteral("LUNACRT=?1"),
                      QStringLiteral("LOCALIT"), {monthCode}, db);
    Localit->setCurrentIndex(0);
    Stat1->setVisible(showPeriod);
    // The stored period is read only when the panel is shown; otherwise PerioadaS keeps its
    // earlier text, which BitBtn1Click then does not store.
    if (showPeriod) PerioadaS->setText(settings::StatementPeriod.read(RunSettingsFiles()));
    // The panel adds to the height the dialog needs, so the size is fitted after its visibility is
    // set.
    adjustSize();
}

bool TTipStatF::Execute(bool showPeriod, int monthCode, sql::Database* db) {
    prepare(showPeriod, monthCode, db);
    Localit->setFocus();
    return exec() == QDialog::Accepted;
}

reports::NameSelection TTipStatF::selection() const {
    reports::NameSelection s;
    // Index 0 is the entry for all localities and -1 means no choice; both leave the locality
    // empty.
    if (Localit->currentIndex() > 0) s.locality = Localit->currentText();
    s.fromLetter = Lit1->currentText();
    s.toLetter = Lit2->currentText();
    return s;
}

// The text is not trimmed. It belongs to the current run only if Execute was called with
// showPeriod true.
QString TTipStatF::period() const {
    return PerioadaS->text();
}

void TTipStatF::BitBtn1Click() {
    // Equal letters pass and select a single letter: indexes 2 and 2 are accepted, 3 and 2 are
    // refused.
    if (Lit1->currentIndex() > Lit2->currentIndex()) {
        ShowFieldProblem(QStringLiteral("Litera de sfarsit este inaintea literei de inceput!"), Lit2);
        return;
    }
    // isHidden() tells whether the panel itself was hidden. isVisible() would also be false while
    // the dialog is not on screen, for instance after prepare alone, and the period would be
    // skipped.
    if (!Stat1->isHidden()) {
        QString error;
        if (!settings::StatementPeriod.write(RunSettingsFiles(), PerioadaS->text(), &error)) {
            TErori::Mesaj(QStringLiteral("Selectare cereri"),
                          QStringLiteral("\rPerioada nu a putut fi memorata!\r") + error, kMsgError, kBtnOk);
            // The dialog stays open with the typed text, so the user can try again or cancel.
            return;
        }
    }
    // Comes after the isHidden() test, which depends on this state; the next prepare sets it
    // again.
    Stat1->hide();
    accept();
}
