// Tests of TErori::Mesaj: button layout, kinds, results, Esc, and what the seam records.
#include "ErrorUnit.h"
#include "Seams.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        Seams::setScripted(true);
        Seams::reset();
    }
    void TearDown() override { Seams::setScripted(true); }
};

struct LayoutCase {
    MsgButtons buttons;
    std::vector<std::pair<const char*, int>> shown; // object name, left offset, in order
};

TEST_F(MessageBoxTest, ButtonsStandInOrderWithTheGapFormula) {
    const LayoutCase cases[] = {
        {kBtnOk, {{"BOk", 134}}},
        {kBtnDa, {{"BDa", 134}}},
        {kBtnDa | kBtnNu, {{"BDa", 65}, {"BNu", 203}}},
        {kBtnOk | kBtnRenunt, {{"BRenunt", 65}, {"BOk", 203}}},
        {kBtnDa | kBtnNu | kBtnOk, {{"BDa", 30}, {"BNu", 133}, {"BOk", 236}}},
        {kBtnDa | kBtnNu | kBtnRenunt | kBtnOk, {{"BDa", 10}, {"BNu", 93}, {"BRenunt", 176}, {"BOk", 259}}},
    };
    TErori* box = TErori::instance();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.buttons.toInt());
        EXPECT_EQ(box->prepare("T", "x", kMsgInfo, c.buttons), int(c.shown.size()));
        int visible = 0;
        for (QPushButton* b : {box->BDa, box->BNu, box->BRenunt, box->BOk})
            visible += b->isVisibleTo(box) ? 1 : 0;
        EXPECT_EQ(visible, int(c.shown.size()));
        for (const auto& [name, left] : c.shown) {
            auto* b = box->findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_TRUE(b);
            EXPECT_TRUE(b->isVisibleTo(box)) << name;
            EXPECT_EQ(b->geometry(), QRect(left, 138, 72, 25)) << name;
        }
    }
    EXPECT_EQ(box->size(), QSize(339, 171));
}

// A long message keeps the width and makes the box taller: every line, the last included, shows.
TEST_F(MessageBoxTest, LongTextMakesTheBoxTallerNeverWider) {
    TErori* box = TErori::instance();
    const QString reason = QStringLiteral("Tabela /mnt/server/Data/Cereri.dbf contine 1204 inregistrari, dar "
                                          "antetul ei numara doar 1200; nu se "
                                          "scrie in ea pana nu este reparata.");
    box->prepare("Salvare cerere", "\rCererea nu a putut fi salvata.\r\r" + reason + "\r\rMotiv final",
                 kMsgError, kBtnOk);
    EXPECT_EQ(box->width(), 339);
    EXPECT_GT(box->height(), 171);
    const QRect text = box->Mesajul->geometry();
    EXPECT_GE(text.height(), box->Mesajul->heightForWidth(text.width()));
    EXPECT_LE(text.bottom(), box->BOk->geometry().top()); // the buttons sit below the last line
    EXPECT_EQ(box->height() - box->BOk->geometry().top(), 171 - 138);
    box->prepare("T", "x", kMsgInfo, kBtnOk); // a short one brings the designed size back
    EXPECT_EQ(box->size(), QSize(339, 171));
    EXPECT_EQ(box->BOk->geometry().top(), 138);
}

TEST_F(MessageBoxTest, KindDecidesCaptionBandsAndBeep) {
    const struct {
        int kind;
        const char* caption;
        QRgb from, to;
        bool beep;
    } cases[] = {
        {0, "Atentie !", 0xB7B18A, 0x383623, false},  {1, "Eroare", 0xFFD5D5, 0xFF0000, true},
        {2, "Informatie", 0xE1DEFA, 0x0000BB, false}, {3, "Confirmare", 0x81A2D3, 0x365F9C, false},
        {5, "Eroare", 0xFFD5D5, 0xFF0000, true},      {255, "Eroare", 0xFFD5D5, 0xFF0000, true},
    };
    TErori* box = TErori::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Seams::pushAnswer(kResOk);
        EXPECT_EQ(TErori::Mesaj("Titlu", "\rText", MsgKind(c.kind), kBtnOk), kResOk);
        EXPECT_EQ(box->windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(Seams::messages().last().beep, c.beep);
        // Bands run from the kind's first colour at the right edge to its second at the left.
        const QImage shot = box->grab().toImage();
        const int w = shot.width() - 1;
        EXPECT_EQ(shot.pixel(w, 2) & 0xFFFFFF, c.from);
        EXPECT_EQ(shot.pixel(0, 2) & 0xFFFFFF, c.to);
        EXPECT_EQ(shot.pixel(w, 168) & 0xFFFFFF, c.from);
        EXPECT_EQ(shot.pixel(0, 168) & 0xFFFFFF, c.to);
        EXPECT_EQ(shot.pixel(w - 1, 52) & 0xFFFFFF, 0xEFEFEFu); // grey between the bands
    }
}

TEST_F(MessageBoxTest, NoButtonsReturnsTwoAndShowsNothing) {
    Seams::pushAnswer(kResDa);
    EXPECT_EQ(TErori::Mesaj("T", "x", kMsgConfirm, {}), kResRenunt);
    EXPECT_EQ(TErori::Mesaj("T", "x", kMsgConfirm, MsgButtons::fromInt(16)), kResRenunt); // no known bit
    EXPECT_TRUE(Seams::messages().isEmpty());
    EXPECT_FALSE(TErori::instance()->isVisible());
    EXPECT_EQ(Seams::takeAnswer(), kResDa); // the scripted answer was not used up
}

TEST_F(MessageBoxTest, SeamRecordsEveryMessageWithItsAnswer) {
    Seams::pushAnswers({kResDa, kResNu});
    EXPECT_EQ(TErori::Mesaj("Salvare", "\rDoriti?", kMsgConfirm, kBtnDa | kBtnNu), kResDa);
    EXPECT_EQ(TErori::Mesaj("Salvare", "\rIar?", kMsgConfirm, kBtnDa | kBtnNu), kResNu);
    EXPECT_EQ(TErori::Mesaj("Gata", "Fara raspuns", kMsgInfo, kBtnOk), kResRenunt);
    ASSERT_EQ(Seams::messages().size(), 3);
    const Seams::Message& m = Seams::messages().first();
    EXPECT_EQ(m.title, "Salvare");
    EXPECT_EQ(m.text, "\rDoriti?");
    EXPECT_EQ(m.kind, kMsgConfirm);
    EXPECT_EQ(m.buttons, kBtnDa | kBtnNu);
    EXPECT_EQ(int(m.buttons), 3); // the stored bit values never change
    EXPECT_EQ(m.result, kResDa);
    // Title in the top band, the text with its line breaks in the body.
    EXPECT_EQ(TErori::instance()->Titlu->text(), "Gata");
    TErori::Mesaj("T", "\rUnu\rDoi", kMsgInfo, kBtnOk);
    EXPECT_EQ(TErori::instance()->Mesajul->text(), "\nUnu\nDoi");
}

// The real modal run: a pressed button gives its result; Esc gives 2 even without "Renunt".
TEST_F(MessageBoxTest, ModalRunReturnsPressedButtonAndEscIsTwo) {
    Seams::setScripted(false);
    Seams::setRecording(true);
    const struct {
        MsgButtons buttons;
        int key;
        MsgResult expected;
    } cases[] = {
        {kBtnDa | kBtnNu, Qt::Key_Escape, kResRenunt},
        {kBtnOk, Qt::Key_Escape, kResRenunt},
        {kBtnDa | kBtnNu, Qt::Key_N, kResNu}, // Alt+N: the "&Nu" mnemonic
        // Enter on a question is "Nu": Enter, Enter never confirms a removal.
        {kBtnDa | kBtnNu, Qt::Key_Return, kResNu},
        {kBtnDa | kBtnNu | kBtnRenunt, Qt::Key_Return, kResNu},
        {kBtnDa | kBtnNu, Qt::Key_Space, kResNu}, // the focus is on "Nu" too
        {kBtnDa, Qt::Key_Return, kResDa},         // without "Nu", the first button
        {kBtnOk | kBtnRenunt, Qt::Key_Return, kResRenunt},
        {kBtnOk | kBtnRenunt, Qt::Key_R, kResRenunt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QTimer::singleShot(50, [&c] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_EQ(box, TErori::instance());
            const Qt::KeyboardModifiers mod =
                (c.key == Qt::Key_N || c.key == Qt::Key_R) ? Qt::AltModifier : Qt::NoModifier;
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key(c.key), mod);
        });
        EXPECT_EQ(TErori::Mesaj("T", "x", kMsgWarning, c.buttons), c.expected);
        EXPECT_FALSE(TErori::instance()->isVisible());
    }
    EXPECT_EQ(Seams::messages().size(), int(std::size(cases)));
    EXPECT_EQ(Seams::messages().first().result, kResRenunt);
}

} // namespace
