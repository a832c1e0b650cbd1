#include <gtest/gtest.h>

#include <string>

#include "platform/dynlib.h"
#include "platform/paths.h"
#include "test_tmp.h"

namespace {
template <class F>
F sym(platform::DynLib& lib, const char* name) {
    auto* p = lib.symbol(name);
    EXPECT_NE(p, nullptr) << lib.error();
    return reinterpret_cast<F>(p);
}
}  // namespace

TEST(ModuleCopies, TwoFileCopiesKeepSeparateGlobalsAndShareOneRuntime) {
    std::string fixtures = FIXTURE_DIR;
    std::string runtime_path = fixtures + "fixture_runtime.so";
    platform::DynLib runtime;
    ASSERT_TRUE(runtime.open(runtime_path)) << runtime.error();

    std::string dir = make_test_dir();
    std::string copy1 = dir + "plugin_1.so", copy2 = dir + "plugin_2.so";
    ASSERT_TRUE(platform::copy_file_no_overwrite(fixtures + "fixture_plugin.so", copy1));
    ASSERT_TRUE(platform::copy_file_no_overwrite(fixtures + "fixture_plugin.so", copy2));

    platform::DynLib a, b;
    ASSERT_TRUE(a.open(copy1)) << a.error();
    ASSERT_TRUE(b.open(copy2)) << b.error();
    ASSERT_NE(a.handle(), b.handle());

    sym<void (*)(int)>(a, "fixture_set")(11);
    sym<void (*)(int)>(b, "fixture_set")(22);
    sym<void (*)(int)>(b, "fixture_set")(23);
    EXPECT_EQ(sym<int (*)()>(a, "fixture_get")(), 11);
    EXPECT_EQ(sym<int (*)()>(b, "fixture_get")(), 23);
    EXPECT_EQ(sym<int (*)()>(a, "fixture_calls")(), 1) << "an inline static local leaked across copies";
    EXPECT_EQ(sym<int (*)()>(b, "fixture_calls")(), 2);

    ASSERT_EQ(sym<int (*)(const char*)>(a, "fixture_bind_runtime")(runtime_path.c_str()), 0);
    ASSERT_EQ(sym<int (*)(const char*)>(b, "fixture_bind_runtime")(runtime_path.c_str()), 0);
    auto add_a = sym<int (*)(int)>(a, "fixture_runtime_add_through");
    auto add_b = sym<int (*)(int)>(b, "fixture_runtime_add_through");
    auto add_host = sym<int (*)(int)>(runtime, "fixture_runtime_add");
    EXPECT_EQ(add_a(5), 5);
    EXPECT_EQ(add_b(7), 12) << "each copy got a runtime of its own";
    EXPECT_EQ(add_host(1), 13);
}
