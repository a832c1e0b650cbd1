// Throughput of the runtime's packet queue (producers -> one consumer) and of
// its pools, each beside a plain standard-library baseline in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "binding/quellix_api.h"

namespace {

constexpr int kPacketSize = 64;
constexpr int kPacketsPerRound = 32000;
// Sized as a driver sizes its packet pool: 64 KiB worth of packets.
constexpr int kPoolElements = 65536 / kPacketSize;

QuellixApi g_rt;

// A producer that got no node (its pool empty, or every node in use) has
// nothing to do until the consumer has caught up: it sleeps in the queue's
// wait for room, or, with a runtime that lacks it, in the drain wait. It
// never yields: a yield puts it behind every busy thread on its processor,
// and a producer that kept polling would take the processor from the
// consumer it waits for.
void wait_for_a_node(XmemPool* pool) {
    if (g_rt.sb_wait_for_room)
        g_rt.sb_wait_for_room(pool);
    else
        g_rt.sb_wait_until_empty();
}

void fill(uint8_t* p, int producer, int seq) {
    p[0] = uint8_t(32 + producer);
    std::memcpy(p + SB_PACKET_HEADER_SIZE, &seq, sizeof seq);
}

bool g_wrong = false;

// What the consumer takes in a round: every producer's packets, each once
// and in the order it sent them. Both queues check alike, so the check
// costs each the same.
class Arrivals {
public:
    Arrivals(int producers, int per_producer) : next_(size_t(producers), 0), per_producer_(per_producer) {}
    void Take(const uint8_t* p) {
        const size_t t = size_t(p[0] - 32);
        int seq;
        std::memcpy(&seq, p + SB_PACKET_HEADER_SIZE, sizeof seq);
        if (t >= next_.size() || seq != next_[t]++) wrong_ = true;
    }
    // Ends the round; false (and the benchmark marked wrong) when it lost,
    // repeated or reordered a packet.
    bool Right(benchmark::State& state) {
        for (int& n : next_) {
            wrong_ = wrong_ || n != per_producer_;
            n = 0;
        }
        if (!wrong_) return true;
        state.SkipWithError("WRONG: packets lost, repeated or out of their producer's order");
        std::printf("WRONG: packets lost, repeated or out of their producer's order\n");
        g_wrong = true;
        return false;
    }

private:
    std::vector<int> next_;
    const int per_producer_;
    bool wrong_ = false;
};

// Producer threads that live across rounds, so a round measures the
// packets and not the start-up and teardown of its threads. Each round
// releases every producer once; finish() returns when all are done.
class Producers {
public:
    Producers(int count, std::function<void(int)> body) : count_(count), body_(std::move(body)) {
        for (int t = 0; t < count; ++t) threads_.emplace_back([this, t] { run(t); });
    }
    ~Producers() {
        stop_.store(true);
        round_.fetch_add(1);
        round_.notify_all();
        for (auto& th : threads_) th.join();
    }
    Producers(const Producers&) = delete;
    Producers& operator=(const Producers&) = delete;

    void start() {
        done_.store(0);
        round_.fetch_add(1);
        round_.notify_all();
    }
    void finish() {
        for (int d; (d = done_.load()) != count_;) done_.wait(d);
    }

private:
    void run(int t) {
        for (uint32_t seen = 0;;) {
            round_.wait(seen);
            seen = round_.load();
            if (stop_.load()) return;
            body_(t);
            if (done_.fetch_add(1) + 1 == count_) done_.notify_one();
        }
    }
    const int count_;
    std::function<void(int)> body_;
    std::atomic<uint32_t> round_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Drivers' road: pool packet, append, drop the hold; the consumer takes,
// releases and marks processed.
void BM_RuntimeQueue(benchmark::State& state) {
    const int producers = int(state.range(0));
    const int per_producer = kPacketsPerRound / producers;
    g_rt.sb_init();
    std::vector<XmemPool*> pools;
    for (int t = 0; t < producers; ++t) pools.push_back(g_rt.xmem_pool_create_intern(kPoolElements, kPacketSize));
    {
        Producers threads(producers, [&](int t) {
            for (int i = 0; i < per_producer; ++i) {
                SbNode* node;
                while (!(node = g_rt.sb_make_new_intern(pools[t], 0))) wait_for_a_node(pools[t]);
                fill(static_cast<uint8_t*>(node->packet), t, i);
                g_rt.sb_append(node);
                g_rt.sb_unused(node, SB_HOLD_PRODUCER);
            }
        });
        Arrivals arrivals(producers, per_producer);
        for (auto _ : state) {
            threads.start();
            for (int n = 0; n < per_producer * producers; ++n) {
                void* p = g_rt.sb_get_next_top();
                arrivals.Take(static_cast<uint8_t*>(p));
                g_rt.xfree_intern(&p);
                g_rt.sb_packet_processed();
            }
            threads.finish();
            if (!arrivals.Right(state)) break;
        }
    }
    state.SetItemsProcessed(state.iterations() * per_producer * producers);
    g_rt.sb_deinit();
    for (XmemPool* pool : pools) g_rt.xmem_pool_destroy_intern(&pool);
}

// What a program without the runtime would write: malloc'd packets through a
// mutex-guarded deque with a condition variable.
void BM_MutexDeque(benchmark::State& state) {
    const int producers = int(state.range(0));
    const int per_producer = kPacketsPerRound / producers;
    std::mutex lock;
    std::condition_variable ready;
    std::deque<void*> queue;
    Producers threads(producers, [&](int t) {
        for (int i = 0; i < per_producer; ++i) {
            auto* p = static_cast<uint8_t*>(std::malloc(kPacketSize));
            fill(p, t, i);
            {
                std::lock_guard<std::mutex> guard(lock);
                queue.push_back(p);
            }
            ready.notify_one();
        }
    });
    Arrivals arrivals(producers, per_producer);
    for (auto _ : state) {
        threads.start();
        for (int n = 0; n < per_producer * producers; ++n) {
            void* p;
            {
                std::unique_lock<std::mutex> lk(lock);
                ready.wait(lk, [&] { return !queue.empty(); });
                p = queue.front();
                queue.pop_front();
            }
            arrivals.Take(static_cast<uint8_t*>(p));
            std::free(p);
        }
        threads.finish();
        if (!arrivals.Right(state)) break;
    }
    state.SetItemsProcessed(state.iterations() * per_producer * producers);
}

// One pool per thread, as each driver copy has its own; with one thread the
// plain single-threaded figure.
void BM_PoolAllocFree(benchmark::State& state) {
    XmemPool* pool = g_rt.xmem_pool_create_intern(kPoolElements, kPacketSize);
    for (auto _ : state) {
        void* e = g_rt.xmem_pool_malloc_intern(pool);
        benchmark::DoNotOptimize(e);
        g_rt.xmem_pool_free_intern(pool, &e);
    }
    state.SetItemsProcessed(state.iterations());
    g_rt.xmem_pool_destroy_intern(&pool);
}

// Every thread on one pool: the worst case of a shared pool.
XmemPool* g_shared_pool = nullptr;
void BM_SharedPoolAllocFree(benchmark::State& state) {
    if (state.thread_index() == 0) g_shared_pool = g_rt.xmem_pool_create_intern(kPoolElements, kPacketSize);
    for (auto _ : state) {
        void* e = g_rt.xmem_pool_malloc_intern(g_shared_pool);
        benchmark::DoNotOptimize(e);
        g_rt.xmem_pool_free_intern(g_shared_pool, &e);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) g_rt.xmem_pool_destroy_intern(&g_shared_pool);
}

void BM_MallocFree(benchmark::State& state) {
    for (auto _ : state) {
        void* p = std::malloc(kPacketSize);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// Short repetitions of the queue and its baseline, run in turns (random
// interleaving, see main), so that both meet the same load on a busy
// machine; the medians are compared.
BENCHMARK(BM_RuntimeQueue)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->MinTime(0.2)->Repetitions(9);
BENCHMARK(BM_MutexDeque)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->MinTime(0.2)->Repetitions(9);
BENCHMARK(BM_PoolAllocFree);
BENCHMARK(BM_MallocFree);
BENCHMARK(BM_PoolAllocFree)->Threads(8)->UseRealTime();
BENCHMARK(BM_SharedPoolAllocFree)->Threads(8)->UseRealTime();
BENCHMARK(BM_MallocFree)->Threads(8)->UseRealTime();

// Keeps ns per item of every benchmark so the ratios can be printed at the
// end; with --benchmark_repetitions the median stands for the benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && (run.run_type != Run::RT_Iteration || run.iterations == 0)) continue;
            auto items = run.counters.find("items_per_second");
            if (items == run.counters.end() || items->second.value <= 0) continue;
            const std::string name = run.run_name.str();
            if (median || !from_median.count(name)) ns_per_item[name] = 1e9 / items->second.value;
            if (median) from_median.insert(name);
        }
    }
    std::map<std::string, double> ns_per_item;
    std::set<std::string> from_median;
};

void print_ratio(const RatioReporter& r, const std::string& ours, const std::string& base, const char* what) {
    auto a = r.ns_per_item.find(ours), b = r.ns_per_item.find(base);
    if (a == r.ns_per_item.end() || b == r.ns_per_item.end()) return;
    std::printf("%-28s %10.1f ns (%6.2f M/s)  vs baseline %10.1f ns (%6.2f M/s)  ratio baseline/runtime %.2f\n", what,
                a->second, 1e3 / a->second, b->second, 1e3 / b->second, b->second / a->second);
}

}  // namespace

int main(int argc, char** argv) {
    if (bind_quellix(&g_rt, QUELLIX_PATH) != 0) {
        std::fprintf(stderr, "cannot bind %s\n", QUELLIX_PATH);
        return 1;
    }
    // Interleaved unless the caller says otherwise.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    bool asked = false;
    for (int i = 1; i < argc; ++i) asked |= std::strstr(argv[i], "random_interleaving") != nullptr;
    if (!asked) args.insert(args.begin() + 1, interleave);
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper packet / per allocate-free pair:\n");
    for (const char* n : {"1", "4", "16"}) {
        print_ratio(reporter, std::string("BM_RuntimeQueue/") + n + "/min_time:0.200/repeats:9/real_time",
                    std::string("BM_MutexDeque/") + n + "/min_time:0.200/repeats:9/real_time",
                    (std::string("queue, ") + n + " producer(s)").c_str());
    }
    print_ratio(reporter, "BM_PoolAllocFree", "BM_MallocFree", "pool vs malloc (64 bytes)");
    print_ratio(reporter, "BM_PoolAllocFree/real_time/threads:8", "BM_MallocFree/real_time/threads:8",
                "8 threads, a pool each");
    print_ratio(reporter, "BM_SharedPoolAllocFree/real_time/threads:8", "BM_MallocFree/real_time/threads:8",
                "8 threads, one shared pool");
    benchmark::Shutdown();
    unbind_quellix(&g_rt);
    return g_wrong ? 2 : 0;
}
