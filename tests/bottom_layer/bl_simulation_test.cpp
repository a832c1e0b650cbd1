// The simulated PLC: how the store steps per read, the refusals, and the
// group reads of long lists.
#include <algorithm>
#include <deque>
#include <vector>

#include "bl_conversion.h"
#include "bl_test_support.h"
#include "korvex/address_record.h"

using namespace dunmere;

namespace {

// Hands out scripted values, then repeats the last.
class ScriptedRandom : public SimRandom {
public:
    explicit ScriptedRandom(std::deque<int> v) : values_(std::move(v)) {}
    int next() override {
        const int v = values_.front();
        if (values_.size() > 1) values_.pop_front();
        return v;
    }

private:
    std::deque<int> values_;
};

std::vector<ScanListEntry> list_of(int n, char area, char width) {
    std::vector<ScanListEntry> l(size_t(n), ScanListEntry{area, width, 0, 0});
    l.push_back(ScanListEntry{0, 0, 0, 0});
    return l;
}

}  // namespace

TEST(Simulation, StepsPerWidth) {
    uint8_t store[kSimStoreSize] = {};
    store[0] = 3;  // a word at 3
    store[2] = 0xFE;
    store[3] = 0xFF;  // a word at 65534
    const ScanListEntry list[] = {{'M', 'W', 0, 0}, {'M', 'W', 0, 2}, {'E', 'B', 0, 4}, {'M', 'D', 0, 5},
                                  {'T', 'W', 0, 1}, {'Z', 'W', 0, 2}, {0, 0, 0, 0}};
    // Word -5 (0 % 11 - 5), word +5 (10 % 11 - 5), byte 300 % 256, dword
    // -10 (21 % 21 - 10).
    ScriptedRandom rnd({0, 10, 300, 21});
    EXPECT_EQ(simulate_scan(store, list, 0, rnd), 2 + 2 + 1 + 4 + 2 + 2);
    EXPECT_EQ(store[0] | store[1] << 8, 0) << "a word never goes below 0";
    EXPECT_EQ(store[2] | store[3] << 8, 3) << "above 65535 it wraps";
    EXPECT_EQ(store[4], 300 % 256);
    uint32_t d;
    std::memcpy(&d, store + 5, 4);
    EXPECT_EQ(d, uint32_t(-10));
    // Timers and counters change their first byte by +1, -1, +3, -3 for
    // offsets 0, 1, 2, 3 modulo 4: here offsets 9 and 11.
    EXPECT_EQ(store[9], uint8_t(-1));
    EXPECT_EQ(store[11], uint8_t(-3));
}

TEST(Simulation, BytesAreRedrawnOnEveryFifthCall) {
    uint8_t store[kSimStoreSize] = {};
    const std::vector<ScanListEntry> list = list_of(1, 'E', 'B');
    ScriptedRandom rnd({7, 9});
    std::vector<int> seen;
    for (uint32_t call = 0; call < 6; ++call) {
        simulate_scan(store, list.data(), call, rnd);
        seen.push_back(store[0]);
    }
    EXPECT_EQ(seen, (std::vector<int>{7, 7, 7, 7, 7, 9}));
}

TEST(Simulation, ScanSizeRefusesUnknownWidths) {
    char bad = 0;
    const ScanListEntry list[] = {{'M', 'W', 0, 0}, {'M', 'X', 0, 0}, {0, 0, 0, 0}};
    EXPECT_EQ(simulated_scan_size(list, &bad), -1);
    EXPECT_EQ(bad, 'X');
    const ScanListEntry timers[] = {{'T', '?', 0, 0}, {'E', 'b', 0, 0}, {0, 0, 0, 0}};
    EXPECT_EQ(simulated_scan_size(timers, &bad), 3) << "timers count two bytes whatever their letter";
}

using ReadFunctions = BottomLayerTest;

TEST_F(ReadFunctions, SameSeedSameValues) {
    const std::vector<ScanListEntry> list = list_of(4, 'M', 'W');
    auto read_twice = [&] {
        std::vector<uint8_t> out(16);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(get_next_scan(0, 4, const_cast<ScanListEntry*>(list.data()), 8, out.data()), 0);
        return out;
    };
    set_simulation(0, 1234);
    const std::vector<uint8_t> a = read_twice();
    set_simulation(0, 1234);
    EXPECT_EQ(read_twice(), a);
    set_simulation(0, 99);
    EXPECT_NE(read_twice(), a);
}

TEST_F(ReadFunctions, RefusesWhatDoesNotFit) {
    std::vector<ScanListEntry> big = list_of(126, 'M', 'D');  // 504 bytes
    std::vector<uint8_t> out(600, 0xAA);
    EXPECT_EQ(get_next_scan(0, 126, big.data(), 600, out.data()), BL_READ_NO_RECONNECT);
    EXPECT_EQ(call_counter(), 0u);
    std::vector<ScanListEntry> small = list_of(4, 'M', 'W');
    EXPECT_EQ(get_next_scan(0, 4, small.data(), 7, out.data()), BL_READ_NO_RECONNECT) << "8 bytes into 7";
    EXPECT_EQ(get_next_scan(16, 4, small.data(), 8, out.data()), BL_READ_NO_RECONNECT) << "no connection 16";
    EXPECT_EQ(get_next_scan(0, 4, small.data(), 10, out.data()), 0);
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(out[9], 0) << "bytes behind the scan are cleared";
    EXPECT_EQ(out[10], 0xAA);
}

TEST_F(ReadFunctions, LongListsAreReadInGroupsOf19AndConvertedOnce) {
    const BlConnection a = make_connection("2");
    ASSERT_EQ(register_connection(&a, 0), 0);
    constexpr int n = 40;
    std::vector<ScanListEntry> list = list_of(n, 'M', 'W');
    std::vector<AddressRecord> recs(n);
    std::vector<ScanStrucEntry> table(n);
    for (int i = 0; i < n; ++i) {
        recs[size_t(i)].type = 8;
        recs[size_t(i)].value_mask = 0xFFFF;
        table[size_t(i)] = ScanStrucEntry{&recs[size_t(i)], 16 * i, 0};
    }
    ASSERT_EQ(new_scan_struc(0, n, list.data(), n, table.data()), n);
    ASSERT_EQ(read_function_for(n), &mix_read);

    set_simulation(0, 5);
    std::vector<uint8_t> out(2 * n);
    ASSERT_EQ(mix_read(0, n, list.data(), int32_t(out.size()), out.data()), 0);
    EXPECT_EQ(call_counter(), 3u) << "groups of 19, 19 and 2";
    for (int i = 0; i < n; ++i) ASSERT_EQ(list[size_t(i)].area, 'M') << "the list is given back unchanged";

    // The same three group reads on a store of our own, then one byte swap
    // per word: a second conversion would swap them back.
    uint8_t store[kSimStoreSize] = {};
    SimRandom rnd(5);
    std::vector<uint8_t> want;
    for (int group : {19, 19, 2}) {
        const std::vector<ScanListEntry> g = list_of(group, 'M', 'W');
        const int bytes = simulate_scan(store, g.data(), 0, rnd);
        want.insert(want.end(), store, store + bytes);
    }
    for (size_t i = 0; i < want.size(); i += 2) std::swap(want[i], want[i + 1]);
    EXPECT_EQ(out, want);
    EXPECT_EQ(item_at(0)->entry_count, n) << "the table is back in its item";
}
