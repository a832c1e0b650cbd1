#pragma once
// The real runtime quellix, bound once into the core's g_quellix_api for the
// tests of the packet consumer and the timer queue, and a running packet
// queue for the length of one test.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/acquisition/runtime_api.h"

// Binds the runtime of the build tree (once per process) and starts its
// time line. True when bound.
bool bind_consumer_runtime();

// The next packet of the queue, waiting at most `timeout_ms`; null when none
// came. The caller releases it with release_packet.
void* next_packet_within(uint32_t timeout_ms);
void release_packet(void* packet);

// The real stamp in 0.1 ms.
int64_t now_stamp();

class RuntimeQueueTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
