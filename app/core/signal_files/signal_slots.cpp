#include "core/signal_files/signal_slots.h"

#include <sys/mman.h>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/config/config_chunk.h"
#include "core/acquisition/driver_config.h"
#include "core/acquisition/driver_types.h"
#include "core/recording/file_rotation.h"
#include "core/config/language_library.h"
#include "core/older/older_conversion.h"
#include "core/config/program_state.h"
#include "core/config/project_file.h"
#include "core/acquisition/runtime_api.h"
#include "core/consumer/packet_consumer.h"
#include "core/signal_files/signal_file_recovery.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/stored_data.h"
#include "platform/file.h"

namespace korvex::core {

bool KeptArea::reserve() {
    if (start) return true;
    constexpr size_t kHugePage = size_t(2) << 20;
    const size_t size = capacity + kHugePage;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    map_ = p;
    mapped_ = size;
    start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~uintptr_t(kHugePage - 1));
    ::madvise(start, capacity, MADV_HUGEPAGE);  // small pages where it is refused
    used = 0;
    return true;
}

void KeptArea::release() {
    if (map_) ::munmap(map_, mapped_);
    map_ = nullptr;
    mapped_ = 0;
    start = nullptr;
    used = 0;
}

SignalSlotTable* g_signal_slots = nullptr;

namespace {

bool valid_index(int slot) { return g_signal_slots && slot >= 0 && slot < kSignalSlotCount; }

bool file_exists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void set_slot_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

void free_slot(SignalFileSlot& s) {
    s.reader.close();
    s.name.clear();
    s.open_count = 0;
    s.has_chunk = false;
    s.chunk.clear();
    s.driver_config.clear();
    s.dir = SignalFileDirectory{};
    s.dir.magic = 0;
    s.channels.clear();
    s.highest_channel = -1;
    s.states = {};
    s.ti_list.clear();
    s.ti_first.clear();
    s.ti_kept.clear();
    s.ti_area.release();
    s.ti_block = -1;
    s.ti = TimeIndexBlock{};
    s.ti_entry = -1;
    s.ti_next_time = 0;
    s.read_pos = 0;
    s.last_seek_time = 0;
    s.events_a = EventCursor{};
    s.events_b = EventCursor{};
    for (auto& b : s.block_index) b.clear();
    s.block_index_loaded = {};
    for (auto& l : s.loaded) l = LoadedScanBlock{};
    s.page.buffer.clear();
    s.page.buffer.shrink_to_fit();
    s.page.position = 0;
    s.page.valid = 0;
    s.modified = 0;
}

std::vector<uint8_t> collected_drivers() {
    uint32_t length = 0;
    uint8_t* block = collect_driver_configuration(&length);
    std::vector<uint8_t> out(block, block + length);
    runtime_free(block);
    return out;
}

// Older signal files (text or fixed-record forms) begin with this.
bool looks_like_older_format(const std::string& name) {
    platform::File f;
    char head[12] = {};
    if (!f.open(name, platform::File::kRead) || f.pread(head, sizeof head, 0) != sizeof head) return false;
    return std::memcmp(head, "SIGNAL V ", 9) == 0;
}

// Only a file that begins as a signal file is ever repaired: anything else
// stays as it is.
bool begins_as_signal_file(const std::string& name) {
    platform::File f;
    char head[kSignalFileHeaderTextSize] = {};
    return f.open(name, platform::File::kRead) && f.pread(head, sizeof head, 0) == sizeof head &&
           std::memcmp(head, kSignalFileHeaderText, sizeof head) == 0;
}

int reader_failure(SfResult r, const std::string& name, std::string* error) {
    set_slot_error(error, name + ": " + sf_result_text(r));
    switch (r) {
    case SfResult::kNotFound: return kSlotMissing;
    case SfResult::kIoError: return kSlotMissing;
    case SfResult::kOldMagic: return kSlotOldMagic;
    case SfResult::kBadVersion: return kSlotNotCurrent;
    default: return kSlotNoTrailer;
    }
}

// A rebuilt closing keeps the configuration of the recording's start, whose
// running ranges saw no value yet: every record of the file is replayed so
// that the ranges follow its values, as they followed them live, and the
// file keeps them.
void take_ranges_from_records(int slot) {
    if (!runtime_bound() || !acq_runtime_running()) return;
    const SignalFileSlot& s = g_signal_slots->slots[size_t(slot)];
    int64_t t = s.dir.start_time, next = 0;
    {
        SlotWalkHold hold;
        while (signal_slot_seek_time(slot, t, &next) == 1 && next != INT64_MAX) t = next;
    }
    g_quellix_api.sb_wait_until_empty();
    acq_replay_catch_up();
    signal_slot_write_directory(slot, false);
}

// Steps 3 to 9 of opening: the file into the free slot `i`.
int open_file(const std::string& name, int i, int version, std::string* error) {
    SignalFileSlot& s = g_signal_slots->slots[size_t(i)];
    free_slot(s);
    if (!file_exists(name)) {
        set_slot_error(error, name + ": no such file");
        return kSlotMissing;
    }
    bool rebuilt = false;
    for (int attempt = 0;; ++attempt) {
        platform::File f;
        if (!f.open(name, platform::File::kRead)) {
            set_slot_error(error, name + ": cannot open");
            return kSlotMissing;
        }
        SignalFileTrailer t;
        const TrailerKind kind = probe_trailer(f, &t);
        f.close();
        if (kind == TrailerKind::kCurrent || kind == TrailerKind::kOld) {
            if (kind == TrailerKind::kOld) {
                set_slot_error(error, name + ": a signal file of an older kind");
                return kSlotOldMagic;
            }
            const int major = major_version(t.version);
            const bool accepted = (version > 0 && major == version) || (major == 5 && minor_version(t.version) == 0);
            if (!accepted) {
                set_slot_error(error, name + ": signal file of version " + std::to_string(major));
                return major == 4 ? kSlotMajor4 : major == 1 ? kSlotMajor1 : kSlotNotCurrent;
            }
            if (t.directory_length != kSignalFileDirectorySize) {
                set_slot_error(error, name + ": the directory has a wrong length");
                return kSlotNoTrailer;
            }
            break;
        }
        // A recording cut off before its closing: its reserve file holds
        // the configuration and the rest. Nothing else is repaired.
        const std::string reserve = reserve_file_name(name);
        std::string why;
        if (attempt == 0 && file_exists(reserve) && begins_as_signal_file(name)) {
            const int repaired = signal_file_repair(name, {}, &why, &rebuilt);
            if (repaired == 1) continue;
            if (repaired == kRepairReserveOfAnother) {
                set_slot_error(error, name + ": its reserve file belongs to another recording; both are left as they are");
                return kSlotForeignReserve;
            }
            if (repaired == kRepairFileInUse) {
                set_slot_error(error, name + ": a running recording still writes it; it is left as it is");
                return kSlotBeingRecorded;
            }
            if (repaired == 2) {
                set_slot_error(error, name + ": nothing was recorded; the file is removed");
                return kSlotNoData;
            }
            set_slot_error(error, name + ": not repaired: " + why);
            return kSlotNoTrailer;
        }
        if (looks_like_older_format(name)) {
            set_slot_error(error, name + ": a signal file of an older format");
            return kSlotNotCurrent;
        }
        set_slot_error(
            error, name + (file_exists(reserve) ? ": no signal-file trailer, and its reserve file could not be appended"
                                                : ": no signal-file trailer and no reserve file to repair it"));
        return kSlotNoTrailer;
    }
    const SfResult opened = s.reader.open(name);
    if (opened != SfResult::kOk) {
        const int r = reader_failure(opened, name, error);
        s.reader.close();
        return r;
    }
    s.dir = s.reader.directory();
    ++g_signal_slots->count;
    s.open_count = 1;
    s.name = name;

    SfResult r = s.reader.read_config_chunk(s.chunk);
    if (r == SfResult::kOk) r = s.reader.read_driver_config(s.driver_config);
    if (r != SfResult::kOk) {
        set_slot_error(error, name + ": configuration unreadable: " + sf_result_text(r));
        int index = i;
        signal_slot_close(&index);
        return kSlotNoFreeSlot;
    }
    s.has_chunk = !s.chunk.empty();
    bool damaged = s.reader.read_channel_list(s.channels) != SfResult::kOk;
    int64_t records = 0;
    for (const ChannelListEntry& c : s.channels) {
        records += c.count;
        s.highest_channel = std::max<int>(s.highest_channel, c.channel);
        s.states[c.channel].record_count = c.count;
    }
    if (!damaged && records == 0) {
        int index = i;
        signal_slot_close(&index);
        set_slot_error(error, name + ": the file holds no data");
        return kSlotNoData;
    }
    if (!damaged) damaged = s.reader.read_time_index_list(s.ti_list) != SfResult::kOk || s.ti_list.empty();
    if (!damaged) {
        s.page.buffer.resize(kSlotPageSize);
        if (s.dir.trigger_event_count > 0 && s.dir.first_trigger_block > 0) {
            if (s.reader.read_trigger_block(s.dir.first_trigger_block, s.events_a.block) != SfResult::kOk) damaged = true;
            s.events_a.position = s.dir.first_trigger_block;
            s.events_b = s.events_a;
        }
    }
    if (!damaged && s.reader.read_time_index_block(s.ti_list[0], s.channels.size(), s.ti) != SfResult::kOk) damaged = true;
    if (!damaged) s.ti_block = 0;
    if (damaged || signal_slot_activate(i, 0) == 0) {
        set_slot_error(
            error, name + (damaged ? ": the indexes of the file are damaged" : ": the file could not be activated"));
        int index = i;
        signal_slot_close(&index);
        return damaged ? kSlotDamaged : kSlotNotActivated;
    }
    if (rebuilt) take_ranges_from_records(i);
    return kSlotOpened;
}

}  // namespace

void signal_slots_init() {
    if (!g_signal_slots) g_signal_slots = new SignalSlotTable;
    for (SignalFileSlot& s : g_signal_slots->slots) free_slot(s);
    g_signal_slots->count = 0;
    g_signal_slots->active = -1;
}

void signal_slots_deinit() {
    delete g_signal_slots;
    g_signal_slots = nullptr;
}

int signal_slot_find(const std::string& name, int* free_slot_out) {
    int found = -1;
    int free_slot_index = -1;
    if (g_signal_slots)
        for (int i = 0; i < kProjectSlot; ++i) {
            const SignalFileSlot& s = g_signal_slots->slots[size_t(i)];
            if (s.in_use()) {
                if (found < 0 && same_signal_file(s.name, name)) found = i;
            } else if (free_slot_index < 0) {
                free_slot_index = i;
            }
        }
    if (free_slot_out) *free_slot_out = free_slot_index;
    return found;
}

bool same_signal_file(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ea);
    const std::filesystem::path cb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb ? ca == cb : a == b;
}

int signal_file_open_into_slot(const std::string& name, int* slot, int index, int version, std::string* error) {
    if (!g_signal_slots) return kSlotNoFreeSlot;
    int target = -1;
    if (index < 0) {
        const int found = signal_slot_find(name, &target);
        if (found >= 0) {
            ++g_signal_slots->slots[size_t(found)].open_count;
            if (slot) *slot = found;
            return kSlotOpened;
        }
    } else if (index < kProjectSlot) {
        SignalFileSlot& s = g_signal_slots->slots[size_t(index)];
        if (s.in_use()) {
            ++s.open_count;
            if (slot) *slot = index;
            return kSlotOpened;
        }
        target = index;
    }
    if (target < 0) {
        set_slot_error(error, "no free signal-file slot");
        return kSlotNoFreeSlot;
    }
    const int r = open_file(name, target, version, error);
    if (slot) *slot = r == kSlotOpened ? target : -1;
    return r;
}

int signal_slot_close(int* slot) {
    if (!slot || !valid_index(*slot)) return 0;
    SignalFileSlot& s = g_signal_slots->slots[size_t(*slot)];
    if (!s.in_use()) return 0;
    const int index = *slot;
    *slot = -1;
    if (--s.open_count > 0) return 1;
    if (g_signal_slots->active == index) signal_slot_activate(-1, 0);
    const bool had_file = s.has_file();
    free_slot(s);
    if (had_file) --g_signal_slots->count;
    return 1;
}

void signal_slot_capture_configuration(int slot) {
    if (!valid_index(slot)) return;
    SignalFileSlot& s = g_signal_slots->slots[size_t(slot)];
    s.chunk = serialize_live_configuration(slot);
    s.has_chunk = !s.chunk.empty();
    s.driver_config = collected_drivers();
}

namespace {

// signal_slot_load_configuration, with the name of a driver of the slot that
// could not be loaded into *not_loaded.
int load_slot_configuration(int slot, int keep_drivers, std::string* not_loaded) {
    if (slot == -1) return 1;
    if (!valid_index(slot)) return 0;
    SignalFileSlot& s = g_signal_slots->slots[size_t(slot)];
    if (!keep_drivers && !s.driver_config.empty() &&
        apply_driver_configuration(s.driver_config.data(), s.driver_config.size(), not_loaded) == 0)
        return 0;
    if (!s.has_chunk) return 0;
    std::string why;
    if (!deserialize_live_configuration(s.chunk.data(), s.chunk.size(), slot, &why)) {
        std::fprintf(stderr, "%s: %s\n", s.name.c_str(), why.c_str());
        return 0;
    }
    // The consumer's scan structures must follow the newly loaded records.
    for (const ChannelListEntry& c : s.channels) {
        const int64_t sent = s.states[c.channel].sent_table;
        s.states[c.channel].replayed_record = 0;
        s.states[c.channel].replayed_table = 0;
        s.states[c.channel].sent_table = 0;
        if (sent && s.has_file()) slot_replay_address_table(slot, c.channel, sent);
    }
    return 1;
}

}  // namespace

int signal_slot_load_configuration(int slot, int keep_drivers) { return load_slot_configuration(slot, keep_drivers, nullptr); }

int signal_slot_activate(int slot, int keep_drivers) {
    if (!g_signal_slots || slot < -1 || slot >= kSignalSlotCount) return 0;
    const int previous = g_signal_slots->active;
    if (slot == previous) return 1;
    if (previous >= 0) signal_slot_capture_configuration(previous);
    g_signal_slots->active = slot;
    std::string not_loaded;
    if (load_slot_configuration(slot, keep_drivers, &not_loaded)) return 1;
    g_signal_slots->active = previous;
    if (previous < 0) {
        if (runtime_bound() && g_quellix_api.unload_all_softdriver)
            g_quellix_api.unload_all_softdriver(g_installed_driver_total, g_installed_drivers);
    } else {
        const std::vector<uint8_t>& d = g_signal_slots->slots[size_t(previous)].driver_config;
        if (!d.empty()) apply_driver_configuration(d.data(), d.size());
    }
    // A driver this installation lacks is named with the file it recorded.
    if (!not_loaded.empty())
        display_message(kMsgSlotDriverMissing, intptr_t(g_signal_slots->slots[size_t(slot)].name.c_str()),
                        intptr_t(not_loaded.c_str()));
    else
        display_message(kMsgSlotActivationFailed, 0, 0);
    return 0;
}

namespace {

// The closing records (configuration chunk, driver configuration, directory)
// as they lie from `at` on.
std::vector<uint8_t> closing_at(int64_t at, SignalFileDirectory& d, const std::vector<uint8_t>& chunk,
                                const std::vector<uint8_t>& drivers) {
    std::vector<uint8_t> out;
    uint8_t head[kRawHeaderSize];
    d.config_pos = at;
    d.config_length = uint32_t(chunk.size());
    encode_raw_closing_header(kRecConfigChunk, uint32_t(chunk.size()), head);
    out.insert(out.end(), head, head + kRawHeaderSize);
    out.insert(out.end(), chunk.begin(), chunk.end());
    d.driver_config_pos = at + int64_t(out.size());
    d.driver_config_length = uint32_t(drivers.size());
    encode_raw_closing_header(kRecDriverConfig, uint32_t(drivers.size()), head);
    out.insert(out.end(), head, head + kRawHeaderSize);
    out.insert(out.end(), drivers.begin(), drivers.end());
    d.directory_length = uint32_t(kSignalFileDirectorySize);
    uint8_t enc[kSignalFileDirectorySize];
    encode_directory(d, enc);
    out.insert(out.end(), enc, enc + sizeof enc);
    return out;
}

}  // namespace

int signal_file_rewrite_closing(platform::File& f, SignalFileDirectory& dir, const std::vector<uint8_t>& chunk,
                                const std::vector<uint8_t>& drivers) {
    const int64_t end = f.size();
    if (end < int64_t(kSignalFileDirectorySize)) return 0;
    // The new closing takes the old one's place, so no stale records stay
    // where a reader of the layout expects data. A closing that does not
    // lie in its place is only appended.
    const int64_t home = dir.config_pos;
    const bool in_place = home >= int64_t(kSignalFileDataStart) && home <= end - int64_t(kSignalFileDirectorySize);
    SignalFileDirectory final_dir = dir;
    const std::vector<uint8_t> final_bytes = closing_at(in_place ? home : end, final_dir, chunk, drivers);
    if (!in_place) {
        if (f.pwrite(final_bytes.data(), final_bytes.size(), end) != final_bytes.size() || !f.sync()) {
            f.truncate(end);
            return 0;
        }
        dir = final_dir;
        return 1;
    }
    // A copy first goes behind everything the rewrite touches and becomes
    // the file's directory: an end at any moment leaves a whole closing.
    const int64_t spare_at = std::max(end, home + int64_t(final_bytes.size()));
    SignalFileDirectory spare_dir = dir;
    const std::vector<uint8_t> spare = closing_at(spare_at, spare_dir, chunk, drivers);
    if (f.pwrite(spare.data(), spare.size(), spare_at) != spare.size() || !f.sync()) {
        f.truncate(end);
        return 0;
    }
    if (f.pwrite(final_bytes.data(), final_bytes.size(), home) != final_bytes.size() || !f.sync()) {
        dir = spare_dir;  // the copy stands as the closing
        return 1;
    }
    if (!f.truncate(home + int64_t(final_bytes.size())) || !f.sync()) {
        dir = spare_dir;
        return 1;
    }
    dir = final_dir;
    return 1;
}

int signal_slot_write_directory(int slot, bool stamp_version) {
    if (!valid_index(slot) || !g_signal_slots->slots[size_t(slot)].has_file()) return 0;
    const int previous = g_signal_slots->active;
    if (!signal_slot_activate(slot, 0)) return 0;
    SignalFileSlot& s = g_signal_slots->slots[size_t(slot)];
    SignalFileDirectory dir = s.dir;
    if (stamp_version) dir.version = kSignalFileVersion;
    platform::File f;
    int ok = 0;
    if (f.open(s.name, platform::File::kReadWrite))
        ok = signal_file_rewrite_closing(f, dir, serialize_live_configuration(slot), collected_drivers());
    f.close();
    if (ok) {
        s.reader.close();
        ok = s.reader.open(s.name) == SfResult::kOk ? 1 : 0;
        if (ok) {
            s.dir = s.reader.directory();
            s.modified = 0;
        }
    }
    signal_slot_activate(previous, 0);
    return ok;
}

int signal_slot_save_as(const std::string& new_name, int slot) {
    if (!valid_index(slot) || !g_signal_slots->slots[size_t(slot)].has_file()) return -1;
    const int previous = g_signal_slots->active;
    if (!signal_slot_activate(slot, 0)) return -1;
    SignalFileSlot& s = g_signal_slots->slots[size_t(slot)];
    int result = 0;
    if (same_signal_file(new_name, s.name)) {
        result = -7;
    } else {
        platform::File in, out;
        const std::string temp = new_name + ".part";
        if (!in.open(s.name, platform::File::kRead)) result = -1;
        else if (!out.open(temp, platform::File::kCreate)) result = -2;
        else {
            std::vector<uint8_t> buf(64000);
            const int64_t size = in.size();
            for (int64_t pos = 0; pos < size && result == 0;) {
                const size_t n = in.pread(buf.data(), size_t(std::min<int64_t>(int64_t(buf.size()), size - pos)), pos);
                if (n == 0) result = -3;
                else if (out.pwrite(buf.data(), n, pos) != n) result = -4;
                pos += int64_t(n);
            }
            SignalFileDirectory dir = s.dir;
            if (result == 0 && !signal_file_rewrite_closing(out, dir, serialize_live_configuration(slot), collected_drivers()))
                result = -4;
            out.close();
            if (result == 0 && std::rename(temp.c_str(), new_name.c_str()) != 0) result = -5;
            if (result != 0) ::unlink(temp.c_str());
        }
    }
    if (result == -7) {
        // The same file: only its configuration is written back.
        signal_slot_activate(previous, 0);
        return signal_slot_write_directory(slot, false) ? -7 : -4;
    }
    signal_slot_activate(previous, 0);
    return result;
}

int signal_slot_move_to_copy(int slot, const std::string& new_name) {
    if (!valid_index(slot) || !g_signal_slots->slots[size_t(slot)].has_file()) return 0;
    SignalFileSlot& s = g_signal_slots->slots[size_t(slot)];
    s.reader.close();
    if (s.reader.open(new_name) != SfResult::kOk) {
        s.reader.open(s.name);
        return 0;
    }
    s.name = new_name;
    s.dir = s.reader.directory();
    return 1;
}

int signal_slot_count() { return g_signal_slots ? g_signal_slots->count : 0; }

int signal_slot_is_valid(int slot) {
    return valid_index(slot) && is_known_magic(g_signal_slots->slots[size_t(slot)].dir.magic) ? 1 : 0;
}

std::string signal_slot_file_name(int slot) { return valid_index(slot) ? g_signal_slots->slots[size_t(slot)].name : std::string(); }

int signal_slot_active() { return g_signal_slots ? g_signal_slots->active : -1; }

int signal_slot_time_range(int slot, int64_t* start, int64_t* end, SignalFileDate* date) {
    if (!valid_index(slot) || !g_signal_slots->slots[size_t(slot)].has_file()) return 0;
    const SignalFileDirectory& d = g_signal_slots->slots[size_t(slot)].dir;
    if (start) *start = d.start_time;
    if (end) *end = d.end_time;
    if (date) *date = d.start_date;
    return 1;
}

void signal_slot_mark_modified() {
    if (valid_index(signal_slot_active())) g_signal_slots->slots[size_t(g_signal_slots->active)].modified = 1;
}

void signal_slot_mark_owner_modified() {
    const int active = signal_slot_active();
    if (active >= 0 && active < kProjectSlot)
        signal_slot_mark_modified();
    else
        g_project_modified = 1;
}

void signal_slot_clear_modified(int slot) {
    if (slot == -1) slot = signal_slot_active();
    if (valid_index(slot)) g_signal_slots->slots[size_t(slot)].modified = 0;
}

int signal_slot_is_modified(int slot) { return valid_index(slot) ? g_signal_slots->slots[size_t(slot)].modified : 0; }

int is_signal_file(const std::string& name, SignalFileDirectory* out) {
    platform::File f;
    if (!file_exists(name) || !f.open(name, platform::File::kRead)) return 0;
    SignalFileTrailer t;
    const TrailerKind kind = probe_trailer(f, &t);
    if (kind != TrailerKind::kCurrent && kind != TrailerKind::kOld) return 0;
    if (!out) return 1;
    if (t.directory_length != kSignalFileDirectorySize) return 0;
    return read_directory_at_end(f, *out) == SfResult::kOk ? 1 : 0;
}

int is_project_file(const std::string& name) {
    platform::File f;
    if (!f.open(name, platform::File::kRead)) return 0;
    const int64_t size = f.size();
    uint8_t t[4];
    if (size < int64_t(kProjectTrailerSize) || f.pread(t, 4, size - int64_t(kProjectTrailerSize)) != 4) return 0;
    const uint32_t magic = sf_get_u32(t);
    return magic == kProjectFileMagic || magic == kProjectFileOldMagic ? 1 : 0;
}

int signal_file_probe_online_sets(const std::string& name) {
    SignalFileReader r;
    if (r.open(name) != SfResult::kOk) return 0;
    std::vector<uint8_t> chunk;
    if (r.read_config_chunk(chunk) != SfResult::kOk || chunk.size() < kChunkHeaderSize) return 0;
    if (sf_get_u32(chunk.data()) != kChunkMagicCurrent) return 0;
    const int sets = int16_t(sf_get_u16(chunk.data() + 8));
    return sets > 50 || sets < 0 ? 0 : sets;
}

std::vector<uint8_t> build_open_files_block() {
    std::vector<uint8_t> out(8, 0);
    if (!g_signal_slots) return out;
    int32_t n = 0;
    uint8_t word[4];
    for (int i = 0; i < kProjectSlot; ++i) {
        const SignalFileSlot& s = g_signal_slots->slots[size_t(i)];
        if (!s.in_use() || !s.has_file()) continue;
        sf_put_i32(word, s.open_count);
        out.insert(out.end(), word, word + 4);
        sf_put_i32(word, n++);
        out.insert(out.end(), word, word + 4);
        out.insert(out.end(), s.name.begin(), s.name.end());
        out.push_back(0);
    }
    sf_put_i32(out.data(), n);
    sf_put_i32(out.data() + 4, g_signal_slots->active);
    return out;
}

namespace {

struct OpenFileEntry {
    int32_t count;
    int32_t ordinal;
    std::string name;
};

bool parse_open_files(const uint8_t* p, size_t n, int32_t& active, std::vector<OpenFileEntry>& out) {
    if (n < 8) return false;
    const int32_t count = sf_get_i32(p);
    active = sf_get_i32(p + 4);
    if (count < 0 || count > kProjectSlot || active < -1 || active >= kSignalSlotCount) return false;
    size_t pos = 8;
    for (int32_t i = 0; i < count; ++i) {
        if (n - pos < 9) return false;
        OpenFileEntry e;
        e.count = sf_get_i32(p + pos);
        e.ordinal = sf_get_i32(p + pos + 4);
        pos += 8;
        const void* zero = std::memchr(p + pos, 0, n - pos);
        if (!zero || e.count < 1 || e.count > 1000 || e.ordinal < 0 || e.ordinal >= kProjectSlot) return false;
        const size_t len = size_t(static_cast<const uint8_t*>(zero) - (p + pos));
        e.name.assign(reinterpret_cast<const char*>(p + pos), len);
        pos += len + 1;
        out.push_back(std::move(e));
    }
    return pos == n;
}

}  // namespace

bool open_files_block_is_valid(const uint8_t* block, size_t length) {
    int32_t active = 0;
    std::vector<OpenFileEntry> entries;
    return block && parse_open_files(block, length, active, entries);
}

void open_signal_files_from_project(const uint8_t* block, size_t length, const std::string& project_folder) {
    int32_t active = -1;
    std::vector<OpenFileEntry> entries;
    if (!g_signal_slots || !block || !parse_open_files(block, length, active, entries)) return;
    for (const OpenFileEntry& e : entries) {
        std::string name = e.name;
        if (!file_exists(name)) {
            const size_t cut = name.find_last_of("/\\");
            name = project_folder + (cut == std::string::npos ? name : name.substr(cut + 1));
        }
        if (!file_exists(name)) {
            display_message(kMsgProjectSignalFileMissing, intptr_t(e.name.c_str()), 0);
            continue;
        }
        for (int32_t k = 0; k < e.count; ++k) {
            int slot = -1;
            std::string why;
            int r = signal_file_open_into_slot(name, &slot, e.ordinal, -1, &why);
            // A file of major version 4 is converted when the user agrees,
            // and is then open in its slot like the others.
            if (r == kSlotMajor4 && convert_older_container(name, 4, old_format_program_hooks({}), e.ordinal) == 0)
                r = kSlotOpened;
            if (r != kSlotOpened) {
                std::fprintf(stderr, "%s\n", why.c_str());
                break;
            }
        }
    }
    if (active != kProjectSlot && valid_index(active) && g_signal_slots->slots[size_t(active)].in_use())
        signal_slot_activate(active, 0);
    else if (g_signal_slots->slots[0].in_use())
        signal_slot_activate(0, 0);
    else
        signal_slot_activate(-1, 0);
}

void project_slot_reset() {
    if (!g_signal_slots) return;
    if (g_signal_slots->active == kProjectSlot) signal_slot_activate(-1, 0);
    free_slot(g_signal_slots->slots[kProjectSlot]);
}

void project_slot_open() {
    if (!g_signal_slots) return;
    SignalFileSlot& s = g_signal_slots->slots[kProjectSlot];
    signal_slot_capture_configuration(kProjectSlot);
    s.dir.magic = kSignalFileMagic;
    s.open_count = 1;
}

}  // namespace korvex::core
