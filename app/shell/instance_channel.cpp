#include "shell/instance_channel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "ui/commands/command_ids.h"

namespace {

// A closing instance may ask the user about unsaved work first.
constexpr int kAnswerWaitMs = 10 * 60 * 1000;
constexpr int kConnectWaitMs = 2000;
// A running instance greets at once from its event loop, and while one of
// its answers is on the way it says so every few seconds; a socket that
// stays silent longer belongs to no instance that could be told.
constexpr int kSilenceMs = 5000;
constexpr int kStillWorkingMs = 2000;
constexpr char kGreeting[] = "korvex";
constexpr char kStillWorking[] = "wait";

QString own_socket_name() { return QString::number(qint64(::getpid())); }

// Where this process listens; empty while it does not.
std::string g_own_socket;

bool read_line(QLocalSocket& socket, int wait_ms, QByteArray& line) {
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(wait_ms)) return false;
    line = socket.readLine().trimmed();
    return true;
}

// Sends one request and waits for its answer line; empty when none came,
// or when the other side fell silent before its answer.
QByteArray ask(QLocalSocket& socket, const QByteArray& request) {
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(kConnectWaitMs)) return {};
    QElapsedTimer waited;
    waited.start();
    QByteArray answer;
    do {
        if (!read_line(socket, kSilenceMs, answer)) return {};
        if (answer != kStillWorking) return answer;
    } while (waited.elapsed() < kAnswerWaitMs);
    return {};
}

// Tells the first other instance not in `told` that greets; false when
// none was left to tell.
bool stop_one_instance(const QDir& folder, std::set<QString>& told, StopOutcome& outcome) {
    for (const QString& name : folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name == own_socket_name() || told.count(name)) continue;
        told.insert(name);
        QLocalSocket socket;
        socket.connectToServer(folder.filePath(name));
        if (!socket.waitForConnected(kConnectWaitMs)) {
            // The process behind it has gone without taking its socket along.
            if (socket.error() == QLocalSocket::ConnectionRefusedError) QFile::remove(folder.filePath(name));
            continue;
        }
        QByteArray greeting;
        if (!read_line(socket, kSilenceMs, greeting) || greeting != kGreeting) {
            ++outcome.silent;
            continue;
        }
        // A greeting alone makes no instance: one that then falls silent is
        // skipped like a socket that never greeted, and the next one is told.
        const QByteArray stop = "command " + QByteArray::number(korvex::ui::cmd::kStopRecording);
        const QByteArray closed = ask(socket, stop).isEmpty() ? QByteArray() : ask(socket, "close");
        if (closed.isEmpty()) {
            // Closed meanwhile by its user or by another "-stop": a closing
            // instance takes its socket away before it hangs up unanswered.
            if (socket.state() != QLocalSocket::ConnectedState && !QFile::exists(folder.filePath(name))) {
                ++outcome.stopped;
                return true;
            }
            ++outcome.silent;
            continue;
        }
        if (closed == "done")
            ++outcome.stopped;
        else
            ++outcome.kept;
        return true;
    }
    return false;
}

}  // namespace

std::string instance_folder(std::string* why) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && *runtime ? std::string(runtime) + "/korvex/"
                                                   : "/tmp/korvex-" + std::to_string(::getuid()) + "/";
    const auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return std::string();
    };
    if (::mkdir(folder.c_str(), 0700) == 0) {
        ::chmod(folder.c_str(), 0700);  // whatever the umask took away or left
    } else if (errno != EEXIST) {
        return refuse("the instance folder " + folder + " cannot be created: " + std::strerror(errno));
    }
    struct stat st {};
    // Without the trailing '/', so that a link is seen as a link.
    const std::string entry = folder.substr(0, folder.size() - 1);
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 07777) != 0700)
        return refuse("the instance folder " + folder +
                      " is not a folder of this user's own with access for the user alone (mode 0700)");
    return folder;
}

CInstanceServer::CInstanceServer(std::function<void(uint32_t)> command, std::function<bool()> close,
                                 QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), command_(std::move(command)), close_(std::move(close)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { Serve(); });
    auto* still_working = new QTimer(this);
    connect(still_working, &QTimer::timeout, this, [this] { SayStillWorking(); });
    still_working->start(kStillWorkingMs);
}

void CInstanceServer::SayStillWorking() {
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>())
        if (socket == running_ || socket->canReadLine()) {
            socket->write(QByteArray(kStillWorking) + '\n');
            socket->flush();
        }
}

CInstanceServer::~CInstanceServer() {
    server_->close();
    g_own_socket.clear();
}

void forget_own_instance_socket() {
    if (!g_own_socket.empty()) ::unlink(g_own_socket.c_str());
}

bool CInstanceServer::Listen() {
    std::string why;
    const std::string folder = instance_folder(&why);
    if (folder.empty()) {
        std::fprintf(stderr, "other instances cannot reach this one: %s\n", why.c_str());
        return false;
    }
    const QString path = QString::fromStdString(folder) + own_socket_name();
    QLocalServer::removeServer(path);  // left by an earlier process of this id
    if (server_->listen(path)) {
        g_own_socket = path.toStdString();
        return true;
    }
    std::fprintf(stderr, "other instances cannot reach this one: %s\n", server_->errorString().toLocal8Bit().constData());
    return false;
}

void CInstanceServer::Serve() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        const QPointer<QLocalSocket> guarded(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, guarded] { AnswerLater(guarded); });
        socket->write(QByteArray(kGreeting) + '\n');
        socket->flush();
        AnswerLater(guarded);  // what arrived before the connection was taken
    }
}

void CInstanceServer::AnswerLater(const QPointer<QLocalSocket>& socket) {
    QMetaObject::invokeMethod(this, [this, socket] { Answer(socket); }, Qt::QueuedConnection);
}

void CInstanceServer::Answer(const QPointer<QLocalSocket>& socket) {
    if (busy_ || held_) {
        waiting_.push_back(socket);
        return;
    }
    busy_ = true;
    while (socket && socket->canReadLine()) {
        running_ = socket;
        const QByteArray answer = Run(socket->readLine().trimmed());
        if (joined_) return;  // answered when the close under way ends
        running_ = nullptr;
        if (!socket) break;  // the asker went while its request ran
        socket->write(answer);
        socket->flush();
    }
    busy_ = false;
    AnswerWaiting();
}

void CInstanceServer::CloseEnded(bool closed) {
    close_under_way_ = false;
    if (closed) {
        closed_ = true;
        server_->close();  // a later pass finds this instance gone
    }
    if (!std::exchange(joined_, false)) return;
    const QPointer<QLocalSocket> socket = std::exchange(running_, nullptr);
    busy_ = false;
    if (socket) {
        socket->write(closed ? "done\n" : "kept\n");
        socket->flush();
        AnswerLater(socket);  // what it asked after the close
    }
    AnswerWaiting();
}

void CInstanceServer::Release() {
    held_ = false;
    AnswerWaiting();
}

void CInstanceServer::AnswerWaiting() {
    std::vector<QPointer<QLocalSocket>> waiting;
    waiting.swap(waiting_);
    for (const QPointer<QLocalSocket>& w : waiting)
        if (w) AnswerLater(w);
}

QByteArray CInstanceServer::Run(const QByteArray& request) {
    bool ok = false;
    // Other instances may stop the recording and close, nothing else.
    if (request.startsWith("command ") && request.mid(8).toUInt(&ok) == korvex::ui::cmd::kStopRecording && ok) {
        if (command_) command_(korvex::ui::cmd::kStopRecording);
        return "done\n";
    }
    if (request != "close") return "refused\n";
    if (!closed_ && close_under_way_) {
        joined_ = true;
        return {};
    }
    // A close the user cancelled leaves the program running, and a later
    // "-stop" must still reach it; a program that closes is not closed twice.
    if (!closed_) closed_ = !close_ || close_();
    if (closed_) server_->close();  // a later pass finds this instance gone
    return closed_ ? "done\n" : "kept\n";
}

int stop_other_instances_and_say() {
    const StopOutcome outcome = stop_other_instances();
    if (!outcome.error.empty()) std::fprintf(stderr, "-stop refused: %s\n", outcome.error.c_str());
    if (outcome.kept) std::fprintf(stderr, "-stop: %d instance(s) were kept open by their user\n", outcome.kept);
    if (outcome.silent)
        std::fprintf(stderr, "-stop: %d instance socket(s) did not answer and were skipped\n", outcome.silent);
    return outcome.AllStopped() ? 0 : 1;
}

StopOutcome stop_other_instances(int passes) {
    StopOutcome outcome;
    const std::string folder = instance_folder(&outcome.error);
    if (folder.empty()) return outcome;
    const QDir dir(QString::fromStdString(folder));
    std::set<QString> told;
    for (int pass = 0; pass < passes; ++pass)
        if (!stop_one_instance(dir, told, outcome)) break;
    return outcome;
}
