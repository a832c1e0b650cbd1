#include "s5/s5_simulator.h"

#include "s5_scan_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using drv::s5::S5Simulator;
using s5test::layout_scan;
using s5test::ScanLayout;

int32_t i32_at(const std::vector<uint8_t>& d, int off) {
    return static_cast<int32_t>(d[off] | d[off + 1] << 8 | d[off + 2] << 16 | static_cast<uint32_t>(d[off + 3]) << 24);
}
int u16_at(const std::vector<uint8_t>& d, int off) { return d[off] | d[off + 1] << 8; }
float f32_at(const std::vector<uint8_t>& d, int off) {
    const int32_t bits = i32_at(d, off);
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

struct Sim {
    ScanLayout scan;
    S5Simulator sim;
    std::vector<uint8_t> data;

    Sim(const std::vector<std::string>& texts, uint32_t seed, uint32_t mask = 0xFFFFFFFF)
        : scan(layout_scan(texts, mask)), sim(seed), data(static_cast<size_t>(scan.data_size), 0) {
        EXPECT_EQ(sim.new_scan_struc(scan.units, scan.list.data(), static_cast<int>(scan.sorted.size()),
                                     scan.table.data()),
                  0);
    }
    const std::vector<uint8_t>& next() {
        EXPECT_EQ(sim.read(scan.list.data(), scan.data_size, data.data()), drv::s5::kReadOk);
        return data;
    }
};

TEST(S5Simulator, DwordsAndRealsFollowTheSine) {
    Sim s({"MD 12"}, 7);
    ASSERT_EQ(s.scan.data_size, 4);
    std::vector<int32_t> seen;
    for (int k = 1; k <= 360; ++k) seen.push_back(i32_at(s.next(), 0));
    // A sine between 0 and 2000 of period 360 scans, truncated toward zero.
    EXPECT_EQ(seen[0], 1017);
    EXPECT_EQ(seen[1], 1034);
    EXPECT_EQ(seen[2], 1052);
    EXPECT_EQ(seen[89], 2000);
    EXPECT_EQ(seen[179], 1000);
    EXPECT_EQ(seen[269], 0);
    EXPECT_EQ(seen[359], 1000);
    EXPECT_EQ(i32_at(s.next(), 0), 1017);

    Sim real({"SD 4"}, 7);
    real.scan.records[0].type = 0x320;  // a REAL of the host's choosing
    ASSERT_EQ(real.sim.new_scan_struc(real.scan.units, real.scan.list.data(), 1, real.scan.table.data()), 0);
    for (int k = 1; k < 30; ++k) real.next();
    EXPECT_NEAR(f32_at(real.next(), 0), 0.5f, 1e-6);
}

TEST(S5Simulator, EachDwordTakesTheNextSineStep) {
    Sim s({"MD 0", "MD 4"}, 7);
    const std::vector<uint8_t>& d = s.next();
    EXPECT_EQ(i32_at(d, s.scan.offset_of("MD     0")), 1017);
    EXPECT_EQ(i32_at(d, s.scan.offset_of("MD     4")), 1034);
}

TEST(S5Simulator, WordsWanderBytesChangeEveryFifthScan) {
    Sim s({"MW 0", "MB 2"}, 12345);
    const int mw = s.scan.offset_of("MW     0"), mb = s.scan.offset_of("MB     2");
    int prev_word = 0, prev_byte = -1, max_word = 0;
    bool byte_changed = false;
    for (int scan = 0; scan < 60; ++scan) {
        const std::vector<uint8_t>& d = s.next();
        const int w = u16_at(d, mw);
        EXPECT_LE(std::abs(w - prev_word), 5) << scan;  // held at 0 from below, never wraps
        max_word = std::max(max_word, w);
        prev_word = w;
        if (scan % 5 != 0) EXPECT_EQ(d[mb], prev_byte) << scan;
        else if (scan > 0) byte_changed |= d[mb] != prev_byte;
        prev_byte = d[mb];
    }
    EXPECT_GT(max_word, 0);
    EXPECT_TRUE(byte_changed);
}

TEST(S5Simulator, TimersAndCountersStepByTheirRawOffset) {
    // Raw offsets 0, 2, 4, 6 step by +1, +3, +1, +3; a byte in front moves
    // a timer to an odd offset, which steps by -1 or -3.
    Sim even({"T 1", "Z 2"}, 3);
    Sim odd({"MB 0", "T 1", "Z 2"}, 3);
    for (int k = 1; k <= 300; ++k) {
        const std::vector<uint8_t>& e = even.next();
        EXPECT_EQ(u16_at(e, 0), k % 256);
        EXPECT_EQ(u16_at(e, 2), 3 * k % 256);
        const std::vector<uint8_t>& o = odd.next();
        EXPECT_EQ(u16_at(o, 1), (1024 - 1 * k) % 256);
        EXPECT_EQ(u16_at(o, 3), (1024 - 3 * k) % 256);
    }
}

TEST(S5Simulator, SameSeedSameValues) {
    const std::vector<std::string> texts = {"EW 0", "MW 10", "MB 3", "10 DL 5", "10 DW 6"};
    Sim a(texts, 99), b(texts, 99), c(texts, 100);
    bool differs = false;
    for (int scan = 0; scan < 20; ++scan) {
        const std::vector<uint8_t> da = a.next();
        EXPECT_EQ(da, b.next()) << scan;
        differs |= da != c.next();
    }
    EXPECT_TRUE(differs);
}

TEST(S5Simulator, DataBlockBytesKeepTheFollowingValuesInPlace) {
    // A data-block byte is read as its data word; the word behind it must
    // still read its own raw bytes and wander by at most 5 per scan.
    Sim s({"10 DL 5", "10 DR 5", "10 DW 6"}, 4242);
    ASSERT_EQ(s.scan.data_size, 6);
    const int dl = s.scan.offset_of("10 DL  5"), dr = s.scan.offset_of("10 DR  5");
    const int dw = s.scan.offset_of("10 DW  6");
    EXPECT_EQ(dl, 0);
    EXPECT_EQ(dr, 1);
    EXPECT_EQ(dw, 2);
    int prev = 0;
    int prev_l = -1, prev_r = -1;
    for (int scan = 0; scan < 40; ++scan) {
        const std::vector<uint8_t>& d = s.next();
        EXPECT_LE(std::abs(u16_at(d, dw) - prev), 5) << scan;
        prev = u16_at(d, dw);
        if (scan % 5 != 0) {
            EXPECT_EQ(d[dl], prev_l) << scan;
            EXPECT_EQ(d[dr], prev_r) << scan;
        }
        prev_l = d[dl];
        prev_r = d[dr];
    }
}

TEST(S5Simulator, ValueMasksApplyAndEveryEntryIsRefreshed) {
    Sim s({"MB 0", "MB 1", "MB 2"}, 5, 0x0F);
    for (int scan = 0; scan < 10; ++scan) {
        const std::vector<uint8_t>& d = s.next();
        for (int i = 0; i < 3; ++i) EXPECT_LE(d[i], 0x0F);
    }
    // The host widens the mask of the last byte only.
    s.scan.sorted[2]->value_mask = 0xF0;
    s.sim.refresh_masks();
    for (int scan = 0; scan < 10; ++scan) {
        const std::vector<uint8_t>& d = s.next();
        EXPECT_EQ(d[2] & 0x0F, 0) << scan;
        EXPECT_LE(d[0], 0x0F);
    }
}

std::vector<ScanListEntry> words(int n) {
    std::vector<ScanListEntry> list(static_cast<size_t>(n), ScanListEntry{'M', 'W', 0, 0});
    list.push_back(ScanListEntry{0, 0, 0, 0});
    return list;
}

TEST(S5Simulator, RawStoreIsBoundedAndRefusesWhatDoesNotFit) {
    S5Simulator sim(1);
    Sim fitted({"MW 0", "MW 2"}, 1);
    ASSERT_EQ(fitted.sim.conversion_count(), 2u);

    std::vector<ScanListEntry> full = words(250);  // 500 raw bytes
    EXPECT_EQ(sim.new_scan_struc(250, full.data(), 0, nullptr), 0);
    std::vector<uint8_t> data(500);
    EXPECT_EQ(sim.read(full.data(), 500, data.data()), drv::s5::kReadOk);

    std::vector<ScanListEntry> over = words(251);
    EXPECT_EQ(fitted.sim.new_scan_struc(251, over.data(), 0, nullptr), -1);
    EXPECT_EQ(fitted.sim.conversion_count(), 2u);  // the old structure stays
    // A list that bypassed the check is refused by the read, not walked past the store.
    char bad = 0;
    std::vector<uint8_t> big(502);
    EXPECT_EQ(sim.read(over.data(), 502, big.data(), &bad), drv::s5::kReadWrongWidth);
}

TEST(S5Simulator, RefusesListsItCannotWalkOrThatDoNotMatchTheTable) {
    S5Simulator sim(1);
    std::vector<ScanListEntry> odd = {{'M', 'Q', 0, 0}, {0, 0, 0, 0}};
    EXPECT_EQ(sim.new_scan_struc(1, odd.data(), 0, nullptr), -1);
    char bad = 0;
    std::vector<uint8_t> data(2);
    EXPECT_EQ(sim.read(odd.data(), 2, data.data(), &bad), drv::s5::kReadWrongWidth);
    EXPECT_EQ(bad, 'Q');

    // A data-block byte in the table without its read unit in the list.
    ScanLayout s = layout_scan({"10 DL 5"});
    s.list[0].width = 'W';
    EXPECT_EQ(sim.new_scan_struc(s.units, s.list.data(), 1, s.table.data()), -1);
}

}  // namespace
