#include "core/config/project_file.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config_chunk_test_util.h"
#include "core/config/config_chunk.h"
#include "core/acquisition/driver_config.h"
#include "core/config/program_settings.h"
#include "core/triggers/pseudo_signals.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "driver_test_support.h"
#include "platform/file.h"
#include "platform/message_box.h"

using namespace korvex::core;

namespace {

std::vector<uint8_t> driver_block() {
    // The fixture driver and one type that is not installed (the
    // placeholder keeps it).
    std::vector<uint8_t> out(4, 0);
    sf_put_u32(out.data(), 2);
    const struct {
        const char* name;
        int32_t type;
        std::string data;
    } entries[] = {{"Fixture driver - ", kFixtureTypeId, ""}, {"Tavrin line 3", 777, std::string("tav\0rin", 7)}};
    for (const auto& e : entries) {
        const size_t at = out.size();
        out.resize(at + 468 + e.data.size(), 0);
        std::memcpy(&out[at], e.name, std::strlen(e.name));
        sf_put_u32(&out[at + 388], 0x50000);
        sf_put_u32(&out[at + 392], uint32_t(e.type));
        sf_put_u32(&out[at + 396], uint32_t(e.data.size()));
        std::memcpy(&out[at + 468], e.data.data(), e.data.size());
    }
    return out;
}

std::vector<SoftDriverSlot*> loaded_drivers() {
    int n = 0;
    SoftDriverSlot** slots = g_quellix_api.get_all_loaded_softdrivers(&n);
    std::vector<SoftDriverSlot*> out(slots, slots + n);
    runtime_free(slots);
    return out;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::string s;
    EXPECT_TRUE(platform::read_whole_file(path, s));
    return std::vector<uint8_t>(s.begin(), s.end());
}

void put_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(platform::write_file_atomic(path, bytes.data(), bytes.size()));
}

class ProjectFile : public DriverFolderTest {
protected:
    void SetUp() override {
        DriverFolderTest::SetUp();
        put(FIXDRV_PATH, "fixdrv_1.so");
        put(NULVANE_PATH, "nulvane_1.so");
        copy_text_field(g_driver_path, sizeof g_driver_path, dir_);
        set_driver_folder(dir_);
        platform::set_message_box_hook([](const std::string&, const std::string&, int, int) { return 1; });
        ASSERT_EQ(discover_installed_drivers(nullptr, dir_), 1);
        saved_settings_ = copy_settings_block();
        signal_slots_init();
        replay_init();
        g_computed_signals = &computed_;
        computed_.SetRecord(g_project_config->live());
        const std::vector<uint8_t> block = driver_block();
        ASSERT_EQ(apply_driver_configuration(block.data(), block.size()), 1);
        drivers_ = loaded_drivers();
        ASSERT_EQ(2u, drivers_.size());
        chunk_test::fill_project(*g_project_config->live(), g_project_config, drivers_[0], drivers_[1]);
        ASSERT_EQ(0, computed_.Add("Trig 1", nullptr, 0, 0));
        copy_text_field(g_signal_file_path, sizeof g_signal_file_path, dir_);
        g_file_split_mode = 3;
        g_keep_days = 4;
        project_slot_open();
        ASSERT_EQ(1, signal_slot_activate(kProjectSlot, 1));
    }
    void TearDown() override {
        project_slot_reset();
        g_computed_signals = nullptr;
        computed_.RemoveAll();
        g_project_config->Reset(false, true);
        g_project_config->live()->selected_driver = nullptr;
        signal_slots_deinit();
        replay_deinit();
        restore_settings_block(saved_settings_);
        platform::set_message_box_hook(nullptr);
        DriverFolderTest::TearDown();
    }
    // Another project in the live configuration, so a load must bring
    // everything back.
    void forget_project() {
        project_slot_reset();
        g_project_config->Reset(false, true);
        computed_.RemoveAll();
        g_file_split_mode = 1;
        g_keep_days = 1;
    }

    CPseudoSignalTable computed_;
    std::vector<SoftDriverSlot*> drivers_;
    SettingsBlockCopy saved_settings_{};
};

TEST_F(ProjectFile, SavedAndLoadedProjectEqualsTheOriginal) {
    const std::string path = dir_ + "anlage.prj";
    std::string error;
    ASSERT_EQ(1, project_file_save(path, &error)) << error;
    const std::unique_ptr<ProjectConfigRecord> original = std::make_unique<ProjectConfigRecord>(*g_project_config->live());

    // Layout: header, comment room, three blocks, trailer.
    const std::vector<uint8_t> bytes = file_bytes(path);
    ASSERT_GT(bytes.size(), 600u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), kProjectHeaderText, kProjectHeaderTextSize));
    EXPECT_EQ(0x1A, bytes[38]);
    uint32_t drv = 0;
    uint8_t* block = collect_driver_configuration(&drv);
    runtime_free(block);
    const size_t chunk = serialize_live_configuration(kProjectSlot).size();
    EXPECT_EQ(bytes.size(), 539 + (5 + drv) + (5 + chunk) + (5 + 8) + 12);
    EXPECT_EQ(539u, sf_get_u32(&bytes[bytes.size() - 4]));
    EXPECT_EQ(kProjectFileMagic, sf_get_u32(&bytes[bytes.size() - 12]));

    forget_project();
    ASSERT_EQ(0, g_project_config->live()->signal_count);
    ASSERT_EQ(kProjectLoaded, project_file_load(path, 0, &error)) << error;
    const std::vector<SoftDriverSlot*> now = loaded_drivers();
    ASSERT_EQ(2u, now.size());
    EXPECT_STREQ("Fixture driver - ", now[0]->name);
    EXPECT_EQ(777, now[1]->type_id);
    ASSERT_EQ(now, drivers_);  // the same runtime slots again
    chunk_test::expect_same_configuration(*original, *g_project_config->live());
    EXPECT_EQ(3, g_file_split_mode);
    EXPECT_EQ(4, g_keep_days);
    EXPECT_EQ(1, computed_.Count());
    EXPECT_EQ("Beziehungen", g_project_config->relation_text);
    EXPECT_EQ(path, g_last_project);
    EXPECT_EQ(1, signal_slot_is_valid(kProjectSlot));
}

// Whatever slot is active when a project is loaded, an edit made after the
// load is what the next save writes.
TEST_F(ProjectFile, EditAfterALoadIsWhatTheNextSaveWrites) {
    const std::string first = dir_ + "erst.prj", second = dir_ + "zweit.prj";
    ASSERT_EQ(1, project_file_save(first));
    for (int active : {kProjectSlot, -1}) {
        SCOPED_TRACE(active);
        ASSERT_EQ(1, signal_slot_activate(active, 1));
        ASSERT_EQ(kProjectLoaded, project_file_load(first, 0));
        std::strcpy(g_project_config->live()->triggers[0].name, "nach dem Laden");
        const std::unique_ptr<ProjectConfigRecord> edited =
            std::make_unique<ProjectConfigRecord>(*g_project_config->live());
        ASSERT_EQ(1, project_file_save(second));
        EXPECT_STREQ("nach dem Laden", g_project_config->live()->triggers[0].name) << "the save kept the edit live";
        forget_project();
        ASSERT_EQ(kProjectLoaded, project_file_load(second, 0));
        EXPECT_STREQ("nach dem Laden", g_project_config->live()->triggers[0].name);
        chunk_test::expect_same_configuration(*edited, *g_project_config->live());
    }
}

// A new project (no project slot yet, no file active) saves what is live
// and keeps its drivers loaded.
TEST_F(ProjectFile, NewProjectSavesWithoutLosingItsDrivers) {
    ASSERT_EQ(1, signal_slot_activate(-1, 0));
    project_slot_reset();
    const std::string path = dir_ + "neu.prj";
    ASSERT_EQ(1, project_file_save(path));
    EXPECT_EQ(drivers_, loaded_drivers());
    const std::unique_ptr<ProjectConfigRecord> original = std::make_unique<ProjectConfigRecord>(*g_project_config->live());
    forget_project();
    ASSERT_EQ(kProjectLoaded, project_file_load(path, 0));
    chunk_test::expect_same_configuration(*original, *g_project_config->live());
}

TEST_F(ProjectFile, TrailerDecidesKindAndVersion) {
    const std::string path = dir_ + "v.prj";
    ASSERT_EQ(1, project_file_save(path));
    const std::vector<uint8_t> good = file_bytes(path);
    const size_t t = good.size() - 12;
    const struct {
        const char* what;
        uint32_t magic, version;
        int allowed;
        int result;
    } cases[] = {
        {"version 5.1", kProjectFileMagic, 0x00050100, 0, kProjectUnknownVersion},
        {"version 6.0", kProjectFileMagic, 0x00060000, 0, kProjectUnknownVersion},
        {"version 1 not allowed", kProjectFileMagic, 0x00010000, 0, kProjectMajor1},
        {"version 1 allowed", kProjectFileMagic, 0x00010000, 3, kProjectLoaded},
        {"version 4 not allowed", kProjectFileMagic, 0x00040000, 3, kProjectMajor4},
        {"version 4 allowed", kProjectFileMagic, 0x00040000, 4, kProjectLoaded},
        {"older kind", kProjectFileOldMagic, 0x00050000, 0, kProjectOlderKind},
        {"foreign", 0x12345678, 0x00050000, 0, kProjectUnknownVersion},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = good;
        sf_put_u32(&b[t], c.magic);
        sf_put_u32(&b[t + 4], c.version);
        put_file(path, b);
        std::string error;
        EXPECT_EQ(c.result, project_file_load(path, c.allowed, &error)) << c.what << ": " << error;
        if (c.result != kProjectLoaded) {
            EXPECT_FALSE(error.empty()) << c.what;
        }
        EXPECT_EQ(b, file_bytes(path)) << c.what;
    }
    EXPECT_EQ(kProjectCannotOpen, project_file_load(dir_ + "missing.prj", 0));
}

// Damaged files: a clear message, the file as it was and the loaded
// project untouched.
TEST_F(ProjectFile, DamagedFilesChangeNothing) {
    const std::string path = dir_ + "d.prj";
    ASSERT_EQ(1, project_file_save(path));
    const std::vector<uint8_t> good = file_bytes(path);
    const std::unique_ptr<ProjectConfigRecord> before = std::make_unique<ProjectConfigRecord>(*g_project_config->live());
    const size_t b1 = 539;
    const uint32_t drv = sf_get_u32(&good[b1 + 1]);
    const size_t b2 = b1 + 5 + drv;
    const uint32_t chunk = sf_get_u32(&good[b2 + 1]);
    const size_t b3 = b2 + 5 + chunk;

    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    auto patched = [&](const char* what, size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        cases.emplace_back(what, b);
    };
    patched("first-block offset beyond the file", good.size() - 4, {0xFF, 0xFF, 0xFF, 0x7F});
    patched("driver block longer than the file", b1 + 1, {0xFF, 0xFF, 0xFF, 0x0F});
    patched("block of the wrong type", b2, {7});
    patched("chunk signal count too large", b2 + 5 + 4, {0xFF, 0x7F});
    patched("chunk record index 1000", b2 + 5 + 16, {0xE8, 0x03, 0, 0});
    patched("driver entry size beyond its block", b1 + 5 + 4 + 396, {0xFF, 0xFF, 0, 0});
    patched("open-files count beyond its block", b3 + 5, {9, 0, 0, 0});
    for (size_t cut : {size_t(13), size_t(540), b2 + 40, b3 + 2}) {
        std::vector<uint8_t> b(good.begin(), good.begin() + long(cut));
        b.insert(b.end(), good.end() - 12, good.end());  // a trailer that promises more
        cases.emplace_back("truncated at " + std::to_string(cut), b);
    }
    for (const auto& [what, bytes] : cases) {
        put_file(path, bytes);
        std::string error;
        EXPECT_EQ(kProjectBadBlock, project_file_load(path, 0, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
        EXPECT_EQ(bytes, file_bytes(path)) << what;
        EXPECT_EQ(drivers_, loaded_drivers()) << what;
    }
    chunk_test::expect_same_configuration(*before, *g_project_config->live());
}

TEST_F(ProjectFile, WithoutDriverBlockTheConfigurationStillLoads) {
    const std::string path = dir_ + "nodrv.prj";
    ASSERT_EQ(1, project_file_save(path));
    const std::unique_ptr<ProjectConfigRecord> original = std::make_unique<ProjectConfigRecord>(*g_project_config->live());
    std::vector<uint8_t> b = file_bytes(path);
    const uint32_t drv = sf_get_u32(&b[540]);
    b.erase(b.begin() + 544, b.begin() + 544 + long(drv));
    sf_put_u32(&b[540], 0);
    put_file(path, b);
    forget_project();
    ASSERT_EQ(kProjectLoaded, project_file_load(path, 0));
    EXPECT_EQ(drivers_, loaded_drivers());  // no driver applied: the loaded ones stay
    chunk_test::expect_same_configuration(*original, *g_project_config->live());
}

TEST_F(ProjectFile, CommentIsCutToTheRoomBeforeTheFirstBlock) {
    const std::string path = dir_ + "c.prj";
    ASSERT_EQ(1, project_file_save(path));
    std::string comment;
    ASSERT_EQ(1, project_read_comment(path, comment));
    EXPECT_EQ("", comment);
    const std::string long_text = chunk_test::filled_text("Anlage 7: ", 600);
    ASSERT_EQ(1, project_write_comment(path, long_text));
    const std::vector<uint8_t> b = file_bytes(path);
    EXPECT_EQ(0x1A, b[538]);
    ASSERT_EQ(1, project_read_comment(path, comment));
    EXPECT_EQ(long_text.substr(0, 501), comment);
    EXPECT_EQ(kProjectLoaded, project_file_load(path, 0));  // the blocks are untouched
    EXPECT_EQ(0, project_write_comment(dir_ + "missing.prj", "x"));
}

// A trigger's comment travels through a project file; a project without
// comments is written without the section and reads as before.
TEST_F(ProjectFile, TriggerCommentSurvivesSaveAndLoad) {
    ProjectConfigRecord& live = *g_project_config->live();
    ASSERT_GE(live.trigger_count, 1);
    const std::string plain = dir_ + "ohne.prj", with = dir_ + "mit.prj";
    ASSERT_EQ(1, project_file_save(plain));
    std::strcpy(live.triggers[0].comment, "Kessel 2 über 90 °C");
    ASSERT_EQ(1, project_file_save(with));
    EXPECT_GT(file_bytes(with).size(), file_bytes(plain).size());

    forget_project();
    ASSERT_EQ(kProjectLoaded, project_file_load(with, 0));
    EXPECT_STREQ(g_project_config->live()->triggers[0].comment, "Kessel 2 über 90 °C");
    forget_project();
    ASSERT_EQ(kProjectLoaded, project_file_load(plain, 0));
    EXPECT_GE(g_project_config->live()->trigger_count, 1);
    EXPECT_STREQ(g_project_config->live()->triggers[0].comment, "");
}

}  // namespace
