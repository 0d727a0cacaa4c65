// TNumericF: the right-aligned number edit with limits on integer digits and decimals.
#pragma once

#include "OwnKeysEdit.h"

// MaskInt: most integer digits (0 = no limit; a negative value allows a minus sign and limits the
// digits to its absolute value). MaskZec: most decimals (0 = no decimal separator).
class TNumericF : public OwnKeysEdit {
    Q_OBJECT
    Q_PROPERTY(int MaskInt READ MaskInt WRITE setMaskInt)
    Q_PROPERTY(int MaskZec READ MaskZec WRITE setMaskZec)
public:
    explicit TNumericF(QWidget* parent = nullptr);

    int MaskInt() const { return maskInt_; }
    void setMaskInt(int digits) { maskInt_ = digits; }
    int MaskZec() const { return maskZec_; }
    void setMaskZec(int decimals) { maskZec_ = decimals; }

    // The text read as a number; "" , "-" or anything that is no number reads as 0.
    double Value() const;
    // Whether a text fits the masks.
    bool passesMask(const QString& text) const;

protected:
    bool editKey(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void typeChar(QChar c);
    void backspace();

    int maskInt_ = 0;
    int maskZec_ = 0;
};
