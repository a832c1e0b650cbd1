// The frame's signal files in windows, with stand-in signal windows:
// opening into slots and binding windows, the window update, closing files
// and windows, and the commands on signal files.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_format.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "korvex/abi.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "message_codes.h"
#include "signal_file_maker.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui_test_support.h"

namespace {

namespace kc = korvex::core;
namespace ku = korvex::ui;
namespace fs = std::filesystem;
using shell_test::write_sets_file;

// The comment dialog as the user fills it: OK with a path, or Cancel.
class ScriptedFileDialogs final : public kc::HeadlessAnalysis {
public:
    int RunFileCommentDialog(bool open, const std::string& initial, const std::string& filter, std::string* path,
                             std::string* comment) override {
        asked.push_back({open, initial, filter, comment ? *comment : std::string()});
        if (answer_path.empty()) return kc::kIdCancel;
        *path = answer_path;
        if (comment) *comment = answer_comment;
        return kc::kIdOk;
    }

    struct Asked {
        bool open;
        std::string initial, filter, comment;
    };
    std::vector<Asked> asked;
    std::string answer_path, answer_comment;
};

int g_driver_status = 255;
int driver_status() { return g_driver_status; }

class SignalFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
        kc::signal_slots_init();
        kc::replay_init();
        dir_ = std::string(SHELL_TEST_TMP_DIR) + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        frame = std::make_unique<CMainFrame>(registry);
        ASSERT_TRUE(frame->Create());
        frame->resize(1200, 700);
        frame->show();
        Fresh();
        kc::g_recording_state = kc::kStateIdle;
        kc::g_auto_save = 0;
        kc::g_signal_bin_default = 15;
        g_show_window_index = -1;
        g_open_request = 0;
        g_driver_status = 255;
        kc::set_analysis_services(&dialogs);
        user = std::make_unique<ku::test::ScriptedUser>();
    }
    void TearDown() override {
        for (const auto& box : user->Seen()) EXPECT_FALSE(box.unexpected) << box.text.toStdString();
        user.reset();
        kc::set_analysis_services(nullptr);
        for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
            if (auto* s = dynamic_cast<CStandInSignalWindow*>(w)) s->refuse_close = false;
        frame->CloseAllWindows();
        for (kc::OnlineSet& s : live().online_sets) {
            kc::signal_rows_free(&s.rows);
            s.row_count = 0;
        }
        frame.reset();
        kc::replay_deinit();
        kc::signal_slots_deinit();
        live().reset(true);
        kc::g_recording_state = kc::kStateIdle;
        kc::g_auto_save = 0;
        g_show_window_index = -1;
    }
    static kc::ProjectConfigRecord& live() { return *kc::g_project_config->live(); }
    // An empty project without files or windows.
    void Fresh() {
        for (int s = 0; s < kc::kProjectSlot; ++s) kc::signal_slot_clear_modified(s);
        frame->CloseAllSignalFiles(0, 0);
        frame->CloseAllWindows();
        kc::g_project_config->Reset(false, true);
        live().window_slot_key = -1;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The codes of the boxes shown so far (the built-in texts name them).
    std::vector<unsigned> Codes() const { return shell_test::message_codes(*user); }
    int Windows() const {
        int n = 0;
        for (QMdiSubWindow* w : frame->MdiArea()->subWindowList()) n += w->isHidden() ? 0 : 1;
        return n;
    }
    int OpenSlots() const {
        int n = 0;
        for (int s = 0; s < kc::kProjectSlot; ++s) n += kc::signal_slot_is_valid(s);
        return n;
    }
    CStandInSignalWindow* StandIn(int set) const { return dynamic_cast<CStandInSignalWindow*>(frame->SetWindow(set)); }

    std::string dir_;
    ku::CommandRegistry registry;
    std::unique_ptr<CMainFrame> frame;
    ScriptedFileDialogs dialogs;
    std::unique_ptr<ku::test::ScriptedUser> user;
};

TEST_F(SignalFilesTest, OpeningShowsEachSetOfTheFileInAWindowTitledWithTheFileName) {
    const std::string file = write_sets_file(Path("two.sps"), 2, 3);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(kc::g_recording_state, kc::kStateShowingStoredFile);
    EXPECT_EQ(kc::g_project_modified, 1);
    ASSERT_EQ(OpenSlots(), 1);
    EXPECT_EQ(Windows(), 2);
    for (int set = 0; set < 2; ++set) {
        SCOPED_TRACE(set);
        ASSERT_NE(StandIn(set), nullptr);
        EXPECT_EQ(StandIn(set)->state.displayed_slot, 0);
        EXPECT_EQ(live().online_sets[size_t(set)].owner_key, 0);
        EXPECT_EQ(StandIn(set)->windowTitle().toStdString(), "Set " + std::to_string(set) + " [two.sps]");
        ASSERT_EQ(live().online_sets[size_t(set)].row_count, 3);
        EXPECT_STREQ(live().online_sets[size_t(set)].rows[2].address, ("MB " + std::to_string(3 * set + 2)).c_str());
    }
    EXPECT_EQ(live().open_window_count, 2);
    const std::vector<StandInSignalWindows::Call> fitted = {{"fit", 0, 0}, {"fit", 1, 0}};
    EXPECT_EQ(frame->StandInWindows().calls, fitted);
}

// The project's sets whose windows were closed with their file lie before
// the sets the file's open places: the file shows in windows of its own,
// each set it holds (also one stored closed) in one, and the project's sets
// stay the project's, without a window.
TEST_F(SignalFilesTest, OpeningBesideTheProjectsClosedSetsShowsTheFileInItsOwnSetsOnly) {
    const std::string file = write_sets_file(Path("beside.sps"), 2, 3);
    ASSERT_FALSE(file.empty());
    for (int set = 0; set < 2; ++set) {
        kc::OnlineSet& s = live().online_sets[size_t(set)];
        std::snprintf(s.name, sizeof s.name, "Project %d", set);
        s.set_flags = 3;
        s.in_use = 1;
        s.flags_word = 1;
        s.owner_key = -1;
    }
    EXPECT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
    EXPECT_EQ(Windows(), 2);
    for (int set = 0; set < 2; ++set) {
        SCOPED_TRACE(set);
        const kc::OnlineSet& project = live().online_sets[size_t(set)];
        EXPECT_EQ(StandIn(set), nullptr);
        EXPECT_EQ(project.owner_key, -1);
        EXPECT_EQ(project.set_flags & 1, 1) << "the project's set lost its project flag";
        EXPECT_STREQ(project.name, ("Project " + std::to_string(set)).c_str());
        ASSERT_NE(StandIn(set + 2), nullptr);
        EXPECT_EQ(StandIn(set + 2)->windowTitle().toStdString(), "Set " + std::to_string(set) + " [beside.sps]");
        EXPECT_EQ(live().online_sets[size_t(set + 2)].owner_key, 0);
    }
}

TEST_F(SignalFilesTest, AFileAlreadyOpenUnderAnyOfItsNamesShowsOnlyItsMessage) {
    const std::string file = write_sets_file(Path("a.sps"), 1, 2);
    ASSERT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
    fs::create_symlink(file, Path("link.sps"));
    user->Answer(platform::kIdOk);
    user->Answer(platform::kIdOk);
    const std::string other_spellings[] = {dir_ + "/./a.sps", Path("link.sps")};
    for (const std::string& name : other_spellings) {
        SCOPED_TRACE(name);
        EXPECT_EQ(frame->OpenSignalFile(name, 0, 0), 1);
        EXPECT_EQ(OpenSlots(), 1);
        EXPECT_EQ(Windows(), 1);
    }
    EXPECT_EQ(Codes(), (std::vector<unsigned>{0x200603, 0x200603}));
    // A name differing only in case is another file on this system.
    fs::copy_file(file, Path("A.sps"));
    EXPECT_EQ(frame->OpenSignalFile(Path("A.sps"), 0, 0), 1);
    EXPECT_EQ(Codes().size(), 2u);
    EXPECT_EQ(OpenSlots(), 2);
}

TEST_F(SignalFilesTest, MoreThanFortyNineWindowsAreRefused) {
    const struct {
        int sets, windows;
        bool refused;
    } cases[] = {{45, 5, true}, {44, 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sets);
        const std::string file = write_sets_file(Path("sets" + std::to_string(c.sets) + ".sps"), c.sets, 1, 5);
        Fresh();
        // Windows of the project's recording.
        for (int w = 0; w < c.windows; ++w) {
            ASSERT_NE(frame->CreateSignalWindow(0, "own"), nullptr);
            StandIn(w)->state.displayed_slot = kc::kProjectSlot;
            live().online_sets[size_t(w)].owner_key = kc::kProjectSlot;
            live().online_sets[size_t(w)].set_flags = 1;
        }
        if (c.refused) user->Answer(platform::kIdOk);
        const size_t seen = Codes().size();
        EXPECT_EQ(frame->OpenSignalFile(file, 0, 0), c.refused ? 0 : 1);
        EXPECT_EQ(Codes().size() - seen, c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(Codes().back(), 0x810134u);
        }
        EXPECT_EQ(OpenSlots(), c.refused ? 0 : 1);
        EXPECT_EQ(Windows(), c.refused ? c.windows : 49);
    }
}

TEST_F(SignalFilesTest, TheUpdateMakesWindowsByTheFlagsWordOfEachSet) {
    const struct {
        int16_t flags_word;
        bool window, minimised;
    } sets[] = {{2, true, false}, {5, false, false}, {4, true, true}, {1, false, false}, {6, true, false}};
    live().online_set_count = int16_t(std::size(sets));
    for (size_t i = 0; i < std::size(sets); ++i) live().online_sets[i].flags_word = sets[i].flags_word;
    frame->UpdateSignalWindows(kUpdateBindProject);
    for (size_t i = 0; i < std::size(sets); ++i) {
        SCOPED_TRACE(i);
        QMdiSubWindow* w = frame->SetWindow(int(i));
        ASSERT_EQ(w != nullptr, sets[i].window);
        if (w) {
            EXPECT_EQ(w->isMinimized(), sets[i].minimised);
        }
    }
    // The first set with a window shows the project's recording.
    EXPECT_EQ(StandIn(0)->state.displayed_slot, kc::kProjectSlot);
    EXPECT_EQ(live().window_slot_key, kc::kProjectSlot);
    EXPECT_EQ(live().open_window_count, 3);
}

TEST_F(SignalFilesTest, TheStartWindowOptionMaximisesTheNextWindowOnce) {
    for (int set = 1; set < 5; ++set) live().online_sets[size_t(set)].flags_word = 1;  // closed sets
    live().online_set_count = 6;
    ASSERT_NE(frame->CreateSignalWindow(0, "zero"), nullptr);
    ASSERT_NE(frame->CreateSignalWindow(0, "five"), nullptr);
    ASSERT_NE(StandIn(5), nullptr);
    g_show_window_index = 2;
    frame->UpdateSignalWindows(0);
    EXPECT_TRUE(StandIn(5)->isMaximized());
    EXPECT_FALSE(StandIn(0)->isMaximized());
    EXPECT_EQ(g_show_window_index, -1);
    StandIn(5)->showNormal();
    frame->UpdateSignalWindows(0);
    EXPECT_FALSE(StandIn(5)->isMaximized());
}

SoftDriverSlot* status_driver() {
    static SoftDriverSlot slot = [] {
        SoftDriverSlot s{};
        s.get_cycle_status = driver_status;
        return s;
    }();
    return &slot;
}

TEST_F(SignalFilesTest, ASetFedByADriverReportingPlcStatusShowsTheFiveStatusRows) {
    AddressRecord& r = live().address_records[3];
    r.reference_count = 1;
    r.driver = status_driver();
    r.positions[0] = 1;
    g_driver_status = 1;
    frame->UpdateSignalWindows(kUpdateBindProject);
    const kc::OnlineSet& s = live().online_sets[0];
    ASSERT_EQ(s.row_count, 5);
    const char* names[] = {"Trigger", "Ring voll", "Transfer", "T1 scharf", "T2 scharf"};
    for (int l = 0; l < 5; ++l) {
        SCOPED_TRACE(l);
        EXPECT_STREQ(s.rows[l].address, names[l]);
        EXPECT_EQ(s.rows[l].high_y, 15 + 20 * l);
        EXPECT_EQ(s.rows[l].low_y, 30 + 20 * l);
    }
}

// Slot of the one open file.
int only_slot() {
    for (int s = 0; s < kc::kProjectSlot; ++s)
        if (kc::signal_slot_is_valid(s)) return s;
    return -1;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SignalFilesTest, AModifiedFileIsSavedAsTheUserOrTheSaveOptionSays) {
    const struct {
        int auto_save;
        int answer;  // 0: no question
        bool written, closed;
    } cases[] = {{1, 0, true, true},
                 {0, platform::kIdYes, true, true},
                 {0, platform::kIdNo, false, true},
                 {0, platform::kIdCancel, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string file = write_sets_file(Path("m" + std::to_string(c.answer) + ".sps"), 1, 2);
        ASSERT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
        const int slot = only_slot();
        std::strcpy(live().online_sets[0].name, "Renamed");
        kc::signal_slot_mark_modified();
        kc::g_auto_save = c.auto_save;
        if (c.answer) user->Answer(c.answer);
        const size_t seen = Codes().size();
        EXPECT_EQ(frame->CloseSignalFile(1, 0, slot), c.closed ? 1 : 0);
        const std::vector<unsigned> codes = Codes();
        EXPECT_EQ(codes.size() - seen, c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(codes.back(), 0x4410110u);
        }
        EXPECT_EQ(file_bytes(file).find("Renamed") != std::string::npos, c.written);
        EXPECT_EQ(OpenSlots(), c.closed ? 0 : 1);
        EXPECT_EQ(Windows(), c.closed ? 0 : 1);
        EXPECT_EQ(kc::g_recording_state, c.closed ? kc::kStateIdle : kc::kStateShowingStoredFile);
        kc::g_auto_save = 0;
        Fresh();
    }
}

// Stamps the file's trailer with an older major version.
void stamp_major(const std::string& path, uint32_t major) {
    platform::File f;
    ASSERT_TRUE(f.open(path, platform::File::kReadWrite));
    uint8_t v[4];
    kc::sf_put_u32(v, major << 16);
    ASSERT_EQ(f.pwrite(v, 4, f.size() - int64_t(kc::kSignalFileTrailerSize)), 4u);
}

TEST_F(SignalFilesTest, AnOlderVersionIsConvertedOnlyAfterOkAndAFailureIsTold) {
    const struct {
        uint32_t major;
        int answer;
        bool blocked_backup;  // a folder where the backup should go
        std::vector<unsigned> codes;
        bool opened;
    } cases[] = {{4, platform::kIdCancel, false, {0x1810119}, false},
                 {1, platform::kIdCancel, false, {0x1810119}, false},
                 {4, platform::kIdOk, false, {0x1810119}, true},
                 {1, platform::kIdOk, false, {0x1810119}, true},
                 {4, platform::kIdOk, true, {0x1810119, 0x2010FF02}, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string file = write_sets_file(Path("old" + std::to_string(n) + ".sps"), 1, 2);
        const std::string backup = Path("old" + std::to_string(n++) + ".BAK");
        stamp_major(file, c.major);
        if (c.blocked_backup) fs::create_directory(backup);
        const std::string before = file_bytes(file);
        user->Answer(c.answer);
        if (c.codes.size() > 1) user->Answer(platform::kIdOk);
        const size_t seen = Codes().size();
        frame->OpenSignalFile(file, 0, 0);
        const std::vector<unsigned> codes = Codes();
        EXPECT_EQ(std::vector<unsigned>(codes.begin() + long(seen), codes.end()), c.codes);
        EXPECT_EQ(fs::is_regular_file(backup), c.opened);
        EXPECT_EQ(OpenSlots(), c.opened ? 1 : 0);
        EXPECT_EQ(Windows(), c.opened ? 1 : 0);
        if (c.opened) {
            EXPECT_EQ(file_bytes(backup), before);
            kc::SignalFileDirectory dir{};
            EXPECT_EQ(kc::is_signal_file(file, &dir), 1);
        } else {
            EXPECT_EQ(kc::g_recording_state, kc::kStateIdle);
        }
        Fresh();
    }
}

TEST_F(SignalFilesTest, BadInputGivesItsMessageAndLeavesNoWindowNorStateBehind) {
    const std::string good = write_sets_file(Path("good.sps"), 1, 2);
    fs::create_directory(Path("folder.sps"));
    std::ofstream(Path("empty.sps")).close();
    const std::string bytes = file_bytes(good);
    std::ofstream(Path("cut.sps"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(Path("foreign.sps"), std::ios::binary) << "Name;Wert\r\n1;2\r\n";
    const struct {
        const char* name;
        unsigned code;
    } cases[] = {{"folder.sps", 0x20100502}, {"empty.sps", 0x2010FF02}, {"cut.sps", 0x2010FF02},
                 {"foreign.sps", 0x2010FF02}, {"missing.sps", 0x20100502}};
    for (uint8_t state : {kc::kStateIdle, kc::kStateShowingStoredFile}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in state " + std::to_string(state));
            kc::g_recording_state = state;
            user->Answer(platform::kIdOk);
            const size_t seen = Codes().size();
            EXPECT_EQ(frame->OpenSignalFile(Path(c.name), 0, 0), 0);
            const std::vector<unsigned> codes = Codes();
            ASSERT_EQ(codes.size(), seen + 1);
            EXPECT_EQ(codes.back(), c.code);
            EXPECT_EQ(OpenSlots(), 0);
            EXPECT_EQ(Windows(), 0);
            EXPECT_EQ(live().open_window_count, 0);
            EXPECT_EQ(kc::g_recording_state, state);
        }
    }
}

TEST_F(SignalFilesTest, OpeningWhileRecordingIsRefused) {
    const std::string file = write_sets_file(Path("rec.sps"), 1, 2);
    kc::g_recording_state = 1;
    user->Answer(platform::kIdOk);
    EXPECT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
    EXPECT_EQ(Codes(), std::vector<unsigned>{0x210114});
    EXPECT_EQ(OpenSlots(), 0);
    EXPECT_EQ(kc::g_recording_state, 1);
}

TEST_F(SignalFilesTest, CloseAllWindowsStopsWhenAWindowRefuses) {
    ASSERT_NE(frame->CreateSignalWindow(0, "a"), nullptr);
    ASSERT_NE(frame->CreateSignalWindow(0, "b"), nullptr);
    StandIn(0)->refuse_close = true;
    frame->MdiArea()->setActiveSubWindow(StandIn(0));
    EXPECT_EQ(frame->CloseAllWindows(), 0);
    EXPECT_NE(StandIn(0), nullptr);
    EXPECT_EQ(StandIn(0)->state.closing, 1);
    StandIn(0)->refuse_close = false;
    EXPECT_EQ(frame->CloseAllWindows(), 1);
    EXPECT_EQ(Windows(), 0);
    EXPECT_EQ(live().open_window_count, 0);
    EXPECT_EQ(live().online_sets[0].window_index, -1);
}

TEST_F(SignalFilesTest, ClosingWithRebindHandsShownSetsToTheProjectSlot) {
    const std::string file = write_sets_file(Path("r.sps"), 2, 1);
    ASSERT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
    live().online_sets[0].in_use = 1;
    live().online_sets[1].in_use = 0;
    EXPECT_EQ(frame->CloseSignalFile(1, 1, only_slot()), 1);
    ASSERT_NE(StandIn(0), nullptr);
    EXPECT_EQ(StandIn(0)->state.displayed_slot, kc::kProjectSlot);
    EXPECT_EQ(live().online_sets[0].owner_key, kc::kProjectSlot);
    EXPECT_EQ(StandIn(0)->windowTitle().toStdString(), "Set 0");
    EXPECT_EQ(StandIn(1), nullptr);
    EXPECT_EQ(live().online_sets[1].owner_key, -1);
    EXPECT_EQ(OpenSlots(), 0);
    EXPECT_EQ(kc::g_recording_state, kc::kStateIdle);
}

TEST_F(SignalFilesTest, TheOpenCommandTakesAPresetFileWhileHoldingTheDrawSemaphore) {
    const std::string file = write_sets_file(Path("preset.sps"), 1, 1);
    g_open_request = 1;
    g_signal_file_to_open = file;
    frame->OnOpenSignalFile();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(OpenSlots(), 1);
    EXPECT_EQ(g_open_request, 0);
    EXPECT_EQ(kc::g_draw_semaphore.count(), 1);
    EXPECT_EQ(std::string(kc::g_signal_dialog_folder), dir_ + "/");

    frame->OnOpenSignalFile();  // the dialog, cancelled
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(dialogs.asked[0].open);
    EXPECT_EQ(dialogs.asked[0].filter, "Signaldatei (*.SPS) |*.sps|");
}

TEST_F(SignalFilesTest, SaveAsWritesTheFileAndItsCommentAndKeepsNoBackup) {
    const std::string file = write_sets_file(Path("s.sps"), 1, 1);
    ASSERT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
    ASSERT_TRUE(kc::signal_file_write_comment(file, "first"));
    const std::string target = Path("copy.sps");
    std::ofstream(target) << "an older file of that name";
    dialogs.answer_path = target;
    dialogs.answer_comment = "the copy";
    frame->OnSaveSignalFileAs();
    EXPECT_EQ(frame->save_as_result, 1);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].comment, "first");
    EXPECT_EQ(dialogs.asked[0].initial, file);
    std::string comment;
    kc::signal_file_read_comment(target, comment);
    EXPECT_EQ(comment, "the copy");
    EXPECT_EQ(kc::is_signal_file(target, nullptr), 1);
    EXPECT_FALSE(fs::exists(Path("copy.tmp")));

    dialogs.answer_path = Path("no/such/folder/x.sps");
    user->Answer(platform::kIdOk);
    frame->OnSaveSignalFileAs();
    EXPECT_EQ(frame->save_as_result, 0);
    EXPECT_EQ(Codes(), std::vector<unsigned>{0x20100602});
}

TEST_F(SignalFilesTest, SaveSectionNeedsTwoDifferentMarksAndTellsWhyNoCopyWasMade) {
    const std::string file = write_sets_file(Path("sec.sps"), 1, 1, 100);
    ASSERT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
    frame->MdiArea()->setActiveSubWindow(StandIn(0));
    const struct {
        int64_t a, b;
        std::string path;
        std::vector<unsigned> codes;
    } cases[] = {// Without the acquisition system no copy can be recorded.
                 {0, 500, Path("x1.sps"), {0x20100302}},
                 {500, 0, Path("x2.sps"), {0x20100302}},
                 {500, 500, Path("x3.sps"), {0x20100303}},
                 {2000, 500, Path("no/folder/x4.sps"), {0x2010FF03}},
                 {2000, 500, file, {0x100501}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        StandIn(0)->state.mark_time_a = c.a;
        StandIn(0)->state.mark_time_b = c.b;
        dialogs.answer_path = c.path;
        for (size_t i = 0; i < c.codes.size(); ++i) user->Answer(platform::kIdOk);
        const size_t seen = Codes().size();
        frame->OnSaveSection();
        const std::vector<unsigned> codes = Codes();
        EXPECT_EQ(std::vector<unsigned>(codes.begin() + long(seen), codes.end()), c.codes);
        if (c.path != file) {
            EXPECT_FALSE(fs::exists(c.path));
        }
    }
    EXPECT_EQ(dialogs.asked.back().initial, Path("xsec.sps"));
}

TEST_F(SignalFilesTest, TheFrameServiceOpensUpdatesAndClosesForTheOtherFolders) {
    const std::string file = write_sets_file(Path("svc.sps"), 1, 2);
    kc::set_frame_services(&frame->Services());
    kc::FrameServices& service = kc::frame_services();
    EXPECT_EQ(service.OpenSignalFile(file), 1);
    ASSERT_EQ(OpenSlots(), 1);
    ASSERT_NE(StandIn(0), nullptr);
    live().online_sets[0].flags_word = 1;  // the set's window is to close
    live().window_slot_key = only_slot();
    service.UpdateSignalWindows(0);
    EXPECT_EQ(StandIn(0), nullptr);
    EXPECT_EQ(service.CloseSignalFile(1, only_slot()), 1);
    EXPECT_EQ(OpenSlots(), 0);
    kc::set_frame_services(nullptr);
}

TEST_F(SignalFilesTest, ProjectFilesShowEveryFileSlotTheLastOneToo) {
    const std::string file = write_sets_file(Path("p19.sps"), 1, 2);
    int slot = -1;
    ASSERT_EQ(kc::signal_file_open_into_slot(file, &slot, 19, -1), kc::kSlotOpened);
    ASSERT_EQ(slot, 19);
    frame->ShowProjectFiles(0);
    ASSERT_NE(StandIn(0), nullptr);
    EXPECT_EQ(StandIn(0)->state.displayed_slot, 19);
    EXPECT_EQ(live().online_sets[0].owner_key, 19);
    EXPECT_EQ(live().window_slot_key, 19);
    EXPECT_EQ(StandIn(0)->windowTitle().toStdString(), "Set 0 [p19.sps]");
}

TEST_F(SignalFilesTest, ANewWindowTakesItsStoredPlacementElseTheStyle) {
    const struct {
        uint32_t length, show_command, style;
        bool maximised, minimised, placed;
    } cases[] = {{44, 3, 0, true, false, true},          {44, 2, kWsMaximize, false, false, true},
                 {44, 1, kWsMinimize, false, false, true}, {0, 0, kWsMaximize, true, false, false},
                 {0, 0, kWsMinimize, false, true, false},  {0, 0, 0, false, false, false}};
    int set = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(set);
        kc::WindowPlacement& p = live().online_sets[size_t(set)].placement;
        p = kc::WindowPlacement{c.length, 0, c.show_command, 0, 0, 0, 0, 30, 40, 330, 240};
        QMdiSubWindow* w = frame->CreateSignalWindow(c.style, "w");
        ASSERT_EQ(w, frame->SetWindow(set));
        EXPECT_EQ(live().online_sets[size_t(set)].window_index, set);
        EXPECT_EQ(w->isMaximized(), c.maximised);
        EXPECT_EQ(w->isMinimized(), c.minimised);
        w->showNormal();  // the normal position is the stored one
        if (c.placed) {
            EXPECT_EQ(w->geometry(), QRect(30, 40, 300, 200));
        }
        ++set;
    }
    EXPECT_EQ(live().open_window_count, int(std::size(cases)));
}

TEST_F(SignalFilesTest, ShowingAFileFollowsItsFlags) {
    const std::string file = write_sets_file(Path("flags.sps"), 2, 1);
    const struct {
        int flags;
        int existing_slot;  // a window of set 0 before, showing this slot; -2 none
        int created;
        int windows;
        bool maximised;
        int fit_whole;
    } cases[] = {{0, -2, 1, 2, false, 0},
                 {kShowMaximised | kShowFitWhole, -2, 1, 2, true, 1},
                 {kShowExistingOnly, -2, 0, 0, false, -1},
                 {kShowExistingOnly, -1, 0, 1, false, 0},
                 {kShowProjectWindowsTake, kc::kProjectSlot, 0, 1, false, 0}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n++);
        Fresh();
        int slot = -1;
        ASSERT_EQ(kc::signal_file_open_into_slot(file, &slot, -1, -1), kc::kSlotOpened);
        if (c.existing_slot != -2) {
            ASSERT_NE(frame->CreateSignalWindow(0, "before"), nullptr);
            StandIn(0)->state.displayed_slot = c.existing_slot;
        }
        frame->StandInWindows().calls.clear();
        EXPECT_EQ(frame->ShowFileInWindows(slot, c.flags), c.created);
        EXPECT_EQ(Windows(), c.windows);
        EXPECT_EQ(kc::g_recording_state, kc::kStateShowingStoredFile);
        if (c.windows > 0) {
            ASSERT_NE(StandIn(0), nullptr);
            EXPECT_EQ(StandIn(0)->state.displayed_slot, slot);
            // One MDI child is maximised at a time: the last one made.
            ASSERT_NE(StandIn(c.windows - 1), nullptr);
            EXPECT_EQ(StandIn(c.windows - 1)->isMaximized(), c.maximised);
            ASSERT_FALSE(frame->StandInWindows().calls.empty());
            EXPECT_EQ(frame->StandInWindows().calls[0], (StandInSignalWindows::Call{"fit", 0, c.fit_whole}));
        }
    }
}

TEST_F(SignalFilesTest, TheUpdateRestartsTheLiveDisplayOnlyWhenAskedAndLive) {
    const struct {
        int flags, live;
        bool started;
    } cases[] = {{kUpdateRestartLive, 1, true}, {kUpdateRestartLive, 0, false}, {0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags * 10 + c.live);
        Fresh();
        frame->live_display = c.live;
        frame->StandInWindows().calls.clear();
        frame->UpdateSignalWindows(kUpdateBindProject | c.flags);
        bool started = false;
        for (const auto& call : frame->StandInWindows().calls) started |= call.what == "start" && call.window == 0;
        EXPECT_EQ(started, c.started);
    }
}

TEST_F(SignalFilesTest, CloseAndSaveCommandsTakeTheActiveWindowsFile) {
    const std::string first = write_sets_file(Path("first.sps"), 1, 1);
    const std::string second = write_sets_file(Path("second.sps"), 1, 1);
    ASSERT_EQ(frame->OpenSignalFile(first, 0, 0), 1);
    ASSERT_EQ(frame->OpenSignalFile(second, 0, 0), 1);
    ASSERT_EQ(OpenSlots(), 2);
    QMdiSubWindow* of_second = nullptr;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
        if (w->windowTitle().contains("second")) of_second = w;
    ASSERT_NE(of_second, nullptr);
    frame->MdiArea()->setActiveSubWindow(of_second);
    const int slot = dynamic_cast<CStandInSignalWindow*>(of_second)->state.displayed_slot;
    kc::signal_slot_mark_modified();
    ASSERT_EQ(kc::signal_slot_active(), slot);
    frame->OnSaveSignalFile();
    EXPECT_EQ(frame->save_result, 1);
    EXPECT_EQ(kc::signal_slot_is_modified(slot), 0);

    registry.Execute(ku::cmd::kCloseSignalFile);
    EXPECT_EQ(OpenSlots(), 1);
    EXPECT_EQ(kc::signal_slot_is_valid(slot), 0);
    EXPECT_EQ(Windows(), 1);
    EXPECT_EQ(kc::g_recording_state, kc::kStateShowingStoredFile);
}

// A signal file of the oldest kind (text head, version 1.2): two bit
// signals and two samples.
std::string oldest_kind_file(const std::string& path) {
    std::string t = "SIGNAL V 1.2\r\n\r\nAS511.DRV\r\n\r\n\r\n\r\n\r\n1000000000\r\n";
    for (const char* address : {"E 1.3", "M 2.0"}) {
        std::string line(40, ' ');
        line.replace(0, std::strlen(address), address);
        line[32] = 'L';
        line[33] = 'X';
        t += line + "\r\n";
    }
    t += "\xFF\r\n";
    for (int sample = 0; sample < 2; ++sample) {
        const uint8_t record[8] = {uint8_t(sample + 1), 0, uint8_t(100 * sample), 0, 0, 0, 0, 0};
        t.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    std::ofstream(path, std::ios::binary) << t;
    return path;
}

TEST_F(SignalFilesTest, TheOldestKindTouchesNothingUntilTheUserAgreesAndKeepsTheRecordingTarget) {
    const std::string file = oldest_kind_file(Path("oldest.sps"));
    const std::string target = kc::g_signal_file_path;
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, "/rec/target.sps");
    std::strcpy(live().online_sets[0].name, "Mine");
    const struct {
        int answer;
        std::vector<unsigned> codes;
        int result;
    } cases[] = {{platform::kIdCancel, {0x1810119}, 1},
                 // Without the acquisition system the replay cannot record.
                 {platform::kIdOk, {0x1810119, 0x20100802}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        user->Answer(c.answer);
        if (c.codes.size() > 1) user->Answer(platform::kIdOk);
        const size_t seen = Codes().size();
        EXPECT_EQ(frame->OpenSignalFile(file, 0, 0), c.result);
        const std::vector<unsigned> codes = Codes();
        EXPECT_EQ(std::vector<unsigned>(codes.begin() + long(seen), codes.end()), c.codes);
        EXPECT_EQ(fs::exists(Path("oldest.BAK")), c.answer == platform::kIdOk);
        EXPECT_STREQ(kc::g_signal_file_path, "/rec/target.sps");
        EXPECT_EQ(OpenSlots(), 0);
        EXPECT_EQ(Windows(), 0);
        EXPECT_EQ(kc::g_recording_state, kc::kStateIdle);
        if (c.answer == platform::kIdCancel) {
            EXPECT_STREQ(live().online_sets[0].name, "Mine");
        }
    }
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, target);
}

}  // namespace
