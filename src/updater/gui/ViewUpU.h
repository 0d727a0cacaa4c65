// TViewUp: the update dialog, with the new and the installed version and the change notes.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TViewUp final : public QDialog {
    Q_OBJECT
public:
    explicit TViewUp(QWidget* parent = nullptr);
    // Fills the two versions (fixed point, four decimals) and the notes.
    void setVersions(qint64 newest, qint64 installed, const QStringList& notes);

    QLabel* NewVersion = nullptr;
    QLabel* OldVersion = nullptr;
    QListWidget* Notes = nullptr;
    QPushButton* AcceptB = nullptr;  // "&Actualizeaza programul"
    QPushButton* DeclineB = nullptr; // "&Nu ma intereseaza"
};
