// The recording index on real files, the writer's entry through the
// analysis services, and the status report's text against golden files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/shared_helpers.h"
#include "analysis/calendar/calendar.h"
#include "analysis/status_report/recording_index.h"
#include "analysis/status_report/status_report_services.h"
#include "analysis/status_report/status_report_text.h"
#include "core/config/program_settings.h"
#include "core/config/project_config_record.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_file_writer.h"
#include "korvex/abi.h"
#include "status_report_test_support.h"
#include "talmuna/resource_table.h"

namespace fs = std::filesystem;
namespace ka = korvex::analysis;
namespace kc = korvex::core;

namespace {

std::string scratch(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = ::testing::TempDir() + "/status_report_" + info->name() + "_" + name + "_" +
                            std::to_string(::getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

uint32_t count_field(const std::string& bytes) {
    return bytes.size() < 4 ? 0 : kc::sf_get_u32(reinterpret_cast<const uint8_t*>(bytes.data()));
}

const kc::SystemTime kReportDate{2005, 12, 12, 10, 0, 0, 0};

// ---- the index file -----------------------------------------------------------

TEST(RecordingIndex, AppendsEntriesInOrderAndReadsThemBack) {
    const std::string dir = scratch("idx");
    const std::string project = dir + "/ANLAGE1.PRJ", index = dir + "/ANLAGE1.PRI";
    ka::AppendRecordingIndex(project, dir + "/first.sps", kReportDate, 0, 36000000);
    EXPECT_EQ(fs::file_size(index), 284u);
    EXPECT_EQ(count_field(read_bytes(index)), 1u);
    ka::AppendRecordingIndex(project, dir + "/second.sps", kReportDate, 50, 70);
    EXPECT_EQ(fs::file_size(index), 564u);
    EXPECT_EQ(count_field(read_bytes(index)), 2u);

    const auto rows = ka::ListRecordingIndex(project);
    ASSERT_EQ(rows.size(), 2u);
    const int64_t base = ka::system_time_to_filetime(kReportDate);
    EXPECT_EQ(rows[0].start, base);
    EXPECT_EQ(rows[0].end - rows[0].start, 36000000000);  // one hour
    EXPECT_EQ(rows[1].start, base + 50000);
    EXPECT_EQ(rows[1].end, base + 70000);
    EXPECT_EQ(ka::ReadRecordingIndex(project, 0), dir + "/first.sps");
    EXPECT_EQ(ka::ReadRecordingIndex(project, 1), dir + "/second.sps");
    EXPECT_EQ(ka::ReadRecordingIndex(project, 2), "");  // n = count
    EXPECT_EQ(ka::ReadRecordingIndex(project, -1), "");
    EXPECT_EQ(ka::ReadRecordingIndex(dir + "/NONE.PRJ", 0), "");
    EXPECT_TRUE(ka::ListRecordingIndex(dir + "/NONE.PRJ").empty());
}

// The name keeps the path's case; an index stored in another case is used.
TEST(RecordingIndex, NameKeepsCaseAndFindsAnExistingIndexInAnyCase) {
    const std::string dir = scratch("case");
    ka::AppendRecordingIndex(dir + "/A.PRJ", "x.sps", kReportDate, 0, 1);
    EXPECT_TRUE(fs::exists(dir + "/A.PRI"));
    ka::AppendRecordingIndex(dir + "/b.prj", "y.sps", kReportDate, 0, 1);
    EXPECT_TRUE(fs::exists(dir + "/b.prI"));
    fs::rename(dir + "/b.prI", dir + "/b.pri");
    ka::AppendRecordingIndex(dir + "/b.prj", "z.sps", kReportDate, 0, 1);
    EXPECT_FALSE(fs::exists(dir + "/b.prI"));
    EXPECT_EQ(ka::ReadRecordingIndex(dir + "/b.prj", 1), "z.sps");
}

// Missing, short and damaged files: whole entries only, nothing past the end.
TEST(RecordingIndex, DamagedFilesGiveTheirWholeEntries) {
    const std::string dir = scratch("bad");
    const std::string project = dir + "/P.PRJ", index = dir + "/P.PRI";
    write_bytes(index, std::string("\x05\x00", 2));  // a short count reads as 0
    EXPECT_TRUE(ka::ListRecordingIndex(project).empty());
    ka::AppendRecordingIndex(project, "one.sps", kReportDate, 0, 1);
    EXPECT_EQ(fs::file_size(index), 284u);

    // A count of 9 over one whole entry and half of another.
    std::string bytes = read_bytes(index);
    bytes[0] = 9;
    write_bytes(index, bytes + std::string(140, 'x'));
    ASSERT_EQ(ka::ListRecordingIndex(project).size(), 1u);
    EXPECT_EQ(ka::ReadRecordingIndex(project, 1), "");
    ka::AppendRecordingIndex(project, "two.sps", kReportDate, 0, 1);  // goes behind the whole entry
    EXPECT_EQ(fs::file_size(index), 564u);
    EXPECT_EQ(count_field(read_bytes(index)), 2u);
    EXPECT_EQ(ka::ReadRecordingIndex(project, 1), "two.sps");

    // A write-protected index is listed; the append leaves it alone.
    ::chmod(index.c_str(), 0444);
    EXPECT_EQ(ka::ListRecordingIndex(project).size(), 2u);
    ::chmod(index.c_str(), 0644);
}

// A project saved under another name: its index names the copies of the
// files copied along and keeps what lies in its own folder; nothing leads
// back into the old project's folder, whose index stays as it was.
TEST(RecordingIndex, SaveAsCarriesOnlyTheNewProjectsOwnRecordings) {
    const std::string dir = scratch("carry");
    const std::string a = dir + "/A/A.PRJ", n = dir + "/N/N.prj";
    fs::create_directories(dir + "/A");
    fs::create_directories(dir + "/N");
    ka::AppendRecordingIndex(a, dir + "/A/r1.sps", kReportDate, 10, 20);
    ka::AppendRecordingIndex(a, dir + "/A/r2.sps", kReportDate, 30, 40);
    ka::AppendRecordingIndex(a, dir + "/N/own.sps", kReportDate, 50, 60);
    const std::string a_index = read_bytes(dir + "/A/A.PRI");
    const auto a_rows = ka::ListRecordingIndex(a);
    ASSERT_EQ(a_rows.size(), 3u);
    // The slot's name of a copied file need not be spelt as its entry.
    const std::vector<ka::CopiedSignalFile> copies{{dir + "/A/./r1.sps", dir + "/N/r1.sps"}};

    ka::CarryRecordingIndex(a, n, copies);
    const auto rows = ka::ListRecordingIndex(n);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].path, dir + "/N/r1.sps");
    EXPECT_EQ(rows[0].start, a_rows[0].start);
    EXPECT_EQ(rows[0].end, a_rows[0].end);
    EXPECT_EQ(rows[1].path, dir + "/N/own.sps");
    EXPECT_EQ(rows[1].start, a_rows[2].start);
    EXPECT_EQ(read_bytes(dir + "/A/A.PRI"), a_index);

    // Onto a project whose index is stored in another case, nothing copied
    // this time: that index is replaced under its own name.
    fs::rename(dir + "/N/N.prI", dir + "/N/N.PRI");
    ka::CarryRecordingIndex(a, n, {});
    ASSERT_EQ(ka::ListRecordingIndex(n).size(), 1u);
    EXPECT_EQ(ka::ListRecordingIndex(n)[0].path, dir + "/N/own.sps");
    EXPECT_FALSE(fs::exists(dir + "/N/N.prI"));

    // Under its own name in another case, or from a project without an
    // index, every index stays as it was.
    const std::string n_index = read_bytes(dir + "/N/N.PRI");
    ka::CarryRecordingIndex(dir + "/N/N.PRJ", n, copies);
    ka::CarryRecordingIndex(dir + "/Z/Z.prj", n, {});
    EXPECT_EQ(read_bytes(dir + "/N/N.PRI"), n_index);
    EXPECT_FALSE(fs::exists(dir + "/N/N.prI"));
    EXPECT_EQ(read_bytes(dir + "/A/A.PRI"), a_index);
}

// A path longer than the field is cut before a character that does not fit.
TEST(RecordingIndex, LongPathsAreCutAtACharacterBoundary) {
    ka::RecordingIndexRow row{1, 2, std::string(262, 'a') + "\xC3\xA4" + "b"};
    uint8_t e[ka::kRecordingIndexEntrySize];
    std::memset(e, 0xEE, sizeof e);
    ka::encode_recording_index_entry(row, e);
    EXPECT_EQ(ka::decode_recording_index_entry(e).path, std::string(262, 'a'));
    row.path = std::string(261, 'a') + "\xC3\xA4" + "b";
    ka::encode_recording_index_entry(row, e);
    EXPECT_EQ(ka::decode_recording_index_entry(e).path, std::string(261, 'a') + "\xC3\xA4");
    EXPECT_EQ(ka::decode_recording_index_entry(e).start, 1);
}

// ---- the writer's entry -------------------------------------------------------

TEST(RecordingIndex, TheWritersHookEntersAFinishedRecording) {
    const std::string dir = scratch("writer");
    const std::string project = dir + "/PLANT.PRJ";
    ka::StatusReportServices services(kc::analysis_services());
    kc::set_analysis_services(&services);
    bool project_open = true;
    std::string path;
    kc::SignalFileWriterHooks h;
    h.signal_file_path = [&] { return path; };
    h.local_date = [] { return kc::SignalFileDate{0, 0, 30, 10, 12, 12, 2005}; };
    h.project_open = [&] { return project_open; };
    h.append_recording_index = [&](const kc::RecordingIndexEntry& e) {
        const kc::SystemTime date{e.start_date[6], e.start_date[5], e.start_date[4], e.start_date[3],
                                  e.start_date[2], e.start_date[1], 0};
        kc::analysis_services().AppendRecordingIndex(project, e.signal_file, date, e.start_time, e.end_time);
    };
    auto record = [&](const std::string& file, bool close_with_entry) {
        path = dir + "/" + file;
        kc::SignalFileWriter w(h);
        ASSERT_EQ(w.recording_open(kc::kRecordingPermanent), 1);
        const uint8_t table[20] = {};
        kc::RecordHeader r;
        r.type = kc::kRecAddressTable, r.time = 10, r.length = sizeof table;
        w.write_data_record(r, table);
        const uint8_t value[4] = {1, 2, 3, 4};
        for (int64_t t : {10, 36000010}) {
            r.type = kc::kRecData, r.time = t, r.length = sizeof value;
            w.recording_note_first_time(t);
            w.write_data_record(r, value);
        }
        if (close_with_entry) w.recording_close(36000010);
        else w.signal_file_write_directory(true);
    };
    record("first.sps", true);
    record("second.sps", false);
    project_open = false;
    record("third.sps", true);
    kc::set_analysis_services(nullptr);

    const auto rows = ka::ListRecordingIndex(project);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, dir + "/first.sps");
    kc::SignalFileReader reader;
    ASSERT_EQ(reader.open(dir + "/first.sps"), kc::SfResult::kOk);
    const int64_t base = ka::system_time_to_filetime({2005, 12, 12, 10, 30, 0, 0});
    EXPECT_EQ(rows[0].start, base + reader.directory().start_time * 1000);
    EXPECT_EQ(rows[0].end, base + reader.directory().end_time * 1000);
    EXPECT_EQ(rows[0].end - rows[0].start, 36000000000);
}

}  // namespace

namespace {

// ---- the text report ------------------------------------------------------------

class StatusReportText : public status_report_test::StatusReportFixture {
protected:
    void ExpectGolden(const std::string& name) {
        const std::string text = ka::StatusReportText(in);
        const std::string expected = read_bytes(std::string(STATUS_REPORT_EXPECTED_DIR) + "/" + name);
        if (text != expected) write_bytes(::testing::TempDir() + "/" + name, text);
        EXPECT_EQ(text, expected) << "written to " << ::testing::TempDir() << "/" << name;
    }
};

TEST_F(StatusReportText, SmallProjectMatchesItsFile) {
    SmallProject();
    ExpectGolden("small_project.txt");
}

TEST_F(StatusReportText, ProjectWithoutSignalsMatchesItsFile) {
    in.comment = "";
    in.drivers.clear();
    in.recording_mode = 1;
    in.storage_limit_kind = 3;
    in.storage_limit_time = 90 * 600000;
    ExpectGolden("no_signals.txt");
}

// Lines of a comment end at LF or CR LF; only a CR is taken off.
TEST_F(StatusReportText, CommentLines) {
    struct Case {
        const char* comment;
        const char* lines;
    };
    for (const Case& c : {Case{"eins\r\nzwei", "   eins\n   zwei\n\n"}, Case{"eins\nzwei", "   eins\n   zwei\n\n"},
                          Case{"eins", "   eins\n\n"}, Case{"", "   \n\n"}, Case{"a\r\n", "   a\n   \n\n"}}) {
        in.comment = c.comment;
        const std::string text = ka::StatusReportLines(in);
        const size_t from = text.find("Kommentar:\n") + 11;
        EXPECT_EQ(text.substr(from, text.find("Treiber:", from) - from), c.lines) << c.comment;
    }
}

// The storage limit in MB, minutes, hours or days.
TEST_F(StatusReportText, StorageLimitUnits) {
    struct Case {
        uint8_t kind;
        int64_t amount;  // bytes or minutes
        const char* line;
    };
    const std::string label = "Maximale Größe aufgezeichneter Signaldateien: ";
    for (const Case& c : {Case{2, 10485760, "10 MB"}, Case{2, 1048575, "0 MB"}, Case{3, 90, "90 Minuten"},
                          Case{3, 120, "2 Stunden"}, Case{3, 300, "5 Stunden"}, Case{3, 301, "5 Stunden"},
                          Case{3, 299, "299 Minuten"}, Case{3, 2880, "2 Tage"}, Case{3, 7500, "5 Tage"},
                          Case{3, 7200, "5 Tage"}, Case{3, 7140, "119 Stunden"}, Case{1, 5, nullptr}}) {
        in.storage_limit_kind = c.kind;
        in.storage_limit_size = c.kind == 2 ? int32_t(c.amount) : 0;
        in.storage_limit_time = c.kind == 3 ? c.amount * 600000 : 0;
        const std::string text = ka::StatusReportLines(in);
        const size_t at = text.find(label);
        if (!c.line) {
            EXPECT_EQ(at, std::string::npos);
            continue;
        }
        ASSERT_NE(at, std::string::npos) << c.amount;
        EXPECT_EQ(text.substr(at + label.size(), text.find('\n', at) - at - label.size()), c.line) << c.amount;
    }
}

// A symbol equal to its address is written too: its column is as wide as
// the longest, and every row of the address table keeps its frame in line.
TEST_F(StatusReportText, SymbolEqualToALongAddressKeepsTheTableInLine) {
    SmallProject();
    // Longer than every other symbol, so only its own width keeps the frame in line.
    Signal(7, "DB1000.DBD 10000 Reserve", "DB1000.DBD 10000 Reserve", kAddrTypeDword, &s7);
    const std::string text = ka::StatusReportLines(in);
    const size_t from = text.find("\n   |E 1.0");
    ASSERT_NE(from, std::string::npos) << text;
    std::vector<std::string> rows;
    for (size_t at = from + 1; text.compare(at, 4, "   |") == 0; at = text.find('\n', at) + 1)
        rows.push_back(text.substr(at, text.find('\n', at) - at));
    ASSERT_EQ(rows.size(), 4u) << text;
    auto frames = [](const std::string& row) {
        std::vector<size_t> out;
        for (size_t i = row.find('|'); i != std::string::npos; i = row.find('|', i + 1))
            out.push_back(kc::utf8_length(row.substr(0, i)));  // in characters: a comment holds an "ä"
        return out;
    };
    for (const std::string& row : rows) EXPECT_EQ(frames(row), frames(rows.front())) << row;
}

TEST(StatusReportCells, PlainAndFramedCells) {
    std::string out;
    ka::WriteTextCell(out, "Größe", 7, true, true);
    ka::WriteTextCell(out, "lang genug", 4, false, true);
    ka::WriteTextCell(out, "a", 3, true, false);
    ka::WriteTextCell(out, "", 2, false, false);
    EXPECT_EQ(out, "\n   Größe   lang genug \n   |a  |  |");
}

}  // namespace
