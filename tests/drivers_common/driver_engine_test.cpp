// The driver engine driven through the real runtime: the test driver
// plug-in (the shared engine with a scripted reader) is loaded into driver
// slots, and a small consumer thread takes the queue as the host's packet
// consumer does, renewing the driver's pool where the host would.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binding/quellix_api.h"
#include "korvex/abi.h"
#include "korvex/address_record.h"
#include "platform/clock.h"

namespace {

QuellixApi& rt() {
    static QuellixApi api;
    static const int bound = bind_quellix(&api, QUELLIX_PATH);
    EXPECT_EQ(bound, 0) << QUELLIX_PATH;
    return api;
}

// Long enough for any healthy handshake; only a broken engine reaches it.
constexpr int kGuardMs = 20000;

bool eventually(const std::function<bool()>& pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Packet {
    bool internal = false;
    int channel = 0;  // data: byte 0; internal: the header's channel
    int ip = 0;
    int payload_size = 0;
    int64_t stamp = 0;  // data packets
    std::vector<uint8_t> body;  // bytes from 9 on
};

// The host's packet consumer, reduced to what the engine relies on.
class Consumer {
public:
    // Off: the host has not yet let go of the old pool.
    std::atomic<bool> renew_pools{true};
    void start() {
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        end_ = true;
        rt().send_ip_packet(IP_TIMER_EXPIRED, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
        thread_.join();
    }
    std::vector<Packet> take() {
        std::lock_guard<std::mutex> lk(m_);
        std::vector<Packet> out;
        out.swap(got_);
        return out;
    }

private:
    void run() {
        while (!end_) {
            void* block = rt().sb_get_next_top();
            if (!block) continue;
            const auto* p = static_cast<const uint8_t*>(block);
            const size_t size = rt().x_msize_intern(block);
            Packet pk;
            int64_t word = 0;
            std::memcpy(&word, p + 1, 8);
            pk.internal = p[0] == SB_INTERNAL_MARKER;
            if (pk.internal) {
                pk.channel = int((uint32_t(word) >> 24) & 0xFF);
                pk.ip = int((uint32_t(word) >> 16) & 0xFF);
                pk.payload_size = int(uint32_t(word) & 0xFFFF);
            } else {
                pk.channel = p[0];
                pk.stamp = word;
            }
            pk.body.assign(p + SB_PACKET_HEADER_SIZE, p + size);
            if (renew_pools && pk.internal && (pk.ip == IP_SCAN_STRUC || pk.ip == IP_RENEW_POOL)) {
                if (auto* owner = static_cast<SoftDriverSlot*>(rt().find_channel_owner(pk.channel)))
                    owner->mem_pool_freed();
            }
            if (!(pk.internal && pk.ip == IP_TIMER_EXPIRED)) {
                std::lock_guard<std::mutex> lk(m_);
                got_.push_back(std::move(pk));
            }
            rt().xfree_intern(&block);
            rt().sb_packet_processed();
        }
    }
    std::thread thread_;
    std::atomic<bool> end_{false};
    std::mutex m_;
    std::vector<Packet> got_;
};

// One loaded copy of the test driver and its script.
struct Copy {
    SoftDriverSlot* slot = nullptr;
    template <typename Fn>
    Fn fn(const char* name) const {
        void* sym = dlsym(slot->hmodule, name);
        EXPECT_NE(sym, nullptr) << name;
        return reinterpret_cast<Fn>(sym);
    }
    void push(int result, int fill) const { fn<void (*)(int, int)>("td_push")(result, fill); }
    bool idle() const { return fn<int (*)(int)>("td_wait_idle")(kGuardMs) == 1; }
    int get(const char* name) const { return fn<int (*)()>(name)(); }
    void set(const char* name, int v) const { fn<void (*)(int)>(name)(v); }
    int channel() const {
        int ch = -2;
        slot->get_channel_numbers(&ch);
        return ch;
    }
};

// Address records as the host holds them; checked by the driver itself.
class Records {
public:
    explicit Records(const Copy& copy, std::initializer_list<const char*> texts) {
        for (const char* t : texts) {
            auto r = std::make_unique<AddressRecord>();
            std::memset(r.get(), 0, sizeof(AddressRecord));
            std::snprintf(r->address, sizeof r->address, "%s", t);
            const int checked = copy.slot->adr_check(r.get(), 0);
            EXPECT_GE(checked, 0) << t;
            if (checked > 0) {  // the host records a bit as the split of its byte
                AddressRecord byte = *r;
                EXPECT_EQ(copy.slot->adr_get_split(&byte, checked - 1, r.get()), 0) << t;
            }
            recs_.push_back(std::move(r));
        }
        for (auto& r : recs_) {
            ptrs_.push_back(r.get());
            extra_ += copy.slot->addr_query_size_add(r.get());
        }
    }
    int count() const { return int(ptrs_.size()); }
    int extra() const { return extra_; }
    AddressRecord** list() { return ptrs_.data(); }
    AddressRecord* at(size_t i) { return recs_[i].get(); }

private:
    std::vector<std::unique_ptr<AddressRecord>> recs_;
    std::vector<AddressRecord*> ptrs_;
    int extra_ = 0;
};

class DriverEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(rt().sb_init(), 1);
        rt().init_highres_timer();
        consumer_.start();
        char templ[] = "/tmp/korvex-drv-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        make_type(&type_, TESTDRV_PATH, "testdrv");
        make_type(&cmd_type_, TESTDRV_CMD_PATH, "testcmd");
    }
    void TearDown() override {
        rt().unload_all_softdriver(1, &type_);
        consumer_.stop();
        rt().sb_deinit();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void make_type(DriverTypeRecord* type, const char* file, const char* base) {
        std::filesystem::copy_file(file, dir_ + "/" + base + "_1.so");
        type->type_id = 4711;
        type->instance_files = 1;
        std::snprintf(type->base_path, sizeof type->base_path, "%s/%s", dir_.c_str(), base);
    }
    // A copy of the test driver; with_commands: the build whose layer takes
    // commands (the S7 driver's switches), else the S5 driver's.
    Copy load(bool with_commands = false) {
        Copy c;
        c.slot = rt().load_softdriver(with_commands ? &cmd_type_ : &type_);
        EXPECT_NE(c.slot, nullptr);
        return c;
    }
    Copy load_and_init(bool with_commands = false) {
        Copy c = load(with_commands);
        EXPECT_EQ(c.slot->init(rt().get_drv_crit_sec_ptr(), (dir_ + "/").c_str()), DRV_INIT_OK);
        return c;
    }
    // A copy with a channel, connected.
    Copy connected(bool with_commands = false) {
        Copy c = load_and_init(with_commands);
        c.set("td_set_reconnect_step", 1);
        EXPECT_EQ(c.slot->allocate_channels(c.slot, -1, nullptr), 0);
        EXPECT_EQ(c.slot->register_connection(), 1);
        EXPECT_EQ(c.slot->establish_connection(), 0);
        return c;
    }
    static void install_and_start(const Copy& c, Records& recs) {
        ASSERT_EQ(c.slot->modify_scan_struc(recs.count(), recs.list(), recs.extra()), 0);
        ASSERT_EQ(c.slot->start(), 0);
    }
    // Everything queued so far, once the reader of `c` waits for its next
    // step (every earlier scan is then handled) and the queue drained.
    std::vector<Packet> settle(const Copy& c) {
        EXPECT_TRUE(c.idle());
        rt().sb_wait_until_empty();
        return consumer_.take();
    }

    static std::vector<Packet> of_channel(const std::vector<Packet>& all, int channel, bool internal, int ip = -1) {
        std::vector<Packet> out;
        for (const Packet& p : all)
            if (p.channel == channel && p.internal == internal && (ip < 0 || p.ip == ip)) out.push_back(p);
        return out;
    }

    Consumer consumer_;
    std::string dir_;
    DriverTypeRecord type_{};
    DriverTypeRecord cmd_type_{};
};

// ---- instances ------------------------------------------------------------------

TEST_F(DriverEngine, TwoCopiesKeepSeparateChannelsAndStateOverOneRuntime) {
    Copy a = load_and_init();
    Copy b = load_and_init();
    ASSERT_NE(a.slot->hmodule, b.slot->hmodule);
    EXPECT_EQ(a.fn<void* (*)()>("td_runtime_module")(), rt().module_handle);
    EXPECT_EQ(b.fn<void* (*)()>("td_runtime_module")(), rt().module_handle);

    char name_a[] = "Left", name_b[] = "Right";
    a.slot->transfer_vex_data(1, name_a);
    b.slot->transfer_vex_data(1, name_b);
    EXPECT_STREQ(a.slot->get_name_id(nullptr, 0), "Left");
    EXPECT_STREQ(b.slot->get_name_id(nullptr, 0), "Right");
    a.slot->change_language(1);
    EXPECT_EQ(a.get("td_language_offset"), 48);
    EXPECT_EQ(b.get("td_language_offset"), 0);

    for (const Copy& c : {a, b}) {
        ASSERT_EQ(c.slot->allocate_channels(c.slot, -1, nullptr), 0);
        ASSERT_EQ(c.slot->register_connection(), 1);
        ASSERT_EQ(c.slot->establish_connection(), 0);
    }
    ASSERT_NE(a.channel(), b.channel());
    Records ra(a, {"MW 10"});
    Records rb(b, {"EB 0", "ED 4"});
    ASSERT_EQ(a.slot->modify_scan_struc(ra.count(), ra.list(), ra.extra()), 0);
    ASSERT_EQ(b.slot->modify_scan_struc(rb.count(), rb.list(), rb.extra()), 0);
    EXPECT_EQ(a.get("td_data_size"), 2);
    EXPECT_EQ(b.get("td_data_size"), 5);

    ASSERT_EQ(a.slot->start(), 0);
    a.push(0, 0x11);
    settle(a);
    EXPECT_EQ(a.get("td_cycle_state"), 1);
    EXPECT_EQ(b.get("td_cycle_state"), 0);
    ASSERT_EQ(b.slot->start(), 0);
    b.push(0, 0x22);
    a.push(0, 0x33);
    ASSERT_TRUE(b.idle());
    const auto got = settle(a);

    const auto data_a = of_channel(got, a.channel(), false);
    const auto data_b = of_channel(got, b.channel(), false);
    ASSERT_EQ(data_a.size(), 1u);
    ASSERT_EQ(data_b.size(), 1u);
    EXPECT_EQ(data_a[0].body, std::vector<uint8_t>(2, 0x33));
    EXPECT_EQ(data_b[0].body, std::vector<uint8_t>(5, 0x22));
    EXPECT_EQ(a.get("td_reads"), 2);
    EXPECT_EQ(b.get("td_reads"), 1);

    EXPECT_EQ(a.slot->kill(), 0);
    EXPECT_EQ(a.get("td_cycle_state"), 0);
    EXPECT_EQ(b.get("td_cycle_state"), 1);
    EXPECT_EQ(b.slot->kill(), 0);
}

TEST_F(DriverEngine, FailedInitLeavesTheCopyAbleToInitAgain) {
    Copy c = load();
    c.set("td_set_open_result", -6);
    EXPECT_EQ(c.slot->init(rt().get_drv_crit_sec_ptr(), "/"), -6);
    c.set("td_set_open_result", -8);
    EXPECT_EQ(c.slot->init(rt().get_drv_crit_sec_ptr(), "/"), -8);
    c.set("td_set_open_result", 0);
    EXPECT_EQ(c.slot->init(rt().get_drv_crit_sec_ptr(), "/"), DRV_INIT_OK);
    EXPECT_EQ(c.slot->init(rt().get_drv_crit_sec_ptr(), "/"), -1);
    EXPECT_EQ(c.slot->deinit(), 0);
    EXPECT_EQ(c.slot->init(rt().get_drv_crit_sec_ptr(), "/"), DRV_INIT_OK);
}

TEST_F(DriverEngine, ServicesOutsideInitLeaveTheLayerAlone) {
    Copy c = load();
    auto services = [&] {
        EXPECT_EQ(c.slot->addr_count_query(1, 0), -1);
        EXPECT_EQ(c.slot->get_cycle_status(), 0);
        EXPECT_EQ(c.slot->update_var_refs(), 0);
        EXPECT_EQ(c.slot->start_cycle(1, nullptr, 0, 0), -1);
        EXPECT_EQ(c.fn<int (*)()>("reconnect")(), 0);
        EXPECT_EQ(c.slot->kill(), -1);
        EXPECT_EQ(c.slot->start(), -2);
        EXPECT_EQ(c.slot->modify_scan_struc(0, nullptr, 0), -1);
        EXPECT_EQ(c.slot->mem_pool_freed(), 0);
        EXPECT_EQ(c.slot->register_connection(), 0);
        EXPECT_EQ(c.slot->establish_connection(), -3);
        EXPECT_EQ(c.slot->addr_test_access(), 1);
        EXPECT_EQ(c.slot->change_language(0x10000001), 0);
    };
    services();
    ASSERT_EQ(c.slot->init(rt().get_drv_crit_sec_ptr(), "/"), DRV_INIT_OK);
    EXPECT_EQ(c.slot->deinit(), 0);
    services();
    EXPECT_EQ(c.get("td_closed_layer_calls"), 0);
}

// ---- identity and texts -----------------------------------------------------

TEST_F(DriverEngine, IdentityAndTexts) {
    Copy c = load_and_init();
    int id = 0;
    EXPECT_STREQ(c.slot->get_name_id(nullptr, 1), "Test driver");
    EXPECT_STREQ(c.slot->get_name_id(&id, 0), "Test driver");
    EXPECT_EQ(id, 4711);
    EXPECT_EQ(c.slot->get_version(), 0x50000);
    c.slot->create_drvname_appendix(nullptr);
    EXPECT_STREQ(c.slot->get_comment_string(), "Test\nTest description");

    char text[300] = "untouched";
    EXPECT_EQ(c.slot->get_error_text(-5, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(c.slot->get_error_text(-99, text), 0);
    EXPECT_STREQ(text, "TIMEOUT-Error");

    auto sps = c.fn<int (*)(int*)>("get_sps_infos");
    int info = 12345;
    EXPECT_EQ(sps(&info), 1);
    EXPECT_EQ(info, 92);

    char path[] = "/proj/symbols.seq";
    char out[300] = "keep";
    EXPECT_EQ(c.slot->transfer_vex_data(4, out), 0);
    EXPECT_STREQ(out, "keep");
    c.slot->transfer_vex_data(2, path);
    c.slot->transfer_vex_data(3, out);
    EXPECT_STREQ(out, "/proj/symbols.seq");
    // A name longer than the field is cut, never written past it.
    std::string long_name(500, 'n');
    c.slot->transfer_vex_data(1, long_name.data());
    EXPECT_EQ(std::strlen(c.slot->get_name_id(nullptr, 0)), size_t(SOFTDRV_NAME_SIZE - 1));
    // So is a symbol-file path, and handing it back writes no more than it holds.
    std::string long_path(500, 'p');
    c.slot->transfer_vex_data(2, long_path.data());
    std::string back(600, 'x');
    c.slot->transfer_vex_data(3, back.data());
    EXPECT_EQ(std::strlen(back.c_str()), size_t(SOFTDRV_PATH_SIZE - 1));
    EXPECT_EQ(back[SOFTDRV_PATH_SIZE], 'x');
}

TEST_F(DriverEngine, ChangeLanguageAndMessageBoxOption) {
    Copy c = load_and_init();
    struct Case {
        int code;
        int offset;
        int message_box;
    } cases[] = {{1, 48, 1}, {3, 92, 1}, {0x10000001, 92, 0}, {0x10000000, 92, 1}, {0, 0, 1}, {7, 0, 1}};
    for (const Case& k : cases) {
        EXPECT_EQ(c.slot->change_language(k.code), 0);
        EXPECT_EQ(c.get("td_language_offset"), k.offset) << std::hex << k.code;
        EXPECT_EQ(c.get("td_message_box_option"), k.message_box) << std::hex << k.code;
    }
}

// ---- channels and connection ------------------------------------------------------

TEST_F(DriverEngine, ChannelsAreAnnouncedAndFreed) {
    Copy c = load_and_init();
    rt().sb_wait_until_empty();
    consumer_.take();
    EXPECT_LT(c.slot->free_channels(), 0);
    rt().sb_wait_until_empty();
    EXPECT_TRUE(consumer_.take().empty());

    ASSERT_EQ(c.slot->allocate_channels(c.slot, -1, nullptr), 0);
    const int ch = c.channel();
    EXPECT_GE(ch, SOFTDRV_FIRST_CHANNEL);
    EXPECT_EQ(rt().find_channel_owner(ch), c.slot);
    EXPECT_EQ(c.slot->free_channels(), ch);
    EXPECT_EQ(c.channel(), -1);
    EXPECT_EQ(rt().find_channel_owner(ch), nullptr);
    auto got = consumer_.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ip, IP_CHANNEL_ALLOCATED);
    EXPECT_EQ(got[1].ip, IP_CHANNEL_FREED);
    EXPECT_EQ(got[0].channel, ch);
    EXPECT_EQ(got[1].channel, ch);

    // A wanted channel that another owner holds leaves the copy without one.
    uint8_t wanted = uint8_t(ch);
    ASSERT_EQ(rt().softdrv_use_ch_num(&type_, ch), 1);
    EXPECT_EQ(c.slot->allocate_channels(c.slot, 1, &wanted), -2);
    rt().softdriver_free_ch_num(ch);
    EXPECT_EQ(c.slot->allocate_channels(c.slot, 1, &wanted), 0);
    EXPECT_EQ(c.channel(), ch);
}

TEST_F(DriverEngine, ConnectionStateMachine) {
    Copy c = load_and_init();
    EXPECT_EQ(c.slot->establish_connection(), -3);
    EXPECT_EQ(c.slot->disconnect(), -4);
    EXPECT_EQ(c.slot->register_connection(), 1);
    EXPECT_EQ(c.slot->register_connection(), 0);
    EXPECT_EQ(c.slot->establish_connection(), -2);  // no channel yet
    ASSERT_EQ(c.slot->allocate_channels(c.slot, -1, nullptr), 0);
    EXPECT_EQ(c.slot->establish_connection(), 0);
    EXPECT_EQ(c.get("td_connection_state"), 2);
    EXPECT_EQ(c.slot->disconnect(), 0);
    EXPECT_EQ(c.get("td_connection_state"), 1);
    c.slot->delete_registered_connections();
    EXPECT_EQ(c.get("td_connection_state"), 0);
}

// ---- start, stop, pause ----------------------------------------------------------

TEST_F(DriverEngine, StartNeedsAConnectionAndRunsOnce) {
    Copy c = load_and_init();
    EXPECT_EQ(c.slot->start(), -2);
    ASSERT_EQ(c.slot->allocate_channels(c.slot, -1, nullptr), 0);
    ASSERT_EQ(c.slot->register_connection(), 1);
    EXPECT_EQ(c.slot->start(), -2);
    ASSERT_EQ(c.slot->establish_connection(), 0);
    Records recs(c, {"MB 1"});
    ASSERT_EQ(c.slot->modify_scan_struc(recs.count(), recs.list(), recs.extra()), 0);
    EXPECT_EQ(c.slot->start(), 0);
    EXPECT_EQ(c.slot->start(), -1);
    EXPECT_EQ(c.slot->kill(), 0);
    EXPECT_EQ(c.slot->kill(), -1);
}

TEST_F(DriverEngine, StartWithoutAddressesLeavesTheThreadPaused) {
    Copy c = connected();
    rt().sb_wait_until_empty();
    ASSERT_EQ(c.slot->mem_pool_freed(), 0);  // the pool is ready, as after a renewal
    EXPECT_EQ(c.slot->start(), 0);
    EXPECT_EQ(c.get("td_cycle_state"), 3);
    EXPECT_EQ(c.get("td_reads"), 0);
    EXPECT_EQ(c.slot->kill(), 0);
    EXPECT_EQ(c.get("td_cycle_state"), 0);
}

TEST_F(DriverEngine, StopResultEndsTheThread) {
    Copy c = connected();
    Records recs(c, {"MB 1"});
    ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
    c.push(BL_READ_STOP, 0);
    EXPECT_TRUE(eventually([&] { return c.get("td_cycle_state") == 0; }));
    EXPECT_EQ(c.slot->kill(), -1);
    // The copy starts again after a stop (each start takes a fresh pool).
    ASSERT_EQ(c.slot->modify_scan_struc(recs.count(), recs.list(), recs.extra()), 0);
    EXPECT_EQ(c.slot->start(), 0);
    c.push(0, 1);
    settle(c);
    EXPECT_EQ(c.slot->kill(), 0);
}

TEST_F(DriverEngine, KillEndsTheThreadAfterAPauseTimedOut) {
    Copy c = connected();
    Records recs(c, {"MB 1"});
    ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
    c.set("td_set_hold", 1);
    ASSERT_TRUE(c.idle());  // the reader now blocks: the thread cannot pause
    c.set("td_set_timeout", 20);
    EXPECT_EQ(c.slot->modify_scan_struc(recs.count(), recs.list(), recs.extra()), -99);
    EXPECT_EQ(c.get("td_cycle_state"), 2);
    EXPECT_EQ(c.slot->kill(), 0);
    EXPECT_EQ(c.get("td_cycle_state"), 0);
    EXPECT_GE(c.get("td_stop_calls"), 1);
}

TEST_F(DriverEngine, AThreadThatDoesNotEndKeepsItsModuleAndState) {
    Copy c = connected();
    Records recs(c, {"MB 1"});
    ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
    c.set("td_set_stuck", 1);
    ASSERT_TRUE(c.idle());
    c.set("td_set_timeout", 10);
    EXPECT_EQ(c.slot->kill(), -99);
    EXPECT_EQ(c.slot->deinit(), -99);
    // The module stays mapped although the runtime lets go of it, so the
    // thread still has its code, events and pool when it finally ends.
    auto release = c.fn<void (*)(int)>("td_set_stuck");
    auto cycle_state = c.fn<int (*)()>("td_cycle_state");
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(release), &info), 0);
    const std::string path = info.dli_fname;
    rt().unload_softdriver(1, &type_, -1, c.slot, 0, 1);
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(still, nullptr);
    dlclose(still);
    release(0);
    EXPECT_TRUE(eventually([&] { return cycle_state() == 0; }));
}

// ---- the cycle thread -------------------------------------------------------------

// Every scan waits for its scan point, and each scan point lies one
// interval after the one before; without an interval scans are not paced.
TEST_F(DriverEngine, ScansWaitForTheirScanPoints) {
    for (int interval_ms : {20, 0}) {
        SCOPED_TRACE(interval_ms);
        Copy c = connected();
        Records recs(c, {"MB 1"});
        c.set("td_set_interval", interval_ms);
        ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
        for (int fill = 1; fill <= 4; ++fill) c.push(0, fill);
        settle(c);
        EXPECT_EQ(c.slot->kill(), 0);
        auto tick = c.fn<int64_t (*)(int)>("td_read_tick");
        auto due = c.fn<int64_t (*)(int)>("td_read_due");
        const int64_t step = platform::mul_div(interval_ms, platform::perf_frequency(), 1000);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            ASSERT_GE(due(i), 0);
            // due(i) is the point after scan i's own.
            EXPECT_GE(tick(i), due(i) - step);
            if (i > 0) {
                EXPECT_EQ(due(i) - due(i - 1), step);
            }
        }
    }
}

// Scans read back to back, faster than the time line's 0.1 ms steps, still
// get stamps of their own.
TEST_F(DriverEngine, BackToBackScansOfOneCopyNeverShareAStamp) {
    Copy c = connected();
    Records recs(c, {"MB 1"});
    c.set("td_set_interval", 0);
    ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
    for (int fill = 1; fill <= 60; ++fill) c.push(0, fill);
    const auto data = of_channel(settle(c), c.channel(), false);
    EXPECT_EQ(c.slot->kill(), 0);
    ASSERT_EQ(data.size(), 60u);
    for (size_t i = 1; i < data.size(); ++i) EXPECT_GT(data[i].stamp, data[i - 1].stamp) << i;
}

// Copies that scan back to back at once ask more stamps than the time line
// has steps: each waits for its step, and their scans still enter the queue
// in stamp order, every scan once, with its own data.
TEST_F(DriverEngine, CopiesScanningAtOnceQueueTheirScansInStampOrder) {
    constexpr int kCopies = 6;
    constexpr int kScans = 40;
    std::vector<Copy> copies;
    std::vector<std::unique_ptr<Records>> recs;
    for (int i = 0; i < kCopies; ++i) {
        copies.push_back(connected());
        recs.push_back(std::make_unique<Records>(copies.back(), std::initializer_list<const char*>{"MB 1"}));
        copies.back().set("td_set_interval", 0);
        ASSERT_NO_FATAL_FAILURE(install_and_start(copies.back(), *recs.back()));
    }
    for (int fill = 1; fill <= kScans; ++fill)
        for (const Copy& c : copies) c.push(0, fill);
    for (const Copy& c : copies) ASSERT_TRUE(c.idle());
    const auto got = settle(copies.front());
    std::vector<Packet> data;
    for (const Packet& p : got)
        if (!p.internal) data.push_back(p);
    for (size_t i = 1; i < data.size(); ++i)
        EXPECT_GT(data[i].stamp, data[i - 1].stamp) << "packet " << i << " of channel " << data[i].channel;
    for (const Copy& c : copies) {
        const auto mine = of_channel(got, c.channel(), false);
        ASSERT_EQ(mine.size(), size_t(kScans)) << c.channel();
        for (int i = 0; i < kScans; ++i) EXPECT_EQ(mine[size_t(i)].body, std::vector<uint8_t>(1, uint8_t(i + 1)));
        EXPECT_EQ(c.slot->kill(), 0);
    }
}

class SameData : public DriverEngine, public ::testing::WithParamInterface<bool> {};

TEST_P(SameData, RepeatedScansAreNotQueued) {
    const bool same_data_packets = GetParam();
    Copy c = connected();
    Records recs(c, {"MW 2"});
    ASSERT_EQ(c.slot->modify_scan_struc(recs.count(), recs.list(), recs.extra()), 0);
    EXPECT_EQ(c.slot->gen_same_data_packets(same_data_packets), int(same_data_packets));
    ASSERT_EQ(c.slot->start(), 0);
    c.push(0, 5);
    c.push(0, 5);
    c.push(0, 6);
    const auto got = settle(c);
    const auto data = of_channel(got, c.channel(), false);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].body, std::vector<uint8_t>(2, 5));
    EXPECT_EQ(data[1].body, std::vector<uint8_t>(2, 6));
    const auto same = of_channel(got, c.channel(), true, IP_SAME_DATA);
    if (same_data_packets) {
        ASSERT_EQ(same.size(), 1u);
        ASSERT_EQ(same[0].body.size(), 8u);
        int64_t stamp;
        std::memcpy(&stamp, same[0].body.data(), 8);
        EXPECT_GT(stamp, data[0].stamp);
        EXPECT_LT(stamp, data[1].stamp);
    } else {
        EXPECT_TRUE(same.empty());
    }
    EXPECT_EQ(c.slot->kill(), 0);
}
INSTANTIATE_TEST_SUITE_P(OnAndOff, SameData, ::testing::Bool());

TEST_F(DriverEngine, FirstScanAfterAResumeIsQueuedEvenWhenUnchanged) {
    Copy c = connected();
    Records recs(c, {"MB 1"});
    ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
    c.slot->gen_same_data_packets(0);
    c.push(0, 9);
    settle(c);
    // A new structure pauses the thread; the host's renewal resumes it.
    ASSERT_EQ(c.slot->modify_scan_struc(recs.count(), recs.list(), recs.extra()), 0);
    EXPECT_TRUE(eventually([&] { return c.get("td_cycle_state") == 1; }));
    c.push(0, 9);
    const auto got = settle(c);
    const auto data = of_channel(got, c.channel(), false);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].body, std::vector<uint8_t>(1, 9));
    // The structure went out before the first scan of the new layout.
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(got[0].internal);
    EXPECT_EQ(got[0].ip, IP_SCAN_STRUC);
    EXPECT_EQ(c.slot->kill(), 0);
}

TEST_F(DriverEngine, OneReadErrorPerRunOfFailures) {
    Copy c = connected();
    Records recs(c, {"MB 1"});
    ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
    const int kFail = -17;
    // A failure on the first scan after the start is not reported.
    for (int r : {kFail, 0, kFail, kFail, kFail, 0, 0, BL_READ_NO_RECONNECT}) c.push(r, 4);
    const auto got = settle(c);
    EXPECT_EQ(of_channel(got, c.channel(), true, IP_READ_ERROR).size(), 2u);
    // After each error the next good scan is queued although unchanged.
    EXPECT_EQ(of_channel(got, c.channel(), false).size(), 2u);
    EXPECT_EQ(c.slot->kill(), 0);
}

TEST_F(DriverEngine, TimeSyncAndScanBlockPackets) {
    Copy c = connected();
    Records recs(c, {"MD 0", "MD 4", "MD 8"});
    ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
    c.push(BL_READ_TIME_SYNC, 0);
    c.push(BL_READ_BLOCK, 7);
    const auto got = settle(c);
    const auto sync = of_channel(got, c.channel(), true, IP_TIME_SYNC);
    ASSERT_EQ(sync.size(), 1u);
    EXPECT_EQ(sync[0].payload_size, 16);
    const auto block = of_channel(got, c.channel(), true, IP_SCAN_BLOCK);
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0].payload_size, 12);
    ASSERT_GE(block[0].body.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(block[0].body.begin() + 8, block[0].body.begin() + 12),
              std::vector<uint8_t>(4, 7));
    EXPECT_TRUE(of_channel(got, c.channel(), false).empty());
    EXPECT_EQ(c.slot->kill(), 0);
}

TEST_F(DriverEngine, ReconnectTakesTheConnectionDownAndUp) {
    Copy c = connected();
    Records recs(c, {"MB 1"});
    ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
    c.set("td_set_reconnect_answer", 12);
    c.push(0, 1);
    c.push(-5, 1);
    // The reconnect thread kills the cycle, re-registers with its tag and
    // starts the cycle again.
    ASSERT_TRUE(eventually(
        [&] { return c.get("td_last_register_arg") == (3 + 1) << 16 && c.get("td_cycle_state") == 1; }));
    EXPECT_EQ(c.get("td_connection_state"), 2);
    c.set("td_set_reconnect_answer", 0);
    c.push(0, 1);
    const auto got = settle(c);
    EXPECT_EQ(of_channel(got, c.channel(), true, IP_RENEW_POOL).size(), 1u);
    EXPECT_EQ(of_channel(got, c.channel(), true, IP_READ_ERROR).size(), 1u);
    EXPECT_EQ(of_channel(got, c.channel(), false).size(), 2u);
    EXPECT_EQ(c.slot->kill(), 0);
}

TEST_F(DriverEngine, KillStopsAReconnectInProgress) {
    Copy c = connected();
    Records recs(c, {"MB 1"});
    ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
    c.set("td_set_reconnect_step", 3600000);
    c.set("td_set_reconnect_answer", 12);
    const int registrations = c.get("td_registrations");
    c.push(-5, 1);
    ASSERT_TRUE(eventually([&] { return c.get("td_cycle_state") == 0; }));
    EXPECT_EQ(c.slot->kill(), -1);  // the reconnect had killed the cycle already
    EXPECT_EQ(c.get("td_registrations"), registrations);
    EXPECT_EQ(c.slot->deinit(), 0);
}

TEST_F(DriverEngine, ANewStructureKeepsTheCycleWaitingForTheHost) {
    Copy c = connected();
    Records recs(c, {"MB 1"});
    ASSERT_NO_FATAL_FAILURE(install_and_start(c, recs));
    c.push(0, 1);
    settle(c);
    consumer_.renew_pools = false;
    ASSERT_EQ(c.slot->modify_scan_struc(recs.count(), recs.list(), recs.extra()), 0);
    rt().sb_wait_until_empty();
    EXPECT_EQ(c.get("td_cycle_state"), 3);
    c.push(0, 2);
    EXPECT_EQ(c.get("td_reads"), 1);
    consumer_.renew_pools = true;
    EXPECT_EQ(c.slot->mem_pool_freed(), 0);
    EXPECT_EQ(c.get("td_cycle_state"), 1);
    ASSERT_TRUE(c.idle());
    EXPECT_EQ(c.get("td_reads"), 2);
    EXPECT_EQ(c.slot->kill(), 0);
}

// ---- pools, modes, trial reads ------------------------------------------------------

TEST_F(DriverEngine, PoolIsRenewedForThePacketSize) {
    Copy c = connected();
    struct Case {
        int mode;
        int size1;
        int elements;
        int element_size;
    } cases[] = {{1, 20000 - 9, 5, 20000}, {0, 0, 65536 / 9, 9}, {1, 100 - 9, 655, 100}};
    for (const Case& k : cases) {
        c.fn<int (*)(int, int)>("td_set_acquisition_mode")(k.mode, k.size1);
        rt().sb_wait_until_empty();
        EXPECT_EQ(c.get("td_pool_elements"), k.elements) << k.size1;
        EXPECT_EQ(c.get("td_pool_element_size"), k.element_size) << k.size1;
    }
}

TEST_F(DriverEngine, ModeChangesSendTheLayerItsCommands) {
    Copy c = connected(true);
    c.set("td_set_options", 5);
    c.fn<int (*)(int, int)>("td_set_acquisition_mode")(1, 100);
    c.fn<int (*)(int, int)>("td_set_acquisition_mode")(0, -1);
    c.slot->change_language(0x10000001);
    const int index = 3;  // the test layer's registry index
    const int expected[] = {index | 0x10000000, 0x40000005, int(0x80000001u), 0x1000001,
                            index | 0x20000000, 0x40000000, int(0x80000001u), 0x1000001,
                            index | 0x20000000, 0x40000000, int(0x80000001u), 0x1000000, 0x1000000};
    auto command = c.fn<int (*)(int)>("td_command");
    ASSERT_EQ(c.get("td_command_count"), int(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(command(int(i)), expected[i]) << i;
}

// The S7 driver's scan structure sets the data size of both modes; the S5
// driver keeps mode 1's from its settings.
TEST_F(DriverEngine, ScanStructureSizesPerMode) {
    for (bool s7_switches : {true, false}) {
        Copy c = connected(s7_switches);
        c.fn<int (*)(int, int)>("td_set_acquisition_mode")(1, 100);
        EXPECT_EQ(c.get("td_data_size"), 100);
        Records recs(c, {"MW 2"});
        ASSERT_EQ(c.slot->modify_scan_struc(recs.count(), recs.list(), recs.extra()), 0);
        EXPECT_EQ(c.get("td_data_size"), s7_switches ? 2 : 100);
        EXPECT_EQ(c.get("td_command_count") > 0, s7_switches);
    }
}

TEST_F(DriverEngine, TrialReadOfTheScanList) {
    Copy c = load_and_init();
    EXPECT_EQ(c.slot->addr_test_access(), 1);  // not connected
    ASSERT_EQ(c.slot->allocate_channels(c.slot, -1, nullptr), 0);
    ASSERT_EQ(c.slot->register_connection(), 1);
    ASSERT_EQ(c.slot->establish_connection(), 0);
    EXPECT_EQ(c.slot->addr_test_access(), 0);  // nothing to read
    Records recs(c, {"EB 0", "E 0.3", "MW 10"});
    ASSERT_EQ(recs.extra(), -1);
    ASSERT_EQ(c.slot->modify_scan_struc(recs.count(), recs.list(), recs.extra()), 0);
    struct Case {
        int result;
        int expected;
    } cases[] = {{0, 0}, {BL_READ_BLOCK, 0}, {BL_READ_STOP, 0}, {BL_READ_NO_RECONNECT, -1}, {-3, -1}};
    for (const Case& k : cases) {
        c.push(k.result, 0);
        EXPECT_EQ(c.slot->addr_test_access(), k.expected) << std::hex << k.result;
    }
    EXPECT_EQ(c.get("td_last_read_count"), 2);
}

// ---- scan structure ---------------------------------------------------------------

TEST_F(DriverEngine, ScanStructurePacketDescribesTheLayout) {
    Copy c = connected();
    Records recs(c, {"MW 10", "E 0.3", "EB 0"});
    rt().sb_wait_until_empty();
    consumer_.take();
    ASSERT_EQ(c.slot->modify_scan_struc(recs.count(), recs.list(), recs.extra()), 0);
    const auto got = consumer_.take();
    const auto ss = of_channel(got, c.channel(), true, IP_SCAN_STRUC);
    ASSERT_EQ(ss.size(), 1u);
    EXPECT_EQ(ss[0].payload_size, 3 * int(sizeof(ScanStrucEntry)) + SCAN_STRUC_PAYLOAD_HEAD);
    int32_t size = 0;
    std::memcpy(&size, ss[0].body.data(), 4);
    EXPECT_EQ(size, 3);
    // The host's array is sorted: byte, its bit, the word.
    EXPECT_STREQ(recs.list()[0]->address, "EB     0");
    EXPECT_STREQ(recs.list()[1]->address, "E      0.3");
    EXPECT_STREQ(recs.list()[2]->address, "MW    10");
    const int offsets[] = {0, 3, 8};
    for (int i = 0; i < 3; ++i) {
        ScanStrucEntry e;
        std::memcpy(&e, ss[0].body.data() + SCAN_STRUC_PAYLOAD_HEAD + i * sizeof e, sizeof e);
        EXPECT_EQ(e.record, recs.list()[i]);
        EXPECT_EQ(e.bit_offset, offsets[i]);
    }
    EXPECT_EQ(c.get("td_address_count"), 2);
    EXPECT_EQ(c.get("td_data_size"), 3);

    ASSERT_EQ(c.slot->modify_scan_struc(0, nullptr, 0), 0);
    const auto empty = of_channel(consumer_.take(), c.channel(), true, IP_SCAN_STRUC);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].payload_size, SCAN_STRUC_PAYLOAD_HEAD);
    EXPECT_EQ(c.get("td_data_size"), 0);
    EXPECT_EQ(c.get("td_address_count"), 0);
}

TEST_F(DriverEngine, ScanStructureRefusesBadLists) {
    Copy c = connected();
    Records recs(c, {"MW 10", "EB 0"});
    AddressRecord* with_null[] = {recs.at(0), nullptr};
    EXPECT_EQ(c.slot->modify_scan_struc(2, with_null, 0), -1);
    EXPECT_EQ(c.slot->modify_scan_struc(2, nullptr, 0), -1);
    // Fewer scan-list entries than the addresses need.
    EXPECT_EQ(c.slot->modify_scan_struc(2, recs.list(), -1), -1);
}

}  // namespace
