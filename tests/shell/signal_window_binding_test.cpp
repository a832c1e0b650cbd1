// The frame with the real signal windows plugged in, as the program runs it:
// an opened signal file shows in a signal window bound to its slot.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "shell/main_frame.h"
#include "shell/signal_window_binding.h"
#include "signal_file_maker.h"
#include "ui/commands/command_registry.h"
#include "ui_test_support.h"

namespace {

namespace kc = korvex::core;
namespace ku = korvex::ui;
namespace sw = korvex::sigwin;
namespace fs = std::filesystem;

// A frame with the real signal windows plugged in, and a file of one set
// with three rows opened in it.
class RealSignalWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
        kc::signal_slots_init();
        kc::replay_init();
        dir = std::string(SHELL_TEST_TMP_DIR) + "/real_window_" + std::to_string(::getpid());
        fs::remove_all(dir);
        fs::create_directories(dir);
        kc::g_signal_bin_default = 15;
        frame = std::make_unique<CMainFrame>(registry);
        ASSERT_TRUE(frame->Create());
        plug_in_signal_windows(*frame);
        frame->resize(1100, 700);
        frame->show();
        const std::string file = shell_test::write_sets_file(dir + "/one.sps", 1, 3);
        ASSERT_FALSE(file.empty());
        ASSERT_EQ(1, frame->OpenSignalFile(file, 0, 0));
        window = dynamic_cast<sw::COnlineWnd*>(frame->SetWindow(0));
        ASSERT_NE(nullptr, window);
    }
    void TearDown() override {
        frame.reset();
        unplug_signal_windows();
        for (kc::OnlineSet& s : kc::g_project_config->live()->online_sets) {
            kc::signal_rows_free(&s.rows);
            s.row_count = 0;
        }
        kc::replay_deinit();
        kc::signal_slots_deinit();
        kc::g_project_config->live()->reset(true);
        kc::g_recording_state = kc::kStateIdle;
        kc::g_project_modified = 0;
    }

    std::string dir;
    ku::CommandRegistry registry;
    ku::test::ScriptedUser user;
    std::unique_ptr<CMainFrame> frame;
    sw::COnlineWnd* window = nullptr;
};

class XvfbScreensSignalWindow : public RealSignalWindows {};

TEST_F(XvfbScreensSignalWindow, OpenedFileShowsInARealSignalWindow) {
    EXPECT_EQ(0, window->m_state.displayed_slot);
    EXPECT_EQ(&window->m_state, kc::signal_window_services().Window(0));
    EXPECT_EQ(window, kc::g_project_config->live()->online_sets[0].window);
    EXPECT_EQ(3, kc::g_project_config->live()->online_sets[0].row_count);
    EXPECT_EQ("Set 0 [one.sps]", window->windowTitle().toStdString());
    QCoreApplication::processEvents();
    ku::test::save_screen(frame.get(), "signal_window_opened_file");
    for (const auto& box : user.Seen()) EXPECT_FALSE(box.unexpected) << box.text.toStdString();
    // The frame's commands reach the active window's own table.
    frame->MdiArea()->setActiveSubWindow(window);
    EXPECT_EQ(&window->Commands(), registry.ActiveWindow());
    const uint8_t grid = kc::g_project_config->live()->online_sets[0].grid;
    EXPECT_TRUE(registry.Execute(32905));
    EXPECT_NE(grid, kc::g_project_config->live()->online_sets[0].grid);

    frame->CloseAllSignalFiles(0, 0);
    frame->CloseAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, kc::signal_window_services().Window(0));
    EXPECT_EQ(nullptr, registry.ActiveWindow());
    EXPECT_EQ(-1, kc::g_project_config->live()->online_sets[0].window_index);
    EXPECT_EQ(nullptr, kc::g_project_config->live()->online_sets[0].window);
}

// The program's end destroys the frame with its windows still in it; the
// windows go while the frame is already being taken apart.
TEST_F(RealSignalWindows, AFrameDestroyedWithItsWindowsLeavesTheCommandsNoWindow) {
    frame->MdiArea()->setActiveSubWindow(window);
    ASSERT_EQ(&window->Commands(), registry.ActiveWindow());
    frame.reset();
    EXPECT_EQ(nullptr, registry.ActiveWindow());
}

}  // namespace
