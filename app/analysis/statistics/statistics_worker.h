#pragma once
// One computation thread per statistics dialog: a new request stops and
// joins the running one first, and the owner's end stops and joins it, so
// no computation outlives the state it reports to. Each request carries a
// generation number; a result of an older one is known as stale.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace korvex::analysis {

class StatisticsWorker {
public:
    using Job = std::function<void(const std::atomic<bool>& stop, uint64_t generation)>;

    StatisticsWorker() = default;
    ~StatisticsWorker() { Stop(); }
    StatisticsWorker(const StatisticsWorker&) = delete;
    StatisticsWorker& operator=(const StatisticsWorker&) = delete;

    // Stops and joins the running job, then runs `job` on a new thread.
    // Returns the new job's generation.
    uint64_t Start(Job job);
    // Sets the stop flag and waits until the job has ended.
    void Stop();
    bool Running() const { return running_.load(); }
    bool IsCurrent(uint64_t generation) const { return generation == generation_.load(); }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> generation_{0};
};

}  // namespace korvex::analysis
