// The GUI tests' main: an offscreen QApplication (unless a platform is
// named, as under xvfb-run), a private registry file, pinned DejaVu fonts
// and the Qt message box installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "ui_test_support.h"

int main(int argc, char** argv) {
    const std::string registry = korvex::ui::test::prepare_gui_test_environment();
    QApplication app(argc, argv);
    korvex::ui::test::pin_fonts_and_message_box();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::remove(registry.c_str());
    return result;
}
