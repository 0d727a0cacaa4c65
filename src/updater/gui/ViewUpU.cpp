// TViewUp: a stay-on-top dialog; accept downloads the package, decline or Esc leaves it.
#include "ViewUpU.h"

#include "UpdateCheck.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the dialog that shows the new and installed versions with the change notes, and asks
// whether to update. The buttons end it through accept and reject, so the caller reads the answer
// from the result of exec(). The constructor leaves the versions and notes empty; setVersions must
// fill them before the dialog is shown.
TViewUp::TViewUp(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Termiva"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* versions = new QGridLayout;
    QFont bold = font();
    bold.setBold(true);
    NewVersion = new QLabel(this);
    NewVersion->setFont(bold);
    OldVersion = new QLabel(this);
    versions->addWidget(new QLabel(QStringLiteral("A aparut versiunea"), this), 0, 0);
    versions->addWidget(NewVersion, 0, 1);
    versions->addWidget(new QLabel(QStringLiteral("Versiunea dumneavoastra :"), this), 1, 0);
    versions->addWidget(OldVersion, 1, 1);
    // The empty third column takes the spare width and keeps the versions next to their captions.
    versions->setColumnStretch(2, 1);
    layout->addLayout(versions);
    layout->addWidget(new QLabel(QStringLiteral("Modificari aduse programului:"), this));
    Notes = new QListWidget(this);
    // The notes are for reading only: no selection, and keyboard focus stays with the buttons.
    Notes->setSelectionMode(QAbstractItemView::NoSelection);
    Notes->setFocusPolicy(Qt::NoFocus);
    Notes->setWordWrap(true);
    layout->addWidget(Notes, 1);
    auto* buttons = new QHBoxLayout;
    AcceptB = new QPushButton(QStringLiteral("&Actualizeaza programul"), this);
    DeclineB = new QPushButton(QStringLiteral("&Nu ma intereseaza"), this);
    // Enter accepts the update.
    AcceptB->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(AcceptB);
    buttons->addWidget(DeclineB);
    layout->addLayout(buttons);
    connect(AcceptB, &QPushButton::clicked, this, &QDialog::accept);
    connect(DeclineB, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 320);
}

void TViewUp::setVersions(qint64 newest, qint64 installed, const QStringList& notes) {
    NewVersion->setText(updater::VersionText(newest));
    OldVersion->setText(updater::VersionText(installed));
    // addItems appends, so notes from an earlier call would remain without this.
    Notes->clear();
    Notes->addItems(notes);
}
