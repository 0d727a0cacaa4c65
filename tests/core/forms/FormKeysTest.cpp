// Tests of the shared keyboard conventions: Enter moves on or presses the main button, Esc closes.
#include "FormKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// An entry form: name, a disabled field, a hidden field, county, a check box, count, notes, OK.
struct EntryForm {
    // Declared first because the controls below take its address as parent; it also deletes them
    // when the form goes out of scope.
    QDialog dialog;
    QLineEdit* name = new QLineEdit(&dialog);
    QLineEdit* disabled = new QLineEdit(&dialog);
    QLineEdit* hidden = new QLineEdit(&dialog);
    QComboBox* county = new QComboBox(&dialog);
    QCheckBox* flag = new QCheckBox("Actualizare", &dialog);
    QSpinBox* count = new QSpinBox(&dialog);
    QPlainTextEdit* notes = new QPlainTextEdit(&dialog);
    QLineEdit* last = new QLineEdit(&dialog);
    QPushButton* ok = new QPushButton("&Memoreaza", &dialog);
    FormKeys* keys = nullptr;

    EntryForm() {
        auto* l = new QVBoxLayout(&dialog);
        // Layout order follows creation order, which is also Qt's default tab order, so the tests
        // can read the expected path of Enter from this list.
        for (QWidget* w :
             std::initializer_list<QWidget*>{name, disabled, hidden, county, flag, count, notes, last, ok})
            l->addWidget(w);
        county->addItems({"ALBA", "BACAU"});
        disabled->setEnabled(false);
        // An explicit hide before show() keeps the field hidden when the dialog shows its other
        // children.
        hidden->hide();
        keys = FormKeys::install(&dialog);
        dialog.show();
        dialog.activateWindow();
        // QApplication::focusWidget() is null until a window is active, so enterOn would have
        // nothing to return. EXPECT is used because ASSERT does not compile in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // Returns the control that has the focus after Enter, which the tests compare with the
    // expected next one.
    QWidget* enterOn(QWidget* w) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        return QApplication::focusWidget();
    }
};

TEST(FormKeysTest, EnterMovesToNextEnabledVisibleControl) {
    EntryForm f;
    EXPECT_EQ(f.enterOn(f.name), f.county); // skips the disabled and the hidden field
    // Each call sets the focus itself, so one wrong step does not shift the steps after it.
    EXPECT_EQ(f.enterOn(f.county), f.flag);
    EXPECT_EQ(f.enterOn(f.flag), f.count);
    EXPECT_FALSE(f.flag->isChecked()); // Enter does not toggle
    EXPECT_EQ(f.enterOn(f.count), f.notes);
    EXPECT_TRUE(f.dialog.isVisible()); // no default button fired
}

TEST(FormKeysTest, MultiLineFieldKeepsEnter) {
    EntryForm f;
    f.notes->setFocus();
    // Typing before and after Return shows both that a line break was inserted and that the next
    // key still reaches this field.
    QTest::keyClicks(f.notes, "a");
    QTest::keyClick(f.notes, Qt::Key_Return);
    QTest::keyClicks(f.notes, "b");
    EXPECT_EQ(f.notes->toPlainText(), "a\nb");
    EXPECT_EQ(QApplication::focusWidget(), f.notes);
}

TEST(FormKeysTest, EnterOnLastFieldPressesMainButton) {
    EntryForm f;
    QSignalSpy clicked(f.ok, &QPushButton::clicked);
    // Ties Enter on this one field to the button. Enter on name is the counter-check: the count
    // stays at 1.
    f.keys->setEnterPresses(f.last, f.ok);
    f.enterOn(f.last);
    EXPECT_EQ(clicked.count(), 1);
    f.enterOn(f.name);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(FormKeysTest, EscClosesDialogFromAnyControlAndPlainForm) {
    for (int which = 0; which < 3; ++which) {
        // Esc hides the dialog, so each round needs a new form. The rounds cover a line edit, a
        // button and the multi-line field.
        EntryForm f;
        QWidget* target = which == 0   ? static_cast<QWidget*>(f.name)
                          : which == 1 ? static_cast<QWidget*>(f.ok)
                                       : static_cast<QWidget*>(f.notes);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(f.dialog.isVisible()) << which;
        EXPECT_EQ(f.dialog.result(), QDialog::Rejected);
    }
    // A plain QWidget, unlike QDialog, does nothing on Esc by itself, so closing here can come
    // only from FormKeys.
    QWidget plain;
    auto* edit = new QLineEdit(&plain);
    FormKeys::install(&plain);
    plain.show();
    edit->setFocus();
    // keyClick delivers to the widget it is given, so this part does not wait for the window to
    // become active.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(plain.isVisible());
}

TEST(FormKeysTest, FormKeysSeeKeysFirstAndLateControlsAreBound) {
    QWidget form;
    auto* l = new QVBoxLayout(&form);
    auto* a = new QLineEdit(&form);
    l->addWidget(a);
    int f1 = 0;
    // The handler returns true for a key it has used up and false to let the usual Enter and Esc
    // handling have it.
    FormKeys* keys = FormKeys::install(&form, [&](QKeyEvent* e) {
        if (e->key() != Qt::Key_F1) return false;
        ++f1;
        return true;
    });
    EXPECT_EQ(FormKeys::of(&form), keys);
    // The second call passes no handler, yet F1 is still counted below: the first handler stays in
    // place.
    EXPECT_EQ(FormKeys::install(&form), keys); // once per form
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* b = new QLineEdit(&form); // created after the form was shown
    l->addWidget(b);
    // b did not exist when install ran, so it is bound by hand. The test then expects Enter to
    // reach it from a and F1 pressed on it to raise the count to 2.
    keys->bindEnterTab(b);
    b->show();
    a->setFocus();
    QTest::keyClick(a, Qt::Key_F1);
    EXPECT_EQ(f1, 1);
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), b);
    QTest::keyClick(b, Qt::Key_F1);
    EXPECT_EQ(f1, 2);
    keys->setEscCloses(false);
    QTest::keyClick(b, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
