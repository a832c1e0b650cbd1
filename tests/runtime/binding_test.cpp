#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <filesystem>
#include <string>

#include "runtime_test_support.h"

namespace {

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
}

TEST(RuntimeLibrary, ExportsExactlyTheBoundNames) {
    std::set<std::string> exported;
    std::istringstream lines(run(std::string("nm -D --defined-only ") + QUELLIX_PATH));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name) exported.insert(name);
    }
    std::set<std::string> expected;
    for (const char* const* n = quellix_export_names(); *n; ++n) expected.insert(*n);
    EXPECT_EQ(expected.size(), size_t(kQuellixExportCount));
    for (const char* const* n = quellix_added_export_names(); *n; ++n) EXPECT_TRUE(expected.insert(*n).second) << *n;
    EXPECT_EQ(exported, expected);
    EXPECT_NE(rt().sb_queue_drained, nullptr);
    EXPECT_NE(rt().sb_wait_for_room, nullptr);
    EXPECT_NE(rt().reserve_sdrv_timestamp, nullptr);
    EXPECT_NE(rt().await_sdrv_timestamp_turn, nullptr);
    EXPECT_NE(rt().end_sdrv_timestamp_turn, nullptr);
}

// The added exports are optional: a runtime without them binds with their
// pointers null, one that lacks any of the 47 does not bind.
TEST(Binding, RuntimeWithoutTheAddedExportsStillBinds) {
    QuellixApi api;
    ASSERT_EQ(bind_quellix(&api, QUELLIX_WITHOUT_ADDITIONS_PATH), 0);
    EXPECT_NE(api.module_handle, rt().module_handle);
    EXPECT_NE(api.sb_init, nullptr);
    EXPECT_EQ(api.sb_queue_drained, nullptr);
    EXPECT_EQ(api.sb_wait_for_room, nullptr);
    EXPECT_EQ(api.reserve_sdrv_timestamp, nullptr);
    EXPECT_EQ(api.await_sdrv_timestamp_turn, nullptr);
    EXPECT_EQ(api.end_sdrv_timestamp_turn, nullptr);
    unbind_quellix(&api);
    EXPECT_EQ(api.sb_init, nullptr);
}

// Process-wide unique symbols would be shared by every copy of a plug-in.
TEST(RuntimeLibrary, NoModuleCarriesUniqueSymbolsAndTheSonameIsTheFileName) {
    for (const char* path : {QUELLIX_PATH, FIXDRV_PATH}) {
        const std::string symbols = run(std::string("readelf -sW ") + path);
        ASSERT_FALSE(symbols.empty()) << path;
        EXPECT_EQ(symbols.find("UNIQUE"), std::string::npos) << path;
    }
    EXPECT_NE(run(std::string("readelf -d ") + QUELLIX_PATH).find("Library soname: [quellix.so]"), std::string::npos);
}

// Bad input from any module must never bring the process down.
TEST(RuntimeLibrary, NullArgumentsAreHarmless) {
    QuellixApi& r = rt();
    EXPECT_EQ(r.xlink_intern(nullptr), nullptr);
    EXPECT_EQ(r.x_msize_intern(nullptr), 0u);
    XmemPool* pool = r.xmem_pool_create_intern(1, 8);
    r.xmem_pool_free_intern(pool, nullptr);
    void* none = nullptr;
    r.xmem_pool_free_intern(pool, &none);
    r.xmem_pool_free_intern(nullptr, &none);
    EXPECT_EQ(pool->used, 0);
    r.xmem_pool_destroy_intern(&pool);
    r.sb_append(nullptr);
    r.sb_unused(nullptr, SB_HOLD_PRODUCER);
    EXPECT_EQ(r.sb_make_new_intern(nullptr, 8), nullptr);  // no queue yet
    EXPECT_EQ(r.get_sdrv_timestamp(nullptr, 1) % 100, 0);
    r.get_time_ms(nullptr);
    r.timer_ms_to_ticks(5, nullptr);
    r.timer_sdrv_timestamp_to_ticks(5, nullptr, 1);
    r.timer_ticks_to_sdrv_timestamp(5, nullptr);
    EXPECT_EQ(r.check_to_wait_for_next_scanpoint(nullptr, nullptr), 0);
    EXPECT_EQ(r.get_all_loaded_softdrivers(nullptr), nullptr);
    EXPECT_EQ(r.load_softdriver(nullptr), nullptr);
    EXPECT_EQ(r.load_softdriver_from_path(nullptr), nullptr);
    DriverTypeRecord type{};
    type.loaded = 1;
    r.unload_softdriver(1, &type, -1, nullptr, 1, 1);
    EXPECT_EQ(type.loaded, 1);
    r.unload_softdriver(0, nullptr, 3, nullptr, 1, 1);
    r.unload_all_softdriver(0, nullptr);
}

TEST(Binding, EveryBinderGetsTheInstanceAlreadyLoaded) {
    QuellixApi by_path, by_name;
    ASSERT_EQ(bind_quellix(&by_path, QUELLIX_PATH), 0);
    ASSERT_EQ(bind_quellix(&by_name, nullptr), 0);
    EXPECT_EQ(by_path.module_handle, rt().module_handle);
    EXPECT_EQ(by_name.module_handle, rt().module_handle);
    EXPECT_EQ(by_name.get_drv_crit_sec_ptr(), rt().get_drv_crit_sec_ptr());
    unbind_quellix(&by_path);
    unbind_quellix(&by_name);
}

TEST(Binding, SecondBindIsRefusedAndUnbindClears) {
    QuellixApi api;
    ASSERT_EQ(bind_quellix(&api, QUELLIX_PATH), 0);
    const QuellixApi before = api;
    EXPECT_EQ(bind_quellix(&api, QUELLIX_PATH), -1);
    EXPECT_EQ(api.module_handle, before.module_handle);
    EXPECT_EQ(api.sb_init, before.sb_init);
    unbind_quellix(&api);
    EXPECT_EQ(api.module_handle, nullptr);
    EXPECT_EQ(api.xexit, nullptr);
    unbind_quellix(&api);
    EXPECT_EQ(bind_quellix(nullptr, QUELLIX_PATH), -1);
}

TEST(Binding, LibraryWithoutTheExportsIsFreedAgain) {
    QuellixApi lacking;
    EXPECT_EQ(bind_quellix(&lacking, QUELLIX_LACKING_PATH), -2);
    EXPECT_EQ(lacking.module_handle, nullptr);
    EXPECT_EQ(lacking.comport_mark_used, nullptr);
    EXPECT_EQ(dlopen(QUELLIX_LACKING_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);

    TempDir dir;
    const std::string other = dir.file("other.so");
    std::filesystem::copy_file(FIXDRV_PATH, other);
    QuellixApi api;
    EXPECT_EQ(bind_quellix(&api, other.c_str()), -2);
    EXPECT_EQ(api.module_handle, nullptr);
    EXPECT_EQ(api.sb_init, nullptr);
    EXPECT_EQ(dlopen(other.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    const std::string text = dir.file("text.so");
    write_file(text, "no library");
    EXPECT_EQ(bind_quellix(&api, text.c_str()), -1);
    EXPECT_EQ(bind_quellix(&api, dir.file("missing.so").c_str()), -1);
    EXPECT_EQ(api.module_handle, nullptr);
}

}  // namespace
