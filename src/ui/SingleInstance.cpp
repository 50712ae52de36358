/*
 * Keeps one running program per job list. The constructor names a local socket after the user and
 * the list file. A later start's HandOver sends one absolute path per line, then an empty line,
 * and waits for "ok" and a line break. In the program that holds the list, Listen lets Serve
 * answer each connection; FilesReceived is emitted only after that answer is flushed.
 */
#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <memory>
#include <unistd.h>

namespace quorvia::ui {

namespace {

// One file name a line; an empty line ends the list. The answer is "ok".
constexpr char kEndOfList = '\n';
constexpr const char* kAnswer = "ok\n";

}  // namespace

TSingleInstance::TSingleInstance(const QString& listFile, QObject* parent) : QObject(parent)
{
    // The first 12 hex digits of the SHA-1 of the list path, together with the user id, give each
    // user and each list its own socket name.
    const QByteArray hash = QCryptographicHash::hash(listFile.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    name_ = QStringLiteral("quorvia-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool TSingleInstance::HandOver(const QStringList& files, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray text;
    for (const QString& file : files) {
        // A name with a line break cannot be sent this way; it is dropped.
        const QString path = QFileInfo(file).absoluteFilePath();
        if (path.contains(QLatin1Char('\n'))) continue;
        text += path.toUtf8() + '\n';
    }
    text += kEndOfList;
    socket.write(text);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray answer;
    // The answer may arrive in pieces: reading stops at the first line break, and any wait that
    // times out gives false.
    while (!answer.endsWith('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
        answer += socket.readAll();
    }
    return answer == kAnswer;
}

bool TSingleInstance::Listen()
{
    if (server_) return true;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a program that died would make listen fail, so it is removed first.
    QLocalServer::removeServer(name_);
    if (!server->listen(name_)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::Serve);
    return true;
}

void TSingleInstance::Serve()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto received = std::make_shared<QByteArray>();
        // Each connection has its own buffer, shared with this lambda, so separate reads add up
        // until the list is complete.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            QByteArray& text = *received;
            text += socket->readAll();
            if (!(text == "\n" || text.endsWith("\n\n"))) return;
            QStringList files;
            for (const QByteArray& line : text.split('\n'))
                if (!line.isEmpty()) files << QString::fromUtf8(line);
            text.clear();
            socket->write(kAnswer);
            socket->flush();
            emit FilesReceived(files);
        });
    }
}

}  // namespace quorvia::ui
