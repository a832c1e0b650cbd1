// The save command offscreen: the file dialog played by a script, the
// report written with the project's recordings, nothing on cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFileDialog>
#include <filesystem>
#include <fstream>

#include "analysis/status_report/recording_index.h"
#include "analysis/status_report/ui/save_text.h"
#include "core/signal_files/signal_slots.h"
#include "ui/dialogs/dialog_kit.h"

namespace fs = std::filesystem;
namespace ka = korvex::analysis;

namespace {

struct SaveScriptGuard {
    ~SaveScriptGuard() { korvex::ui::set_dialog_script(nullptr); }
};

TEST(StatusReportSaveText, WritesTheChosenFileAndNothingOnCancel) {
    const std::string dir =
        (fs::path(::testing::TempDir()) / ("status_report_save_" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string project = dir + "/Werk.prj";
    ka::AppendRecordingIndex(project, dir + "/Schicht 1.sps", {2026, 3, 6, 6, 0, 0, 0}, 0, 720000000);  // 20 hours
    const ka::Clock today = [] { return korvex::core::SystemTime{2026, 3, 7, 9, 0, 0, 0}; };
    const int active = korvex::core::signal_slot_active();

    SaveScriptGuard guard;
    QString suffix, filter;
    korvex::ui::set_dialog_script([&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        suffix = files.defaultSuffix();
        filter = files.nameFilters().join(QStringLiteral(";"));
        files.selectFile(QString::fromStdString(dir + "/bericht.txt"));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ka::OnSaveText(nullptr, project, "Kommentar eins", today));
    EXPECT_EQ(suffix, QStringLiteral("txt"));
    EXPECT_TRUE(filter.contains(QStringLiteral("*.txt")));
    EXPECT_EQ(korvex::core::signal_slot_active(), active);

    std::ifstream in(dir + "/bericht.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("Projektinfo erstellt am 07.03.2026", 0), 0u) << text;
    EXPECT_NE(text.find("\"Werk.prj\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("   Kommentar eins\r\n"), std::string::npos);
    EXPECT_NE(text.find("|06.03.2026|06:00:00|07.03.2026|02:00:00|Schicht 1.sps"), std::string::npos) << text;

    korvex::ui::set_dialog_script([](QDialog&) { return int(QDialog::Rejected); });
    fs::remove(dir + "/bericht.txt");
    EXPECT_FALSE(ka::OnSaveText(nullptr, project, "", today));
    EXPECT_FALSE(fs::exists(dir + "/bericht.txt"));
}

}  // namespace
