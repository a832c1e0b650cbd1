// Frame messages from other threads, the event pump and system colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QThread>
#include <QTimer>

#include "core/acquisition/acquisition.h"
#include "core/services.h"
#include "ui/frame_link.h"
#include "ui/system_colors.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::ui;

TEST(FrameLinkTest, SendToFrameRunsOnTheGuiThreadAndTheSenderWaitsForTheResult) {
    std::vector<std::tuple<unsigned, intptr_t, std::string, bool>> handled;
    set_frame_window_proc([&](unsigned message, intptr_t w, intptr_t l) -> intptr_t {
        const bool gui = QThread::currentThread() == QCoreApplication::instance()->thread();
        handled.emplace_back(message, w, l ? reinterpret_cast<const char*>(l) : "", gui);
        return message == kWmShowProgress ? w / 5 : 1;
    });
    intptr_t direct = send_to_frame(kWmCloseProject, 0, 0);
    intptr_t from_worker = 0, stop = 0;
    test::run_in_worker([&] {
        const std::string text = "Konvertiere...";
        from_worker = send_to_frame(kWmShowProgress, 45, reinterpret_cast<intptr_t>(text.c_str()));
        stop = send_to_frame(kWmStopRecording, 0, 0);
    });
    set_frame_window_proc(nullptr);
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(from_worker, 9);
    EXPECT_EQ(stop, 1);
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[1], std::make_tuple(kWmShowProgress, intptr_t(45), std::string("Konvertiere..."), true));
    EXPECT_TRUE(std::get<3>(handled[2]));
    EXPECT_EQ(send_to_frame(kWmStopRecording, 0, 0), 0);  // no frame
}

TEST(FrameLinkTest, PumpInTheAcquisitionHooksRunsWaitingEvents) {
    install_gui_hooks();
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    korvex::core::acq_hooks().pump_messages();
    EXPECT_TRUE(ran);
    korvex::core::acq_hooks().pump_messages = nullptr;
}

TEST(FrameLinkTest, FrameServiceStandInAnswersAsAUserWhoCancels) {
    korvex::core::FrameServices& frame = korvex::core::frame_services();
    EXPECT_EQ(frame.OpenSignalFile("/tmp/x.sps"), 0);
    EXPECT_EQ(frame.CloseSignalFile(1, -1), 0);
    EXPECT_EQ(frame.ReportProgress(50, "x"), 0);
    frame.WinHelp(0x20000 + 151, korvex::core::kHelpContext);
    frame.PumpMessages();
}

TEST(SystemColorsTest, ColoursComeFromThePaletteThroughOneTable) {
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(236, 233, 216));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 36, 106));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    QApplication::setPalette(palette);
    EXPECT_EQ(sys_color(kColorBtnFace), QColor(236, 233, 216));
    EXPECT_EQ(sys_colorref(kColorBtnFace), 0x00D8E9ECu);
    EXPECT_EQ(sys_colorref(kColorHighlight), 0x006A240Au);
    EXPECT_EQ(sys_color(kColorGrayText), QColor(128, 128, 128));
    EXPECT_EQ(sys_color(999), QColor(0, 0, 0));
    QApplication::setPalette(saved);
    EXPECT_EQ(colorref_to_qcolor(0x00FF8000u), QColor(0x00, 0x80, 0xFF));
    EXPECT_EQ(qcolor_to_colorref(QColor(1, 2, 3)), 0x00030201u);
}

}  // namespace
