#pragma once
// Running instances of the program find each other by local sockets, one
// per process in a folder of the user's own: "-stop" tells the others to
// stop their recording and to close.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

// The user's folder of instance sockets ($XDG_RUNTIME_DIR/korvex/, else
// /tmp/korvex-<uid>/), created with access for the user alone. Empty, with
// the reason in `why`, when the folder there cannot be made or is not a
// folder of the user's own with mode 0700: another user could plant or
// remove sockets in it.
std::string instance_folder(std::string* why = nullptr);
// Whether another instance of the program runs for this user: one whose
// socket is in the instance folder and whose process is alive.
bool another_instance_runs();

// This instance's socket. A connection is greeted with "korvex" at once.
// Requests are lines: "command 32805" stops the recording, "close" closes
// the program; each is answered after it ran: "done", or "kept" when the
// user kept the program open; anything else "refused". Until then (a close
// may ask the user first, a starting program holds requests) the instance
// says "wait" every two seconds. A close asked for while the program's own
// close is under way joins it and is answered by its outcome. The socket
// goes away when the program really closes.
class CInstanceServer : public QObject {
public:
    // `close` answers whether the program closes.
    CInstanceServer(std::function<void(uint32_t command)> command, std::function<bool()> close,
                    QObject* parent = nullptr);
    ~CInstanceServer() override;
    // False, with the reason on standard error, when others cannot reach
    // this instance.
    bool Listen();
    // Requests wait while held: a program that is still starting (a box of
    // its start may show) answers once it has started.
    void Hold() { held_ = true; }
    void Release();
    // The program's close begins and ends, closing the program or kept open
    // by its user: a close asked for meanwhile takes that answer instead of
    // closing again, which would drop the question the user has before them.
    void CloseBegins() { close_under_way_ = true; }
    void CloseEnded(bool closed);

private:
    void Serve();
    // Runs the requests that arrived on `socket`, one at a time, from the
    // event loop and never inside one of the socket's own signals: a close
    // asks the user, and the asker may go meanwhile, its socket with it.
    void Answer(const QPointer<QLocalSocket>& socket);
    void AnswerLater(const QPointer<QLocalSocket>& socket);
    void AnswerWaiting();
    QByteArray Run(const QByteArray& request);
    void SayStillWorking();
    QLocalServer* server_;
    // The socket whose request runs now.
    QPointer<QLocalSocket> running_;
    std::function<void(uint32_t)> command_;
    std::function<bool()> close_;
    // While a request runs, others wait for it: two closes never ask at once.
    bool busy_ = false;
    bool held_ = false;
    std::vector<QPointer<QLocalSocket>> waiting_;
    bool closed_ = false;
    bool close_under_way_ = false;
    // Askers whose close waits for the one under way.
    std::vector<QPointer<QLocalSocket>> joined_;
};

// Takes this process's socket away without Qt, for an end that runs no
// destructor: an asker it leaves unanswered then knows that it closed.
void forget_own_instance_socket();

struct StopOutcome {
    int stopped = 0;     // instances that closed
    int kept = 0;        // instances whose user kept them open
    int silent = 0;      // sockets that did not greet or answer in time, skipped
    std::string error;   // the instance folder was refused
    bool AllStopped() const { return error.empty() && kept == 0 && silent == 0; }
};

// How long "-stop" waits for an instance.
struct StopDeadlines {
    int connect_ms = 2000;
    // A running instance greets at once from its event loop, and while one
    // of its answers is on the way it says so every few seconds; a socket
    // that stays silent longer belongs to no instance that could be told,
    // unless the process it is named after is at its other end and runs:
    // that one is waited for up to the answer's deadline.
    int silence_ms = 5000;
    // For each answer: a closing instance may ask its user about unsaved
    // work first.
    int answer_ms = 10 * 60 * 1000;
};

// Tells every other instance at once "command 32805" and then "close" and
// waits for their answers side by side, each as long as it does not fall
// silent, talk in lines longer than an instance's, or pass its deadline.
// Up to five passes: a later one tells the instances started meanwhile.
StopOutcome stop_other_instances(int passes = 5, const StopDeadlines& deadlines = {});

// "-stop" as a whole: tells the other instances, says on standard error
// what went wrong, and gives the exit code (0 when every one closed). Needs
// a Qt application object, though not a display.
int stop_other_instances_and_say();
