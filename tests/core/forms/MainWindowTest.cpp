// Tests of the main window: locking, keys, commands, both pop-up menus and the end of a run.
#include "AppContext.h"
#include "ErrorUnit.h"
#include "Seams.h"
#include "Unit3.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives a TForm3 through clicks and key presses and checks which commands it runs and what it
// shows. Each test gets a new window wired to recording callbacks: three commands append to calls,
// while the login handler counts in logins and answers with loginAnswer. The window starts locked,
// so tests that need the command buttons first call Unlock or go through an accepted login.
// Messages are read back from Seams, whose state is shared between tests and is therefore reset
// before each window is built.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Seams::reset();
        main = std::make_unique<TForm3>();
        // The lambda copies c because the loop variable is gone by the time the command runs.
        // Commands not listed here stay without a handler, which the menu test relies on.
        for (MainCommand c : {MainCommand::Perioada, MainCommand::Cereri, MainCommand::Administrare})
            main->setCommand(c, [this, c] { calls.push_back(c); });
        main->setLoginHandler([this] {
            ++logins;
            return loginAnswer;
        });
        main->show();
        main->activateWindow();
        // Without an active window there is no focus widget for key(). A fatal failure here makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Keys go where a user's would, to the focused control, and to the window itself when
        // nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : main.get();
        QTest::keyClick(target, k, m);
    }
    // Texts of a menu's items, submenu items as "Menu > Item".
    static QStringList items(const QMenu* menu, const QString& prefix = {}) {
        QStringList out;
        for (QAction* a : menu->actions()) {
            // A submenu adds its items but no entry of its own: "Raport Furnizori" holding "Format
            // AJPIS" gives the one text "Raport Furnizori > Format AJPIS".
            if (a->menu())
                out += items(a->menu(), prefix + a->text() + " > ");
            else
                out += prefix + a->text();
        }
        return out;
    }

    std::unique_ptr<TForm3> main;
    std::vector<MainCommand> calls;
    int logins = 0;
    // Read at the moment of each login, so a test can refuse the first attempt and accept the
    // next.
    bool loginAnswer = false;
};

// Runs the table twice: locked, when just MButAdm and ExitB show, and after Unlock, when all six
// buttons must show in table order.
TEST_F(MainWindowTest, CommandBarCaptionsHintsAndLock) {
    const struct {
        QToolButton* button;
        const char* caption;
        const char* hint;
        bool shownLocked;
    } cases[] = {
        {main->MBut1, "Perioada", "Evidenta cereri.", false},
        {main->MBut2, "Cereri", "Gospodariile care beneficiaza de ajutor si datele lor.", false},
        {main->MBut3, "Liste/ Formulare", "Liste si formulare.", false},
        {main->MBut4, "Utilitare", "Operatii cu datele. Sugestii. Explicatii. Legislatie.", false},
        {main->MButAdm, "Administrare", "Administrare program.", true},
        {main->ExitB, "Iesire", "Inchide programul.", true},
    };
    // Starts below 0 so that a first button placed at x = 0 still passes the greater-than check.
    int left = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_EQ(c.button->toolTip(), c.hint);
        EXPECT_EQ(c.button->isVisible(), c.shownLocked);
    }
    main->Unlock();
    for (const auto& c : cases) {
        EXPECT_TRUE(c.button->isVisible()) << c.caption;
        EXPECT_GT(c.button->x(), left) << c.caption; // left to right in this order
        left = c.button->x();
    }
    // left now holds the position of ExitB, the last button. LunaLucru is mapped to the window
    // because a widget's own x() is relative to its parent.
    EXPECT_LT(left, main->LunaLucru->mapTo(main.get(), QPoint()).x()); // the month at the right
    EXPECT_EQ(main->Panel0->text(), "ESC - Iesire din program");
    EXPECT_EQ(main->Panel0->width(), 130);
    EXPECT_EQ(main->width(), main->screen()->availableGeometry().width());
}

TEST_F(MainWindowTest, LoginUnlocksAndF1F2WorkOnlyThen) {
    key(Qt::Key_F1);
    key(Qt::Key_F2);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(main->isVisible());

    // QIcon has no comparison operator, so the icon is drawn at a fixed size and the pixels are
    // compared.
    auto picture = [this] { return main->MButAdm->icon().pixmap(40, 40).toImage(); };
    const QImage locked = picture();
    main->MButAdm->click(); // refused login: still locked, may be tried again
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(main->unlocked());
    EXPECT_FALSE(main->MBut1->isVisible());
    EXPECT_EQ(picture(), locked);
    loginAnswer = true;
    main->MButAdm->click();
    EXPECT_TRUE(main->unlocked());
    EXPECT_TRUE(main->MBut1->isVisible());
    EXPECT_NE(picture(), locked); // the button's second picture after the login
    EXPECT_TRUE(calls.empty());   // the login itself opens nothing

    main->MButAdm->click(); // once unlocked: the administration form
    // Still 2, one refused and one accepted login: the third click went to the command without
    // asking again.
    EXPECT_EQ(logins, 2);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.back(), MainCommand::Administrare);

    // F2 passes through the report check before Cereri runs; this one accepts, so the result does
    // not depend on a working month.
    main->setReportCheck([] { return true; });
    key(Qt::Key_F1);
    key(Qt::Key_F2);
    // calls[0] is the Administrare click above, so F1 and F2 are at 1 and 2.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], MainCommand::Perioada);
    EXPECT_EQ(calls[2], MainCommand::Cereri);
}

// MBut2 runs a check first and opens Administrare instead of Cereri when it fails. Both the
// built-in check and a replaced one are tried.
TEST_F(MainWindowTest, CereriFallsBackToAdministrationWhenPrerequisitesFail) {
    main->Unlock();
    main->setWorkingMonth(QString());
    main->MBut2->click(); // built-in check: no working month chosen
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].title, "Raport AJPIS");
    EXPECT_EQ(Seams::messages()[0].text, "\rAlegeti mai intai luna de la butonul Perioada!");
    EXPECT_EQ(Seams::messages()[0].kind, kMsgError);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], MainCommand::Administrare);

    // Each click adds one command, so after the three clicks calls holds Administrare,
    // Administrare, Cereri.
    main->setReportCheck([] { return false; });
    main->MBut2->click();
    main->setReportCheck([] { return true; });
    main->MBut2->click();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], MainCommand::Administrare);
    EXPECT_EQ(calls[2], MainCommand::Cereri);
}

TEST_F(MainWindowTest, EscAndF12CloseTheWindow) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool closes;
    } cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, true},
        {Qt::Key_F12, Qt::NoModifier, true},
        {Qt::Key_F12, Qt::ControlModifier, false},
        {Qt::Key_F3, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        // An earlier case may have closed the window. Closing only hides it, since the fixture
        // owns it, so it can be shown again for the next key.
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        key(c.key, c.mods);
        EXPECT_EQ(!main->isVisible(), c.closes) << c.key;
    }
}

TEST_F(MainWindowTest, MenusHoldEveryItemAndUnwiredOnesAreDisabled) {
    EXPECT_EQ(
        items(main->PopupMenu1),
        (QStringList{"Raport AJPIS", "Raport AJPIS - BACAU", "Export Date ANPIS - XML",
                     "Raport Furnizori > Format AJPIS", "Raport Furnizori > Format E-On Gaz Tg.Mures",
                     "Raport Banci", "Raport Trezorerie - Suplimente Lemne", "Lista persoanelor si varsta",
                     "Situatia membrilor", "Control bazat pe profilul de risc",
                     "Formularul F 2201 ANAF - XML", "-------- LEGISLATIE -------------", "Legea 226 / 2021",
                     "H.G.1073/2021 - Norme", "Anexa 26 - Cerere"}));
    EXPECT_EQ(items(main->PopupMenu2),
              (QStringList{"Salvare / Incarcare baza de date", "Condica de sugestii",
                           "Istoricul modificarii datelor", "------------------------------",
                           "Adunare Anexe > Anexa 23", "Adunare Anexe > Anexa 24"}));

    // SetUp gives this command no handler, so it starts disabled. Setting one enables the action,
    // and setting nullptr disables it again.
    QAction* banks = main->action(MainCommand::RaportBanci);
    ASSERT_TRUE(banks);
    EXPECT_FALSE(banks->isEnabled());
    EXPECT_FALSE(banks->toolTip().isEmpty());
    int ran = 0;
    main->setCommand(MainCommand::RaportBanci, [&] { ++ran; });
    EXPECT_TRUE(banks->isEnabled());
    banks->trigger();
    EXPECT_EQ(ran, 1);
    main->setCommand(MainCommand::RaportBanci, nullptr);
    EXPECT_FALSE(banks->isEnabled());

    // A button whose form is not wired stays disabled, and its key with it.
    main->Unlock();
    main->setCommand(MainCommand::Perioada, nullptr);
    EXPECT_FALSE(main->MBut1->isEnabled());
    // While disabled, the tooltip must still begin with the hint but may carry more text; once
    // wired again it must be exactly the hint.
    EXPECT_TRUE(main->MBut1->toolTip().startsWith("Evidenta cereri."));
    key(Qt::Key_F1);
    EXPECT_TRUE(calls.empty());
    main->setCommand(MainCommand::Perioada, [&] { calls.push_back(MainCommand::Perioada); });
    EXPECT_TRUE(main->MBut1->isEnabled());
    EXPECT_EQ(main->MBut1->toolTip(), "Evidenta cereri.");
}

TEST_F(MainWindowTest, CountyReportShowsOnlyForBacau) {
    QString county = "ALBA";
    // county is captured by reference, but changing it does not touch the menu by itself: the
    // question is asked again in refreshMenus and when MBut3 opens the menu.
    main->setCountyIsBacau([&] { return county == "BACAU"; });
    main->refreshMenus();
    EXPECT_FALSE(main->action(MainCommand::RaportAjpisBacau)->isVisible());
    county = "BACAU";
    main->Unlock();
    main->MBut3->click(); // opening the menu looks at the county again
    EXPECT_TRUE(main->action(MainCommand::RaportAjpisBacau)->isVisible());
    EXPECT_TRUE(main->PopupMenu1->isVisible());
    // click() returned with the menu still open. It is closed here because an open popup grabs
    // mouse and keyboard input.
    main->PopupMenu1->close();
}

TEST_F(MainWindowTest, RestoredBackupHidesPerioadaAndClosesTheWindow) {
    main->Unlock();
    bool restored = false;
    // The dialog's return value says whether a backup was restored: false leaves the window as it
    // was, true hides MBut1 and closes the window.
    main->setBackupDialog([&] { return restored; });
    QAction* backup = main->action(MainCommand::SalvareIncarcare);
    ASSERT_TRUE(backup->isEnabled());
    backup->trigger();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->MBut1->isVisible());
    restored = true;
    backup->trigger();
    EXPECT_FALSE(main->isVisible());
    // isVisible() would be false for any button of a closed window. isVisibleTo asks whether the
    // button would show if the window did, which proves that it was hidden itself.
    EXPECT_FALSE(main->MBut1->isVisibleTo(main.get()));
}

TEST_F(MainWindowTest, ClosingDeletesTheHelpFilesOfTheProgramFolder) {
    QTemporaryDir tmp;
    AppContext ctx;
    ctx.setProgramFolder(tmp.path());
    AppContext::setInstance(&ctx);
    const QStringList gone{"Manual.pdf", "Pop1.pdf", "Pop7.pdf"};
    // The last two names are the counter-check: Pop1 and Pop7 go but Pop8 stays, so the deletion
    // must not become a general Pop*.pdf pattern.
    for (const QString& name : gone + QStringList{"Pop8.pdf", "Lege226.pdf"}) {
        // f is destroyed in each round, which closes the file; Windows would refuse to delete one
        // that is still open.
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    main->ExitB->click();
    // ctx is a local object, so the shared pointer is cleared before it goes out of scope. This
    // has to come after the click, because closing looks up the program folder.
    AppContext::setInstance(nullptr);
    EXPECT_FALSE(main->isVisible());
    for (const QString& name : gone)
        EXPECT_FALSE(QFile::exists(tmp.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(tmp.filePath("Pop8.pdf")));
    EXPECT_TRUE(QFile::exists(tmp.filePath("Lege226.pdf")));
}

} // namespace
