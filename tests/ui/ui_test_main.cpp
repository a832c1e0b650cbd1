// The GUI tests' main: an offscreen QApplication (unless a platform is
// named, as under xvfb-run), a private registry file, pinned DejaVu fonts
// and the Qt message box installed, so messages reach the scripted user
// through the real binding.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <cstdlib>
#include <string>

#include "ui/message_box.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string registry = std::string(UI_TEST_TMP_DIR) + "/registry_" + std::to_string(::getpid()) + ".txt";
    setenv("KORVEX_REGISTRY", registry.c_str(), 1);
    std::remove(registry.c_str());

    QApplication app(argc, argv);
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(face));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    QApplication::setFont(font, "QMenu");
    korvex::ui::install_qt_message_box();

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::remove(registry.c_str());
    return result;
}
