#include "common/worker_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

namespace drv {

namespace {

void apply_priority(WorkerPriority priority) {
    const int nice_value = priority == WorkerPriority::time_critical ? -15 : -10;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice_value);
}

}  // namespace

WorkerThread::~WorkerThread() {
    if (thread_.joinable()) thread_.join();
    delete control_;
}

void WorkerThread::start(Body body, WorkerPriority priority) {
    Control* control = control_;
    thread_ = std::thread([control, body, priority] {
        apply_priority(priority);
        body();
        std::lock_guard<std::mutex> lk(control->m);
        control->done = true;
        control->cv.notify_all();
    });
}

bool WorkerThread::join(uint32_t wait_ms) {
    if (!thread_.joinable()) return true;
    {
        std::unique_lock<std::mutex> lk(control_->m);
        if (!control_->cv.wait_for(lk, std::chrono::milliseconds(wait_ms), [this] { return control_->done; }))
            return false;
    }
    thread_.join();
    return true;
}

void WorkerThread::abandon() {
    if (thread_.joinable()) thread_.detach();
}

bool WorkerThread::running() {
    if (!thread_.joinable()) return false;
    std::lock_guard<std::mutex> lk(control_->m);
    return !control_->done;
}

}  // namespace drv
