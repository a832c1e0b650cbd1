#include "shell/instance_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "ui/commands/command_ids.h"

namespace {

constexpr int kStillWorkingMs = 2000;
constexpr char kGreeting[] = "korvex";
constexpr char kStillWorking[] = "wait";

QString own_socket_name() { return QString::number(qint64(::getpid())); }

// Where this process listens; empty while it does not.
std::string g_own_socket;

// An instance's lines are short words; a longer one is no instance's, and
// reading on would let it fill the asker's memory.
constexpr qint64 kLineLimit = 256;

// One instance told to stop and close, from its socket's connection to its
// answer to "close". Every instance is told at once and answers at its own
// pace: one that keeps saying "wait" holds only itself.
class ToldInstance {
public:
    enum class Result { kNone, kStopped, kKept, kSilent };

    ToldInstance(const QString& path, const StopDeadlines& deadlines, std::function<void()> on_end)
        : path_(path), deadlines_(deadlines), ended_(std::move(on_end)) {
        socket_.setReadBufferSize(kLineLimit);
        silence_.setSingleShot(true);
        QObject::connect(&silence_, &QTimer::timeout, [this] { Silent(); });
        QObject::connect(&socket_, &QLocalSocket::connected, [this] {
            connected_ = true;
            since_connected_.start();
            Arm();
        });
        QObject::connect(&socket_, &QLocalSocket::readyRead, [this] { Read(); });
        QObject::connect(&socket_, &QLocalSocket::disconnected, [this] { Lost(true); });
        QObject::connect(&socket_, &QLocalSocket::errorOccurred, [this](QLocalSocket::LocalSocketError error) {
            if (connected_) return Lost(true);
            // The process behind it has gone without taking its socket along.
            if (error == QLocalSocket::ConnectionRefusedError) QFile::remove(path_);
            End(Result::kNone);
        });
        socket_.connectToServer(path_);
        if (!ended() && !connected_) silence_.start(deadlines_.connect_ms);
    }
    bool ended() const { return step_ == Step::kEnded; }
    Result result() const { return result_; }

private:
    enum class Step { kGreeting, kStop, kClose, kEnded };

    void Read() {
        while (!ended()) {
            pending_ += socket_.readAll();
            const qsizetype end = pending_.indexOf('\n');
            if (end < 0) {
                if (pending_.size() > kLineLimit) Lost();
                return;
            }
            const QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            Heard(line);
        }
    }

    void Heard(const QByteArray& line) {
        if (line == kStillWorking && step_ != Step::kGreeting) return Arm();
        switch (step_) {
            case Step::kGreeting:
                // A greeting alone makes no instance: one that then falls
                // silent is skipped like a socket that never greeted.
                if (line != kGreeting) return Lost();
                return Ask(Step::kStop, "command " + QByteArray::number(korvex::ui::cmd::kStopRecording));
            case Step::kStop:
                return Ask(Step::kClose, "close");
            case Step::kClose:
                return End(line == "done" ? Result::kStopped : Result::kKept);
            case Step::kEnded:
                return;
        }
    }

    void Ask(Step step, const QByteArray& request) {
        step_ = step;
        socket_.write(request + '\n');
        socket_.flush();
        asked_.start();
        Arm();
    }

    // The silence allowed from now, never beyond the answer's deadline.
    void Arm() {
        if (ended()) return;
        int ms = deadlines_.silence_ms;
        if (asked_.isValid()) ms = int(std::min<qint64>(ms, std::max<qint64>(0, deadlines_.answer_ms - asked_.elapsed())));
        silence_.start(ms);
    }

    // Silent past the allowance. An instance that is alive at the other end
    // only has its event loop held a while (a close writing its settings to
    // a slow disk before it asks its user): it is waited for, up to the
    // answer's deadline.
    void Silent() {
        if (ended()) return;
        const QElapsedTimer& since = asked_.isValid() ? asked_ : since_connected_;
        if (connected_ && since.elapsed() < deadlines_.answer_ms && PeerIsTheLiveInstance()) return Arm();
        Lost();
    }

    // Hung up (`hung_up`: the peer closed, its error may come before the
    // socket's state says so), fell silent, talked too long or out of turn.
    void Lost(bool hung_up = false) {
        if (ended()) return;
        if (!connected_) return End(Result::kNone);  // no instance took the connection in time
        // Closed meanwhile by its user or by another "-stop": a closing
        // instance takes its socket away before it hangs up unanswered, also
        // on a connection it had not yet greeted (queued behind another).
        const bool gone = (hung_up || socket_.state() != QLocalSocket::ConnectedState) && !QFile::exists(path_);
        End(gone ? Result::kStopped : Result::kSilent);
    }

    // The process at the other end is the one the socket is named after, and
    // it runs: an instance, not a socket planted or left in the folder.
    bool PeerIsTheLiveInstance() {
        const qintptr fd = socket_.socketDescriptor();
        ucred peer{};
        socklen_t size = sizeof peer;
        if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) return false;
        const QString pid = QString::number(qint64(peer.pid));
        return QFileInfo(path_).fileName() == pid && QDir(QStringLiteral("/proc/") + pid).exists();
    }

    void End(Result result) {
        if (ended()) return;
        step_ = Step::kEnded;
        result_ = result;
        silence_.stop();
        socket_.abort();
        ended_();
    }

    QString path_;
    StopDeadlines deadlines_;
    std::function<void()> ended_;
    QLocalSocket socket_;
    QTimer silence_;
    QElapsedTimer asked_, since_connected_;
    QByteArray pending_;
    bool connected_ = false;
    Step step_ = Step::kGreeting;
    Result result_ = Result::kNone;
};

// Tells every other instance in the folder not in `told` at once and waits
// for their answers side by side; false when none was left to tell.
bool stop_instances_listed(const QDir& folder, const StopDeadlines& deadlines, std::set<QString>& told,
                           StopOutcome& outcome) {
    QEventLoop loop;
    int running = 0;
    std::vector<std::unique_ptr<ToldInstance>> instances;
    for (const QString& name : folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name == own_socket_name() || !told.insert(name).second) continue;
        ++running;
        instances.push_back(std::make_unique<ToldInstance>(folder.filePath(name), deadlines, [&] {
            if (--running == 0) loop.quit();
        }));
    }
    if (instances.empty()) return false;
    if (running > 0) loop.exec();
    for (const auto& instance : instances) switch (instance->result()) {
            case ToldInstance::Result::kStopped: ++outcome.stopped; break;
            case ToldInstance::Result::kKept: ++outcome.kept; break;
            case ToldInstance::Result::kSilent: ++outcome.silent; break;
            case ToldInstance::Result::kNone: break;
        }
    return true;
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

bool another_instance_runs() {
    const std::string folder = instance_folder();
    if (folder.empty()) return false;
    const QString own = own_socket_name();
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::System | QDir::Files)) {
        bool number = false;
        name.toLongLong(&number);
        // A killed instance leaves its socket behind, but no process.
        if (number && name != own && QDir(QStringLiteral("/proc/") + name).exists()) return true;
    }
    return false;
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
        if (socket == running_ || socket->canReadLine() ||
            std::find(joined_.begin(), joined_.end(), socket) != joined_.end()) {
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
        socket->setReadBufferSize(kLineLimit);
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
    // A request longer than a line of ours is no instance's.
    if (socket && !socket->canReadLine() && socket->bytesAvailable() >= kLineLimit) return socket->abort();
    // While a close is under way, a request runs beside the one that asked
    // for it: a close then joins it, so every asker takes that close's
    // outcome and nobody is asked a second time after it.
    if ((busy_ && !close_under_way_) || held_) {
        waiting_.push_back(socket);
        return;
    }
    const bool was_busy = std::exchange(busy_, true);
    const QPointer<QLocalSocket> was_running = running_;
    while (socket && socket->canReadLine()) {
        running_ = socket;
        const QByteArray answer = Run(socket->readLine().trimmed());
        if (answer.isEmpty()) {  // answered when the close under way ends
            joined_.push_back(socket);
            break;
        }
        if (!socket) break;  // the asker went while its request ran
        socket->write(answer);
        socket->flush();
    }
    running_ = was_running;
    busy_ = was_busy;
    if (!busy_) AnswerWaiting();
}

void CInstanceServer::CloseEnded(bool closed) {
    close_under_way_ = false;
    if (closed) {
        closed_ = true;
        server_->close();  // a later pass finds this instance gone
    }
    std::vector<QPointer<QLocalSocket>> joined;
    joined.swap(joined_);
    for (const QPointer<QLocalSocket>& socket : joined) {
        if (!socket) continue;
        socket->write(closed ? "done\n" : "kept\n");
        socket->flush();
        AnswerLater(socket);  // what it asked after the close
    }
    if (!busy_) AnswerWaiting();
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
    if (!closed_ && close_under_way_) return {};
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

StopOutcome stop_other_instances(int passes, const StopDeadlines& deadlines) {
    StopOutcome outcome;
    const std::string folder = instance_folder(&outcome.error);
    if (folder.empty()) return outcome;
    const QDir dir(QString::fromStdString(folder));
    std::set<QString> told;
    // A later pass finds the instances started while the first were told.
    for (int pass = 0; pass < passes; ++pass)
        if (!stop_instances_listed(dir, deadlines, told, outcome)) break;
    return outcome;
}
