// TCNPEdit: the edit control for personal numeric codes, with validity, birth date and sex.
#pragma once

#include "OwnKeysEdit.h"

#include <QDate>

// Takes digits (main row and numeric pad), Backspace and Delete; every other key does nothing.
// 13 characters at most.
class TCNPEdit : public OwnKeysEdit {
    Q_OBJECT
    Q_PROPERTY(bool AcceptGol READ AcceptGol WRITE setAcceptGol)
public:
    explicit TCNPEdit(QWidget* parent = nullptr);

    bool AcceptGol() const { return acceptGol_; }
    void setAcceptGol(bool accept) { acceptGol_ = accept; }

    bool Corect() const;    // the code is valid (an empty one when AcceptGol is set)
    QDate NascutLa() const; // birth date; see CnpBirthDate
    QString Sex() const;    // "masculin" or "feminin"

protected:
    bool editKey(QKeyEvent* event) override;

private:
    bool acceptGol_ = false;
};

// Backspace and Delete as TCNPEdit and TNumericEdit apply them: the selection, else the
// character before (Backspace) or after (Delete) the caret. Returns false for other keys.
bool ApplyDeleteKey(int key, QString& text, int& caret, bool hadSelection);
