#include "consumer_test_support.h"

#include "platform/clock.h"

using korvex::core::g_quellix_api;

bool bind_consumer_runtime() {
    static const bool bound = [] {
        if (!korvex::core::runtime_bound() && bind_quellix(&g_quellix_api, QUELLIX_PATH) != 0)
            return false;
        g_quellix_api.init_highres_timer();
        return true;
    }();
    return bound;
}

void* next_packet_within(uint32_t timeout_ms) {
    // The queue's own take waits without limit; a test must not hang.
    const int64_t until = platform::perf_counter() + platform::mul_div(timeout_ms, platform::perf_frequency(), 1000);
    while (g_quellix_api.sb_waiting_packets() == 0) {
        if (platform::perf_counter() > until) return nullptr;
        platform::sleep_ms(1);
    }
    return g_quellix_api.sb_get_next_top();
}

void release_packet(void* packet) {
    g_quellix_api.xfree_intern(&packet);
    g_quellix_api.sb_packet_processed();
}

int64_t now_stamp() { return g_quellix_api.get_sdrv_timestamp(nullptr, 0); }

void RuntimeQueueTest::SetUp() {
    ASSERT_TRUE(bind_consumer_runtime());
    g_quellix_api.timer_restart(1, 0);
    ASSERT_EQ(g_quellix_api.sb_init(), 1);
}

void RuntimeQueueTest::TearDown() { g_quellix_api.sb_deinit(); }
