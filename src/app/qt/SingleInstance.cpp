#include "app/qt/SingleInstance.h"

#include <unistd.h>

#include <QLocalSocket>
#include <cstdio>

#include "app/app_folders.h"

namespace {
constexpr char kRaiseRequest[] = "raise\n";
constexpr int kConnectTimeoutMs = 1000;
}  // namespace

SingleInstance::SingleInstance(std::function<void()> onRaiseRequest, QObject* parent)
    : QObject(parent), onRaiseRequest_(std::move(onRaiseRequest)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

QString SingleInstance::ServerName() {
    // A full path in a folder of the user's alone: in a shared folder such as
    // /tmp another local user could take the name first and keep every
    // wizard of this user from starting.
    const std::string folder = PrivateRuntimeFolder(CurrentUserFolderInputs(), getuid());
    if (folder.empty()) {
        return QString();
    }
    return QString::fromStdString(folder + "/quorva-wizard.sock");
}

bool SingleInstance::Claim() {
    if (ServerName().isEmpty()) {
        // Without a private folder the rule cannot be kept; running is better than not.
        std::fprintf(stderr, "quorva-wizard: no private runtime folder for the instance socket\n");
        return true;
    }
    // Ask first: listening would quietly replace a running wizard's socket.
    if (AskRunningInstance()) {
        return false;
    }
    // Nobody answers: whatever socket file is there was left by a wizard that crashed.
    QLocalServer::removeServer(ServerName());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(ServerName())) {
        std::fprintf(stderr, "quorva-wizard: instance server listening\n");
        return true;
    }
    // Without the socket the rule cannot be kept; running is better than not.
    std::fprintf(stderr, "quorva-wizard: cannot listen on %s: %s\n",
                 ServerName().toLocal8Bit().constData(),
                 server_.errorString().toLocal8Bit().constData());
    return true;
}

bool SingleInstance::AskRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    // Wait for the acknowledgement so the request is known to have arrived.
    socket.waitForReadyRead(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray request = socket->readAll();
            if (request.startsWith("raise")) {
                std::fprintf(stderr, "quorva-wizard: raise request received\n");
                std::fflush(stderr);
                socket->write("ok\n");
                socket->flush();
                if (onRaiseRequest_) {
                    onRaiseRequest_();
                }
            }
        });
    }
}
