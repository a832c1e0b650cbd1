#include "core/config/config_chunk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>

#include "core/acquisition/acq_locks.h"
#include "core/consumer/running_range.h"
#include "core/triggers/pseudo_signals.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_file_format.h"
#include "core/triggers/trigger_engine.h"

namespace korvex::core {

CPseudoSignalTable* g_computed_signals = nullptr;

namespace {

// The consumer decodes into the live records under the values lock and steps
// their trees under the trigger lock, so a read copies and replaces the live
// record under both.
struct LiveRecordLocks {
    std::lock_guard<RankedLock> values{g_acq_values_lock};
    std::lock_guard<RankedLock> trigger{g_trigger_lock};
};

// ---- writing ---------------------------------------------------------------------

// Writes into `base`, or only counts when base is null: the writer runs once
// to size the chunk and once to fill it, so the two can never disagree.
class Out {
public:
    explicit Out(uint8_t* base) : base_(base) {}
    void bytes(const void* p, size_t n) {
        if (base_ && n) std::memcpy(base_ + pos_, p, n);
        pos_ += n;
    }
    void zeros(size_t n) {
        if (base_ && n) std::memset(base_ + pos_, 0, n);
        pos_ += n;
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void u16(uint16_t v) {
        uint8_t b[2];
        sf_put_u16(b, v);
        bytes(b, 2);
    }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void u32(uint32_t v) {
        uint8_t b[4];
        sf_put_u32(b, v);
        bytes(b, 4);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void i64(int64_t v) {
        uint8_t b[8];
        sf_put_i64(b, v);
        bytes(b, 8);
    }
    void f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    size_t pos() const { return pos_; }

private:
    uint8_t* base_;
    size_t pos_ = 0;
};

void put_f64(uint8_t* p, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    sf_put_u64(p, u);
}
void put_f32(uint8_t* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    sf_put_u32(p, u);
}
double get_f64(const uint8_t* p) {
    const uint64_t u = sf_get_u64(p);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}
float get_f32(const uint8_t* p) {
    const uint32_t u = sf_get_u32(p);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

void encode_cell(const TriggerCell& c, uint8_t* p) {
    p[0] = uint8_t(c.op);
    std::memcpy(p + 1, c.reserved1, 3);
    sf_put_i32(p + 4, c.compare_value);
    sf_put_i32(p + 8, c.tolerance);
    sf_put_u16(p + 12, c.kept);
    std::memcpy(p + 14, c.reserved2, 2);
}
void decode_cell(const uint8_t* p, TriggerCell& c) {
    c.op = char(p[0]);
    std::memcpy(c.reserved1, p + 1, 3);
    c.compare_value = sf_get_i32(p + 4);
    c.tolerance = sf_get_i32(p + 8);
    c.kept = sf_get_u16(p + 12);
    std::memcpy(c.reserved2, p + 14, 2);
}

int driver_ordinal(const std::vector<SoftDriverSlot*>& drivers, const SoftDriverSlot* d) {
    if (!d) return -1;
    for (size_t i = 0; i < drivers.size(); ++i)
        if (drivers[i] == d) return int(i);
    return -1;
}

int used_count(const ProjectConfigRecord& r) {
    int n = 0;
    int seen = 0;
    for (int i = 0; i < kMaxSignals && seen < r.signal_count; ++i)
        if (r.address_records[size_t(i)].reference_count > 0) {
            ++seen;
            ++n;
        }
    return n;
}

template <class F>
void for_used(const ProjectConfigRecord& r, F&& f) {
    int seen = 0;
    for (int i = 0; i < kMaxSignals && seen < r.signal_count; ++i)
        if (r.address_records[size_t(i)].reference_count > 0) {
            ++seen;
            f(i, r.address_records[size_t(i)]);
        }
}

// The signal record keeps the historic overlapping layout: the text part at
// Q and the trigger cells that follow at Q - 4 + 90C share bytes for small C.
void put_signal_record(Out& o, const AddressRecord& r, int index, int sets, int triggers, int driver) {
    const size_t size = chunk_signal_record_size(sets, triggers);
    const size_t q = 123 + 10 * size_t(sets);
    // With no online set the text part would reach past the record: it is
    // laid out in scratch room and cut at the record's end.
    std::vector<uint8_t> b(std::max(size, q + 185), 0);
    uint8_t* p = b.data();
    sf_put_i32(p, index);
    sf_put_u16(p + 4, r.type);
    std::memcpy(p + 6, r.address, 25);
    std::memcpy(p + 31, r.symbol, 40);
    sf_put_i32(p + 71, driver);
    sf_put_u16(p + 75, r.option_word);
    sf_put_u16(p + 77, uint16_t(r.reference_count));
    sf_put_u16(p + 79, uint16_t(r.use_counter));
    sf_put_u16(p + 81, uint16_t(r.active_counter));
    std::memcpy(p + 83, r.unit, 10);
    sf_put_u16(p + 93, r.value_format);
    put_f64(p + 95, r.factor);
    put_f32(p + 103, r.offset);
    sf_put_u32(p + 107, r.raw_minimum);
    sf_put_u32(p + 111, r.raw_maximum);
    sf_put_u32(p + 115, r.value_mask);
    const size_t c = size_t(sets);
    for (size_t s = 0; s < c; ++s) {
        sf_put_u16(p + 119 + 2 * s, uint16_t(r.positions[s]));
        sf_put_i32(p + 119 + 2 * c + 4 * s, r.colours[s]);
        sf_put_u16(p + 119 + 6 * c + 2 * s, uint16_t(r.values_b[s]));
        sf_put_u16(p + 119 + 8 * c + 2 * s, uint16_t(r.values_a[s]));
    }
    sf_put_i32(p + 119 + 10 * c, r.bit_display);
    std::memcpy(p + q, r.address + 25, 75);
    std::memcpy(p + q + 75, r.symbol + 40, 110);
    const size_t cells = q - 4 + 90 * c;
    for (int t = 0; t < triggers; ++t)
        for (int row = 0; row < kTriggerRows; ++row)
            encode_cell(r.cells[t][row], p + cells + 16 * size_t(t * kTriggerRows + row));
    const size_t e = cells + 240 * size_t(triggers);
    const RunningRange running = acq_running_range(r);
    sf_put_u32(p + e, running.minimum);
    sf_put_u32(p + e + 4, running.maximum);
    std::memcpy(p + e + 8, r.symbol + 50, 90);
    p[e + 98] = r.display_digits;
    sf_put_i32(p + e + 99, r.stored_extra1);
    sf_put_i32(p + e + 103, r.stored_extra2);
    p[e + 107] = r.stored_extra3;
    o.bytes(p, size);
}

void put_text_field(Out& o, const char* text, size_t field) {
    const size_t n = strnlen(text, field);
    o.bytes(text, n);
    o.zeros(field - n);
}

void put_online_set(Out& o, const OnlineSet& s, uint8_t display) {
    o.i16(s.compare_kept_flags ? s.compare_kept_flags : s.flags_word);
    o.i16(s.member_count);
    o.bytes(s.name, 50);
    o.f32(s.time_scale);
    const WindowPlacement& w = s.placement;
    for (uint32_t v : {w.length, w.flags, w.show_command}) o.u32(v);
    for (int32_t v : {w.min_x, w.min_y, w.max_x, w.max_y, w.left, w.top, w.right, w.bottom}) o.i32(v);
    o.u8(s.grid);
    o.u8(s.bar_display);
    o.u8(s.sample_points);
    o.i32(s.set_flags);
    o.u8(display);
    o.u8(s.relative_time);
    o.i64(s.cursor_time);
    o.i64(s.scroll_position);
    o.u8(s.row_arrangement);
    o.i16(s.view_word);
    o.i16(s.placement_defaults[0]);
    o.i16(s.placement_defaults[1]);
}

void put_list(Out& o, const std::vector<int32_t>& list) {
    o.i32(int32_t(list.size()));
    for (int32_t v : list) o.i32(v);
}

void put_trigger(Out& o, const TriggerConfig& t) {
    const TriggerActions& a = t.actions;
    o.bytes(t.name, 50);
    o.i16(a.action_flags);
    o.i32(t.enabled);
    o.i64(t.on_delay);
    o.i64(t.off_delay);
    o.i64(a.post_trigger_time);
    o.i64(a.pre_trigger_time);
    put_list(o, a.sets_on);
    put_list(o, a.sets_off);
    put_list(o, a.triggers_arm);
    put_list(o, a.triggers_disarm);
    // Stored order: speech, e-mail, SMS, arm/disarm, sets.
    for (int i : {4, 2, 3, 0, 1}) o.i32(t.section_switches[i]);
    o.bytes(a.speech_settings.data(), a.speech_settings.size());
    o.i32(int32_t(a.speech_text.size()));
    o.zeros(4);  // the text pointer's bytes
    o.bytes(a.speech_text.data(), a.speech_text.size());
    o.bytes(a.email_settings.data(), a.email_settings.size());
    o.i32(int32_t(a.email_text.size()));
    o.zeros(4);
    o.i32(a.attach_signal_file);
    o.bytes(a.email_text.data(), a.email_text.size());
    o.bytes(a.sms_settings.data(), a.sms_settings.size());
}

void put_markers(Out& o, const OnlineSet& s) {
    o.i32(int32_t(s.markers.size()));
    for (const SignalMarker& m : s.markers) {
        o.i16(int16_t(m.text.size()));
        o.bytes(m.text.data(), m.text.size());
        o.u8(0);
        o.i32(m.point_y);
        o.i64(m.point_time);
        o.i32(m.note_y);
        o.i64(m.note_time);
        o.i32(m.popup_width);
        o.i32(m.popup_height);
    }
    o.i32(int32_t(s.measurements.size()));
    for (const TimeMeasurementEntry& e : s.measurements) {
        o.i32(e.signal);
        o.i32(e.bit_level);
        o.i64(e.start_time);
        o.i64(e.end_time);
    }
}

// The trigger comments follow the content as a tagged section, written only
// when a trigger has one: readers that do not know the tag stop before it.
constexpr uint32_t kTriggerCommentTag = 0x544D4354;  // "TCMT"

void put_trigger_comments(Out& o, const ProjectConfigRecord& r, int t_count) {
    size_t length = 0;
    for (int t = 0; t < t_count; ++t) length += 2 + strnlen(r.triggers[size_t(t)].comment, sizeof r.triggers[0].comment - 1);
    if (length == size_t(2 * t_count)) return;
    o.u32(kTriggerCommentTag);
    o.u32(uint32_t(length));
    for (int t = 0; t < t_count; ++t) {
        const char* text = r.triggers[size_t(t)].comment;
        const size_t n = strnlen(text, sizeof r.triggers[0].comment - 1);
        o.u16(uint16_t(n));
        o.bytes(text, n);
    }
}

void write_chunk(Out& o, const ConfigChunkEnv& env, int active_slot) {
    const ProjectConfigRecord& r = *env.record;
    const std::vector<int> sets = chunk_online_sets_for_slot(r, active_slot);
    const int s_count = used_count(r);
    const int c = int(sets.size());
    const int t_count = std::clamp<int>(r.trigger_count, 0, kMaxTriggers);
    const int a_count = std::clamp<int>(r.address_set_count, 0, kMaxAddressSets);

    o.u32(kChunkMagicCurrent);
    o.i16(int16_t(s_count));
    o.i16(int16_t(a_count));
    o.i16(int16_t(c));
    o.i16(int16_t(t_count));
    o.i32(driver_ordinal(env.drivers, r.selected_driver));

    for_used(r, [&](int i, const AddressRecord& a) {
        put_signal_record(o, a, i, c, t_count, driver_ordinal(env.drivers, a.driver));
    });
    for (int i : sets)
        put_online_set(o, r.online_sets[size_t(i)], env.display_modes ? env.display_modes[i] : uint8_t(1));
    for (int t = 0; t < t_count; ++t) put_trigger(o, r.triggers[size_t(t)]);
    for (int a = 0; a < a_count; ++a) {
        const AddressSet& set = r.address_sets[size_t(a)];
        o.u8(set.flags);
        o.i32(set.member_count < 0 ? set.member_count : int32_t(set.members.size()));
        o.bytes(set.name, 50);
        for (const AddressRecord* m : set.members) o.i32(r.index_of(m));
    }
    // Recording settings.
    const SettingsBlock empty{};
    const SettingsBlock& st = env.settings ? *env.settings : empty;
    o.u8(st.recording_mode);
    put_text_field(o, st.signal_file_path, kStoredPathSize);
    put_text_field(o, st.project_path, kStoredPathSize);
    put_text_field(o, st.export_file, kStoredPathSize);
    o.i64(st.file_split_interval);
    o.i32(st.file_split_size);
    o.u8(st.file_split_mode);
    for (int i : sets) put_markers(o, r.online_sets[size_t(i)]);
    for_used(r, [&](int, const AddressRecord& a) {
        if (!a.comment || !*a.comment) {
            o.u16(0);
            return;
        }
        const size_t n = std::min<size_t>(std::strlen(a.comment), 0xFFFE);
        o.u16(uint16_t(n + 1));
        o.bytes(a.comment, n);
        o.u8(0);
    });
    o.i16(st.keep_days);
    o.zeros(kChunkKeepDaysGap);
    const std::vector<uint8_t> no_modem;
    const std::vector<uint8_t>& modem = env.remote ? env.remote->modem_record : no_modem;
    const size_t m = std::min<size_t>(modem.size(), 0xFFFF);
    o.u16(uint16_t(m));
    o.bytes(modem.data(), m);
    for_used(r, [&](int i, const AddressRecord& a) {
        o.i32(i);
        for (int s = 0; s < kMaxOnlineSets; ++s) o.i16(a.row_top[s]);
        for (int s = 0; s < kMaxOnlineSets; ++s) o.i16(a.row_bottom[s]);
        o.u8(a.row_extra);
    });
    for (int t = 0; t < t_count; ++t) {
        o.i16(r.triggers[size_t(t)].page_values[1]);
        o.i16(r.triggers[size_t(t)].page_values[0]);
    }
    const size_t computed = env.computed ? env.computed->Serialize(nullptr) : 0;
    o.i32(int32_t(computed));
    if (computed) {
        std::vector<uint8_t> buf(computed);
        env.computed->Serialize(buf.data());
        o.bytes(buf.data(), computed);
    }
    const std::vector<RelationRecord> no_relations;
    const std::vector<RelationRecord>& rel = env.store ? env.store->relations : no_relations;
    const std::string text = env.store ? env.store->relation_text : std::string();
    o.i16(int16_t(std::min<size_t>(rel.size(), 0x7FFF)));
    o.i32(text.empty() ? 0 : int32_t(text.size() + 1));
    if (!text.empty()) {
        o.bytes(text.data(), text.size());
        o.u8(0);
    }
    for (size_t i = 0; i < rel.size() && i < 0x7FFF; ++i) {
        const RelationRecord& x = rel[i];
        o.bytes(x.second_text, 150);
        o.bytes(x.first_text, 150);
        for (int k = 0; k < 3; ++k) {
            o.i32(x.records[k] ? r.index_of(x.records[k]) : -1);
            o.u8(x.bytes[k]);
        }
    }
    put_trigger_comments(o, r, t_count);
}

// ---- reading ---------------------------------------------------------------------

struct ChunkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_chunk_error(const std::string& what) { throw ChunkError(what); }

class In {
public:
    In(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    const uint8_t* take(size_t k, const char* what) {
        if (k > n_ - pos_) throw_chunk_error(std::string("chunk ends inside ") + what);
        const uint8_t* q = p_ + pos_;
        pos_ += k;
        return q;
    }
    uint8_t u8(const char* w) { return *take(1, w); }
    int16_t i16(const char* w) { return int16_t(sf_get_u16(take(2, w))); }
    uint16_t u16(const char* w) { return sf_get_u16(take(2, w)); }
    int32_t i32(const char* w) { return sf_get_i32(take(4, w)); }
    int64_t i64(const char* w) { return sf_get_i64(take(8, w)); }
    float f32(const char* w) { return get_f32(take(4, w)); }
    size_t left() const { return n_ - pos_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

enum class Layout { kCurrent, kB, kD, k1, k0 };

Layout layout_of(uint32_t magic) {
    switch (magic) {
    case kChunkMagicCurrent: return Layout::kCurrent;
    case kChunkMagicB: return Layout::kB;
    case kChunkMagicD: return Layout::kD;
    case kChunkMagic1: return Layout::k1;
    default: return Layout::k0;
    }
}

bool has_sections_7_to_9(Layout l) { return l == Layout::kCurrent || l == Layout::kB || l == Layout::kD; }

bool folder_exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string folder_of_file(const std::string& file) {
    const size_t cut = file.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
}

bool ends_with_no_case(const std::string& text, std::string_view end) {
    if (text.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
    return true;
}

// The folder a stored folder setting stands for: itself, or the folder of
// the file it names (the last recording, the project file; with no
// extension always a file, the export file).
std::string folder_named(const std::string& path, std::string_view file_extension) {
    return ends_with_no_case(path, file_extension) ? folder_of_file(path) : path;
}

template <size_t N>
void set_field(char (&field)[N], const std::string& text) {
    copy_text_field(field, N, text);
}

std::string text_of(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n)); }

std::vector<int32_t> read_list(In& in, const char* what) {
    const int32_t n = in.i32(what);
    if (n < 0 || size_t(n) > in.left() / 4) throw_chunk_error(std::string("bad count in ") + what);
    std::vector<int32_t> out(static_cast<size_t>(n));
    for (int32_t& v : out) v = in.i32(what);
    return out;
}

// The staging record is about 5 MB. Each thread keeps its last one, emptied
// of its heap parts, for its next read: reads come in runs (a project load
// checks its chunk and then reads it, every slot switch reads one), and
// copying into a block in use costs a fraction of faulting in a new one.
thread_local std::unique_ptr<ProjectConfigRecord> t_spare_record;

// A copy of `from` to stage into: the thread's spare when it has one.
std::unique_ptr<ProjectConfigRecord> staging_copy_of(const ProjectConfigRecord& from) {
    std::unique_ptr<ProjectConfigRecord> record = std::move(t_spare_record);
    if (!record) return std::make_unique<ProjectConfigRecord>(from);
    *record = from;
    return record;
}

// Everything read, held aside until the whole chunk has proved sound.
struct Staged {
    Staged() = default;
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;
    ~Staged() {
        if (!record) return;
        record->free_heap_parts();
        t_spare_record = std::move(record);
    }

    std::unique_ptr<ProjectConfigRecord> record;
    SettingsBlock settings{};
    int16_t keep_days = 1;
    bool have_modem = false;
    std::vector<uint8_t> modem;
    std::vector<uint8_t> computed;
    std::string relation_text;
    std::vector<RelationRecord> relations;
    uint8_t display_modes[kWindowCount]{};
    int highest_loaded = 0;
    // By set of the chunk: where it was read, and whether into one of the
    // project's sets, which keeps its own display mode.
    std::vector<int> targets;
    std::vector<bool> project_set_kept;
    std::vector<int> driver_signals;  // +1 per signal, by ordinal
    std::string stored_signal_path, stored_project_path, stored_export_file;
};

struct SignalLayout {
    size_t head;    // 71, or 49 for the two oldest layouts
    size_t factor;  // 8 or 4
    size_t address_head, symbol_head;
};

SignalLayout signal_layout(Layout l) {
    switch (l) {
    case Layout::kCurrent: return {71, 8, 25, 40};
    case Layout::kB:
    case Layout::kD: return {71, 4, 25, 40};
    case Layout::k1: return {49, 4, 16, 27};
    case Layout::k0: return {49, 4, 13, 30};
    }
    return {71, 8, 25, 40};
}

void reset_acquisition_fields(AddressRecord& r) {
    r.channel = 0;
    r.data_type = 0;
    r.bit_mask = 0;
    r.new_value = 0;
    r.table_index = -1;
    r.held_packet_ref = nullptr;
    r.byte_offset = 0;
    r.counter_ref = nullptr;
    r.last_count = 0;
    r.scaled_value = 0;
    r.scaled_raw = 0;
    r.value_time = 0;
    r.current_raw = 0;
}

void read_signal_record(In& in, Layout layout, int sets, int triggers, const ConfigChunkEnv& env, Staged& st,
                        std::vector<bool>& seen, int ordinal) {
    const SignalLayout sl = signal_layout(layout);
    // Offsets of the current layout, moved by the shorter head and factor.
    const auto at = [&](size_t x) {
        if (x >= 71) x = x - 71 + sl.head;
        if (x >= 103 - 71 + sl.head) x = x - 8 + sl.factor;
        return x;
    };
    const size_t size = at(chunk_signal_record_size(sets, triggers));
    const uint8_t* p = in.take(size, "a signal record");
    const int32_t index = sf_get_i32(p);
    if (index < 0 || index >= kMaxSignals)
        throw_chunk_error("signal record " + std::to_string(ordinal) + " names record " + std::to_string(index));
    if (seen[size_t(index)])
        throw_chunk_error("signal record " + std::to_string(ordinal) + " repeats record " + std::to_string(index));
    seen[size_t(index)] = true;
    AddressRecord& r = st.record->address_records[size_t(index)];
    r.type = sf_get_u16(p + 4);
    std::memset(r.address, 0, sizeof r.address);
    std::memset(r.symbol, 0, sizeof r.symbol);
    std::memcpy(r.address, p + 6, sl.address_head);
    std::memcpy(r.symbol, p + 6 + sl.address_head, sl.symbol_head);
    const int32_t driver = sf_get_i32(p + at(71));
    if (driver < -1 || driver >= int32_t(env.drivers.size()))
        throw_chunk_error("signal record " + std::to_string(ordinal) + " names driver " + std::to_string(driver) +
                          " of " + std::to_string(env.drivers.size()) + " loaded");
    r.driver = driver < 0 ? nullptr : env.drivers[size_t(driver)];
    if (driver >= 0) ++st.driver_signals[size_t(driver)];
    r.option_word = sf_get_u16(p + at(75));
    r.reference_count = int16_t(sf_get_u16(p + at(77)));
    r.use_counter = int16_t(sf_get_u16(p + at(79)));
    r.active_counter = int16_t(sf_get_u16(p + at(81)));
    if (r.reference_count <= 0) throw_chunk_error("signal record " + std::to_string(ordinal) + " is not in use");
    std::memcpy(r.unit, p + at(83), 10);
    r.unit[9] = '\0';
    r.value_format = sf_get_u16(p + at(93));
    r.factor = sl.factor == 8 ? get_f64(p + at(95)) : double(get_f32(p + at(95)));
    r.offset = get_f32(p + at(103));
    r.raw_minimum = sf_get_u32(p + at(107));
    r.raw_maximum = sf_get_u32(p + at(111));
    r.value_mask = sf_get_u32(p + at(115));
    const size_t c = size_t(sets);
    std::memset(r.positions, 0, sizeof r.positions);
    for (size_t s = 0; s < c; ++s) {
        r.positions[s] = int16_t(sf_get_u16(p + at(119 + 2 * s)));
        r.colours[s] = sf_get_i32(p + at(119 + 2 * c + 4 * s));
        r.values_b[s] = int16_t(sf_get_u16(p + at(119 + 6 * c + 2 * s)));
        r.values_a[s] = int16_t(sf_get_u16(p + at(119 + 8 * c + 2 * s)));
    }
    r.bit_display = sf_get_i32(p + at(119 + 10 * c));
    const size_t q = 123 + 10 * c;
    const size_t cells = q - 4 + 90 * c;
    // Without an online set the text part lies under the later fields and
    // carries nothing of the texts; taking it would fill the address with
    // the running range and symbol bytes.
    if (sets > 0) {
        std::memcpy(r.address + 25, p + at(q), 75);
        std::memcpy(r.symbol + 40, p + at(q + 75), 110);
    }
    if (layout == Layout::k1 || layout == Layout::k0) {
        std::memset(r.colours, 0, sizeof r.colours);
        std::memset(r.values_a, 0, sizeof r.values_a);
        std::memset(r.values_b, 0, sizeof r.values_b);
        r.bit_display = 0;
    }
    for (int t = 0; t < triggers; ++t)
        for (int row = 0; row < kTriggerRows; ++row)
            decode_cell(p + at(cells + 16 * size_t(t * kTriggerRows + row)), r.cells[t][row]);
    reset_acquisition_fields(r);
    const size_t e = cells + 240 * size_t(triggers);
    r.running_minimum = sf_get_u32(p + at(e));
    r.running_maximum = sf_get_u32(p + at(e + 4));
    std::memcpy(r.symbol + 50, p + at(e + 8), 90);
    // Symbol characters the cells overwrote are lost; keep none of their bytes.
    for (size_t j = 140; j < 150; ++j)
        if (sets == 0 || q + 75 + (j - 40) >= cells) r.symbol[j] = '\0';
    r.address[99] = '\0';
    r.symbol[149] = '\0';
    r.display_digits = p[at(e + 98)];
    r.stored_extra1 = sf_get_i32(p + at(e + 99));
    r.stored_extra2 = sf_get_i32(p + at(e + 103));
    r.stored_extra3 = p[at(e + 107)];
    if (r.address[25] >= 1 && r.address[25] <= 9) r.display_digits = uint8_t(r.address[25]);
    if (r.display_digits > 30) r.display_digits = 0;
    // The chunk does not store the marker the driver's check gave the
    // record, yet the pages filter on it: it is made again as the signal
    // operations made it.
    AddressRecord checked;
    r.marker = address_check_again(r, checked) < 0 ? 0 : checked.marker;
    if (layout != Layout::kCurrent) {
        r.value_format = chunk_convert_old_value_format(r.type, r.value_format);
        const bool bit = (r.type & kAddrTypeBit) != 0;
        for (int s = 0; s < kMaxOnlineSets; ++s) {
            r.row_bottom[s] = r.values_a[s];
            r.row_top[s] = bit ? r.values_b[s] : int16_t(2 * (r.values_b[s] + 20) - r.values_a[s]);
            r.values_b[s] = r.row_top[s];
        }
    }
}

void read_online_set(In& in, Layout layout, OnlineSet& s, uint8_t& display) {
    const uint8_t* p = in.take(layout == Layout::kCurrent ? kChunkOnlineSetSize : kChunkOldOnlineSetSize, "an online set");
    s.flags_word = int16_t(sf_get_u16(p));
    s.member_count = int16_t(sf_get_u16(p + 2));
    std::memcpy(s.name, p + 4, 50);
    s.name[49] = '\0';
    s.time_scale = get_f32(p + 54);
    WindowPlacement& w = s.placement;
    const uint8_t* q = p + 58;
    w.length = sf_get_u32(q);
    w.flags = sf_get_u32(q + 4);
    w.show_command = sf_get_u32(q + 8);
    int32_t* ints[] = {&w.min_x, &w.min_y, &w.max_x, &w.max_y, &w.left, &w.top, &w.right, &w.bottom};
    for (int i = 0; i < 8; ++i) *ints[i] = sf_get_i32(q + 12 + 4 * i);
    s.grid = p[102];
    s.bar_display = p[103];
    s.sample_points = p[104];
    s.set_flags = sf_get_i32(p + 105);
    display = p[109];
    s.relative_time = p[110];
    s.cursor_time = sf_get_i64(p + 111);
    s.scroll_position = sf_get_i64(p + 119);
    s.row_arrangement = p[127];
    s.view_word = int16_t(sf_get_u16(p + 128));
    if (layout == Layout::kCurrent) {
        s.placement_defaults[0] = int16_t(sf_get_u16(p + 130));
        s.placement_defaults[1] = int16_t(sf_get_u16(p + 132));
    }
}

// The optional comment section; anything else after the content is left
// unread, as before.
void read_trigger_comments(In& in, ProjectConfigRecord& r, int t_count) {
    for (int t = 0; t < t_count; ++t) std::memset(r.triggers[size_t(t)].comment, 0, sizeof r.triggers[0].comment);
    if (in.left() < 8) return;
    const uint8_t* head = in.take(8, "the trigger comments");
    if (sf_get_u32(head) != kTriggerCommentTag) return;
    const uint32_t length = sf_get_u32(head + 4);
    if (length > in.left()) throw_chunk_error("bad trigger-comment length");
    const uint8_t* p = in.take(length, "the trigger comments");
    size_t at = 0;
    for (int t = 0; t < t_count && at + 2 <= length; ++t) {
        const size_t n = sf_get_u16(p + at);
        at += 2;
        if (n > length - at) throw_chunk_error("bad trigger-comment length");
        char* comment = r.triggers[size_t(t)].comment;
        std::memcpy(comment, p + at, std::min(n, sizeof r.triggers[0].comment - 1));
        at += n;
    }
}

void read_trigger(In& in, Layout layout, TriggerConfig& t) {
    TriggerActions& a = t.actions;
    std::memcpy(t.name, in.take(50, "a trigger"), 50);
    t.name[49] = '\0';
    a.action_flags = layout == Layout::kCurrent ? in.i16("a trigger") : int16_t(in.u8("a trigger"));
    t.enabled = in.i32("a trigger");
    t.on_delay = in.i64("a trigger");
    t.off_delay = in.i64("a trigger");
    a.post_trigger_time = in.i64("a trigger");
    a.pre_trigger_time = in.i64("a trigger");
    a.sets_on = read_list(in, "a trigger's action list");
    a.sets_off = read_list(in, "a trigger's action list");
    a.triggers_arm = read_list(in, "a trigger's action list");
    a.triggers_disarm = read_list(in, "a trigger's action list");
    if (layout != Layout::kCurrent) return;
    for (int i : {4, 2, 3, 0, 1}) t.section_switches[i] = in.i32("a trigger");
    std::memcpy(a.speech_settings.data(), in.take(a.speech_settings.size(), "the speech settings"), a.speech_settings.size());
    const int32_t speech = in.i32("the speech settings");
    in.take(4, "the speech settings");
    if (speech < 0 || size_t(speech) > in.left()) throw_chunk_error("bad speech text length");
    const uint8_t* sp = in.take(size_t(speech), "the speech text");
    a.speech_text.assign(reinterpret_cast<const char*>(sp), size_t(speech));
    std::memcpy(a.email_settings.data(), in.take(a.email_settings.size(), "the e-mail settings"), a.email_settings.size());
    const int32_t email = in.i32("the e-mail settings");
    in.take(4, "the e-mail settings");
    a.attach_signal_file = in.i32("the e-mail settings");
    if (email < 0 || size_t(email) > in.left()) throw_chunk_error("bad e-mail text length");
    const uint8_t* ep = in.take(size_t(email), "the e-mail text");
    a.email_text.assign(reinterpret_cast<const char*>(ep), size_t(email));
    std::memcpy(a.sms_settings.data(), in.take(a.sms_settings.size(), "the SMS settings"), a.sms_settings.size());
}

void read_markers(In& in, bool old_form, OnlineSet* s) {
    const int32_t m = in.i32("the markers");
    if (m < 0 || size_t(m) > in.left() / (old_form ? 15 : 35)) throw_chunk_error("bad marker count");
    std::vector<SignalMarker> markers(static_cast<size_t>(m));
    for (SignalMarker& k : markers) {
        k = SignalMarker{};
        const int16_t len = in.i16("a marker");
        if (len < 0) throw_chunk_error("bad marker text length");
        const uint8_t* t = in.take(size_t(len) + 1, "a marker's text");
        k.text.assign(reinterpret_cast<const char*>(t), size_t(len));
        if (old_form) {
            k.point_y = in.i32("a marker");
            const uint32_t lo = uint32_t(in.i32("a marker"));
            const uint32_t hi = uint32_t(in.i32("a marker"));
            k.point_time = int64_t(uint64_t(lo) | uint64_t(hi) << 32);
            k.note_time = k.point_time;
            k.note_y = k.point_y;
        } else {
            k.point_y = in.i32("a marker");
            k.point_time = in.i64("a marker");
            k.note_y = in.i32("a marker");
            k.note_time = in.i64("a marker");
            k.popup_width = in.i32("a marker");
            k.popup_height = in.i32("a marker");
        }
    }
    std::vector<TimeMeasurementEntry> measurements;
    if (!old_form) {
        const int32_t k = in.i32("the measurements");
        if (k < 0 || size_t(k) > in.left() / 24) throw_chunk_error("bad measurement count");
        measurements.resize(size_t(k));
        for (TimeMeasurementEntry& e : measurements) {
            e.signal = in.i32("a measurement");
            e.bit_level = in.i32("a measurement");
            e.start_time = in.i64("a measurement");
            e.end_time = in.i64("a measurement");
        }
    }
    if (s) {
        s->markers = std::move(markers);
        s->measurements = std::move(measurements);
    }
}

// The project's own configuration's key among the slots' (files 0..19).
constexpr int kProjectSlotKey = 20;

// One of the project's own sets: the project's chunk holds these alone.
bool project_entry(const OnlineSet& s) { return (s.set_flags & 1) && !s.file_placed; }

// Whether a configuration's set may be read into `s` on the way from its
// first set: its own, one of the project's for the project (or for the
// project's recording shown in the project's windows), or a free one; never
// a set another file or the project holds.
bool may_take(const OnlineSet& s, int key, bool takes_project) {
    if (s.owner_key == key) return true;
    if (key == kProjectSlotKey) return project_entry(s) || (s.owner_key == -1 && !s.file_placed);
    if (project_entry(s)) return takes_project && s.owner_key == kProjectSlotKey;
    return s.owner_key == -1;
}

// Where a configuration's sets go: first the entries that already belong to
// its slot, so a slot gets its sets back where its windows read them. A
// file with none there takes the project's window that showed the last
// recording (it is the project's recording shown there), and any other
// file the next free entry. The project comes back into its own entries.
// A file's set never lands on one of the project's sets it was not shown
// in, nor the project's on a file's own.
int first_set_of_slot(ProjectConfigRecord& r, int key, int highest, bool& via_second, bool& takes_project) {
    via_second = false;
    takes_project = false;
    for (int i = 0; i < kMaxOnlineSets; ++i) {
        const OnlineSet& s = r.online_sets[size_t(i)];
        if (s.owner_key == key) return i;
        if (s.second_key == key || (s.second_key_enabled && s.second_key == -1)) {
            via_second = true;
            return i;
        }
    }
    for (int i = 0; i < kMaxOnlineSets; ++i) {
        const OnlineSet& s = r.online_sets[size_t(i)];
        if (key == kProjectSlotKey && project_entry(s)) return i;
        if (key != kProjectSlotKey && s.owner_key == kProjectSlotKey && s.in_use != 0 && (s.set_flags & 2)) {
            takes_project = true;
            return i;
        }
    }
    // A closed window's set, or a set freed by its file's close.
    for (int i = 0; i < highest && i < kMaxOnlineSets; ++i) {
        const OnlineSet& s = r.online_sets[size_t(i)];
        if (s.owner_key == -1 && (s.flags_word == 1 || s.name[0] == '\0') &&
            (key == kProjectSlotKey || !project_entry(s)))
            return i;
    }
    // Past the sets loaded so far, the first one nobody holds: an entry
    // loaded before may still show another file.
    for (int i = std::max(highest, 0); i < kMaxOnlineSets; ++i)
        if (may_take(r.online_sets[size_t(i)], key, false)) return i;
    return kMaxOnlineSets;
}

void parse(const ConfigChunkEnv& env, const uint8_t* chunk, size_t length, int key, Staged& st) {
    In in(chunk, length);
    const uint32_t magic = sf_get_u32(in.take(4, "the header"));
    const Layout layout = layout_of(magic);
    const int s_count = in.i16("the header");
    const int a_count = in.i16("the header");
    const int c_count = in.i16("the header");
    const int t_count = in.i16("the header");
    const int32_t selected = in.i32("the header");
    if (s_count < 0 || s_count > kMaxSignals) throw_chunk_error("bad signal count " + std::to_string(s_count));
    if (a_count < 0 || a_count > kMaxAddressSets) throw_chunk_error("bad address-set count " + std::to_string(a_count));
    if (c_count < 0 || c_count > kMaxOnlineSets) throw_chunk_error("bad online-set count " + std::to_string(c_count));
    if (t_count < 0 || t_count > kMaxTriggers) throw_chunk_error("bad trigger count " + std::to_string(t_count));

    ProjectConfigRecord& r = *st.record;
    r.reset(false, true);
    st.highest_loaded = std::max<int>(env.store ? env.store->highest_loaded_online_set : 0, r.open_window_count);
    bool via_second = false, takes_project = false;
    const int j0 = first_set_of_slot(r, key, st.highest_loaded, via_second, takes_project);
    // The sets go from the first one on, past the sets others hold (a
    // compared file's go where its partner's are).
    std::vector<int>& targets = st.targets;
    for (int i = j0; i < kMaxOnlineSets && int(targets.size()) < c_count; ++i)
        if (via_second || i == j0 || may_take(r.online_sets[size_t(i)], key, takes_project)) targets.push_back(i);

    r.signal_count = int16_t(s_count);
    r.address_set_count = int16_t(a_count);
    r.trigger_count = int16_t(t_count);
    for (AddressRecord& a : r.address_records)
        for (auto& row : a.cells)
            for (TriggerCell& c : row) c.op = kTriggerOpUnused;
    r.selected_driver = selected >= 0 && size_t(selected) < env.drivers.size() ? env.drivers[size_t(selected)] : nullptr;
    st.driver_signals.assign(env.drivers.size(), 0);

    std::vector<bool> seen(kMaxSignals, false);
    for (int i = 0; i < s_count; ++i) read_signal_record(in, layout, c_count, t_count, env, st, seen, i);
    repair_online_set_positions(r.address_records.data(), s_count);

    int filled = 0;
    st.project_set_kept.assign(size_t(c_count), false);
    for (int n = 0; n < c_count; ++n) {
        OnlineSet scratch = OnlineSet{};
        const int target = size_t(n) < targets.size() ? targets[size_t(n)] : kMaxOnlineSets;
        OnlineSet& s = target < kMaxOnlineSets ? r.online_sets[size_t(target)] : scratch;
        // A project's set that shows the project's recording stays as it
        // lives (name, shown or not, flags, rows, display), whichever of
        // the two is read into it. Only the view (time base, the window's
        // place, the place in the data) and the notes (read below) come
        // with the configuration: a recording fitted into the window at its
        // stop does not change the project's time base.
        const bool keep = !via_second && target < kMaxOnlineSets && project_entry(s) &&
                          (key == kProjectSlotKey ? s.owner_key >= 0 && s.owner_key < kProjectSlotKey
                                                  : s.owner_key == kProjectSlotKey || s.owner_key == key);
        OnlineSet file_set = OnlineSet{};
        uint8_t display = 0;
        read_online_set(in, layout, keep ? file_set : s, display);
        if (target >= kMaxOnlineSets) continue;
        ++filled;
        if (keep) {
            s.time_scale = file_set.time_scale;
            s.placement = file_set.placement;
            s.cursor_time = file_set.cursor_time;
            s.scroll_position = file_set.scroll_position;
            st.project_set_kept[size_t(n)] = true;
        } else {
            // A compared file read into a window's set leaves it whose it is.
            if (!via_second) s.file_placed = key != kProjectSlotKey;
            st.display_modes[target] = display;
        }
        if (via_second)
            s.second_key = key;
        else
            s.owner_key = key;
    }
    st.highest_loaded = targets.empty() ? j0 : std::min(targets.back() + 1, kMaxOnlineSets);
    r.online_set_count = int16_t(filled);

    for (int t = 0; t < t_count; ++t) read_trigger(in, layout, r.triggers[size_t(t)]);

    for (int a = 0; a < a_count; ++a) {
        AddressSet& set = r.address_sets[size_t(a)];
        set.flags = in.u8("an address set");
        const int32_t n = in.i32("an address set");
        std::memcpy(set.name, in.take(50, "an address set"), 50);
        set.name[49] = '\0';
        if (n < -1 || n > kMaxSignals || (n > 0 && size_t(n) > in.left() / 4))
            throw_chunk_error("bad member count in address set " + std::to_string(a));
        set.member_count = n;
        set.members.clear();
        for (int32_t m = 0; m < n; ++m) {
            const int32_t idx = in.i32("an address set");
            if (idx < 0 || idx >= kMaxSignals || !seen[size_t(idx)])
                throw_chunk_error("address set " + std::to_string(a) + " names record " + std::to_string(idx));
            set.members.push_back(&r.address_records[size_t(idx)]);
        }
    }

    SettingsBlock& s = st.settings;
    s.recording_mode = in.u8("the recording settings");
    const std::string signal_path = text_of(in.take(kStoredPathSize, "the recording settings"), kStoredPathSize);
    const std::string project_path = text_of(in.take(kStoredPathSize, "the recording settings"), kStoredPathSize);
    const std::string export_file = text_of(in.take(kStoredPathSize, "the recording settings"), kStoredPathSize);
    const uint8_t* interval = in.take(8, "the recording settings");
    s.file_split_size = in.i32("the recording settings");
    s.file_split_mode = in.u8("the recording settings");
    s.file_split_interval = sf_get_i64(interval);
    st.stored_signal_path = signal_path;
    st.stored_project_path = project_path;
    st.stored_export_file = export_file;
    if (s.file_split_mode < 1 || s.file_split_mode > 3) s.file_split_mode = 1;
    if (sf_get_u32(interval) == 0xCDCDCDCD && sf_get_u32(interval + 4) == 0xCDCDCDCD) {
        s.file_split_interval = 6000000;
        s.file_split_size = 0xA00000;
    }

    if (has_sections_7_to_9(layout)) {
        for (int n = 0; n < c_count; ++n)
            read_markers(in, layout != Layout::kCurrent,
                         size_t(n) < targets.size() ? &r.online_sets[size_t(targets[size_t(n)])] : nullptr);
        for (int i = 0; i < kMaxSignals; ++i) {
            if (!seen[size_t(i)]) continue;
            const uint16_t len = in.u16("the comments");
            const uint8_t* t = in.take(len, "a comment");
            address_set_comment(r.address_records[size_t(i)], len ? text_of(t, len).c_str() : nullptr);
        }
        st.keep_days = in.i16("the keep days");
        if (st.keep_days == 0) st.keep_days = 1;
        in.take(kChunkKeepDaysGap, "the keep days");
        const uint16_t m = in.u16("the modem record");
        const uint8_t* mp = in.take(m, "the modem record");
        st.have_modem = true;
        st.modem.assign(mp, mp + m);
    }

    if (layout == Layout::kCurrent) {
        for (int i = 0; i < s_count; ++i) {
            const int32_t idx = in.i32("a row record");
            if (idx < 0 || idx >= kMaxSignals || !seen[size_t(idx)])
                throw_chunk_error("row record names record " + std::to_string(idx));
            AddressRecord& a = r.address_records[size_t(idx)];
            const uint8_t* p = in.take(kChunkRowRecordSize - 4, "a row record");
            for (int k = 0; k < kMaxOnlineSets; ++k) a.row_top[k] = int16_t(sf_get_u16(p + 2 * k));
            for (int k = 0; k < kMaxOnlineSets; ++k) a.row_bottom[k] = int16_t(sf_get_u16(p + 100 + 2 * k));
            const bool bit = (a.type & kAddrTypeBit) != 0;
            for (int k = 0; k < kMaxOnlineSets; ++k) {
                if (uint16_t(a.row_top[k]) <= uint16_t(a.row_bottom[k])) continue;
                if (bit)
                    a.row_bottom[k] = int16_t(a.row_top[k] + env.signal_bin_default);
                else
                    std::swap(a.row_top[k], a.row_bottom[k]);
            }
            a.row_extra = p[200];
        }
        for (int t = 0; t < t_count; ++t) {
            r.triggers[size_t(t)].page_values[1] = in.i16("the trigger pages");
            r.triggers[size_t(t)].page_values[0] = in.i16("the trigger pages");
        }
        const int32_t n = in.i32("the computed signals");
        if (n < 0 || size_t(n) > in.left()) throw_chunk_error("bad computed-signal length");
        const uint8_t* cp = in.take(size_t(n), "the computed signals");
        st.computed.assign(cp, cp + n);
    }

    if (layout == Layout::kCurrent || layout == Layout::kB) {
        const int16_t count = in.i16("the relations");
        const int32_t n = in.i32("the relations");
        if (count < 0 || n < 0 || size_t(n) > in.left()) throw_chunk_error("bad relation counts");
        st.relation_text = text_of(in.take(size_t(n), "the relation text"), size_t(n));
        if (size_t(count) > in.left() / kChunkRelationSize) throw_chunk_error("chunk ends inside the relations");
        for (int i = 0; i < count; ++i) {
            RelationRecord x{};
            std::memcpy(x.second_text, in.take(150, "a relation"), 150);
            std::memcpy(x.first_text, in.take(150, "a relation"), 150);
            x.second_text[149] = x.first_text[149] = '\0';
            for (int k = 0; k < 3; ++k) {
                const int32_t idx = in.i32("a relation");
                x.bytes[k] = in.u8("a relation");
                x.records[k] = idx >= 0 && idx < kMaxSignals && seen[size_t(idx)] ? &r.address_records[size_t(idx)] : nullptr;
            }
            st.relations.push_back(x);
        }
        read_trigger_comments(in, r, t_count);
    }
}

}  // namespace

uint16_t chunk_convert_old_value_format(uint16_t type, uint16_t old_format) {
    if (type & kAddrTypeBit) return 1;
    switch (old_format & 0x0F) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 7;
    case 4: return 5;
    case 8: return 6;
    default: return 3;
    }
}

std::vector<int> chunk_online_sets_for_slot(const ProjectConfigRecord& r, int k) {
    // A shown file's own sets are never the project's, whatever their stored
    // flags say (a recording carries the project's flags of its day).
    const auto of_project = [k](const OnlineSet& s) { return k != kProjectSlotKey || !s.file_placed; };
    bool any_of_slot = false, owns_any = false;
    for (const OnlineSet& s : r.online_sets) {
        if (s.owner_key == k || (s.second_key == k && s.second_key_enabled)) any_of_slot = true;
        if (s.owner_key == k) owns_any = true;
    }
    std::vector<int> out;
    const int wanted = std::clamp<int>(r.online_set_count, 0, kMaxOnlineSets);
    for (int i = 0; i < kMaxOnlineSets && int(out.size()) < wanted; ++i) {
        const OnlineSet& s = r.online_sets[size_t(i)];
        bool take = k == -1;
        if (!take && s.owner_key == -1 && !any_of_slot) take = of_project(s);
        // A compare window names the file under its front one as its second
        // key; its set holds the front file's rows. It is that file's only
        // while the file has no set of its own: else it would take the
        // place of the file's own set, notes and all, in what is written.
        if (!take) take = k == kProjectSlotKey ? project_entry(s) : (s.owner_key == k || (s.second_key == k && !owns_any));
        if (take) out.push_back(i);
    }
    return out;
}

size_t config_chunk_size(const ConfigChunkEnv& env, int active_slot) {
    if (!env.record) return 0;
    Out counter(nullptr);
    write_chunk(counter, env, active_slot);
    return counter.pos();
}

std::vector<uint8_t> config_chunk_write(const ConfigChunkEnv& env, int active_slot) {
    std::vector<uint8_t> out(config_chunk_size(env, active_slot));
    if (out.empty()) return out;
    Out o(out.data());
    write_chunk(o, env, active_slot);
    return out;
}

namespace {

// The whole chunk read into a copy of env's record, nothing of env changed;
// false with a message in *error when it is damaged.
bool stage_chunk(const ConfigChunkEnv& env, const uint8_t* chunk, size_t length, int slot_key, Staged& st,
                 std::string* error) {
    if (!env.record || (!chunk && length)) {
        if (error) *error = "no configuration to read into";
        return false;
    }
    try {
        {
            LiveRecordLocks locked;
            st.record = staging_copy_of(*env.record);
        }
        parse(env, chunk, length, slot_key, st);
        if (env.computed && !st.computed.empty()) {
            // Checked on a scratch table first: ReplaceAll refuses damaged
            // entries but the live table must not be touched before the rest.
            CPseudoSignalTable probe(st.record.get());
            if (probe.ReplaceAll(st.computed.data(), st.computed.size()) != 0)
                throw_chunk_error("damaged computed signals");
        }
    } catch (const ChunkError& e) {
        if (error) *error = std::string("configuration chunk: ") + e.what();
        return false;
    } catch (const std::bad_alloc&) {
        if (error) *error = "configuration chunk: out of memory";
        return false;
    }
    return true;
}

// A stored folder that exists here is taken, and the open dialogs start in
// it; one that does not gives way to the program's folder, or keeps the
// settings' own when asked, and is listed.
void take_stored_folders(const ConfigChunkEnv& env, const Staged& st, SettingsBlock& s) {
    const bool keep_own = env.missing_folder == ConfigChunkEnv::MissingFolder::kKeepOwn;
    // Whether the field changed.
    const auto take = [&](char(&field)[kSettingsPathSize], const std::string& stored, std::string_view extension,
                          const std::string& program_fallback) {
        if (folder_exists(folder_named(stored, extension))) {
            set_field(field, stored);
            return true;
        }
        if (!keep_own) set_field(field, program_fallback);
        if (env.missing_folders && !stored.empty())
            env.missing_folders->push_back({folder_named(stored, extension), folder_named(field, extension)});
        return !keep_own;
    };
    if (take(s.signal_file_path, st.stored_signal_path, ".sps", env.program_folder + "Signal/"))
        set_field(s.signal_dialog_folder, s.signal_file_path);
    if (take(s.project_path, st.stored_project_path, ".prj", env.program_folder + "Project/"))
        set_field(s.project_dialog_folder, s.project_path);
    take(s.export_file, st.stored_export_file, "", env.program_folder);
}

}  // namespace

bool config_chunk_check(const ConfigChunkEnv& env, const uint8_t* chunk, size_t length, int slot_key,
                        std::string* error) {
    Staged st;
    return stage_chunk(env, chunk, length, slot_key, st, error);
}

bool config_chunk_read(ConfigChunkEnv& env, const uint8_t* chunk, size_t length, int slot_key, std::string* error) {
    Staged st;
    if (!stage_chunk(env, chunk, length, slot_key, st, error)) return false;

    {
        LiveRecordLocks locked;
        trigger_replace_record(*env.record, *st.record);
    }
    if (env.store) {
        env.store->highest_loaded_online_set = st.highest_loaded;
        env.store->relation_text = st.relation_text;
        env.store->relations = st.relations;
        for (RelationRecord& x : env.store->relations)
            for (AddressRecord*& p : x.records) p = env.record->rebase(p, *st.record);
    }
    if (env.computed) {
        env.computed->SetRecord(env.record);
        if (st.computed.empty())
            env.computed->RemoveAll();
        else
            env.computed->ReplaceAll(st.computed.data(), st.computed.size());
    }
    if (env.settings) {
        SettingsBlock& s = *env.settings;
        s.recording_mode = st.settings.recording_mode;
        if (env.take_folders) take_stored_folders(env, st, s);
        s.file_split_interval = st.settings.file_split_interval;
        s.file_split_size = st.settings.file_split_size;
        s.file_split_mode = st.settings.file_split_mode;
        s.keep_days = st.keep_days;
    }
    if (env.remote) {
        if (st.have_modem) {
            env.remote->modem_record = st.modem;
            env.remote->modem_record_length = uint16_t(st.modem.size());
        } else {
            env.remote->enabled = 0;
            env.remote->modem_record_length = 0;
            env.remote->modem_record.clear();
        }
    }
    if (env.display_modes) {
        for (size_t n = 0; n < st.targets.size() && n < st.project_set_kept.size(); ++n) {
            const int i = st.targets[n];
            if (i < kWindowCount && !st.project_set_kept[n]) env.display_modes[i] = st.display_modes[i];
        }
    }
    for (size_t i = 0; i < env.drivers.size(); ++i) {
        if (!env.drivers[i]) continue;
        env.drivers[i]->signal_count = st.driver_signals[i];
        env.drivers[i]->scan_list_changed = 0;
    }
    if (env.after_read) env.after_read();
    return true;
}

ConfigChunkEnv live_chunk_env() {
    ConfigChunkEnv env;
    if (g_project_config && g_project_config->valid()) {
        env.record = g_project_config->live();
        env.store = g_project_config;
    }
    env.computed = g_computed_signals;
    env.remote = &g_remote_access;
    env.settings = &g_settings_block;
    env.display_modes = g_window_display_mode;
    if (runtime_bound()) {
        int count = 0;
        SoftDriverSlot** slots = g_quellix_api.get_all_loaded_softdrivers(&count);
        if (slots) env.drivers.assign(slots, slots + count);
        runtime_free(slots);
    }
    env.program_folder = program_directory();
    env.signal_bin_default = g_signal_bin_default;
    env.after_read = [] { trigger_build_trees(0); };
    return env;
}

std::vector<uint8_t> serialize_live_configuration(int active_slot) {
    const ConfigChunkEnv env = live_chunk_env();
    return env.record ? config_chunk_write(env, active_slot) : std::vector<uint8_t>{};
}

bool deserialize_live_configuration(const uint8_t* chunk, size_t length, int slot_key, std::string* error,
                                    std::vector<StoredFolderMissing>* take_folders) {
    ConfigChunkEnv env = live_chunk_env();
    env.take_folders = take_folders != nullptr;
    env.missing_folder = ConfigChunkEnv::MissingFolder::kKeepOwn;
    env.missing_folders = take_folders;
    if (!config_chunk_read(env, chunk, length, slot_key, error)) return false;
    signal_window_services().ConfigurationReplaced();
    return true;
}

}  // namespace korvex::core
