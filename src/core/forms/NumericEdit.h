// TNumericEdit: the whole-number edit of the numbering and month forms, bounded by Maska.
#pragma once

#include "Money.h"
#include "OwnKeysEdit.h"

// Maska is a number whose written form bounds the text: as many characters as it has, no minus
// when it is positive, no more decimals than it has (9999: a year; 1111111111: numbers up to
// ten digits). Maska 0 lets everything through.
class TNumericEdit : public OwnKeysEdit {
    Q_OBJECT
    Q_PROPERTY(double Maska READ Maska WRITE setMaska)
    Q_PROPERTY(QString Initial READ Initial WRITE setInitial)
public:
    explicit TNumericEdit(QWidget* parent = nullptr);

    double Maska() const { return maska_; }
    void setMaska(double mask) { maska_ = mask; }
    QString Initial() const { return initial_; }
    void setInitial(const QString& text); // also sets the text
    void setInitial(qint64 value) { setInitial(QString::number(value)); }

    // The text equals Initial, or is empty while Initial is zero.
    bool Intact() const;
    // The text read as a number; 0 when it is not one.
    Money Value() const;
    bool passesMaska(const QString& text) const;

protected:
    bool editKey(QKeyEvent* event) override;

private:
    double maska_ = 0;
    QString initial_;
};
