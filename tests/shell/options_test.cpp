// The options sheet through the frame's command: what each page stores and
// shows, OK and Cancel, the toolbar page's list, palette, drags and reset.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <memory>

#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/options/option_pages.h"
#include "shell/options/option_values.h"
#include "shell/shell_state.h"
#include "shell/ui_language.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;
namespace ku = korvex::ui;

std::vector<uint16_t> commands_of(const CToolBarEx& bar) {
    std::vector<uint16_t> ids;
    for (int i = 0; i < bar.ButtonCount(); ++i) ids.push_back(bar.Button(i).command);
    return ids;
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
        saved_ = kc::copy_settings_block();
        saved_help_ = help_file_path();
        help_file_path() = (scratch_.path() / "korvex.HLP").string();
        kc::g_language = 0;
        kc::g_recording_state = 0;
        kc::copy_text_field(kc::g_project_path, sizeof kc::g_project_path, scratch_.path().string() + "/");
        options_language_folder() = std::string(KORVEX_BIN_DIR);
        frame = std::make_unique<CMainFrame>(registry);
        ASSERT_TRUE(frame->Create());
        frame->resize(1200, 400);
    }
    void TearDown() override {
        ku::set_dialog_script(nullptr);
        frame.reset();
        options_language_folder().clear();
        help_file_path() = saved_help_;
        kc::unbind_language_library();
        ku::ResourceSource::instance().UseBuiltIn();
        kc::restore_settings_block(saved_);
        g_toolbar_mask = 0x7F;
    }
    // Runs the options command; `user` plays the sheet and presses a button.
    void RunOptions(const std::function<int(COptionSheet&)>& user) {
        ku::set_dialog_script([&](QDialog& dialog) { return user(static_cast<COptionSheet&>(dialog)); });
        registry.Execute(ku::cmd::kOptions);
        ku::set_dialog_script(nullptr);
    }
    template <class Page>
    static Page* ShowPage(COptionSheet& sheet, int index) {
        EXPECT_TRUE(sheet.SetActivePage(index));
        return dynamic_cast<Page*>(sheet.GetPage(index));
    }
    CToolBarEx* Bar(int index) const { return dynamic_cast<CToolBarEx*>(frame->Toolbar(index)); }

    ku::test::ScratchFolder scratch_{"options"};
    kc::SettingsBlockCopy saved_{};
    std::string saved_help_;
    ku::CommandRegistry registry;
    std::unique_ptr<CMainFrame> frame;
};

TEST(OptionValuesTest, LeadingNumbersAndFontSizes) {
    struct Case {
        const char* text;
        int number;
        uint8_t font_size;
    };
    const Case cases[] = {
        {"6", 6, 8},       {"4", 4, 8},     {"250", 250, 252}, {"254", 254, 8}, {"3 Pixel", 3, 8},
        {"abc", 0, 8},     {"", 0, 8},      {" 12 Pixel", 12, 14},
        {"99999999999999999999", 2147483647, 8},  // held at the int range, then a byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(options::leading_number(c.text), c.number) << c.text;
        EXPECT_EQ(options::font_size_setting(c.text), c.font_size) << c.text;
    }
}

TEST(OptionValuesTest, PaletteHitsImagesOnlyAndBeforeTheBarsEnd) {
    struct Case {
        int x, y, expected;
    };
    // Left edge 100, 16-pixel images, a bar of 3 buttons.
    const Case cases[] = {{100, 45, 0}, {116, 44, 0}, {117, 50, -1}, {122, 62, 1}, {138, 50, 1},
                          {144, 50, 2}, {166, 50, -1}, {100, 43, -1}, {100, 63, -1}, {99, 50, -1}};
    for (const Case& c : cases) EXPECT_EQ(options::palette_hit(c.x, c.y, 100, 16, 3), c.expected) << c.x << "," << c.y;
    const std::vector<uint16_t> defaults = {32781, 0, 32782, 32778};
    EXPECT_EQ(options::palette_command(defaults, 1), 32782);
    EXPECT_EQ(options::palette_command(defaults, 3), 0);
    EXPECT_EQ(options::first_line("Open\nOpen file"), "Open");
    EXPECT_EQ(options::first_line("Open"), "Open");
}

TEST_F(OptionsTest, SignalPageStoresTheComboTextsAndShowsThemNextTime) {
    struct Case {
        int control;
        const char* typed;
        int stored;
        const char* shown;
    };
    const Case cases[] = {
        {1099, "6", 8, "6"},        {1099, "4", 8, "6"},           {1099, "250", 252, "250"}, {1099, "254", 8, "6"},
        {1095, "3 Pixel", 3, "3 Pixel"}, {1097, "abc", 0, "0 Pixel"}, {1096, "12 Pixel", 12, "12 Pixel"},
    };
    auto stored = [](int control) {
        return control == 1099 ? int(kc::g_address_font_size)
               : control == 1095 ? int(kc::g_signal_width)
               : control == 1096 ? int(kc::g_signal_bin_default)
                                 : int(kc::g_signal_reg_default);
    };
    for (const Case& c : cases) {
        RunOptions([&](COptionSheet& sheet) {
            auto* page = ShowPage<COptSignal50>(sheet, 0);
            ku::find_control<QComboBox>(page, c.control)->setEditText(c.typed);
            return sheet.PressButton(ku::kIdOk);
        });
        EXPECT_EQ(stored(c.control), c.stored) << c.typed;
        RunOptions([&](COptionSheet& sheet) {
            auto* page = ShowPage<COptSignal50>(sheet, 0);
            EXPECT_EQ(ku::find_control<QComboBox>(page, c.control)->currentText().toStdString(), c.shown) << c.typed;
            return sheet.PressButton(ku::kIdCancel);
        });
    }
    // The radio groups and a face longer than the field: cut whole characters.
    const std::string face(150, 'x');
    std::string umlauts;
    for (int i = 0; i < 150; ++i) umlauts += "ä";
    RunOptions([&](COptionSheet& sheet) {
        auto* page = ShowPage<COptSignal50>(sheet, 0);
        ku::find_control<QAbstractButton>(page, 1054)->setChecked(true);
        ku::find_control<QAbstractButton>(page, 1302)->setChecked(true);
        ku::find_control<QComboBox>(page, 1098)->setEditText(QString::fromStdString(umlauts));
        return sheet.PressButton(ku::kIdOk);
    });
    EXPECT_EQ(kc::g_default_signal_color, 0);
    EXPECT_EQ(kc::g_address_display, 2);
    EXPECT_EQ(std::string(kc::g_address_font), umlauts.substr(0, 198));
}

TEST_F(OptionsTest, MissingProjectFolderIsOfferedOnceOnLeavingAndCreatedLevelByLevel) {
    const fs::path wanted = scratch_.path() / "Data" / "New";
    ku::test::ScriptedUser user;
    user.Answer(6);
    RunOptions([&](COptionSheet& sheet) {
        auto* page = ShowPage<COptDir>(sheet, 1);
        EXPECT_TRUE(ku::find_control(page, 1050)->isHidden());
        ku::find_control<QLineEdit>(page, 1061)->setText(QString::fromStdString(wanted.string()));
        ShowPage<COptLanguage>(sheet, 2);
        return sheet.PressButton(ku::kIdOk);
    });
    EXPECT_EQ(ku::test::message_codes(user.Seen()), std::vector<unsigned>{ku::kMsgCreateFolder});
    EXPECT_TRUE(fs::is_directory(wanted));
    EXPECT_EQ(std::string(kc::g_project_path), wanted.string() + "/");
    EXPECT_EQ(fs::path(ku::test::current_folder()), wanted);

    // No keeps the setting; while a recording runs the folder cannot be edited.
    ku::test::ScriptedUser refusing;
    refusing.Answer(7);
    kc::g_recording_state = 1;
    RunOptions([&](COptionSheet& sheet) {
        auto* page = ShowPage<COptDir>(sheet, 1);
        auto* edit = ku::find_control<QLineEdit>(page, 1061);
        EXPECT_FALSE(edit->isEnabled());
        edit->setText(QString::fromStdString((scratch_.path() / "Other").string()));
        return sheet.PressButton(ku::kIdOk);
    });
    EXPECT_EQ(refusing.Seen().size(), 1u);
    EXPECT_EQ(std::string(kc::g_project_path), wanted.string() + "/");
}

TEST_F(OptionsTest, LanguageListOffersTheLoadableLibrariesAndOkSwitches) {
    const fs::path dir = scratch_.path() / "libs";
    fs::create_directories(dir);
    for (const char* name : {"talmuna_en.so", "talmuna_fr.so"})
        fs::copy_file(fs::path(KORVEX_BIN_DIR) / name, dir / name);
    options_language_folder() = dir.string() + "/";
    RunOptions([&](COptionSheet& sheet) {
        QListWidget* list = ShowPage<COptLanguage>(sheet, 2)->List();
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "English");
        EXPECT_EQ(list->item(1)->text(), "Français");
        EXPECT_EQ(list->currentItem(), nullptr);  // German has no entry
        list->setCurrentRow(1);
        return sheet.PressButton(ku::kIdOk);
    });
    EXPECT_EQ(kc::g_language, 3);
    EXPECT_EQ(ku::ResourceSource::instance().String(kStrProjectsLabel), "Projets :");

    // Without any library the list is empty and the language stays.
    options_language_folder() = (scratch_.path() / "none").string() + "/";
    RunOptions([&](COptionSheet& sheet) {
        EXPECT_EQ(ShowPage<COptLanguage>(sheet, 2)->List()->count(), 0);
        return sheet.PressButton(ku::kIdOk);
    });
    EXPECT_EQ(kc::g_language, 3);
}

TEST_F(OptionsTest, CancelAfterChangingEveryPageKeepsSettingsButNotTheBarEdits) {
    const kc::SettingsBlockCopy before = kc::copy_settings_block();
    ku::test::ScriptedUser user;
    user.Answer(6);
    frame->show();
    CToolBarEx* help_bar = Bar(6);
    const size_t help_buttons = size_t(help_bar->ButtonCount());
    RunOptions([&](COptionSheet& sheet) {
        auto* signal = ShowPage<COptSignal50>(sheet, 0);
        ku::find_control<QComboBox>(signal, 1095)->setEditText("5 Pixel");
        ku::find_control<QAbstractButton>(signal, 1305)->toggle();
        auto* dir = ShowPage<COptDir>(sheet, 1);
        ku::find_control<QLineEdit>(dir, 1061)->setText(QString::fromStdString((scratch_.path() / "Moved").string()));
        ShowPage<COptLanguage>(sheet, 2)->List()->setCurrentRow(1);
        auto* bars = ShowPage<COptToolbar>(sheet, 3);
        bars->List()->item(0)->setCheckState(Qt::Unchecked);
        // The first palette image of the project-file bar dropped on the help bar.
        const QPoint from(bars->PaletteLeft() + 4, options::kPaletteTop + 4);
        const QPoint onto = help_bar->mapToGlobal(help_bar->ButtonRect(0).center() + QPoint(-4, 0));
        QTest::mousePress(bars, Qt::LeftButton, {}, from);
        EXPECT_TRUE(bars->Dragging());
        QTest::mouseMove(bars, bars->mapFromGlobal(onto));
        QTest::mouseRelease(bars, Qt::LeftButton, {}, bars->mapFromGlobal(onto));
        sheet.SetActivePage(0);
        return sheet.PressButton(ku::kIdCancel);
    });
    // Field by field: the block's padding bytes are not part of its value.
    const kc::SettingsBlock& was = before.block;
    EXPECT_EQ(kc::g_signal_width, was.signal_width);
    EXPECT_EQ(kc::g_open_with_same_cursorpos, was.open_with_same_cursorpos);
    EXPECT_STREQ(kc::g_project_path, was.project_path);
    EXPECT_STREQ(kc::g_address_font, was.address_font);
    EXPECT_EQ(kc::g_address_font_size, was.address_font_size);
    EXPECT_EQ(kc::g_default_signal_color, was.default_signal_color);
    EXPECT_EQ(kc::g_address_display, was.address_display);
    EXPECT_EQ(kc::g_language, 0);
    for (int i = 0; i < kToolbarCount; ++i) EXPECT_FALSE(frame->Toolbar(i)->isHidden()) << i;
    ASSERT_EQ(size_t(help_bar->ButtonCount()), help_buttons + 1);
    EXPECT_EQ(help_bar->Button(0).command, ku::toolbar_buttons(kToolbarTable[0].resource).front());
}

TEST_F(OptionsTest, OkWritesEveryOptionWithItsTypeAndSize) {
    auto& reg = platform::Registry::instance();
    reg.delete_key(kc::kSettingsKey);
    RunOptions([](COptionSheet& sheet) { return sheet.PressButton(ku::kIdOk); });
    struct Case {
        const char* name;
        platform::RegType type;
        size_t size;  // bytes of binary values
    };
    const Case cases[] = {
        {"Language", platform::RegType::binary, 4},          {"SignalfilePath", platform::RegType::string, 0},
        {"ProjectPath", platform::RegType::string, 0},       {"DefaultSignalColor", platform::RegType::binary, 1},
        {"ShowTooltipComment", platform::RegType::dword, 0}, {"ShowTooltipDriver", platform::RegType::dword, 0},
        {"ShowTooltipTime", platform::RegType::dword, 0},    {"ShowTooltipValue", platform::RegType::dword, 0},
        {"ShowTooltipDifference", platform::RegType::dword, 0}, {"PrintAdjustHeight", platform::RegType::dword, 0},
        {"OnlineAdjustHeight", platform::RegType::dword, 0}, {"OpenWithSameBase", platform::RegType::dword, 0},
        {"OpenWithSameCursorpos", platform::RegType::dword, 0}, {"ShowSymbols", platform::RegType::dword, 0},
        {"AddressDisplay", platform::RegType::binary, 1},    {"AddressFont", platform::RegType::string, 0},
        {"AddressFontSize", platform::RegType::binary, 1},   {"SignalWidth", platform::RegType::binary, 1},
        {"SignalBinDefault", platform::RegType::binary, 2},  {"SignalRegDefault", platform::RegType::binary, 2},
    };
    for (const Case& c : cases) {
        const auto value = reg.get(kc::kSettingsKey, c.name);
        ASSERT_TRUE(value.has_value()) << c.name;
        EXPECT_EQ(value->type, c.type) << c.name;
        if (c.type == platform::RegType::binary) {
            EXPECT_EQ(value->binary.size(), c.size) << c.name;
        }
    }
    EXPECT_EQ(*reg.get_string(kc::kSettingsKey, "ProjectPath"), std::string(kc::g_project_path));
    EXPECT_EQ(*reg.get_string(kc::kSettingsKey, "SignalfilePath"), std::string(kc::g_signal_file_path));
    EXPECT_EQ(*reg.get_binary(kc::kSettingsKey, "SignalBinDefault"),
              (std::vector<uint8_t>{uint8_t(kc::g_signal_bin_default), uint8_t(uint16_t(kc::g_signal_bin_default) >> 8)}));
}

TEST_F(OptionsTest, OkGivesEveryOpenWindowTheNewDisplaySettingsAndCancelNone) {
    struct Windows : kc::HeadlessSignalWindows {
        void RecreateFonts() override { ++fonts; }
        void RelayoutAndRedraw(int window) override { relaid.push_back(window); }
        int fonts = 0;
        std::vector<int> relaid;
    } windows;
    kc::SignalWindowServices* before = &kc::signal_window_services();
    kc::set_signal_window_services(&windows);
    for (int set : {1, 4}) {
        QMdiSubWindow* sub = frame->MdiArea()->addSubWindow(new QLabel("signals"));
        kc::g_project_config->live()->online_sets[size_t(set)].window = sub;
    }
    RunOptions([](COptionSheet& sheet) { return sheet.PressButton(ku::kIdCancel); });
    EXPECT_EQ(windows.fonts, 0);
    RunOptions([](COptionSheet& sheet) { return sheet.PressButton(ku::kIdOk); });
    EXPECT_EQ(windows.fonts, 1);
    EXPECT_EQ(windows.relaid, (std::vector<int>{1, 4}));
    for (int set : {1, 4}) kc::g_project_config->live()->online_sets[size_t(set)].window = nullptr;
    kc::set_signal_window_services(before);
}

TEST_F(OptionsTest, ClearedCheckHidesTheBarOnOkOnly) {
    struct Case {
        int button;
        bool hidden;
    };
    for (const Case c : {Case{ku::kIdCancel, false}, Case{ku::kIdOk, true}}) {
        RunOptions([&](COptionSheet& sheet) {
            auto* page = ShowPage<COptToolbar>(sheet, 3);
            EXPECT_EQ(page->List()->item(2)->text(), "Projekt");
            page->List()->item(2)->setCheckState(Qt::Unchecked);
            return sheet.PressButton(c.button);
        });
        EXPECT_EQ(frame->Toolbar(2)->isHidden(), c.hidden) << c.button;
        EXPECT_FALSE(frame->Toolbar(3)->isHidden());
    }
}

TEST_F(OptionsTest, ToolbarListFollowsTheLanguageAndOtherLanguagesShowNoPalette) {
    kc::g_language = 3;
    RunOptions([&](COptionSheet& sheet) {
        auto* page = ShowPage<COptToolbar>(sheet, 3);
        EXPECT_EQ(page->List()->item(0)->text(), "Projet fichier");
        EXPECT_EQ(page->List()->item(0)->data(Qt::UserRole).toInt(), 233);
        return sheet.PressButton(ku::kIdCancel);
    });
    kc::g_language = 2;
    RunOptions([&](COptionSheet& sheet) {
        auto* page = ShowPage<COptToolbar>(sheet, 3);
        page->resize(420, 270);
        EXPECT_EQ(page->List()->count(), 0);
        EXPECT_EQ(page->SelectedEntry(), -1);
        const QImage shown = page->grab().toImage();
        const QRgb background = shown.pixel(page->PaletteLeft() - 5, options::kPaletteTop + 8);
        for (int x = page->PaletteLeft(); x < page->PaletteLeft() + 5 * options::kPalettePitch; ++x)
            for (int y = options::kPaletteTop; y < options::kPaletteTop + 16; ++y)
                EXPECT_EQ(shown.pixel(x, y), background) << x << "," << y;
        return sheet.PressButton(ku::kIdOk);
    });
    for (int i = 0; i < kToolbarCount; ++i) EXPECT_FALSE(frame->Toolbar(i)->isHidden()) << i;
}

TEST_F(OptionsTest, ContextHelpCoversHiddenControlsAndThePalette) {
    RunOptions([&](COptionSheet& sheet) {
        sheet.resize(480, 360);
        auto* dir = ShowPage<COptDir>(sheet, 1);
        QWidget* hidden = ku::find_control(dir, 1071);
        EXPECT_TRUE(hidden->isHidden());
        EXPECT_EQ(dir->Help()->PopupIdAt(hidden->mapToGlobal(QPoint(5, 5))), 0x10009u);
        EXPECT_EQ(dir->Help()->PopupIdAt(dir->mapToGlobal(QPoint(5, 250))), 0u);
        auto* bars = ShowPage<COptToolbar>(sheet, 3);
        const auto at = [&](QPoint pos) { return bars->Help()->PopupIdAt(bars->mapToGlobal(pos)); };
        EXPECT_EQ(at(QPoint(bars->PaletteLeft() + 5, options::kPaletteTop + 5)), 0x10193u);
        EXPECT_EQ(at(QPoint(bars->PaletteLeft() + 19, options::kPaletteTop + 5)), 0u);  // the gap after an image
        EXPECT_EQ(at(ku::find_control(bars, 1071)->geometry().center()), 0x10192u);
        return sheet.PressButton(ku::kIdCancel);
    });
}

TEST_F(OptionsTest, ResetRestoresTheSelectedBar) {
    CToolBarEx* search = Bar(3);
    const std::vector<uint16_t> defaults = commands_of(*search);
    search->DeleteButton(0);
    search->InsertButton(1, Bar(6)->Button(0));
    ASSERT_NE(commands_of(*search), defaults);
    RunOptions([&](COptionSheet& sheet) {
        auto* page = ShowPage<COptToolbar>(sheet, 3);
        page->List()->setCurrentRow(3);
        page->ResetSelectedBar();
        return sheet.PressButton(ku::kIdCancel);
    });
    EXPECT_EQ(commands_of(*search), defaults);
}

// The toolbar page's list speaks each language: no English or French name
// is left as the German one, and no French name as the English one.
TEST(OptionToolbarNames, EachLanguageNamesEveryBarInItsOwnWords) {
    for (int entry = 0; entry < 7; ++entry) {
        SCOPED_TRACE(entry);
        const std::string german = options::toolbar_list_name(entry, 0);
        const std::string english = options::toolbar_list_name(entry, 1);
        const std::string french = options::toolbar_list_name(entry, 3);
        EXPECT_NE(english, german);
        EXPECT_NE(french, german);
        EXPECT_NE(french, english);
    }
}

}  // namespace
