// setup_win of brisel loaded by the real runtime, with a QApplication in the
// process: the scripted user works the driver's own dialog, and what the
// driver keeps afterwards is read back through its exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "binding/quellix_api.h"
#include "korvex/abi.h"

namespace fs = std::filesystem;

namespace {

// Control ids of the S7 dialog's template.
constexpr int kStation = 1003, kOk = 1, kCancel = 2;

QuellixApi& rt() {
    static QuellixApi api;
    static const int bound = bind_quellix(&api, QUELLIX_PATH);
    EXPECT_EQ(bound, 0);
    return api;
}

void app() {
    static int argc = 1;
    static char name[] = "brisel_dialog_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's devices must not outlive it at process exit.
    static QApplication* a = new QApplication(argc, argv);
    (void)a;
}

template <class W>
W* control(QWidget* dialog, int id) {
    W* w = dialog ? dialog->findChild<W*>(QString::number(id)) : nullptr;
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// The modal dialog on top, or null.
QWidget* modal() { return QApplication::activeModalWidget(); }

class BriselSetupWin : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        folder_ = fs::temp_directory_path() / ("korvex-brisel-dlg-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy_file(BRISEL_PATH, folder_ / "brisel_1.so");
        fs::copy_file(DUNMERE_PATH, folder_ / "dunmere.so");
        ::setenv("KORVEX_REGISTRY", (folder_ / "registry.txt").c_str(), 1);
        ASSERT_EQ(rt().sb_init(), 1);
        type_.instance_files = 1;
        std::snprintf(type_.base_path, sizeof type_.base_path, "%s/brisel", folder_.c_str());
        slot_ = rt().load_softdriver(&type_);
        ASSERT_NE(slot_, nullptr);
        const std::string driver_folder = folder_.string() + "/";
        ASSERT_EQ(slot_->init(rt().get_drv_crit_sec_ptr(), driver_folder.c_str()), DRV_INIT_OK);
    }
    void TearDown() override {
        rt().unload_all_softdriver(1, &type_);
        rt().sb_deinit();
        fs::remove_all(folder_);
    }

    std::vector<uint8_t> settings() {
        int size = 0;
        void* blob = slot_->setup_get_actual(1, &size);
        std::vector<uint8_t> out(static_cast<uint8_t*>(blob), static_cast<uint8_t*>(blob) + size);
        rt().xfree_intern(&blob);
        return out;
    }
    std::string appendix() {
        char text[80] = {};
        slot_->create_drvname_appendix(text);
        return text;
    }

    fs::path folder_;
    DriverTypeRecord type_{};
    SoftDriverSlot* slot_ = nullptr;
};

// The user types a station, presses OK, reads the refusal, and cancels:
// the driver keeps every setting it had before the dialog.
TEST_F(BriselSetupWin, RefusedStationThenCancelKeepsTheSettings) {
    const std::vector<uint8_t> before = settings();
    ASSERT_EQ(appendix(), "MPI   2");
    std::string refusal;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = modal();
        ASSERT_NE(dlg, nullptr);
        control<QLineEdit>(dlg, kStation)->setText("1234");
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(modal());
            ASSERT_NE(box, nullptr) << "OK was not refused";
            refusal = box->text().toStdString();
            box->accept();
        });
        control<QPushButton>(dlg, kOk)->click();
        EXPECT_TRUE(dlg->isVisible()) << "a refused OK keeps the dialog open";
        control<QPushButton>(dlg, kCancel)->click();
    });
    EXPECT_EQ(slot_->setup_win(), -1);
    EXPECT_EQ(refusal, "Ungültige Stationsadresse");
    EXPECT_EQ(appendix(), "MPI   2");
    EXPECT_EQ(settings(), before);
}

TEST_F(BriselSetupWin, AcceptedStationIsTheDriversAfterOk) {
    QTimer::singleShot(0, [&] {
        QWidget* dlg = modal();
        ASSERT_NE(dlg, nullptr);
        control<QLineEdit>(dlg, kStation)->setText("5");
        control<QPushButton>(dlg, kOk)->click();
    });
    EXPECT_EQ(slot_->setup_win(), 0);
    EXPECT_EQ(appendix(), "MPI   5");
}

}  // namespace
