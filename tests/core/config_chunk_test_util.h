#pragma once
// A project configuration that uses every part the configuration chunk
// carries, and a field-by-field comparison of what the chunk keeps.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/config/project_config.h"
#include "core/config/project_config_record.h"

namespace chunk_test {

using namespace korvex::core;

inline std::string filled_text(const std::string& head, size_t length) {
    std::string s = head;
    for (size_t i = s.size(); i < length; ++i) s += char('a' + i % 26);
    return s;
}

// Three project sets (slot 20), two triggers, signals at records 0, 5 and
// 999 (the last one without a comment), two address sets.
inline void fill_project(ProjectConfigRecord& r, CProjectConfig* store, SoftDriverSlot* d0, SoftDriverSlot* d1) {
    r.reset(true);
    const int used[] = {0, 5, 999};
    for (int k = 0; k < 3; ++k) {
        AddressRecord& a = r.address_records[size_t(used[k])];
        const std::string addr = filled_text("MW" + std::to_string(k), 99);
        const std::string sym = filled_text("Symbol" + std::to_string(k), 149);
        std::memcpy(a.address, addr.c_str(), 100);
        std::memcpy(a.symbol, sym.c_str(), 150);
        a.address[25] = char('A' + k);  // not a digit count 1..9
        a.type = uint16_t(k == 1 ? 0x0102 : 0x0308);
        a.driver = k == 2 ? d1 : d0;
        a.option_word = uint16_t(0x8000 | k);
        a.reference_count = 1;
        a.use_counter = int16_t(k);
        a.active_counter = int16_t(k + 1);
        std::strcpy(a.unit, k ? "bar" : "\xC2\xB0""C");
        a.value_format = uint16_t(0x400 + k);
        a.factor = 0.125 * (k + 1) + 1e-9;
        a.offset = -2.5f * float(k);
        a.raw_minimum = uint32_t(k);
        a.raw_maximum = 0xFFFF0000u + uint32_t(k);
        a.value_mask = 0x00FF00FFu;
        for (int s = 0; s < 3; ++s) {
            a.positions[s] = int16_t(k + 1);
            a.colours[s] = 0x00102030 * (s + 1) + k;
            a.values_a[s] = int16_t(10 * s + k);
            a.values_b[s] = int16_t(100 * s + k);
        }
        a.bit_display = k & 1;
        for (int t = 0; t < 2; ++t)
            for (int row = 0; row < kTriggerRows; ++row) {
                TriggerCell& c = a.cells[t][row];
                c.op = row == k ? '=' : (row == 14 ? '<' : 'X');
                c.compare_value = 1000 * t + row;
                c.tolerance = row;
                c.kept = uint16_t(7 * row);
            }
        a.running_minimum = 3;
        a.running_maximum = 0x7FFF;
        a.display_digits = uint8_t(k + 2);
        a.stored_extra1 = -7;
        a.stored_extra2 = 123456;
        a.stored_extra3 = 9;
        if (k < 2) address_set_comment(a, ("comment of " + std::to_string(k)).c_str());
        for (int s = 0; s < kMaxOnlineSets; ++s) {
            a.row_top[s] = int16_t(20 + s);
            a.row_bottom[s] = int16_t(40 + s + k);
        }
        a.row_extra = uint8_t(k + 1);
    }
    r.signal_count = 3;
    r.selected_driver = d1;

    r.address_set_count = 2;
    for (int s = 0; s < 2; ++s) {
        AddressSet& set = r.address_sets[size_t(s)];
        std::snprintf(set.name, sizeof set.name, "Adressset %d", s);
        set.flags = uint8_t(s ? 0 : AddressSet::kActive);
        set.members = s ? std::vector<AddressRecord*>{&r.address_records[999], &r.address_records[0]}
                        : std::vector<AddressRecord*>{&r.address_records[5]};
        set.member_count = int32_t(set.members.size());
    }

    r.trigger_count = 2;
    for (int t = 0; t < 2; ++t) {
        TriggerConfig& g = r.triggers[size_t(t)];
        std::snprintf(g.name, sizeof g.name, "Trigger %d", t);
        g.enabled = t;
        g.on_delay = 10 + t;
        g.off_delay = 20 + t;
        TriggerActions& x = g.actions;
        x.post_trigger_time = 30000 + t;
        x.pre_trigger_time = 40000 + t;
        x.action_flags = int16_t(0x31 + t);
        x.sets_on = {0, 1};
        x.sets_off = t ? std::vector<int32_t>{} : std::vector<int32_t>{1};
        x.triggers_arm = {1 - t};
        x.triggers_disarm = {t, 1 - t, t};
        for (size_t i = 0; i < x.email_settings.size(); ++i) x.email_settings[i] = uint8_t(i * 7 + t);
        for (size_t i = 0; i < x.sms_settings.size(); ++i) x.sms_settings[i] = uint8_t(i * 3 + t);
        for (size_t i = 0; i < x.speech_settings.size(); ++i) x.speech_settings[i] = uint8_t(i * 5 + t);
        x.email_text = filled_text("Mail body ", 700 + size_t(t));  // longer than any slack
        x.speech_text = t ? "" : "Achtung";
        x.attach_signal_file = 1 - t;
        g.page_values[0] = int16_t(3 + t);
        g.page_values[1] = int16_t(-4 - t);
        for (int i = 0; i < 5; ++i) g.section_switches[i] = i * 10 + t;
    }

    r.online_set_count = 3;
    for (int s = 0; s < 3; ++s) {
        OnlineSet& o = r.online_sets[size_t(s)];
        std::snprintf(o.name, sizeof o.name, "Onlineset %d", s + 1);
        o.flags_word = int16_t(1 + s);
        o.member_count = 3;
        o.time_scale = 0.25f * float(s + 1);
        o.placement = WindowPlacement{44, 1, 3, -1, -2, 3, 4, 10, 20, 300 + s, 400};
        o.grid = 1;
        o.bar_display = uint8_t(s & 1);
        o.sample_points = 1;
        o.set_flags = 1 | (s << 4);
        o.relative_time = uint8_t(s == 2);
        o.cursor_time = 123456789012LL + s;
        o.scroll_position = -5 - s;
        o.row_arrangement = uint8_t(s);
        o.view_word = int16_t(-300 + s);
        o.placement_defaults[0] = int16_t(121 + s);
        o.placement_defaults[1] = int16_t(99 - s);
        o.owner_key = 20;
        o.markers.clear();
        for (int m = 0; m < s; ++m) {
            SignalMarker k{};
            k.text = filled_text("note ", size_t(5 + 3 * m));
            k.point_time = 1000000 + m;
            k.point_y = 17 + m;
            k.note_time = 2000000 - m;
            k.note_y = -3;
            k.popup_width = 200;
            k.popup_height = 80 + m;
            o.markers.push_back(k);
        }
        o.measurements = {TimeMeasurementEntry{5, 1, 100 + s, 900}, TimeMeasurementEntry{-1, 0, 7, 8}};
        o.measurements.resize(size_t(s));
    }
    if (store) {
        store->relation_text = "Beziehungen";
        RelationRecord x{};
        std::strcpy(x.second_text, "zweiter");
        std::strcpy(x.first_text, "erster");
        x.records[0] = &r.address_records[5];
        x.records[1] = nullptr;
        x.records[2] = &r.address_records[999];
        x.bytes[0] = 1;
        x.bytes[1] = 2;
        x.bytes[2] = 3;
        store->relations = {x};
    }
}

inline void expect_same_record(const AddressRecord& a, const AddressRecord& b, int sets, int triggers,
                               const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_STREQ(a.address, b.address);
    EXPECT_STREQ(a.symbol, b.symbol);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.driver, b.driver);
    EXPECT_EQ(a.option_word, b.option_word);
    EXPECT_EQ(a.reference_count, b.reference_count);
    EXPECT_EQ(a.use_counter, b.use_counter);
    EXPECT_EQ(a.active_counter, b.active_counter);
    EXPECT_STREQ(a.unit, b.unit);
    EXPECT_EQ(a.value_format, b.value_format);
    EXPECT_EQ(a.factor, b.factor);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.raw_minimum, b.raw_minimum);
    EXPECT_EQ(a.raw_maximum, b.raw_maximum);
    EXPECT_EQ(a.value_mask, b.value_mask);
    for (int s = 0; s < sets; ++s) {
        EXPECT_EQ(a.positions[s], b.positions[s]) << "set " << s;
        EXPECT_EQ(a.colours[s], b.colours[s]) << "set " << s;
        EXPECT_EQ(a.values_a[s], b.values_a[s]) << "set " << s;
        EXPECT_EQ(a.values_b[s], b.values_b[s]) << "set " << s;
    }
    EXPECT_EQ(a.bit_display, b.bit_display);
    EXPECT_EQ(0, std::memcmp(a.cells, b.cells, sizeof(TriggerCell) * kTriggerRows * size_t(triggers)));
    EXPECT_EQ(a.running_minimum, b.running_minimum);
    EXPECT_EQ(a.running_maximum, b.running_maximum);
    EXPECT_EQ(a.display_digits, b.display_digits);
    EXPECT_EQ(a.stored_extra1, b.stored_extra1);
    EXPECT_EQ(a.stored_extra2, b.stored_extra2);
    EXPECT_EQ(a.stored_extra3, b.stored_extra3);
    EXPECT_STREQ(a.comment ? a.comment : "", b.comment ? b.comment : "");
    EXPECT_EQ(0, std::memcmp(a.row_top, b.row_top, sizeof a.row_top));
    EXPECT_EQ(0, std::memcmp(a.row_bottom, b.row_bottom, sizeof a.row_bottom));
    EXPECT_EQ(a.row_extra, b.row_extra);
}

// Everything the chunk stores, compared field by field; b's online sets
// start at set b_first.
inline void expect_same_configuration(const ProjectConfigRecord& a, const ProjectConfigRecord& b, int b_first = 0) {
    ASSERT_EQ(a.signal_count, b.signal_count);
    const int sets = a.online_set_count;
    const int triggers = a.trigger_count;
    for (int i = 0; i < kMaxSignals; ++i) {
        const AddressRecord& x = a.address_records[size_t(i)];
        const AddressRecord& y = b.address_records[size_t(i)];
        ASSERT_EQ(x.reference_count > 0, y.reference_count > 0) << "record " << i;
        if (x.reference_count > 0) expect_same_record(x, y, sets, triggers, "record " + std::to_string(i));
    }
    EXPECT_EQ(a.selected_driver, b.selected_driver);
    ASSERT_EQ(a.address_set_count, b.address_set_count);
    for (int s = 0; s < a.address_set_count; ++s) {
        const AddressSet& x = a.address_sets[size_t(s)];
        const AddressSet& y = b.address_sets[size_t(s)];
        EXPECT_STREQ(x.name, y.name);
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_EQ(x.member_count, y.member_count);
        ASSERT_EQ(x.members.size(), y.members.size());
        for (size_t m = 0; m < x.members.size(); ++m) EXPECT_EQ(a.index_of(x.members[m]), b.index_of(y.members[m]));
    }
    ASSERT_EQ(a.trigger_count, b.trigger_count);
    for (int t = 0; t < triggers; ++t) {
        const TriggerConfig& x = a.triggers[size_t(t)];
        const TriggerConfig& y = b.triggers[size_t(t)];
        SCOPED_TRACE("trigger " + std::to_string(t));
        EXPECT_STREQ(x.name, y.name);
        EXPECT_STREQ(x.comment, y.comment);
        EXPECT_EQ(x.enabled, y.enabled);
        EXPECT_EQ(x.on_delay, y.on_delay);
        EXPECT_EQ(x.off_delay, y.off_delay);
        EXPECT_EQ(x.actions.post_trigger_time, y.actions.post_trigger_time);
        EXPECT_EQ(x.actions.pre_trigger_time, y.actions.pre_trigger_time);
        EXPECT_EQ(x.actions.action_flags, y.actions.action_flags);
        EXPECT_EQ(x.actions.sets_on, y.actions.sets_on);
        EXPECT_EQ(x.actions.sets_off, y.actions.sets_off);
        EXPECT_EQ(x.actions.triggers_arm, y.actions.triggers_arm);
        EXPECT_EQ(x.actions.triggers_disarm, y.actions.triggers_disarm);
        EXPECT_EQ(x.actions.email_settings, y.actions.email_settings);
        EXPECT_EQ(x.actions.email_text, y.actions.email_text);
        EXPECT_EQ(x.actions.attach_signal_file, y.actions.attach_signal_file);
        EXPECT_EQ(x.actions.sms_settings, y.actions.sms_settings);
        EXPECT_EQ(x.actions.speech_settings, y.actions.speech_settings);
        EXPECT_EQ(x.actions.speech_text, y.actions.speech_text);
        EXPECT_EQ(x.page_values[0], y.page_values[0]);
        EXPECT_EQ(x.page_values[1], y.page_values[1]);
        EXPECT_EQ(0, std::memcmp(x.section_switches, y.section_switches, sizeof x.section_switches));
    }
    ASSERT_EQ(a.online_set_count, b.online_set_count);
    for (int s = 0; s < sets; ++s) {
        const OnlineSet& x = a.online_sets[size_t(s)];
        const OnlineSet& y = b.online_sets[size_t(b_first + s)];
        SCOPED_TRACE("online set " + std::to_string(s));
        EXPECT_STREQ(x.name, y.name);
        EXPECT_EQ(x.flags_word, y.flags_word);
        EXPECT_EQ(x.member_count, y.member_count);
        EXPECT_EQ(x.time_scale, y.time_scale);
        EXPECT_EQ(0, std::memcmp(&x.placement, &y.placement, sizeof x.placement));
        EXPECT_EQ(x.grid, y.grid);
        EXPECT_EQ(x.bar_display, y.bar_display);
        EXPECT_EQ(x.sample_points, y.sample_points);
        EXPECT_EQ(x.set_flags, y.set_flags);
        EXPECT_EQ(x.relative_time, y.relative_time);
        EXPECT_EQ(x.cursor_time, y.cursor_time);
        EXPECT_EQ(x.scroll_position, y.scroll_position);
        EXPECT_EQ(x.row_arrangement, y.row_arrangement);
        EXPECT_EQ(x.view_word, y.view_word);
        EXPECT_EQ(x.placement_defaults[0], y.placement_defaults[0]);
        EXPECT_EQ(x.placement_defaults[1], y.placement_defaults[1]);
        ASSERT_EQ(x.markers.size(), y.markers.size());
        for (size_t m = 0; m < x.markers.size(); ++m) {
            const SignalMarker& p = x.markers[m];
            const SignalMarker& q = y.markers[m];
            EXPECT_EQ(p.text, q.text);
            EXPECT_EQ(p.point_time, q.point_time);
            EXPECT_EQ(p.point_y, q.point_y);
            EXPECT_EQ(p.note_time, q.note_time);
            EXPECT_EQ(p.note_y, q.note_y);
            EXPECT_EQ(p.popup_width, q.popup_width);
            EXPECT_EQ(p.popup_height, q.popup_height);
        }
        ASSERT_EQ(x.measurements.size(), y.measurements.size());
        EXPECT_TRUE(x.measurements.empty() ||
                    0 == std::memcmp(x.measurements.data(), y.measurements.data(),
                                     x.measurements.size() * sizeof(TimeMeasurementEntry)));
    }
}

}  // namespace chunk_test
