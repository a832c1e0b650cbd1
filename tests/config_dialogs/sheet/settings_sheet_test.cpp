// CAdress: its size from the screen, the command table of Enter, Esc and
// Next, and both on the real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "config_dialogs/recording_mode/ui/record_mode_page.h"
#include "config_dialogs/sheet/ui/settings_page.h"
#include "config_dialogs/sheet/ui/settings_sheet.h"
#include "core/config/program_settings.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::config_dialogs;
namespace ui = korvex::ui;

TEST(SheetSizeTest, FollowsTheScreen) {
    struct Case {
        int w, h, sheet_w, sheet_h;
    };
    const Case cases[] = {
        {1280, 1024, 1180, 720}, {1920, 1200, 1180, 720}, {1280, 800, 1180, 700}, {1280, 768, 1180, 700},
        {1280, 700, 1180, 700},  {1280, 600, 1180, 600},  {1024, 768, 984, 720},  {1100, 740, 1060, 700},
        {800, 600, 800, 600},    {640, 480, 640, 480},    {1000, 900, 1000, 720}, {0, 0, 0, 0},
        {-5, 600, 0, 0},
    };
    for (const Case& c : cases) {
        const QSize size = settings_sheet_size(c.w, c.h);
        EXPECT_EQ(size, QSize(c.sheet_w, c.sheet_h)) << c.w << " x " << c.h;
    }
}

TEST(SheetCommandTest, EnterEscAndNextBecomePageCommands) {
    struct Case {
        int command;
        bool focused;
        int index, pages;
        int id;
        bool double_click, relayout;
    };
    const Case cases[] = {
        {1, true, 0, 5, 1, false, false},          {2, true, 3, 5, 2, false, false},
        {1, false, 0, 5, 1002, false, false},      {2, false, 0, 5, 1002, false, false},
        {1, false, 0, 1, 1148, false, false},      {2, false, 1, 5, 1073, false, false},
        {1, false, 2, 5, 1017, true, false},       {2, false, 3, 5, 1042, false, false},
        {1, false, 4, 5, 1, false, false},         {2, false, 4, 5, 2, false, false},
        {12323, false, 3, 7, 12323, false, true},  {12324, true, 2, 7, 12324, false, true},
        {12324, false, 0, 7, 12324, false, true},  {12324, false, 2, 7, 1002, false, false},
        {12324, false, 3, 7, 1148, false, false},  {12324, false, 4, 7, 1049, false, false},
        {12324, false, 5, 7, 1042, false, false},  {12324, false, 6, 7, 12324, false, true},
        {12325, false, 6, 7, 12325, false, false}, {1002, false, 0, 5, 1002, false, false},
    };
    for (const Case& c : cases) {
        const SheetCommand to = translate_sheet_command(c.command, c.focused, c.index, c.pages);
        EXPECT_EQ(to.id, c.id) << c.command << " at " << c.index;
        EXPECT_EQ(to.double_click_focus, c.double_click) << c.command << " at " << c.index;
        EXPECT_EQ(to.relayout, c.relayout) << c.command << " at " << c.index;
    }
}

// A page with a field that notes the commands it is handed.
class FieldPage : public CSettingsPage {
public:
    explicit FieldPage(uint32_t id) : CSettingsPage(id, 0x20000 + id) {
        auto* layout = new QVBoxLayout(this);
        field = ui::with_id(new QLineEdit(this), 1001);
        field->installEventFilter(this);
        layout->addWidget(field);
        layout->addStretch();
    }
    bool OnCommand(int id) override {
        commands.push_back(id);
        return id == 1002;
    }
    bool eventFilter(QObject*, QEvent* event) override {
        double_clicks += event->type() == QEvent::MouseButtonDblClick;
        return false;
    }
    QLineEdit* field;
    std::vector<int> commands;
    int double_clicks = 0;
};

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        saved_ = korvex::core::g_settings_block;
    }
    void TearDown() override {
        ui::set_dialog_script(nullptr);
        set_screen_size_source(nullptr);
        korvex::core::g_settings_block = saved_;
    }
    // The five pages of the settings arrangement; the recording-mode page last.
    std::vector<FieldPage*> AddSettingsPages(CAdress& sheet) {
        std::vector<FieldPage*> pages;
        for (uint32_t id : {276u, 268u, 275u, 269u}) {
            pages.push_back(new FieldPage(id));
            sheet.AddPage(pages.back());
        }
        sheet.AddPage(new CAdrRecordMode50);
        return pages;
    }
    // The settings arrangement on a screen of that size, shown, with the
    // user's doings; the sheet's result.
    int RunSettingsSheet(QSize screen, const std::function<int(CAdress&, std::vector<FieldPage*>&)>& user) {
        set_screen_size_source([screen] { return screen; });
        CAdress sheet(kStrSheetCaption);
        std::vector<FieldPage*> pages = AddSettingsPages(sheet);
        ui::set_dialog_script([&](QDialog& dialog) {
            auto& s = static_cast<CAdress&>(dialog);
            Settle(s);
            return user(s, pages);
        });
        return sheet.DoModal();
    }
    static void Settle(QDialog& dialog) {
        dialog.show();
        dialog.activateWindow();
        QApplication::processEvents();
        QApplication::processEvents();
    }
    static void Press(QWidget* target, int key) {
        target->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    korvex::core::SettingsBlock saved_;
};

TEST_F(SheetTest, TakesItsSizeFromTheScreen) {
    const QSize screens[] = {{1280, 1024}, {1280, 800}, {1024, 768}, {800, 600}, {640, 480}};
    const QSize sheets[] = {{1180, 720}, {1180, 700}, {984, 720}, {800, 600}, {640, 480}};
    for (int i = 0; i < 5; ++i) {
        set_screen_size_source([&] { return screens[i]; });
        CAdress sheet(kStrSheetCaption);
        AddSettingsPages(sheet);
        ui::set_dialog_script([&](QDialog& dialog) {
            Settle(dialog);
            EXPECT_EQ(dialog.frameGeometry().size(), sheets[i]);
            EXPECT_EQ(dialog.windowTitle(), "Projekteinstellungen");
            // The page area grew with the sheet.
            const QRect page = static_cast<CAdress&>(dialog).PageRect();
            EXPECT_GT(page.width(), sheets[i].width() - 40);
            EXPECT_GT(page.height(), sheets[i].height() - 120);
            static_cast<CAdress&>(dialog).SetActivePage(4);
            QApplication::processEvents();
            korvex::ui::test::save_screen(&dialog, "settings_sheet_" + std::to_string(screens[i].width()));
            return static_cast<CAdress&>(dialog).PressButton(ui::kIdCancel);
        });
        EXPECT_EQ(sheet.DoModal(), ui::kIdCancel);
    }
}

TEST_F(SheetTest, EnterInAPageFieldRunsThePageCommandAndEscOnTheLastPageCancels) {
    std::vector<std::vector<int>> commands;
    int double_clicks = 0;
    const int result = RunSettingsSheet({1280, 1024}, [&](CAdress& s, std::vector<FieldPage*>& shown) {
        std::vector<FieldPage*>& pages = shown;
        Press(pages[0]->field, Qt::Key_Return);  // adds the address
        Press(pages[0]->field, Qt::Key_Return);
        EXPECT_TRUE(s.isVisible());
        s.SetActivePage(1);
        Press(pages[1]->field, Qt::Key_Enter);
        s.SetActivePage(2);
        Press(pages[2]->field, Qt::Key_Return);  // after a double click in the field
        s.SetActivePage(3);
        Press(pages[3]->field, Qt::Key_Return);
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(s.result(), 0);
        s.SetActivePage(4);
        Press(ui::find_control(s.GetActivePage(), 1054), Qt::Key_Escape);
        // Read before the sheet and its pages go.
        commands = {pages[0]->commands, pages[1]->commands, pages[2]->commands, pages[3]->commands};
        double_clicks = pages[2]->double_clicks;
        return s.result();
    });
    EXPECT_EQ(result, ui::kIdCancel);
    EXPECT_EQ(commands[0], (std::vector<int>{1002, 1002}));
    EXPECT_EQ(commands[1], std::vector<int>{1073});
    EXPECT_EQ(commands[2], std::vector<int>{1017});
    EXPECT_EQ(double_clicks, 1);
    EXPECT_EQ(commands[3], std::vector<int>{1042});
}

// Escape cancels wherever the focus is, on the pages whose Enter runs a
// page command too; Enter on the last page is OK.
TEST_F(SheetTest, EscAnywhereAndEnterOnTheLastPageCloseTheSheet) {
    enum Target { kCancelButton, kPageField, kLastPageControl };
    struct Case {
        int page, key;
        Target target;
        int result;
    };
    for (const Case c : {Case{0, Qt::Key_Escape, kCancelButton, ui::kIdCancel},
                         Case{0, Qt::Key_Escape, kPageField, ui::kIdCancel},
                         Case{1, Qt::Key_Escape, kPageField, ui::kIdCancel},
                         Case{2, Qt::Key_Escape, kPageField, ui::kIdCancel},
                         Case{3, Qt::Key_Escape, kPageField, ui::kIdCancel},
                         Case{4, Qt::Key_Return, kLastPageControl, ui::kIdOk}}) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        bool page_command = true;
        EXPECT_EQ(RunSettingsSheet({1024, 768},
                                   [&](CAdress& s, std::vector<FieldPage*>& pages) {
                                       s.SetActivePage(c.page);
                                       QWidget* target = c.target == kCancelButton ? ui::find_control(&s, ui::kIdCancel)
                                                         : c.target == kPageField ? pages[size_t(c.page)]->field
                                                                                  : ui::find_control(&s, 1054);
                                       Press(target, c.key);
                                       page_command = false;
                                       for (int i = 0; i < 4; ++i) page_command |= !pages[size_t(i)]->commands.empty();
                                       return s.result();
                                   }),
                  c.result);
        EXPECT_FALSE(page_command);
    }
}

TEST_F(SheetTest, APageShownAfterATabSwitchFillsTheEnlargedRectangle) {
    const int result = RunSettingsSheet({1280, 1024}, [&](CAdress& s, std::vector<FieldPage*>& pages) {
        const QRect rect = s.PageRect();
        EXPECT_EQ(pages[0]->geometry(), rect);
        for (int index : {2, 4}) {
            s.findChild<QTabWidget*>()->setCurrentIndex(index);
            QApplication::processEvents();
            EXPECT_EQ(s.GetActivePage()->geometry(), rect) << index;
        }
        korvex::ui::test::save_screen(&s, "settings_sheet_recording_mode");
        return s.PressButton(ui::kIdCancel);
    });
    EXPECT_EQ(result, ui::kIdCancel);
}

TEST_F(SheetTest, WizardFinishAppliesATypedInterval) {
    set_screen_size_source([] { return QSize(800, 600); });
    korvex::core::g_recording_mode = 1;
    korvex::core::g_file_split_mode = 3;
    korvex::core::g_file_split_interval = 6000000;
    CAdress sheet(kStrSheetCaption);
    sheet.SetWizardMode();
    sheet.AddPage(new FieldPage(213));
    auto* page = new CAdrRecordMode50;
    sheet.AddPage(page);
    ui::set_dialog_script([&](QDialog& dialog) {
        auto& s = static_cast<CAdress&>(dialog);
        Settle(s);
        s.PressButton(ui::kIdWizNext);
        QApplication::processEvents();
        EXPECT_EQ(s.GetActivePage(), page);
        EXPECT_EQ(page->geometry(), s.PageRect());
        auto* interval = ui::find_control<QLineEdit>(page, 1050);
        EXPECT_EQ(interval->text(), "10");
        interval->setFocus();
        interval->selectAll();
        QTest::keyClicks(interval, "45");
        korvex::ui::test::save_screen(&s, "wizard_recording_mode_800");
        // Enter on the last page of the wizard finishes.
        Press(interval, Qt::Key_Return);
        return s.result();
    });
    EXPECT_EQ(sheet.DoModal(), ui::kIdWizFinish);
    EXPECT_EQ(korvex::core::g_file_split_interval, 45 * 600000LL);
}

}  // namespace
