// TNetF: the remote backup form "Copie / Recupereaza date la Distanta": login, code check,
// account, backup buttons, the list of remote copies, and the progress panel of an exchange.
#pragma once

#include "RemoteSession.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QWidget;

class TNetF final : public QDialog {
    Q_OBJECT
public:
    static TNetF* instance(); // the form of the run (created on first use)
    explicit TNetF(QWidget* parent = nullptr);
    ~TNetF() override;

    // Opens the form; file is an archive to upload right after a successful login, or empty.
    void ShowRemoteBackup(const QString& file);
    // The same without running the form (tests, pictures).
    void prepare(const QString& file);

    // How a downloaded archive is restored (the backup dialog's restore with all its guards);
    // true when restored, and the program then ends.
    void setRestore(std::function<bool(const QString& archive)> restore) { restore_ = std::move(restore); }
    // The U.A.T. and county sent with the login (the administration form's).
    void setIdentity(std::function<std::pair<QString, QString>()> identity) {
        identity_ = std::move(identity);
    }
    // Where the web server is (default: the workstation settings) and the backup port.
    void setWeb(std::function<net::WebConfig()> web) { web_ = std::move(web); }
    void setPort(quint16 port) { port_ = port; }
    void setSilenceMs(int ms) { silenceMs_ = ms; }

    // Shows the panels whose character in mask is '1' (login, code, account, buttons, list).
    void ApplyMask(const QString& mask);
    QString mask() const { return mask_; }

    // ---- handlers ----
    void ConectareClick();     // "Conectare la cont"
    void TrimiteParolaClick(); // "Trimte-mi parola pe email !"
    void VerificaCodClick();   // "Verifica Codul din e-mail"
    void SchimbaParolaClick(); // "Schimba Parola"
    void SalveazaClick();      // "Salveaza o copie a datelor"
    void IncarcaClick();       // "Incarca o salvare anterioara"
    void IncarcaDateClick();   // "Incarca datele in program"
    void StergeClick();        // "Sterge salvarea"
    void InapoiClick();        // "Inapoi"

    QWidget* Panels[5] = {};
    QWidget* ProgressPanel = nullptr;
    QLineEdit* Email = nullptr;
    QLineEdit* Parola = nullptr;
    QCheckBox* Memoreaza = nullptr;
    QPushButton* ConectareB = nullptr;
    QPushButton* TrimiteParolaB = nullptr;
    QLineEdit* Cod = nullptr;
    QPushButton* VerificaCodB = nullptr;
    QLabel* ContLabel = nullptr;
    QLabel* DataCrearii = nullptr;
    QPushButton* SchimbaParolaB = nullptr;
    QPushButton* SalveazaB = nullptr;
    QPushButton* IncarcaB = nullptr;
    QTableWidget* Lista = nullptr;
    QPushButton* IncarcaDateB = nullptr;
    QPushButton* StergeB = nullptr;
    QPushButton* InapoiB = nullptr;
    QLabel* ProgressText = nullptr;
    QProgressBar* ProgressBar = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    remote::ExchangeResult exchange(const QStringList& commands, const QList<remote::Attachment>& files = {});
    // Shows the reply's messages and applies its lines; false on a wrong password.
    void applyReply(const remote::ExchangeResult& result);
    bool failed(const remote::ExchangeResult& result); // shows the exchange error
    void loadList();
    void closeList();
    void fitToPanels();

    QString file_;
    QString mask_;
    QString stocFolder_;
    std::function<bool(const QString&)> restore_;
    std::function<std::pair<QString, QString>()> identity_;
    std::function<net::WebConfig()> web_;
    quint16 port_ = remote::kDefaultPort;
    int silenceMs_ = 60000;
    remote::RemoteSession* running_ = nullptr;
    bool stopped_ = false;
};
