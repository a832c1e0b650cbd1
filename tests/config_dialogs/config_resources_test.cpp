// Every resource the configuration dialogs use exists in each language
// library and in the built-in set; the pages' shared helpers.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "config_dialogs/online_sets/online_set_page_model.h"
#include "config_dialogs/projects/ui/project_dialogs.h"
#include "config_dialogs/recording_mode/ui/timed_recording_dialog.h"
#include "config_dialogs/sheet/resource_ids.h"
#include "config_dialogs/sheet/ui/settings_page.h"
#include "core/config/program_settings.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_source.h"

namespace {

using korvex::ui::ResourceSource;
namespace res = korvex::config_dialogs::res;

class ConfigResourcesTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(ConfigResourcesTest, EveryIdInUseExists) {
    using MessageText = const char* (*)(unsigned);
    MessageText message_text = nullptr;
    if (GetParam()) {
        std::string error;
        void* handle = platform::dynlib_open((std::string(KORVEX_BIN_DIR) + GetParam()).c_str(), &error);
        ASSERT_NE(handle, nullptr) << error;
        ASSERT_TRUE(ResourceSource::instance().UseLibrary(handle));
        message_text = reinterpret_cast<MessageText>(platform::dynlib_symbol(handle, "message_text", nullptr));
        ASSERT_NE(message_text, nullptr);
    } else {
        ResourceSource::instance().UseBuiltIn();
    }
    const ResourceSource& source = ResourceSource::instance();
    for (uint32_t id : res::kUsedStrings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    for (const auto& d : res::kUsedDialogTexts)
        EXPECT_FALSE(source.DialogText(d.dialog, d.control).empty()) << d.dialog << " control " << d.control;
    EXPECT_NE(source.String(res::kStrIntRange).find("%2"), std::string::npos);
    // The trigger times, the condition grid and its value dialogs.
    for (uint32_t id : res::kTriggerUsedStrings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    for (const auto& d : res::kTriggerUsedDialogTexts)
        EXPECT_FALSE(source.DialogText(d.dialog, d.control).empty()) << d.dialog << " control " << d.control;
    // The online-set page.
    namespace oi = korvex::config_dialogs::oi;
    for (uint32_t id : oi::kUsedStrings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    for (int control : oi::kTextControls)
        EXPECT_FALSE(source.DialogText(oi::kTemplate, uint32_t(control)).empty()) << "control " << control;
    if (message_text) {
        for (unsigned code : oi::kUsedMessages) EXPECT_TRUE(message_text(code) && *message_text(code)) << std::hex << code;
    }
    // The timed-recording dialog and the messages of a refused start.
    namespace tr = korvex::config_dialogs::tr155;
    for (int control : tr::kTextControls)
        EXPECT_FALSE(source.DialogText(korvex::core::TimedRecordingDialogLogic::kTemplate, uint32_t(control)).empty())
            << "timed recording control " << control;
    if (message_text) {
        for (unsigned code : tr::kUsedMessages) EXPECT_TRUE(message_text(code) && *message_text(code)) << std::hex << code;
    }
    // The project dialogs, with their messages.
    namespace pj = korvex::config_dialogs::pj;
    for (uint32_t id : pj::kUsedStrings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    for (const auto& d : pj::kUsedDialogTexts)
        EXPECT_FALSE(source.DialogText(d.dialog, d.control).empty()) << d.dialog << " control " << d.control;
    if (message_text)
        for (unsigned code : pj::kUsedMessages) {
            const char* text = message_text(code);
            EXPECT_TRUE(text && *text) << std::hex << code;
        }
}

INSTANTIATE_TEST_SUITE_P(Sources, ConfigResourcesTest,
                         ::testing::Values(nullptr, "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"));

TEST(PageHelpersTest, PicturesMarginsAndColumnWidths) {
    for (int id : res::kUsedPictures)
        EXPECT_FALSE(korvex::ui::picture_bitmap(id).isNull() && korvex::ui::picture_icon(id).isNull()) << id;
    EXPECT_FALSE(korvex::config_dialogs::check_icon(true).isNull());
    EXPECT_EQ(korvex::config_dialogs::page_margins(801).x, 20);
    EXPECT_EQ(korvex::config_dialogs::page_margins(801).y, 10);
    EXPECT_EQ(korvex::config_dialogs::page_margins(800).x, 12);
    EXPECT_EQ(korvex::config_dialogs::page_margins(800).y, 7);

    using korvex::config_dialogs::load_column_widths;
    EXPECT_TRUE(load_column_widths("AdrScaleHeaderWidth50", 3).empty());
    ASSERT_TRUE(korvex::config_dialogs::save_column_widths("AdrScaleHeaderWidth50", {120, 80, 70000}));
    EXPECT_EQ(load_column_widths("AdrScaleHeaderWidth50", 3), (std::vector<int>{120, 80, 70000}));
    // A value of another length counts as missing.
    EXPECT_TRUE(load_column_widths("AdrScaleHeaderWidth50", 4).empty());
    const auto stored = platform::Registry::instance().get_binary(korvex::core::kSettingsKey, "AdrScaleHeaderWidth50");
    ASSERT_TRUE(stored);
    EXPECT_EQ((std::vector<uint8_t>(stored->begin(), stored->begin() + 4)), (std::vector<uint8_t>{120, 0, 0, 0}));
}

}  // namespace
