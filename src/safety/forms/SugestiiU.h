// TSugestii: the suggestions book "Trimitere sugestie": contact details remembered on the
// workstation, the suggestion sent to the web server in one request.
#pragma once

#include "HttpDownload.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TSugestii final : public QDialog {
    Q_OBJECT
public:
    static TSugestii* instance();
    explicit TSugestii(QWidget* parent = nullptr);

    // Shows the form; true when a suggestion was sent and accepted.
    bool ShowSuggestions();
    // The same without running the form (tests, pictures).
    void prepare();
    // After the form closes: the outcome's message and, when accepted, the details remembered.
    bool finish();

    // The U.A.T. name and county of the administration form, for the default locality.
    void setIdentity(std::function<std::pair<QString, QString>()> identity) {
        identity_ = std::move(identity);
    }
    void setWeb(std::function<net::WebConfig()> web) { web_ = std::move(web); }

    void TrimiteClick(); // "&Trimite sugestia"

    QLineEdit* nume = nullptr;
    QLineEdit* comuna = nullptr;
    QLineEdit* telefon_fax = nullptr;
    QLineEdit* mail = nullptr;
    QPlainTextEdit* produs = nullptr;
    QPushButton* TrimiteB = nullptr;
    QPushButton* RenuntB = nullptr;
    QLabel* NoServer = nullptr;

private:
    std::function<std::pair<QString, QString>()> identity_;
    std::function<net::WebConfig()> web_;
    bool attempted_ = false;
    bool accepted_ = false;
};
