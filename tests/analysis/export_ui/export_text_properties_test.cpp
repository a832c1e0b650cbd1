// The text export properties dialog offscreen: the spins through their
// arrows, the interval controls' enabling, and what OK stores.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QRadioButton>
#include <cstring>
#include <filesystem>
#include <string>

#include "analysis/export/export_settings.h"
#include "analysis/export/ui/export_text_properties.h"
#include "core/config/program_settings.h"
#include "platform/registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui_test_support.h"

using namespace korvex::analysis;
using namespace korvex::core;
using korvex::ui::find_control;
namespace fs = std::filesystem;

namespace {

const std::string kMicro = "\xC2\xB5s";

class ExportTextPropertiesDialog : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = copy_settings_block();
        dir_ = fs::path(EXPORT_UI_TMP_DIR) / std::to_string(getpid());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        restore_settings_block(saved_);
        fs::remove_all(dir_);
    }
    static QString text(QWidget* dialog, int id) { return find_control<QLineEdit>(dialog, id)->text(); }
    static void set_text(QWidget* dialog, int id, const std::string& t) {
        find_control<QLineEdit>(dialog, id)->setText(QString::fromStdString(t));
    }

    SettingsBlockCopy saved_;
    fs::path dir_;
};

// The spin cases, each through the arrow the user clicks.
TEST_F(ExportTextPropertiesDialog, SpinArrowsStepValueAndUnit) {
    const struct {
        bool cycles;
        const char* value;
        std::string unit;
        int spin;
        bool up;
        const char* new_value;
        std::string new_unit;
    } cases[] = {
        {false, "500", "ms", kIdIntervalValueSpin, true, "1", "s"},
        {false, "1", "s", kIdIntervalValueSpin, false, "30", "ms"},
        {false, "1", "min", kIdIntervalValueSpin, false, "30", "s"},
        {false, "1", "ms", kIdIntervalValueSpin, false, "500", kMicro},
        {false, "1", "h", kIdIntervalValueSpin, false, "500", "min"},
        {false, "500", "h", kIdIntervalValueSpin, true, "500", "h"},
        {false, "7", "ms", kIdIntervalValueSpin, true, "10", "ms"},
        {false, "7", "ms", kIdIntervalValueSpin, false, "5", "ms"},
        {true, "500", "mZyk", kIdIntervalValueSpin, true, "1", "Zyk"},
        {false, "4", "h", kIdIntervalUnitSpin, true, "4", "h"},
        {false, "4", kMicro, kIdIntervalUnitSpin, false, "4", kMicro},
        {false, "4", "s", kIdIntervalUnitSpin, false, "4", "ms"},
    };
    g_export_flag = kExportFlagDefault;
    for (const auto& c : cases) {
        CExportTextProperties dialog(c.cycles, nullptr);
        set_text(&dialog, kIdIntervalValue, c.value);
        set_text(&dialog, kIdIntervalUnit, c.unit);
        auto* spin = find_control<CSpinButton>(&dialog, c.spin);
        ASSERT_NE(spin, nullptr);
        (c.up ? spin->UpButton() : spin->DownButton())->click();
        EXPECT_EQ(text(&dialog, kIdIntervalValue).toStdString(), c.new_value) << c.value << " " << c.unit;
        EXPECT_EQ(text(&dialog, kIdIntervalUnit).toStdString(), c.new_unit) << c.value << " " << c.unit;
    }
}

// The default settings shown; a fixed mode disables the interval controls;
// OK stores the separator, header and own interval, keeping other bits.
TEST_F(ExportTextPropertiesDialog, OkStoresFlagAndInterval) {
    platform::Registry store((dir_ / "registry.txt").string());
    g_export_flag = kExportFlagDefault | kExportPng;
    g_export_interval = kExportIntervalDefault;
    g_export_per_sample = 1;
    CExportTextProperties dialog(false, nullptr);
    dialog.SetRegistry(&store);
    EXPECT_TRUE(find_control<QRadioButton>(&dialog, kIdSemicolon)->isChecked());
    EXPECT_TRUE(find_control<QCheckBox>(&dialog, kIdHeader)->isChecked());
    EXPECT_TRUE(find_control<QRadioButton>(&dialog, kIdOwnInterval)->isChecked());
    EXPECT_EQ(text(&dialog, kIdIntervalValue), "10");
    EXPECT_EQ(text(&dialog, kIdIntervalUnit).toStdString(), kMicro);
    EXPECT_EQ(dialog.windowTitle(), "Eigenschaften Textexport");
    korvex::ui::test::save_screen(&dialog, "export_text_properties");

    const int controls[] = {kIdIntervalValue, kIdIntervalValueSpin, kIdIntervalUnit, kIdIntervalUnitSpin};
    find_control<QRadioButton>(&dialog, kIdOnChange)->click();
    for (int id : controls) EXPECT_FALSE(find_control<QWidget>(&dialog, id)->isEnabled()) << id;
    find_control<QRadioButton>(&dialog, kIdOwnInterval)->click();
    for (int id : controls) EXPECT_TRUE(find_control<QWidget>(&dialog, id)->isEnabled()) << id;

    find_control<QRadioButton>(&dialog, kIdTab)->click();
    find_control<QCheckBox>(&dialog, kIdHeader)->click();
    set_text(&dialog, kIdIntervalValue, "2");
    set_text(&dialog, kIdIntervalUnit, "min");
    find_control<QAbstractButton>(&dialog, korvex::ui::kIdOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(g_export_flag, kExportWholeFile | kExportTab | kExportText | kExportPng);
    EXPECT_FLOAT_EQ(g_export_interval, 1.0f / 1200000);
    EXPECT_EQ(g_export_per_sample, 0);
    EXPECT_EQ(store.get_dword(kExportSettingsKey, "ExportFlag"), g_export_flag);
    uint32_t bits;
    std::memcpy(&bits, &g_export_interval, 4);
    EXPECT_EQ(store.get_dword(kExportSettingsKey, "ExportInterval"), bits);

    // Every record: the fixed interval and the per-sample mode.
    CExportTextProperties again(false, nullptr);
    again.SetRegistry(&store);
    EXPECT_EQ(text(&again, kIdIntervalValue), "2");
    EXPECT_EQ(text(&again, kIdIntervalUnit), "min");
    find_control<QRadioButton>(&again, kIdEveryRecord)->click();
    find_control<QAbstractButton>(&again, korvex::ui::kIdOk)->click();
    EXPECT_EQ(g_export_flag, kExportWholeFile | kExportTab | kExportText | kExportPng | kExportEveryRecord);
    EXPECT_FLOAT_EQ(g_export_interval, 0.01f);
    EXPECT_EQ(g_export_per_sample, 1);
}

// The estimate under the interval follows what the user chooses: the
// default 10 µs over an hour writes 360 million lines; a typed 1 s, 3601;
// every record, one line per stored record.
TEST_F(ExportTextPropertiesDialog, EstimateFollowsTheChosenInterval) {
    g_export_flag = kExportFlagDefault;
    g_export_interval = kExportIntervalDefault;
    g_export_per_sample = 0;
    CExportTextProperties dialog(false, nullptr);
    dialog.SetExtent({36000000, 5000, 6});
    dialog.show();
    auto* estimate = find_control<QLabel>(&dialog, kIdExportEstimate);
    ASSERT_NE(estimate, nullptr);
    EXPECT_TRUE(estimate->isVisible());
    EXPECT_TRUE(estimate->text().contains(QStringLiteral("360.000.001"))) << estimate->text().toStdString();
    EXPECT_TRUE(estimate->text().contains(QStringLiteral("GB"))) << estimate->text().toStdString();
    korvex::ui::test::save_screen(&dialog, "text_properties_estimate");

    auto* value = find_control<QLineEdit>(&dialog, kIdIntervalValue);
    auto* unit = find_control<QLineEdit>(&dialog, kIdIntervalUnit);
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("1"));
    unit->selectAll();
    QTest::keyClicks(unit, QStringLiteral("s"));
    EXPECT_TRUE(estimate->text().contains(QStringLiteral(" 3.600 "))) << estimate->text().toStdString();
    find_control<QRadioButton>(&dialog, kIdEveryRecord)->click();
    EXPECT_TRUE(estimate->text().contains(QStringLiteral(" 5.000 "))) << estimate->text().toStdString();
    // Without a file there is nothing to estimate.
    dialog.SetExtent({});
    EXPECT_TRUE(estimate->text().isEmpty());
}

}  // namespace
