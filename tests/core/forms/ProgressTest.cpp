// Tests of the progress window (its remembered form) and of the field balloon.
#include "FieldBalloon.h"
#include "Seams.h"
#include "Unit7.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test starts with a fresh form that is shown and active, because ShowProgress() remembers
// the active form, disables it and gives it back on HideProgress(). The progress window itself is
// reached through TContor::instance(), outside the fixture, so what one test leaves in it could
// reach the next.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        Seams::reset();
        form = std::make_unique<QWidget>();
        form->resize(300, 200);
        form->show();
        form->activateWindow();
        // Activation is asynchronous, so the test waits for it. Without an active form
        // ShowProgress() would have nothing to remember; a failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // This runs before the form member is destroyed, so the progress window gives the form back
    // while it still exists. It also helps tests that leave the window showing.
    void TearDown() override { TContor::instance()->HideProgress(); }
    std::unique_ptr<QWidget> form;
};

TEST_F(ProgressTest, ShowDisablesActiveFormAndHideGivesItBack) {
    TContor* c = TContor::instance();
    c->Descr->setText("Recalculez cererile...");
    c->ShowProgress();
    c->Bar->setMaximum(3);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(c->size(), QSize(332, 65));
    EXPECT_EQ(c->rememberedForm(), form.get());
    EXPECT_FALSE(form->isEnabled());
    EXPECT_EQ(form->cursor().shape(), Qt::WaitCursor);

    c->HideProgress();
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(c->rememberedForm(), nullptr);
    c->HideProgress(); // without a visible window: nothing happens
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(ProgressTest, SecondShowKeepsFirstFormAndOnlyResetsBar) {
    TContor* c = TContor::instance();
    c->ShowProgress();
    c->Bar->setMaximum(10);
    c->StepProgress();
    c->StepProgress();
    EXPECT_EQ(c->Bar->value(), 2);

    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    // The progress window holds one remembered form. If this second show took the other window
    // instead, HideProgress() would have only that one to give back and the first form would stay
    // disabled.
    c->ShowProgress();
    EXPECT_EQ(c->Bar->value(), 0);
    EXPECT_EQ(c->rememberedForm(), form.get());
    EXPECT_TRUE(other.isEnabled());
}

TEST_F(ProgressTest, StepStopsAtTheMaximum) {
    TContor* c = TContor::instance();
    c->ShowProgress();
    c->Bar->setMaximum(2);
    // The bar starts at 0 and goes to 1 and 2; the three steps left over must neither pass the
    // maximum nor reset the bar. 2 of 2 reads as "100%".
    for (int i = 0; i < 5; ++i)
        c->StepProgress();
    EXPECT_EQ(c->Bar->value(), 2);
    EXPECT_EQ(c->Bar->text(), "100%");
}

TEST_F(ProgressTest, BalloonPointsAtFieldAndGoesAwayAfterFiveSeconds) {
    auto* layout = new QVBoxLayout(form.get());
    auto* first = new QLineEdit(form.get());
    first->setObjectName("CNPSol");
    auto* second = new QLineEdit(form.get());
    second->setObjectName("NumeSol");
    layout->addWidget(first);
    layout->addWidget(second);
    // The form was already visible when the layout was added, so events must run before the fields
    // get their final places. The balloon's position is compared with that geometry below.
    QApplication::processEvents();

    ShowFieldProblem("Cod numeric personal gresit!", first);
    TFieldBalloon* b1 = TFieldBalloon::current();
    ASSERT_TRUE(b1);
    EXPECT_TRUE(b1->isVisible());
    EXPECT_EQ(b1->control(), first);
    // The balloon stands just below its field.
    const QPoint below = first->mapToGlobal(QPoint(0, first->height()));
    EXPECT_NEAR(b1->y(), below.y(), 2);
    // A shaped window, not a translucent one: outside the rounded body and its pointer nothing is
    // drawn, also on a desktop without compositing.
    EXPECT_FALSE(b1->testAttribute(Qt::WA_TranslucentBackground));
    // The mask uses the balloon's own coordinates, so its last pixel is at width() - 1, height() -
    // 1.
    const QRegion shape = b1->mask();
    ASSERT_FALSE(shape.isEmpty());
    const QRectF body = b1->outline().boundingRect();
    EXPECT_TRUE(shape.contains(body.center().toPoint()));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));               // beside the pointer
    EXPECT_FALSE(shape.contains(QPoint(b1->width() - 1, 0))); // over the body's corner
    EXPECT_FALSE(shape.contains(QPoint(b1->width() - 1, b1->height() - 1)));

    // A second problem replaces the first balloon.
    ShowFieldProblem("Completati numele!", second);
    QApplication::processEvents();
    ASSERT_TRUE(TFieldBalloon::current());
    EXPECT_EQ(TFieldBalloon::current()->text(), "Completati numele!");
    // Both calls stay on record although only the second balloon is still current. The count
    // relies on the reset in SetUp().
    ASSERT_EQ(Seams::balloons().size(), 2);
    EXPECT_EQ(Seams::balloons()[0].text, "Cod numeric personal gresit!");
    EXPECT_EQ(Seams::balloons()[0].controlName, "CNPSol");
    EXPECT_EQ(Seams::balloons()[1].control, second);

    // One second before the lifetime ends the balloon must still stand. The wait after it allows 3
    // seconds for the remaining one, which leaves room for a slow machine.
    QTest::qWait(TFieldBalloon::kLifetimeMs - 1000);
    EXPECT_TRUE(TFieldBalloon::current());
    EXPECT_TRUE(QTest::qWaitFor([] { return TFieldBalloon::current() == nullptr; }, 3000));
}

} // namespace
