#include "shell/instance_channel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstdlib>
#include <string>

#include "ui/commands/command_ids.h"

namespace {

// A closing instance may ask the user about unsaved work first.
constexpr int kAnswerWaitMs = 10 * 60 * 1000;
constexpr int kConnectWaitMs = 2000;

QString own_socket() {
    return QString::fromStdString(instance_folder()) + QString::number(qint64(::getpid()));
}

// Sends one request and waits for its answer line.
bool ask(QLocalSocket& socket, const QByteArray& request) {
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(kConnectWaitMs)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(kAnswerWaitMs)) return false;
    return socket.readLine().trimmed() == "done";
}

// Tells the first other instance that answers; false when none did.
bool stop_one_instance() {
    const QDir folder(QString::fromStdString(instance_folder()));
    const QString own = QString::number(qint64(::getpid()));
    for (const QString& name : folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name == own) continue;
        QLocalSocket socket;
        socket.connectToServer(folder.filePath(name));
        if (!socket.waitForConnected(kConnectWaitMs)) {
            // The process behind it has gone without taking its socket along.
            if (socket.error() == QLocalSocket::ConnectionRefusedError) QFile::remove(folder.filePath(name));
            continue;
        }
        const QByteArray stop = "command " + QByteArray::number(korvex::ui::cmd::kStopRecording);
        const bool stopped = ask(socket, stop);
        const bool closed = ask(socket, "close");
        if (stopped || closed) return true;
    }
    return false;
}

}  // namespace

std::string instance_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && *runtime ? std::string(runtime) + "/korvex/"
                                                   : "/tmp/korvex-" + std::to_string(::getuid()) + "/";
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

CInstanceServer::CInstanceServer(std::function<void(uint32_t)> command, std::function<void()> close,
                                 QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), command_(std::move(command)), close_(std::move(close)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { Serve(); });
}

CInstanceServer::~CInstanceServer() { server_->close(); }

bool CInstanceServer::Listen() {
    const QString path = own_socket();
    QLocalServer::removeServer(path);  // left by an earlier process of this id
    return server_->listen(path);
}

void CInstanceServer::Serve() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { Answer(socket); });
        Answer(socket);  // what arrived before the connection was taken
    }
}

void CInstanceServer::Answer(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().trimmed();
        bool ok = false;
        QByteArray answer = "refused\n";
        // Other instances may stop the recording and close, nothing else.
        if (line.startsWith("command ") && line.mid(8).toUInt(&ok) == korvex::ui::cmd::kStopRecording && ok) {
            if (command_) command_(korvex::ui::cmd::kStopRecording);
            answer = "done\n";
        } else if (line == "close") {
            server_->close();  // a later pass finds this instance gone
            if (close_) close_();
            answer = "done\n";
        }
        socket->write(answer);
        socket->flush();
    }
}

int stop_other_instances(int passes) {
    int told = 0;
    for (int pass = 0; pass < passes; ++pass) told += stop_one_instance() ? 1 : 0;
    return told;
}
