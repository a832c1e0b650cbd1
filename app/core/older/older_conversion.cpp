#include "core/older/older_conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/acquisition/driver_config.h"
#include "core/acquisition/driver_types.h"
#include "core/config/language_library.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/config_chunk.h"
#include "core/config/project_config.h"
#include "core/config/project_file.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/triggers/trigger_engine.h"
#include "core/recording/signal_store.h"
#include "platform/file.h"

namespace korvex::core {

namespace {

void put_text(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

void name_online_set(OnlineSet& set, int index) {
    char name[50];
    if (index == 0)
        std::snprintf(name, sizeof name, "%s", kDefaultOnlineSetName);
    else
        std::snprintf(name, sizeof name, "Onlineset %d", index + 1);
    put_text(set.name, sizeof set.name, name);
}

// Rows stacked in position order, as the signal selection lays out a set,
// so that the window shows them from the start.
void lay_out_rows(ProjectConfigRecord& rec, int count, int set) {
    std::vector<AddressRecord*> order;
    for (int i = 0; i < count; ++i)
        if (rec.address_records[size_t(i)].positions[set] > 0) order.push_back(&rec.address_records[size_t(i)]);
    std::stable_sort(order.begin(), order.end(),
                     [set](const AddressRecord* a, const AddressRecord* b) { return a->positions[set] < b->positions[set]; });
    int lowest = 0;
    for (AddressRecord* r : order) {
        const MemberRowSpan span = next_row_span(lowest, (r->type & kAddrTypeBit) != 0);
        r->row_top[set] = r->values_b[set] = int16_t(span.top);
        r->row_bottom[set] = r->values_a[set] = int16_t(span.bottom);
        lowest = span.bottom;
    }
}

// Address set 0 holds every signal; online sets 0..3 those with a row there.
// Files that kept no rows (every version before 6) show all signals in set 0.
void finish_sets(ProjectConfigRecord& rec, int count, bool visible) {
    AddressSet& set = rec.address_sets[0];
    put_text(set.name, sizeof set.name, kOldDefaultAddressSetName);
    set.flags = AddressSet::kActive;
    set.member_count = count;
    set.linked_online_set = 0;
    set.members.clear();
    for (int i = 0; i < count; ++i) set.members.push_back(&rec.address_records[size_t(i)]);
    rec.address_set_count = 1;
    rec.current_address_set = 0;
    rec.signal_count = int16_t(count);

    bool any = false;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) any = any || rec.address_records[size_t(i)].positions[k] != 0;
    if (!any)
        for (int i = 0; i < count; ++i) rec.address_records[size_t(i)].positions[0] = int16_t(i + 1);
    repair_online_set_positions(rec.address_records.data(), count);

    int highest = 0;
    rec.open_window_count = 0;
    for (int k = 0; k < 4; ++k) {
        int members = 0;
        for (int i = 0; i < count; ++i) members += rec.address_records[size_t(i)].positions[k] != 0;
        if (members == 0 && k != 0) continue;
        OnlineSet& os = rec.online_sets[size_t(k)];
        name_online_set(os, k);
        os.member_count = int16_t(members);
        lay_out_rows(rec, count, k);
        if (visible) {
            // Shown in the project's own windows.
            os.flags_word = 2;
            os.owner_key = kProjectSlot;
            os.in_use = 1;
            os.set_flags |= 1;
            ++rec.open_window_count;
        }
        highest = k;
    }
    rec.online_set_count = int16_t(highest + 1);
    rec.current_online_set = 0;
    rec.window_slot_key = -1;
}

void name_trigger(ProjectConfigRecord& rec, const char* name) {
    put_text(rec.triggers[0].name, sizeof rec.triggers[0].name, name);
    rec.triggers[0].enabled = 1;
    rec.trigger_count = 1;
    rec.current_trigger = 0;
}

// The old files number their formats as the older configuration chunks do;
// the record takes the driver's entry of that number, the signed decimal for
// a signed number, and the driver's own default where it offers neither.
uint16_t converted_value_format(AddressRecord& r, SoftDriverSlot* driver, int old_format) {
    constexpr int kUnsignedDecimal = 3, kSignedDecimal = 4;
    int wanted = chunk_convert_old_value_format(r.type, uint16_t(old_format));
    if (wanted == kUnsignedDecimal && (r.type & kAddrTypeSigned)) wanted = kSignedDecimal;
    if (!driver) return uint16_t(wanted);
    if (driver->adr_get_available_formats_size && driver->adr_get_available_formats) {
        const int n = driver->adr_get_available_formats_size(&r);
        std::vector<AdrFormatEntry> rows(size_t(std::clamp(n, 0, 64)));
        const int written = rows.empty() ? 0 : driver->adr_get_available_formats(&r, rows.data());
        for (int i = 0; i < std::clamp(written, 0, int(rows.size())); ++i)
            if ((rows[size_t(i)].id & 0xFF) == wanted) return rows[size_t(i)].id;
        if (written > 0 && driver->adr_get_default_format) {
            const int fallback = driver->adr_get_default_format(&r.type);
            if (fallback > 0) return uint16_t(fallback);
        }
    }
    return uint16_t(wanted);
}

void fill_record(AddressRecord& r, SoftDriverSlot* driver, const std::string& address, const std::string& symbol,
                 int type) {
    r = AddressRecord{};
    r.type = uint16_t(type);
    put_text(r.address, sizeof r.address, address);
    put_text(r.symbol, sizeof r.symbol, symbol.empty() ? address : symbol);
    r.driver = driver;
    address_record_set_new_defaults(r, 0, false);
    r.reference_count = 1;
    r.use_counter = 1;
    r.active_counter = 1;
    if (type & kAddrTypeFloat) r.display_digits = 4;
}

}  // namespace

void old_signals_into_record(const OldSignalFile& f, ProjectConfigRecord& rec, SoftDriverSlot* driver) {
    rec.reset(true);
    const int count = int(std::min<size_t>(f.signals.size(), kMaxSignals));
    for (int i = 0; i < count; ++i) {
        const OldSignal& s = f.signals[size_t(i)];
        AddressRecord& r = rec.address_records[size_t(i)];
        fill_record(r, driver, s.address, s.symbol, s.type_code);
        put_text(r.unit, sizeof r.unit, s.unit);
        r.option_word = s.flags;
        r.value_format = converted_value_format(r, driver, s.value_format);
        r.factor = s.factor;
        r.offset = float(s.offset);
        r.raw_minimum = uint32_t(s.raw_min);
        r.raw_maximum = uint32_t(s.raw_max);
        for (int k = 0; k < 4; ++k) r.positions[k] = s.rows[k];
        for (int row = 0; row < 4; ++row)
            if (s.conditions[row].op != kTriggerOpUnused)
                r.cells[0][row] = TriggerCell{s.conditions[row].op, {}, s.conditions[row].value, 0, 0, {}};
    }
    finish_sets(rec, count, false);
    name_trigger(rec, kOldDummyTriggerName);
    rec.selected_driver = driver;
}

void old_project_into_record(const OldProjectFile& p, ProjectConfigRecord& rec, SoftDriverSlot* driver) {
    rec.reset(true);
    const int family = plc_family_of_driver_name(p.driver_name);
    const int count = int(std::min<size_t>(p.signals.size(), kMaxSignals));
    for (int i = 0; i < count; ++i) {
        const OldProjectSignal& s = p.signals[size_t(i)];
        AddressRecord& r = rec.address_records[size_t(i)];
        const int type = type_code_of_address(s.address, family, s.type_letter) | (s.type_bit0 ? 1 : 0);
        fill_record(r, driver, s.address, s.symbol, type);
        put_text(r.unit, sizeof r.unit, s.unit);
        r.option_word = s.flags;
        r.value_format = converted_value_format(r, driver, s.value_format);
        r.factor = s.factor;
        r.offset = s.offset;
        r.raw_minimum = uint32_t(int32_t(s.raw_min));
        r.raw_maximum = uint32_t(int32_t(s.raw_max));
        const bool bit = (type & kAddrTypeBit) != 0;
        r.value_mask = bit || s.mask_shift >= 32 ? (bit ? 0xFFFFFFFFu : 0u) : 0xFFFFFFFFu << s.mask_shift;
        for (int k = 0; k < 4; ++k) r.positions[k] = s.rows[k];
        for (int row = 0; row < 4; ++row) {
            const char op = s.cond_op[row];
            TriggerCell& c = r.cells[0][row];
            if (bit && op >= '0' && op <= '9')
                c = TriggerCell{kTriggerOpEqual, {}, op - '0', 0, 0, {}};
            else if (!bit && (op == '<' || op == '=' || op == '>' || op == 'u'))
                c = TriggerCell{op, {}, s.cond_value[row], s.cond_tolerance[row], 0, {}};
        }
    }
    finish_sets(rec, count, true);
    rec.online_sets[0].grid = p.display;
    name_trigger(rec, kOldDefaultTriggerName);
    rec.selected_driver = driver;
}

namespace {

int installed_index(int type_id) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; g_installed_drivers && i < g_installed_driver_count; ++i)
            if (g_installed_drivers[i].type_id == type_id) return i;
        // The older ids of today's two drivers stand for them.
        if (type_id == 0x300)
            type_id = 0x400;
        else if (type_id == 0x100)
            type_id = 0x250;
        else
            break;
    }
    return -1;
}

int channel_of(SoftDriverSlot* slot) {
    int ch = -1;
    if (slot && slot->get_channel_numbers) slot->get_channel_numbers(&ch);
    return ch;
}

}  // namespace

int load_driver_for_family(const std::string& driver_name, const std::string& station, int station_number,
                           SoftDriverSlot** out) {
    (void)station;
    (void)station_number;
    if (out) *out = nullptr;
    const int family = plc_family_of_driver_name(driver_name);
    if (family < 0 || !runtime_bound()) return -1;
    SoftDriverSlot* slot = nullptr;
    int channel = -1;
    for (bool alternative : {false, true}) {
        const int type = driver_type_for_family(family, alternative);
        const int index = type ? installed_index(type) : -1;
        if (index < 0) continue;
        slot = g_quellix_api.load_softdriver(&g_installed_drivers[index]);
        if (!slot) continue;
        if (slot->init(g_quellix_api.get_drv_crit_sec_ptr(), g_driver_path) != DRV_INIT_OK ||
            slot->allocate_channels(slot, -1, nullptr) != 0) {
            g_quellix_api.unload_softdriver(g_installed_driver_total, g_installed_drivers, index, slot, 1, 1);
            slot = nullptr;
            continue;
        }
        driver_description_text(slot);
        channel = channel_of(slot);
        break;
    }
    if (!slot && g_installed_drivers && g_installed_driver_total > g_installed_driver_count &&
        g_installed_drivers[g_installed_driver_count].type_id == DRIVER_TYPE_PLACEHOLDER) {
        // No driver of the family is installed: the placeholder stands for
        // it and keeps its name, and the conversion gives it a channel so
        // that the old values can still travel the road.
        slot = g_quellix_api.load_dummydriver(&g_installed_drivers[g_installed_driver_count], driver_name.c_str(),
                                              driver_type_for_family(family, false), 0);
        if (slot) {
            slot->init(g_quellix_api.get_drv_crit_sec_ptr(), g_driver_path);
            channel = g_quellix_api.softdrv_seek_free_ch_num(slot);
            // As a driver's allocate_channels: the consumer must have the
            // channel in its list before a recording takes the list.
            if (channel >= 0) {
                g_quellix_api.sb_wait_until_empty();
                g_quellix_api.send_ip_packet(IP_CHANNEL_ALLOCATED, channel, 0, nullptr);
                g_quellix_api.sb_wait_until_empty();
            }
        }
    }
    if (!slot || channel < 0) return -1;
    if (g_project_config && g_project_config->valid()) g_project_config->live()->selected_driver = slot;
    if (out) *out = slot;
    return channel;
}

namespace {

// Where the old sample bytes go in the scan data handed to the consumer.
// The drivers that carry a bit in the byte holding it get the old bits
// moved into their byte signals at the bit's own number; the others keep
// the old packed bits. Every value gets the width of its type.
struct ReplayLayout {
    int size = 0;
    std::vector<ScanStrucEntry> table;
    std::vector<int> bit_at;  // per old bit: new bit offset, -1 dropped
    struct Value {
        int offset, width, type;
    };
    std::vector<Value> values;  // per old word
};

int bit_number(const std::string& address) {
    const size_t dot = address.rfind('.');
    if (dot == std::string::npos || dot + 1 >= address.size()) return 0;
    const char c = address[dot + 1];
    return c >= '0' && c <= '7' ? c - '0' : 0;
}

std::string byte_name_of(const std::string& address) {
    std::string b = address;
    if (b.size() >= 2) b[1] = 'B';
    if (const size_t dot = b.find('.'); dot != std::string::npos) b.resize(dot);
    while (!b.empty() && b.back() == ' ') b.pop_back();
    return b;
}

ReplayLayout plan_layout(const OldSignalFile& f, ProjectConfigRecord& rec) {
    ReplayLayout l;
    const int count = int(std::min<size_t>(f.signals.size(), kMaxSignals));
    const bool bytes_carry_bits = f.family == 1 || f.family == 2 || f.family == 5 || f.family == 6 || f.family == 7;
    std::vector<int> byte_offset(size_t(count), -1);
    int area = 0;
    if (bytes_carry_bits) {
        for (int i = 0; i < count; ++i)
            if (f.signals[size_t(i)].byte_companion) {
                byte_offset[size_t(i)] = area++;
                l.table.push_back({&rec.address_records[size_t(i)], byte_offset[size_t(i)] * 8, 0});
            }
    } else {
        area = (f.recorded_bits + 7) / 8;
    }
    int bit = 0;
    for (int i = 0; i < count; ++i) {
        const OldSignal& s = f.signals[size_t(i)];
        if (!old_signal_recorded(f, s) || !(s.type_code & 6)) continue;
        int at = -1;
        if (!bytes_carry_bits) {
            at = bit;
        } else {
            const std::string byte = byte_name_of(s.address);
            for (int j = 0; j < count && at < 0; ++j)
                if (f.signals[size_t(j)].byte_companion && f.signals[size_t(j)].address == byte)
                    at = byte_offset[size_t(j)] * 8 + bit_number(s.address);
        }
        l.bit_at.push_back(at);
        if (at >= 0) l.table.push_back({&rec.address_records[size_t(i)], at, 0});
        ++bit;
    }
    int offset = area;
    for (int i = 0; i < count; ++i) {
        const OldSignal& s = f.signals[size_t(i)];
        if (!old_signal_recorded(f, s) || (s.type_code & 6)) continue;
        const int low = s.type_code & 0xFF;
        const int width = (low & 0x30) ? 4 : (low & 4) ? 1 : 2;
        l.values.push_back({offset, width, s.type_code});
        l.table.push_back({&rec.address_records[size_t(i)], offset * 8, 0});
        offset += width;
    }
    l.size = offset;
    return l;
}

std::vector<uint8_t> scan_of(const OldSignalFile& f, const ReplayLayout& l, const OldSample& s) {
    std::vector<uint8_t> scan(size_t(l.size), 0);
    for (size_t b = 0; b < l.bit_at.size(); ++b) {
        if (l.bit_at[b] < 0 || b / 8 >= s.data.size()) continue;
        if (s.data[b / 8] & (1u << (b % 8))) scan[size_t(l.bit_at[b] / 8)] |= uint8_t(1u << (l.bit_at[b] % 8));
    }
    const size_t words_at = size_t(f.recorded_bits + 7) / 8;
    for (size_t w = 0; w < l.values.size(); ++w) {
        const size_t at = words_at + 2 * w;
        if (at + 2 > s.data.size()) break;
        const int16_t old = int16_t(s.data[at] | s.data[at + 1] << 8);
        const ReplayLayout::Value& v = l.values[w];
        uint32_t bits = (v.type & 1) ? uint32_t(int32_t(old)) : uint32_t(uint16_t(old));
        if (v.type & kAddrTypeFloat) {
            const float value = float((v.type & 1) ? int32_t(old) : int32_t(uint16_t(old)));
            std::memcpy(&bits, &value, 4);
        }
        for (int k = 0; k < v.width; ++k) scan[size_t(v.offset + k)] = uint8_t(bits >> (8 * k));
    }
    return scan;
}

void send_table(int channel, const ReplayLayout& l) {
    std::vector<uint8_t> payload(SCAN_STRUC_PAYLOAD_HEAD + l.table.size() * sizeof(ScanStrucEntry));
    const uint32_t size = uint32_t(l.size);
    const int64_t time = 0;
    std::memcpy(payload.data(), &size, 4);
    std::memcpy(payload.data() + 4, &time, 8);
    if (!l.table.empty())
        std::memcpy(payload.data() + SCAN_STRUC_PAYLOAD_HEAD, l.table.data(), l.table.size() * sizeof(ScanStrucEntry));
    g_quellix_api.send_ip_packet(IP_SCAN_STRUC, channel, unsigned(payload.size()), payload.data());
}

SignalFileDate date_of(std::time_t t, bool utc) {
    std::tm tm{};
    if (utc)
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);
    return {0, uint16_t(tm.tm_sec), uint16_t(tm.tm_min), uint16_t(tm.tm_hour), uint16_t(tm.tm_mday),
            uint16_t(tm.tm_mon + 1), uint16_t(tm.tm_year + 1900)};
}

}  // namespace

void put_data_packet(uint8_t* p, int channel, int64_t time, const uint8_t* scan, size_t size) {
    p[0] = uint8_t(channel);
    std::memcpy(p + 1, &time, 8);
    if (size) std::memcpy(p + SB_PACKET_HEADER_SIZE, scan, size);
}

bool queue_data_packet(int channel, int64_t time, const uint8_t* scan, size_t size) {
    const int packet_size = int(SB_PACKET_HEADER_SIZE + size);
    SbNode* node = nullptr;
    for (int i = 0; i < 10000 && !node; ++i) {
        node = g_quellix_api.sb_make_new_intern(nullptr, packet_size);
        if (!node) g_quellix_api.sb_wait_until_empty();
    }
    if (!node) return false;
    put_data_packet(static_cast<uint8_t*>(node->packet), channel, time, scan, size);
    g_quellix_api.sb_append(node);
    g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
    return true;
}

int replay_old_signal_file_at(const OldSignalFile& f, int64_t modified_seconds);

int replay_old_signal_file(const OldSignalFile& f) {
    struct stat st {};
    const int64_t modified = ::stat(g_signal_file_path, &st) == 0 ? int64_t(st.st_mtime) : int64_t(std::time(nullptr));
    return replay_old_signal_file_at(f, modified);
}

namespace {

// The drivers loaded before a conversion go while it runs: the converted
// file lists the driver of its own signals alone, and no conversion's
// driver stays behind to be listed by a later recording. A conversion that
// fails gives back the drivers and the configuration it found.
class DriversSetAside {
public:
    DriversSetAside() : chunk_(serialize_live_configuration(-1)) {
        blob_ = collect_driver_configuration(&length_);
        unload_all();
    }
    ~DriversSetAside() { runtime_free(blob_); }
    DriversSetAside(const DriversSetAside&) = delete;
    DriversSetAside& operator=(const DriversSetAside&) = delete;

    void give_back() {
        unload_all();
        if (blob_) apply_driver_configuration(blob_, length_);
        if (!chunk_.empty()) deserialize_live_configuration(chunk_.data(), chunk_.size(), -1);
    }

private:
    static void unload_all() { g_quellix_api.unload_all_softdriver(g_installed_driver_total, g_installed_drivers); }
    std::vector<uint8_t> chunk_;
    uint8_t* blob_ = nullptr;
    uint32_t length_ = 0;
};

}  // namespace

int replay_old_signal_file_at(const OldSignalFile& f, int64_t modified_seconds) {
    // A stored file on show does not stand in the way, as for any new recording.
    const uint8_t state_before = g_recording_state;
    if (!runtime_bound() || !g_project_config || !g_signal_writer ||
        (state_before != kStateIdle && state_before != kStateShowingStoredFile))
        return kOldNoRecording;
    DriversSetAside set_aside;
    SoftDriverSlot* driver = nullptr;
    const int channel = load_driver_for_family(f.driver_name, {}, 0, &driver);
    if (channel < 0) {
        set_aside.give_back();
        return kOldNoDriver;
    }
    ProjectConfigRecord& live = *g_project_config->live();
    acq_lock_values();
    old_signals_into_record(f, live, driver);
    acq_unlock_values();
    acq_count_driver_signals();
    // The trees of the configuration shown before point into records the
    // old signals now fill: only the converted file's own triggers may fire.
    trigger_build_trees(0);
    const ReplayLayout layout = plan_layout(f, live);

    int64_t t0 = f.samples.empty() ? 0 : f.samples.front().time_ms;
    SignalFileDate date;
    if (f.version >= 5) {
        date = date_of(std::time_t(f.start_seconds + t0 / 1000), true);
    } else {
        int64_t first = t0, last = t0;
        for (const OldSample& s : f.samples) first = std::min<int64_t>(first, s.time_ms), last = std::max<int64_t>(last, s.time_ms);
        date = date_of(std::time_t(modified_seconds - (last - first) / 1000), false);
        t0 = first;
    }
    driver->takes_part = 1;
    if (recording_open(kRecordingPermanent) != 1) {
        driver->takes_part = 0;
        set_aside.give_back();
        display_message(kMsgOldRecordingNotStarted, 0, 0);
        return kOldNoRecording;
    }
    g_signal_writer->recording_set_start_date(date);
    acq_runtime_reset(kRecordingPermanent);
    g_recording_state = kRecordingPermanent;
    // The driver is not started: the table of the replayed layout stands
    // for the one its scans would have brought.
    send_table(channel, layout);
    g_quellix_api.sb_wait_until_empty();

    int64_t last_time = 1;
    for (const OldSample& s : f.samples) {
        last_time = std::max<int64_t>(1, (int64_t(s.time_ms) - t0) * 10 + 1);
        const std::vector<uint8_t> scan = scan_of(f, layout, s);
        queue_data_packet(channel, last_time, scan.data(), scan.size());
        if (s.trigger) {
            const int32_t index = 0;
            g_quellix_api.send_ip_packet(IP_TRIGGER_INDEX, channel, 4, &index);
        }
        g_quellix_api.sb_wait_until_empty();
    }
    g_quellix_api.sb_wait_until_empty();
    // The channels end one unit after the last sample: ended at its own
    // time, the last sample would never be in force.
    recording_close(last_time + 1);
    acq_stop_forwarding();
    g_recording_state = state_before;
    driver->takes_part = 0;
    return 0;
}

namespace {

// The old folders are kept only where they still exist: a project must not
// record into a folder that is gone.
void take_folder(char (&field)[kSettingsPathSize], const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
    copy_text_field(field, sizeof field, folder.back() == '/' ? folder : folder + "/");
}

void apply_old_recording_settings(const OldProjectFile& p) {
    if (p.storage_option == 0) {
        g_file_split_mode = 3;
        g_file_split_interval = int64_t(p.minutes) * 600000;
    } else if (p.storage_option == 1 || p.storage_option == 2) {
        g_file_split_mode = 1;
    }
    take_folder(g_signal_file_path, p.signal_folder);
    take_folder(g_project_path, p.project_folder);
}

}  // namespace

int take_old_project(const OldProjectFile& p, const std::string& name) {
    if (!g_project_config || !g_project_config->valid()) return kOldReadFailed;
    SoftDriverSlot* driver = nullptr;
    // An open signal file keeps its own configuration: it is set aside
    // before the live one becomes the project.
    const int active = g_signal_slots ? signal_slot_active() : -1;
    if (active >= 0 && active != kProjectSlot) signal_slot_activate(-1, 0);
    if (load_driver_for_family(p.driver_name, p.station, p.station_number, &driver) < 0) return kOldNoDriver;
    acq_lock_values();
    old_project_into_record(p, *g_project_config->live(), driver);
    acq_unlock_values();
    acq_count_driver_signals();
    copy_text_field(g_project_file, sizeof g_project_file, name);
    apply_old_recording_settings(p);
    // The save takes the project slot's configuration: it must be this one,
    // not the one an earlier project left there.
    if (g_signal_slots) {
        if (signal_slot_active() == kProjectSlot) signal_slot_activate(-1, 0);
        project_slot_open();
    }
    std::string error;
    return project_file_save(name, &error) == 1 ? 0 : kOldReadFailed;
}

OldFormatHooks old_format_program_hooks(const std::string& project_name) {
    OldFormatHooks h;
    h.confirm = [](uint32_t code, const std::string& name, const std::string& backup) {
        return display_message(code, intptr_t(name.c_str()), intptr_t(backup.c_str())) == kIdOk;
    };
    h.replay_signal_file = [](const OldSignalFile& f) { return replay_old_signal_file(f); };
    h.take_project = [project_name](const OldProjectFile& p) { return take_old_project(p, project_name); };
    return h;
}

int convert_older_container(const std::string& name, int major, const OldFormatHooks& hooks, int index) {
    const std::string backup = old_backup_name(name);
    if (hooks.confirm && !hooks.confirm(kMsgConvertSignalFile, name, backup)) return kOldDeclined;
    std::error_code ec;
    if (!std::filesystem::copy_file(name, backup, std::filesystem::copy_options::overwrite_existing, ec) || ec)
        return kOldCannotOpen;
    // The reader takes today's major version only: the copy's trailer is
    // stamped in place, and the old bytes put back when the file does not open.
    uint8_t trailer[kSignalFileTrailerSize];
    int64_t trailer_at = -1;
    {
        platform::File f;
        if (!f.open(name, platform::File::kReadWrite)) return kOldCannotOpen;
        trailer_at = f.size() - int64_t(kSignalFileTrailerSize);
        if (trailer_at < 0 || f.pread(trailer, sizeof trailer, trailer_at) != sizeof trailer) return kOldCannotOpen;
        const SignalFileTrailer t = decode_trailer(trailer);
        if (t.magic != kSignalFileMagic || major_version(t.version) != major) return kOldReadFailed;
        uint8_t stamped[4];
        sf_put_u32(stamped, kSignalFileVersion);
        if (f.pwrite(stamped, 4, trailer_at) != 4) return kOldCannotOpen;
    }
    auto put_back = [&] {
        platform::File f;
        if (f.open(name, platform::File::kReadWrite)) f.pwrite(trailer, sizeof trailer, trailer_at);
    };
    int slot = -1;
    if (signal_file_open_into_slot(name, &slot, index, major) != kSlotOpened || slot < 0) {
        put_back();
        return kOldCannotOpen;
    }
    if (signal_slot_activate(slot, 0) != 1) {
        signal_slot_close(&slot);
        put_back();
        return kOldReadFailed;
    }
    if (major == 4) {
        ProjectConfigRecord& live = *g_project_config->live();
        live.for_each_used([](int, AddressRecord& r) {
            if (r.type & kAddrTypeFloat) r.display_digits = 4;
        });
    }
    const int written = signal_slot_write_directory(slot, true);
    return written == 1 ? 0 : kOldReadFailed;
}

}  // namespace korvex::core
