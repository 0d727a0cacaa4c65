// TPlusAnexe: adds several annex 23 or 24 workbooks into one ("Utilitare" > "Adunare Anexe").
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TPlusAnexe final : public QDialog {
    Q_OBJECT
public:
    explicit TPlusAnexe(QWidget* parent = nullptr);
    static TPlusAnexe* instance();

    // Empties the list, shows "ANEXA " + annex and runs the dialog modally.
    void ShowFor(int annex);
    void prepare(int annex);
    void AddAnxBClick();
    void EmptyBClick();
    void AdunaBClick();

    int annex() const { return annex_; }
    QStringList files() const { return files_; }

    QLabel* AnexaL = nullptr;
    QWidget* Panel = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* AddAnxB = nullptr;
    QPushButton* EmptyB = nullptr;
    QPushButton* AdunaB = nullptr;

private:
    void showList();
    int annex_ = 23;
    QStringList files_;
};
