// The three edit controls driven by simulated key presses, as a clerk types into them.
#include "CNPEdit.h"
#include "NumarF.h"
#include "NumericEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Types a script into an edit: '\b' is Backspace, '#' is Delete, '<' moves the caret left, any
// other character is typed as that key.
void typeScript(QWidget* w, const char* script) {
    for (const char* p = script; *p; ++p) {
        switch (*p) {
        case '\b':
            QTest::keyClick(w, Qt::Key_Backspace);
            break;
        case '#':
            QTest::keyClick(w, Qt::Key_Delete);
            break;
        case '<':
            QTest::keyClick(w, Qt::Key_Left);
            break;
        default:
            QTest::keyClick(w, *p);
            break;
        }
    }
}

} // namespace

TEST(TNumericF, TypingRulesAndMask) {
    const struct {
        int maskInt, maskZec;
        const char* start;
        int caret; // -1: whole text selected, as on entering the field
        const char* keys;
        const char* text;
        int refusals;
    } cases[] = {
        {4, 0, "0", 1, "1234", "1234", 0},
        {4, 0, "0", 1, "12345", "1234", 1}, // a fifth digit
        {4, 0, "0", 1, "12.", "12", 1},     // no separator without decimals
        {4, 0, "0", 1, "7\b", "0", 1},      // erasing the only digit leaves "0"
        {4, 0, "0", 1, "12\b\b", "0", 1},
        {4, 0, "0", 1, "-", "0", 1}, // no minus with a positive MaskInt
        {4, 0, "0", 1, "a", "0", 1},
        {4, 0, "0", 1, "05", "5", 0}, // an exact "0" is replaced
        {10, 2, "0", 1, "12.34", "12.34", 0},
        {10, 2, "0", 1, "12.345", "12.34", 1}, // a third decimal
        {10, 2, "0", 1, "1.2.", "1.2", 1},     // one separator only
        {-4, 2, "0", 1, "-12.5", "-12.5", 0},  // minus after the leading 0 empties the text
        {-4, 2, "0", 1, "-0.5", "-0.5", 0},
        {-4, 2, "0", 1, "5-", "5", 1},      // minus only at the start
        {-4, 2, "-5", 0, "3", "-5", 1},     // nothing before a leading minus
        {0, 2, "5", 0, "0", "5", 1},        // no 0 in front of a digit 1-9
        {2, 2, "12.5", 3, "\b", "12.5", 1}, // removing the separator would give 3 digits
        {4, 0, "100", 1, "\b", "100", 1},   // would begin with "00"
        {4, 0, "123", -1, "7", "7", 0},     // the selection goes first
        {4, 0, "123", -1, "\b", "", 0},     // Backspace on a selection only deletes it
        {4, 0, "123", 3, "#", "123", 0},    // Delete is ignored
        {4, 0, "123", -1, ".", "", 1},      // the selection goes even when the key is refused
        {0, 0, "0", 1, "-123456789", "-123456789", 0},
        {0, 0, "0", 1, "12345678901", "1234567890", 1}, // ten characters at most
    };
    for (const auto& c : cases) {
        TNumericF edit;
        edit.setMaskInt(c.maskInt);
        edit.setMaskZec(c.maskZec);
        edit.setText(c.start);
        if (c.caret < 0)
            edit.selectAll();
        else
            edit.setCursorPosition(c.caret);
        QSignalSpy refused(&edit, &OwnKeysEdit::refused);
        typeScript(&edit, c.keys);
        EXPECT_EQ(edit.text(), QString(c.text)) << c.start << " + " << c.keys;
        EXPECT_EQ(refused.count(), c.refusals) << c.start << " + " << c.keys;
    }
}

TEST(TNumericF, NumericPadDecimalKeyTypesTheSeparator) {
    TNumericF edit;
    edit.setMaskInt(10);
    edit.setMaskZec(2);
    QTest::keyClick(&edit, Qt::Key_7, Qt::KeypadModifier);
    QTest::keyClick(&edit, Qt::Key_Comma, Qt::KeypadModifier);
    QTest::keyClick(&edit, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(&edit, ','); // a comma of the main keys is no separator
    EXPECT_EQ(edit.text(), "7.5");
    EXPECT_DOUBLE_EQ(edit.Value(), 7.5);
}

TEST(TNumericF, ValueReadsPartialTexts) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0", 0},      {"", 0},     {"-", 0},           {".5", 0.5},
        {"-.5", -0.5}, {"12.", 12}, {"-12.25", -12.25}, {"1234567890", 1234567890.0},
        {"x1", 0},
    };
    TNumericF edit;
    for (const auto& c : cases) {
        edit.setText(c.text);
        EXPECT_DOUBLE_EQ(edit.Value(), c.value) << c.text;
    }
}

TEST(TNumericF, DefaultsAndFocusSelectsAll) {
    TNumericF edit;
    EXPECT_EQ(edit.text(), "0");
    EXPECT_EQ(edit.maxLength(), 10);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    edit.setText("125");
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    for (int i = 0; i < 100 && edit.selectedText() != "125"; ++i)
        QTest::qWait(10);
    EXPECT_EQ(edit.selectedText(), "125");
}

TEST(TCNPEdit, KeysBuildTheCode) {
    const struct {
        const char* start;
        int caret;
        const char* keys;
        const char* text;
    } cases[] = {
        {"", 0, "18001012211445", "1800101221144"}, // a 14th digit is ignored
        {"", 0, "18a0-1 x", "1801"},                // other keys do nothing
        {"0", 1, "2", "2"},                         // an exact "0" is emptied
        {"123", 3, "<<\b", "23"},
        {"123", 3, "<<#", "13"},
        {"123", 0, "\b", "123"},
        {"123", 3, "#", "123"},
        {"123", -1, "9", "9"},
        {"123", -1, "#", ""},
    };
    for (const auto& c : cases) {
        TCNPEdit edit;
        edit.setText(c.start);
        if (c.caret < 0)
            edit.selectAll();
        else
            edit.setCursorPosition(c.caret);
        typeScript(&edit, c.keys);
        EXPECT_EQ(edit.text(), QString(c.text)) << c.start << " + " << c.keys;
    }
}

TEST(TCNPEdit, PasteAndUndoDoNotBypassTheKeys) {
    QApplication::clipboard()->setText("abc");
    TCNPEdit edit;
    QTest::keyClicks(&edit, "12");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "12");
}

TEST(TCNPEdit, NumericPadDigitsAndProperties) {
    TCNPEdit edit;
    for (char d : QByteArray("2960229400011"))
        QTest::keyClick(&edit, Qt::Key(Qt::Key_0 + (d - '0')), Qt::KeypadModifier);
    EXPECT_EQ(edit.text(), "2960229400011");
    EXPECT_TRUE(edit.Corect());
    EXPECT_EQ(edit.NascutLa(), QDate(1996, 2, 29));
    EXPECT_EQ(edit.Sex(), "feminin");
    edit.clear();
    EXPECT_FALSE(edit.Corect());
    edit.setAcceptGol(true);
    EXPECT_TRUE(edit.Corect());
    EXPECT_EQ(edit.Sex(), "masculin");
}

TEST(TNumericEdit, MaskaBoundsTheText) {
    const struct {
        double maska;
        const char* start;
        int caret;
        const char* keys;
        const char* text;
    } cases[] = {
        {9999, "", 0, "20245", "2024"},
        {9999, "0", 1, "7", "7"},
        {9999, "", 0, "-1", "1"},     // no minus under a positive Maska
        {9999, "12", 2, ".3", "123"}, // no separator when Maska has no decimals
        {9999, "2024", 4, "\b", "202"},
        {9999, "2024", 4, "<<#", "204"},
        {1111111111, "", 0, "12345678901", "1234567890"},
        {99.99, "", 0, "12.345", "12.34"},
        {0, "0", 1, "-5", "-5"}, // Maska 0 lets everything through
        {0, "5", 1, "-", "5"},   // minus only at the start
    };
    for (const auto& c : cases) {
        TNumericEdit edit;
        edit.setMaska(c.maska);
        edit.setText(c.start);
        edit.setCursorPosition(c.caret);
        typeScript(&edit, c.keys);
        EXPECT_EQ(edit.text(), QString(c.text)) << c.maska << ": " << c.start << " + " << c.keys;
    }
}

TEST(TNumericEdit, InitialIntactAndValue) {
    TNumericEdit edit;
    edit.setMaska(1111111111);
    edit.setInitial(125);
    EXPECT_EQ(edit.text(), "125");
    EXPECT_TRUE(edit.Intact());
    QTest::keyClick(&edit, Qt::Key_6);
    EXPECT_FALSE(edit.Intact());
    EXPECT_EQ(edit.Value(), Money::fromLei(1256));
    edit.setInitial("0");
    edit.clear();
    EXPECT_TRUE(edit.Intact());
    EXPECT_EQ(edit.Value(), Money());
    edit.setText("abc");
    EXPECT_EQ(edit.Value(), Money());
}
