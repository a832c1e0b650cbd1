// The import's signal setup with the real S7 driver: which column texts are
// kept and which get generated addresses, the fields of each new signal,
// the rows of the one online set, and the reset of whatever project was
// there before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/import/text_import.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "core/acquisition/timer_queue.h"
#include "import_test_support.h"

using namespace korvex::analysis;
using namespace korvex::core;

namespace {

struct SetupColumn {
    const char* text;
    uint16_t format;  // format number, as the column dialog stores it
};

void set_signal_columns(CTextImport& engine, const std::vector<SetupColumn>& columns) {
    ASSERT_EQ(engine.SetColumnCount(int(columns.size()) + 1), 1);
    engine.SetColumn(0, kColumnRelativeTime, 0, 0, "");
    for (size_t i = 0; i < columns.size(); ++i)
        engine.SetColumn(int(i) + 1, kColumnSignal, kS7TypeId, columns[i].format, columns[i].text);
    engine.SetLayout(int(columns.size()) + 1, ';', true);
}

// The driver pads its address texts; runs of blanks become one.
std::string one_blank(const char* text) {
    std::string out;
    for (; *text; ++text)
        if (*text != ' ' || out.empty() || out.back() != ' ') out += *text;
    return out;
}

int index_of(const AddressRecord* r) { return g_project_config->live()->index_of(r); }

}  // namespace

using ImportSetup = ImportRoadTest;

TEST_F(ImportSetup, S7ColumnsKeepOrGenerateTheirAddresses) {
    CTextImport engine;
    set_signal_columns(engine, {{"E 0.3", 1}, {"E 0.5", 1}, {"Motor", 4}, {"Ventil", 1}, {"MW 10", 1}, {"M 3.1", 7}});
    engine.ResetProject();
    ASSERT_EQ(engine.CreateSignals(), 1);

    const struct {
        const char* address;
        uint16_t type, format, marker;
        int32_t bit;
    } expected[] = {
        {"E 0.3", 0x0102, 1, 0x2007, 3},   {"E 0.5", 0x0102, 1, 0x2007, 5},   {"MD 1", 0x0011, 0x2004, 7, -1},
        {"M 2.0", 0x0302, 1, 0x2007, 0},   {"M 3.0", 0x0302, 1, 0x2007, 0},   {"MD 4", 0x0020, 0x1007, 7, -1},
    };
    const std::vector<ImportColumn>& columns = engine.Columns();
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ImportColumn& c = columns[i + 1];
        const auto& e = expected[i];
        SCOPED_TRACE(c.text);
        ASSERT_NE(c.signal, nullptr);
        const AddressRecord& s = *c.signal;
        EXPECT_EQ(one_blank(s.address), e.address);
        EXPECT_EQ(s.type, e.type);
        EXPECT_EQ(s.value_format, e.format);
        EXPECT_EQ(s.marker, e.marker);
        EXPECT_EQ(c.bit_position, e.bit);
        EXPECT_STREQ(s.symbol, c.text.c_str());
        EXPECT_EQ(s.driver, s7_);
        EXPECT_EQ(s.reference_count, 1);
        EXPECT_EQ(s.use_counter, 1);
        EXPECT_EQ(s.active_counter, 1);
        EXPECT_EQ(s.positions[0], int16_t(i + 1));
    }
    // Both input bits are parts of the one byte EB 0, which came first.
    const int byte = index_of(columns[1].signal) - 4;
    ASSERT_GE(byte, 0);
    EXPECT_EQ(std::string(g_project_config->live()->address_records[size_t(byte)].address), checked("EB 0"));
    EXPECT_EQ(index_of(columns[2].signal), byte + 6);
    EXPECT_EQ(engine.AddressNumber(), 4);
    EXPECT_EQ(g_project_config->live()->selected_driver, s7_);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(ImportSetup, RowsFollowEachOtherWithTheirGap) {
    CTextImport engine;
    set_signal_columns(engine, {{"MW 2", 3}, {"E 1.0", 1}, {"MW 4", 3}});
    engine.ResetProject();
    ASSERT_EQ(engine.CreateSignals(), 1);
    const int16_t rows[][2] = {{5, 105}, {110, 125}, {130, 230}};
    for (int i = 0; i < 3; ++i) {
        const AddressRecord& s = *engine.Columns()[size_t(i) + 1].signal;
        EXPECT_EQ(s.row_top[0], rows[i][0]) << i;
        EXPECT_EQ(s.row_bottom[0], rows[i][1]) << i;
        EXPECT_EQ(s.row_extra, 1) << i;
    }
    EXPECT_EQ(engine.RowBottom(), 230);
    EXPECT_EQ(engine.PlacedSignals(), 3);

    // A bit height whose remainder by 5 is above 1 becomes the gap.
    g_signal_bin_default = 13;
    CTextImport second;
    set_signal_columns(second, {{"MW 2", 3}, {"E 1.0", 1}});
    second.ResetProject();
    ASSERT_EQ(second.CreateSignals(), 1);
    EXPECT_EQ(second.Columns()[1].signal->row_top[0], 3);
    EXPECT_EQ(second.Columns()[2].signal->row_top[0], 106);
    EXPECT_EQ(second.Columns()[2].signal->row_bottom[0], 119);
}

TEST_F(ImportSetup, ResetLeavesOneSetOneTriggerOneOnlineSet) {
    // A project with more of everything, and a driver change table.
    ProjectConfigRecord& live = *g_project_config->live();
    live.address_set_count = 3;
    live.current_address_set = 2;
    for (int s = 0; s < 3; ++s) {
        live.address_sets[size_t(s)].flags = AddressSet::kActive;
        live.address_sets[size_t(s)].linked_online_set = s;
        std::strcpy(live.address_sets[size_t(s)].name, "Alt");
    }
    live.selected_driver = s7_;
    for (const char* a : {"MW 20", "E 7.7", "MD 40"}) {
        AddressRecord r{};
        std::strcpy(r.address, a);
        ASSERT_EQ(g_project_config->AddSignal(&r, 0, false), kSignalAdded) << a;
    }
    live.trigger_count = 4;
    live.current_trigger = 3;
    std::strcpy(live.triggers[0].name, "Alt");
    live.triggers[0].enabled = 0;
    live.online_set_count = 5;
    live.current_online_set = 4;
    live.window_slot_key = 3;
    live.online_sets[0].flags_word = 0;
    std::strcpy(live.online_sets[0].name, "Alt");
    g_window_display_mode[0] = 2;
    DriverChange changes[1] = {};
    g_project_config->SetDriverChangeTable(changes, 1);

    CTextImport engine;
    set_signal_columns(engine, {{"MW 2", 3}, {"E 1.0", 1}});
    engine.ResetProject();
    // Scheduling is off until the import ends.
    timer_queue_schedule(kTimerSlotWindowBase, 0, 0, 1);
    TimerQueueEntry pending[4];
    EXPECT_EQ(timer_queue_pending(pending, 4), 0);
    EXPECT_EQ(live.signal_count, 0);
    EXPECT_EQ(live.address_set_count, 1);
    EXPECT_EQ(live.trigger_count, 1);
    EXPECT_STREQ(live.address_sets[0].name, "Default Set");
    ASSERT_EQ(engine.CreateSignals(), 1);
    timer_queue_set_disabled(0);

    EXPECT_EQ(signal_slot_active(), -1);
    EXPECT_EQ(live.address_set_count, 1);
    EXPECT_EQ(live.current_address_set, 0);
    const AddressSet& set = live.address_sets[0];
    EXPECT_STREQ(set.name, "Default Adress-Set");
    EXPECT_EQ(set.flags, AddressSet::kActive);
    EXPECT_EQ(set.linked_online_set, -1);
    // Every record the setup made, the byte of the bit and its parts too, in
    // record order.
    ASSERT_EQ(live.signal_count, 1 + 9);
    ASSERT_EQ(set.member_count, live.signal_count);
    ASSERT_EQ(set.members.size(), size_t(live.signal_count));
    for (int i = 0; i < live.signal_count; ++i) EXPECT_EQ(set.members[size_t(i)], &live.address_records[size_t(i)]);

    EXPECT_EQ(live.trigger_count, 1);
    EXPECT_EQ(live.current_trigger, 0);
    EXPECT_STREQ(live.triggers[0].name, "Default Trigger");
    EXPECT_EQ(live.triggers[0].enabled, 1);

    EXPECT_EQ(live.online_set_count, 1);
    EXPECT_EQ(live.current_online_set, 0);
    EXPECT_EQ(live.window_slot_key, -1);
    EXPECT_STREQ(live.online_sets[0].name, "Default Onlineset");
    EXPECT_EQ(live.online_sets[0].flags_word, 2);
    EXPECT_EQ(live.online_sets[0].member_count, 2);
    EXPECT_EQ(g_window_display_mode[0], 1);
}

// Column texts beyond the record's fields, a format the driver does not
// offer, and the columns no signal can be made for.
TEST_F(ImportSetup, LongTextsUnknownFormatsAndFailures) {
    std::string long_name;
    for (int i = 0; i < 120; ++i) long_name += "\xC3\xA4";  // 240 bytes of two-byte characters
    CTextImport engine;
    set_signal_columns(engine, {{long_name.c_str(), 3}, {"MW 2", 10}, {"MW 6", 0}});
    engine.ResetProject();
    ASSERT_EQ(engine.CreateSignals(), 1);
    const AddressRecord& named = *engine.Columns()[1].signal;
    EXPECT_EQ(std::string(named.symbol), long_name.substr(0, 148));
    EXPECT_EQ(engine.Columns()[1].text, long_name);  // the column keeps it whole
    // The S7 driver offers no DATE for no particular address: the word's
    // default, unsigned decimal, is taken.
    EXPECT_EQ(engine.Columns()[2].signal->value_format, 3);
    EXPECT_EQ(engine.Columns()[3].signal->value_format, 3);

    // No signal column; a signal column of a driver type that is not loaded.
    for (const auto& [kind, type_id] : {std::pair{kColumnIgnored, kS7TypeId}, std::pair{kColumnSignal, 0x400}}) {
        CTextImport failing;
        ASSERT_EQ(failing.SetColumnCount(1), 1);
        failing.SetColumn(0, kind, type_id, 3, "MW 2");
        failing.SetLayout(1, ';', true);
        failing.ResetProject();
        EXPECT_EQ(failing.CreateSignals(), 0) << int(kind);
    }
    timer_queue_set_disabled(0);
}

TEST_F(ImportSetup, DefaultFormatOfAddressText) {
    const struct {
        const char* text;
        uint16_t format;
    } cases[] = {{"MW 10", 3}, {"E 0.3", 1}, {"Motor", 4}, {"MD 4", 3}, {"T 5", 9}, {"Z 3", 8}};
    for (const auto& c : cases) EXPECT_EQ(CTextImport::DefaultFormatOfAddress(s7_, c.text), c.format) << c.text;
    EXPECT_EQ(CTextImport::FormatIdOf(s7_, 4, "MW 10"), 0x2004);
    EXPECT_EQ(CTextImport::FormatIdOf(s7_, 7, "MW 10"), 0x1007);
}

TEST(ImportSetupText, GeneratedAddressesByDriverType) {
    const struct {
        int32_t type_id;
        const char* bit_form;  // number 3, bit 2
        const char* register_form;
    } cases[] = {
        {0x900, "M 5", "D 3"},        {0xFF5, "M 5", "D 3"},       {0xA00, "5", "40003"},
        {0xA50, "5", "40003"},        {0xFF2, "5", "40003"},       {0xB00, "00005", "400003"},
        {0xB50, "00005", "400003"},   {0xFF3, "00005", "400003"},  {0xB60, "%M 5", "%MD 3"},
        {0xC00, "N1:3.2", "N1:3"},    {0xC20, "N1:3.2", "N1:3"},   {0xF00, "D 5", "AI 3"},
        {0xF20, "M 3.2", "MW 3"},     {0xF30, "LR 3.2", "LR 3"},   {0xFF1, "%M 5", "%R 3"},
        {0x250, "M 3.2", "MD 3"},     {0x400, "M 3.2", "MD 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTextImport::MakeAddressText(c.type_id, 3, 2), c.bit_form) << std::hex << c.type_id;
        EXPECT_EQ(CTextImport::MakeAddressText(c.type_id, 3, -1), c.register_form) << std::hex << c.type_id;
    }
    EXPECT_EQ(CTextImport::MakeAddressText(0x250, 3, 0), "M 3.0");
}

TEST(ImportSetupText, ColumnTableKeepsDriverFieldsForSignalsOnly) {
    CTextImport engine;
    EXPECT_EQ(engine.SetColumnCount(0), 0);
    ASSERT_EQ(engine.SetColumnCount(2), 1);
    engine.SetColumn(0, kColumnSignal, 0x250, 4, "MW 2");
    engine.SetColumn(0, kColumnIgnored, 0x400, 7, "other");
    engine.SetColumn(5, kColumnSignal, 0x250, 4, "out of range");
    uint8_t kind = 9;
    int32_t type = 0;
    uint16_t format = 0;
    std::string text;
    ASSERT_EQ(engine.GetColumn(0, &kind, &type, &format, &text), 1);
    EXPECT_EQ(kind, kColumnIgnored);
    EXPECT_EQ(engine.Columns()[0].driver_type_id, 0x250);
    EXPECT_EQ(engine.Columns()[0].text, "MW 2");
    EXPECT_EQ(engine.GetColumn(2, &kind, &type, &format, &text), 0);
    ASSERT_EQ(engine.SetColumnCount(0), 1);  // keeps the size, zeroes the columns
    EXPECT_EQ(engine.Columns().size(), 2u);
    EXPECT_EQ(engine.Columns()[0].kind, kColumnRelativeTime);
    EXPECT_TRUE(engine.Columns()[0].text.empty());
}
