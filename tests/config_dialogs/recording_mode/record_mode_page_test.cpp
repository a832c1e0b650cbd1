// The recording-mode page's widgets: help, what the fields let through, the
// range check on leaving, and where the controls stand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "config_dialogs/recording_mode/ui/record_mode_page.h"
#include "core/config/program_settings.h"
#include "core/services.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::config_dialogs;
namespace ui = korvex::ui;

class ModeRecordingHelp : public ui::HelpService {
public:
    void WinHelp(uint32_t data, int command) override { calls.emplace_back(data, command); }
    std::vector<std::pair<uint32_t, int>> calls;
};

class RecordModePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        saved_ = korvex::core::g_settings_block;
        korvex::core::g_recording_state = 0;
        korvex::core::g_recording_mode = 5;
        korvex::core::g_file_split_mode = 3;
        korvex::core::g_file_split_interval = 6000000;
        korvex::core::g_keep_days = 3;
        page_ = std::make_unique<CAdrRecordMode50>();
        page_->resize(760, 520);
        page_->show();
        page_->OnSetActive();
        QApplication::processEvents();
    }
    void TearDown() override {
        page_.reset();
        korvex::core::g_settings_block = saved_;
    }
    QLineEdit* Field(int id) { return ui::find_control<QLineEdit>(page_.get(), id); }
    QPoint CentreOf(int id) {
        QWidget* w = ui::find_control(page_.get(), id);
        return w->mapToGlobal(w->rect().center());
    }
    korvex::core::SettingsBlock saved_;
    std::unique_ptr<CAdrRecordMode50> page_;
};

TEST_F(RecordModePageTest, HelpKeyOpensThePageTopicAndGroupsHavePopups) {
    ModeRecordingHelp help;
    ui::set_help_service(&help);
    EXPECT_EQ(page_->Help()->PopupIdAt(CentreOf(1055)), 0x10095u);  // inside the mode group
    EXPECT_EQ(page_->Help()->PopupIdAt(CentreOf(1117)), 0x10096u);
    EXPECT_EQ(page_->Help()->PopupIdAt(CentreOf(1206)), 0u);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(Field(1063), &f1);
    ui::set_help_service(nullptr);
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0], std::make_pair(0x200ADu, korvex::core::kHelpContext));
}

TEST_F(RecordModePageTest, FieldsTakeDigitsOnlyWithinTheirRange) {
    struct Case {
        int id;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{1063, "a-12", "12"}, {1063, "10000", "1000"}, {1050, "x-5", "5"}, {1050, "123456", "12345"}};
    for (const Case& c : cases) {
        QLineEdit* field = Field(c.id);
        field->clear();
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.shown) << c.id << " " << c.typed;
    }
    page_->Model().ClickKeepDays(false);
    page_->Model().ClickStorage(1208);
    page_->OnSetActive();
    QLineEdit* size = Field(1061);
    ASSERT_TRUE(size->isEnabled());
    size->clear();
    QTest::keyClicks(size, "5000");
    EXPECT_EQ(size->text(), "5000");  // kept as typed, not cut to "500"
}

// 5000 MB does not fit the signed 32-bit byte count: leaving the page says
// so and keeps the page; a size that fits is taken.
TEST_F(RecordModePageTest, ASizeThatDoesNotFitKeepsThePageWithAMessage) {
    page_->Model().ClickKeepDays(false);
    page_->Model().ClickStorage(1208);
    page_->OnSetActive();
    ui::test::ScriptedUser user;
    user.Answer(1);
    QLineEdit* size = Field(1061);
    size->clear();
    QTest::keyClicks(size, "5000");
    EXPECT_FALSE(page_->OnKillActive());
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_TRUE(user.Seen()[0].text.contains("2047")) << user.Seen()[0].text.toStdString();
    size->clear();
    QTest::keyClicks(size, "2047");
    EXPECT_TRUE(page_->OnKillActive());
    page_->OnOK();
    EXPECT_EQ(korvex::core::g_file_split_mode, 2);
    EXPECT_EQ(korvex::core::g_file_split_size, 2047 << 20);
}

TEST_F(RecordModePageTest, ADayCountOutOfRangeKeepsThePageWithAMessage) {
    ui::test::ScriptedUser user;
    user.Answer(1);
    Field(1063)->clear();
    QTest::keyClicks(Field(1063), "0");
    EXPECT_FALSE(page_->OnKillActive());
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_TRUE(user.Seen()[0].text.contains("9999"));
    Field(1063)->clear();
    QTest::keyClicks(Field(1063), "12");
    EXPECT_TRUE(page_->OnKillActive());
    EXPECT_EQ(page_->Model().staged().keep_days, 12);
    EXPECT_EQ(korvex::core::g_keep_days, 3);  // staged until the OK handling
    page_->OnOK();
    EXPECT_EQ(korvex::core::g_keep_days, 12);
}

// Every switch between the modes, clicked on the page and confirmed: what
// the user did not touch stays as stored. A storage button left checked in
// a disabled group must not write its value (a trigger-controlled project
// once came back with a new file every megabyte).
TEST(RecordModeSwitchTest, SwitchesBetweenAllModesKeepStoredSizesAndIntervals) {
    namespace core = korvex::core;
    ui::ResourceSource::instance().UseBuiltIn();
    const core::SettingsBlock saved = core::g_settings_block;
    constexpr int32_t k100Mb = 100 << 20;
    constexpr int64_t k30Min = 30 * 600000LL;
    struct Case {
        const char* what;
        uint8_t mode, storage;         // as stored
        std::vector<int> clicks;       // the controls clicked, in order
        uint8_t want_mode, want_storage;
    };
    const Case cases[] = {
        {"by size to trigger-controlled", 1, 2, {1055}, 2, 1},
        {"by size to timed", 1, 2, {1056}, 3, 1},
        {"by interval to trigger-controlled", 1, 3, {1055}, 2, 1},
        {"by size to timed and back to permanent", 1, 2, {1056, 1054}, 1, 1},
        {"trigger-controlled to permanent by size", 2, 1, {1054, 1208}, 1, 2},
        {"timed to permanent by interval", 3, 1, {1054, 1207}, 1, 3},
        {"trigger-controlled to timed", 2, 1, {1056}, 3, 1},
        {"keep days to timed", 5, 3, {1056}, 3, 1},
        {"keep days off", 5, 3, {1316}, 1, 1},
        {"by size to keep days", 1, 2, {1316}, 5, 3},
        {"timed to keep days", 3, 1, {1054, 1316}, 5, 3},
        {"by size, the fourth button", 1, 2, {1058}, 1, 2},
        {"cycle-exact untouched", 4, 2, {}, 4, 2},
        {"cycle-exact to trigger-controlled", 4, 3, {1055}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::g_recording_state = 0;
        core::g_recording_mode = c.mode;
        core::g_file_split_mode = c.storage;
        core::g_file_split_size = k100Mb;
        core::g_file_split_interval = k30Min;
        core::g_keep_days = 3;
        CAdrRecordMode50 page;
        page.resize(760, 520);
        page.show();
        page.OnSetActive();
        QApplication::processEvents();
        for (int id : c.clicks) {
            QWidget* w = ui::find_control(&page, id);
            ASSERT_NE(w, nullptr) << id;
            ASSERT_TRUE(w->isEnabled()) << id;
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(6, w->height() / 2));
        }
        // Leaving the page and confirming the sheet, as OK does.
        ASSERT_TRUE(page.OnKillActive());
        page.OnOK();
        EXPECT_EQ(core::g_recording_mode, c.want_mode);
        EXPECT_EQ(core::g_file_split_mode, c.want_storage);
        EXPECT_EQ(core::g_file_split_size, k100Mb);
        EXPECT_EQ(core::g_file_split_interval, k30Min);
        EXPECT_EQ(core::g_keep_days, 3);
    }
    core::g_settings_block = saved;
}

TEST(RecordModeLayoutTest, ControlsStayInsideThePageAndTheirGroups) {
    // About the German texts in the pinned font.
    const std::map<int, int> widths = {{1054, 70}, {1316, 95}, {1290, 30}, {1055, 110}, {1056, 95}, {1206, 100},
                                       {1207, 100}, {1208, 90}, {1212, 20}, {1095, 60}};
    auto text_width = [&](int id) { return widths.at(id); };
    struct Case {
        int w, h, margin_x, margin_y;
    };
    for (const Case c : {Case{1150, 620, 20, 10}, Case{801, 500, 20, 10}, Case{776, 470, 12, 7},
                         Case{616, 400, 12, 7}}) {
        const std::map<int, QRect> r = record_mode_layout(c.w, c.h, 24, text_width, 100);
        const QRect page(0, 0, c.w, c.h);
        EXPECT_EQ(r.at(1193).topLeft(), QPoint(c.margin_x, c.margin_y)) << c.w;
        EXPECT_EQ(r.at(1194).bottom() + 1, c.h - c.margin_y) << c.w;
        EXPECT_EQ(r.at(1291).right() + 1, c.w - c.margin_x) << c.w;
        EXPECT_FALSE(r.at(1193).intersects(r.at(1291))) << c.w;
        EXPECT_FALSE(r.at(1193).intersects(r.at(1194))) << c.w;
        for (int id : {1054, 1055, 1056, 1316, 1063, 1294, 1290})
            EXPECT_TRUE(r.at(1193).contains(r.at(id))) << c.w << " control " << id;
        for (int id : {1206, 1207, 1208, 1050, 1035, 1095, 1061, 1062, 1212})
            EXPECT_TRUE(r.at(1291).contains(r.at(id))) << c.w << " control " << id;
        EXPECT_TRUE(r.at(1194).contains(r.at(1117))) << c.w;
        EXPECT_TRUE(page.contains(r.at(1194)));
        for (int a : {1054, 1055, 1056, 1316})
            for (int b : {1054, 1055, 1056, 1316})
                if (a < b) {
                    EXPECT_FALSE(r.at(a).intersects(r.at(b))) << c.w << " controls " << a << ", " << b;
                }
        if (r.at(1252).isEmpty()) {
            // Too low for both: the text keeps its room.
            EXPECT_LT(c.h, 500);
            EXPECT_GE(r.at(1117).height(), 100);
            continue;
        }
        EXPECT_GE(r.at(1117).height(), 100);
        EXPECT_TRUE(r.at(1194).contains(r.at(1252))) << c.w;
        // The picture stands centred below the text.
        EXPECT_LE(std::abs(r.at(1252).center().x() - r.at(1194).center().x()), 1);
        EXPECT_GT(r.at(1252).top(), r.at(1117).bottom());
    }
}

}  // namespace
