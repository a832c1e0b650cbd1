// The import of a text table: a permanent recording started with the
// recording core's start steps (no driver is started), one data packet per
// row and channel through the packet queue, decoded and recorded by the
// packet consumer in order while the next rows are read, and the close of a
// stop once every row is recorded.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>

#include "analysis/import/loaded_drivers.h"
#include "analysis/import/text_import.h"
#include "core/acquisition/acquisition.h"
#include "core/consumer/packet_consumer.h"
#include "core/older/older_conversion.h"
#include "core/config/program_settings.h"
#include "core/config/config_chunk.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_slots.h"
#include "core/acquisition/runtime_api.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/recording/signal_store.h"
#include "core/acquisition/timer_queue.h"
#include "core/triggers/trigger_engine.h"

namespace korvex::analysis {

using namespace korvex::core;

namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kHalfDayMs = kDayMs / 2;
// The latest moment a row may lie at: far beyond any recording, and its
// date still one of four-digit years.
constexpr SystemTime kLatestFileMoment{9999, 12, 31, 23, 59, 59, 999};

// Rows of files without a time column, 1 ms apart, for the whole process:
// a second such import goes on where the first stopped.
int64_t g_untimed_row_counter = 10;

// Start time fields by name.
enum StartField { kMs = 0, kSecond, kMinute, kHour, kDay, kMonth, kYear };

uint16_t as_start_field(int32_t v) { return v < 0 || v > 0xFFFF ? 0xFFFF : uint16_t(v); }

int64_t time_of_day_ms(int64_t h, int64_t m, int64_t s, int64_t ms) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// The import's rows go to the consumer in batches of packets (see
// kIpPacketBatch): a batch is queued, taken and returned as one packet, and
// wakes a consumer that ran dry once, not once per row.
constexpr int kImportBatchBytes = 2048;

// A column's memo that missed this many texts in a row is left out for the
// next rows: looking up and keeping texts that never come back costs more
// than the driver's reading it saves.
constexpr uint16_t kFieldMemoMissesBeforeRest = 16;
constexpr uint16_t kFieldMemoRestRows = 256;

}  // namespace

const double* CTextImport::FieldMemo::find(std::string_view field) const {
    if (field.size() > sizeof Entry::text) return nullptr;
    // A plain loop: the texts are a few characters, shorter than a call.
    for (const Entry& e : entries) {
        if (e.length != field.size()) continue;
        size_t i = 0;
        while (i < field.size() && e.text[i] == field[i]) ++i;
        if (i == field.size()) return &e.value;
    }
    return nullptr;
}

void CTextImport::FieldMemo::keep(std::string_view field, double value) {
    if (field.size() > sizeof Entry::text) return;
    Entry& e = entries[next];
    next = uint8_t((next + 1) % std::size(entries));
    e.length = uint8_t(field.size());
    std::memcpy(e.text, field.data(), field.size());
    e.value = value;
}

namespace {

// Only a file: a folder of that name is the user's.
void remove_import_part(const std::string& file) { ::unlink(file.c_str()); }

void end_taking_part() {
    for (SoftDriverSlot* d : LoadedDrivers()) d->takes_part = 0;
}

// The driver's value parser, which wants a terminated text.
int parse_with_driver(AddressRecord* signal, std::string_view field, double* value) {
    SoftDriverSlot* d = signal->driver;
    if (!d || !d->adr_get_value_from_format_str) return -1;
    // Spreadsheets in many languages write a decimal comma; the drivers read
    // a point. A bool reads its first character only. A field of a usual
    // length is terminated on the stack.
    const bool as_is = signal->value_format == 1;
    char text[64];
    if (field.size() >= sizeof text) {
        const std::string long_text = as_is ? std::string(field) : with_decimal_point(field);
        return d->adr_get_value_from_format_str(signal, long_text.c_str(), value);
    }
    const size_t length = as_is ? field.copy(text, field.size()) : write_with_decimal_point(field, text);
    text[length] = 0;
    return d->adr_get_value_from_format_str(signal, text, value);
}

// The import builds its file's configuration in the live record, set 0
// and the display modes included; the sets there are the project's and the
// shown files', which it must leave as they were. The windows' rows and
// handles stay as they are now.
class KeptOnlineSets {
public:
    KeptOnlineSets() {
        ProjectConfigRecord& r = *g_project_config->live();
        sets_ = r.online_sets;
        count_ = r.online_set_count;
        current_ = r.current_online_set;
        window_slot_key_ = r.window_slot_key;
        std::copy(std::begin(g_window_display_mode), std::end(g_window_display_mode), modes_.begin());
    }
    void Restore() {
        acq_lock_values();
        ProjectConfigRecord& r = *g_project_config->live();
        for (size_t i = 0; i < sets_.size(); ++i) {
            OnlineSet& live = r.online_sets[i];
            SignalRow* rows = live.rows;
            const int32_t row_count = live.row_count;
            void* window = live.window;
            live = sets_[i];
            live.rows = rows;
            live.row_count = row_count;
            live.window = window;
        }
        r.online_set_count = count_;
        r.current_online_set = current_;
        r.window_slot_key = window_slot_key_;
        std::copy(modes_.begin(), modes_.end(), std::begin(g_window_display_mode));
        acq_unlock_values();
    }

private:
    std::array<OnlineSet, kMaxOnlineSets> sets_;
    int16_t count_ = 0, current_ = 0;
    int32_t window_slot_key_ = -1;
    std::array<uint8_t, std::size(g_window_display_mode)> modes_{};
};

}  // namespace

int CTextImport::Import(const std::string& path) {
    // The live project is replaced: never under a running recording.
    if (g_recording_state != kStateIdle && g_recording_state != kStateShowingStoredFile) return kMsgImportNotStarted;
    const std::string target = SignalFileOf(path);
    // The new file is written beside the old one under this name first.
    const std::string part = target + ".new";
    if (part.size() >= sizeof g_signal_file_path) return kMsgImportCannotOpen;
    copy_text_field(g_signal_file_path, sizeof g_signal_file_path, target);
    // A window reads the shown file while it is open: it stays as it is.
    if (signal_slot_find(target, nullptr) >= 0) return kMsgImportFileShown;
    // A folder or device of that name cannot become the signal file.
    if (std::error_code ec; std::filesystem::exists(target, ec) && !std::filesystem::is_regular_file(target, ec))
        return kMsgImportNoSignalFile;
    if (!OpenFile(path)) return kMsgImportCannotOpen;
    // A UTF-16 file shows NUL bytes in its first line: it is no text table.
    std::string first;
    if (!ReadLine(first, 0)) {
        CloseFile();
        return kMsgImportEmptyFile;
    }
    if (reader_.last_had_nul()) {
        CloseFile();
        return refuse_field_at(first, first.find('\0'));
    }
    if (!read_first_data_line(first, nullptr)) {
        CloseFile();
        return heading_ ? kMsgImportOnlyHeading : kMsgImportEmptyFile;
    }

    // What a failure gives back: the configuration shown before, its slot
    // and the project's modified flag.
    const int shown_slot = signal_slot_active();
    signal_slot_activate(-1, 0);
    const std::vector<uint8_t> kept = serialize_live_configuration(-1);
    const int32_t kept_modified = g_project_modified;
    KeptOnlineSets kept_sets;

    remove_import_part(part);
    const int result = import_into(part);
    CloseFile();
    kept_sets.Restore();
    if (result == 0 && std::rename(part.c_str(), target.c_str()) == 0) {
        copy_text_field(g_signal_file_path, sizeof g_signal_file_path, target);
        // Listed only now, under the name it has for good.
        if (std::optional<RecordingIndexEntry> entry = g_signal_writer->take_held_index_entry()) {
            const SignalFileWriterHooks& h = g_signal_writer->hooks();
            entry->signal_file = target;
            if (h.project_open && h.project_open() && h.append_recording_index) h.append_recording_index(*entry);
        }
        return 0;
    }
    if (g_signal_writer) g_signal_writer->take_held_index_entry();
    remove_import_part(part);
    if (!kept.empty()) deserialize_live_configuration(kept.data(), kept.size(), -1);
    kept_sets.Restore();
    if (shown_slot >= 0) signal_slot_activate(shown_slot, 1);
    g_project_modified = kept_modified;
    copy_text_field(g_signal_file_path, sizeof g_signal_file_path, target);
    return result == 0 ? kMsgImportCannotOpen : result;
}

int CTextImport::import_into(const std::string& part_file) {
    copy_text_field(g_signal_file_path, sizeof g_signal_file_path, part_file);
    ResetProject();
    int result = kMsgImportNoSignals;
    if (CreateSignals()) result = BeginRecording();
    if (result != 1) {
        timer_queue_set_disabled(0);
        return result;
    }
    result = FeedRows();
    Finish();
    // A recording without a row leaves no file behind: a table without
    // data reads as no table.
    if (result == 0 && get_file_size64(part_file) < 0) result = kMsgImportCannotOpen;
    return result;
}

int CTextImport::BeginRecording() {
    if (!runtime_bound() || !g_project_config || !g_signal_writer) return kMsgImportNotStarted;
    {
        const LoadedDrivers drivers;
        if (drivers.count == 0) return kMsgImportNotStarted;
        // Counted afresh: the setup's additions may already have counted some.
        std::lock_guard acq(g_acquisition_lock);
        for (SoftDriverSlot* d : drivers) d->signal_count = 0;
        g_project_config->live()->for_each_used([](int, AddressRecord& r) {
            if (r.driver) ++r.driver->signal_count;
        });
        for (SoftDriverSlot* d : drivers) {
            d->scan_list_changed = d->signal_count > 0 ? 1 : 0;
            d->takes_part = d->signal_count > 0 ? 1 : 0;
        }
    }

    // Without a file nothing would be recorded: no row is fed. The index
    // entry waits until the file has its final name.
    g_signal_writer->hold_index_entry();
    if (recording_open(kRecordingPermanent) != 1) {
        end_taking_part();
        return kMsgImportNoSignalFile;
    }
    ReadStartTime(start_time_);
    // Every reader of the file counts its times from the start's whole
    // second; so do the rows, or each would come in early by the start's
    // milliseconds.
    start_time_[kMs] = 0;
    g_signal_writer->recording_set_start_date(start_time_);
    {
        const ImportStartTime& s = start_time_;
        const int64_t start = system_time_to_filetime(
            SystemTime{s[kYear], s[kMonth], s[kDay], s[kHour], s[kMinute], s[kSecond], s[kMs]});
        // The close lies one tick after the last row.
        latest_row_time_ =
            (system_time_to_filetime(kLatestFileMoment) - std::max<int64_t>(start, 0)) / kFiletimePerTick - 1;
    }
    timer_queue_start();
    acq_runtime_reset(kRecordingPermanent);
    g_quellix_api.timer_restart(0, 0);
    if (acq_send_address_lists(1, 1) != 0) {
        end_recording(1);
        return kMsgImportNotStarted;
    }
    // Every driver's scan layout is installed before the first row is built.
    g_quellix_api.sb_wait_until_empty();
    g_quellix_api.timer_restart(1, 0);
    trigger_build_trees(0);
    g_recording_state = kRecordingPermanent;
    return 1;
}

int CTextImport::read_first_data_line(std::string& line, int64_t* read_bytes) {
    int got = ReadLine(line, 0);
    if (got && heading_) {
        if (read_bytes) *read_bytes += int64_t(reader_.last_raw_length());
        got = ReadLine(line, 1);
    }
    while (got && line.empty()) {
        if (read_bytes) *read_bytes += int64_t(reader_.last_raw_length());
        got = ReadLine(line, 1);
    }
    if (got && read_bytes) *read_bytes += int64_t(reader_.last_raw_length());
    return got;
}

bool CTextImport::HasDataLine(bool heading) {
    const int32_t kept = heading_;
    heading_ = heading ? 1 : 0;
    std::string line;
    const bool found = read_first_data_line(line, nullptr) != 0;
    heading_ = kept;
    return found;
}

void CTextImport::ReadStartTime(ImportStartTime& out) {
    out.fill(0xFFFF);
    std::string line;
    if (read_first_data_line(line, nullptr)) {
        split_fields(line, separator_, fields_);
        const size_t n = std::min(size_t(column_count_), columns_.size());
        for (size_t i = 0; i < n; ++i) {
            const uint8_t kind = columns_[i].kind;
            if (kind != kColumnAbsoluteTime && kind != kColumnDate) continue;
            const std::string_view field = fields_[i % fields_.size()];
            if (field.empty()) break;
            int32_t parts[4];
            if (kind == kColumnAbsoluteTime && date_time_of(field, &out)) continue;
            if (kind == kColumnAbsoluteTime) {
                const int read = read_time_of_day(field, parts, false);
                const StartField into[] = {kHour, kMinute, kSecond, kMs};
                for (int k = 0; k < read; ++k) out[into[k]] = as_start_field(parts[k]);
                if (read < 4) break;
            } else {
                const int read = read_date(field, parts, false);
                const StartField into[] = {kDay, kMonth, kYear};
                for (int k = 0; k < read; ++k) out[into[k]] = as_start_field(parts[k]);
                if (read < 3) break;
            }
        }
    }
    const SystemTime now = clock_();
    auto take = [&](StartField f, int limit, int current) {
        if (out[f] > limit) out[f] = uint16_t(current);
    };
    take(kMs, 999, now.milliseconds);
    take(kSecond, 59, now.second);
    take(kMinute, 59, now.minute);
    take(kHour, 23, now.hour);
    take(kDay, 31, now.day);
    take(kMonth, 12, now.month);
    if (out[kYear] > 2100 || out[kYear] < 1980) out[kYear] = uint16_t(now.year);
    // Day 0, month 0 or the 31st of a short month: today's date instead.
    if (!is_calendar_date(out[kYear], out[kMonth], out[kDay])) {
        out[kDay] = uint16_t(now.day);
        out[kMonth] = uint16_t(now.month);
        out[kYear] = uint16_t(now.year);
    }
}

int64_t CTextImport::GetRowTime(std::string_view line) {
    std::vector<std::string_view> fields;
    split_fields(line, separator_, fields);
    return row_time(fields);
}

int64_t CTextImport::row_time(const std::vector<std::string_view>& fields) {
    time_field_unreadable_ = false;
    int chosen = -1;
    const size_t n = std::min(size_t(column_count_), columns_.size());
    for (size_t i = 0; i < n; ++i) {
        if (columns_[i].kind == kColumnRelativeTime) {
            chosen = int(i);
            break;
        }
        if (columns_[i].kind == kColumnAbsoluteTime) chosen = int(i);
    }
    time_column_ = chosen;
    if (chosen < 0) {
        g_untimed_row_counter += 10;
        return g_untimed_row_counter;
    }
    const std::string_view field = fields[size_t(chosen) % fields.size()];
    if (columns_[size_t(chosen)].kind == kColumnRelativeTime) return relative_time_ticks(field);
    int64_t t = 0;
    time_field_unreadable_ = !absolute_row_time(field, &t);
    return t;
}

bool CTextImport::date_time_of(std::string_view field, ImportStartTime* out) const {
    int32_t date[3], time[4];
    if (!read_date_time(field, date, time)) return false;
    (*out)[kDay] = as_start_field(date[0]);
    (*out)[kMonth] = as_start_field(date[1]);
    (*out)[kYear] = as_start_field(date[2]);
    (*out)[kHour] = as_start_field(time[0]);
    (*out)[kMinute] = as_start_field(time[1]);
    (*out)[kSecond] = as_start_field(time[2]);
    (*out)[kMs] = as_start_field(time[3]);
    return true;
}

bool CTextImport::absolute_row_time(std::string_view field, int64_t* ticks) {
    const ImportStartTime& s = start_time_;
    // A field with its own date counts from the start's date and time.
    if (ImportStartTime row = s; date_time_of(field, &row)) {
        const auto filetime = [](const ImportStartTime& t) {
            return system_time_to_filetime(SystemTime{t[kYear], t[kMonth], t[kDay], t[kHour], t[kMinute], t[kSecond],
                                                      t[kMs]});
        };
        const int64_t from = filetime(s), to = filetime(row);
        if (from < 0 || to < 0) return false;
        *ticks = (to - from) / 1000;
        return true;
    }
    int32_t parts[4] = {s[kHour], s[kMinute], s[kSecond], s[kMs]};
    read_time_of_day(field, parts, true);
    // No time of day (a date the field's form hides, a zone no one reads):
    // a row put hours or years away would pass for data.
    if (parts[0] < 0 || parts[0] > 23 || parts[1] < 0 || parts[1] > 59 || parts[2] < 0 || parts[2] > 59 ||
        parts[3] < 0 || parts[3] > 999)
        return false;
    int64_t ms = day_offset_ * kDayMs + time_of_day_ms(parts[0], parts[1], parts[2], parts[3]) -
                 time_of_day_ms(s[kHour], s[kMinute], s[kSecond], s[kMs]);
    // A time of day far before the previous one has passed midnight.
    if (absolute_seen_ && ms + kHalfDayMs < last_absolute_ms_) {
        ++day_offset_;
        ms += kDayMs;
    }
    absolute_seen_ = true;
    last_absolute_ms_ = ms;
    *ticks = ms * 10;
    return true;
}

int64_t CTextImport::in_time_order(int64_t t) {
    // Equal, earlier and zero times: one tick after the row before, so the
    // first row of a file starting at 0 is recorded at tick 1.
    previous_time_ = t > previous_time_ ? t : previous_time_ + 1;
    return previous_time_;
}

int CTextImport::plan_channel_rows(std::vector<ChannelRow>& rows) {
    rows.clear();
    const size_t n = std::min(size_t(column_count_), columns_.size());
    std::lock_guard values(g_acq_values_lock);
    for (size_t i = 0; i < n; ++i) {
        const ImportColumn& c = columns_[i];
        if (c.kind != kColumnSignal || !c.signal || !c.signal->driver) continue;
        AddressRecord* s = c.signal;
        int channel = -1;
        if (s->driver->get_channel_numbers) s->driver->get_channel_numbers(&channel);
        auto row = std::find_if(rows.begin(), rows.end(), [&](const ChannelRow& r) { return r.channel == channel; });
        if (row == rows.end()) {
            const ChannelTableRow* table = acq_channel_row(channel);
            // The whole scan layout the driver announced, so every value
            // lies where the consumer decodes it.
            if (!table || table->packet_size <= 0) return kMsgImportNoRowBuffer;
            rows.push_back(ChannelRow{});
            row = rows.end() - 1;
            row->channel = channel;
            row->data.assign(size_t(table->packet_size), 0);
        }
        RowValueSlot slot;
        slot.column = int32_t(i);
        slot.format = s->value_format;
        slot.width = uint8_t(s->type);
        slot.offset = s->data_type != kAcqUnbound ? s->byte_offset : -1;
        slot.bit = c.bit_position;
        row->slots.push_back(slot);
        row->signals.push_back(s);
        row->memos.emplace_back();
        row->decimals.push_back(0);
    }
    return 0;
}

void CTextImport::show_decimals_seen(const std::vector<ChannelRow>& rows) {
    std::lock_guard values(g_acq_values_lock);
    for (const ChannelRow& row : rows)
        for (size_t k = 0; k < row.signals.size(); ++k)
            if ((row.slots[k].format & 0xFF) == kFormatIdReal && row.decimals[k] > row.signals[k]->display_digits)
                row.signals[k]->display_digits = row.decimals[k];
}

int CTextImport::refuse_field_at(const std::string& line, size_t at) {
    at = std::min(at, line.size());
    const size_t begin = at == 0 ? 0 : line.rfind(separator_, at - 1) + 1;  // npos + 1 is 0
    const size_t end = std::min(line.find(separator_, at), line.size());
    // Shown as far as it reads: up to a NUL, and a long field by its start.
    constexpr size_t kShown = 40;
    std::string text = line.substr(begin, end - begin);
    text.resize(std::min(text.find('\0'), text.size()));
    if (text.size() > kShown) {
        size_t cut = kShown;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "…";
    }
    failed_field_ = {line_number_, int(std::count(line.begin(), line.begin() + std::ptrdiff_t(begin), separator_)) + 1,
                     std::move(text)};
    return kMsgImportFieldUnreadable;
}

int CTextImport::refuse_field(int column, int result) {
    failed_field_ = {line_number_, column + 1, std::string(fields_[size_t(column) % fields_.size()])};
    return result;
}

int CTextImport::feed_line(const std::string& line, std::vector<ChannelRow>& rows) {
    if (reader_.last_had_nul()) return refuse_field_at(line, line.find('\0'));
    // A cut line would record its pieces as rows of wrapped values: the
    // field that runs past the piece is refused.
    if (reader_.last_cut()) return refuse_field_at(line, line.empty() ? 0 : line.size() - 1);
    if (line.empty()) return 0;
    split_fields(line, separator_, fields_);
    if (fields_.size() < size_t(column_count_)) {
        failed_field_ = {line_number_, int(fields_.size()) + 1, ""};
        return kMsgImportFieldUnreadable;
    }
    for (ChannelRow& row : rows) {
        // A driver reads a text the same way every time, and a column keeps
        // its texts from row to row (bits, slow values): a text met lately
        // is not handed to the driver again.
        const auto parse = [&row](const RowValueSlot& slot, std::string_view field, double* value) {
            const size_t k = size_t(&slot - row.slots.data());
            FieldMemo& memo = row.memos[k];
            // A text read anew may have more decimals than those before.
            const auto read_anew = [&] {
                const int read = parse_with_driver(row.signals[k], field, value);
                if (read == 0)
                    row.decimals[k] = uint8_t(std::max(int(row.decimals[k]), std::min(fraction_digits(field), 30)));
                return read;
            };
            if (memo.resting > 0) {
                --memo.resting;
                return read_anew();
            }
            if (const double* known = memo.find(field)) {
                memo.misses = 0;
                *value = *known;
                return 0;
            }
            const int read = read_anew();
            if (read == 0) memo.keep(field, *value);
            if (++memo.misses == kFieldMemoMissesBeforeRest) {
                memo.misses = 0;
                memo.resting = kFieldMemoRestRows;
            }
            return read;
        };
        int failed = -1;
        RowRefusal why = RowRefusal::kUnreadable;
        // The row starts as the row before (zeros before the first): an
        // empty field records nothing new for its signal.
        if (!encode_row_with(fields_, row.slots, parse, row.data.data(), row.data.size(), row.data.data(),
                             &failed, &why))
            return refuse_field(failed >= 0 ? row.slots[size_t(failed)].column : 0,
                                why == RowRefusal::kBeyondFormat ? kMsgImportValueBeyondFormat
                                                                 : kMsgImportFieldUnreadable);
    }
    const int64_t t = row_time(fields_);
    if (time_field_unreadable_) return refuse_field(time_column_, kMsgImportFieldUnreadable);
    // A time before the file's start (a relative time is the file's own) or
    // past what its dates reach would be stored as another time.
    if (time_column_ >= 0 && t < 0 && columns_[size_t(time_column_)].kind == kColumnRelativeTime)
        return refuse_field(time_column_, kMsgImportTimeBeyondFile);
    // Equal times keep their order quietly; a time that goes back is told.
    if (t < previous_time_ && moved_rows_.count++ == 0) moved_rows_.first_line = line_number_;
    const int64_t ordered = in_time_order(t);
    if (ordered > latest_row_time_) return refuse_field(std::max(time_column_, 0), kMsgImportTimeBeyondFile);
    row_time_ = ordered;
    // The packets are copies and the queue keeps their order: the import
    // only writes, so it waits for the consumer when its share of the queue
    // is used up and at the end, not after every row.
    for (const ChannelRow& row : rows)
        if (!queue_row_packet(row, row_time_)) return kMsgImportNotStarted;
    return 0;
}

void CTextImport::queue_batch() {
    PacketBatch& b = batch_;
    if (!b.node) return;
    auto* p = static_cast<uint8_t*>(b.node->packet);
    const int64_t header =
        int32_t((uint32_t(SB_MAIN_PROGRAM_CHANNEL) << 24) | (uint32_t(kIpPacketBatch) << 16) | uint32_t(b.used));
    p[0] = SB_INTERNAL_MARKER;
    std::memcpy(p + 1, &header, 8);
    g_quellix_api.sb_append(b.node);
    g_quellix_api.sb_unused(b.node, SB_HOLD_PRODUCER);
    b.node = nullptr;
    b.used = 0;
}

// Once all its batches wait, the import sleeps until the consumer, having
// taken half of them, wakes it: a hand-off, where timed polls would each
// wait for a time slice on a busy machine while the consumer runs dry.
bool CTextImport::queue_row_packet(const ChannelRow& row, int64_t time) {
    PacketBatch& b = batch_;
    const int length = int(SB_PACKET_HEADER_SIZE + row.data.size());
    if (2 + length > b.capacity) {
        // Wider than any batch: alone, behind the rows before it.
        queue_batch();
        return queue_data_packet(row.channel, time, row.data.data(), row.data.size());
    }
    if (b.node && b.used + 2 + length > b.capacity) queue_batch();
    // Bounded: a torn-down queue answers at once, and never with a node.
    for (int i = 0; i < 10000 && !b.node; ++i) {
        if ((b.node = g_quellix_api.sb_make_new_intern(b.pool, SB_PACKET_HEADER_SIZE + b.capacity))) break;
        if (g_quellix_api.sb_wait_for_room)
            g_quellix_api.sb_wait_for_room(b.pool);
        else
            g_quellix_api.sb_wait_until_empty();
    }
    if (!b.node) return false;
    uint8_t* at = static_cast<uint8_t*>(b.node->packet) + SB_PACKET_HEADER_SIZE + b.used;
    const auto stored = uint16_t(length);
    std::memcpy(at, &stored, 2);
    put_data_packet(at + 2, row.channel, time, row.data.data(), row.data.size());
    b.used += 2 + length;
    return true;
}

int CTextImport::FeedRows() {
    std::vector<ChannelRow> rows;
    // Every row read is queued, however the feed ends. Batches still
    // queued at the end go back to the pool as the consumer lets go of
    // them; the pool goes with its last batch.
    struct Batches {
        CTextImport& import;
        ~Batches() {
            import.queue_batch();
            g_quellix_api.xmem_pool_destroy_intern(&import.batch_.pool);
        }
    } batches{*this};
    batch_ = {};
    if (const int planned = plan_channel_rows(rows); planned != 0) return planned;
    batch_.capacity = std::min(kImportBatchBytes, SB_MAX_IP_PAYLOAD);
    batch_.pool = g_quellix_api.xmem_pool_create_intern(kImportBatches, SB_PACKET_HEADER_SIZE + batch_.capacity);
    previous_time_ = 0;
    failed_field_ = {};
    moved_rows_ = {};
    day_offset_ = 0;
    absolute_seen_ = false;
    int64_t read_bytes = 0;
    std::string line;
    int got = read_first_data_line(line, &read_bytes);
    // However the rows end, the values recorded show with the decimals
    // their texts had.
    struct Decimals {
        CTextImport& import;
        const std::vector<ChannelRow>& rows;
        ~Decimals() { import.show_decimals_seen(rows); }
    } decimals{*this, rows};
    if (progress_) progress_(0, progress_text_);
    const int64_t total = get_file_size64(path_);
    int shown = 0;
    while (got) {
        if (const int r = feed_line(line, rows); r != 0) return r;
        if (cancelled_ && cancelled_()) return kImportCancelledRun;
        got = ReadLine(line, 1);
        if (!got) break;
        read_bytes += int64_t(reader_.last_raw_length());
        if (!progress_) continue;
        const int percent = int(read_bytes * 100 / (std::max<int64_t>(total, 0) + 2));
        if (percent != shown) progress_(shown = percent, "");
    }
    return 0;
}

int CTextImport::end_recording(int64_t close_time) {
    g_quellix_api.sb_wait_until_empty();
    timer_queue_stop();
    const int closed = recording_close(close_time);
    acq_stop_forwarding();
    g_recording_state = kStateIdle;
    timer_queue_set_disabled(0);
    end_taking_part();
    return closed;
}

int CTextImport::Finish() { return end_recording(row_time_ + 1); }

}  // namespace korvex::analysis
