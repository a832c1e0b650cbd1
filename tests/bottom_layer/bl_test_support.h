#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bl_simulation.h"
#include "bl_state.h"
#include "korvex/abi.h"

// The runtime under test, loaded once per process, so that the engine's
// first init binds this very instance.
QuellixApi& test_runtime();

BlConnection make_connection(const char* station, uint8_t slot = 2);

// The engine initialised for one test, with a simulation that does not wait.
class BottomLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_runtime();
        ASSERT_EQ(dunmere::users(), -1);
        ASSERT_EQ(dunmere::init(nullptr), 0);
        dunmere::set_simulation(0, 1);
    }
    void TearDown() override {
        while (dunmere::users() >= 0) dunmere::deinit();
    }
};
