// SingleInstance: lets one Termiva run per user; a second start asks the first to come forward.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key = defaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when no other instance runs under key: this one then listens for later starts.
    // False when one runs: it has been asked to raise itself, and this process should end.
    bool start();
    bool isPrimary() const { return server_ != nullptr; }

    // One name per user account.
    static QString defaultKey();

signals:
    // A later start asked this instance to come to the front.
    void raiseRequested();

private:
    void onNewConnection();
    QString key_;
    QLocalServer* server_ = nullptr;
};

// Brings the run's topmost window forward: restores it when minimised, else raises it.
void RaiseRunningWindow();
