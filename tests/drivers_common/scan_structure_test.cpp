// The scan-structure builder with the S7 address flavour, without runtime.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/s7_address.h"
#include "common/scan_structure.h"
#include "korvex/address_record.h"

namespace {

struct List {
    std::vector<std::unique_ptr<AddressRecord>> recs;
    std::vector<AddressRecord*> ptrs;
    int extra = 0;

    explicit List(std::initializer_list<const char*> texts) {
        for (const char* t : texts) {
            auto r = std::make_unique<AddressRecord>();
            std::memset(r.get(), 0, sizeof(AddressRecord));
            std::snprintf(r->address, sizeof r->address, "%s", t);
            // A bit record is what the host makes of a checked bit text:
            // the split of its byte.
            const int checked = drv::s7::adr_check(r.get(), 0);
            EXPECT_GE(checked, 0) << t;
            if (checked > 0) {
                const AddressRecord byte = *r;
                EXPECT_EQ(drv::s7::adr_get_split(&byte, checked - 1, r.get()), 0) << t;
            }
            extra += drv::s7::addr_query_size_add(r.get());
            ptrs.push_back(r.get());
            recs.push_back(std::move(r));
        }
    }
    int count() const { return int(ptrs.size()); }
};

bool same_entry(const ScanListEntry& e, char area, char width, int db, int number) {
    return e.area == area && e.width == width && e.db == db && e.number == number;
}

TEST(ScanStructure, ByteItsBitAndAWord) {
    List l{"MW 10", "E 0.3", "EB 0"};
    drv::ScanLayout out;
    ASSERT_TRUE(drv::build_scan_structure(drv::s7::address_flavour(), l.ptrs.data(), l.count(), l.extra, &out));
    ASSERT_EQ(out.list.size(), 3u);
    EXPECT_TRUE(same_entry(out.list[0], 'E', 'B', 0, 0));
    EXPECT_TRUE(same_entry(out.list[1], 'M', 'W', 0, 10));
    EXPECT_EQ(out.list[2].area, 0);
    ASSERT_EQ(out.table.size(), 3u);
    const char* order[] = {"EB     0", "E      0.3", "MW    10"};
    const int offsets[] = {0, 3, 8};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(out.table[size_t(i)].record->address, order[i]);
        EXPECT_EQ(out.table[size_t(i)].record, l.ptrs[size_t(i)]);
        EXPECT_EQ(out.table[size_t(i)].bit_offset, offsets[i]);
    }
    EXPECT_EQ(out.payload_data_size, 3);
    EXPECT_EQ(out.driver_data_size, 3);
}

TEST(ScanStructure, EntriesPerArea) {
    struct Case {
        const char* text;
        ScanListEntry entry;
        int payload;
        int driver;
    } cases[] = {
        {"DB5.DBB2", {'D', 'B', 5, 2}, 1, 2},  // a data-block byte is read with one byte more
        {"DB10.DBW20", {'D', 'W', 10, 20}, 2, 2},
        {"DB1.DBD4", {'D', 'D', 1, 4}, 4, 4},
        {"DB1.DBG4", {'D', 'D', 1, 4}, 4, 4},
        {"AW 6", {'A', 'W', 0, 6}, 2, 2},
        {"ED 8", {'E', 'D', 0, 8}, 4, 4},
        {"MG 4", {'M', 'D', 0, 4}, 4, 4},
        {"T 5", {'T', 'W', 0, 5}, 2, 2},
        {"Z 512", {'Z', 'W', 0, 512}, 2, 2},
        {"PEW 256", {'P', 'W', 0, 256}, 2, 2},
        {"PEB 12", {'P', 'B', 0, 12}, 1, 1},
        {"SW 4", {'S', 'W', 0, 4}, 2, 2},
        {"MWA 6", {'M', 'W', 0, 6}, 2, 2},
    };
    for (const Case& k : cases) {
        List l{k.text};
        drv::ScanLayout out;
        ASSERT_TRUE(drv::build_scan_structure(drv::s7::address_flavour(), l.ptrs.data(), 1, l.extra, &out)) << k.text;
        ASSERT_EQ(out.list.size(), 2u) << k.text;
        EXPECT_TRUE(same_entry(out.list[0], k.entry.area, k.entry.width, k.entry.db, k.entry.number))
            << k.text << ": " << out.list[0].area << out.list[0].width << " " << out.list[0].db << " "
            << out.list[0].number;
        EXPECT_EQ(out.payload_data_size, k.payload) << k.text;
        EXPECT_EQ(out.driver_data_size, k.driver) << k.text;
    }
}

TEST(ScanStructure, DataBlockBitKeepsItsForm) {
    List l{"DB10.DBX4.3", "DB10.DBB4"};
    AddressRecord* bit = l.ptrs[0];
    ASSERT_STREQ(bit->address, "DB   10DBX    4.3");
    drv::ScanLayout out;
    ASSERT_TRUE(drv::build_scan_structure(drv::s7::address_flavour(), l.ptrs.data(), 2, l.extra, &out));
    EXPECT_STREQ(bit->address, "DB   10DBX    4.3");
    ASSERT_EQ(out.table.size(), 2u);
    EXPECT_EQ(out.table[0].record, l.recs[1].get());
    EXPECT_EQ(out.table[1].record, bit);
    EXPECT_EQ(out.table[1].bit_offset, 3);
    EXPECT_EQ(out.driver_data_size, 2);
}

TEST(ScanStructure, EmptyAndRefusedLists) {
    drv::ScanLayout out;
    ASSERT_TRUE(drv::build_scan_structure(drv::s7::address_flavour(), nullptr, 0, 0, &out));
    EXPECT_EQ(out.list.size(), 1u);
    EXPECT_EQ(out.list[0].area, 0);
    EXPECT_TRUE(out.table.empty());
    EXPECT_EQ(out.payload_data_size, 0);

    List two{"MW 10", "EB 0"};
    EXPECT_FALSE(drv::build_scan_structure(drv::s7::address_flavour(), two.ptrs.data(), 2, -1, &out));
    EXPECT_FALSE(drv::build_scan_structure(drv::s7::address_flavour(), nullptr, 2, 0, &out));

    // A bit address that lost its bit cannot be placed.
    List bit{"E 1.2"};
    std::strcpy(bit.ptrs[0]->address, "E      1");
    EXPECT_FALSE(drv::build_scan_structure(drv::s7::address_flavour(), bit.ptrs.data(), 1, 0, &out));

    // An overstated extra leaves the list ended after the real entries.
    List one{"MB 3"};
    ASSERT_TRUE(drv::build_scan_structure(drv::s7::address_flavour(), one.ptrs.data(), 1, 2, &out));
    ASSERT_EQ(out.list.size(), 4u);
    EXPECT_EQ(out.list[1].area, 0);
}

}  // namespace
