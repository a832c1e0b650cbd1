// The driver page, the driver dialog, the installed-driver list and the
// symbol-file dialog over the real runtime and the scriptable fixture
// driver: init results, the mode rule, the registry values, symbol files,
// and drivers removed while signals name them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "config_dialogs/drivers/ui/driver_dialogs.h"
#include "config_dialogs/drivers/ui/driver_dialog.h"
#include "config_dialogs/drivers/ui/driver_list_dialog.h"
#include "config_dialogs/drivers/ui/symbol_file_dialog.h"
#include "config_dialogs/drivers/driver_loader.h"
#include "config_dialogs/drivers/ui/driver_page.h"
#include "config_dialogs/sheet/ui/settings_sheet.h"
#include "core/acquisition/driver_config.h"
#include "core/acquisition/driver_states.h"
#include "core/acquisition/driver_types.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex;
using namespace korvex::config_dialogs;
namespace fs = std::filesystem;
using ui::test::ScriptedUser;

constexpr int kFixtureType = 4242;

// Message codes of the boxes shown, as the built-in texts name them.
constexpr auto driver_codes_of = &ui::test::message_codes;

class DriverDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        if (!core::runtime_bound()) {
            ASSERT_EQ(bind_quellix(&core::g_quellix_api, QUELLIX_PATH), 0);
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("korvex_drivers_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(FIXDRV_PATH, dir_ / "fixdrv_1.so");
        ASSERT_EQ(core::discover_installed_drivers(nullptr, dir_.string() + "/"), 1);
        core::copy_text_field(core::g_driver_path, sizeof core::g_driver_path, dir_.string() + "/");
        setenv("KORVEX_FIXDRV_LOG", (dir_ / "calls.log").c_str(), 1);
        saved_config_ = core::g_project_config;
        config_ = std::make_unique<core::CProjectConfig>();
        core::g_project_config = config_.get();
        registry().delete_key(core::kDriverKey);
        core::g_project_open = 0;
        core::g_project_modified = 0;
    }
    void TearDown() override {
        ui::set_dialog_script(nullptr);
        for (const char* name : {"KORVEX_FIXDRV_LOG", "KORVEX_FIXDRV_INIT", "KORVEX_FIXDRV_SETUP",
                                 "KORVEX_FIXDRV_SETUP_PATH", "KORVEX_FIXDRV_PICK", "KORVEX_FIXDRV_APPENDIX"})
            unsetenv(name);
        core::g_quellix_api.unload_all_softdriver(core::g_installed_driver_total, core::g_installed_drivers);
        core::free_installed_drivers(&core::g_installed_driver_count, &core::g_installed_drivers);
        core::g_installed_driver_total = 0;
        core::free_driver_states();
        core::g_project_config = saved_config_;
        core::g_project_modified = 0;
        fs::remove_all(dir_);
    }
    static platform::Registry& registry() { return platform::Registry::instance(); }

    // The driver calls logged since the last look.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        std::ifstream in(dir_ / "calls.log");
        for (std::string line; std::getline(in, line);) out.push_back(line);
        fs::remove(dir_ / "calls.log");
        return out;
    }
    SoftDriverSlot* LoadFixture(DriverLoader& loader) {
        const LoadResult r = loader.Load(0);
        EXPECT_NE(r.slot, nullptr);
        return r.slot;
    }
    static void SetCycleStatus(SoftDriverSlot* slot, int status) {
        auto* set = reinterpret_cast<void (*)(int)>(platform::dynlib_symbol(slot->hmodule, "fx_set_cycle_status", nullptr));
        ASSERT_NE(set, nullptr);
        set(status);
    }
    // A used signal of `driver` in the live record, in the given address sets.
    AddressRecord* AddSignal(int index, SoftDriverSlot* driver, std::initializer_list<int> sets, int online_set) {
        core::ProjectConfigRecord& r = *config_->live();
        AddressRecord& rec = r.address_records[size_t(index)];
        std::snprintf(rec.address, sizeof rec.address, "E %d.0", index);
        rec.driver = driver;
        for (int s : sets) {
            r.address_sets[size_t(s)].members.push_back(&rec);
            r.address_sets[size_t(s)].member_count = int32_t(r.address_sets[size_t(s)].members.size());
            ++rec.reference_count;
        }
        rec.positions[online_set] = int16_t(++r.online_sets[size_t(online_set)].member_count);
        ++r.signal_count;
        return &rec;
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::unique_ptr<core::CProjectConfig> config_;
    core::CProjectConfig* saved_config_ = nullptr;
};

class DriverResourcesTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { ui::ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(DriverResourcesTest, EveryTextInUseExists) {
    if (GetParam()) {
        std::string error;
        void* handle = platform::dynlib_open((std::string(KORVEX_BIN_DIR) + GetParam()).c_str(), &error);
        ASSERT_NE(handle, nullptr) << error;
        ASSERT_TRUE(ui::ResourceSource::instance().UseLibrary(handle));
    } else {
        ui::ResourceSource::instance().UseBuiltIn();
    }
    const ui::ResourceSource& source = ui::ResourceSource::instance();
    for (uint32_t id : kDriverStrings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    for (const auto& d : kDriverDialogTexts)
        EXPECT_FALSE(source.DialogText(d.dialog, d.control).empty()) << d.dialog << " control " << d.control;
}

INSTANTIATE_TEST_SUITE_P(Sources, DriverResourcesTest,
                         ::testing::Values(nullptr, "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"));

TEST(DriverTextsTest, VersionAndSymbolPathDisplay) {
    EXPECT_EQ(format_packed_version(0x50000), "  5.00. 0");
    EXPECT_EQ(format_packed_version(0x0A0C03), " 10.12. 3");
    EXPECT_EQ(format_packed_version(int32_t(0xFF7FFFFF)), "127.255.255");

    struct Case {
        std::string path, shown;
    };
    const std::string thirty = "C:\\Projekte\\Anlage\\Linie3\\a.sq";  // 30 characters
    ASSERT_EQ(thirty.size(), 30u);
    const Case cases[] = {
        {"", ""},
        {thirty, thirty},
        {thirty + "x", "C:\\Projekte\\Anlage\\Linie...\\a.sqx"},
        {"C:\\Projekte\\Anlage\\Linie3\\Symbole\\Station_12.seq", "C:\\Projekte\\Anl...\\Station_12.seq"},
        {"/home/user/plant/line3/symbols/station.seq", "/home/user/plant/l.../station.seq"},
        {"C:\\" + std::string(40, 'n') + ".seq", "...\\" + std::string(40, 'n') + ".seq"},
        {std::string(35, 'k'), "..." + std::string(35, 'k')},
    };
    for (const Case& c : cases) EXPECT_EQ(symbol_path_display(c.path), c.shown) << c.path;
}

// Each init result through the fixture driver: the message, and how the
// driver went again (a shutdown disconnects and deinitialises it).
TEST_F(DriverDialogsTest, InitResultsGiveTheirMessageAndUnloadKind) {
    struct Case {
        const char* init;
        const char* setup;  // answer of the settings dialog
        unsigned message;
        Unloaded unloaded;
    };
    const Case cases[] = {
        {"1", nullptr, 0, Unloaded::No},
        {"-45", "0", 0, Unloaded::No},
        {"-45", "2", 0, Unloaded::WithShutdown},
        {"0", nullptr, kMsgDriverRefused, Unloaded::WithoutShutdown},
        {"-1", nullptr, kMsgDriverInitialisedAlready, Unloaded::WithoutShutdown},
        {"-5", nullptr, kMsgNoChannel, Unloaded::WithoutShutdown},
        {"-6", nullptr, kMsgBottomLayerMissing, Unloaded::WithoutShutdown},
        {"-7", nullptr, kMsgDriverNotLoaded, Unloaded::WithoutShutdown},
        {"3", nullptr, kMsgDriverNotLoaded, Unloaded::WithoutShutdown},
    };
    setenv("KORVEX_FIXDRV_APPENDIX", "MPI 2", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("init ") + c.init + (c.setup ? std::string(", settings ") + c.setup : ""));
        setenv("KORVEX_FIXDRV_INIT", c.init, 1);
        if (c.setup) setenv("KORVEX_FIXDRV_SETUP", c.setup, 1);
        ScriptedUser user;
        if (c.message) user.Answer(1);
        DriverLoader loader;
        const LoadResult r = loader.Load(0);
        EXPECT_EQ(driver_codes_of(user.Seen()), c.message ? std::vector<unsigned>{c.message} : std::vector<unsigned>{});
        EXPECT_EQ(r.unloaded, c.unloaded);
        const std::vector<std::string> calls = Calls();
        const bool shut_down = std::find(calls.begin(), calls.end(), "deinit") != calls.end();
        EXPECT_EQ(shut_down, c.unloaded == Unloaded::WithShutdown);
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "setup_win") != calls.end(), c.setup != nullptr);
        if (c.unloaded == Unloaded::No) {
            ASSERT_NE(r.slot, nullptr);
            EXPECT_STREQ(r.slot->name, "Fixture driver - MPI 2");  // as the dialog names it
            EXPECT_EQ(config_->live()->selected_driver, r.slot);
            loader.Remove(r.slot);
            EXPECT_EQ(config_->live()->selected_driver, nullptr);
            Calls();
        } else {
            EXPECT_EQ(r.slot, nullptr);
        }
        EXPECT_TRUE(loaded_drivers().empty());
        EXPECT_EQ(core::g_installed_drivers[0].loaded, 0);
        unsetenv("KORVEX_FIXDRV_SETUP");
    }
}

TEST_F(DriverDialogsTest, DialogNamesTheDriverWithADashAndRemovingTheSelectedOnePassesOn) {
    setenv("KORVEX_FIXDRV_APPENDIX", "MPI 2", 1);
    DriverLoader loader;
    SoftDriverSlot* first = LoadFixture(loader);
    SoftDriverSlot* second = LoadFixture(loader);
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first->name, "Fixture driver - MPI 2");
    EXPECT_EQ(config_->live()->selected_driver, first);
    loader.Remove(first);
    EXPECT_EQ(config_->live()->selected_driver, second);
}

// The list offers only types with a free instance, each with its own
// version; OK is off without rows; a double click chooses.
TEST_F(DriverDialogsTest, InstalledListHidesFullyLoadedTypes) {
    DriverTypeRecord types[3] = {};
    const struct {
        const char* name;
        int32_t version, files, loaded;
    } made[] = {{"Voll", 0x10203, 1, 1}, {"Frei", 0x50000, 2, 1}, {"Neu", 0x20100, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        types[i].type_id = 900 + i;
        types[i].version = made[i].version;
        types[i].instance_files = made[i].files;
        types[i].loaded = made[i].loaded;
        std::snprintf(types[i].display_name, sizeof types[i].display_name, "%s", made[i].name);
    }
    DriverTypeRecord* saved = core::g_installed_drivers;
    const int32_t saved_count = core::g_installed_driver_count;
    core::g_installed_drivers = types;
    core::g_installed_driver_count = 3;
    {
        CDriverListDialog dialog;
        auto* list = ui::find_control<QTreeWidget>(&dialog, 1077);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Frei");
        EXPECT_EQ(list->topLevelItem(0)->text(1), "  5.00. 0");
        EXPECT_EQ(list->topLevelItem(1)->text(0), "Neu");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "  2.01. 0");
        EXPECT_TRUE(ui::find_control<QPushButton>(&dialog, 1)->isEnabled());
        ui::set_dialog_script([&](QDialog& d) {
            list->itemDoubleClicked(list->topLevelItem(1), 0);
            return d.result();
        });
        EXPECT_EQ(dialog.DoModal(), ui::kIdOk);
        EXPECT_EQ(dialog.GetSelectedType(), 2);
    }
    types[1].loaded = 2;
    types[2].loaded = 1;
    {
        CDriverListDialog dialog;
        EXPECT_EQ(ui::find_control<QTreeWidget>(&dialog, 1077)->topLevelItemCount(), 0);
        EXPECT_FALSE(ui::find_control<QPushButton>(&dialog, 1)->isEnabled());
    }
    core::g_installed_drivers = saved;
    core::g_installed_driver_count = saved_count;
}

// A driver type with its first file and N-1 further instance files
// installed: as long as the list of installed drivers offers it, an
// instance of it loads without a word, and it is offered no more once the
// instances it can have are loaded.
TEST_F(DriverDialogsTest, TypeIsOfferedExactlyAsOftenAsAnInstanceLoads) {
    for (int installed : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << installed << " instance files installed");
        for (int i = 2; i <= SOFTDRV_MAX_INSTANCES + 1; ++i)
            fs::remove(dir_ / ("fixdrv_" + std::to_string(i) + ".so"));
        for (int i = 2; i <= installed; ++i) fs::copy_file(FIXDRV_PATH, dir_ / ("fixdrv_" + std::to_string(i) + ".so"));
        ASSERT_EQ(core::discover_installed_drivers(nullptr, dir_.string() + "/"), 1);

        ScriptedUser user;  // answers no box: a refused load would show one
        DriverLoader loader;
        int offered = 0, loaded = 0;
        for (;;) {
            CDriverListDialog chooser;
            auto* list = ui::find_control<QTreeWidget>(&chooser, 1077);
            if (list->topLevelItemCount() == 0) break;
            ++offered;
            const int type = list->topLevelItem(0)->data(0, Qt::UserRole).toInt();
            if (!loader.Load(type).slot) break;
            ++loaded;
            ASSERT_LE(offered, 2 * SOFTDRV_MAX_INSTANCES) << "offered without end";
        }
        EXPECT_EQ(offered, loaded) << "offered once more than an instance loads";
        EXPECT_EQ(loaded, SOFTDRV_MAX_INSTANCES);
        EXPECT_EQ(driver_codes_of(user.Seen()), std::vector<unsigned>{});
        core::g_quellix_api.unload_all_softdriver(core::g_installed_driver_total, core::g_installed_drivers);
    }
}

// A driver recording inside the PLC beside another is refused on Next, Back
// and OK; alone it passes; with none, the page asks for one.
TEST_F(DriverDialogsTest, ModeRuleAndNoDriverRefuseLeavingPageAndDialog) {
    CAdress sheet(32);
    auto* page = new CAdrDriver50;
    sheet.AddPage(page);
    sheet.SetWizardMode();
    {
        ScriptedUser user;
        user.Answer(1);
        user.Answer(1);
        EXPECT_EQ(page->OnWizardNext(), -1);
        EXPECT_EQ(page->OnWizardBack(), -1);
        EXPECT_EQ(driver_codes_of(user.Seen()), (std::vector<unsigned>{kMsgNoDriver, kMsgNoDriver}));
    }
    DriverLoader loader;
    SoftDriverSlot* plc = LoadFixture(loader);
    SoftDriverSlot* other = LoadFixture(loader);
    ASSERT_TRUE(plc && other);
    SetCycleStatus(plc, 240);
    {
        ScriptedUser user;
        for (int i = 0; i < 3; ++i) user.Answer(1);
        EXPECT_EQ(page->OnWizardNext(), -1);
        EXPECT_EQ(page->OnWizardBack(), -1);
        CDriverDialog dialog;
        ui::set_dialog_script([&](QDialog& d) {
            ui::find_control<QPushButton>(&d, ui::kIdOk)->click();
            return d.result();
        });
        EXPECT_NE(dialog.DoModal(), ui::kIdOk);
        EXPECT_EQ(driver_codes_of(user.Seen()), (std::vector<unsigned>(3, kMsgDriverModes)));
        EXPECT_FALSE(registry().get(core::kDriverKey, "Driversize"));  // nothing written
    }
    loader.Remove(other);
    {
        ScriptedUser user;
        core::free_driver_states();
        EXPECT_EQ(page->OnWizardBack(), 0);
        plc->signal_count = 7;
        plc->scan_list_changed = 1;
        EXPECT_EQ(page->OnWizardNext(), 0);
        EXPECT_TRUE(user.Seen().empty());
        ASSERT_EQ(core::saved_driver_states().size(), 1u);
        EXPECT_EQ(core::saved_driver_states()[0].signal_count, 7);
        EXPECT_EQ(core::saved_driver_states()[0].changed, 1);
    }
}

// OK stores "Driversize", "Driver" and the symbol paths so that they read
// back byte for byte; without drivers only "Driversize" 0 is written.
TEST_F(DriverDialogsTest, OkStoresTheDriversInTheRegistry) {
    registry().set_binary(core::kDriverKey, "Driver", "kept", 4);
    registry().set_string(core::kDriverSymbolsKey, "symbolpath42421", "/old/gone.seq");
    auto press_ok = [](QDialog& d) {
        ui::find_control<QPushButton>(&d, ui::kIdOk)->click();
        return d.result();
    };
    {
        CDriverDialog dialog;
        EXPECT_EQ(ui::find_control<QTreeWidget>(&dialog, 1069)->topLevelItemCount(), 0);
        EXPECT_FALSE(ui::find_control<QPushButton>(&dialog, 1071)->isEnabled());
        EXPECT_FALSE(ui::find_control<QPushButton>(&dialog, 1016)->isEnabled());
        ui::set_dialog_script(press_ok);
        EXPECT_EQ(dialog.DoModal(), ui::kIdOk);
    }
    EXPECT_EQ(registry().get_dword(core::kDriverKey, "Driversize"), 0u);
    EXPECT_EQ(registry().get_binary(core::kDriverKey, "Driver"), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
    EXPECT_EQ(registry().get_string(core::kDriverSymbolsKey, "symbolpath42421"), "/old/gone.seq");

    DriverLoader loader;
    SoftDriverSlot* first = LoadFixture(loader);
    SoftDriverSlot* second = LoadFixture(loader);
    ASSERT_TRUE(first && second);
    core::copy_text_field(first->symbol_file_path, SOFTDRV_PATH_SIZE, "/symbole/anlage ä.seq");
    uint32_t length = 0;
    uint8_t* block = core::collect_driver_configuration(&length);
    const std::vector<uint8_t> expected(block, block + length);
    core::runtime_free(block);
    {
        CDriverDialog dialog;
        EXPECT_EQ(ui::find_control<QTreeWidget>(&dialog, 1069)->topLevelItemCount(), 2);
        dialog.show();
        QApplication::processEvents();
        ui::test::save_screen(&dialog, "driver_dialog_148");
        ui::set_dialog_script(press_ok);
        EXPECT_EQ(dialog.DoModal(), ui::kIdOk);
    }
    registry().reload();
    EXPECT_EQ(registry().get_dword(core::kDriverKey, "Driversize"), uint32_t(expected.size()));
    EXPECT_EQ(registry().get_binary(core::kDriverKey, "Driver"), expected);
    EXPECT_EQ(registry().value_names(core::kDriverSymbolsKey), (std::vector<std::string>{"symbolpath42420"}));
    EXPECT_EQ(registry().get_string(core::kDriverSymbolsKey, "symbolpath42420"), "/symbole/anlage ä.seq");

    // What was stored brings the same drivers back.
    core::g_quellix_api.unload_all_softdriver(core::g_installed_driver_total, core::g_installed_drivers);
    EXPECT_EQ(core::load_driver_registry_settings(registry()), 0);
    const auto back = loaded_drivers();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_STREQ(back[0]->symbol_file_path, "/symbole/anlage ä.seq");
}

// A store that cannot be saved is reported as such.
TEST_F(DriverDialogsTest, UnwritableRegistryIsReported) {
    // The store's replacement file cannot be made: a folder holds its name.
    std::filesystem::create_directories(dir_ / ("unwritable.new." + std::to_string(::getpid())) / "kept");
    platform::Registry unwritable((dir_ / "unwritable").string());
    EXPECT_FALSE(core::store_driver_registry_settings(unwritable));  // also "Driversize" 0 alone
    DriverLoader loader;
    ASSERT_NE(LoadFixture(loader), nullptr);
    EXPECT_FALSE(core::store_driver_registry_settings(unwritable));
}

// Load and remove in the symbol-file dialog, then Cancel: the old path and
// the table read from it come back; a file that no longer reads leaves no
// table.
TEST_F(DriverDialogsTest, SymbolFileCancelRestoresPathAndTable) {
    std::ofstream(Path("old.seq")) << "E 1.0;Motor_An;Motor an\n";
    std::ofstream(Path("new.seq")) << "E 1.0;Pumpe;neu\nE 1.1;Ventil;neu\n";
    DriverLoader loader;
    SoftDriverSlot* driver = LoadFixture(loader);
    ASSERT_NE(driver, nullptr);
    core::copy_text_field(driver->symbol_file_path, SOFTDRV_PATH_SIZE, Path("old.seq"));
    reread_symbol_table(driver);
    auto symbol_of = [&](const char* address) {
        char out[150] = {};
        return core::CProjectConfig::LookupSymbolOfAddress(out, address, driver) ? std::string(out) : "-";
    };
    ASSERT_EQ(symbol_of("E 1.0"), "Motor_An");

    for (bool old_still_reads : {true, false}) {
        SCOPED_TRACE(old_still_reads ? "old file reads" : "old file gone");
        CSymbolFileDialog dialog;
        auto* list = ui::find_control<QTreeWidget>(&dialog, 1041);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), symbol_path_display(Path("old.seq")));
        setenv("KORVEX_FIXDRV_PICK", Path("new.seq").c_str(), 1);
        ui::set_dialog_script([&](QDialog& d) {
            ui::find_control<QPushButton>(&d, 1071)->click();
            EXPECT_STREQ(driver->symbol_file_path, Path("new.seq").c_str());
            EXPECT_EQ(symbol_of("E 1.1"), "Ventil");
            if (!old_still_reads) fs::remove(Path("old.seq"));
            ui::find_control<QPushButton>(&d, ui::kIdCancel)->click();
            return d.result();
        });
        EXPECT_EQ(dialog.DoModal(), ui::kIdCancel);
        EXPECT_TRUE(dialog.Changed());
        EXPECT_STREQ(driver->symbol_file_path, Path("old.seq").c_str());
        EXPECT_EQ(symbol_of("E 1.0"), old_still_reads ? "Motor_An" : "-");
        EXPECT_EQ(symbol_of("E 1.1"), "-");
    }
    EXPECT_FALSE(registry().key_exists(core::kDriverSymbolsKey));
}

TEST_F(DriverDialogsTest, SymbolFileRemoveAndOk) {
    std::ofstream(Path("a.seq")) << "E 1.0;Motor_An;\n";
    DriverLoader loader;
    SoftDriverSlot* with_table = LoadFixture(loader);
    SoftDriverSlot* path_only = LoadFixture(loader);
    ASSERT_TRUE(with_table && path_only);
    core::copy_text_field(with_table->symbol_file_path, SOFTDRV_PATH_SIZE, Path("a.seq"));
    reread_symbol_table(with_table);
    core::copy_text_field(path_only->symbol_file_path, SOFTDRV_PATH_SIZE, Path("unreadable.seq"));
    reread_symbol_table(path_only);
    ASSERT_NE(with_table->symbol_table, nullptr);
    ASSERT_EQ(path_only->symbol_table, nullptr);

    // Removing a path without a table changes nothing the project holds.
    CSymbolFileDialog dialog;
    auto* list = ui::find_control<QTreeWidget>(&dialog, 1041);
    auto* remove = ui::find_control<QPushButton>(&dialog, 1126);
    ui::set_dialog_script([&](QDialog& d) {
        list->setCurrentItem(list->topLevelItem(1));
        remove->click();
        EXPECT_FALSE(dialog.Changed());
        EXPECT_TRUE(remove->isEnabled());
        list->setCurrentItem(list->topLevelItem(0));
        remove->click();
        EXPECT_TRUE(dialog.Changed());
        EXPECT_FALSE(remove->isEnabled());
        ui::find_control<QPushButton>(&d, ui::kIdOk)->click();
        return d.result();
    });
    core::g_project_modified = 0;
    EXPECT_EQ(dialog.DoModal(), ui::kIdOk);
    EXPECT_EQ(with_table->symbol_table, nullptr);
    EXPECT_EQ(core::g_project_modified, 1);
    EXPECT_TRUE(registry().value_names(core::kDriverSymbolsKey).empty());
}

// Two drivers with signals in two address sets: removing one leaves no
// record naming it, in the live record (dialog) and in the working copy
// (wizard page), each after the user agreed.
TEST_F(DriverDialogsTest, RemovedDriverIsNamedByNoRecord) {
    for (bool wizard : {false, true}) {
        SCOPED_TRACE(wizard ? "wizard page" : "driver dialog");
        DriverLoader loader;
        SoftDriverSlot* keep = LoadFixture(loader);
        SoftDriverSlot* gone = LoadFixture(loader);
        ASSERT_TRUE(keep && gone);
        core::ProjectConfigRecord& live = *config_->live();
        live.address_set_count = 2;
        AddSignal(0, gone, {0, 1}, 0);
        AddSignal(1, keep, {0}, 0);
        AddSignal(2, gone, {1}, 1);
        AddSignal(3, keep, {1}, 1);
        live.address_sets[0].flags = core::AddressSet::kActive;

        live.online_set_count = 2;
        ScriptedUser user;
        if (!wizard) user.Answer(6);  // remove the driver?
        user.Answer(1);               // its signals go
        core::ProjectConfigRecord* record = &live;
        if (wizard) {
            config_->BeginEdit();
            record = config_->working();
            CAdrDriver50 page;
            ui::find_control<QTreeWidget>(&page, 1069)->setCurrentItem(
                ui::find_control<QTreeWidget>(&page, 1069)->topLevelItem(1));
            page.OnRemove();
            EXPECT_EQ(driver_codes_of(user.Seen()), std::vector<unsigned>{kMsgRemoveDriverSignals});
        } else {
            CDriverDialog dialog;
            auto* list = ui::find_control<QTreeWidget>(&dialog, 1069);
            list->setCurrentItem(list->topLevelItem(1));
            dialog.RemoveSelected();
            EXPECT_EQ(driver_codes_of(user.Seen()), (std::vector<unsigned>{kMsgRemoveDriver, kMsgRemoveDriverSignals}));
        }
        EXPECT_EQ(loaded_drivers(), std::vector<SoftDriverSlot*>{keep});
        for (const AddressRecord& rec : record->address_records) EXPECT_NE(rec.driver, gone);
        for (const core::AddressSet& set : record->address_sets)
            for (const AddressRecord* m : set.members) EXPECT_EQ(m->driver, keep);
        EXPECT_EQ(record->signal_count, 2);
        EXPECT_EQ(record->address_sets[0].member_count, 1);
        EXPECT_EQ(record->address_sets[1].member_count, 1);
        EXPECT_EQ(record->online_sets[0].member_count, 1);
        EXPECT_EQ(record->online_sets[1].member_count, 1);
        EXPECT_EQ(record->address_records[1].positions[0], 1);  // closed up behind the removed one
        if (wizard) config_->EndEdit(false);
        core::g_quellix_api.unload_all_softdriver(core::g_installed_driver_total, core::g_installed_drivers);
        config_ = std::make_unique<core::CProjectConfig>();
        core::g_project_config = config_.get();
    }
}

// Settings with a new symbol-file path re-reads the table; the same path
// does not; the page shows the driver's description.
TEST_F(DriverDialogsTest, PageSettingsReloadsAChangedSymbolFile) {
    std::ofstream(Path("s.seq")) << "E 2.0;Tor_Auf;\n";
    DriverLoader loader;
    SoftDriverSlot* driver = LoadFixture(loader);
    ASSERT_NE(driver, nullptr);
    CAdrDriver50 page;
    EXPECT_EQ(ui::find_control<QLabel>(&page, 1098)->text(), "fixture");
    page.resize(700, 460);
    page.show();
    QApplication::processEvents();
    ui::test::save_screen(&page, "driver_page_293");
    setenv("KORVEX_FIXDRV_SETUP", "0", 1);
    setenv("KORVEX_FIXDRV_SETUP_PATH", Path("s.seq").c_str(), 1);
    Calls();
    page.OnSettings();
    EXPECT_STREQ(driver->symbol_file_path, Path("s.seq").c_str());
    ASSERT_NE(driver->symbol_table, nullptr);
    page.OnSettings();
    const auto calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "translate_symbol_file"), 1);
    EXPECT_STREQ(driver->name, "Fixture driver - ");
}

}  // namespace

namespace {

class XvfbDriverDialog : public DriverDialogsTest {};

// A right click on a row of the shown list, then a click on the item of the
// menu that shows whose text (without '&') is `item`; the texts the menu
// offered, separators as "-".
QStringList right_click_row_and_choose(QTreeWidget* list, int row, const QString& item) {
    QStringList offered;
    const auto user = ui::test::play_next_popup([&](QMenu* menu) {
        ui::test::save_screen(menu, "driver_dialog_list_menu");
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            const QString text = a->isSeparator() ? QStringLiteral("-") : QString(a->text()).remove(QLatin1Char('&'));
            offered << text;
            if (text == item) chosen = a;
        }
        if (chosen) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    });
    QWidget* window = list->window();
    const QPoint at = list->viewport()->mapTo(window, list->visualItemRect(list->topLevelItem(row)).center());
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    // The menu may show after the click returns: wait until it was played.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !user->isActive(); }, 10000));
    return offered;
}

// The list's context menu over a driver's row: "Eigenschaften" opens that
// driver's own settings, as the button does, and "Entfernen" removes that
// driver after the question, as the button does.
TEST_F(XvfbDriverDialog, ListContextMenuOpensPropertiesAndRemovesTheRowsDriver) {
    if (!qEnvironmentVariableIsSet("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    DriverLoader loader;
    SoftDriverSlot* first = LoadFixture(loader);
    SoftDriverSlot* second = LoadFixture(loader);
    ASSERT_TRUE(first && second);
    setenv("KORVEX_FIXDRV_SETUP", "0", 1);
    setenv("KORVEX_FIXDRV_SETUP_PATH", Path("anlage.seq").c_str(), 1);
    const QStringList menu{QStringLiteral("Entfernen"), QStringLiteral("Eigenschaften"), QStringLiteral("-"),
                           QStringLiteral("Direkthilfe")};

    CDriverDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = ui::find_control<QTreeWidget>(&dialog, 1069);
    ASSERT_EQ(list->topLevelItemCount(), 2);

    Calls();
    EXPECT_EQ(right_click_row_and_choose(list, 1, QStringLiteral("Eigenschaften")), menu);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"setup_win", "translate_symbol_file"}));
    EXPECT_STREQ(second->symbol_file_path, Path("anlage.seq").c_str()) << "not the clicked row's driver";
    EXPECT_STREQ(first->symbol_file_path, "");

    ScriptedUser user;
    user.Answer(6);  // remove the driver?
    EXPECT_EQ(right_click_row_and_choose(list, 1, QStringLiteral("Entfernen")), menu);
    EXPECT_EQ(driver_codes_of(user.Seen()), std::vector<unsigned>{kMsgRemoveDriver});
    EXPECT_EQ(loaded_drivers(), std::vector<SoftDriverSlot*>{first});
    EXPECT_EQ(list->topLevelItemCount(), 1);
    ui::test::save_screen(&dialog, "driver_dialog_after_context_menu");
    dialog.close();
}

}  // namespace
