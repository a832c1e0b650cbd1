// The shell tests' main: the application object itself is the test
// program's QApplication, set up as every GUI test program is.
#include <gtest/gtest.h>

#include <cstdio>

#include "shell/korvex_app.h"
#include "ui_test_support.h"

int main(int argc, char** argv) {
    const std::string registry = korvex::ui::test::prepare_gui_test_environment();
    CKorvexApp app(argc, argv);
    korvex::ui::test::pin_fonts_and_message_box();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::remove(registry.c_str());
    return result;
}
