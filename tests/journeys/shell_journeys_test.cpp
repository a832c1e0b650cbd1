// Journeys of the shell: the recent-file menus, the command line, the
// settings store.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <cstdio>
#include <functional>

#include "core/acquisition/driver_types.h"
#include "core/acquisition/runtime_api.h"
#include "core/config/program_settings.h"
#include "korvex/abi.h"
#include "s7/s7_settings.h"
#include "journey.h"
#include "platform/registry.h"
#include "shell/korvex_app.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "signal_file_maker.h"

namespace fs = std::filesystem;

namespace journey {
namespace {

// The titles of the signal windows shown.
std::vector<QString> window_titles(CMainFrame* frame) {
    std::vector<QString> titles;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
        if (w->isVisible()) titles.push_back(w->windowTitle());
    return titles;
}

std::string titles_text(CMainFrame* frame) {
    std::string out;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
        out += "[" + w->windowTitle().toStdString() + (w->isVisible() ? "" : " hidden") + "] ";
    return out;
}

bool shows_file(CMainFrame* frame, const QString& name) {
    for (const QString& t : window_titles(frame))
        if (t.contains(name)) return true;
    return false;
}

// Four signal files opened (the open command with the name given, as the
// command line gives it) and closed in turn: "Signaldatei" lists them, the
// last opened first, and picking the third opens that file again.
TEST_F(Journey, RecentSignalFilesAreListedAndReopened) {
    ASSERT_TRUE(Start());
    std::vector<std::string> files;
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "anlage_" + std::to_string(i) + ".sps";
        files.push_back(shell_test::write_sets_file((Projects() / name).string(), 1, 1));
        ASSERT_FALSE(files.back().empty());
    }
    for (const std::string& file : files) {
        const QString name = QString::fromStdString(fs::path(file).filename().string());
        g_signal_file_to_open = file;
        g_open_request = 1;
        ClickMenu("Signaldatei", 32772);
        ASSERT_TRUE(wait_for([&] { return shows_file(Frame(), name); }))
            << file << " shown: " << titles_text(Frame());
        ClickMenu("Signaldatei", 32806);
        ASSERT_TRUE(wait_for([&] { return window_titles(Frame()).empty(); })) << file;
    }

    QMenu* popup = MenuBarPopup("Signaldatei");
    ASSERT_NE(popup, nullptr);
    QMenuBar* bar = Frame()->menuBar();
    click_at(bar, bar->actionGeometry(popup->menuAction()).center());
    ASSERT_TRUE(wait_for([&] { return popup->isVisible(); }));
    std::vector<std::string> listed;
    QAction* third = nullptr;
    for (QAction* a : popup->actions()) {
        const uint id = a->data().toUInt();
        if (a->menu() || id < 57616 || id > 57623) continue;
        listed.push_back(a->text().toStdString());
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        if (id == 57618) third = a;
    }
    SaveScreen("recent_files_menu");
    // Shown relative to the current folder (the journey's home).
    EXPECT_EQ(listed, (std::vector<std::string>{"&1 projects/anlage_4.sps", "&2 projects/anlage_3.sps",
                                            "&3 projects/anlage_2.sps", "&4 projects/anlage_1.sps"}));
    ASSERT_NE(third, nullptr);
    click_at(popup, popup->actionGeometry(third).center());
    EXPECT_TRUE(wait_for([&] { return shows_file(Frame(), "anlage_2.sps"); })) << titles_text(Frame());
    SaveScreen("journey_recent_picked");
    EXPECT_EQ(window_titles(Frame()).size(), 1u);

    // The files deleted, each chosen entry says that its file does not open
    // and leaves the list; the empty list shows its placeholder alone,
    // disabled.
    ClickMenu("Signaldatei", 32806);
    ASSERT_TRUE(wait_for([&] { return window_titles(Frame()).empty(); }));
    for (const std::string& file : files) fs::remove(file);
    QStringList told;
    for (int i = 0; i < 4; ++i) {
        modal.Then([&](QWidget* box) { told << confirm_message(box); });
        ClickMenu("Signaldatei", 57616);
        ASSERT_TRUE(modal.Done()) << "nothing was said";
    }
    for (const std::string& file : files)
        EXPECT_EQ(told.filter(QString::fromStdString(file)).size(), 1) << file << " in " << told.join(" | ").toStdString();
    click_at(bar, bar->actionGeometry(popup->menuAction()).center());
    ASSERT_TRUE(wait_for([&] { return popup->isVisible(); }));
    listed.clear();
    for (QAction* a : popup->actions()) {
        const uint id = a->data().toUInt();
        if (a->menu() || id < 57616 || id > 57623) continue;
        listed.push_back(a->text().toStdString());
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
    EXPECT_EQ(listed, std::vector<std::string>{"Letzte Signaldatei"});
    popup->close();
    EXPECT_EQ(Exit(), 0);
}

// Reads a message box's text, keeps its screen and presses its OK.
void read_and_confirm(QWidget* box, QString& told, const std::function<void()>& save_screen) {
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) told = label->text();
    save_screen();
    QAbstractButton* ok = button(box, "OK");
    ASSERT_NE(ok, nullptr);
    click(ok);
}

// The stored signal folder is another one, which the start-up enters before
// it opens the named file.
void store_signal_folder(const fs::path& home, const fs::path& folder) {
    platform::Registry store((home / "registry").string());
    ASSERT_TRUE(store.set_string(korvex::core::kSettingsKey, "SignalfilePath", folder.string()));
}

// A recording torn before its first record, as a kill leaves it: the file
// with its head and the reserve file beside it.
void write_torn_empty_recording(const std::string& path) {
    using namespace korvex::core;
    SignalFileWriterHooks h;
    h.signal_file_path = [path] { return path; };
    h.reserve_size = [] { return int64_t(1) << 20; };
    h.active_channels = [] { return std::vector<int>{shell_test::kMakerChannel}; };
    h.cycle_status = [](int) { return 255; };
    h.local_date = [] { return SignalFileDate{0, 0, 0, 10, 4, 5, 2025}; };
    h.config_chunk = [] { return serialize_live_configuration(-1); };
    SignalFileWriter w(h);
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
}

// Opening a file that shows nothing says why: a torn recording with nothing
// in it is removed, and says so; a sound file whose online set holds no
// signal says that there is nothing to show, instead of an empty frame.
TEST_F(Journey, OpeningAFileThatShowsNothingSaysWhy) {
    ASSERT_TRUE(Start());
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        QString said;
        bool kept;
    } rows[] = {
        {"torn.sps", [](const std::string& p) { write_torn_empty_recording(p); }, QStringLiteral("wurde entfernt"), false},
        {"no_signal.sps", [](const std::string& p) { ASSERT_FALSE(shell_test::write_sets_file(p, 1, 0).empty()); },
         QStringLiteral("kein Signal"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (Projects() / row.name).string();
        row.make(path);
        ASSERT_FALSE(HasFatalFailure());
        QString told;
        modal.Then([&](QWidget* box) {
            read_and_confirm(box, told, [&] { SaveScreen(std::string("journey_open_shows_nothing_") + row.name); });
        });
        // As from the recent list: the file is opened by its name.
        g_signal_file_to_open = path;
        g_open_request = 1;
        ClickMenu("Signaldatei", 32772);
        ASSERT_TRUE(wait_for([&] { return modal.Done(); }, 10000)) << "nothing was said";
        EXPECT_TRUE(told.contains(QString::fromStdString(row.name))) << told.toStdString();
        EXPECT_TRUE(told.contains(row.said)) << told.toStdString();
        EXPECT_EQ(fs::exists(path), row.kept);
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
    EXPECT_EQ(Exit(), 0);
}

// A file named on the command line that is no signal file is refused as
// the open command refuses it: with its message, the program goes on.
TEST_F(Journey, CommandLineDamagedFileIsRefusedWithItsMessage) {
    ASSERT_TRUE(write_file(Home() / "data" / "broken.sps", "not a recording, cut off in the middle of"));
    store_signal_folder(Home(), Projects());
    QString told;
    modal.Then([&](QWidget* box) { read_and_confirm(box, told, [&] { SaveScreen("journey_command_line_damaged"); }); });
    ASSERT_TRUE(Start({"data/broken.sps"}));
    ASSERT_TRUE(wait_for([&] { return modal.Done(); })) << "no message";
    EXPECT_TRUE(told.contains("broken.sps")) << told.toStdString();
    EXPECT_TRUE(window_titles(Frame()).empty());
    EXPECT_EQ(Exit(), 0);
    // Made damaged on purpose: the check of the recordings the suite leaves
    // behind is not to count it.
    fs::remove(Home() / "data" / "broken.sps");
}

// A recording made with a driver this installation lacks, in data/ of the
// home, which the program is to show when named on the command line.
std::string write_missing_driver_file(const fs::path& home) {
    fs::create_directories(home / "data");
    const shell_test::RecordedDriver missing{"Fremdtreiber", 4711, 3};
    return shell_test::write_sets_file((home / "data" / "fremd.sps").string(), 1, 3, 50, &missing);
}

// Named on the command line: the placeholder driver stands in for the
// missing one and the recording is shown with its signals.
TEST_F(Journey, CommandLineRecordingOfAMissingDriverIsShown) {
    ASSERT_FALSE(write_missing_driver_file(Home()).empty());
    store_signal_folder(Home(), Projects());
    ASSERT_TRUE(Start({"data/fremd.sps"}));
    ASSERT_TRUE(wait_for([&] { return shows_file(Frame(), "fremd.sps"); })) << titles_text(Frame());
    SaveScreen("journey_command_line_missing_driver");
    // Its three signals are listed, each with its symbol above its address.
    ASSERT_EQ(SignalWindows().size(), 1u);
    EXPECT_EQ(read_window(SignalWindows().front()).names.size(), 2u * 3u);
    EXPECT_EQ(Exit(), 0);
}

// An analogue search in such a recording compares its stored values: a
// value the first signal reaches is found at its time, one it never
// reaches is told as not found, never as a value no driver can read.
class MissingDriverSearch : public Journey {
protected:
    // `unreadable`: what the search says of a value text that is no number.
    void SearchIn(QMdiSubWindow* window, const char* road, const QString& unreadable) {
        constexpr int kCursorField = 1050, kOperator = 1215, kValue = 1050, kForward = 1054, kSearch = 1, kClose = 2;
        auto* cursor = qobject_cast<QLineEdit*>(control(window, kCursorField));
        ASSERT_NE(cursor, nullptr);
        // The fixture's first signal holds v at 10 ms + v * 10 ms from the
        // file's start at 10:00, v = 0 .. 49.
        const int64_t file_start_ms = clock_ms(QStringLiteral("10:00:00,000"));
        const QString not_found = QStringLiteral("keine Stelle gefunden");
        const struct {
            const char* value;
            int op;          // index of "=", ">", "<", "<>"
            int found;       // the first v that holds; -1: none
            QString says;    // when none
        } cases[] = {{"30", 0, 30, {}}, {"44,0", 1, 45, {}}, {"99999", 1, -1, not_found}, {"abc", 0, -1, unreadable}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(road) + ": " + c.value);
            const WindowPicture picture = read_window(window);
            click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
            press_key(Qt::Key_Home);
            const int64_t start_ms = clock_ms(cursor->text());
            QString said;
            modal.Then([&](QWidget* dialog) {
                choose(qobject_cast<QComboBox*>(control(dialog, kOperator)), c.op);
                type_over(control(dialog, kValue), QString::fromLatin1(c.value));
                check(button_by_id(dialog, kForward));
                modal.Then([&](QWidget* box) { said = confirm_message(box); });
                click(button_by_id(dialog, kSearch));
                SaveScreen(std::string("journey_missing_driver_analogue_search_") + road + "_" + c.value);
                click(button_by_id(dialog, kClose));
            });
            ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, 32854);
            modal.Clear();
            if (c.found >= 0) {
                EXPECT_TRUE(said.isEmpty()) << said.toStdString();
                EXPECT_EQ(clock_ms(cursor->text()), file_start_ms + 10 * (c.found + 1)) << cursor->text().toStdString();
            } else {
                EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
                EXPECT_FALSE(said.contains(QStringLiteral("Treiber  "))) << "a driver without a name: " << said.toStdString();
                EXPECT_EQ(clock_ms(cursor->text()), start_ms);
            }
        }
    }
};

TEST_F(MissingDriverSearch, AnalogueSearchInARecordingOfAMissingDriverComparesItsValues) {
    const std::string path = write_missing_driver_file(Home());
    ASSERT_FALSE(path.empty());
    store_signal_folder(Home(), Projects());
    ASSERT_TRUE(Start());
    // A project recorded with the installed drivers, then the file beside it.
    ASSERT_FALSE(MakeRecording(1).empty());
    OpenSignalFile(path);
    QMdiSubWindow* shown = nullptr;
    wait_for([&] {
        for (QMdiSubWindow* w : SignalWindows())
            if (w->windowTitle().contains(QStringLiteral("fremd.sps"))) shown = w;
        return shown != nullptr;
    });
    ASSERT_NE(shown, nullptr) << titles_text(Frame());
    SearchIn(shown, "beside_a_project", QStringLiteral("Treiber *Fremdtreiber nicht gelesen"));
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// With nothing else open: a recording of a driver this installation lacks,
// named on the command line, then one whose signals name no driver at all
// (its driver block lists none), opened from the open dialog.
TEST_F(MissingDriverSearch, AnalogueSearchInRecordingsWhoseDriverIsAbsent) {
    const struct {
        const char* name;
        bool with_driver;
    } files[] = {{"fremd.sps", true}, {"ohne.sps", false}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        if (file.with_driver)
            ASSERT_FALSE(write_missing_driver_file(Home()).empty());
        else
            ASSERT_FALSE(shell_test::write_sets_file((Home() / "data" / file.name).string(), 1, 3, 50).empty());
    }
    store_signal_folder(Home(), Projects());
    ASSERT_TRUE(Start({"data/fremd.sps"}));
    ASSERT_TRUE(wait_for([&] { return shows_file(Frame(), "fremd.sps"); })) << titles_text(Frame());
    ASSERT_EQ(SignalWindows().size(), 1u);
    SearchIn(SignalWindows().front(), "missing_driver", QStringLiteral("Treiber *Fremdtreiber nicht gelesen"));
    ASSERT_FALSE(HasFatalFailure());
    ClickMenu(QStringLiteral("Signaldatei"), 32806);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().empty(); }, 5000)) << titles_text(Frame());
    OpenSignalFile((Home() / "data" / "ohne.sps").string());
    ASSERT_TRUE(wait_for([&] { return shows_file(Frame(), "ohne.sps"); })) << titles_text(Frame());
    ASSERT_EQ(SignalWindows().size(), 1u);
    SearchIn(SignalWindows().front(), "no_driver",
             QStringLiteral("Der Wert kann im Format dieses Signals nicht gelesen werden"));
    EXPECT_EQ(Exit(), 0);
}

// The same where the user's driver folder holds the installed drivers but
// no placeholder: nothing can stand in, and the user is told which file
// could not be shown and why.
TEST_F(Journey, CommandLineRecordingOfAMissingDriverWithoutPlaceholderSaysWhy) {
    ASSERT_FALSE(write_missing_driver_file(Home()).empty());
    store_signal_folder(Home(), Projects());
    const fs::path installed = fs::read_symlink("/proc/self/exe").parent_path() / "driver";
    const fs::path drivers = Home() / "treiber";
    fs::create_directories(drivers);
    for (const auto& e : fs::directory_iterator(installed))
        if (e.path().filename().string().rfind("nulvane", 0) != 0) fs::create_symlink(e.path(), drivers / e.path().filename());
    {
        platform::Registry store((Home() / "registry").string());
        ASSERT_TRUE(store.set_string(korvex::core::kSettingsKey, "DriverPath", drivers.string() + "/"));
    }
    QString told;
    modal.Then([&](QWidget* box) { read_and_confirm(box, told, [&] { SaveScreen("journey_missing_driver_told"); }); });
    ASSERT_TRUE(Start({"data/fremd.sps"}));
    EXPECT_TRUE(wait_for([&] { return modal.Done(); })) << "nothing was said";
    EXPECT_TRUE(told.contains("fremd.sps")) << told.toStdString();
    EXPECT_TRUE(told.contains("Fremdtreiber")) << told.toStdString();
    EXPECT_TRUE(window_titles(Frame()).empty()) << titles_text(Frame());
    EXPECT_EQ(Exit(), 0);
}

void write_store(const fs::path& home, const std::string& text) { ASSERT_TRUE(write_file(home / "registry", text)); }

// A store saved by an editor with CR LF line ends and a byte-order mark is
// read: the English stored in it is the language the program starts in.
TEST_F(Journey, SettingsStoreWithWindowsLineEndsIsRead) {
    write_store(Home(), "\xEF\xBB\xBFKORVEX-REGISTRY 1\r\n"
                        "[Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Settings]\r\n"
                        "Language=dword:00000001\r\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(MenuBarTitles().front().toStdString(), "Project");
    EXPECT_EQ(Exit("Project"), 0);
    platform::Registry stored((Home() / "registry").string());
    EXPECT_EQ(stored.get_dword(korvex::core::kSettingsKey, "Language"), 1u) << "kept through the program's writes";
}

// A store that cannot be read is kept beside it and the user is told
// before the program writes a fresh one.
TEST_F(Journey, UnreadableSettingsStoreIsKeptAndTold) {
    const std::string foreign = "<?xml version=\"1.0\"?>\n<settings language=\"1\"/>\n";
    write_store(Home(), foreign);
    QString told;
    modal.Then(
        [&](QWidget* box) { read_and_confirm(box, told, [&] { SaveScreen("journey_settings_store_unreadable"); }); });
    ASSERT_TRUE(Start());
    EXPECT_TRUE(modal.Done()) << "nothing was said";
    const fs::path copy = Home() / "registry.unreadable";
    EXPECT_TRUE(told.contains(QString::fromStdString(copy.string()))) << told.toStdString();
    EXPECT_EQ(Exit(), 0);
    std::FILE* f = std::fopen(copy.c_str(), "rb");
    ASSERT_NE(f, nullptr) << "no copy";
    char buf[256] = {};
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), foreign);
}

// A settings store that cannot be written (its path runs through a file,
// as a store named under a file by mistake does): the user is told once,
// while the program runs, and the end goes on without a box of it.
TEST_F(Journey, UnwritableSettingsStoreIsToldOnceAndNeverHoldsTheEnd) {
    ASSERT_TRUE(write_file(Home() / "a-file", "not a folder"));
    const fs::path store = Home() / "a-file" / "registry";
    setenv("KORVEX_REGISTRY", store.c_str(), 1);
    QString told;
    modal.Then(
        [&](QWidget* box) { read_and_confirm(box, told, [&] { SaveScreen("journey_settings_store_not_written"); }); });
    ASSERT_TRUE(Start());
    EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 20000)) << "nothing was said";
    EXPECT_TRUE(told.contains(QString::fromStdString(store.string()))) << told.toStdString();
    // The settings written at the end say nothing more.
    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(modal.Seen().size(), 1u);
}

// The S7 driver as the program loads it, recording inside the PLC: when its
// connection goes, the bottom layer's notice of what it changes in the PLC
// reaches the user as a box on the program's screen, not standard error.
TEST_F(Journey, BottomLayerNoticeOfThePlcChangeShowsAsABox) {
    ASSERT_TRUE(Start());
    DriverTypeRecord* s7 = nullptr;
    for (int i = 0; i < korvex::core::g_installed_driver_count; ++i)
        if (korvex::core::g_installed_drivers[i].type_id == 592) s7 = &korvex::core::g_installed_drivers[i];
    ASSERT_NE(s7, nullptr) << "no S7 driver installed";
    QuellixApi& rt = korvex::core::g_quellix_api;
    SoftDriverSlot* slot = rt.load_softdriver(s7);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->init(rt.get_drv_crit_sec_ptr(), korvex::core::g_driver_path), DRV_INIT_OK);
    drv::s7::S7Settings settings;
    settings.mode = 1;
    const std::vector<uint8_t> blob = drv::s7::encode_s7_setup_blob(settings, -1, true);
    ASSERT_EQ(slot->setup_update(1, slot, blob.data(), int(blob.size()), drv::s7::kS7DriverVersion), 0);
    ASSERT_EQ(slot->register_connection(), 1);
    ASSERT_EQ(slot->allocate_channels(slot, -1, nullptr), 0);
    ASSERT_EQ(slot->establish_connection(), 0);

    QString told;
    modal.Then([&](QWidget* box) { read_and_confirm(box, told, [&] { SaveScreen("plc_change_question"); }); });
    EXPECT_EQ(slot->disconnect(), 0);
    EXPECT_TRUE(modal.Done()) << "no box";
    EXPECT_TRUE(told.contains("Modifikation: OB 1")) << told.toStdString();
    EXPECT_TRUE(told.contains("SOLLEN DIE MODIFIKATIONEN IM AG JETZT VORGENOMMEN WERDEN?")) << told.toStdString();
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
