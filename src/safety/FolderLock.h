// The data-folder lock: every running program holds it shared; a restore takes it exclusively.
#pragma once

#include <QString>

// A byte-range lock (far beyond any data, as the tables' locks) on the file "Termiva.lck" of the
// data folder. Shared: this program works on the folder. Exclusive: the folder's files are being
// replaced, and no other program may work on it. The lock goes with the object (or release()).
class DataFolderLock {
public:
    enum Mode { Shared, Exclusive };
    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes (or converts to) mode on folder's lock file within timeoutMs. False with a message
    // when another program holds it the other way; a held lock is then kept as it was.
    [[nodiscard]] bool acquire(const QString& folder, Mode mode, int timeoutMs, QString* error = nullptr);
    void release();
    [[nodiscard]] bool held() const { return fd_ >= 0 && mode_ >= 0; }
    [[nodiscard]] bool exclusive() const { return held() && mode_ == Exclusive; }
    QString folder() const { return folder_; }

    // The lock this process holds on its data folder while it runs (the start-up and the tool take
    // it; a restore converts it).
    static DataFolderLock& process();

    static QString fileName() { return QStringLiteral("Termiva.lck"); }

private:
    [[nodiscard]] bool lockAs(Mode mode);
    int fd_ = -1;
    int mode_ = -1;
    QString folder_;
};
