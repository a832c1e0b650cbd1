#include "core/config/project_config.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/acquisition/acq_locks.h"
#include "core/config/program_settings.h"
#include "platform/message_box.h"
#include "platform/registry.h"

using namespace korvex::core;

namespace {

// ---- a driver slot without a module: address syntax "MW<n>", "MB<n>" and
// the bit address "M<n>.<b>", which the check turns into its byte ------------

int g_cycle_status = 255;
int g_capacity = 0;

std::string without_blanks(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != ' ') out += *p;
    return out;
}

void set_address(AddressRecord* r, const std::string& text) {
    std::memset(r->address, 0, sizeof r->address);
    std::memcpy(r->address, text.data(), std::min(text.size(), sizeof r->address - 1));
}

int fake_adr_check(AddressRecord* r, int) {
    const std::string a = without_blanks(r->address);
    if (a.rfind("MW", 0) == 0 && a.size() > 2) {
        r->type = 0x300 | kAddrTypeWord;
    } else if (a.rfind("MB", 0) == 0 && a.size() > 2) {
        r->type = 0x300 | kAddrTypeByte;
    } else if (a.size() > 3 && a[0] == 'M' && a.find('.') != std::string::npos) {
        const size_t dot = a.find('.');
        set_address(r, "MB" + a.substr(1, dot - 1));
        r->type = 0x300 | kAddrTypeByte;
        return std::stoi(a.substr(dot + 1)) + 1;
    } else {
        return -1;
    }
    set_address(r, a);
    return 0;
}
int fake_adr_compare(AddressRecord* a, AddressRecord* b) {
    const int c = std::strcmp(a->address, b->address);
    return (c > 0) - (c < 0);
}
int fake_adr_split(AddressRecord* r) { return (r->type & kAddrTypeByte) ? 8 : 0; }
int fake_adr_get_split(AddressRecord* r, int bit, AddressRecord* out) {
    set_address(out, "M" + std::string(r->address + 2) + "." + std::to_string(bit));
    out->type = 0x300 | kAddrTypeBit;
    return 0;
}
int fake_default_format(const uint16_t*) { return 7; }
int fake_cycle_status() { return g_cycle_status; }
int fake_count_query(int, int) { return g_capacity; }
int fake_size_add(AddressRecord*) { return 0; }

struct SymbolRow {
    char address[100];
    char symbol[150];
    char comment[150];
    uint16_t area_class;
};
SymbolRow g_symbols[] = {
    {"MW 4", "Pump speed", "speed of the pump", 0x300},
    {"MB1", "Motor", "motor bits", 0x300},
    {"M 1.3", "Valve", "valve open", 0x300},
    {"", "", "", 0},
};

SoftDriverSlot make_driver(const char* name, int ordinal) {
    SoftDriverSlot s{};
    s.hmodule = &s;
    std::strcpy(s.name, name);
    s.ordinal = ordinal;
    s.adr_check = fake_adr_check;
    s.adr_compare = fake_adr_compare;
    s.adr_split = fake_adr_split;
    s.adr_get_split = fake_adr_get_split;
    s.adr_get_default_format = fake_default_format;
    s.get_cycle_status = fake_cycle_status;
    s.addr_count_query = fake_count_query;
    s.addr_query_size_add = fake_size_add;
    s.symbol_table = reinterpret_cast<SymbolEntry*>(g_symbols);
    return s;
}

// Plays the packet consumer of a running recording: binds the live records
// to a channel and writes current values, as the consumer does under the
// values lock.
class RecordingStandIn {
public:
    explicit RecordingStandIn(ProjectConfigRecord& live) : live_(live) {
        g_recording_state = 1;
        std::lock_guard lock(g_acq_values_lock);
        live_.for_each_used([](int i, AddressRecord& r) {
            r.flags |= kAddrFlagHandedToDriver;
            r.channel = 33;
            r.data_type = 2;
            r.table_index = i;
            r.current_raw = 1000 + uint32_t(i);
        });
    }
    ~RecordingStandIn() { g_recording_state = kStateIdle; }
    void deliver(int index, uint32_t raw) {
        std::lock_guard lock(g_acq_values_lock);
        live_.address_records[size_t(index)].current_raw = raw;
    }

private:
    ProjectConfigRecord& live_;
};

class ProjectConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_cycle_status = 255;
        g_capacity = 0;
        g_recording_state = kStateIdle;
        g_signal_bin_default = 15;
        g_signal_reg_default = 100;
        ProjectConfigRecord& live = *store_.live();
        live.address_set_count = 2;
        live.address_sets[0].flags = AddressSet::kActive;
        std::strcpy(live.address_sets[0].name, "Main");
        live.address_sets[1].linked_online_set = -1;
        live.selected_driver = &driver_;
        store_.hooks().mark_modified = [this] { ++modified_marks_; };
        platform::set_message_box_hook([this](const std::string& text, const std::string&, int, int) {
            messages_.push_back(text);
            return 1;
        });
    }
    void TearDown() override {
        platform::set_message_box_hook(nullptr);
        g_recording_state = kStateIdle;
    }

public:
    // Adds through AddSignal on the edited record.
    int add(const char* address, const char* symbol = "", const char* comment = nullptr, bool keep = false) {
        AddressRecord rec{};
        set_address(&rec, address);
        std::strcpy(rec.symbol, symbol);
        address_set_comment(rec, comment);
        const int result = store_.AddSignal(&rec, 0, keep);
        address_free_comment(rec);
        return result;
    }
    AddressRecord* find(ProjectConfigRecord& r, const char* address) {
        AddressRecord* found = nullptr;
        r.for_each_used([&](int, AddressRecord& rec) {
            if (!found && std::strcmp(rec.address, address) == 0) found = &rec;
        });
        return found;
    }
    AddressRecord* edited(const char* address) { return find(*store_.edited(), address); }
    AddressRecord* live(const char* address) { return find(*store_.live(), address); }

    SoftDriverSlot driver_ = make_driver("Fake PLC", 0);
    SoftDriverSlot other_driver_ = make_driver("Other PLC", 1);
    CProjectConfig store_;
    int modified_marks_ = 0;
    std::vector<std::string> messages_;
};

bool same_record(const AddressRecord& a, const AddressRecord& b) {
    AddressRecord x = a, y = b;
    x.comment = y.comment = nullptr;
    const bool comments = std::strcmp(a.comment ? a.comment : "", b.comment ? b.comment : "") == 0;
    return comments && std::memcmp(&x, &y, sizeof x) == 0;
}

TEST_F(ProjectConfigTest, CancelledEditLeavesTheLiveRecordUntouched) {
    ASSERT_EQ(add("MW4"), kSignalAdded);
    ASSERT_EQ(add("MW6"), kSignalAdded);
    store_.live()->trigger_count = 2;
    store_.live()->triggers[1].on_delay = 500;
    const ProjectConfigRecord before(*store_.live());

    ASSERT_EQ(store_.BeginEdit(), 1);
    ASSERT_NE(store_.working(), nullptr);
    EXPECT_EQ(add("MW8"), kSignalAdded);
    edited("MW4")->factor = 9.0;
    address_set_comment(*edited("MW4"), "changed in the copy");
    AddressRecord probe = *edited("MW6");
    probe.comment = nullptr;
    EXPECT_EQ(store_.RemoveSignal(&probe), 1);
    store_.DeleteTrigger(0);
    EXPECT_EQ(store_.live()->signal_count, 2) << "the pages change only the copy";
    EXPECT_EQ(store_.EndEdit(false), 1);

    EXPECT_EQ(store_.working(), nullptr);
    const ProjectConfigRecord& after = *store_.live();
    EXPECT_EQ(after.signal_count, before.signal_count);
    EXPECT_EQ(after.trigger_count, 2);
    EXPECT_EQ(after.triggers[1].on_delay, 500);
    for (int i = 0; i < kMaxSignals; ++i)
        ASSERT_TRUE(same_record(after.address_records[i], before.address_records[i])) << "record " << i;
    ASSERT_EQ(after.address_sets[0].members.size(), before.address_sets[0].members.size());
    for (size_t m = 0; m < after.address_sets[0].members.size(); ++m)
        EXPECT_EQ(after.index_of(after.address_sets[0].members[m]), before.index_of(before.address_sets[0].members[m]));
    EXPECT_FALSE(store_.LastCommitChanged());
    EXPECT_EQ(modified_marks_, 0);
}

// While a recording runs, a commit must not change what the drivers scan and
// the consumer decodes for signals the user did not edit.
TEST_F(ProjectConfigTest, CommitDuringRecordingKeepsUneditedAddressFields) {
    ASSERT_EQ(add("MW4"), kSignalAdded);
    ASSERT_EQ(add("MW6"), kSignalAdded);
    live("MW4")->cells[0][0].op = kTriggerOpAbove;
    const int index_a = store_.live()->index_of(live("MW4"));
    RecordingStandIn recording(*store_.live());

    ASSERT_EQ(store_.BeginEdit(), 1);
    AddressRecord* a = edited("MW4");
    a->factor = 2.5;
    std::strcpy(a->unit, "bar");
    a->option_word |= kAddrOptionFixedRange;
    a->raw_minimum = 10;
    a->raw_maximum = 20;
    a->type |= kAddrTypeSigned;
    // Not marked edited: none of these may reach the live record.
    set_address(a, "MW99");
    std::strcpy(a->symbol, "renamed");
    a->cells[0][0].op = kTriggerOpUnused;
    a->use_counter = 7;
    a->driver = &other_driver_;
    // An edited signal and a new one are taken whole.
    store_.MoveSignalToDriver(edited("MW6"), &driver_, &other_driver_);
    ASSERT_EQ(add("MW10"), kSignalAdded);
    recording.deliver(index_a, 4242);  // the consumer goes on meanwhile
    ASSERT_EQ(store_.EndEdit(true), 1);

    const AddressRecord& l = store_.live()->address_records[size_t(index_a)];
    EXPECT_STREQ(l.address, "MW4");
    EXPECT_STREQ(l.symbol, "Pump speed");
    EXPECT_EQ(l.driver, &driver_);
    EXPECT_EQ(l.use_counter, 1);
    EXPECT_EQ(l.cells[0][0].op, kTriggerOpAbove);
    EXPECT_EQ(l.channel, 33);
    EXPECT_EQ(l.table_index, index_a);
    EXPECT_EQ(l.current_raw, 4242u);
    EXPECT_TRUE(l.flags & kAddrFlagHandedToDriver);
    EXPECT_EQ(l.factor, 2.5);
    EXPECT_STREQ(l.unit, "bar");
    EXPECT_TRUE(l.type & kAddrTypeSigned);
    EXPECT_EQ(l.running_minimum, 10u);
    EXPECT_EQ(l.running_maximum, 20u);

    ASSERT_NE(live("MW6"), nullptr);
    EXPECT_EQ(live("MW6")->driver, &other_driver_);
    EXPECT_FALSE(live("MW6")->flags & kAddrFlagEdited);
    EXPECT_NE(live("MW10"), nullptr);
    EXPECT_EQ(store_.live()->signal_count, 3);
    EXPECT_TRUE(store_.LastCommitChanged());
}

TEST_F(ProjectConfigTest, CommitWhileIdleTakesTheWholeRecord) {
    ASSERT_EQ(add("MW4"), kSignalAdded);
    ASSERT_EQ(store_.BeginEdit(), 1);
    set_address(edited("MW4"), "MW5");
    ASSERT_EQ(store_.EndEdit(true), 1);
    EXPECT_NE(live("MW5"), nullptr);
    EXPECT_EQ(live("MW4"), nullptr);
}

TEST_F(ProjectConfigTest, CommitReportsWhetherAnythingChanged) {
    struct Case {
        const char* what;
        void (*edit)(ProjectConfigTest&, ProjectConfigRecord&);
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [](ProjectConfigTest&, ProjectConfigRecord&) {}, false},
        {"scaling factor", [](ProjectConfigTest& t, ProjectConfigRecord&) { t.edited("MW4")->factor = 3.0; }, true},
        {"comment", [](ProjectConfigTest& t, ProjectConfigRecord&) { address_set_comment(*t.edited("MW4"), "new"); },
         true},
        {"trigger delay", [](ProjectConfigTest&, ProjectConfigRecord& r) { r.triggers[0].on_delay = 10; }, true},
        {"online-set name", [](ProjectConfigTest&, ProjectConfigRecord& r) { r.online_sets[0].name[0] = 'X'; }, true},
        {"address-set name", [](ProjectConfigTest&, ProjectConfigRecord& r) { r.address_sets[0].name[0] = 'X'; },
         true},
        {"removed signal",
         [](ProjectConfigTest& t, ProjectConfigRecord&) {
             AddressRecord probe = *t.edited("MW4");
             probe.comment = nullptr;
             t.store_.RemoveSignal(&probe);
         },
         true},
    };
    ASSERT_EQ(add("MW4"), kSignalAdded);
    store_.live()->trigger_count = 1;
    for (const Case& c : cases) {
        const int marks = modified_marks_;
        ASSERT_EQ(store_.BeginEdit(), 1);
        c.edit(*this, *store_.working());
        store_.EndEdit(true);
        EXPECT_EQ(store_.LastCommitChanged(), c.changed) << c.what;
        EXPECT_EQ(modified_marks_ - marks, c.changed ? 1 : 0) << c.what;
    }
}

TEST_F(ProjectConfigTest, AddSignalResults) {
    EXPECT_EQ(add("XY1"), kErrAddressInvalid);
    EXPECT_EQ(add("", "", "no such comment"), kErrAddressInvalid);
    EXPECT_EQ(add("", "No such symbol"), kErrAddressInvalid);

    // By symbol: the table gives the address, the address its texts.
    ASSERT_EQ(add("", "Pump speed"), kSignalAdded);
    AddressRecord* pump = live("MW4");
    ASSERT_NE(pump, nullptr);
    EXPECT_STREQ(pump->symbol, "Pump speed");
    EXPECT_STREQ(pump->comment, "speed of the pump");
    EXPECT_EQ(pump->value_format, 7);
    EXPECT_EQ(pump->raw_maximum, 65535u);
    EXPECT_EQ(pump->cells[14][14].op, kTriggerOpUnused);
    EXPECT_EQ(pump->use_counter, 1) << "set 0 is active";
    EXPECT_EQ(pump->positions[0], 1) << "placed in the linked online set";

    EXPECT_EQ(add("MW 4"), kErrAlreadyInSet);
    EXPECT_EQ(store_.live()->signal_count, 1);

    // Unknown addresses get the address text as symbol and no comment.
    ASSERT_EQ(add("MW8", "given", "given comment"), kSignalAdded);
    EXPECT_STREQ(live("MW8")->symbol, "MW8");
    EXPECT_EQ(live("MW8")->comment, nullptr);

    // 1000 signals: refused before the address is looked at.
    const int16_t count = store_.live()->signal_count;
    store_.live()->signal_count = kMaxSignals;
    EXPECT_EQ(add("garbage"), kErrTooManySignals);
    store_.live()->signal_count = count;
}

TEST_F(ProjectConfigTest, BitAddressAddsItsByteAndGivesTheTextsToTheBit) {
    ASSERT_EQ(add("M1.3", "My valve", "my comment", true), kSignalAdded);
    EXPECT_EQ(store_.live()->signal_count, 9);
    AddressRecord* byte = live("MB1");
    ASSERT_NE(byte, nullptr);
    EXPECT_STREQ(byte->symbol, "Motor");
    EXPECT_EQ(byte->positions[0], 0) << "the bit takes the byte's place";
    AddressRecord* bit = live("M1.3");
    ASSERT_NE(bit, nullptr);
    EXPECT_STREQ(bit->symbol, "My valve");
    EXPECT_STREQ(bit->comment, "my comment");
    EXPECT_EQ(bit->positions[0], 1);
    EXPECT_EQ(bit->raw_maximum, 1u);
    EXPECT_STREQ(live("M1.0")->symbol, "M1.0");

    // The byte again: already there, its parts are still processed.
    EXPECT_EQ(add("MB1"), kErrAlreadyInSet);
    EXPECT_EQ(store_.live()->signal_count, 9);
}

TEST_F(ProjectConfigTest, DriverThatCannotTakeMoreRefusesTheSignal) {
    g_capacity = -1;
    EXPECT_EQ(add("MW4"), kErrDriverFull);
    EXPECT_EQ(store_.live()->signal_count, 0);
    EXPECT_TRUE(store_.live()->address_sets[0].members.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("4020010B"), std::string::npos) << messages_[0];

    g_capacity = 1;  // a warning only
    EXPECT_EQ(add("MW4"), kSignalAdded);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_NE(messages_[1].find("00810107"), std::string::npos) << messages_[1];
}

TEST_F(ProjectConfigTest, RemoveSignalLowersReferencesAndFreesTheLastOne) {
    ASSERT_EQ(add("MW4"), kSignalAdded);
    ProjectConfigRecord& r = *store_.live();
    r.current_address_set = 1;
    ASSERT_EQ(add("MW4"), kSignalAdded);
    AddressRecord* rec = live("MW4");
    EXPECT_EQ(rec->reference_count, 2);
    EXPECT_EQ(r.signal_count, 1);

    AddressRecord probe = *rec;
    probe.comment = nullptr;
    EXPECT_EQ(store_.RemoveSignal(&probe), 1);
    EXPECT_EQ(rec->reference_count, 1);
    EXPECT_TRUE(r.address_sets[1].members.empty());
    EXPECT_EQ(r.signal_count, 1);
    EXPECT_EQ(store_.RemoveSignal(&probe), kErrAddressInvalid) << "no longer a member of set 1";

    r.current_address_set = 0;
    EXPECT_EQ(store_.RemoveSignal(&probe), 1);
    EXPECT_EQ(r.signal_count, 0);
    EXPECT_EQ(rec->driver, nullptr);
    EXPECT_EQ(rec->comment, nullptr);
    EXPECT_EQ(rec->positions[0], 0);
    EXPECT_EQ(r.online_sets[0].member_count, 0);
    EXPECT_EQ(store_.FindSignal(&probe), -1);
}

TEST_F(ProjectConfigTest, MembersAreSortedByDriverOrderThenAddress) {
    ASSERT_EQ(add("MW8"), kSignalAdded);
    store_.live()->selected_driver = &other_driver_;
    ASSERT_EQ(add("MW4"), kSignalAdded);
    store_.live()->selected_driver = &driver_;
    ASSERT_EQ(add("MW2"), kSignalAdded);
    ASSERT_EQ(add("MW9"), kSignalAdded);
    std::vector<std::string> order;
    for (const AddressRecord* m : store_.live()->address_sets[0].members)
        order.push_back(std::string(m->driver->name) + ":" + m->address);
    EXPECT_EQ(order, (std::vector<std::string>{"Fake PLC:MW2", "Fake PLC:MW8", "Fake PLC:MW9", "Other PLC:MW4"}));
    EXPECT_EQ(store_.live()->address_sets[0].member_count, 4);
}

TEST_F(ProjectConfigTest, InsertFindsTheRecordOfTheSignalsOwnDriver) {
    ASSERT_EQ(add("MW4"), kSignalAdded);
    store_.live()->selected_driver = &other_driver_;
    store_.live()->current_address_set = 1;
    AddressRecord rec = *live("MW4");
    rec.comment = nullptr;
    EXPECT_EQ(store_.InsertSignal(&rec, false), kSignalAdded);
    EXPECT_EQ(store_.live()->signal_count, 1) << "the existing record joins set 1";
    EXPECT_EQ(live("MW4")->reference_count, 2);
    rec.driver = nullptr;
    EXPECT_EQ(store_.InsertSignal(&rec, false), kErrAddressInvalid);
}

TEST_F(ProjectConfigTest, RemovingAByteRemovesItsBitsAndDeletingASetItsSignals) {
    ASSERT_EQ(add("M1.3"), kSignalAdded);
    AddressRecord probe = *live("MB1");
    probe.comment = nullptr;
    EXPECT_EQ(store_.RemoveSignalWithParts(&probe), 1);
    EXPECT_EQ(store_.live()->signal_count, 0);
    EXPECT_TRUE(store_.live()->address_sets[0].members.empty());

    ASSERT_EQ(add("MW4"), kSignalAdded);
    ASSERT_EQ(add("MW6"), kSignalAdded);
    store_.live()->current_address_set = 1;
    std::strcpy(store_.live()->address_sets[1].name, "Second");
    ASSERT_EQ(add("MW4"), kSignalAdded);
    ASSERT_EQ(store_.BeginEdit(), 1);
    store_.DeleteAddressSetWithSignals(0);
    const ProjectConfigRecord& copy = *store_.working();
    EXPECT_EQ(copy.address_set_count, 1);
    EXPECT_STREQ(copy.address_sets[0].name, "Second");
    ASSERT_EQ(copy.address_sets[0].members.size(), 1u);
    EXPECT_STREQ(copy.address_sets[0].members[0]->address, "MW4");
    EXPECT_EQ(copy.address_sets[0].members[0]->reference_count, 1);
    EXPECT_EQ(copy.signal_count, 1);
    EXPECT_EQ(copy.current_address_set, 0);
    store_.EndEdit(true);
    EXPECT_EQ(store_.live()->signal_count, 1);
    EXPECT_EQ(live("MW6"), nullptr);
    EXPECT_EQ(store_.live()->address_sets[1].member_count, -1);
}

TEST_F(ProjectConfigTest, SignalOperationsKeepTheDriverChangeTable) {
    DriverChange table[2] = {{0, 0}, {0, 0}};
    store_.SetDriverChangeTable(table, 2);
    ASSERT_EQ(store_.BeginEdit(), 1);
    ASSERT_EQ(add("M1.3"), kSignalAdded);
    EXPECT_EQ(table[0].changed, 1);
    EXPECT_EQ(table[0].signal_count, 9);
    EXPECT_EQ(table[1].changed, 0);

    store_.MoveSignalToDriver(edited("M1.3"), &driver_, &other_driver_);
    EXPECT_EQ(table[0].signal_count, 8);
    EXPECT_EQ(table[1].signal_count, 1);
    EXPECT_EQ(table[1].changed, 1);
    EXPECT_STREQ(edited("M1.3")->symbol, "Valve") << "looked up again in the new driver's table";

    AddressRecord probe = *edited("MB1");
    probe.comment = nullptr;
    EXPECT_EQ(store_.RemoveSignal(&probe), 1);
    EXPECT_EQ(table[0].signal_count, 7);
    store_.EndEdit(false);
    store_.SetDriverChangeTable(nullptr, 0);
}

TEST_F(ProjectConfigTest, PlaceInOnlineSetStacksRowsWithTheGapOfTheBitHeight) {
    struct Case {
        int16_t bin;
        int gap;
    } cases[] = {{15, 5}, {17, 2}, {16, 5}, {12, 2}};
    for (const Case& c : cases) {
        CProjectConfig store;
        g_signal_bin_default = c.bin;
        ProjectConfigRecord& r = *store.live();
        AddressRecord& first = r.address_records[0];
        AddressRecord& bit = r.address_records[1];
        AddressRecord& word = r.address_records[2];
        for (AddressRecord* rec : {&first, &bit, &word}) rec->reference_count = 1;
        r.signal_count = 3;
        bit.type = kAddrTypeBit;
        word.type = kAddrTypeWord;
        store.PlaceInOnlineSet(&first, 1, 3);
        first.row_bottom[3] = 40;
        store.PlaceInOnlineSet(&bit, 2, 3);
        EXPECT_EQ(bit.row_top[3], 40 + c.gap) << c.bin;
        EXPECT_EQ(bit.row_bottom[3], 40 + c.gap + c.bin) << c.bin;
        store.PlaceInOnlineSet(&word, 3, 3);
        EXPECT_EQ(word.row_top[3], bit.row_bottom[3] + c.gap) << c.bin;
        EXPECT_EQ(word.row_bottom[3], word.row_top[3] + 100 - c.gap) << c.bin;
        EXPECT_EQ(r.online_sets[3].member_count, 3);

        store.PlaceInOnlineSet(&first, 0, 3);  // out again: the others move up
        EXPECT_EQ(bit.positions[3], 1);
        EXPECT_EQ(word.positions[3], 2);
        EXPECT_EQ(r.online_sets[3].member_count, 2);
    }
}

TEST_F(ProjectConfigTest, ValidateTriggersForDriversInAnotherCycleMode) {
    struct Case {
        const char* what;
        int status;
        int enabled_trigger;  // trigger 0 enabled?
        int cell_trigger, cell_row;
        int extra_row;        // a second cell of trigger cell_trigger, -1 none
        int result;
        int messages;
    } cases[] = {
        {"plain cyclic driver", 255, 1, -1, 0, -1, 1, 0},
        {"no trigger at all", 0, 1, -1, 0, -1, kErrNoTrigger, 1},
        {"first rows used", 0, 1, 0, 1, -1, 1, 0},
        {"only a later row", 0, 1, 0, 2, -1, kErrNoTrigger, 1},
        {"disabled trigger", 0, 0, 0, 0, -1, kErrNoTrigger, 1},
        {"further rows too", 0, 1, 0, 0, 5, kErrTriggerRows, 1},
    };
    ASSERT_EQ(add("MW4"), kSignalAdded);
    AddressRecord* rec = live("MW4");
    for (const Case& c : cases) {
        messages_.clear();
        g_cycle_status = c.status;
        for (auto& trigger : rec->cells)
            for (TriggerCell& cell : trigger) cell.op = kTriggerOpUnused;
        store_.live()->triggers[0].enabled = c.enabled_trigger;
        if (c.cell_trigger >= 0) rec->cells[c.cell_trigger][c.cell_row].op = kTriggerOpEqual;
        if (c.extra_row >= 0) rec->cells[c.cell_trigger][c.extra_row].op = kTriggerOpBelow;
        EXPECT_EQ(store_.ValidateTriggers(), c.result) << c.what;
        EXPECT_EQ(int(messages_.size()), c.messages) << c.what;
    }
}

TEST_F(ProjectConfigTest, EditWorksOnTheActiveSlotsOnlineSetsAndCommitsThemBack) {
    ProjectConfigRecord& live_record = *store_.live();
    live_record.online_set_count = 6;
    for (int i = 0; i < 6; ++i) {
        OnlineSet& set = live_record.online_sets[size_t(i)];
        set.owner_key = 3;  // another file's windows
        set.flags_word = 1;
        set.window_index = int16_t(i);
        std::snprintf(set.name, sizeof set.name, "file %d", i);
    }
    live_record.online_sets[2].owner_key = 20;
    live_record.online_sets[5].second_key = 20;
    std::strcpy(live_record.online_sets[2].name, "P1");
    std::strcpy(live_record.online_sets[5].name, "P2");
    store_.hooks().active_slot_key = [] { return 20; };

    ASSERT_EQ(store_.BeginEdit(), 1);
    ProjectConfigRecord& copy = *store_.working();
    EXPECT_STREQ(copy.online_sets[0].name, "P1");
    EXPECT_STREQ(copy.online_sets[1].name, "P2");
    EXPECT_EQ(copy.online_sets[2].owner_key, -1) << "the rest are free sets";
    EXPECT_EQ(store_.OnlineSetMap(0), 2);
    EXPECT_EQ(store_.OnlineSetMap(1), 5);
    EXPECT_EQ(store_.OnlineSetMap(2), 6) << "then the free live sets";

    std::strcpy(copy.online_sets[1].name, "P2 renamed");
    copy.online_set_count = 2;
    // The frame opens the set's window meanwhile; the commit keeps it.
    int window = 0;
    live_record.online_sets[5].window = &window;
    store_.EndEdit(true);
    EXPECT_EQ(live_record.online_sets[5].window, &window);
    EXPECT_STREQ(live_record.online_sets[5].name, "P2 renamed");
    EXPECT_STREQ(live_record.online_sets[2].name, "P1");
    EXPECT_STREQ(live_record.online_sets[0].name, "file 0");
}

TEST_F(ProjectConfigTest, DeletingTriggersAndOnlineSetsClosesUpTheRecords) {
    ASSERT_EQ(add("MW4"), kSignalAdded);
    ProjectConfigRecord& r = *store_.live();
    r.trigger_count = 3;
    r.online_set_count = 3;
    std::strcpy(r.triggers[1].name, "second");
    AddressRecord* rec = live("MW4");
    rec->cells[1][0].op = kTriggerOpBelow;
    rec->cells[2][4].op = kTriggerOpAbove;
    rec->positions[1] = 4;
    rec->colours[1] = 0x123456;
    rec->positions[2] = 2;

    ASSERT_EQ(store_.BeginEdit(), 1);
    store_.DeleteTrigger(0);
    store_.DeleteOnlineSet(0);
    AddressRecord* c = edited("MW4");
    const ProjectConfigRecord& copy = *store_.working();
    EXPECT_EQ(copy.trigger_count, 2);
    EXPECT_STREQ(copy.triggers[0].name, "second");
    EXPECT_EQ(c->cells[0][0].op, kTriggerOpBelow);
    EXPECT_EQ(c->cells[1][4].op, kTriggerOpAbove);
    EXPECT_EQ(c->cells[2][4].op, kTriggerOpUnused) << "a reused trigger starts empty";
    EXPECT_EQ(copy.online_set_count, 2);
    EXPECT_EQ(c->positions[0], 4);
    EXPECT_EQ(c->colours[0], 0x123456);
    EXPECT_EQ(c->positions[1], 2);
    EXPECT_EQ(c->positions[2], 0);
    store_.EndEdit(false);
}

TEST_F(ProjectConfigTest, SetAddressSetActiveCountsInCopyAndLive) {
    ASSERT_EQ(add("MW4"), kSignalAdded);
    ASSERT_EQ(store_.BeginEdit(), 1);
    store_.SetAddressSetActive(0, false);
    EXPECT_EQ(live("MW4")->use_counter, 0);
    EXPECT_EQ(edited("MW4")->use_counter, 0);
    store_.SetAddressSetActive(0, false);  // no change, no counting
    EXPECT_EQ(live("MW4")->active_counter, 0);
    store_.SetAddressSetActive(0, true);
    EXPECT_EQ(live("MW4")->use_counter, 1);
    EXPECT_EQ(edited("MW4")->active_counter, 1);
    store_.EndEdit(false);
}

TEST_F(ProjectConfigTest, ConditionSummaryAndMaskedEqualConditions) {
    ASSERT_EQ(add("MW4"), kSignalAdded);
    ProjectConfigRecord& r = *store_.live();
    r.trigger_count = 2;
    r.current_trigger = 1;
    AddressRecord* rec = live("MW4");
    rec->value_mask = 0xFFFFFFF0u;
    auto cell = [&](int trigger, int row, char op, int32_t value, int32_t tolerance) {
        rec->cells[trigger][row] = TriggerCell{op, {}, value, tolerance, 0, {}};
    };
    cell(1, 2, kTriggerOpEqual, 0x0F, 2);   // masked 0: below 13 and 17, counted
    cell(1, 7, kTriggerOpBelow, 5, 0);
    cell(0, 0, kTriggerOpEqual, 0x10, 2);   // masked 16: not below 14
    cell(0, 1, kTriggerOpEqual, 0x21, 1);   // masked 32: below 32? no

    const SignalConditions s = store_.GetSignalConditions(rec);
    EXPECT_EQ(s.trigger, 1);
    EXPECT_EQ(s.operators[0], kTriggerOpEqual);
    EXPECT_EQ(s.rows[0], 2);
    EXPECT_EQ(s.operators[1], kTriggerOpBelow);
    EXPECT_EQ(s.compare_values[1], 5);
    EXPECT_EQ(s.rows[1], 7);
    EXPECT_EQ(s.rows[2], -1);

    EXPECT_EQ(store_.CountMaskedEqualConditions(rec), 1);
    EXPECT_EQ(store_.CountMaskedEqualConditions(nullptr), 1);
    r.trigger_count = 1;  // cells of triggers that do not exist are not counted
    EXPECT_EQ(store_.CountMaskedEqualConditions(nullptr), 0);
}

TEST_F(ProjectConfigTest, FindingSignalsAndOnlineSetsOfSlots) {
    ASSERT_EQ(add("MW4"), kSignalAdded);
    ASSERT_EQ(add("MW8"), kSignalAdded);
    AddressRecord probe{};
    set_address(&probe, "MW8");
    probe.driver = &driver_;
    EXPECT_EQ(store_.FindSignal(&probe), store_.live()->index_of(live("MW8")));
    set_address(&probe, "MW6");
    EXPECT_EQ(store_.FindSignal(&probe), -1);
    probe.driver = &other_driver_;
    set_address(&probe, "MW8");
    EXPECT_EQ(store_.FindSignal(&probe), -1) << "same address, other driver";

    EXPECT_EQ(store_.FindInCurrentAddressSet("MW8", "Fake PLC"), 1);
    EXPECT_EQ(store_.FindInCurrentAddressSet("MW8", "Other PLC"), -1);

    ProjectConfigRecord& r = *store_.live();
    r.online_sets[4].second_key = 7;
    EXPECT_EQ(store_.FindOnlineSetOfSlot(7), std::make_pair(0, kMaxOnlineSets)) << "second key not enabled";
    r.online_sets[4].second_key_enabled = 1;
    EXPECT_EQ(store_.FindOnlineSetOfSlot(7), std::make_pair(1, 4));
    r.online_sets[2].owner_key = 7;
    EXPECT_EQ(store_.FindOnlineSetOfSlot(7), std::make_pair(1, 2));
}

TEST_F(ProjectConfigTest, ResetEmptiesTheProjectAndItsComputedSignals) {
    int cleared = 0;
    store_.hooks().clear_computed_signals = [&cleared] { ++cleared; };
    ASSERT_EQ(add("MW4"), kSignalAdded);
    store_.live()->trigger_count = 3;
    store_.live()->online_set_count = 4;
    store_.relation_text = "relations";
    store_.relations.push_back(RelationRecord{});
    store_.Reset(false, true);
    EXPECT_TRUE(store_.relation_text.empty());
    EXPECT_TRUE(store_.relations.empty());
    const ProjectConfigRecord& r = *store_.live();
    EXPECT_EQ(r.signal_count, 0);
    EXPECT_EQ(r.trigger_count, 0);
    EXPECT_EQ(r.online_set_count, 1);
    EXPECT_STREQ(r.online_sets[0].name, "Default Onlineset");
    EXPECT_EQ(r.address_sets[0].member_count, -1);
    EXPECT_EQ(cleared, 1);
}

TEST_F(ProjectConfigTest, ResetWithDriversReloadsTheRemoteAccessSettings) {
    const std::string path = std::string(CORE_TEST_TMP_ROOT) + "remote_access." + std::to_string(getpid());
    std::remove(path.c_str());
    platform::Registry reg(path);
    store_.hooks().registry = &reg;

    store_.Reset(true, false);  // nothing stored: off, no modem record
    EXPECT_EQ(g_remote_access.enabled, 0);
    EXPECT_TRUE(g_remote_access.modem_record.empty());

    uint8_t stored[76] = {};
    stored[4] = 1;
    std::memcpy(stored + 8, "0711 4711", 9);
    stored[60] = 0x50;  // 592
    stored[61] = 0x02;
    std::memset(stored + 64, 0xEE, 4);  // pointers of the writer: ignored
    std::memset(stored + 72, 0xEE, 4);
    stored[68] = 0x34;
    stored[69] = 0x12;
    stored[70] = 5;
    reg.set_binary(kSettingsKey, "RemoteAccess", stored, sizeof stored);
    reg.set_binary(kSettingsKey, "RemoteAccessModem", "ABCDEFG", 7);
    store_.Reset(true, false);
    EXPECT_EQ(g_remote_access.enabled, 1);
    EXPECT_STREQ(g_remote_access.connection, "0711 4711");
    EXPECT_EQ(g_remote_access.driver_type, 592);
    EXPECT_EQ(g_remote_access.driver, nullptr);
    EXPECT_EQ(g_remote_access.serial_word, 0x1234);
    EXPECT_EQ(g_remote_access.modem_record, (std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E'}));

    reg.delete_value(kSettingsKey, "RemoteAccess");
    store_.Reset(true, false);
    EXPECT_EQ(g_remote_access.enabled, 0);
    std::remove(path.c_str());
}

// A trigger switches sets on the consumer thread while the GUI thread opens
// and commits edits: the counters of live record and copy stay in step.
TEST_F(ProjectConfigTest, SetSwitchingFromAnotherThreadDuringEdits) {
    ASSERT_EQ(add("MW4"), kSignalAdded);
    std::thread consumer([this] {
        for (int i = 0; i < 2000; ++i) store_.SetAddressSetActive(0, i % 2 != 0);
    });
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(store_.BeginEdit(), 1);
        store_.EndEdit(i % 2 == 0);
    }
    consumer.join();
    EXPECT_EQ(store_.live()->address_sets[0].flags & AddressSet::kActive, AddressSet::kActive);
    EXPECT_EQ(live("MW4")->use_counter, 1);
    EXPECT_EQ(live("MW4")->active_counter, 1);
}

TEST(RepairOnlineSetPositions, DuplicatesMoveToTheLowestFreePositions) {
    std::vector<AddressRecord> records(kMaxSignals);
    for (int i : {0, 2, 5}) records[size_t(i)].reference_count = 1;
    records[0].positions[0] = 2;
    records[2].positions[0] = 2;
    records[5].positions[0] = 2;
    records[0].positions[1] = 1;
    records[5].positions[1] = 2;
    records[7].positions[0] = 1;  // a free record does not count
    repair_online_set_positions(records.data(), 3);
    EXPECT_EQ(records[0].positions[0], 2);
    EXPECT_EQ(records[2].positions[0], 1);
    EXPECT_EQ(records[5].positions[0], 3);
    EXPECT_EQ(records[0].positions[1], 1);
    EXPECT_EQ(records[5].positions[1], 2);
    EXPECT_EQ(records[7].positions[0], 1);
}

TEST(ProjectConfigStable, WaitStableReturnsOnceTheCommitIsApplied) {
    CProjectConfig store;
    EXPECT_TRUE(store.IsStable());
    store.ResetStable();
    std::mutex m;
    bool waited = false;
    std::thread waiter([&] {
        store.WaitStable();
        std::lock_guard lock(m);
        waited = true;
    });
    {
        std::lock_guard lock(m);
        EXPECT_FALSE(waited);
    }
    store.SetStable();
    waiter.join();
    EXPECT_TRUE(waited);
}

}  // namespace
