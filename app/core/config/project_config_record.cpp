#include "core/config/project_config_record.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/config/project_config.h"
#include "core/shared_helpers.h"
#include "core/signal_row.h"

namespace korvex::core {

RemoteAccessSettings g_remote_access{};

namespace {

RecordAllocator g_allocator{&std::malloc, &std::free};

char* duplicate_text(const char* text) {
    if (!text || !*text) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(g_allocator.allocate(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

void set_record_allocator(const RecordAllocator& allocator) {
    g_allocator = (allocator.allocate && allocator.release) ? allocator : RecordAllocator{&std::malloc, &std::free};
}

const RecordAllocator& record_allocator() { return g_allocator; }

void address_free_comment(AddressRecord& record) {
    if (record.comment) g_allocator.release(record.comment);
    record.comment = nullptr;
}

void address_set_comment(AddressRecord& record, const char* text) {
    // Copy first: text may be the record's own comment.
    char* copy = duplicate_text(text);
    address_free_comment(record);
    record.comment = copy;
}

void address_record_assign(AddressRecord& dst, const AddressRecord& src) {
    if (&dst == &src) return;
    char* copy = duplicate_text(src.comment);
    address_free_comment(dst);
    dst = src;
    dst.comment = copy;
}

AddressRecord address_configured_part(const AddressRecord& record) {
    AddressRecord r = record;
    r.flags = 0;
    r.comment = nullptr;
    r.bit_display_changed = 0;
    const size_t from = offsetof(AddressRecord, channel);
    const size_t to = offsetof(AddressRecord, current_raw) + sizeof r.current_raw;
    std::memset(reinterpret_cast<char*>(&r) + from, 0, to - from);
    return r;
}

uint32_t address_type_maximum(uint16_t type) {
    switch (type & 0xF0FE) {
        case 4: return 255;
        case 8: return 65535;
        case 16: return 0xFFFFFFFFu;
        default: return 1;
    }
}

void address_record_set_new_defaults(AddressRecord& r, uint16_t value_format, bool black_default_colour) {
    r.flags = 0;
    r.option_word = 0;
    r.reference_count = r.use_counter = r.active_counter = 0;
    std::memset(r.unit, 0, sizeof r.unit);
    r.value_format = value_format;
    r.factor = 1.0;
    r.offset = 0.0f;
    r.raw_minimum = 0;
    r.raw_maximum = address_type_maximum(r.type);
    r.value_mask = 0xFFFFFFFFu;
    std::memset(r.positions, 0, sizeof r.positions);
    for (auto& trigger : r.cells)
        for (TriggerCell& cell : trigger) {
            cell = TriggerCell{};
            cell.op = kTriggerOpUnused;
        }
    const int32_t colour = black_default_colour ? 0 : int32_t(colour_code_to_rgb(r.type & kAddrTypeFamilyMask));
    for (int32_t& c : r.colours) c = colour;
    std::memset(r.values_a, 0, sizeof r.values_a);
    std::memset(r.values_b, 0, sizeof r.values_b);
    std::memset(r.row_top, 0, sizeof r.row_top);
    std::memset(r.row_bottom, 0, sizeof r.row_bottom);
    r.row_extra = 0;
    r.bit_display = 0;
    r.bit_display_changed = 0;
}

ProjectConfigRecord::ProjectConfigRecord() : ProjectConfigFields() {
    for (OnlineSet& set : online_sets) {
        set.window = nullptr;
        set.rows = nullptr;
        set.set_flags = 0;
    }
    window_slot_key = -1;
    reset(true);
}

ProjectConfigRecord::ProjectConfigRecord(const ProjectConfigRecord& other) : ProjectConfigFields(other) {
    adopt_heap_parts_of(other);
}

ProjectConfigRecord& ProjectConfigRecord::operator=(const ProjectConfigRecord& other) {
    if (this == &other) return *this;
    for (AddressRecord& r : address_records) address_free_comment(r);
    ProjectConfigFields::operator=(other);
    adopt_heap_parts_of(other);
    return *this;
}

ProjectConfigRecord::~ProjectConfigRecord() {
    for (AddressRecord& r : address_records) address_free_comment(r);
}

void ProjectConfigRecord::adopt_heap_parts_of(const ProjectConfigRecord& other) {
    // The memberwise copy shares other's comments; give this record its own.
    for (AddressRecord& r : address_records) r.comment = duplicate_text(r.comment);
    for (AddressSet& set : address_sets)
        for (AddressRecord*& m : set.members) m = rebase(m, other);
    for (RuntimeTrigger& t : runtime_triggers) t = RuntimeTrigger{};
}

void ProjectConfigRecord::free_heap_parts() {
    for (TriggerConfig& t : triggers) {
        t.actions.sets_on.clear();
        t.actions.sets_off.clear();
        t.actions.triggers_arm.clear();
        t.actions.triggers_disarm.clear();
        t.actions.email_text.clear();
        t.actions.speech_text.clear();
    }
    for (AddressSet& set : address_sets) {
        set.members.clear();
        set.member_count = -1;
    }
    // All records, not only the used ones: a comment left on a freed record
    // would otherwise leak.
    for (AddressRecord& r : address_records) address_free_comment(r);
    for (OnlineSet& set : online_sets) {
        set.markers.clear();
        set.measurements.clear();
    }
}

void ProjectConfigRecord::set_online_set_defaults(OnlineSet& set, uint8_t bar_display) {
    set.flags_word = 2;
    set.member_count = 0;
    set.window_index = -1;
    set.bar_display = bar_display;
    set.grid = 0;
    set.sample_points = 0;
    set.window = nullptr;
    set.time_scale = kDefaultTimeScale;
    set.placement = WindowPlacement{};
    set.owner_key = -1;
    set.in_use = 0;
    set.set_flags = 0;
    set.row_count = 0;
    set.relative_time = 0;
    set.cursor_time = 0;
    set.scroll_position = 0;
    set.row_arrangement = 0;
    set.view_word = 0;
    set.rows = nullptr;
    set.markers.clear();
    set.second_key = -1;
    set.second_key_enabled = 0;
    set.placement_defaults[0] = 120;
    set.placement_defaults[1] = 100;
    set.skip_count = 0;
    set.measurements.clear();
    set.file_placed = 0;
    set.compare_kept_flags = 0;
}

void ProjectConfigRecord::release_file_set(OnlineSet& set) {
    set.owner_key = -1;
    // Notes a closed window left for its file's save go with the file.
    if (!set.window) set.markers.clear();
    if (!set.file_placed) return;
    void* window = set.window;
    SignalRow* rows = set.rows;
    const int32_t row_count = set.row_count;
    const int16_t window_index = set.window_index;
    std::memset(set.name, 0, sizeof set.name);
    set_online_set_defaults(set, 1);
    set.window = window;
    set.rows = rows;
    set.row_count = row_count;
    set.window_index = window_index;
}

void ProjectConfigRecord::reset(bool full, bool keep_names) {
    free_heap_parts();
    address_set_count = 0;
    current_address_set = 0;
    signal_count = 0;
    if (full) {
        current_online_set = 0;
        for (OnlineSet& set : online_sets) set.flags_word = 2;
        open_window_count = 0;
    }
    trigger_count = 0;

    for (AddressSet& set : address_sets) set.member_count = -1;

    for (AddressRecord& r : address_records) {
        r.reference_count = r.use_counter = r.active_counter = 0;
        r.flags = 0;
        std::memset(r.colours, 0, sizeof r.colours);
        std::memset(r.values_a, 0, sizeof r.values_a);
        std::memset(r.values_b, 0, sizeof r.values_b);
        std::memset(r.row_top, 0, sizeof r.row_top);
        std::memset(r.row_bottom, 0, sizeof r.row_bottom);
        r.row_extra = 0;
        r.bit_display = 0;
        r.bit_display_changed = 0;
        r.comment = nullptr;  // freed above
    }

    // Name and both delays survive a reset; the rest of the actions go back
    // to their defaults.
    for (TriggerConfig& t : triggers) {
        t.actions = TriggerActions{};
        std::memset(t.comment, 0, sizeof t.comment);
        t.enabled = 1;
        t.actions.action_flags = kTriggerActionDefault;
        t.actions.post_trigger_time = kDefaultTriggerWindow;
        t.actions.pre_trigger_time = kDefaultTriggerWindow;
    }

    if (full) {
        // The windows' rows hang off the live record's sets; a working copy
        // only shares them, so only the live record outside an edit frees them.
        const bool owns_rows = g_project_config && g_project_config->live() == this && !g_project_config->working();
        for (OnlineSet& set : online_sets) {
            if (owns_rows) signal_rows_free(&set.rows);
            std::memset(set.name, 0, sizeof set.name);
            set_online_set_defaults(set, 1);
        }
    }

    address_sets[0].linked_online_set = 0;
    if (keep_names && !full) return;
    std::memset(online_sets[0].name, 0, sizeof online_sets[0].name);
    std::strncpy(online_sets[0].name, kDefaultOnlineSetName, sizeof online_sets[0].name - 1);
    online_set_count = 1;
}

AddressRecord* ProjectConfigRecord::rebase(const AddressRecord* pointer, const ProjectConfigRecord& from) const {
    int i = from.index_of(pointer);
    return i < 0 ? nullptr : const_cast<AddressRecord*>(address_records.data() + i);
}

}  // namespace korvex::core
