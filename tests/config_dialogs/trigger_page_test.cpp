// The trigger page's widgets over its model: read-only while a recording
// runs, and a picture of the page for review.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "config_dialogs/adr_trigger_list.h"
#include "config_dialogs/trigger_page.h"
#include "core/config_chunk.h"
#include "core/program_settings.h"
#include "core/program_state.h"
#include "core/project_config.h"
#include "core/pseudo_signals.h"
#include "trigger_page_fixture.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::config_dialogs;
namespace core = korvex::core;
namespace ui = korvex::ui;

// Every control the page enables or disables by its rules.
constexpr int kEditing[] = {1096, 1269, 1071, 1111, 1112, 1272, 1270, 1271, 1278, 1063, 1049, 1083, 1061, 1064,
                            1048, 1041, 1051, 1065, 1052, 1043, 1053, 1062};

class TriggerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        core::ProjectConfigRecord& r = *config_->edited();
        const char* addresses[] = {"MW 10", "E 1.0", "MD 20", "A 4.1"};
        for (int i = 0; i < 4; ++i) {
            trigger_test::make_signal(r.address_records[size_t(i)], &slot_, addresses[i], i % 2 ? kAddrTypeBit : kAddrTypeWord);
            std::snprintf(r.address_records[size_t(i)].symbol, 40, "Signal_%d", i);
            ++r.signal_count;
        }
        r.trigger_count = 2;
        std::strcpy(r.triggers[0].name, "Übertemperatur");
        std::strcpy(r.triggers[1].name, "Druckabfall");
        std::strcpy(r.triggers[0].comment, "Kessel 2 über 90 °C");
        r.triggers[0].actions.action_flags = 0x0001 | 0x2000;
        r.triggers[0].page_values[0] = 1;
        r.triggers[0].page_values[1] = 1;
        auto cell = [&](int s, int row, char op, int position, int value) {
            TriggerCell& c = r.address_records[size_t(s)].cells[0][row];
            c.op = op, c.kept = uint16_t(position), c.compare_value = value;
        };
        cell(0, 0, '>', 0, 90);
        cell(2, 1, '<', 0, 5);
        cell(1, 1, '=', 1, 1);
    }
    std::unique_ptr<CAdrTrigger50> Open(int w, int h) {
        auto page = std::make_unique<CAdrTrigger50>();
        page->resize(w, h);
        page->show();
        page->OnSetActive();
        QApplication::processEvents();
        return page;
    }

    trigger_test::EditedStore store_;
    SoftDriverSlot& slot_ = store_.slot;
    std::unique_ptr<core::CProjectConfig>& config_ = store_.config;
};

TEST_F(TriggerPageTest, EveryEditingControlIsDisabledDuringARecording) {
    for (uint8_t state : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(int(state));
        core::g_recording_state = state;
        auto page = Open(1000, 640);
        const bool editable = state == 0 || state == 4;
        // Stop and start: both time rows follow the start/stop rule when editable.
        for (int id : kEditing) {
            const bool post_of_start_trigger = id == 1052 || id == 1043 || id == 1053 || id == 1062;
            EXPECT_EQ(ui::find_control(page.get(), id)->isEnabled(), editable && !post_of_start_trigger) << id;
        }
        EXPECT_EQ(ui::find_control<CAdrTriggerList>(page.get(), 1017)->isEnabled(), editable);
        EXPECT_TRUE(ui::find_control(page.get(), 1268)->isEnabled());
    }
}

TEST_F(TriggerPageTest, PageShowsTheCurrentTriggerAndItsConditions) {
    auto page = Open(1000, 640);
    auto* list = ui::find_control<QListWidget>(page.get(), 1096);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Übertemperatur");
    const ConditionGridModel& grid = page->Model().Grid();
    EXPECT_EQ(grid.SingleCount(), 1);
    EXPECT_EQ(grid.GroupCount(), 2);
    EXPECT_EQ(grid.GroupSize(0), 2);
    // A switch stores the grid and shows the other trigger.
    list->setCurrentRow(1);
    EXPECT_EQ(page->Model().Current(), 1);
    EXPECT_EQ(page->Model().Grid().GetConditionCount(), 0);
    EXPECT_EQ(config_->edited()->triggers[0].page_values[0], 1);
}

bool under_xvfb() { return std::getenv("KORVEX_XVFB") != nullptr; }

class XvfbTriggerPage : public TriggerPageTest {};

TEST_F(XvfbTriggerPage, PageForReview) {
    if (!under_xvfb()) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    for (int w : {1140, 960, 780}) {
        auto page = Open(w, 620);
        ui::test::save_screen(page.get(), "trigger_page_" + std::to_string(w));
        const QRect list = ui::find_control(page.get(), 1096)->geometry();
        for (int id : {1269, 1017, 1063, 1071})
            EXPECT_FALSE(list.intersects(ui::find_control(page.get(), id)->geometry())) << id;
    }
}

}  // namespace
