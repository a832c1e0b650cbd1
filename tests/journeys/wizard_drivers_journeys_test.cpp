// Journeys of the new-project wizard's driver page changed after the
// address page was seen: the address page names the drivers loaded now.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config/program_state.h"
#include "journey.h"

namespace journey {
// Apart from the other journeys, which share one unity build.
namespace wizard_drivers_journeys {
namespace {

constexpr uint32_t kProjectWizard = 32846, kProjectSettings = 32787;
constexpr int kWizardBack = 12323, kWizardNext = 12324, kCancel = 2;
constexpr int kLoadedDrivers = 1069, kAddDriver = 1073, kRemoveDriver = 1071, kDriverTypes = 1077;
constexpr int kDriverCombo = 1036, kDriverSettings = 1016, kAddressField = 1290, kAddAddress = 1002,
              kAddressList = 1001;

// The texts of a combo box's entries, or of a list's first column.
std::vector<std::string> entries(QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; combo && i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
    return out;
}
std::vector<std::string> entries(QTreeWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) out.push_back(list->topLevelItem(i)->text(0).toStdString());
    return out;
}

// "Hinzufügen..." on the driver page, the driver type `name` chosen.
void add_driver(ModalAnswers& modal, QWidget* sheet, const char* name) {
    modal.Then([name](QWidget* chooser) {
        auto* list = qobject_cast<QTreeWidget*>(control(chooser, kDriverTypes));
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        if (found.isEmpty()) {
            click(button_by_id(chooser, kCancel));
            FAIL() << "no driver " << name << " to add";
        }
        click_at(list->viewport(), list->visualItemRect(found.front()).center());
        click(button_by_id(chooser, 1));
    });
    click(button_by_id(sheet, kAddDriver));
    ASSERT_EQ(modal.Left(), 0) << "no driver list";
}

}  // namespace

// The wizard with the simulated S7 and S5, Weiter to the address page,
// Zurück, the S5 removed and a second S7 added, Weiter again: the address
// page's Treiber box lists the drivers the driver page lists, each entry
// under the name the driver page gives it.
TEST_F(Journey, WizardsAddressPageNamesTheDriversOfTheDriverPage) {
    StoreUserFolders();
    ASSERT_TRUE(Start());
    std::vector<std::string> first_seen, driver_page, address_page;
    modal.Then([&](QWidget* sheet) {
        auto step = [&](auto&& act) {
            if (!::testing::Test::HasFatalFailure()) act();
        };
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        step([&] { add_driver(modal, sheet, "SIMATIC S7 (Demo)"); });
        step([&] { add_driver(modal, sheet, "SIMATIC S5 (Demo)"); });
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        step([&] { first_seen = entries(qobject_cast<QComboBox*>(control(sheet, kDriverCombo))); });
        step([&] { click(button_by_id(sheet, kWizardBack)); });
        step([&] {
            auto* loaded = qobject_cast<QTreeWidget*>(control(sheet, kLoadedDrivers));
            ASSERT_NE(loaded, nullptr);
            const auto s5 = loaded->findItems(QStringLiteral("SIMATIC S5"), Qt::MatchStartsWith);
            ASSERT_FALSE(s5.isEmpty()) << "no S5 on the driver page";
            click_at(loaded->viewport(), loaded->visualItemRect(s5.front()).center());
            click(button_by_id(sheet, kRemoveDriver));
        });
        step([&] { add_driver(modal, sheet, "SIMATIC S7 (Demo)"); });
        step([&] { driver_page = entries(qobject_cast<QTreeWidget*>(control(sheet, kLoadedDrivers))); });
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        step([&] { address_page = entries(qobject_cast<QComboBox*>(control(sheet, kDriverCombo))); });
        SaveScreen("journey_wizard_address_page_after_the_drivers_changed");
        click(button_by_id(sheet, kCancel));
    });
    ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
    modal.Clear();
    ASSERT_EQ(first_seen.size(), 2u);
    ASSERT_EQ(driver_page.size(), 2u);
    ASSERT_EQ(address_page.size(), driver_page.size()) << "the Treiber box lists other drivers than the driver page";
    for (size_t i = 0; i < driver_page.size(); ++i)
        EXPECT_EQ(address_page[i].rfind(driver_page[i], 0), 0u)
            << "entry " << i << " of the Treiber box is \"" << address_page[i] << "\", the driver page lists \""
            << driver_page[i] << "\"";
    EXPECT_EQ(Exit(), 0);
}

// The wizard with the simulated S7 on station 3, Weiter to the address
// page, Zurück, the S7's station changed to 4 by "Einstellungen...", Weiter
// again: the Treiber box names the S7 as the driver page names it now, and
// an address added there is listed under that driver.
TEST_F(Journey, WizardsAddressPageAfterAStationChangeNamesTheNewStation) {
    StoreUserFolders();
    ASSERT_TRUE(Start());
    std::string connection_before, connection_after, first_seen, after_change, listed_driver;
    const auto set_station = [this](QWidget* sheet, const QString& station) {
        auto* loaded = qobject_cast<QTreeWidget*>(control(sheet, kLoadedDrivers));
        ASSERT_NE(loaded, nullptr);
        ASSERT_GT(loaded->topLevelItemCount(), 0);
        click_at(loaded->viewport(), loaded->visualItemRect(loaded->topLevelItem(0)).center());
        modal.Then([station](QWidget* setup) {
            type_into(setup->findChild<QWidget*>(QStringLiteral("1003")), station);
            click(button(setup, QStringLiteral("OK")));
        });
        click(button_by_id(sheet, kDriverSettings));
        ASSERT_EQ(modal.Left(), 0) << "no driver settings";
    };
    const auto connection = [this](QWidget* sheet) {
        auto* loaded = qobject_cast<QTreeWidget*>(control(sheet, kLoadedDrivers));
        return loaded && loaded->topLevelItemCount() > 0 ? loaded->topLevelItem(0)->text(1).simplified().toStdString()
                                                         : std::string();
    };
    const auto shown_driver = [this](QWidget* sheet) {
        auto* combo = qobject_cast<QComboBox*>(control(sheet, kDriverCombo));
        return combo ? combo->currentText().simplified().toStdString() : std::string();
    };
    modal.Then([&](QWidget* sheet) {
        auto step = [&](auto&& act) {
            if (!::testing::Test::HasFatalFailure()) act();
        };
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        step([&] { add_driver(modal, sheet, "SIMATIC S7 (Demo)"); });
        step([&] { set_station(sheet, QStringLiteral("3")); });
        step([&] { connection_before = connection(sheet); });
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        step([&] { first_seen = shown_driver(sheet); });
        step([&] { click(button_by_id(sheet, kWizardBack)); });
        step([&] { set_station(sheet, QStringLiteral("4")); });
        step([&] { connection_after = connection(sheet); });
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        step([&] { after_change = shown_driver(sheet); });
        step([&] {
            auto* field = qobject_cast<QLineEdit*>(control(sheet, kAddressField));
            ASSERT_NE(field, nullptr);
            type_into(field, QStringLiteral("MW 10"));
            click(control(sheet, kAddAddress));
            auto* list = qobject_cast<QTableView*>(control(sheet, kAddressList));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->model()->rowCount(), 1) << "MW 10 was not taken";
            listed_driver = list->model()->index(0, 3).data().toString().simplified().toStdString();
        });
        SaveScreen("journey_wizard_address_page_after_a_station_change");
        click(button_by_id(sheet, kCancel));
    });
    ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
    modal.Clear();
    EXPECT_EQ(connection_before, "MPI 3");
    EXPECT_EQ(connection_after, "MPI 4") << "the driver page keeps the old station";
    EXPECT_NE(first_seen, after_change) << "the Treiber box names the S7 as before the change: " << after_change;
    EXPECT_NE(after_change.find("4"), std::string::npos) << "the Treiber box shows " << after_change;
    EXPECT_EQ(listed_driver, after_change) << "the address went to another driver";
    EXPECT_EQ(Exit(), 0);
}

// The wizard's first page left by Weiter with a new name makes the
// project's folder; Abbrechen on the next page leaves no folder behind.
TEST_F(Journey, CancelledWizardLeavesNoEmptyProjectFolder) {
    StoreUserFolders();
    ASSERT_TRUE(Start());
    const std::filesystem::path folder = Projects() / "Verworfen";
    bool made = false;
    modal.Then([&](QWidget* sheet) {
        type_into(control(sheet, 1050), QStringLiteral("Verworfen"));
        click(button_by_id(sheet, kWizardNext));
        made = std::filesystem::is_directory(folder);
        click(button_by_id(sheet, kCancel));
    });
    ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
    EXPECT_TRUE(made) << "Weiter made no folder";
    EXPECT_TRUE(wait_for([&] { return !std::filesystem::exists(folder); }, 5000)) << "the folder was left behind";
    EXPECT_EQ(Exit(), 0);
}

// Escape on each of the first pages of the wizard and of the project's
// settings sheet, its focus left where the page put it: the sheet closes as
// by Abbrechen, and no other window opens instead.
TEST_F(Journey, EscapeClosesTheWizardAndTheSettingsSheetOnEveryPage) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(Start({project}));
    enum class Sheet { kWizard, kSettings };
    const struct {
        Sheet sheet;
        int page;
        const char* screen;
    } rows[] = {
        {Sheet::kSettings, 0, "journey_escape_settings_addresses"},
        {Sheet::kSettings, 1, "journey_escape_settings_online_sets"},
        {Sheet::kSettings, 2, "journey_escape_settings_scaling"},
        {Sheet::kSettings, 3, "journey_escape_settings_trigger"},
        // The wizard closes the open project first.
        {Sheet::kWizard, 0, "journey_escape_wizard_name_page"},
        {Sheet::kWizard, 1, "journey_escape_wizard_driver_page"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screen);
        bool closed = false, other_window = false;
        modal.Then([&](QWidget* sheet) {
            const QPointer<QWidget> shown(sheet);
            if (row.sheet == Sheet::kWizard) {
                for (int i = 0; i < row.page; ++i) click(button_by_id(sheet, kWizardNext));
            } else if (auto* tabs = sheet->findChild<QTabWidget*>()) {
                click_at(tabs->tabBar(), tabs->tabBar()->tabRect(row.page).center());
            }
            SaveScreen(row.screen);
            // What Escape may open instead is noted and closed again.
            modal.Then([&](QWidget* opened) {
                other_window = true;
                click(button_by_id(opened, kCancel));
            });
            press_key(Qt::Key_Escape);
            closed = !shown || !shown->isVisible();
            if (!closed) click(button_by_id(sheet, kCancel));
        });
        ClickMenu(QStringLiteral("Projekt"), row.sheet == Sheet::kWizard ? kProjectWizard : kProjectSettings);
        EXPECT_TRUE(wait_for([&] { return modal.Left() <= 1; }, 5000)) << "the sheet did not show";
        modal.Clear();
        EXPECT_TRUE(closed) << "Escape left the sheet open";
        EXPECT_FALSE(other_window) << "Escape opened another window";
        EXPECT_EQ(korvex::core::g_project_modified.load(), 0) << "Escape changed the project";
    }
    EXPECT_EQ(Exit(), 0);
}

}  // namespace wizard_drivers_journeys
}  // namespace journey
