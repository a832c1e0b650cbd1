#pragma once
// Running instances of the program find each other by local sockets, one
// per process in a folder of the user's own: "-stop" tells the others to
// stop their recording and to close.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

// The user's folder of instance sockets ($XDG_RUNTIME_DIR/korvex/, else
// /tmp/korvex-<uid>/), created with access for the user alone.
std::string instance_folder();

// This instance's socket. Requests are lines: "command 32805" stops the
// recording, "close" closes the program; each is answered "done" after it
// ran, anything else "refused". The socket goes away when the program
// closes.
class CInstanceServer : public QObject {
public:
    CInstanceServer(std::function<void(uint32_t command)> command, std::function<void()> close,
                    QObject* parent = nullptr);
    ~CInstanceServer() override;
    bool Listen();

private:
    void Serve();
    void Answer(QLocalSocket* socket);
    QLocalServer* server_;
    std::function<void(uint32_t)> command_;
    std::function<void()> close_;
};

// Five passes, each telling one other instance "command 32805" and then
// "close" and waiting for both answers. How many instances answered.
int stop_other_instances(int passes = 5);
