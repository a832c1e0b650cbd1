#include "analysis/export/text_export.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "analysis/calendar/calendar.h"
#include "analysis/export/export_numbers.h"
#include "analysis/export/export_settings.h"
#include "core/acquisition/acq_locks.h"
#include "core/consumer/packet_consumer.h"
#include "core/triggers/pseudo_signals.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/triggers/trigger_engine.h"

namespace korvex::analysis {

using namespace korvex::core;

namespace {

constexpr int64_t kTicksPerDay = 864000000;
constexpr int64_t kTicksPerHour = 36000000;
constexpr int64_t kTicksPerMinute = 600000;
constexpr int64_t kTicksPerSecond = 10000;

// Lines gather in one large buffer that goes out in single writes; a
// failed write is remembered, so a full disk ends as a failed export
// instead of a short file reported whole. A row is built straight in the
// buffer (Text from Begin on), then ended or dropped.
class ExportFile {
public:
    static constexpr size_t kBufferBytes = 1 << 20;
    explicit ExportFile(const std::string& name) : f_(std::fopen(name.c_str(), "wb")) {
        if (f_) buffer_.reserve(kBufferBytes + 4096);
    }
    ~ExportFile() { Close(); }
    bool IsOpen() const { return f_ != nullptr; }
    void WriteLine(const std::string& text) {
        if (!f_) return;
        buffer_ += text;
        EndLine();
    }
    std::string& Text() { return buffer_; }
    size_t Begin() const { return buffer_.size(); }
    void Drop(size_t begin) { buffer_.resize(begin); }
    void EndLine() {
        buffer_ += "\r\n";
        if (buffer_.size() >= kBufferBytes) Flush();
    }
    // True when every byte reached the file.
    bool Close() {
        if (!f_) return !failed_;
        Flush();
        if (std::fclose(f_) != 0) failed_ = true;
        f_ = nullptr;
        return !failed_;
    }

private:
    void Flush() {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size()) failed_ = true;
        buffer_.clear();
    }

    std::FILE* f_;
    std::string buffer_;
    bool failed_ = false;
};

std::string blanks_to_underscores(std::string s) {
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

// An address as a heading: the driver pads its columns with blanks ("E      0.2");
// a heading names it with one blank between its parts ("E 0.2").
std::string heading_address(const std::string& address) {
    std::string out;
    for (char c : address) {
        if (c != ' ') out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string row_name(const ExportRow& row, uint8_t display) {
    // A signal without a symbol of its own carries its address as symbol.
    if (display == 1) return row.symbol == row.address ? heading_address(row.address) : row.symbol;
    if (display == 2 && row.record && row.record->comment && row.record->comment[0]) return row.record->comment;
    return heading_address(row.address);
}

// The drivers write a REAL beyond 1e8 or nearer 0 than 1e-8 with an exponent.
bool needs_exponent(double v) { return v > 1e8 || v < -1e8 || (v != 0 && v > -1e-8 && v < 1e-8); }

// The driver's text of a value in the record's display format.
void append_driver_text(std::string& out, const AddressRecord& record, double value) {
    if (!record.driver || !record.driver->adr_get_format_str) return;
    char buf[256];
    buf[0] = 0;
    record.driver->adr_get_format_str(const_cast<AddressRecord*>(&record), 1, buf, &value);
    buf[sizeof buf - 1] = 0;
    out += buf;
}

std::string computed_value(CPseudoSignalTable* table, int index) {
    AddressRecord* rec = table ? table->GetTypeFlags(index) : nullptr;
    std::string out;
    if (rec) append_driver_text(out, *rec, table->GetValue(index));
    return out;
}

// The clock of the rows: the start date's day and its time of day, so
// each row's clock fields are the start advanced by its ticks (0.1 ms)
// over the real calendar. The date's text is made once per day, since
// rows mostly share it.
class RowClock {
public:
    RowClock(const SignalFileDate& date, char sep) : sep_(sep) {
        day_filetime_ = std::max<int64_t>(system_time_to_filetime(SystemTime{date[6], date[5], date[4], 0, 0, 0, 0}), 0);
        start_ticks_ = date[3] * kTicksPerHour + date[2] * kTicksPerMinute + date[1] * kTicksPerSecond;
    }
    // "<sep>dd.mm.yyyy<sep>hh:mm:ss.mmm" at `ticks` after the start, with
    // `ms` for the milliseconds.
    void Append(std::string& out, int64_t ticks, int64_t ms) {
        const int64_t since = std::max<int64_t>(start_ticks_ + ticks, 0);
        const int64_t day = since / kTicksPerDay, of_day = since % kTicksPerDay;
        if (day != day_) {
            day_ = day;
            const SystemTime c = filetime_to_system_time(day_filetime_ + day * kTicksPerDay * kFiletimePerTick);
            date_text_.assign(1, sep_);
            append_zero_padded(date_text_, c.day, 2);
            date_text_ += '.';
            append_zero_padded(date_text_, c.month, 2);
            date_text_ += '.';
            append_zero_padded(date_text_, c.year, 4);
            date_text_ += sep_;
        }
        out += date_text_;
        const int64_t millis = ms % 1000;
        if (millis < 0) {
            append_time_field(out, of_day / kTicksPerHour, ':');
            append_time_field(out, of_day / kTicksPerMinute % 60, ':');
            append_time_field(out, of_day / kTicksPerSecond % 60, '.');
            append_zero_padded(out, millis, 3);
            return;
        }
        // Every field in its range: the twelve characters at once.
        const int fields[] = {int(of_day / kTicksPerHour), int(of_day / kTicksPerMinute % 60),
                              int(of_day / kTicksPerSecond % 60)};
        char text[12];
        for (int i = 0; i < 3; ++i) {
            text[3 * i] = char('0' + fields[i] / 10);
            text[3 * i + 1] = char('0' + fields[i] % 10);
            text[3 * i + 2] = i < 2 ? ':' : '.';
        }
        text[9] = char('0' + millis / 100);
        text[10] = char('0' + millis / 10 % 10);
        text[11] = char('0' + millis % 10);
        out.append(text, sizeof text);
    }

private:
    static void append_time_field(std::string& out, int64_t value, char after) {
        append_zero_padded(out, value, 2);
        out += after;
    }

    char sep_;
    int64_t day_filetime_ = 0;
    int64_t start_ticks_ = 0;
    int64_t day_ = -1;
    std::string date_text_;
};

int64_t saturating_times10(int64_t v) {
    if (v > INT64_MAX / 10) return INT64_MAX;
    if (v < INT64_MIN / 10) return INT64_MIN;
    return v * 10;
}

class TextExporter {
public:
    explicit TextExporter(const TextExportRequest& r) : r_(r), sep_(export_separator(r.flag)) {}
    TextExportResult Run();

private:
    void Progress(int percent, const std::string& text) {
        last_percent_ = percent;
        if (hold_) hold_->let_go();  // the progress may show windows that read stored data
        if (r_.progress) r_.progress(percent, text);
    }
    std::string Header(int mode, bool fine) const;
    // The values of the rows and computed signals, each after a separator;
    // sets *error from the last row.
    void AppendValues(std::string& out, bool with_computed, bool* error);
    // True once the user has asked to stop; asked every 4096 rows.
    bool Cancelled() {
        if (!r_.cancelled || (++cancel_poll_ & 4095) != 0) return cancelled_;
        if (hold_) hold_->let_go();
        return cancelled_ = cancelled_ || r_.cancelled();
    }
    void TimeStepLoop(ExportFile& file);
    void CycleExactLoop(ExportFile& file);

    const TextExportRequest& r_;
    const char sep_;
    int last_percent_ = 0;
    SignalFileDate date_{};
    std::optional<RowClock> clock_;
    // Keeps the reader's locks from row to row while the rows are walked.
    std::optional<SlotWalkHold> hold_;
    // The file's end, one tick after its last record: it closes the file
    // and stores no record of its own.
    int64_t file_end_ = INT64_MAX;
    std::vector<const AddressRecord*> values_;
    int64_t rows_ = 0;
    uint32_t cancel_poll_ = 0;
    bool cancelled_ = false;
};

std::string TextExporter::Header(int mode, bool fine) const {
    const char s[2] = {sep_, 0};
    // A fine row carries the three columns of the time-stamped form.
    std::string h = (mode == 1 || (mode == 2 && !fine)) ? std::string("Zyklus") + s + "Absolutzeit"
                                                        : std::string("Relativzeit") + s + "Datum" + s + "Absolutzeit";
    auto name = [&](std::string n) { return sep_ == ' ' ? blanks_to_underscores(std::move(n)) : n; };
    for (const ExportRow& row : r_.rows) h += s + name(row_name(row, r_.address_display));
    if (mode != 1 && r_.computed)
        for (int i : r_.computed_in_window)
            if (const PseudoSignalRecord* e = r_.computed->Entry(i)) h += s + name(e->name);
    return h + s + kExportTriggerHeading + s + kExportErrorHeading;
}

void TextExporter::AppendValues(std::string& out, bool with_computed, bool* error) {
    for (size_t k = 0; k < r_.rows.size(); ++k) {
        const AddressRecord* rec = k < values_.size() ? values_[k] : nullptr;
        out += sep_;
        const size_t before = out.size();
        if (rec) AppendExportValue(out, *rec);
        *error = out.size() == before;
    }
    if (!with_computed || !r_.computed) return;
    for (int i : r_.computed_in_window) {
        out += sep_;
        const std::string v = computed_value(r_.computed, i);
        out += sep_ == ' ' ? blanks_to_underscores(v) : v;
    }
}

TextExportResult TextExporter::Run() {
    TextExportResult result;
    ExportFile file(r_.file);
    if (!file.IsOpen()) {
        result.message = kMsgExportFileFailed;
        return result;
    }
    Progress(0, r_.progress_text);
    const int first_mode = r_.cycle_mode ? r_.cycle_mode() : 0;
    const float q = 1.0f / r_.interval;
    const bool fine = !(q >= 1.0f);
    if (r_.header) file.WriteLine(Header(first_mode, fine));
    if (!r_.data.seek_start(r_.slot, r_.start)) {
        file.Close();
        Progress(101, "");
        return result;
    }
    int64_t start = 0, end = 0;
    if (r_.data.time_range(r_.slot, &start, &end, &date_) && end > start) file_end_ = end;
    clock_.emplace(date_, sep_);
    const int mode = r_.cycle_mode ? r_.cycle_mode() : 0;
    if (mode == 1) {
        CycleExactLoop(file);
    } else {
        hold_.emplace();
        TimeStepLoop(file);
        hold_.reset();
    }
    Progress(101, "");
    result.rows = rows_;
    if (cancelled_) {
        // A part of the range would pass for the whole: nothing is left.
        file.Close();
        std::remove(r_.file.c_str());
        result.cancelled = true;
        return result;
    }
    if (!file.Close()) {
        result.message = kMsgExportFileFailed;
        return result;
    }
    result.result = 1;
    return result;
}

void TextExporter::TimeStepLoop(ExportFile& file) {
    float interval = r_.interval;
    const float q = 1.0f / interval;
    const bool fine = !(q >= 1.0f);
    int64_t start = r_.start, end = r_.end, step = 0, first = 0;
    if (!fine) {
        step = int64_t(q + 0.5f);
        first = int64_t(uint64_t(start) + uint64_t(step) - uint64_t(start) % uint64_t(step));
        // Rows at the stored records begin with the range: a record at its
        // start would otherwise fold into the next 100-tick row and be lost.
        if (r_.per_sample == 1) first = start;
    } else {
        // Rows count in 0.01 ms.
        start = saturating_times10(start);
        end = saturating_times10(end);
        first = start;
        interval *= 0.1f;
        const float fine_step = 1.0f / interval + 0.5f;
        step = fine_step >= 1.0f && fine_step < 9.0e18f ? int64_t(fine_step) : 0;
    }
    // A step that rounds to nothing would never reach the end.
    if (step < 1) step = 1;
    if (first > end) return;

    const bool change_only = r_.per_sample == 1 && (r_.flag & kExportOnChange);
    const uint64_t one_percent = (uint64_t(end) - uint64_t(first)) / 100;
    int counter = 0;
    // The first look-up starts just before the range, so an event at its
    // start (time 0 included) is reported in the first row.
    int64_t event_time = r_.start > INT64_MIN ? r_.start - 1 : r_.start;
    bool look_up = true, pending = false;
    int event_trigger = -1;
    std::string last_values;
    std::string& line = file.Text();
    int64_t row = first, next = first;
    for (;;) {
        if (r_.per_sample == 1) {
            row = next;
            // The record after the range is no row of it, nor is the
            // file's end.
            if (row > end || (fine ? row / 10 : row) >= file_end_) break;
        }
        if (row - first > int64_t(uint64_t(counter) * one_percent)) {
            ++counter;
            if (counter % 10 == 0 && counter >= 1 && counter <= 100 && counter != last_percent_) Progress(counter, "");
        }
        // Time prefix.
        const size_t begin = file.Begin();
        const int mode = r_.cycle_mode ? r_.cycle_mode() : 0;
        if (fine) {
            append_fixed(line, double(row) / 100.0, 2);
            clock_->Append(line, row / 10, row / 100);
        } else if (mode == 2) {
            append_decimal(line, row / 100);
            line += sep_;
            line += '-';
        } else {
            append_decimal(line, row / 10);
            clock_->Append(line, row, row / 10);
        }
        const size_t prefix_end = line.size();
        // Advance the reader to the last stored values at or before the row.
        while (row >= next) {
            int64_t at = next;
            const int ok = r_.data.seek(r_.slot, fine ? next / 10 : next, &at);
            next = fine ? saturating_times10(at) : at;
            if (!ok) break;
            r_.data.group_values(r_.group, values_);
            if (r_.per_sample == 1 && next == end) break;
        }
        bool error = false;
        AppendValues(line, true, &error);
        // Rows at the stored records: the range's start before the first
        // record holds no record yet.
        bool write = !(r_.per_sample == 1 && row == first &&
                       std::none_of(values_.begin(), values_.end(),
                                    [](const AddressRecord* v) { return v && v->new_value; }));
        if (write && change_only) {
            write = rows_ == 0 || line.compare(prefix_end, std::string::npos, last_values) != 0;
            if (write) last_values.assign(line, prefix_end);
        }
        if (write) {
            if (look_up) {
                pending = r_.data.next_event(r_.slot, event_time) != 0;
                if (pending) event_trigger = r_.data.event_time(r_.slot, &event_time);
            }
            const int64_t due = fine ? saturating_times10(event_time) : event_time;
            if (pending && row >= due) {
                line += sep_;
                append_decimal(line, event_trigger + 1);
                look_up = true;
            } else {
                line += sep_;
                line += '0';
                look_up = false;
            }
            line += sep_;
            line += error ? '1' : '0';
            file.EndLine();
            ++rows_;
        } else {
            file.Drop(begin);
        }
        if (Cancelled()) break;
        if (r_.per_sample == 1) {
            // The next row is the next stored record, whatever the step:
            // the records within the last step before the end are rows too.
            if (next <= row) break;
            continue;
        }
        if (row > end - step) break;
        row += step;
    }
}

void TextExporter::CycleExactLoop(ExportFile& file) {
    int channel = -1;
    if (!r_.rows.empty() && r_.rows[0].record && r_.rows[0].record->driver &&
        r_.rows[0].record->driver->get_channel_numbers)
        r_.rows[0].record->driver->get_channel_numbers(&channel);
    const int blocks = r_.data.block_count(r_.slot, channel);
    // Triggers noted before the first scan (positioning replays events) are
    // no scan's.
    r_.data.take_fired();
    std::string& line = file.Text();
    for (int i = 0; i < blocks; ++i) {
        const int scans = r_.data.block_scans(r_.slot, channel, i);
        for (int j = 1; j < scans; ++j) {
            if (r_.data.load_scan(r_.slot, channel, i, j) != 0) break;
            r_.data.group_values(r_.group, values_);
            const bool fired = r_.data.take_fired();
            append_decimal(line, j);
            line += sep_;
            line += " - ";
            bool error = false;
            AppendValues(line, false, &error);
            line += sep_;
            line += fired ? '1' : '0';
            line += sep_;
            line += error ? '1' : '0';
            file.EndLine();
            ++rows_;
            if (Cancelled()) return;
        }
    }
}

}  // namespace

void AppendExportValue(std::string& out, const AddressRecord& record) {
    if (!record.new_value) return;
    if (record.type & kAddrTypeBit) {
        out += record.scaled_raw ? '1' : '0';
        return;
    }
    const double value = record.scaled_value;
    // The display's decimal formats turn values beyond 1e8 into an exponent
    // form with four digits; a table of values keeps every digit, and the
    // fraction a scaling or a REAL gives a value, however few decimals the
    // display shows.
    const int format = record.value_format & 0xFF;
    const bool decimal = format == kExportFormatUnsigned || format == kExportFormatSigned;
    const bool fixed_real = format == kExportFormatReal && !(record.digits_switch & 1) && !needs_exponent(value);
    if ((decimal || fixed_real) && std::isfinite(value) && std::fabs(value) < 1e18) {
        const int decimals = std::max<int>(std::min<int>(record.display_digits, 30),
                                           fraction_decimals(value, fixed_real));
        if (decimals == 0)
            append_decimal(out, static_cast<long long>(value));
        else
            append_fixed(out, value, decimals);
        return;
    }
    append_driver_text(out, record, value);
}

std::string FormatExportValue(const AddressRecord& record) {
    std::string out;
    AppendExportValue(out, record);
    return out;
}

ExportDataAccess core_export_data_access() {
    ExportDataAccess a;
    a.seek_start = [](int slot, int64_t time) { return signal_slot_seek_time_active(slot, time); };
    a.seek = [](int slot, int64_t time, int64_t* next) { return signal_slot_seek_time(slot, time, next); };
    a.time_range = [](int slot, int64_t* start, int64_t* end, SignalFileDate* date) {
        return signal_slot_time_range(slot, start, end, date);
    };
    a.group_values = [](int group, std::vector<const AddressRecord*>& out) {
        // One hold of the values lock for the scaling and the list, taken
        // once per row: the scaling's own hold nests in it.
        std::lock_guard lock(g_acq_values_lock);
        channel_group_update_values(group);
        out.clear();
        if (const ChannelGroup* g = acq_channel_group(group)) out.assign(g->records, g->records + g->count);
    };
    a.next_event = [](int slot, int64_t time) { return signal_slot_next_event(slot, time); };
    a.event_time = [](int slot, int64_t* time) { return signal_slot_event_time(slot, time); };
    a.block_count = [](int slot, int channel) { return signal_slot_channel_value_size(slot, channel); };
    a.block_scans = [](int slot, int channel, int block) { return signal_slot_channel_record(slot, channel, block); };
    a.load_scan = [](int slot, int channel, int block, int scan) {
        const int r = signal_slot_load_record(slot, channel, block, scan, 0);
        if (r == 0 && runtime_bound()) g_quellix_api.sb_wait_until_empty();
        return r;
    };
    a.take_fired = [] { return !trigger_take_fired().empty(); };
    return a;
}

TextExportResult ExportText(const TextExportRequest& request) { return TextExporter(request).Run(); }

}  // namespace korvex::analysis
