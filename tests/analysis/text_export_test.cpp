// The text export over a recording made by the real recording road (the
// text import records a table through the packet consumer and the signal
// file writer), compared byte for byte with the expected files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/export/export_settings.h"
#include "analysis/export/text_export.h"
#include "analysis/export/window_text_export.h"
#include "analysis/import/text_import.h"
#include "core/acquisition/acq_locks.h"
#include "core/consumer/packet_consumer.h"
#include "core/triggers/pseudo_signals.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "import_test_support.h"

using namespace korvex::analysis;
using namespace korvex::core;
namespace fs = std::filesystem;

namespace {

constexpr int kGroup = 3;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines joined with CR LF, each ended by one.
std::string lines(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows) out += r + "\r\n";
    return out;
}

SystemTime export_now() { return {2026, 3, 3, 8, 15, 30, 250}; }

// The one signal window the export asks for, and the frame's progress.
class OneWindow final : public HeadlessSignalWindows {
public:
    SignalWindowState state;
    std::vector<WindowSignalRow> rows;
    SignalWindowState* Window(int w) override { return w == state.window_index ? &state : nullptr; }
    std::vector<WindowSignalRow> Rows(int w) override { return w == state.window_index ? rows : std::vector<WindowSignalRow>{}; }
    void SetDisplayMode(int, int) override {}
    std::string Print(int, void*, const std::string&, int, int, int) override { return {}; }
    bool IsAbsoluteTime(int) override { return false; }
    int64_t FormatTime(int, int, std::string*) override { return 0; }
};

class ProgressFrame final : public FrameServices {
public:
    std::vector<int> percents;
    int OpenSignalFile(const std::string&) override { return 0; }
    int CloseSignalFile(int, int) override { return 0; }
    void UpdateSignalWindows(int) override {}
    int ReportProgress(int percent, const std::string&) override {
        percents.push_back(percent);
        return 0;
    }
    void CloseProject() override {}
    void StopRecording() override {}
    void WinHelp(uint32_t, int) override {}
    void PumpMessages() override {}
};

}  // namespace

// One recording for all cases: a bit that rises three times within half a
// second (trigger 0 fires on each rise), a REAL and a counter byte, from
// 28.02.2024 23:59:59 into the leap day.
class TextExport : public ImportRoadTest {
protected:
    void SetUp() override {
        ImportRoadTest::SetUp();
        if (HasFatalFailure()) return;
        Record();
        if (HasFatalFailure()) return;
        Show(recording_);
    }
    // The recording in a slot, its three signals as the window's rows.
    void Show(const std::string& recording) {
        ASSERT_EQ(signal_file_open_into_slot(recording, &slot_, -1, -1), kSlotOpened);
        ASSERT_EQ(signal_slot_activate(slot_, 0), 1);
        rows_.clear();
        for (const char* name : {"Motor An", "Wert", "Zaehler"}) rows_.push_back(RowOf(name));
        for (const ExportRow& row : rows_) ASSERT_NE(row.record, nullptr);
        auto* list = static_cast<AddressRecord**>(g_quellix_api.xmalloc_intern(int(3 * sizeof(AddressRecord*))));
        for (size_t i = 0; i < 3; ++i) list[i] = const_cast<AddressRecord*>(rows_[i].record);
        ASSERT_EQ(set_channel_group(kGroup, 3, list), 0);
        void* mine = list;
        g_quellix_api.xfree_intern(&mine);
        computed_.SetRecord(g_project_config->live());
        // REAL values with two decimals; the counter may be a formula's operand.
        const_cast<AddressRecord*>(rows_[1].record)->display_digits = 2;
        const_cast<AddressRecord*>(rows_[2].record)->option_word |= kAddrOptionFormulaOperand;
    }
    void TearDown() override {
        Hide();
        ImportRoadTest::TearDown();
    }
    void Hide() {
        set_channel_group(kGroup, 0, nullptr);
        if (slot_ >= 0) signal_slot_close(&slot_);
    }

    void Record() {
        const fs::path input = dir_ / "anlage.csv";
        std::ofstream(input, std::ios::binary) << "Datum;Absolutzeit;Motor An;Wert;Zaehler\r\n"
                                                  "28.02.2024;23:59:59.000;0;1.5;7\r\n"
                                                  "28.02.2024;23:59:59.100;1;1.5;7\r\n"
                                                  "28.02.2024;23:59:59.200;0;1.5;7\r\n"
                                                  "28.02.2024;23:59:59.300;1;1.5;7\r\n"
                                                  "28.02.2024;23:59:59.400;0;1.5;7\r\n"
                                                  "28.02.2024;23:59:59.500;1;-2.25;8\r\n"
                                                  "29.02.2024;00:00:00.000;1;-2.25;8\r\n"
                                                  "29.02.2024;00:00:01.000;1;-2.25;9\r\n";
        CTextImport engine;
        engine.SetClock(export_now);
        ASSERT_EQ(engine.SetColumnCount(5), 1);
        engine.SetColumn(0, kColumnDate, kS7TypeId, 0, "");
        engine.SetColumn(1, kColumnAbsoluteTime, kS7TypeId, 0, "");
        engine.SetColumn(2, kColumnSignal, kS7TypeId, 1, "Motor An");
        engine.SetColumn(3, kColumnSignal, kS7TypeId, 7, "Wert");
        engine.SetColumn(4, kColumnSignal, kS7TypeId, 3, "Zaehler");
        engine.SetLayout(5, ';', true);
        ASSERT_EQ(engine.OpenFile(input.string()), 1);
        copy_text_field(g_signal_file_path, sizeof g_signal_file_path, input.string() + ".sps");
        engine.ResetProject();
        ASSERT_EQ(engine.CreateSignals(), 1);
        {
            // Trigger 0: the bit equals 1.
            std::lock_guard lock(g_acq_values_lock);
            TriggerCell& cell = engine.Columns()[2].signal->cells[0][0];
            cell.op = kTriggerOpEqual;
            cell.compare_value = 1;
            cell.tolerance = 0;
        }
        ASSERT_EQ(engine.BeginRecording(), 1);
        ASSERT_EQ(engine.FeedRows(), 0);
        ASSERT_EQ(engine.Finish(), 1);
        engine.CloseFile();
        recording_ = input.string() + ".sps";
    }

    ExportRow RowOf(const char* symbol) {
        ExportRow row;
        g_project_config->live()->for_each_used([&](int, AddressRecord& r) {
            if (std::strcmp(r.symbol, symbol) == 0) row = {r.address, r.symbol, &r};
        });
        EXPECT_NE(row.record, nullptr) << symbol;
        return row;
    }

    TextExportRequest Request(int64_t start, int64_t end, float interval, uint32_t flag) {
        TextExportRequest r;
        r.file = (dir_ / "export.txt").string();
        r.start = start;
        r.end = end;
        r.header = (flag & kExportHeader) ? 1 : 0;
        r.interval = interval;
        r.flag = flag;
        r.per_sample = (flag & (kExportOnChange | kExportEveryRecord)) ? 1 : 0;
        r.address_display = 1;
        r.slot = slot_;
        r.group = kGroup;
        r.rows = rows_;
        r.computed = &computed_;
        r.cycle_mode = [this] { return cycle_mode_; };
        r.progress = [this](int percent, const std::string& text) { progress_.emplace_back(percent, text); };
        r.progress_text = "Exportiere Signaldatei:";
        return r;
    }
    std::string Exported() const { return read_all(dir_ / "export.txt"); }

    std::string recording_;
    int slot_ = -1;
    int cycle_mode_ = 0;
    std::vector<ExportRow> rows_;
    CPseudoSignalTable computed_;
    std::vector<std::pair<int, std::string>> progress_;
};

// Every half second: the rows carry the last stored values at or before
// their time, the three trigger events one per row, the date crosses into
// the leap day.
TEST_F(TextExport, FixedStepRowsWithEventsAndDates) {
    const TextExportResult r = ExportText(Request(0, 20001, 1.0f / 5000, kExportSemicolon | kExportHeader));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.message, 0u);
    EXPECT_EQ(Exported(), lines({"Relativzeit;Datum;Absolutzeit;Motor An;Wert;Zaehler;Trigger;Fehler",
                                 "500;28.02.2024;23:59:59.500;1;-2.25;8;1;0",
                                 "1000;29.02.2024;00:00:00.000;1;-2.25;8;1;0",
                                 "1500;29.02.2024;00:00:00.500;1;-2.25;8;1;0",
                                 "2000;29.02.2024;00:00:01.000;1;-2.25;9;0;0"}));
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.front(), (std::pair<int, std::string>{0, "Exportiere Signaldatei:"}));
    EXPECT_EQ(progress_.back(), (std::pair<int, std::string>{101, ""}));
}

// Rows at the stored records whose values changed, with a computed signal
// and the blank separator: names keep their words joined by "_". The first
// row stands at the start, with the record stored there; each rise of the
// bit reports its event in its own row.
TEST_F(TextExport, ChangedRecordsOnlyWithAComputedSignal) {
    FormulaError error;
    const int doubled = computed_.AddFormula("Zaehler mal 2", "(Zaehler)*2", &error);
    ASSERT_GE(doubled, 0);
    TextExportRequest r = Request(0, 20001, kExportFixedInterval, kExportBlank | kExportHeader | kExportOnChange);
    r.computed_in_window = {doubled};
    ASSERT_EQ(ExportText(r).result, 1);
    EXPECT_EQ(Exported(), lines({"Relativzeit Datum Absolutzeit Motor_An Wert Zaehler Zaehler_mal_2 Trigger Fehler",
                                 "0 28.02.2024 23:59:59.000 0 1.50 7 14 0 0",
                                 "100 28.02.2024 23:59:59.100 1 1.50 7 14 1 0",
                                 "200 28.02.2024 23:59:59.200 0 1.50 7 14 0 0",
                                 "300 28.02.2024 23:59:59.300 1 1.50 7 14 1 0",
                                 "400 28.02.2024 23:59:59.400 0 1.50 7 14 0 0",
                                 "500 28.02.2024 23:59:59.500 1 -2.25 8 16 1 0",
                                 // 00:00:00: the same values as the record before
                                 "2000 29.02.2024 00:00:01.000 1 -2.25 9 18 0 0"}));
}

// A value per format kind, in the S7 driver's formats: a bit as 1 or 0, the
// decimal formats with every digit (the display shows 4.200e+009), a REAL
// with its decimals, a fraction with at least its own, no value as nothing.
TEST_F(TextExport, ValueOfEachFormatKind) {
    SoftDriverSlot* s7 = rows_[0].record->driver;
    ASSERT_NE(s7, nullptr);
    const struct {
        const char* kind;
        uint16_t type;
        uint16_t format;
        uint8_t decimals;
        double value;
        const char* text;
    } cases[] = {
        {"bit", kAddrTypeBit, 1, 0, 1, "1"},
        {"word", kAddrTypeWord, 3, 0, 65535, "65535"},
        {"dword", kAddrTypeDword, 3, 0, 4200000000.0, "4200000000"},
        {"signed dword", kAddrTypeDword | kAddrTypeSigned, 4, 0, -2147483648.0, "-2147483648"},
        {"dword with decimals", kAddrTypeDword, 3, 2, 123456789.5, "123456789.50"},
        {"real", kAddrTypeDword | kAddrTypeFloat, 7, 2, -2.25, "-2.25"},
        // A fraction is never cut to the display's decimals: a scaled word
        // (25856 x 0.1) and REAL values keep theirs, read as the float holds them.
        {"scaled word", kAddrTypeWord, 3, 0, 25856 * 0.1, "2585.6"},
        {"scaled word, 3 decimals", kAddrTypeWord, 3, 3, 25856 * 0.1, "2585.600"},
        {"negative scaled word", kAddrTypeWord | kAddrTypeSigned, 4, 0, -3 * 0.25, "-0.75"},
        {"real without decimals", kAddrTypeDword | kAddrTypeFloat, 7, 0, 20.25, "20.25"},
        {"real 0.1", kAddrTypeDword | kAddrTypeFloat, 7, 0, double(0.1f), "0.1"},
        {"real 1.5 with 2 decimals", kAddrTypeDword | kAddrTypeFloat, 7, 2, 1.5, "1.50"},
        {"whole real", kAddrTypeDword | kAddrTypeFloat, 7, 0, 7.0, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        AddressRecord r{};
        r.driver = s7;
        r.type = c.type;
        r.value_format = c.format;
        r.display_digits = c.decimals;
        r.new_value = 1;
        r.scaled_value = c.value;
        r.scaled_raw = (c.type & kAddrTypeBit) ? int32_t(c.value) : 0;
        EXPECT_EQ(FormatExportValue(r), c.text);
        r.new_value = 0;
        EXPECT_EQ(FormatExportValue(r), "");
    }
}

// Start after end: the header alone, and success. A slot that cannot be
// positioned: the header stays, and failure. A file that cannot be made or
// written: message 0x20100A01 and failure.
TEST_F(TextExport, BadRangesAndFiles) {
    TextExportResult r = ExportText(Request(9000, 8000, 1.0f / 5000, kExportComma | kExportHeader));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(Exported(), lines({"Relativzeit,Datum,Absolutzeit,Motor An,Wert,Zaehler,Trigger,Fehler"}));

    TextExportRequest unreachable = Request(0, 20001, 1.0f / 5000, kExportTab | kExportHeader);
    unreachable.slot = slot_ + 1;
    r = ExportText(unreachable);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, 0u);
    EXPECT_EQ(Exported(), lines({"Relativzeit\tDatum\tAbsolutzeit\tMotor An\tWert\tZaehler\tTrigger\tFehler"}));
    EXPECT_EQ(progress_.back().first, 101);

    for (const char* bad : {"/nonexistent-folder/export.txt", "/dev/full"}) {
        TextExportRequest failing = Request(0, 20001, 1.0f / 5000, kExportHeader);
        failing.file = bad;
        r = ExportText(failing);
        EXPECT_EQ(r.result, 0) << bad;
        EXPECT_EQ(r.message, kMsgExportFileFailed) << bad;
    }
}

// Without a header; rows 0.02 ms apart (fine form) around the last record.
TEST_F(TextExport, FineRowsWithoutHeader) {
    ASSERT_EQ(ExportText(Request(19999, 20000, 5.0f, kExportSemicolon)).result, 1);
    EXPECT_EQ(Exported(), lines({"1999.90;29.02.2024;00:00:00.999;1;-2.25;8;0;0",
                                 "1999.92;29.02.2024;00:00:00.999;1;-2.25;8;0;0",
                                 "1999.94;29.02.2024;00:00:00.999;1;-2.25;8;0;0",
                                 "1999.96;29.02.2024;00:00:00.999;1;-2.25;8;0;0",
                                 "1999.98;29.02.2024;00:00:00.999;1;-2.25;8;0;0",
                                 "2000.00;29.02.2024;00:00:01.000;1;-2.25;9;0;0"}));
}

// Every stored record exported, the table imported back as a new recording
// and exported again: the same file but for the trigger column (the new
// recording has no trigger).
TEST_F(TextExport, ExportedTableImportsBackToTheSameValues) {
    const uint32_t flag = kExportSemicolon | kExportHeader | kExportEveryRecord;
    ASSERT_EQ(ExportText(Request(0, 20001, kExportFixedInterval, flag)).result, 1);
    const std::string first = Exported();
    // The record at 0 ms is the first row, at its own time.
    EXPECT_EQ(first.substr(0, first.find("\r\n", first.find("\r\n") + 2)),
              "Relativzeit;Datum;Absolutzeit;Motor An;Wert;Zaehler;Trigger;Fehler\r\n"
              "0;28.02.2024;23:59:59.000;0;1.50;7;0;0");
    const fs::path table = dir_ / "zurueck.csv";
    fs::copy_file(dir_ / "export.txt", table);
    Hide();

    CTextImport engine;
    engine.SetClock(export_now);
    const struct {
        uint8_t kind;
        uint16_t format;
        const char* text;
    } columns[] = {{kColumnRelativeTime, 0, ""},  {kColumnDate, 0, ""},       {kColumnAbsoluteTime, 0, ""},
                   {kColumnSignal, 1, "Motor An"}, {kColumnSignal, 7, "Wert"}, {kColumnSignal, 3, "Zaehler"},
                   {kColumnIgnored, 0, ""},        {kColumnIgnored, 0, ""}};
    ASSERT_EQ(engine.SetColumnCount(8), 1);
    for (int i = 0; i < 8; ++i) engine.SetColumn(i, columns[i].kind, kS7TypeId, columns[i].format, columns[i].text);
    engine.SetLayout(8, ';', true);
    ASSERT_EQ(engine.Import(table.string()), 0);
    Show(table.string() + ".sps");
    ASSERT_EQ(ExportText(Request(0, 20001, kExportFixedInterval, flag)).result, 1);
    const std::string second = Exported();

    // Each line without its next-to-last field.
    auto without_trigger = [](const std::string& text) {
        std::string out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const size_t last = line.rfind(';');
            const size_t before = line.rfind(';', last - 1);
            out += line.substr(0, before) + line.substr(last) + "\n";
        }
        return out;
    };
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 9);
    EXPECT_EQ(without_trigger(second), without_trigger(first));
}

// The frame's export of a window: its slot and rows from the signal window,
// the file, separator and mode from the export settings, progress in the
// frame; a file that cannot be made is shown as 0x20100A01.
TEST_F(TextExport, WindowExportUsesTheWindowAndTheSettings) {
    OneWindow window;
    window.state.window_index = kGroup;
    window.state.displayed_slot = int32_t(slot_);
    for (const ExportRow& row : rows_) window.rows.push_back({.record = const_cast<AddressRecord*>(row.record), .address = row.address, .driver = {}, .symbol = row.symbol, .type = 0});
    ProgressFrame frame;
    set_signal_window_services(&window);
    set_frame_services(&frame);
    const SettingsBlockCopy saved = copy_settings_block();
    copy_text_field(g_export_file, sizeof g_export_file, (dir_ / "export.txt").string());
    g_export_flag = kExportComma | kExportEveryRecord;
    g_export_per_sample = 1;
    EXPECT_EQ(ExportTextOfWindow(kGroup, 4500, 5500, 0, kExportFixedInterval, "Exportiere Signaldatei:"), 1);
    // Every record from the start on: the values of the record of 400 ms
    // at the start, 450 ms, then the one of 500 ms with its event.
    const std::string expected =
        lines({"450,28.02.2024,23:59:59.450,0,1.50,7,0,0", "500,28.02.2024,23:59:59.500,1,-2.25,8,1,0"});
    EXPECT_EQ(Exported(), expected);
    EXPECT_EQ(frame.percents.front(), 0);
    EXPECT_EQ(frame.percents.back(), 101);
    EXPECT_TRUE(messages_.empty());

    copy_text_field(g_export_file, sizeof g_export_file, (dir_ / "missing" / "export.txt").string());
    EXPECT_EQ(ExportTextOfWindow(kGroup, 4500, 5500, 1, kExportFixedInterval, ""), 0);
    EXPECT_EQ(messages_.size(), 1u);
    restore_settings_block(saved);
    set_signal_window_services(nullptr);
    set_frame_services(nullptr);
}

// A cancelled export leaves no file that could pass for the whole range;
// one that is never cancelled writes every row though it is asked.
TEST_F(TextExport, CancelledExportLeavesNoFile) {
    // 0.1 ms rows over two seconds: 20000 rows, asked every 4096.
    int asked = 0;
    TextExportRequest r = Request(0, 20000, 1.0f, kExportSemicolon | kExportHeader);
    r.cancelled = [&asked] { return ++asked >= 3; };
    TextExportResult result = ExportText(r);
    EXPECT_EQ(result.result, 0);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.message, 0u);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(fs::exists(dir_ / "export.txt"));

    asked = 0;
    r.cancelled = [&asked] { return ++asked < 0; };
    result = ExportText(r);
    EXPECT_EQ(result.result, 1);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.rows, 20000);
    EXPECT_GE(asked, 4);
    EXPECT_TRUE(fs::exists(dir_ / "export.txt"));
}

// Every stored record over the whole file, as the export of a whole file
// asks for it (its slot's start and end): one row per record with that
// record's values, the first and the last record among them, in tables
// whose first record lies at 0 ms, 1 ms or later and whose records are 1
// or 7 ms apart.
TEST_F(TextExport, EveryRecordOfTheWholeFileIsARow) {
    Hide();
    const struct {
        int records;
        int64_t first_ms;
        int64_t step_ms;
    } cases[] = {{3, 1, 1}, {25, 1, 1}, {25, 0, 1}, {40, 13, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records from " << c.first_ms << " ms, " << c.step_ms
                                        << " ms apart");
        const fs::path table =
            dir_ / ("tabelle_" + std::to_string(c.records) + "_" + std::to_string(c.first_ms) + ".csv");
        // Time, bit, REAL with two decimals and counter of each record, as exported.
        std::vector<std::string> expected;
        {
            std::ofstream out(table, std::ios::binary);
            out << "Relativzeit;Motor An;Wert;Zaehler\r\n";
            for (int i = 0; i < c.records; ++i) {
                const std::string time = std::to_string(c.first_ms + i * c.step_ms);
                out << time << ';' << (i & 1) << ';' << i << ".5;" << i % 200 << "\r\n";
                expected.push_back(time + ";" + std::to_string(i & 1) + ";" + std::to_string(i) + ".50;" +
                                   std::to_string(i % 200));
            }
        }
        CTextImport engine;
        engine.SetClock(export_now);
        ASSERT_EQ(engine.SetColumnCount(4), 1);
        engine.SetColumn(0, kColumnRelativeTime, kS7TypeId, 0, "");
        engine.SetColumn(1, kColumnSignal, kS7TypeId, 1, "Motor An");
        engine.SetColumn(2, kColumnSignal, kS7TypeId, 7, "Wert");
        engine.SetColumn(3, kColumnSignal, kS7TypeId, 3, "Zaehler");
        engine.SetLayout(4, ';', true);
        ASSERT_EQ(engine.Import(table.string()), 0);
        Show(table.string() + ".sps");
        int64_t start = 0, end = 0;
        SignalFileDate date{};
        ASSERT_EQ(signal_slot_time_range(slot_, &start, &end, &date), 1);
        const TextExportResult r =
            ExportText(Request(start, end, kExportFixedInterval, kExportSemicolon | kExportEveryRecord));
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.rows, c.records);
        // Each line without its date, clock, trigger and error fields.
        std::vector<std::string> exported;
        std::istringstream in(Exported());
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, ';');) f.push_back(field);
            ASSERT_EQ(f.size(), 8u) << line;
            exported.push_back(f[0] + ";" + f[3] + ";" + f[4] + ";" + f[5]);
        }
        EXPECT_EQ(exported, expected);
        Hide();
    }
}
