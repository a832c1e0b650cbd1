// Every dialog of a new project, its settings and the drivers, looked at in
// each language: no text cut by its control or run into the next, and no
// text of another language where the program has one in its own.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include "dialog_texts.h"
#include "journey.h"
#include "ui/commands/command_ids.h"
#include "ui/dialogs/property_sheet.h"

namespace journey {
namespace {

namespace cmd = korvex::ui::cmd;

struct DialogLanguage {
    const char* dialogs;  // wizard, settings, drivers
    const char* code;
    int column;           // of the language tables
    const char* pick;     // its entry on the options' language page; "" for German
};

class DialogTexts : public Journey, public ::testing::WithParamInterface<DialogLanguage> {
protected:
    // The language chosen on the options sheet, as a person switches it.
    void ChooseLanguage() {
        if (!*GetParam().pick) return;
        modal.Then([this](QWidget* sheet) { choose_language(sheet, "Sprache", QString::fromUtf8(GetParam().pick)); });
        ClickMenu("Optionen", cmd::kOptions);
        ASSERT_TRUE(modal.Done()) << "no options sheet";
    }

    // The title of the menu-bar popup that holds command `id`.
    QString MenuOf(uint32_t id) {
        for (QAction* title : Frame()->menuBar()->actions())
            if (QMenu* menu = title->menu())
                for (QAction* item : menu->actions())
                    if (!item->menu() && item->data().toUInt() == id) return QString(title->text()).remove('&');
        ADD_FAILURE() << "no menu holds command " << id;
        return {};
    }

    // The window as it shows now: its screenshot, and what a person would
    // find wrong in its texts.
    void Look(QWidget* window, const std::string& name) {
        QApplication::processEvents();
        const std::string shot = std::string("dialogs-") + GetParam().code + "-" + name;
        SaveScreen(shot);
        EXPECT_EQ(clipped_texts(window).join("\n").toStdString(), "") << "cut or run together in " << shot;
        EXPECT_EQ(foreign_texts(visible_texts(window), GetParam().column).join(" | ").toStdString(), "")
            << "of another language in " << shot;
        ++looked_;
    }

    int looked_ = 0;
};


TEST_P(DialogTexts, ShowEveryTextWholeInTheirLanguage) {
    ASSERT_TRUE(Start());
    ChooseLanguage();
    ASSERT_FALSE(HasFatalFailure());
    const std::string dialogs = GetParam().dialogs;
    if (dialogs == "wizard") {
        wizard_page_shown = [&](QWidget* wizard) {
            auto* sheet = dynamic_cast<korvex::ui::CPropertySheet*>(wizard);
            ASSERT_NE(sheet, nullptr);
            Look(wizard, "wizard-page" + std::to_string(sheet->GetActiveIndex() + 1));
        };
        MakeDemoProject();
        wizard_page_shown = nullptr;
        EXPECT_EQ(looked_, 7) << "not every wizard page was looked at";
    } else {
        MakeDemoProject();
    }
    ASSERT_FALSE(HasFatalFailure());

    if (dialogs == "settings") {
        // Every page of the project's settings.
        modal.Then([&](QWidget* sheet) {
            for_each_page(sheet, [&](int i) { Look(sheet, "settings-page" + std::to_string(i + 1)); });
            click(button_by_id(sheet, 2));
        });
        ClickMenu(MenuOf(cmd::kProjectSettings), cmd::kProjectSettings);
        ASSERT_TRUE(modal.Done()) << "no settings sheet";
        EXPECT_EQ(looked_, 5);
    }

    if (dialogs == "drivers") {
        // The PLC connection, its list of drivers to add, and each demo
        // driver's own settings.
        const QString menu = MenuOf(cmd::kPlcConnection);
        modal.Then([&](QWidget* dialog) {
            Look(dialog, "plc-connection");
            modal.Then([&](QWidget* chooser) {
                Look(chooser, "driver-list");
                click(button_by_id(chooser, 2));
            });
            click(button_by_id(dialog, 1073));
            EXPECT_EQ(modal.Left(), 0) << "no driver list";
            click(button_by_id(dialog, 1));
        });
        ClickMenu(menu, cmd::kPlcConnection);
        ASSERT_TRUE(modal.Done()) << "no PLC connection";
        for (int row = 0; row < 2; ++row) {
            QPointer<QWidget> connection;
            modal.Then([&, row](QWidget* dialog) {
                connection = dialog;
                open_driver_settings(dialog, row);
            });
            modal.Then([&, row](QWidget* setup) {
                Look(setup, row == 0 ? "driver-s7" : "driver-s5");
                if (row == 0) {
                    // The S7's symbol-file chooser, opened with "Hinzufügen...".
                    auto* add = setup->findChild<QAbstractButton*>(QStringLiteral("1028"));
                    ASSERT_NE(add, nullptr) << "the S7 settings offer no symbol file to add";
                    modal.Then([&](QWidget* chooser) {
                        Look(chooser, "symbol-chooser");
                        const char* titles[] = {"Suche Symbole", "Find symbols", "Rechercher des symboles"};
                        EXPECT_EQ(chooser->windowTitle().toStdString(), titles[GetParam().column]);
                        auto* cancel = chooser->findChild<QAbstractButton*>(QStringLiteral("ctl1019"));
                        ASSERT_NE(cancel, nullptr);
                        click(cancel);
                    });
                    click(add);
                    EXPECT_EQ(modal.Left(), 0) << "no symbol-file chooser";
                }
                // The driver's own dialog: its buttons carry no ids.
                auto* buttons = setup->findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                for (QAbstractButton* b : buttons->buttons())
                    if (buttons->buttonRole(b) == QDialogButtonBox::RejectRole) {
                        click(b);
                        break;
                    }
                // Back in the PLC connection's own loop, which no step waits for.
                QTimer::singleShot(0, connection, [&] { click(button_by_id(connection, 1)); });
            });
            ClickMenu(menu, cmd::kPlcConnection);
            ASSERT_TRUE(wait_for([&] { return modal.Done(); })) << "driver " << row;
        }
        EXPECT_EQ(looked_, 5);
    }
    EXPECT_EQ(Exit(MenuBarTitles().front()), 0);
}

const DialogLanguage kDialogLanguages[] = {
    {"wizard", "de", 0, ""},    {"wizard", "en", 1, "English"},   {"wizard", "fr", 2, "Fran"},
    {"settings", "de", 0, ""},  {"settings", "en", 1, "English"}, {"settings", "fr", 2, "Fran"},
    {"drivers", "de", 0, ""},   {"drivers", "en", 1, "English"},  {"drivers", "fr", 2, "Fran"},
};

INSTANTIATE_TEST_SUITE_P(Journey, DialogTexts, ::testing::ValuesIn(kDialogLanguages),
                         [](const ::testing::TestParamInfo<DialogLanguage>& info) {
                             return std::string(info.param.dialogs) + "_" + info.param.code;
                         });

}  // namespace
}  // namespace journey
