#pragma once
// A driver's own worker thread (cycle or reconnect thread) with a bounded
// join. A thread that does not end in time is never destroyed under its
// body: the object is kept (leaked) by the caller.
//
// Written on std::thread directly, without the platform's Thread: its
// make_shared puts a process-wide (STB_GNU_UNIQUE) symbol into any module
// that links it, which every loaded copy of the driver would then share.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>


namespace drv {

// Nice values only, as the platform does; without the privilege the thread
// quietly keeps normal priority.
enum class WorkerPriority { highest, time_critical };

class WorkerThread {
public:
    using Body = void (*)();

    WorkerThread() : control_(new Control) {}
    ~WorkerThread();  // only for a joined (or never started) thread
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void start(Body body, WorkerPriority priority);
    // True when the body returned within wait_ms and the thread was joined.
    bool join(uint32_t wait_ms);
    bool running();
    // Gives up on a thread that did not end: it lets go of itself when its
    // body finally returns, as nobody will join it.
    void abandon();

private:
    struct Control {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    Control* control_;
    std::thread thread_;
};

}  // namespace drv
