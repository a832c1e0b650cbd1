// The toolbar options page under a modal options sheet, driven by real
// pointer input through the X server (the XTest extension): the page's grab
// is what lets presses on the frame's blocked bars reach it. Runs under
// xvfb-run (ctest -L xvfb); skipped elsewhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "platform/dynlib.h"
#include "shell/main_frame.h"
#include "shell/options/option_pages.h"
#include "shell/options/option_values.h"
#include "shell/shell_state.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pictures/pictures.h"
#include "ui_test_support.h"

namespace {

namespace kc = korvex::core;
namespace ku = korvex::ui;

// Pointer moves and button presses as the X server's own input.
class XPointer {
public:
    XPointer() {
        x11_ = platform::dynlib_open("libX11.so.6", nullptr);
        xtst_ = platform::dynlib_open("libXtst.so.6", nullptr);
        if (!x11_ || !xtst_) return;
        auto open = reinterpret_cast<void* (*)(const char*)>(platform::dynlib_symbol(x11_, "XOpenDisplay", nullptr));
        sync_ = reinterpret_cast<int (*)(void*, int)>(platform::dynlib_symbol(x11_, "XSync", nullptr));
        close_ = reinterpret_cast<int (*)(void*)>(platform::dynlib_symbol(x11_, "XCloseDisplay", nullptr));
        motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(
            platform::dynlib_symbol(xtst_, "XTestFakeMotionEvent", nullptr));
        button_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
            platform::dynlib_symbol(xtst_, "XTestFakeButtonEvent", nullptr));
        if (open && sync_ && close_ && motion_ && button_) display_ = open(nullptr);
    }
    ~XPointer() {
        if (display_) close_(display_);
        if (xtst_) platform::dynlib_close(xtst_);
        if (x11_) platform::dynlib_close(x11_);
    }
    bool Ready() const { return display_ != nullptr; }
    void MoveTo(QPoint global) {
        motion_(display_, -1, global.x(), global.y(), 0);
        Settle();
    }
    void Button(bool press) {
        button_(display_, 1, press ? 1 : 0, 0);
        Settle();
    }
    void Drag(QPoint from, QPoint to) {
        MoveTo(from);
        Button(true);
        MoveTo((from + to) / 2);
        MoveTo(to);
        Button(false);
    }

private:
    // The server has taken the event once the round trip returns.
    void Settle() {
        sync_(display_, 0);
        QApplication::processEvents();
    }
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
    int (*sync_)(void*, int) = nullptr;
    int (*close_)(void*) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
    int (*button_)(void*, unsigned, int, unsigned long) = nullptr;
};

TEST(XvfbOptionsSheet, RealDragsFromThePaletteAndOffABarWhileTheSheetIsModal) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    XPointer pointer;
    if (!pointer.Ready()) GTEST_SKIP() << "no XTest";
    if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
    const kc::SettingsBlockCopy saved = kc::copy_settings_block();
    kc::g_language = 0;
    ku::test::ScratchFolder scratch("options_xvfb");
    kc::copy_text_field(kc::g_project_path, sizeof kc::g_project_path, scratch.path().string() + "/");
    ku::CommandRegistry registry;
    auto frame = std::make_unique<CMainFrame>(registry);
    ASSERT_TRUE(frame->Create());
    frame->setGeometry(0, 0, 1260, 520);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    auto* project_file = dynamic_cast<CToolBarEx*>(frame->Toolbar(0));
    auto* help = dynamic_cast<CToolBarEx*>(frame->Toolbar(6));
    ASSERT_TRUE(project_file && help);
    const int help_buttons = help->ButtonCount();
    const int project_file_buttons = project_file->ButtonCount();
    const uint16_t copied = ku::toolbar_buttons(kToolbarTable[0].resource).front();

    int result = 0;
    auto user = [&](COptionSheet& sheet) {
        sheet.move(420, 160);
        sheet.setWindowModality(Qt::ApplicationModal);
        sheet.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        for (int i = 0; i < 3; ++i) {
            sheet.SetActivePage(i);
            QApplication::processEvents();
            ku::test::save_screen(&sheet, "options_page_" + std::to_string(i));
        }
        sheet.SetActivePage(3);
        auto* page = dynamic_cast<COptToolbar*>(sheet.GetActivePage());
        QTRY_VERIFY_WITH_TIMEOUT(QWidget::mouseGrabber() == page, 10000);
        EXPECT_TRUE(QApplication::activeModalWidget() == &sheet);
        ku::test::save_screen(&sheet, "options_page_3");

        // The first palette image onto the right half of the help bar's first button.
        const QPoint image = page->mapToGlobal(QPoint(page->PaletteLeft() + 8, options::kPaletteTop + 8));
        const QRect first = help->ButtonRect(0);
        pointer.Drag(image, help->mapToGlobal(QPoint(first.right() - 3, first.center().y())));
        QTRY_COMPARE_WITH_TIMEOUT(help->ButtonCount(), help_buttons + 1, 10000);
        EXPECT_EQ(help->Button(1).command, copied);
        EXPECT_EQ(project_file->ButtonCount(), project_file_buttons);
        ku::test::save_screen(frame.get(), "options_palette_copy_on_help_bar");

        // A button of the project-file bar dragged onto the frame's empty area.
        const uint16_t moved = project_file->Button(0).command;
        pointer.Drag(project_file->mapToGlobal(project_file->ButtonRect(0).center()), frame->mapToGlobal(QPoint(150, 400)));
        QTRY_COMPARE_WITH_TIMEOUT(project_file->ButtonCount(), project_file_buttons - 1, 10000);
        EXPECT_NE(project_file->Button(0).command, moved);
        EXPECT_EQ(help->ButtonCount(), help_buttons + 1);
        ku::test::save_screen(frame.get(), "options_bar_button_dragged_away");

        // The sheet's own Cancel still works through the grab.
        auto* cancel = ku::find_control<QPushButton>(&sheet, ku::kIdCancel);
        pointer.MoveTo(cancel->mapToGlobal(cancel->rect().center()));
        pointer.Button(true);
        pointer.Button(false);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isVisible(), 10000);
    };
    ku::set_dialog_script([&](QDialog& dialog) {
        auto& sheet = static_cast<COptionSheet&>(dialog);
        user(sheet);
        sheet.hide();
        return result = sheet.result();
    });
    registry.Execute(ku::cmd::kOptions);
    ku::set_dialog_script(nullptr);
    EXPECT_EQ(result, ku::kIdCancel);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // Cancel keeps the drags.
    EXPECT_EQ(help->ButtonCount(), help_buttons + 1);
    frame.reset();
    kc::restore_settings_block(saved);
    g_toolbar_mask = 0x7F;
}

}  // namespace
