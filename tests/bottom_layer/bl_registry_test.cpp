// The connection registry shared by every S7 driver copy: registrations,
// reconnect tags, the reference count, the options and the reconnect barrier.
#include <dlfcn.h>

#include <future>
#include <thread>

#include "bl_recorder.h"
#include "bl_test_support.h"
#include "korvex/address_record.h"
#include "platform/message_box.h"

using namespace dunmere;

namespace {

bool same_record(int index, const BlConnection& want) {
    BlConnection got{};
    return registered_record(index, &got) && std::memcmp(&got, &want, sizeof got) == 0;
}

// Waits (without a deadline: the test's own time-out is the limit) until
// `n` driver copies have entered the barrier.
void await_arrivals(int n) {
    while (reconnect_arrivals() < n) std::this_thread::yield();
}

bool finished(std::future<int32_t>& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

}  // namespace

using Registry = BottomLayerTest;

TEST_F(Registry, ByteEqualRecordIsRefusedDifferentOneIsAdded) {
    const BlConnection a = make_connection("2");
    EXPECT_EQ(register_connection(&a, 0), 0);
    EXPECT_EQ(register_connection(&a, 0), -1);
    BlConnection b = a;
    b.rack = 1;  // one byte apart is another connection
    EXPECT_EQ(register_connection(&b, 1), 1);
    EXPECT_EQ(registry_count(), 2);
    EXPECT_EQ(get_cycle_status(1), BL_STATUS_PLC) << "the mode of the registration lands in the item";
}

TEST_F(Registry, SeventeenthIsRefusedButReconnectTagsStillOverwrite) {
    for (int i = 0; i < BL_MAX_CONNECTIONS; ++i) {
        const BlConnection c = make_connection(std::to_string(i + 1).c_str());
        ASSERT_EQ(register_connection(&c, 0), i);
    }
    const BlConnection extra = make_connection("99");
    EXPECT_EQ(register_connection(&extra, 0), -1);
    // A reconnect tag for index 16 (connection 15) ignores the full registry.
    EXPECT_EQ(register_connection(&extra, (16 << 16) | 1), 15);
    EXPECT_TRUE(same_record(15, extra));
    EXPECT_EQ(get_cycle_status(15), BL_STATUS_PLC);
    EXPECT_EQ(registry_count(), 16);
    // Tags outside 1..16 would write outside the registry.
    EXPECT_EQ(register_connection(&extra, (17 << 16) | 0), -1);
    EXPECT_EQ(register_connection(&extra, int32_t(0xFFFF0000u)), -1);
}

TEST_F(Registry, ReconnectTagBeyondTheCountRaisesIt) {
    const BlConnection a = make_connection("2"), b = make_connection("3");
    ASSERT_EQ(register_connection(&a, 0), 0);
    // Duplicates do not matter for a tag: it re-registers a known index.
    EXPECT_EQ(register_connection(&a, (6 << 16) | 0), 5);
    EXPECT_EQ(registry_count(), 6);
    EXPECT_EQ(register_connection(&b, (1 << 16) | 0), 0);
    EXPECT_EQ(registry_count(), 6);
    EXPECT_TRUE(same_record(0, b));
}

TEST_F(Registry, InitAndDeinitAreCounted) {
    const BlConnection a = make_connection("2");
    ASSERT_EQ(register_connection(&a, 0), 0);
    static ScanListEntry list[] = {{'M', 'W', 0, 0}, {0, 0, 0, 0}};
    AddressRecord rec{};
    rec.type = 8;
    rec.value_mask = 0xFFFF;
    ScanStrucEntry table{&rec, 0, 0};
    ASSERT_EQ(new_scan_struc(0, 1, list, 1, &table), 1);

    EXPECT_EQ(init(nullptr), 0);  // a second driver copy
    EXPECT_EQ(users(), 1);
    EXPECT_EQ(deinit(), 0);
    EXPECT_EQ(users(), 0);
    EXPECT_EQ(item_at(0)->entry_count, 1) << "still initialised after one deinit";
    EXPECT_EQ(deinit(), 0);
    EXPECT_EQ(users(), -1);
    EXPECT_EQ(item_at(0)->entry_count, 0);
    EXPECT_EQ(item_at(0)->table, nullptr) << "the last deinit frees the tables";
    // The registry is cleared only by the next first init.
    EXPECT_EQ(registry_count(), 1);
    EXPECT_EQ(init(nullptr), 0);
    EXPECT_EQ(registry_count(), 0);
}

TEST_F(Registry, EstablishAndDisconnectCountRegistrationsNotEntries) {
    EXPECT_EQ(establish_connection(48), -1) << "empty registry";
    const BlConnection a = make_connection("2"), b = make_connection("3");
    ASSERT_EQ(register_connection(&a, 0), 0);
    ASSERT_EQ(register_connection(&b, 0), 1);
    EXPECT_EQ(establish_connection(48), 0);
    EXPECT_TRUE(connected());
    EXPECT_EQ(loose_connection(), 0);
    EXPECT_EQ(registry_count(), 1);
    EXPECT_TRUE(same_record(0, a)) << "the count drops; the first entry stays";
    EXPECT_TRUE(connected());
    EXPECT_EQ(loose_connection(), 0);
    EXPECT_EQ(registry_count(), 0);
    EXPECT_FALSE(connected());
    EXPECT_EQ(loose_connection(), 0) << "an empty registry stays empty";
    ASSERT_EQ(register_connection(&a, 0), 0);
    EXPECT_EQ(delete_registered_connections(), 0);
    EXPECT_EQ(registry_count(), 0);
}

TEST_F(Registry, CycleStatusCommands) {
    const BlConnection a = make_connection("2");
    ASSERT_EQ(register_connection(&a, 0), 0);
    struct Case {
        int32_t command;
        int32_t result;
        int32_t then_status_of_0;
    } cases[] = {
        {-1, 255, 255},
        {0x10000000 | 0, 1, 240},            // recording inside the PLC
        {0x40000000 | 6, 1, 224},            // options 6: time stamps too
        {int32_t(0x80000000u) | 1, 1, 224},  // record-format byte
        {0x01000000 | 0, 1, 224},            // message boxes off
        {0x20000000 | 0, 1, 255},            // back to cyclic reading
        {0x10000000 | 16, 0, 255},           // no item 16: nothing changes
        {0x10000000 | 0x0FFFFFFF, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(get_cycle_status(c.command), c.result);
        EXPECT_EQ(get_cycle_status(0), c.then_status_of_0);
    }
    EXPECT_EQ(option_byte(), 6);
    EXPECT_EQ(record_format_byte(), 1);
    EXPECT_EQ(message_box_switch(), 0);
    EXPECT_EQ(get_cycle_status(16), 255) << "an index outside the registry reads as normal acquisition";
    EXPECT_EQ(get_cycle_status(-7), 0) << "bit 28 comes first: a mode command for no item";
}

TEST_F(Registry, AddressCountQueryAndReadFunction) {
    const struct {
        int32_t n;
        int32_t cyclic;
    } cases[] = {{1, 0}, {19, 0}, {20, 1}, {38, 0}, {39, 1}, {58, 1}, {59, 0}};
    for (const auto& c : cases) EXPECT_EQ(addr_count_query(c.n), c.cyclic) << c.n;
    EXPECT_EQ(read_function_for(19), &get_next_scan);
    EXPECT_EQ(read_function_for(20), &mix_read);

    const BlConnection a = make_connection("2");
    ASSERT_EQ(register_connection(&a, 1), 0);
    EXPECT_EQ(addr_count_query(39), 0);
    EXPECT_EQ(addr_count_query(50), 0);
    EXPECT_EQ(addr_count_query(51), -1);
    EXPECT_EQ(read_function_for(40), &get_next_scan) << "recording inside the PLC never reads in groups";
}

TEST_F(Registry, ReconnectBarrierReleasesThreeCopiesOnlyWhenTheThirdArrives) {
    for (const char* s : {"2", "3", "4"}) {
        const BlConnection c = make_connection(s);
        ASSERT_GE(register_connection(&c, 0), 0);
    }
    auto first = std::async(std::launch::async, reconnect);
    auto second = std::async(std::launch::async, reconnect);
    await_arrivals(2);
    EXPECT_FALSE(finished(first));
    EXPECT_FALSE(finished(second));
    auto third = std::async(std::launch::async, reconnect);
    EXPECT_EQ(first.get(), BL_RECONNECT_GO);
    EXPECT_EQ(second.get(), BL_RECONNECT_GO);
    EXPECT_EQ(third.get(), BL_RECONNECT_GO);
    // Establishing opens the barrier for the next round.
    EXPECT_EQ(establish_connection(0), 0);
    EXPECT_EQ(reconnect_arrivals(), 0);
}

TEST_F(Registry, ReconnectWithOneConnectionReturnsAtOnce) {
    EXPECT_EQ(reconnect(), 0);
    const BlConnection a = make_connection("2");
    ASSERT_EQ(register_connection(&a, 0), 0);
    EXPECT_EQ(reconnect(), 0);
    EXPECT_EQ(reconnect_arrivals(), 0);
}

TEST_F(Registry, KillAndDeinitAbortTheBarrier) {
    using Abort = int32_t (*)();
    for (Abort abort : {Abort(&stop_cycle_thread), Abort(&deinit)}) {
        if (users() < 0) {
            ASSERT_EQ(init(nullptr), 0);
        }
        delete_registered_connections();
        for (const char* s : {"2", "3"}) {
            const BlConnection c = make_connection(s);
            ASSERT_GE(register_connection(&c, 0), 0);
        }
        auto waiting = std::async(std::launch::async, reconnect);
        await_arrivals(1);
        abort();
        EXPECT_EQ(waiting.get(), 0) << "the waiting copy gives up instead of blocking";
        EXPECT_EQ(reconnect_arrivals(), 0) << "and withdraws from the barrier";
    }
}

TEST_F(Registry, RecordingDisconnectTakesItsTextsFromTheDriverModule) {
    const BlConnection a = make_connection("2");
    ASSERT_EQ(register_connection(&a, 1), 0);
    ASSERT_EQ(establish_connection(48), 0);
    ASSERT_EQ(get_cycle_status(0x40000000 | 2), 1);  // stop the PLC around transfers
    ASSERT_EQ(get_cycle_status(0x01000000 | 1), 1);  // message boxes on
    EXPECT_EQ(loose_connection(), BL_ERR_NO_DRIVER_TEXTS) << "no S7 driver module in the process";
    EXPECT_EQ(registry_count(), 1);

    void* texts = dlopen(BL_TEXT_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(texts, nullptr) << dlerror();
    // The message names the recorder blocks of the settings.
    dunmere::RecorderSettings blocks;
    blocks.fc = 7;
    blocks.db1 = 8;
    blocks.db2 = 9;
    dunmere::set_recorder_settings(blocks);
    std::string shown, caption;
    platform::set_message_box_hook([&](const std::string& text, const std::string& cap, int, int) {
        shown = text;
        caption = cap;
        return int(platform::kIdOk);
    });
    EXPECT_EQ(loose_connection(), 0);
    platform::set_message_box_hook(nullptr);
    dlclose(texts);
    // The blocks and the change of the OB, a paragraph each.
    EXPECT_EQ(shown, "text 62 FC 7, DB 8, DB 9\n\ntext 58");
    EXPECT_EQ(caption, "text 61");
    EXPECT_EQ(registry_count(), 0);
}
