// Combo boxes filled from a table and selected by text; the folder picker and its helpers.
#include "ComboRoutines.h"
#include "FolderPicker.h"
#include "RunFixture.h"
#include "Seams.h"

#include <QComboBox>
#include <QCompleter>
#include <QFile>

using ComboFill = RunFixture;

TEST_F(ComboFill, DistinctNonBlankSortedAppendedAfterCallerItems) {
    openTables();
    ASSERT_TRUE(db().exec("CREATE TABLE Loc (LOCALIT CHAR(60), LUNACRT DECIMAL(10,0))"));
    const struct {
        const char* name;
        int month;
    } rows[] = {
        {"SATU NOU", 24264}, {"ALBESTI", 24264}, {"  ", 24264},
        {"SATU NOU", 24264}, {"ZAVOI", 24263},   {"BRADET", 24264},
    };
    for (const auto& r : rows)
        ASSERT_TRUE(db().exec("INSERT INTO Loc (LOCALIT, LUNACRT) VALUES (?1, ?2)", {r.name, r.month}));

    QComboBox combo;
    combo.addItem("* TOATE *");
    QString error;
    ASSERT_TRUE(FillComboDistinct(&combo, "Loc", "LUNACRT=?1", "LOCALIT", {24264}, nullptr, &error))
        << error.toStdString();
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items, QStringList({"* TOATE *", "ALBESTI", "BRADET", "SATU NOU"}));
    EXPECT_EQ(combo.currentIndex(), 0);

    // A table given by the path of its file, without a filter.
    QComboBox byPath;
    ASSERT_TRUE(FillComboDistinct(&byPath, db().tablePath("Loc"), " ", "LOCALIT"));
    EXPECT_EQ(byPath.count(), 4);
    EXPECT_EQ(byPath.currentText(), "ALBESTI");
    EXPECT_FALSE(db().hasTable("ComboDistinct0")); // the path's table is detached again

    EXPECT_FALSE(FillComboDistinct(&byPath, "Loc", "", "LOCALIT; DROP TABLE Loc"));
    EXPECT_TRUE(db().hasTable("Loc"));

    SelectComboText(&byPath, "bradet");
    EXPECT_EQ(byPath.currentText(), "BRADET");
    SelectComboText(&byPath, "BRAD");
    EXPECT_EQ(byPath.currentIndex(), -1);
}

class Folders : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        Seams::setScripted(true);
        Seams::reset();
    }
    void TearDown() override {
        Seams::reset();
        RunFixture::TearDown();
    }
};

TEST_F(Folders, PickFolderStartsOnExistingFolderAndCutsTrailingSeparator) {
    QString path = dir.path() + "/nu-exista";
    Seams::pushPath(dir.path() + "/ales/");
    EXPECT_TRUE(PickFolder("Indicati calea", path));
    EXPECT_EQ(path, dir.path() + "/ales");
    ASSERT_EQ(Seams::dialogs().size(), 1);
    EXPECT_EQ(Seams::dialogs().at(0).directory, ""); // an invalid starting path is emptied
    EXPECT_EQ(Seams::dialogs().at(0).caption, "Indicati calea");

    path = dir.path();
    EXPECT_FALSE(PickFolder("Indicati calea", path)); // cancelled
    EXPECT_EQ(Seams::dialogs().at(1).directory, dir.path());
    EXPECT_EQ(path, dir.path());
}

TEST_F(Folders, ForceFolderMakesParentsAndReportsFailure) {
    const QString deep = dir.path() + "/a/b/c";
    EXPECT_FALSE(FolderExists(deep));
    EXPECT_TRUE(ForceFolder(deep));
    EXPECT_TRUE(FolderExists(deep));
    EXPECT_TRUE(ForceFolder(deep));
    QFile file(dir.path() + "/fisier");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(FolderExists(file.fileName()));
    EXPECT_FALSE(ForceFolder(file.fileName() + "/sub"));
    EXPECT_FALSE(ForceFolder(""));
}

// Localities come in Romanian order, and typing completes them whatever the case and accents.
TEST_F(ComboFill, RomanianOrderAndFoldedCompletion) {
    openTables();
    ASSERT_TRUE(db().exec("CREATE TABLE Loc (LOCALIT CHAR(60))"));
    for (const char* name : {"ZAVOI", "ŞTEFĂNEŞTI", "SATU NOU", "ŢIBANA", "TUTORA", "ĂRMĂŞENI", "BRADET"})
        ASSERT_TRUE(db().exec("INSERT INTO Loc (LOCALIT) VALUES (?1)", {QString::fromUtf8(name)}));
    QComboBox combo;
    combo.setEditable(true);
    ASSERT_TRUE(FillComboDistinct(&combo, "Loc", "", "LOCALIT"));
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items.join(','), QString::fromUtf8("ĂRMĂŞENI,BRADET,SATU NOU,ŞTEFĂNEŞTI,TUTORA,ŢIBANA,ZAVOI"));
    QCompleter* completer = combo.completer();
    ASSERT_TRUE(completer);
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"ștef", {QString::fromUtf8("ŞTEFĂNEŞTI")}}, {"STEFANESTI", {QString::fromUtf8("ŞTEFĂNEŞTI")}},
        {"ti", {QString::fromUtf8("ŢIBANA")}},       {"t", {"TUTORA", QString::fromUtf8("ŢIBANA")}},
        {"arm", {QString::fromUtf8("ĂRMĂŞENI")}},    {"nou", {}},
    };
    for (const auto& c : cases) {
        completer->setCompletionPrefix(QString::fromUtf8(c.typed));
        QStringList found;
        for (int i = 0; completer->setCurrentRow(i); ++i)
            found << completer->currentCompletion();
        EXPECT_EQ(found, c.found) << c.typed;
    }
    FillComboDistinct(&combo, "Loc", "", "LOCALIT");
    EXPECT_EQ(combo.completer(), completer); // installed once
}
