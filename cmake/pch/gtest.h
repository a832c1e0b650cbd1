// GoogleTest, which every test file includes.
#include <gtest/gtest.h>
