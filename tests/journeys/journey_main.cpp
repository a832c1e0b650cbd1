// The journeys' main: each journey makes the program's application object
// itself, so nothing Qt exists before it.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
