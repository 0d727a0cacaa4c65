// The remote backup form and the suggestions book driven against the real server on loopback.
#include "Archive.h"
#include "ErrorUnit.h"
#include "LoopbackServers.h"
#include "NetU.h"
#include "RawSettings.h"
#include "RememberedLogin.h"
#include "Seams.h"
#include "Settings.h"
#include "SugestiiU.h"
#include "Unit6.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

class MemoryVault final : public PasswordVault {
public:
    bool store(const QString& a, const QString& p) override {
        values[a] = p;
        return true;
    }
    std::optional<QString> read(const QString& a) override {
        const auto it = values.find(a);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void remove(const QString& a) override { values.erase(a); }
    std::map<QString, QString> values;
};

class RemoteForms : public ::testing::Test, public LoopbackServers {
protected:
    void SetUp() override {
        ASSERT_TRUE(ok);
        Seams::reset();
        SetVaultForTests(&vault);
        form.setWeb([this] { return webConfig(); });
        form.setPort(backup->port());
        form.setIdentity([] { return std::pair<QString, QString>("SAT NOU", "BACAU"); });
    }
    void TearDown() override { SetVaultForTests(nullptr); }
    QStringList shownTexts() const {
        QStringList out;
        for (const Seams::Message& m : Seams::messages())
            out << m.text;
        return out;
    }
    QString archive() {
        const QString file = program.filePath("Cereri.dbf");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'c'));
        f.close();
        const QString a = program.filePath("azi.G21");
        QString error;
        EXPECT_TRUE(WriteArchive({file}, a, &error));
        return a;
    }

    MemoryVault vault;
    TNetF form;
};

} // namespace

TEST_F(RemoteForms, LoginCodeUploadListAndDelete) {
    // Opened with a file just saved: it is uploaded right after the login.
    form.prepare(archive());
    form.Email->setText("primaria@satnou.ro");
    form.Parola->setText("PAROLA1");
    form.Memoreaza->setChecked(true);
    form.ConectareClick();
    EXPECT_EQ(form.mask(), "011000") << shownTexts().join('|').toStdString();
    EXPECT_EQ(vault.values["primaria@satnou.ro"], "PAROLA1");
    EXPECT_EQ(ReadLocalSetting("CONST", "EM"), EncodeThreeDigits("primaria@satnou.ro"));
    EXPECT_TRUE(ReadLocalSetting("CONST", "PS").isEmpty()) << "no password in a file";

    form.Cod->setText("1234567");
    form.VerificaCodClick();
    ASSERT_FALSE(Seams::balloons().isEmpty());
    EXPECT_EQ(Seams::balloons().last().text, "Cod incorect!");
    form.Cod->setText(lastMailSecret());
    form.VerificaCodClick();
    EXPECT_EQ(form.mask(), "00110");

    // The list holds the copy made now; deleting it leaves an empty list, its buttons off.
    form.prepare(QString());
    form.Email->setText("primaria@satnou.ro");
    form.Parola->setText("PAROLA1");
    Seams::pushText("Copie de proba");
    form.ConectareClick();
    EXPECT_EQ(form.mask(), "001100");
    form.IncarcaClick();
    EXPECT_EQ(form.mask(), "00101");
    ASSERT_EQ(form.Lista->rowCount(), 0) << "nothing was uploaded yet: the first login only confirmed";
    form.InapoiClick();

    form.prepare(archive());
    form.Email->setText("primaria@satnou.ro");
    form.Parola->setText("PAROLA1");
    form.ConectareClick(); // confirmed now: the passed file goes up at once
    form.prepare(QString());
    form.Email->setText("primaria@satnou.ro");
    form.Parola->setText("PAROLA1");
    form.ConectareClick();
    form.IncarcaClick();
    ASSERT_EQ(form.Lista->rowCount(), 1);
    EXPECT_EQ(form.Lista->item(0, 2)->text(), "Salvare la inchiderea programului.");
    EXPECT_TRUE(form.StergeB->isEnabled());
    form.Lista->selectRow(0);
    Seams::pushAnswer(kResDa);
    form.StergeClick();
    EXPECT_EQ(form.Lista->rowCount(), 0);
    EXPECT_FALSE(form.StergeB->isEnabled());
    EXPECT_FALSE(form.IncarcaDateB->isEnabled());
}

TEST_F(RemoteForms, AWrongPasswordShowsTheForgottenPasswordButton) {
    form.prepare(QString());
    form.Email->setText("primaria@satnou.ro");
    form.Parola->setText("PAROLA1");
    form.ConectareClick();
    form.prepare(QString());
    form.Email->setText("primaria@satnou.ro");
    form.Parola->setText("GRESITA");
    form.ConectareClick();
    EXPECT_TRUE(shownTexts().contains("\rParola este incorecta!"));
    EXPECT_FALSE(form.TrimiteParolaB->isHidden());
    EXPECT_EQ(form.mask(), "100000");
    form.TrimiteParolaClick();
    EXPECT_TRUE(form.TrimiteParolaB->isHidden());
    EXPECT_EQ(lastMailSecret().size(), 8);
}

TEST_F(RemoteForms, SuggestionsAreSentAndTheDetailsRemembered) {
    TSugestii book;
    book.setWeb([this] { return webConfig(); });
    book.setIdentity([] { return std::pair<QString, QString>("Sat Nou", "Bacau"); });
    book.prepare();
    EXPECT_EQ(book.comuna->text(), "SAT NOU / BACAU");
    book.nume->setText("Ion Popescu");
    book.telefon_fax->setText("0722222777");
    book.mail->setText("ion@primaria.ro");
    book.produs->setPlainText("abc\ndef\nghi");
    book.TrimiteClick();
    ASSERT_FALSE(Seams::balloons().isEmpty());
    EXPECT_EQ(Seams::balloons().last().text, "Sugestia dvs e prea scurta!");
    book.produs->setPlainText(QString::fromUtf8("Anexa 2 & totalul = 100% }\nmulţumesc"));
    book.TrimiteClick();
    EXPECT_TRUE(book.finish());
    EXPECT_TRUE(shownTexts().last().startsWith("Mesajul a fost transmis!"));
    EXPECT_EQ(ReadStationSetting("SugestieNume"), "Ion Popescu");
    EXPECT_EQ(ReadStationSetting("Telefon_fax"), "0722222777");
    book.prepare();
    EXPECT_EQ(book.nume->text(), "Ion Popescu");
    EXPECT_TRUE(book.produs->toPlainText().isEmpty());
    QDirIterator it(storage.filePath("suggestions"), {"*.txt"}, QDir::Files);
    ASSERT_TRUE(it.hasNext());
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll())
                    .contains(QString::fromUtf8("Anexa 2 & totalul = 100% }\r\nmulţumesc")));
}

TEST_F(RemoteForms, NoWebServerMeansNothingIsOffered) {
    TSugestii book;
    book.setWeb([] { return net::WebConfig{}; });
    book.prepare();
    EXPECT_FALSE(book.TrimiteB->isEnabled());
    EXPECT_FALSE(book.NoServer->isHidden());
    TNetF offline;
    offline.setWeb([] { return net::WebConfig{}; });
    offline.ShowRemoteBackup(QString());
    ASSERT_FALSE(Seams::messages().isEmpty());
    EXPECT_TRUE(Seams::messages().last().text.contains("nu este setata"));
}

TEST_F(RemoteForms, RememberedLoginReadsTheOldFormAndMovesItToTheKeyring) {
    EXPECT_EQ(EncodeThreeDigits("A@b"), "065064098");
    EXPECT_EQ(DecodeThreeDigits("065064098"), "A@b");
    EXPECT_EQ(DecodeThreeDigits("06506"), "");
    // As an earlier version left it: both in the three-digit form in Local.set.
    ASSERT_TRUE(WriteSetting("CONST", "MEMOPASS", "DA"));
    ASSERT_TRUE(WriteLocalSetting("CONST", "EM", EncodeThreeDigits("vechi@primaria.ro")));
    ASSERT_TRUE(WriteLocalSetting("CONST", "PS", EncodeThreeDigits("PAROLAVECHE")));
    RememberedLogin l = LoadRememberedLogin(ctx.settingsFiles());
    EXPECT_TRUE(l.remember);
    EXPECT_EQ(l.email, "vechi@primaria.ro");
    EXPECT_EQ(l.password, "PAROLAVECHE");
    ASSERT_TRUE(SaveRememberedLogin(ctx.settingsFiles(), l));
    EXPECT_TRUE(ReadLocalSetting("CONST", "PS").isEmpty());
    EXPECT_EQ(vault.values["vechi@primaria.ro"], "PAROLAVECHE");
    // Unticking forgets the password.
    ASSERT_TRUE(SaveRememberedLogin(ctx.settingsFiles(), {false, "vechi@primaria.ro", ""}));
    EXPECT_TRUE(vault.values.empty());
    EXPECT_FALSE(LoadRememberedLogin(ctx.settingsFiles()).remember);
}

TEST_F(RemoteForms, ADownloadedCopyGoesOnlyToTheRestoreHook) {
    QString restored;
    QByteArray restoredBytes;
    form.setRestore([&](const QString& archive) {
        restored = archive;
        QFile f(archive);
        restoredBytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return true;
    });
    const QString copy = archive();
    QFile original(copy);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    // Confirm, then upload the passed file, then list and load it back.
    form.prepare(QString());
    form.Email->setText("primaria@satnou.ro");
    form.Parola->setText("PAROLA1");
    form.ConectareClick();
    form.Cod->setText(lastMailSecret());
    form.VerificaCodClick();
    form.prepare(copy);
    form.Email->setText("primaria@satnou.ro");
    form.Parola->setText("PAROLA1");
    form.ConectareClick();
    form.prepare(QString());
    form.Email->setText("primaria@satnou.ro");
    form.Parola->setText("PAROLA1");
    form.ConectareClick();
    form.IncarcaClick();
    ASSERT_EQ(form.Lista->rowCount(), 1);
    form.Lista->selectRow(0);
    Seams::pushAnswer(kResDa);
    form.IncarcaDateClick();
    EXPECT_EQ(restoredBytes.size(), bytes.size()) << shownTexts().join('|').replace('\r', ' ').toStdString();
    EXPECT_EQ(restoredBytes, bytes);
    EXPECT_TRUE(restored.startsWith(ctx.tempFolder));
    EXPECT_FALSE(QFileInfo::exists(restored)) << "the downloaded copy goes once restored";
}

// The backup dialog's remote button and its question after a save follow the workstation's
// server setting when the dialog is used, not when the program binds its commands.
TEST_F(RemoteForms, TheBackupDialogOffersTheServerOnlyWhenTheWorkstationNamesOne) {
    TForm21 dialog;
    dialog.setRemoteClient([] {});
    ASSERT_TRUE(settings::UpdateServer.write(ctx.settingsFiles(), QString()));
    dialog.prepareDialog();
    EXPECT_FALSE(dialog.ServBut->isEnabled());
    EXPECT_FALSE(dialog.remoteAvailable());
    ASSERT_TRUE(settings::UpdateServer.write(ctx.settingsFiles(), webConfig().baseUrl));
    dialog.prepareDialog();
    EXPECT_TRUE(dialog.ServBut->isEnabled());
    EXPECT_TRUE(dialog.remoteAvailable());
}
