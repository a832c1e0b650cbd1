#pragma once
// Included by one file of a test program: every test of that program runs
// with the engine's lock order checked, and a path that takes a lock against
// the order fails the test that drove it, on whichever thread it ran.
#include <gtest/gtest.h>

#include "core/acquisition/acq_locks.h"

namespace lock_order_test {

inline void fail_running_test(const char* held, const char* taken) {
    ADD_FAILURE() << "lock order: " << taken << " taken while " << held << " is held";
}

class CheckEverywhere : public ::testing::Environment {
public:
    void SetUp() override {
        korvex::core::lock_order_set_violation_handler(fail_running_test);
        korvex::core::lock_order_check_enable(1);
    }
};

inline ::testing::Environment* const kCheckEverywhere = ::testing::AddGlobalTestEnvironment(new CheckEverywhere);

}  // namespace lock_order_test
