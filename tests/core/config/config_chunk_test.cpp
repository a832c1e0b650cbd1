#include "core/config/config_chunk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "config_chunk_test_util.h"
#include "core/triggers/pseudo_signals.h"
#include "core/signal_files/signal_file_format.h"
#include "core/triggers/trigger_engine.h"

using namespace korvex::core;
using namespace chunk_test;

namespace {

std::string temp_folder(const char* name) {
    std::string dir = std::string(CORE_TEST_TMP_ROOT) + "config_chunk_" + std::to_string(::getpid()) + "_" + name + "/";
    std::string cmd = "mkdir -p '" + dir + "'";
    EXPECT_EQ(0, std::system(cmd.c_str()));
    return dir;
}

// One side of a chunk round trip: its own store, computed signals, remote
// access and settings, over two driver slots without modules.
struct Side {
    CProjectConfig store;
    CPseudoSignalTable computed{store.live()};
    RemoteAccessSettings remote{};
    SettingsBlock settings{};
    uint8_t display[kWindowCount]{};
    ConfigChunkEnv env;

    explicit Side(std::vector<SoftDriverSlot*> drivers, const std::string& program = "/opt/korvex/") {
        env.record = store.live();
        env.store = &store;
        env.computed = &computed;
        env.remote = &remote;
        env.settings = &settings;
        env.display_modes = display;
        env.drivers = std::move(drivers);
        env.program_folder = program;
    }
    ProjectConfigRecord& r() { return *store.live(); }
};

struct Drivers {
    SoftDriverSlot slot[2]{};
    std::vector<SoftDriverSlot*> list() { return {&slot[0], &slot[1]}; }
};

std::vector<uint8_t> rich_chunk(Side& src, const std::string& folder) {
    fill_project(src.r(), &src.store, src.env.drivers[0], src.env.drivers[1]);
    EXPECT_EQ(0, src.computed.Add("Trig 2", nullptr, 0, 1));
    std::strcpy(src.settings.signal_file_path, folder.c_str());
    std::strcpy(src.settings.project_path, folder.c_str());
    std::strcpy(src.settings.export_file, (folder + "export.csv").c_str());
    src.settings.recording_mode = 3;
    src.settings.file_split_interval = 36000000;
    src.settings.file_split_size = 0x123456;
    src.settings.file_split_mode = 2;
    src.settings.keep_days = 9;
    src.remote.modem_record = {1, 2, 3, 4, 5};
    for (int s = 0; s < 3; ++s) src.display[s] = uint8_t(1 + (s & 1));
    return config_chunk_write(src.env, 20);
}

// ---- the round trip --------------------------------------------------------------

TEST(ConfigChunk, RoundTripKeepsEveryStoredFieldAndIsSizedExactly) {
    Drivers d;
    const std::string folder = temp_folder("rt");
    Side src(d.list());
    const std::vector<uint8_t> chunk = rich_chunk(src, folder);
    ASSERT_EQ(chunk.size(), config_chunk_size(src.env, 20));
    EXPECT_EQ(kChunkMagicCurrent, sf_get_u32(chunk.data()));

    Side dst(d.list());
    std::string error;
    ASSERT_TRUE(config_chunk_read(dst.env, chunk.data(), chunk.size(), 20, &error)) << error;
    expect_same_configuration(src.r(), dst.r());
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(20, dst.r().online_sets[size_t(s)].owner_key);
        EXPECT_EQ(src.display[s], dst.display[s]);
    }
    EXPECT_EQ(3, dst.store.highest_loaded_online_set);
    EXPECT_EQ(2, d.slot[0].signal_count);
    EXPECT_EQ(1, d.slot[1].signal_count);
    EXPECT_EQ(std::string(src.settings.signal_file_path), dst.settings.signal_file_path);
    EXPECT_EQ(std::string(src.settings.export_file), dst.settings.export_file);
    EXPECT_EQ(std::string(folder), dst.settings.signal_dialog_folder);
    EXPECT_EQ(3, dst.settings.recording_mode);
    EXPECT_EQ(36000000, dst.settings.file_split_interval);
    EXPECT_EQ(0x123456, dst.settings.file_split_size);
    EXPECT_EQ(2, dst.settings.file_split_mode);
    EXPECT_EQ(9, dst.settings.keep_days);
    EXPECT_EQ(src.remote.modem_record, dst.remote.modem_record);
    EXPECT_EQ(5, dst.remote.modem_record_length);
    ASSERT_EQ(1, dst.computed.Count());
    EXPECT_STREQ("Trig 2", dst.computed.Entry(0)->name);
    EXPECT_EQ("Beziehungen", dst.store.relation_text);
    ASSERT_EQ(1u, dst.store.relations.size());
    EXPECT_EQ(&dst.r().address_records[5], dst.store.relations[0].records[0]);
    EXPECT_EQ(nullptr, dst.store.relations[0].records[1]);
    EXPECT_EQ(&dst.r().address_records[999], dst.store.relations[0].records[2]);
    EXPECT_STREQ("erster", dst.store.relations[0].first_text);

    // Written again, the read configuration gives the same bytes.
    EXPECT_EQ(chunk, config_chunk_write(dst.env, 20));
}

// Whose folders a chunk leaves in the settings: a shown file's reading
// leaves the user's alone, existing or not; a project's takes those that
// exist here (a recording's file name counts by its folder) and lists one
// that is gone, which keeps the user's or gives the program folder's.
TEST(ConfigChunk, StoredFoldersReachTheSettingsOnlyWhenTakenAndPresent) {
    using Missing = ConfigChunkEnv::MissingFolder;
    Drivers d;
    const std::string here = temp_folder("folders");
    const std::string gone = here + "weg/";
    const std::string users = "/home/nutzer/signale/";
    // With the signal-file folder gone, the export file's folder is gone
    // too: both are listed by their folders.
    struct Case {
        const char* what;
        bool take;
        Missing missing;
        std::string stored, expected;
        bool listed;
        std::string export_kept;
    };
    const Case cases[] = {
        {"a shown file's folder", false, Missing::kKeepOwn, here, users, false, ""},
        {"a shown file's folder that is gone", false, Missing::kProgramFolder, gone, users, false, ""},
        {"a project's folder", true, Missing::kKeepOwn, here, here, false, ""},
        {"a project's last recording", true, Missing::kKeepOwn, here + "anlage_0001.SPS", here + "anlage_0001.SPS",
         false, ""},
        {"a project's folder that is gone", true, Missing::kKeepOwn, gone, users, true, users},
        {"a project's folder that is gone, program fallback", true, Missing::kProgramFolder, gone,
         "/opt/korvex/Signal/", true, "/opt/korvex/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Side src(d.list());
        rich_chunk(src, here);
        std::strcpy(src.settings.signal_file_path, c.stored.c_str());
        if (c.listed) std::strcpy(src.settings.export_file, (gone + "export.csv").c_str());
        const std::vector<uint8_t> chunk = config_chunk_write(src.env, 20);

        Side dst(d.list());
        std::strcpy(dst.settings.signal_file_path, users.c_str());
        std::strcpy(dst.settings.signal_dialog_folder, users.c_str());
        std::strcpy(dst.settings.export_file, (users + "export.txt").c_str());
        std::vector<StoredFolderMissing> missing;
        dst.env.take_folders = c.take;
        dst.env.missing_folder = c.missing;
        dst.env.missing_folders = &missing;
        ASSERT_TRUE(config_chunk_read(dst.env, chunk.data(), chunk.size(), 20));
        EXPECT_EQ(c.expected, dst.settings.signal_file_path);
        EXPECT_EQ(c.expected, dst.settings.signal_dialog_folder);
        EXPECT_EQ(c.take ? here : std::string(), dst.settings.project_path);
        // The recording settings beside the folders come in every case.
        EXPECT_EQ(3, dst.settings.recording_mode);
        ASSERT_EQ(c.listed ? 2u : 0u, missing.size());
        if (c.listed) {
            EXPECT_EQ(gone, missing[0].stored);
            EXPECT_EQ(c.expected, missing[0].kept);
            EXPECT_EQ(gone, missing[1].stored);
            EXPECT_EQ(c.export_kept, missing[1].kept);
        }
    }
}

TEST(ConfigChunk, TriggerCommentsTravelInTheirOwnSectionAfterTheContent) {
    Drivers d;
    const std::string folder = temp_folder("comments");
    Side src(d.list());
    const std::vector<uint8_t> plain = rich_chunk(src, folder);
    ASSERT_GE(src.r().trigger_count, 2);
    std::strcpy(src.r().triggers[1].comment, "Kessel überhitzt");
    std::memset(src.r().triggers[0].comment, 'x', sizeof src.r().triggers[0].comment - 1);
    const std::vector<uint8_t> chunk = config_chunk_write(src.env, 20);
    ASSERT_EQ(chunk.size(), config_chunk_size(src.env, 20));
    // Without comments nothing is added: the content ends where it always did.
    ASSERT_GT(chunk.size(), plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), chunk.begin()));

    Side dst(d.list());
    std::string error;
    ASSERT_TRUE(config_chunk_read(dst.env, chunk.data(), chunk.size(), 20, &error)) << error;
    EXPECT_STREQ(dst.r().triggers[1].comment, "Kessel überhitzt");
    EXPECT_EQ(std::string(dst.r().triggers[0].comment), std::string(299, 'x'));
    EXPECT_EQ(chunk, config_chunk_write(dst.env, 20));
    // A chunk without the section reads as before, with empty comments.
    ASSERT_TRUE(config_chunk_read(dst.env, plain.data(), plain.size(), 20, &error)) << error;
    EXPECT_STREQ(dst.r().triggers[1].comment, "");
    EXPECT_EQ(plain, config_chunk_write(dst.env, 20));
    // A section that claims more than the chunk holds is refused.
    std::vector<uint8_t> damaged(chunk.begin(), chunk.end() - 1);
    EXPECT_FALSE(config_chunk_read(dst.env, damaged.data(), damaged.size(), 20, &error));
}

// The signal record's overlapping layout: C = 1 and T = 2 give 807 bytes
// with the cells at 219; a 145-character symbol loses characters 140..144.
// Every load of a chunk into the engine's record (project load, slot
// activation) frees the trees that record held, and swaps the record under
// the trigger lock while the consumer keeps stepping the trees.
TEST(ConfigChunk, ReadingIntoTheEnginesRecordFreesItsTreesWhileTheConsumerSteps) {
    Drivers d;
    Side src(d.list());
    const std::vector<uint8_t> chunk = rich_chunk(src, temp_folder("trees"));
    Side dst(d.list());
    dst.env.after_read = [] { trigger_build_trees(0); };
    TriggerEngineHooks hooks;
    hooks.schedule_wakeup = [](int, int64_t) {};
    trigger_engine_set_hooks(hooks);
    trigger_engine_set_record(&dst.r());
    trigger_engine_init();
    const int before = trigger_node_count();
    ASSERT_TRUE(config_chunk_read(dst.env, chunk.data(), chunk.size(), 20));
    const int one_load = trigger_node_count() - before;
    ASSERT_GT(one_load, 0);

    std::atomic<bool> stop{false};
    std::thread consumer([&] {
        while (!stop) trigger_evaluate_all();
    });
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(config_chunk_read(dst.env, chunk.data(), chunk.size(), 20));
    stop = true;
    consumer.join();
    EXPECT_EQ(trigger_node_count() - before, one_load);
    EXPECT_NE(dst.r().runtime_triggers[1].root, nullptr);

    trigger_engine_free();
    trigger_engine_set_record(nullptr);
    trigger_engine_set_hooks({});
    EXPECT_EQ(trigger_node_count(), before);
}

TEST(ConfigChunk, OneOnlineSetLayoutOverlapsTheSymbolTail) {
    Drivers d;
    Side src(d.list());
    ProjectConfigRecord& r = src.r();
    r.reset(true);
    AddressRecord& a = r.address_records[3];
    const std::string symbol = filled_text("S", 145);
    std::memcpy(a.symbol, symbol.c_str(), symbol.size() + 1);
    std::strcpy(a.address, "MW4");
    a.reference_count = 1;
    a.driver = &d.slot[0];
    for (auto& row : a.cells)
        for (TriggerCell& c : row) c.op = 'X';
    a.cells[0][0].op = '>';
    a.cells[1][0].op = 'u';
    a.running_minimum = 0xABCD;
    r.signal_count = 1;
    r.trigger_count = 2;
    r.online_set_count = 1;
    r.online_sets[0].set_flags = 1;
    const std::vector<uint8_t> chunk = config_chunk_write(src.env, 20);
    const uint8_t* rec = chunk.data() + kChunkHeaderSize;
    EXPECT_EQ('>', rec[219]);
    EXPECT_EQ('u', rec[219 + 240]);
    EXPECT_EQ(uint8_t(symbol[50]), rec[807 - 100]);  // symbol 50..139 after the cells
    EXPECT_EQ(3, sf_get_i32(rec));
    EXPECT_EQ(0xABCDu, sf_get_u32(rec + 119 + 100 + 480));  // running minimum after the cells

    Side dst(d.list());
    std::string error;
    ASSERT_TRUE(config_chunk_read(dst.env, chunk.data(), chunk.size(), 20, &error)) << error;
    EXPECT_EQ(symbol.substr(0, 140), std::string(dst.r().address_records[3].symbol));
    EXPECT_EQ('>', dst.r().address_records[3].cells[0][0].op);
    EXPECT_EQ('u', dst.r().address_records[3].cells[1][0].op);
}

// A driver's address check in small: a text ending in ".n" is bit n of its
// byte, a text starting with 'X' is valid but unmarked, one starting with
// '?' is refused.
int fake_check(AddressRecord* r, int) {
    if (r->address[0] == '?') return -1;
    r->marker = r->address[0] == 'X' ? 0 : 7;
    const size_t len = std::strlen(r->address);
    if (len < 2 || r->address[len - 2] != '.') return 0;
    const int bit = r->address[len - 1] - '0';
    r->address[len - 2] = '\0';
    r->type = 0x0104;
    return bit + 1;
}
int fake_split(AddressRecord* byte, int bit, AddressRecord* out) {
    const std::string text = std::string(byte->address) + "." + std::to_string(bit);
    std::strcpy(out->address, text.c_str());
    out->type = 0x0102;
    out->marker = 6;
    return 0;
}

// The pages list, and the trigger page keeps, only what the address check
// marked; the chunk does not store that marker, so every load must give it
// back as the check and the split of a byte gave it.
TEST(ConfigChunk, LoadedSignalsGetTheirAddressCheckMarkerBack) {
    Drivers d;
    d.slot[0].adr_check = fake_check;
    d.slot[0].adr_get_split = fake_split;
    Side src(d.list());
    ProjectConfigRecord& r = src.r();
    r.reset(true);
    const struct {
        const char* address;
        uint16_t type;
        SoftDriverSlot* driver;
        uint16_t marker;
    } cases[] = {
        {"MW 10", 0x0308, &d.slot[0], 7},
        {"EB 0", 0x0104, &d.slot[0], 7},
        {"E 0.3", 0x0102, &d.slot[0], 6},     // a part of a split byte
        {"XW 2", 0x0308, &d.slot[0], 0},      // valid, unmarked by the driver
        {"?W 4", 0x0308, &d.slot[0], 0},      // refused now
        {"MW 12", 0x0308, &d.slot[1], 0},     // a driver without a check
    };
    int n = 0;
    for (const auto& c : cases) {
        AddressRecord& a = r.address_records[size_t(n)];
        std::strcpy(a.address, c.address);
        a.type = c.type;
        a.driver = c.driver;
        a.reference_count = 1;
        a.marker = c.marker;
        ++n;
    }
    r.signal_count = int16_t(n);
    r.online_set_count = 1;
    r.online_sets[0].set_flags = 1;
    const std::vector<uint8_t> chunk = config_chunk_write(src.env, 20);

    Side dst(d.list());
    for (AddressRecord& a : dst.r().address_records) a.marker = 0x5A5A;  // nothing left from before
    std::string error;
    ASSERT_TRUE(config_chunk_read(dst.env, chunk.data(), chunk.size(), 20, &error)) << error;
    for (int i = 0; i < n; ++i) {
        const AddressRecord& a = dst.r().address_records[size_t(i)];
        EXPECT_STREQ(cases[i].address, a.address) << "the check works on a copy";
        EXPECT_EQ(cases[i].type, a.type) << a.address;
        EXPECT_EQ(cases[i].marker, a.marker) << a.address;
    }
}

// With no online set the text part lies under the later fields: the address
// text must come back cut, never filled with other fields' bytes.
TEST(ConfigChunk, NoOnlineSetCannotCorruptTheAddressText) {
    Drivers d;
    Side src(d.list());
    ProjectConfigRecord& r = src.r();
    r.reset(true);
    AddressRecord& a = r.address_records[0];
    std::strcpy(a.address, "DB100.DBW 20 with a long text beyond the head");
    std::strcpy(a.symbol, "short");
    a.reference_count = 1;
    a.running_minimum = 0x04030201;  // would land on address characters 25.. as digits
    a.running_maximum = 0x7FFFFFFF;
    a.display_digits = 2;
    r.signal_count = 1;
    r.online_set_count = 0;
    const std::vector<uint8_t> chunk = config_chunk_write(src.env, 20);
    ASSERT_EQ(chunk.size(), config_chunk_size(src.env, 20));

    Side dst(d.list());
    ASSERT_TRUE(config_chunk_read(dst.env, chunk.data(), chunk.size(), 20));
    const AddressRecord& b = dst.r().address_records[0];
    EXPECT_EQ(std::string(a.address, 25), std::string(b.address));
    EXPECT_STREQ("short", b.symbol);
    EXPECT_EQ(2, b.display_digits);
    EXPECT_EQ(0x04030201u, b.running_minimum);
}

// ---- older layouts, built by hand ---------------------------------------------------

class Bytes {
public:
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) { u8(uint8_t(v)), u8(uint8_t(v >> 8)); }
    void u32(uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); }
    void u64(uint64_t v) { u32(uint32_t(v)), u32(uint32_t(v >> 32)); }
    void f32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        u32(u);
    }
    void text(const std::string& s, size_t field) {
        for (size_t i = 0; i < field; ++i) u8(i < s.size() ? uint8_t(s[i]) : 0);
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    std::vector<uint8_t> b;
};

struct OldLayout {
    const char* name;
    uint32_t magic;
    size_t address_head, symbol_head;  // 25/40, 16/27 or 13/30
    bool markers_comments_keep_days;
    bool relations;
};

// One signal (record 7, a word in set 0, old value format 8), one online
// set, one trigger, one address set.
std::vector<uint8_t> old_chunk(const OldLayout& l, const std::string& folder) {
    Bytes o;
    o.u32(l.magic);
    o.u16(1), o.u16(1), o.u16(1), o.u16(1);
    o.u32(1);  // selected driver: the second
    // Signal record: head, then the fields of today's record with a float factor.
    o.u32(7);
    o.u16(0x0308);
    o.text("MW10 long address", l.address_head);
    o.text("Motor current of the main drive", l.symbol_head);
    o.u32(0);      // driver ordinal
    o.u16(0x8000);  // option word
    o.u16(1), o.u16(1), o.u16(1);
    o.text("A", 10);
    o.u16(8);       // old value format 8 -> 6
    o.f32(2.5f);
    o.f32(-1.0f);
    o.u32(0), o.u32(1000), o.u32(0xFFFF);
    o.u16(1);       // position in set 0
    o.u32(0x00FF00);
    o.u16(30);      // value B
    o.u16(10);      // value A
    o.u32(1);       // bit display
    o.text("", 75);   // address 25..99
    o.text("", 110);  // symbol 40..149 (cut by the cells below for C = 1)
    // Cells start at Q - 4 + 90 = 219 of today's record, 4 bytes earlier for
    // the float factor, and 22 more for the short head.
    const size_t head_delta = 71 - (6 + l.address_head + l.symbol_head);
    const size_t cells = 219 - 4 - head_delta;
    o.b.resize(kChunkHeaderSize + cells);
    for (int row = 0; row < 15; ++row) {
        o.u8(row == 0 ? '>' : 'X');
        o.zeros(3);
        o.u32(uint32_t(500 + row)), o.u32(0), o.u16(0), o.zeros(2);
    }
    o.u32(0), o.u32(0xFFFF);  // running range
    o.text("", 90);
    o.u8(1);                  // digits
    o.u32(0), o.u32(0), o.u8(0);
    // Online set, 130 bytes.
    o.u16(1), o.u16(1);
    o.text("Alt", 50);
    o.f32(0.01f);
    o.zeros(44);
    o.u8(1), o.u8(0), o.u8(1);
    o.u32(1);
    o.u8(2), o.u8(0);
    o.u64(11), o.u64(22);
    o.u8(0), o.u16(5);
    // Trigger: flags as one byte, no parts after the lists.
    o.text("Alarm", 50);
    o.u8(3);
    o.u32(1);
    o.u64(1), o.u64(2), o.u64(3), o.u64(4);
    o.u32(1), o.u32(0);
    o.u32(0);
    o.u32(0);
    o.u32(2), o.u32(0), o.u32(0);
    // Address set with the signal.
    o.u8(1);
    o.u32(1);
    o.text("Alles", 50);
    o.u32(7);
    // Recording settings.
    o.u8(1);
    o.text(folder, 260);
    o.text("/no/such/project/folder/", 260);
    o.text(folder + "x.csv", 260);
    o.u32(0xCDCDCDCD), o.u32(0xCDCDCDCD);
    o.u32(0);
    o.u8(9);  // storage mode outside 1..3
    if (l.markers_comments_keep_days) {
        o.u32(1);  // old marker form
        o.u16(3);
        o.text("abc", 4);
        o.u32(uint32_t(-12));
        o.u32(0x89ABCDEF), o.u32(1);
        o.u16(6);
        o.text("hello", 6);
        o.u16(0);  // keep days 0 -> 1
        o.zeros(58);
        o.u16(2);
        o.u8(0xAA), o.u8(0xBB);
    }
    if (l.relations) {
        o.u16(1);
        o.u32(4);
        o.text("rel", 4);
        o.text("second", 150);
        o.text("first", 150);
        o.u32(7), o.u8(1);
        o.u32(2000), o.u8(2);
        o.u32(uint32_t(-1)), o.u8(3);
    }
    return o.b;
}

TEST(ConfigChunk, OlderLayoutsReadIntoTodaysRecord) {
    const OldLayout layouts[] = {
        {"layout B", kChunkMagicB, 25, 40, true, true},
        {"layout D", kChunkMagicD, 25, 40, true, false},
        {"layout 1", kChunkMagic1, 16, 27, false, false},
        {"layout 0", kChunkMagic0, 13, 30, false, false},
        {"unknown magic", 0x01020304, 13, 30, false, false},
    };
    const std::string folder = temp_folder("old");
    for (const OldLayout& l : layouts) {
        SCOPED_TRACE(l.name);
        Drivers d;
        Side dst(d.list(), "/opt/korvex/");
        dst.remote.enabled = 1;
        dst.remote.modem_record_length = 9;
        const std::vector<uint8_t> chunk = old_chunk(l, folder);
        std::string error;
        ASSERT_TRUE(config_chunk_read(dst.env, chunk.data(), chunk.size(), 20, &error)) << error;
        const ProjectConfigRecord& r = dst.r();
        ASSERT_EQ(1, r.signal_count);
        const AddressRecord& a = r.address_records[7];
        EXPECT_EQ(std::string("MW10 long address").substr(0, l.address_head), a.address);
        EXPECT_EQ(std::string("Motor current of the main drive").substr(0, l.symbol_head), a.symbol);
        EXPECT_EQ(&d.slot[0], a.driver);
        EXPECT_EQ(&d.slot[1], r.selected_driver);
        EXPECT_EQ(6, a.value_format);
        EXPECT_EQ(2.5, a.factor);
        EXPECT_EQ(-1.0f, a.offset);
        EXPECT_EQ(1000u, a.raw_maximum);
        EXPECT_EQ(0xFFFFu, a.value_mask);
        EXPECT_EQ(1, a.positions[0]);
        EXPECT_EQ('>', a.cells[0][0].op);
        EXPECT_EQ(500, a.cells[0][0].compare_value);
        EXPECT_EQ('X', a.cells[0][1].op);
        const bool cleared = l.address_head < 25;
        EXPECT_EQ(cleared ? 0 : 0x00FF00, a.colours[0]);
        EXPECT_EQ(cleared ? 0 : 1, a.bit_display);
        // Register rows: bottom = A, top = 2 (B + 20) - A; B takes the top.
        const int A = cleared ? 0 : 10, B = cleared ? 0 : 30;
        EXPECT_EQ(A, a.row_bottom[0]);
        EXPECT_EQ(2 * (B + 20) - A, a.row_top[0]);
        EXPECT_EQ(a.row_top[0], a.values_b[0]);
        EXPECT_EQ(1, a.display_digits);

        ASSERT_EQ(1, r.online_set_count);
        EXPECT_STREQ("Alt", r.online_sets[0].name);
        EXPECT_EQ(20, r.online_sets[0].owner_key);
        EXPECT_EQ(120, r.online_sets[0].placement_defaults[0]);
        EXPECT_EQ(22, r.online_sets[0].scroll_position);
        EXPECT_EQ(5, r.online_sets[0].view_word);
        EXPECT_EQ(2, dst.display[0]);

        ASSERT_EQ(1, r.trigger_count);
        EXPECT_STREQ("Alarm", r.triggers[0].name);
        EXPECT_EQ(3, r.triggers[0].actions.action_flags);
        EXPECT_EQ(4, r.triggers[0].actions.pre_trigger_time);
        EXPECT_EQ(std::vector<int32_t>{0}, r.triggers[0].actions.sets_on);
        EXPECT_EQ((std::vector<int32_t>{0, 0}), r.triggers[0].actions.triggers_disarm);
        ASSERT_EQ(1, r.address_set_count);
        ASSERT_EQ(1u, r.address_sets[0].members.size());
        EXPECT_EQ(&r.address_records[7], r.address_sets[0].members[0]);

        EXPECT_EQ(folder, dst.settings.signal_file_path);
        EXPECT_STREQ("/opt/korvex/Project/", dst.settings.project_path);
        EXPECT_STREQ("/opt/korvex/Project/", dst.settings.project_dialog_folder);
        EXPECT_EQ(6000000, dst.settings.file_split_interval);
        EXPECT_EQ(0xA00000, dst.settings.file_split_size);
        EXPECT_EQ(1, dst.settings.file_split_mode);

        if (l.markers_comments_keep_days) {
            ASSERT_EQ(1u, r.online_sets[0].markers.size());
            const SignalMarker& m = r.online_sets[0].markers[0];
            EXPECT_EQ("abc", m.text);
            EXPECT_EQ(-12, m.point_y);
            EXPECT_EQ(int64_t(0x189ABCDEFLL), m.point_time);
            EXPECT_EQ(m.point_time, m.note_time);
            EXPECT_EQ(0, m.popup_width);
            EXPECT_STREQ("hello", a.comment);
            EXPECT_EQ(1, dst.settings.keep_days);
            EXPECT_EQ((std::vector<uint8_t>{0xAA, 0xBB}), dst.remote.modem_record);
        } else {
            EXPECT_TRUE(r.online_sets[0].markers.empty());
            EXPECT_EQ(nullptr, a.comment);
            EXPECT_EQ(0, dst.remote.enabled);
            EXPECT_EQ(0, dst.remote.modem_record_length);
        }
        if (l.relations) {
            ASSERT_EQ(1u, dst.store.relations.size());
            EXPECT_EQ("rel", dst.store.relation_text);
            EXPECT_EQ(&r.address_records[7], dst.store.relations[0].records[0]);
            EXPECT_EQ(nullptr, dst.store.relations[0].records[1]);
            EXPECT_EQ(nullptr, dst.store.relations[0].records[2]);
        } else {
            EXPECT_TRUE(dst.store.relations.empty());
        }
    }
}

// ---- placement ---------------------------------------------------------------------

TEST(ConfigChunk, ProjectSetsGoAfterTheSetsOfAnOpenFile) {
    Drivers d;
    const std::string folder = temp_folder("place");
    Side src(d.list());
    const std::vector<uint8_t> chunk = rich_chunk(src, folder);

    Side dst(d.list());
    ProjectConfigRecord& r = dst.r();
    for (int s = 0; s < 2; ++s) {
        r.online_sets[size_t(s)].owner_key = 3;
        r.online_sets[size_t(s)].flags_word = 2;
    }
    r.online_sets[2].owner_key = -1;
    r.online_sets[2].flags_word = 1;
    dst.store.highest_loaded_online_set = 3;
    ASSERT_TRUE(config_chunk_read(dst.env, chunk.data(), chunk.size(), 20));
    EXPECT_EQ(3, r.online_sets[0].owner_key);
    EXPECT_EQ(3, r.online_sets[1].owner_key);
    for (int s = 2; s < 5; ++s) EXPECT_EQ(20, r.online_sets[size_t(s)].owner_key) << s;
    expect_same_configuration(src.r(), r, 2);
    EXPECT_EQ(5, dst.store.highest_loaded_online_set);
}

// A chunk of `names.size()` sets, each named so, its time base and the
// project's flags a recording carries from its day.
std::vector<uint8_t> sets_chunk(const std::vector<const char*>& names, float time_scale) {
    Drivers d;
    Side src(d.list());
    ProjectConfigRecord& r = src.r();
    for (size_t i = 0; i < names.size(); ++i) {
        OnlineSet& set = r.online_sets[i];
        std::snprintf(set.name, sizeof set.name, "%s", names[i]);
        set.time_scale = time_scale;
        set.set_flags = 3;
        set.flags_word = 2;
    }
    r.online_set_count = int16_t(names.size());
    return config_chunk_write(src.env, -1);
}

// The project's first set, "Default Onlinefenster", shown during the last
// recording, held by `owner` with its window as `flags_word` says.
OnlineSet& projects_window(ProjectConfigRecord& r, int owner, int16_t flags_word) {
    OnlineSet& project = r.online_sets[0];
    std::snprintf(project.name, sizeof project.name, "Default Onlinefenster");
    project.owner_key = owner;
    project.set_flags = 3;
    project.in_use = 1;
    project.flags_word = flags_word;
    return project;
}

// A compare window shows file 5 over file 3: its set is 5's, and 3's only
// while 3 has no set of its own.
TEST(ConfigChunk, AComparedFileKeepsItsOwnSets) {
    Drivers d;
    Side dst(d.list());
    ProjectConfigRecord& r = dst.r();
    r.online_set_count = 3;
    r.online_sets[0].owner_key = 3;  // the file's own window
    r.online_sets[1].owner_key = 5;  // the compare window
    r.online_sets[1].second_key = 3;
    r.online_sets[1].second_key_enabled = 1;
    r.online_sets[2].owner_key = 3;  // the file's second window
    EXPECT_EQ(chunk_online_sets_for_slot(r, 3), (std::vector<int>{0, 2}));
    EXPECT_EQ(chunk_online_sets_for_slot(r, 5), std::vector<int>{1});
    r.online_sets[0].owner_key = r.online_sets[2].owner_key = -1;
    r.online_set_count = 1;
    EXPECT_EQ(chunk_online_sets_for_slot(r, 3), std::vector<int>{1}) << "a file shown only under another";
}

// The project's set shows its recording; another file and the project come
// and go. The project's set keeps its name and shown flag, takes each one's
// view of the data, and is the only set the project's chunk takes; a file
// shown beside it gets a set of its own, which its close frees for the
// project's next set.
TEST(ConfigChunk, ShownFilesLeaveTheProjectItsOwnSets) {
    Drivers d;
    Side dst(d.list());
    ProjectConfigRecord& r = dst.r();
    OnlineSet& project = projects_window(r, 20, 2);
    project.time_scale = 0.05f;
    r.online_set_count = 1;
    const auto project_sets = [&] { return chunk_online_sets_for_slot(r, 20); };

    const std::vector<uint8_t> recording = sets_chunk({"Default Onlineset"}, 0.5f);
    ASSERT_TRUE(config_chunk_read(dst.env, recording.data(), recording.size(), 0));
    EXPECT_STREQ(project.name, "Default Onlinefenster");
    EXPECT_EQ(project.owner_key, 0);
    EXPECT_EQ(project.flags_word, 2);
    EXPECT_FLOAT_EQ(project.time_scale, 0.5f) << "the recording's own view";
    EXPECT_EQ(project_sets(), std::vector<int>{0});

    const std::vector<uint8_t> other = sets_chunk({"Anderer Satz"}, 0.25f);
    ASSERT_TRUE(config_chunk_read(dst.env, other.data(), other.size(), 1));
    EXPECT_STREQ(project.name, "Default Onlinefenster") << "another file's read renamed the project's set";
    EXPECT_EQ(r.online_sets[1].owner_key, 1);
    EXPECT_STREQ(r.online_sets[1].name, "Anderer Satz");
    EXPECT_TRUE(r.online_sets[1].file_placed);

    const std::vector<uint8_t> own = sets_chunk({"Default Onlinefenster"}, 0.05f);
    r.online_set_count = 1;
    ASSERT_TRUE(config_chunk_read(dst.env, own.data(), own.size(), 20));
    EXPECT_EQ(project.owner_key, 20);
    EXPECT_FLOAT_EQ(project.time_scale, 0.05f);
    EXPECT_STREQ(r.online_sets[1].name, "Anderer Satz") << "the project read into a file's set";
    EXPECT_EQ(project_sets(), std::vector<int>{0});
    const std::vector<uint8_t> written = config_chunk_write(dst.env, 20);
    Side back(d.list());
    ASSERT_TRUE(config_chunk_read(back.env, written.data(), written.size(), 20));
    EXPECT_EQ(back.r().online_set_count, 1) << "the project's chunk holds another set than its own";
    EXPECT_STREQ(back.r().online_sets[0].name, "Default Onlinefenster");
    EXPECT_FLOAT_EQ(back.r().online_sets[0].time_scale, 0.05f);

    ProjectConfigRecord::release_file_set(r.online_sets[1]);
    const std::vector<uint8_t> two = sets_chunk({"Default Onlinefenster", "Onlinefenster 2"}, 0.05f);
    ASSERT_TRUE(config_chunk_read(dst.env, two.data(), two.size(), 20));
    EXPECT_STREQ(r.online_sets[1].name, "Onlinefenster 2");
    EXPECT_FALSE(r.online_sets[1].file_placed);
    EXPECT_EQ(project_sets(), (std::vector<int>{0, 1}));
}

// The project's recording opened again after its close, while three tables
// the user imported hold the sets past the project's closed one and the
// count of loaded sets lags behind them: the recording gets a free set and
// each table keeps its own.
TEST(ConfigChunk, AFileOpenedPastTheLoadedSetsTakesNoSetAnotherFileHolds) {
    Drivers d;
    Side dst(d.list());
    ProjectConfigRecord& r = dst.r();
    OnlineSet& project = projects_window(r, -1, 1);
    for (int t = 1; t <= 3; ++t) {
        OnlineSet& table = r.online_sets[size_t(t)];
        std::snprintf(table.name, sizeof table.name, "Tabelle %d", t);
        table.owner_key = t;
        table.flags_word = 2;
        table.file_placed = 1;
    }
    dst.store.highest_loaded_online_set = 3;
    const std::vector<uint8_t> recording = sets_chunk({"Default Onlinefenster"}, 0.5f);
    ASSERT_TRUE(config_chunk_read(dst.env, recording.data(), recording.size(), 0));
    for (int t = 1; t <= 3; ++t) {
        EXPECT_EQ(r.online_sets[size_t(t)].owner_key, t) << "table " << t;
        EXPECT_STREQ(r.online_sets[size_t(t)].name, ("Tabelle " + std::to_string(t)).c_str());
    }
    EXPECT_EQ(project.owner_key, -1);
    EXPECT_EQ(r.online_sets[4].owner_key, 0);
    EXPECT_STREQ(r.online_sets[4].name, "Default Onlinefenster");
}

// ---- damaged chunks ----------------------------------------------------------------

TEST(ConfigChunk, DamagedChunksAreRefusedAndChangeNothing) {
    Drivers d;
    const std::string folder = temp_folder("bad");
    Side src(d.list());
    const std::vector<uint8_t> good = rich_chunk(src, folder);

    Side dst(d.list());
    fill_project(dst.r(), &dst.store, &d.slot[0], &d.slot[1]);
    const std::unique_ptr<ProjectConfigRecord> before = std::make_unique<ProjectConfigRecord>(dst.r());

    const auto refused = [&](const std::vector<uint8_t>& bytes, const char* what) {
        std::string error;
        EXPECT_FALSE(config_chunk_read(dst.env, bytes.data(), bytes.size(), 20, &error)) << what;
        EXPECT_NE(std::string::npos, error.find("configuration chunk")) << what << ": " << error;
        return error;
    };
    // Cut anywhere before the end of its content.
    for (size_t cut = 0; cut < good.size(); cut += cut < 64 ? 1 : 211)
        refused(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), "truncated");
    refused(std::vector<uint8_t>(good.begin(), good.end() - 1), "last byte missing");

    const size_t rec = kChunkHeaderSize;
    const size_t rec_size = chunk_signal_record_size(3, 2);
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"signal count 1001", 4, {0xE9, 0x03}, "signal count"},
        {"online-set count 51", 8, {51, 0}, "online-set count"},
        {"trigger count 16", 10, {16, 0}, "trigger count"},
        {"negative address-set count", 6, {0xFF, 0xFF}, "address-set count"},
        {"record index 1000", rec, {0xE8, 0x03, 0, 0}, "names record 1000"},
        {"record index repeated", rec + rec_size, {0, 0, 0, 0}, "repeats record 0"},
        {"driver beyond the loaded ones", rec + 71, {2, 0, 0, 0}, "driver 2"},
        {"free record", rec + 77, {0, 0}, "not in use"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
        const std::string error = refused(bad, c.what);
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.what << ": " << error;
    }
    // A huge list count inside the first trigger entry.
    {
        const size_t trig = rec + 3 * rec_size + 3 * kChunkOnlineSetSize + 50 + 2 + 4 + 32;
        std::vector<uint8_t> bad = good;
        ASSERT_EQ(2, sf_get_i32(bad.data() + trig));  // sets on {0, 1}
        sf_put_i32(bad.data() + trig, 0x7FFFFFFF);
        refused(bad, "list count");
    }
    expect_same_configuration(*before, dst.r());
    EXPECT_EQ(0, dst.computed.Count());
}

// ---- checking without reading ----------------------------------------------------

// The chunk with the compiled length of its first stored computed signal
// beyond what an entry holds; the rest of the chunk stays sound.
std::vector<uint8_t> with_damaged_computed_signal(std::vector<uint8_t> chunk, const char* name) {
    const std::string key(name, std::strlen(name) + 1);
    const auto at = std::search(chunk.begin(), chunk.end(), key.begin(), key.end());
    EXPECT_NE(at, chunk.end());
    if (at == chunk.end()) return chunk;
    const size_t entry = size_t(at - chunk.begin());
    EXPECT_EQ(int32_t(kPseudoSignalRecordSize), sf_get_i32(chunk.data() + entry - 4));
    sf_put_u16(chunk.data() + entry + 400, uint16_t(kFormulaCompiledSize + 1));  // the compiled length
    return chunk;
}

TEST(ConfigChunk, CheckAnswersAsTheReadWouldAndChangesNothing) {
    Drivers d;
    const std::string folder = temp_folder("check");
    Side src(d.list());
    const std::vector<uint8_t> good = rich_chunk(src, folder);
    std::vector<uint8_t> bad_index = good;
    sf_put_i32(bad_index.data() + kChunkHeaderSize, 1000);
    const std::vector<uint8_t> bad_computed = with_damaged_computed_signal(good, "Trig 2");

    const struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool with_computed;  // without a table the stored computed signals go untried
        bool taken;
        const char* message;
    } cases[] = {
        {"sound", good, true, true, ""},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), true, false, "ends inside"},
        {"record index 1000", bad_index, true, false, "names record 1000"},
        {"damaged computed signal", bad_computed, true, false, "damaged computed signals"},
        {"damaged computed signal, no table", bad_computed, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Side dst(d.list());
        fill_project(dst.r(), &dst.store, &d.slot[0], &d.slot[1]);
        if (!c.with_computed) dst.env.computed = nullptr;
        const std::unique_ptr<ProjectConfigRecord> before = std::make_unique<ProjectConfigRecord>(dst.r());

        std::string checked;
        EXPECT_EQ(c.taken, config_chunk_check(dst.env, c.bytes.data(), c.bytes.size(), 20, &checked)) << checked;
        EXPECT_NE(std::string::npos, checked.find(c.message)) << checked;
        expect_same_configuration(*before, dst.r());
        EXPECT_EQ(0, dst.computed.Count());
        EXPECT_EQ(1u, dst.store.relations.size());
        EXPECT_STREQ("", dst.settings.signal_file_path);
        EXPECT_TRUE(dst.remote.modem_record.empty());
        EXPECT_EQ(0, dst.display[0]);
        EXPECT_EQ(0, d.slot[0].signal_count);
        EXPECT_EQ(0, d.slot[1].signal_count);

        std::string read;
        EXPECT_EQ(c.taken, config_chunk_read(dst.env, c.bytes.data(), c.bytes.size(), 20, &read));
        EXPECT_EQ(checked, read);
        d.slot[0].signal_count = d.slot[1].signal_count = 0;
    }
}

// Every part of two records that a read sets or keeps, in use or not.
void expect_same_whole_record(const ProjectConfigRecord& a, const ProjectConfigRecord& b) {
    expect_same_configuration(a, b);
    for (int i = 0; i < kMaxSignals; ++i) {
        const AddressRecord& x = a.address_records[size_t(i)];
        const AddressRecord& y = b.address_records[size_t(i)];
        const bool same = x.reference_count == y.reference_count && x.type == y.type &&
                          std::memcmp(x.address, y.address, sizeof x.address) == 0 &&
                          std::memcmp(x.symbol, y.symbol, sizeof x.symbol) == 0 &&
                          std::memcmp(x.cells, y.cells, sizeof x.cells) == 0 &&
                          std::string(x.comment ? x.comment : "") == std::string(y.comment ? y.comment : "");
        ASSERT_TRUE(same) << "record " << i;
    }
    for (int s = 0; s < kMaxOnlineSets; ++s) {
        const OnlineSet& x = a.online_sets[size_t(s)];
        const OnlineSet& y = b.online_sets[size_t(s)];
        SCOPED_TRACE("online set " + std::to_string(s));
        EXPECT_STREQ(x.name, y.name);
        EXPECT_EQ(x.owner_key, y.owner_key);
        EXPECT_EQ(x.flags_word, y.flags_word);
        EXPECT_EQ(x.markers.size(), y.markers.size());
        EXPECT_EQ(x.measurements.size(), y.measurements.size());
    }
    for (int t = 0; t < kMaxTriggers; ++t) {
        const TriggerConfig& x = a.triggers[size_t(t)];
        const TriggerConfig& y = b.triggers[size_t(t)];
        SCOPED_TRACE("trigger " + std::to_string(t));
        EXPECT_STREQ(x.name, y.name);
        EXPECT_STREQ(x.comment, y.comment);
        EXPECT_EQ(x.actions.sets_on, y.actions.sets_on);
        EXPECT_EQ(x.actions.email_text, y.actions.email_text);
    }
    for (int s = 0; s < kMaxAddressSets; ++s) {
        EXPECT_STREQ(a.address_sets[size_t(s)].name, b.address_sets[size_t(s)].name) << "address set " << s;
        EXPECT_EQ(a.address_sets[size_t(s)].members.size(), b.address_sets[size_t(s)].members.size()) << s;
    }
}

// A thread's reads share their staging memory; what one reads must not
// depend on the reads before it.
TEST(ConfigChunk, ReadAfterOtherReadsGivesWhatAFirstReadGives) {
    Drivers d;
    const std::string folder = temp_folder("series");
    Side src(d.list());
    const std::vector<uint8_t> rich = rich_chunk(src, folder);
    const std::vector<uint8_t> rich_cut(rich.begin(), rich.end() - 1);
    Side plain_src(d.list());
    plain_src.r().online_sets[0].set_flags = 1;  // the project's set, written again for slot 20
    const std::vector<uint8_t> plain = config_chunk_write(plain_src.env, 20);

    // Reads taken and refused, in the checks as well, before the one compared.
    Side earlier(d.list());
    ASSERT_TRUE(config_chunk_read(earlier.env, rich.data(), rich.size(), 20));
    ASSERT_FALSE(config_chunk_read(earlier.env, rich_cut.data(), rich_cut.size(), 20));
    ASSERT_TRUE(config_chunk_check(earlier.env, rich.data(), rich.size(), 3));
    Side after(d.list());
    ASSERT_TRUE(config_chunk_read(after.env, plain.data(), plain.size(), 20));

    // A new thread stages into memory of its own.
    Side first(d.list());
    bool taken = false;
    std::thread([&] { taken = config_chunk_read(first.env, plain.data(), plain.size(), 20); }).join();
    ASSERT_TRUE(taken);
    expect_same_whole_record(first.r(), after.r());
    EXPECT_EQ(config_chunk_write(first.env, 20), config_chunk_write(after.env, 20));
}

}  // namespace
