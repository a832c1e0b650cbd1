#include "sigwin_fixtures.h"

#include <unistd.h>

#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/config/config_chunk.h"
#include "core/consumer/packet_consumer.h"
#include "core/acquisition/runtime_api.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_window/window/window_registry.h"
#include "ui_test_support.h"

using namespace korvex::core;

namespace sigwin_test {

int TestDriver::status = 255;
int TestDriver::channel = kFixtureChannel;
std::string TestDriver::format = "%.2f";
int TestDriver::format_flag = -1;

namespace {

int test_cycle_status() { return TestDriver::status; }
int test_channel_numbers(int* out) {
    *out = TestDriver::channel;
    return 1;
}
int test_format(AddressRecord*, int flag, char* out, const double* value) {
    TestDriver::format_flag = flag;
    std::snprintf(out, 200, TestDriver::format.c_str(), *value);
    return 0;
}

SignalFileWriterHooks hooks(const std::string& path, int status, SignalFileDate date) {
    SignalFileWriterHooks h;
    h.signal_file_path = [path] { return path; };
    h.active_channels = [] { return std::vector<int>{kFixtureChannel}; };
    h.cycle_status = [status](int) { return status; };
    h.local_date = [date] { return date; };
    // Opening a file activates it, which needs its configuration.
    h.config_chunk = [] { return serialize_live_configuration(-1); };
    return h;
}

// One byte signal at offset 0 of a 3-byte scan.
void write_address_table(SignalFileWriter& w, int64_t time) {
    const uint8_t table[24] = {3, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 2, 0, 8, 0};
    ASSERT_EQ(1, w.write_data_record(RecordHeader{time, 24, kFixtureChannel, kRecAddressTable, 0}, table));
}

void write_value(SignalFileWriter& w, int64_t time, uint8_t value) {
    const uint8_t scan[3] = {value, 0, 0};
    ASSERT_EQ(1, w.write_data_record(RecordHeader{time, 3, kFixtureChannel, kRecData, 0}, scan));
}

void write_event(SignalFileWriter& w, int64_t time, int32_t trigger) {
    uint8_t payload[4];
    sf_put_i32(payload, trigger);
    ASSERT_EQ(1, w.write_data_record(RecordHeader{time, 4, kFixtureChannel, kRecTriggerEvent, 0}, payload));
}

}  // namespace

SoftDriverSlot* TestDriver::Slot() {
    static SoftDriverSlot slot = [] {
        SoftDriverSlot s{};
        static int module;
        s.hmodule = &module;
        std::snprintf(s.name, sizeof s.name, "test driver");
        s.get_cycle_status = test_cycle_status;
        s.get_channel_numbers = test_channel_numbers;
        s.adr_get_format_str = test_format;
        return s;
    }();
    return &slot;
}

std::string scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid());
    for (char& c : name)
        if (c == '*' || c == '?' || c == '/') c = '_';
    const std::string dir = std::string(SIGWIN_TEST_TMP_DIR) + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

FixtureFile write_timed_file(const std::string& dir, int64_t start, int64_t span, const std::vector<int64_t>& events,
                             SignalFileDate date, int64_t stopped_after) {
    FixtureFile f{dir + "/timed.sps", start, start + span, events};
    SignalFileWriter w(hooks(f.path, 255, date));
    EXPECT_EQ(1, w.recording_open(kRecordingPermanent));
    w.recording_note_first_time(start);
    write_address_table(w, start);
    size_t next_event = 0;
    for (int64_t t = start; t <= start + span; t += 100) {  // the last value ends the span
        write_value(w, t, uint8_t(t / 100));
        for (; next_event < events.size() && events[next_event] < t + 100; ++next_event)
            write_event(w, events[next_event], int32_t(next_event % 15));
    }
    if (stopped_after >= 0) {
        f.end += stopped_after;
        EXPECT_EQ(1, w.write_data_record(RecordHeader{f.end, 0, kFixtureChannel, kRecEndOfChannel, 0}, nullptr));
    }
    w.recording_close(f.end);
    return f;
}

FixtureFile write_cycle_exact_file(const std::string& dir, int blocks, int scans) {
    FixtureFile f{dir + "/cycles.sps", 100, 0, {}};
    SignalFileWriter w(hooks(f.path, 0x10, SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    EXPECT_EQ(1, w.recording_open(kRecordingPermanent));
    w.recording_note_first_time(f.start);
    write_address_table(w, f.start);
    for (int b = 0; b < blocks; ++b) {
        const int64_t t = f.start + 1000 * (b + 1);
        std::vector<uint8_t> block(4 + 3 * size_t(scans) + 3);
        sf_put_u16(block.data(), uint16_t(scans));
        sf_put_u16(block.data() + 2, 1);
        for (int s = 0; s < scans; ++s) block[size_t(4 + 3 * s)] = uint8_t(s);
        block[size_t(4 + 3 * scans)] = 2;  // trigger 2 fired at scan 10
        sf_put_u16(block.data() + 5 + 3 * scans, 10);
        EXPECT_EQ(1, w.write_data_record(RecordHeader{t, uint16_t(block.size()), kFixtureChannel, kRecScanBlock, 0},
                                         block.data()));
        write_event(w, t, 2);
        f.events.push_back(t);
    }
    f.end = f.start + 1000 * (blocks + 1);
    w.recording_close(f.end);
    return f;
}

FixtureFile write_plc_file(const std::string& dir, int cycles) {
    FixtureFile f{dir + "/plc.sps", 0, 100 * int64_t(cycles), {}};
    SignalFileWriter w(hooks(f.path, 240, SignalFileDate{0, 0, 0, 8, 2, 3, 2023}));
    EXPECT_EQ(1, w.recording_open(kRecordingPermanent));
    w.recording_note_first_time(0);
    write_address_table(w, 0);
    for (int c = 0; c <= cycles; ++c) {
        const int64_t t = 100 * int64_t(c);
        write_value(w, t, uint8_t(c));
        if (c % 10 == 9) {
            uint8_t mark[8];
            sf_put_i64(mark, t);
            EXPECT_EQ(1, w.write_data_record(RecordHeader{t, 8, kFixtureChannel, kRecTimeSync, 0}, mark));
        }
    }
    w.recording_close(f.end);
    return f;
}

namespace {

FixtureFile write_bytes_at_times(const std::string& dir, int64_t start, int64_t step, const std::vector<uint8_t>& values,
                                 const std::vector<std::pair<int64_t, int32_t>>& events, bool channel_ends) {
    const int64_t last = start + step * int64_t(values.empty() ? 0 : values.size() - 1);
    const int64_t end = channel_ends ? last + step : last;
    FixtureFile f{dir + "/bytes.sps", start, end, {}};
    SignalFileWriter w(hooks(f.path, 255, SignalFileDate{0, 0, 0, 9, 4, 5, 2025}));
    EXPECT_EQ(1, w.recording_open(kRecordingPermanent));
    w.recording_note_first_time(start);
    write_address_table(w, start);
    size_t next_event = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t t = start + step * int64_t(i);
        write_value(w, t, values[i]);
        for (; next_event < events.size() && events[next_event].first < t + step; ++next_event) {
            write_event(w, events[next_event].first, events[next_event].second);
            f.events.push_back(events[next_event].first);
        }
    }
    if (channel_ends) {
        EXPECT_EQ(1, w.write_data_record(RecordHeader{end, 0, kFixtureChannel, kRecEndOfChannel, 0}, nullptr));
    }
    w.recording_close(end);
    return f;
}

}  // namespace

FixtureFile write_timed_bytes(const std::string& dir, int64_t start, int64_t step, const std::vector<uint8_t>& values,
                              const std::vector<std::pair<int64_t, int32_t>>& events) {
    return write_bytes_at_times(dir, start, step, values, events, false);
}

FixtureFile write_timed_bytes_ended(const std::string& dir, int64_t start, int64_t step,
                                    const std::vector<uint8_t>& values) {
    return write_bytes_at_times(dir, start, step, values, {}, true);
}

FixtureFile write_cycle_bytes(const std::string& dir, const std::vector<std::vector<uint8_t>>& blocks,
                              const std::vector<FiredScan>& fired) {
    FixtureFile f{dir + "/cycle_bytes.sps", 100, 100 + 1000 * int64_t(blocks.size() + 1), {}};
    SignalFileWriter w(hooks(f.path, 0x10, SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    EXPECT_EQ(1, w.recording_open(kRecordingPermanent));
    w.recording_note_first_time(f.start);
    write_address_table(w, f.start);
    for (size_t b = 0; b < blocks.size(); ++b) {
        const int64_t t = f.start + 1000 * int64_t(b + 1);
        std::vector<FiredScan> mine;
        for (const FiredScan& x : fired)
            if (x.block == int(b)) mine.push_back(x);
        const size_t scans = blocks[b].size();
        std::vector<uint8_t> block(4 + 3 * scans + 3 * mine.size());
        sf_put_u16(block.data(), uint16_t(scans));
        sf_put_u16(block.data() + 2, uint16_t(mine.size()));
        for (size_t s = 0; s < scans; ++s) block[4 + 3 * s] = blocks[b][s];
        for (size_t k = 0; k < mine.size(); ++k) {
            block[4 + 3 * scans + 3 * k] = uint8_t(mine[k].trigger);
            sf_put_u16(block.data() + 5 + 3 * scans + 3 * k, uint16_t(mine[k].scan));
        }
        EXPECT_EQ(1, w.write_data_record(RecordHeader{t, uint16_t(block.size()), kFixtureChannel, kRecScanBlock, 0},
                                         block.data()));
    }
    w.recording_close(f.end);
    return f;
}

void save_picture(const QImage& image, const std::string& name) {
    QLabel shot;
    shot.setPixmap(QPixmap::fromImage(image));
    shot.resize(image.size());
    korvex::ui::test::save_screen(&shot, name);
}

std::unique_ptr<korvex::sigwin::COnlineWnd> open_signal_window(int slot) {
    std::unique_ptr<korvex::sigwin::COnlineWnd> w(korvex::sigwin::create_signal_window(0));
    g_window_display_mode[0] = 1;
    w->m_state.displayed_slot = slot;
    w->m_signal_area = {120, 0, 1130, 400};
    w->resize(1200, 480);
    w->Client()->resize(1200, 440);
    w->Front() = QImage(1200, 440, QImage::Format_RGB32);
    w->Front().fill(Qt::white);
    w->CreateBackBuffers(0);
    return w;
}

void WindowTest::SetUp() {
    signal_slots_init();
    replay_init();
    g_project_config->live()->reset(true);
    g_recording_state = kStateShowingStoredFile;
    g_signal_bin_default = 15;
    g_signal_width = 1;
    TestDriver::status = 255;
    TestDriver::channel = kFixtureChannel;
    OnlineSet& s = Set();
    s.time_scale = 0.005f;
    s.skip_count = 0;
    g = std::make_unique<korvex::sigwin::CGraphic>();
    g->m_window_index = 0;
    g->m_signal_area = {120, 0, 1130, 400};
}

void WindowTest::TearDown() {
    g.reset();
    signal_rows_free(&Set().rows);
    Set().row_count = 0;
    if (slot >= 0) signal_slot_close(&slot);
    replay_deinit();
    signal_slots_deinit();
    g_recording_state = kStateIdle;
    g_project_config->live()->reset(true);
}

OnlineSet& WindowTest::Set() { return g_project_config->live()->online_sets[0]; }

void WindowTest::MakeRows(int count, uint16_t type) {
    OnlineSet& s = Set();
    signal_rows_free(&s.rows);
    s.rows = signal_rows_allocate(count);
    s.row_count = count;
    records.clear();
    for (int i = 0; i < count; ++i) {
        AddressRecord& r = g_project_config->live()->address_records[size_t(i)];
        set_changed(r.type, type);
        set_changed(r.driver, TestDriver::Slot());
        set_changed(r.factor, 1.0);
        set_changed(r.reference_count, 1);
        set_changed(r.row_top[0], 5 + 105 * i);
        set_changed(r.row_bottom[0], 105 + 105 * i);
        s.rows[i].record = &r;
        s.rows[i].type = uint16_t(type & 0xFF);
        records.push_back(&r);
    }
}

int WindowTest::Show(const FixtureFile& file) {
    // The file's configuration replaces the live one: the rows are made again.
    const int rows = Set().row_count;
    const uint16_t type = records.empty() ? uint16_t(kAddrTypeWord) : records[0]->type;
    signal_rows_free(&Set().rows);
    Set().row_count = 0;
    std::string error;
    EXPECT_EQ(kSlotOpened, signal_file_open_into_slot(file.path, &slot, -1, -1, &error)) << error;
    g->m_file_slot = slot;
    Set().time_scale = 0.005f;
    if (rows > 0) MakeRows(rows, type);
    int64_t start = 0, end = 0;
    SignalFileDate date{};
    EXPECT_EQ(1, signal_slot_time_range(slot, &start, &end, &date));
    g->m_time_origin = start;
    g->m_start_date = date;
    return slot;
}

void RuntimeWindowTest::SetUp() {
    WindowTest::SetUp();
    ASSERT_EQ(0, bind_quellix(&g_quellix_api, QUELLIX_PATH));
    g_quellix_api.init_highres_timer();
    g_quellix_api.timer_restart(1, 0);
    ASSERT_EQ(1, g_quellix_api.sb_init());
    AcqSetup setup;
    setup.config = g_project_config->live();
    setup.triggers = triggers_;
    ASSERT_EQ(0, acq_runtime_start(setup));
    running_ = true;
    g_quellix_api.send_ip_packet(IP_CHANNEL_ALLOCATED, kFixtureChannel, 0, nullptr);
}

void RuntimeWindowTest::TearDown() {
    if (running_) {
        g_quellix_api.sb_wait_until_empty();
        EXPECT_EQ(0, acq_runtime_shutdown());
    }
    WindowTest::TearDown();
    if (runtime_bound()) {
        g_quellix_api.sb_deinit();
        unbind_quellix(&g_quellix_api);
    }
}

void RuntimeWindowTest::SetGroup(int group, const std::vector<AddressRecord*>& members) {
    // The group keeps a reference to a runtime block of its own.
    const int bytes = int(members.size() * sizeof(AddressRecord*));
    auto** list = static_cast<AddressRecord**>(g_quellix_api.xmalloc_intern(std::max(bytes, 1)));
    ASSERT_NE(nullptr, list);
    std::copy(members.begin(), members.end(), list);
    ASSERT_EQ(0, set_channel_group(group, int(members.size()), list));
    void* mine = list;
    g_quellix_api.xfree_intern(&mine);
}

}  // namespace sigwin_test
