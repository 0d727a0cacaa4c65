// Windows fitted to the screen: the designed size where it fits, the free area otherwise.
#include "ScreenFit.h"
#include "QtRomanian.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

// Checks the size calculation on fixed screens, then the same fitting on real dialogs, then the
// Romanian texts of Qt's file dialog. Width and height are limited separately: 1280 x 760 on the
// 1366 x 728 screen keeps its width, but its height becomes 728 - kFrameHeight. The minimum wins
// over the screen, so 1000 x 720 is kept there even if the frame no longer fits.
TEST(ScreenFit, DesignedSizeWhereItFitsElseTheScreen) {
    const QRect laptop(0, 0, 1366, 728); // 1366 x 768 less a 40-pixel task bar
    const QRect wide(0, 0, 1600, 960);
    const struct {
        QSize designed, minimum;
        QRect screen;
        QSize expected;
    } cases[] = {
        {{1280, 760}, {400, 300}, wide, {1280, 760}},
        {{1280, 760}, {400, 300}, laptop, {1280, 728 - kFrameHeight}},
        {{1500, 900}, {0, 0}, laptop, {1366 - kFrameWidth, 728 - kFrameHeight}},
        {{339, 171}, {339, 171}, laptop, {339, 171}},
        {{900, 700}, {1000, 720}, laptop, {1000, 720}}, // never below the window's minimum
    };
    for (const auto& c : cases)
        EXPECT_EQ(FittedSize(c.designed, c.minimum, c.screen), c.expected)
            << c.designed.width() << "x" << c.designed.height();
}

TEST(ScreenFit, AWindowShownIsFittedAndPlacedOnTheScreen) {
    // The dialogs below are never handed to the fitting code; it reaches them through the
    // application, so it must be installed before they are shown.
    InstallScreenFit(qApp);
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog big;
    // Too large both ways and placed near the lower right corner, so the dialog has to be both
    // shrunk and moved.
    big.resize(free.width() + 400, free.height() + 300);
    big.move(free.right() - 50, free.bottom() - 50);
    big.show();
    // width() and height() leave out the window frame, so its allowance is added before comparing
    // with the free area.
    EXPECT_LE(big.width() + kFrameWidth, free.width());
    EXPECT_LE(big.height() + kFrameHeight, free.height());
    EXPECT_TRUE(free.contains(big.pos()));
    big.resize(free.width() + 100, 300); // the clerk's own size later stays
    big.hide();
    // Fitting belongs to the first show only. Were it repeated here, the width would drop back to
    // at most free.width() - kFrameWidth.
    big.show();
    EXPECT_EQ(big.width(), free.width() + 100);

    QDialog small;
    small.resize(500, 300);
    small.show();
    EXPECT_EQ(small.size(), QSize(500, 300));
}

// Qt's own file dialog speaks Romanian once the translation is installed.
TEST(QtRomanian, FileDialogTexts) {
    // The translation goes in before the dialog is built, since its widgets take their texts
    // during construction.
    InstallQtRomanian(qApp);
    QFileDialog dialog(nullptr, "Exporta tabel", QDir::tempPath(), "CSV (*.csv)");
    // A native dialog would have no Qt labels or buttons for findChildren() to read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Save mode decides the caption of the accept button, so it is set before the texts are
    // collected.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList labels, buttons;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        buttons << b->text();
    EXPECT_TRUE(labels.contains("Cauta in:")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("&Nume fisier:")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("Fisiere de tipul:"));
    EXPECT_TRUE(buttons.contains("&Salveaza")) << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains("Renunt")) << buttons.join('|').toStdString();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), "&Nu");
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"), "Selecteaza tot");
    // A text without a translation comes back as it was given, so gaps show the source text and
    // not an empty caption.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "no such text"), "no such text");
}
