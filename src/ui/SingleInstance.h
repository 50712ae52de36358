#pragma once
// One desktop program per job list (so per user): a later start hands the
// files it was given to the running program over a local socket and ends,
// instead of opening the same job list a second time.
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace quorvia::ui {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // listFile: the job list the programs share; it names the socket.
    explicit TSingleInstance(const QString& listFile, QObject* parent = nullptr);

    // True once a running program took the files (relative paths are made
    // absolute here); false when none answers within timeoutMs.
    bool HandOver(const QStringList& files, int timeoutMs) const;
    // Serves later starts. Only for the holder of the job list's lock: a
    // socket left by a program that died is replaced. False when the socket
    // cannot be made (the program then works alone).
    bool Listen();
    QString ServerName() const { return name_; }

signals:
    // Files of a later start, possibly none (that start only wants the
    // window in front).
    void FilesReceived(const QStringList& files);

private:
    void Serve();

    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace quorvia::ui
