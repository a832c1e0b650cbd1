// The signal window's command rules without a window: enabling and checks,
// images, help lookup, the context menu per place, condition formulas,
// tool-tip texts, the typed time scale, page counts, rows and markers.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/project_config_record.h"
#include "core/signal_files/signal_slots.h"
#include "language_resources.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "signal_window/drawing/time_scale.h"
#include "signal_window/drawing/window_commands.h"

using namespace korvex;
using namespace korvex::sigwin;

namespace {

// ---- enabling rules ----------------------------------------------------------------------

WindowCommandState stored_real() {
    WindowCommandState s;
    s.recording_state = core::kStateShowingStoredFile;
    s.file_slot = 0;
    s.has_signals = s.has_rows = true;
    s.open_slots = 1;
    return s;
}

struct RuleCase {
    const char* name;
    WindowCommandState state;
    std::map<uint32_t, int> expected;  // 1 enabled, 0 disabled
};

std::vector<RuleCase> rule_cases() {
    using namespace wcmd;
    WindowCommandState exact_range = stored_real();
    exact_range.cycle_exact = exact_range.range_set = true;
    WindowCommandState timed_range = stored_real();
    timed_range.range_set = true;
    WindowCommandState live;
    live.recording_state = 1;
    live.file_slot = core::kProjectSlot;
    live.has_rows = live.has_signals = live.project_open = true;
    live.has_markers = true;
    live.open_slots = 1;
    WindowCommandState markers = stored_real();
    markers.has_markers = true;
    WindowCommandState idle_markers = markers;
    idle_markers.recording_state = 0;
    WindowCommandState bits = stored_real();
    bits.bit_row = true;
    WindowCommandState text = stored_real();
    text.graphic = false;
    WindowCommandState project_slot = stored_real();
    project_slot.file_slot = core::kProjectSlot;
    return {
        {"stored real file", stored_real(),
         {{kSearchBitPattern, 0}, {kSearchTrigger, 1}, {kSearchTime, 1}, {kGrid, 1}, {kSelection, 1},
          {kSamplePoints, 1}, {kSaveRange, 0}, {kPrintRange, 0}, {kExportRange, 0}, {kFileInfo, 1},
          {kStatistics, 1}, {kDeleteMarker, 0}, {kSearchMarker, 0}, {kMarkRange, 1}, {kRelativeTime, 1},
          {kNewMarker, 1}, {kSearchAnalog, 1}, {kCompare, 0}, {kSnapRows, 1}}},
        {"cycle-exact file with a range", exact_range,
         {{kSaveRange, 0}, {kPrintRange, 1}, {kExportRange, 1}, {kSearchTime, 0}, {kSearchTrigger, 1}}},
        {"time-stamped file with a range", timed_range, {{kSaveRange, 1}, {kPrintRange, 1}, {kExportRange, 1}}},
        {"live recording", live,
         {{kSearchTrigger, 0}, {kSearchAnalog, 0}, {kFileInfo, 0}, {kNewMarker, 0}, {kGrid, 1}, {kSelection, 0},
          {kSamplePoints, 0}, {kStatistics, 1}, {kDeleteMarker, 0}, {kMarkRange, 0}, {kRelativeTime, 0},
          {kSnapRows, 0}, {kRowArrangement, 0}}},
        {"stored file with markers", markers, {{kDeleteMarker, 1}, {kSearchMarker, 1}}},
        {"markers while idle", idle_markers, {{kDeleteMarker, 1}, {kSearchMarker, 1}, {kMarkRange, 0}}},
        {"bit rows", bits, {{kSearchBitPattern, 1}, {kSearchEdge, 1}}},
        {"text display", text, {{kGrid, 0}, {kSamplePoints, 0}, {kFileInfo, 1}}},
        {"the project's own slot", project_slot,
         {{kSearchTrigger, 0}, {kFileInfo, 0}, {kSelection, 0}, {kMarkRange, 1}, {kSamplePoints, 1}}},
    };
}

TEST(WindowCommandRules, EnablingOverWindowStates) {
    for (const RuleCase& c : rule_cases()) {
        for (const auto& [id, enabled] : c.expected) {
            ui::CommandUI ui(id);
            ASSERT_TRUE(window_command_rule(id, c.state, ui)) << c.name << " " << id;
            EXPECT_EQ(ui.Enabled(), enabled == 1) << c.name << " command " << id;
        }
    }
    // The mouse code's commands have rules of their own.
    ui::CommandUI ui(wcmd::kNewTimeDifference);
    EXPECT_FALSE(window_command_rule(wcmd::kNewTimeDifference, stored_real(), ui));
}

TEST(WindowCommandRules, ChecksFollowTheSetsBytes) {
    using namespace wcmd;
    WindowCommandState s = stored_real();
    const auto check = [&](uint32_t id) {
        ui::CommandUI ui(id);
        window_command_rule(id, s, ui);
        return ui.Check();
    };
    for (uint32_t id : {kGrid, kSamplePoints, kRelativeTime, kRowArrangement, kCompare}) EXPECT_EQ(check(id), 0) << id;
    s.grid = s.sample_points = s.relative_time = s.auto_arrangement = s.comparison = true;
    s.open_slots = 2;
    for (uint32_t id : {kGrid, kSamplePoints, kRelativeTime, kRowArrangement, kCompare}) EXPECT_EQ(check(id), 1) << id;
    // Automatic arrangement leaves nothing to snap.
    ui::CommandUI snap(kSnapRows);
    window_command_rule(kSnapRows, s, snap);
    EXPECT_FALSE(snap.Enabled());
    ui::CommandUI compare(kCompare);
    window_command_rule(kCompare, s, compare);
    EXPECT_TRUE(compare.Enabled());
}

TEST(WindowCommandImages, TableAndOthers) {
    struct Case {
        uint32_t command;
        int strip, index;
    };
    for (const Case& c : {Case{32900, 236, 8}, Case{32901, 235, 0}, Case{32904, 235, 3}, Case{32905, 230, 2},
                          Case{32910, 236, 6}, Case{33102, 235, 4}, Case{33106, 236, 7}}) {
        const auto image = command_image(c.command);
        ASSERT_TRUE(image) << c.command;
        EXPECT_EQ(image->strip, c.strip);
        EXPECT_EQ(image->index, c.index);
    }
    for (uint32_t none : {32906u, 32911u, 32914u, 0u}) EXPECT_FALSE(command_image(none)) << none;
}

// ---- help lookup ---------------------------------------------------------------------------

TEST(WindowHelp, ControlsNameAndValueColumnsAndTheBottomBand) {
    HelpGeometry g;
    g.client = QRect(100, 50, 800, 500);  // screen
    g.area_left = 120;
    g.area_right = 700;
    // Two overlapping controls: the one tested first wins; 1050 is absent.
    g.control_rect = [](int id) -> std::optional<QRect> {
        if (id == 1063) return QRect(600, 520, 78, 18);
        if (id == 1058) return QRect(650, 520, 80, 18);
        return std::nullopt;
    };
    struct Case {
        QPoint at;
        uint32_t context;
    };
    for (const Case& c : {Case{{600, 520}, 65844}, Case{{678, 538}, 65844}, Case{{700, 530}, 65620},
                          Case{{150, 100}, kHelpNameColumn}, Case{{219, 100}, kHelpNameColumn},
                          Case{{220, 100}, 0}, Case{{800, 100}, 0}, Case{{801, 100}, kHelpValueColumn},
                          Case{{150, 505}, 0}, Case{{850, 504}, kHelpValueColumn}, Case{{850, 505}, 0}})
        EXPECT_EQ(help_context_at(c.at, true, g), c.context) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(help_context_at(QPoint(150, 100), false, g), 0u);  // text display
}

// ---- context menu ----------------------------------------------------------------------------

std::vector<std::string> labels(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries)
        out.push_back(e.command == 0 && e.children.empty() ? "-"
                                                           : std::to_string(e.string) + e.suffix +
                                                                 (e.children.empty() ? "" : "{" + std::to_string(e.children.size()) + "}"));
    return out;
}

TEST(WindowContextMenu, PlanPerPlace) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        ContextMenuInput in;
        V expected;
        bool asks_help;
    };
    ContextMenuInput area;
    area.in_signal_area = true;
    area.recording_state = core::kStateShowingStoredFile;
    ContextMenuInput recording = area;
    recording.recording_state = 1;
    ContextMenuInput marker = area;
    marker.marker_under_mouse = true;
    ContextMenuInput bits = area;
    bits.bit_measurement = true;
    ContextMenuInput name;
    name.in_name_column = true;
    name.name_hit = 1;
    ContextMenuInput computed = name;
    computed.name_hit = 2;
    ContextMenuInput bare = name;
    bare.name_hit = 0;
    bare.help_found = true;
    ContextMenuInput outside;
    ContextMenuInput control;
    control.help_found = true;
    const V full = {"175{4}", "184{5}", "145{2}", "-", "116{6}", "-", "61", "62", "174", "-", "64", "65", "-", "177"};
    for (const Case& c : {Case{"recording", recording, {"64"}, false}, Case{"marker", marker, {"112", "113"}, false},
                          Case{"bit measurement", bits, {"179"}, false}, Case{"area", area, full, false},
                          Case{"name", name, {"92", "102"}, false}, Case{"computed", computed, {"92"}, false},
                          Case{"bare name column", bare, {"17"}, true}, Case{"outside", outside, {}, true},
                          Case{"bar control", control, {"17"}, true}}) {
        bool asks = false;
        EXPECT_EQ(labels(plan_context_menu(c.in, &asks)), c.expected) << c.name;
        EXPECT_EQ(asks, c.asks_help) << c.name;
    }
}

TEST(WindowContextMenu, MarkerItemTakesDotsWithSeveralMarkers) {
    ContextMenuInput in;
    in.in_signal_area = true;
    in.recording_state = core::kStateShowingStoredFile;
    bool asks = false;
    for (const auto& [count, expected] : std::vector<std::pair<int, std::string>>{{1, "112"}, {3, "112..."}}) {
        in.marker_count = count;
        const std::vector<MenuEntry> plan = plan_context_menu(in, &asks);
        EXPECT_EQ(labels(plan[2].children), (std::vector<std::string>{"185", expected})) << count;
        EXPECT_EQ(plan[2].children[1].command, wcmd::kDeleteMarker);
    }
    const std::vector<MenuEntry> plan = plan_context_menu(in, &asks);
    std::vector<uint32_t> searches;
    for (const MenuEntry& e : plan[4].children) searches.push_back(e.command);
    EXPECT_EQ(searches, (std::vector<uint32_t>{32901, 32902, 32903, 32904, 33102, 33105}));
}

// ---- condition formulas ----------------------------------------------------------------------

class ConditionFormula : public ::testing::Test {
protected:
    AddressRecord& Signal(const char* address, const char* symbol) {
        records_.emplace_back(std::make_unique<AddressRecord>());
        AddressRecord& r = *records_.back();
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.address, address, sizeof r.address - 1);
        std::strncpy(r.symbol, symbol, sizeof r.symbol - 1);
        r.factor = 1.0;
        r.reference_count = 1;
        for (auto& trigger : r.cells)
            for (TriggerCell& cell : trigger) cell.op = kTriggerOpUnused;
        return r;
    }
    std::string Format(int trigger, bool symbols = true) {
        std::vector<const AddressRecord*> signals;
        for (const auto& r : records_) signals.push_back(r.get());
        return format_trigger_condition(signals, trigger, symbols, [](double v, const AddressRecord*) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", v);
            return std::string(text);
        });
    }
    static void Cell(AddressRecord& r, int trigger, int row, char op, int32_t value) {
        r.cells[trigger][row].op = op;
        r.cells[trigger][row].compare_value = value;
    }
    std::vector<std::unique_ptr<AddressRecord>> records_;
};

TEST_F(ConditionFormula, OneConditionKeepsOneLeadingBlankAndNamesLoseInnerBlanks) {
    AddressRecord& a = Signal("M 0. 0", "M 0. 0");
    Cell(a, 2, 0, '=', 1);
    EXPECT_EQ(Format(2), " (M 0.0 = 1)");
    // A name holding the letter v is a name like any other.
    AddressRecord& b = Signal("E 1.0", "Kurve  links");
    Cell(b, 3, 0, '>', 7);
    EXPECT_EQ(Format(3), " (Kurve links > 7)");
    EXPECT_EQ(condition_name("A  B C"), "A BC");
    EXPECT_EQ(condition_name("NoBlank"), "NoBlank");
}

TEST_F(ConditionFormula, RowsAreOredAndCellsAnded) {
    AddressRecord& t1 = Signal("E 0.0", "T1");
    AddressRecord& t2 = Signal("E 0.1", "T2");
    AddressRecord& t3 = Signal("E 0.2", "T3");
    Cell(t1, 0, 0, '<', 5);
    Cell(t2, 0, 0, 'u', 6);
    EXPECT_EQ(Format(0), "((T1 < 5)^(T2 <> 6))");
    Cell(t3, 0, 1, '=', 7);
    EXPECT_EQ(Format(0), " ((T1 < 5)^(T2 <> 6))\r\nv (T3 = 7)");
    // A second row of two conditions opens its own bracket and closes it,
    // also as the last row of the table.
    Cell(t1, 0, 14, '>', 1);
    Cell(t2, 0, 14, '>', 2);
    EXPECT_EQ(Format(0), " ((T1 < 5)^(T2 <> 6))\r\nv (T3 = 7)\r\nv((T1 > 1)^(T2 > 2))");
    // Addresses instead of symbols.
    EXPECT_EQ(Format(0, false).substr(0, 12), " ((E 0.0 < 5");
}

TEST_F(ConditionFormula, BracketsPairWhenTheFirstRowsAreEmpty) {
    AddressRecord& t1 = Signal("E 0.0", "T1");
    AddressRecord& t2 = Signal("E 0.1", "T2");
    Cell(t1, 1, 3, '=', 1);
    Cell(t2, 1, 3, '=', 0);
    EXPECT_EQ(Format(1), "((T1 = 1)^(T2 = 0))");
    EXPECT_EQ(Format(4), "");  // no condition at all
    EXPECT_EQ(Format(15), "");  // no such trigger
}

TEST_F(ConditionFormula, ValuesAreScaledAndFloatsReadAsFloats) {
    AddressRecord& a = Signal("MW 2", "Druck");
    a.factor = 0.5;
    a.offset = 10.0f;
    Cell(a, 0, 0, '>', 100);
    EXPECT_EQ(Format(0), " (Druck > 60)");
    AddressRecord& f = Signal("MD 4", "Temp");
    f.type = kAddrTypeFloat;
    Cell(f, 1, 0, '<', std::bit_cast<int32_t>(2.5f));
    EXPECT_EQ(Format(1), " (Temp < 2.5)");
    AddressRecord& u = Signal("MD 8", "Zaehler");
    Cell(u, 2, 0, '=', -1);  // unsigned 32 bits
    EXPECT_EQ(Format(2), " (Zaehler = 4.29497e+09)");
}

// ---- tool tips -------------------------------------------------------------------------------

TEST(SignalTip, PartsByTheSettings) {
    SignalTipInput in;
    in.address = in.symbol = "E 0.0";
    in.driver = "S7";
    in.comment = "Not-Aus";
    EXPECT_EQ(signal_tip_text(in), "E 0.0\r\nNot-Aus\r\nS7\r\n");
    in.symbol = "NotAus";
    in.show_comment = false;
    EXPECT_EQ(signal_tip_text(in), "E 0.0 - NotAus\r\nS7\r\n");
    in.show_driver = false;
    in.stored = true;
    in.time_text = "12:00:01,5";
    EXPECT_EQ(signal_tip_text(in), "E 0.0 - NotAus\r\n\r\nCursor: t = 12:00:01,5\r\n        y = -");
    in.value = "1";
    in.second_cursor = true;  // without the difference setting nothing changes
    EXPECT_EQ(signal_tip_text(in), "E 0.0 - NotAus\r\n\r\nCursor: t = 12:00:01,5\r\n        y = 1");
    in.show_difference = true;
    in.difference_label = "Differenz messen";
    in.time_difference = "0,250 s";
    in.difference = "1";
    EXPECT_EQ(signal_tip_text(in), "E 0.0 - NotAus\r\n\r\nCursor:     t = 12:00:01,5\r\n            y = 1"
                                   "\r\nDifferenz: dt = 0,250 s\r\n           dy = 1");
    in.show_time = in.show_value = false;
    in.difference_label = "Écart mesuré";  // counted in characters
    in.difference.reset();
    EXPECT_EQ(signal_tip_text(in), "E 0.0 - NotAus\r\n\r\nÉcart:     dt = 0,250 s");
}

TEST(EventTip, ThreePixelsEitherSideIn64Bits) {
    const float scale = 0.005f;  // 200 units a pixel: 600 units of tolerance
    EXPECT_EQ(event_tolerance(scale), 600);
    const TriggerEvent next{10400, 2}, previous{9200, 1};
    const auto near = event_near(10000, next, previous, scale);  // two pixels to the next
    ASSERT_TRUE(near);
    EXPECT_EQ(near->trigger, 2);
    EXPECT_FALSE(event_near(10000, TriggerEvent{10800, 2}, std::nullopt, scale));  // four pixels
    const auto before = event_near(10000, TriggerEvent{20000, 2}, TriggerEvent{9600, 1}, scale);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->trigger, 1);
    // Equal distances take the next; a previous one without a trigger gives way.
    EXPECT_EQ(event_near(10000, TriggerEvent{10300, 2}, TriggerEvent{9700, 1}, scale)->trigger, 2);
    EXPECT_FALSE(event_near(10000, TriggerEvent{20000, 2}, TriggerEvent{9900, -1}, scale));
    EXPECT_FALSE(event_near(10000, std::nullopt, std::nullopt, scale));
    // Coarse scales: three pixels are more than an int holds.
    EXPECT_EQ(event_tolerance(1e-9f), int64_t(3.0 / double(1e-9f)));
    EXPECT_TRUE(event_near(0, TriggerEvent{int64_t(2.5e9), 0}, std::nullopt, 1e-9f));
    EXPECT_EQ(event_tolerance(0), 0);
}

TEST(EventTip, TextWithAndWithoutTheTriggersText) {
    EXPECT_EQ(event_tip_text("Start", "12:00:00", "", "(E 0.0 = 1)"), "Start (t = 12:00:00)\n\n(E 0.0 = 1)");
    EXPECT_EQ(event_tip_text("Start", "", "Anlage an", "c"), "Start (t = )\nAnlage an\n\nc");
}

// ---- time scale, pages, rows, markers ---------------------------------------------------------

TEST(TypedTimeScale, ValueIsTimePerPixel) {
    struct Case {
        const char* value;
        const char* unit;
        std::optional<float> scale;
    };
    for (const Case& c : {Case{"2", "ms", 0.05f}, Case{"2,5", "s", float(1 / 25000.0)}, Case{" 1.5 ", "min", float(1 / 900000.0)},
                          Case{"1", "h", float(1 / 36000000.0)}, Case{"4", "ZP", 0.0025f}, Case{"5", "mZP", 2.0f},
                          Case{"1", "µs", 100.0f}, Case{"1", "Tage", 100.0f}, Case{"0", "ms", 0.1f},
                          Case{"abc", "ms", std::nullopt}, Case{"2x", "ms", std::nullopt}, Case{"", "ms", std::nullopt},
                          Case{"-1", "ms", std::nullopt}, Case{"1e400", "ms", std::nullopt},
                          Case{"nan", "ms", std::nullopt}, Case{"1e-300", "s", std::nullopt},
                          Case{"1e30", "h", float(1 / 3.6e37)}}) {
        const std::optional<float> got = typed_time_scale(c.value, c.unit, kTimeStamped);
        ASSERT_EQ(got.has_value(), c.scale.has_value()) << c.value << " " << c.unit;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.scale) << c.value << " " << c.unit;
        }
    }
}

// A time base typed in cycles comes back in the fields as it was typed:
// in the cycle-exact view a cycle is a thousand units of the scale to a
// column, in a recording inside the PLC without time stamps 100 units of
// time.
TEST(TypedTimeScale, CyclesTypedShowAsTyped) {
    struct Case {
        uint8_t mode;
        const char* value;
        const char* unit;
    };
    for (const Case& c : {Case{kCycleExact, "250", "mZP"}, Case{kCycleExact, "911", "mZP"}, Case{kCycleExact, "3", "ZP"},
                          Case{kCycleExact, "40", "ZP"}, Case{kPlcNoStamps, "500", "mZP"}, Case{kPlcNoStamps, "4", "ZP"}}) {
        SCOPED_TRACE(std::string(c.value) + " " + c.unit + " in mode " + std::to_string(c.mode));
        const std::optional<float> scale = typed_time_scale(c.value, c.unit, c.mode);
        ASSERT_TRUE(scale.has_value());
        ZoomRequest q;
        q.op = kZoomSet;
        q.value = *scale;
        q.unit = c.unit;
        q.mode = c.mode;
        q.stored_state = q.stored_shown = true;
        const ZoomResult r = apply_zoom(q);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.unit, c.unit);
    }
}

TEST(PrintPages, PagesOfTheShownWidth) {
    EXPECT_EQ(print_page_count(1000, 3000, 0, 10000), 6u);
    EXPECT_EQ(print_page_count(1000, 3000, 0, 1999), 1u);
    EXPECT_EQ(print_page_count(5000, 5000, 0, 10000), 1u);  // equal edges
}

TEST(NearestRow, TracesOfBitAndRegisterRows) {
    SignalRow bit{};
    bit.type = kRowTypeBit;
    bit.high_y = 10;
    bit.low_y = 25;
    AddressRecord r{};
    r.factor = 2.0;
    r.offset = 10.0f;
    EXPECT_EQ(trace_y(bit, r, 1.0), 10);
    EXPECT_EQ(trace_y(bit, r, 0.4), 25);
    SignalRow reg{};
    reg.high_y = 100;
    reg.low_y = 200;
    reg.range_minimum = 0;
    reg.range_maximum = 100;
    reg.pixels_per_unit = 1.0f;
    EXPECT_EQ(trace_y(reg, r, 110.0), 150);  // (110 - 10) / 2 = 50 raw
    EXPECT_EQ(trace_y(reg, r, 1000.0), 100);  // held at the top of the range
    reg.type = kRowTypeSigned;
    reg.range_minimum = uint32_t(-50);
    reg.range_maximum = 50;
    EXPECT_EQ(trace_y(reg, r, 10.0), 150);  // raw 0, 50 above the minimum
    r.factor = 0;
    EXPECT_FALSE(trace_y(reg, r, 10.0));
    EXPECT_EQ(nearest_of({std::nullopt, 150, 100, 130}, 120), 3);
    EXPECT_EQ(nearest_of({140, 100}, 120), 0);  // the first of equal ones
    EXPECT_EQ(nearest_of({std::nullopt}, 0), -1);
    EXPECT_EQ(nearest_of({}, 0), -1);
}

TEST(MarkerLookup, NoteBoxesEdgesIncluded) {
    std::vector<core::SignalMarker> markers(2);
    markers[0].note_time = 1000;
    markers[0].note_y = 50;
    markers[0].drawn_width = 40;
    markers[0].drawn_height = 20;
    markers[1] = markers[0];
    markers[1].note_time = 2000;
    const auto x_of = [](int64_t t) { return int(t / 10); };  // 100 and 200
    EXPECT_EQ(marker_at(markers, 100, 50, x_of), 0);
    EXPECT_EQ(marker_at(markers, 140, 70, x_of), 0);
    EXPECT_EQ(marker_at(markers, 141, 70, x_of), -1);
    EXPECT_EQ(marker_at(markers, 120, 71, x_of), -1);
    EXPECT_EQ(marker_at(markers, 210, 60, x_of), 1);
    EXPECT_EQ(marker_at({}, 100, 50, x_of), -1);
}

}  // namespace

namespace {

class WindowCommandResources : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { korvex::ui::ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(WindowCommandResources, EveryStringOfTheMenusAndTipsExists) {
    korvex::ui::test::MessageTextFn text = nullptr;
    ASSERT_TRUE(korvex::ui::test::use_language_resources(GetParam(), &text));
    korvex::ui::test::expect_resources_exist(kWindowCommandStrings, std::vector<korvex::ui::res::DialogTextId>{});
    // The tip's difference label keeps a word once its last seven characters go.
    EXPECT_GT(korvex::ui::ResourceSource::instance().String(60).size(), 8u);
    if (text) {
        EXPECT_NE(text(0x20100303), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, WindowCommandResources,
                         ::testing::Values(nullptr, "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"));

}  // namespace
