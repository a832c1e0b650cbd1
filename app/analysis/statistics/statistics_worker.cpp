#include "analysis/statistics/statistics_worker.h"

#include "platform/thread.h"

namespace korvex::analysis {

uint64_t StatisticsWorker::Start(Job job) {
    Stop();
    stop_ = false;
    running_ = true;
    const uint64_t generation = ++generation_;
    thread_ = std::thread([this, job = std::move(job), generation] {
        platform::set_current_thread_priority(platform::ThreadPriority::above_normal);
        job(stop_, generation);
        running_ = false;
    });
    return generation;
}

void StatisticsWorker::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    running_ = false;
}

}  // namespace korvex::analysis
