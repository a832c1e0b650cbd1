// The settings dialog and the symbol chooser, driven offscreen.
#include "common/find_symbol_dialog.h"
#include "s5/s5_setup_dlg.h"
#include "s5/s5_strings.h"

#include "dbase_fixture.h"

#include <platform/message_box.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using drv::s5::S5SetupLogic;
using drv::s5::S5SetupValues;

class QtDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "drivers_s5_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // lives for the whole test run
        }
    }
    void TearDown() override { platform::set_message_box_hook(nullptr); }
};

S5SetupValues cycle_exact_values() {
    S5SetupValues v;
    v.settings.mode = 1;
    v.settings.options = 1;
    v.settings.serial_flags = drv::s5::with_serial_port(0x112C, 3);
    v.settings.same_data = 0;
    v.settings.interval_ms = 500;
    v.settings.cycle_divider = 4;
    strcpy(v.settings.display_name, "Presse");
    return v;
}

template <class W>
W* ctl(const QDialog& dlg, int id) {
    W* w = dlg.findChild<W*>(QStringLiteral("ctl%1").arg(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

QStringList items(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

TEST_F(QtDialogs, S5SetupShowsTheSettingsAndCommitsTheEdits) {
    S5SetupLogic logic(cycle_exact_values(), drv::s5::kLanguageOffsetGerman, {1, 3, 4});
    CS5SetupDlg dlg(logic, [](int) { return 1; });
    dlg.set_file_picker([](QWidget*) { return std::optional<std::string>("/anlage/presse.seq"); });

    EXPECT_EQ(dlg.windowTitle(), "Eigenschaften");
    auto* port = ctl<QComboBox>(dlg, 1015);
    EXPECT_EQ(items(port), (QStringList{"COM1", "COM3", "COM4"}));
    EXPECT_EQ(port->currentText(), "COM3");
    auto* cycle = ctl<QCheckBox>(dlg, 1006);
    EXPECT_TRUE(cycle->isChecked());
    EXPECT_FALSE(cycle->isEnabled());
    auto* stop = ctl<QCheckBox>(dlg, 1007);
    auto* block_end = ctl<QCheckBox>(dlg, 1008);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(stop->isChecked());
    EXPECT_TRUE(block_end->isChecked());
    EXPECT_TRUE(ctl<QRadioButton>(dlg, 1005)->isChecked());
    auto* interval = ctl<QComboBox>(dlg, 1010);
    EXPECT_EQ(interval->count(), 10);
    EXPECT_EQ(interval->itemText(0), "Jeden Zyklus");
    EXPECT_EQ(interval->currentText(), "Jeden 4. Zyklus");
    EXPECT_EQ(ctl<QLineEdit>(dlg, 1026)->text(), "Presse");
    auto* add = ctl<QPushButton>(dlg, 1028);
    EXPECT_EQ(add->text(), "Hinzuf\u00fcgen...");

    port->setCurrentIndex(2);
    stop->setChecked(true);
    interval->setCurrentIndex(1);
    ctl<QRadioButton>(dlg, 1004)->setChecked(true);
    ctl<QLineEdit>(dlg, 1026)->setText("Neu");
    add->click();
    EXPECT_EQ(ctl<QLineEdit>(dlg, 1027)->text(), "/anlage/presse.seq");
    EXPECT_EQ(add->text(), "\u00c4ndern...");

    ctl<QPushButton>(dlg, 1)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const drv::s5::S5Settings& s = logic.result().settings;
    EXPECT_EQ(s.serial_flags, 0x412C);
    EXPECT_EQ(s.options, 3);
    EXPECT_EQ(s.same_data, 1);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.cycle_divider, 2);
    EXPECT_EQ(s.interval_ms, 500);  // not offered in cycle-exact mode
    EXPECT_STREQ(s.display_name, "Neu");
    EXPECT_EQ(logic.result().symbol_path, "/anlage/presse.seq");
}

TEST_F(QtDialogs, S5SetupOffersScanIntervalsAndKeepsAnUnknownOne) {
    S5SetupValues v = cycle_exact_values();
    v.settings.mode = 0;
    v.symbol_path = "/alt/anlage.seq";
    struct Case {
        const char* text;
        int interval;
    };
    for (const Case& c : {Case{"2 s", 2000}, Case{"750 ms", 500}, Case{"minimal", 0}}) {
        SCOPED_TRACE(c.text);
        S5SetupLogic logic(v, drv::s5::kLanguageOffsetGerman, {3});
        CS5SetupDlg dlg(logic, [](int) { return 1; });
        auto* interval = ctl<QComboBox>(dlg, 1010);
        EXPECT_EQ(interval->count(), 10);
        EXPECT_EQ(interval->currentText(), "500 ms");
        EXPECT_FALSE(ctl<QCheckBox>(dlg, 1007)->isEnabled());
        EXPECT_FALSE(ctl<QCheckBox>(dlg, 1008)->isEnabled());
        EXPECT_EQ(ctl<QPushButton>(dlg, 1028)->text(), "\u00c4ndern...");
        ctl<QPushButton>(dlg, 1029)->click();  // "Entfernen"
        EXPECT_EQ(ctl<QLineEdit>(dlg, 1027)->text(), "");
        EXPECT_EQ(ctl<QPushButton>(dlg, 1028)->text(), "Hinzuf\u00fcgen...");
        interval->setEditText(c.text);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(logic.result().settings.interval_ms, c.interval);
        EXPECT_EQ(logic.result().settings.mode, 0);
        EXPECT_EQ(logic.result().symbol_path, "");
    }
}

TEST_F(QtDialogs, S5SetupRefusedByTheDryRunStaysOpenAndChangesNothing) {
    std::vector<std::string> shown;
    platform::set_message_box_hook([&](const std::string& text, const std::string& caption, int, int icon) {
        shown.push_back(caption + "|" + text + "|" + std::to_string(icon));
        return platform::kIdOk;
    });
    const S5SetupValues before = cycle_exact_values();
    S5SetupLogic logic(before, drv::s5::kLanguageOffsetGerman, {1, 3});
    CS5SetupDlg dlg(logic, [](int) { return 0; });
    ctl<QLineEdit>(dlg, 1026)->setText("Anders");
    ctl<QPushButton>(dlg, 1)->click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Fehler|COM3 ist bereits durch einen anderen Treiber belegt!\n|16");
    ctl<QPushButton>(dlg, 2)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_STREQ(logic.result().settings.display_name, "Presse");
    EXPECT_EQ(logic.result().settings.serial_flags, before.settings.serial_flags);
}

// The dry run tries the port the user chose, not the one the driver had;
// a refusal names that port and the driver keeps its own.
TEST_F(QtDialogs, S5SetupDryRunTriesTheChosenPort) {
    std::vector<std::string> shown;
    platform::set_message_box_hook([&](const std::string& text, const std::string&, int, int) {
        shown.push_back(text);
        return platform::kIdOk;
    });
    for (const bool port_in_use : {true, false}) {
        SCOPED_TRACE(port_in_use);
        shown.clear();
        S5SetupLogic logic(cycle_exact_values(), drv::s5::kLanguageOffsetGerman, {1, 3, 4});
        std::vector<int> tried;
        CS5SetupDlg dlg(logic, [&](int port) {
            tried.push_back(port);
            return port_in_use ? 0 : 1;
        });
        dlg.show();
        auto* port = ctl<QComboBox>(dlg, 1015);
        ASSERT_EQ(port->currentText(), "COM3");
        port->setFocus();
        QTest::keyClick(port, Qt::Key_Down);
        ASSERT_EQ(port->currentText(), "COM4");
        ctl<QPushButton>(dlg, 1)->click();
        EXPECT_EQ(tried, std::vector<int>{4});
        if (port_in_use) {
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].rfind("COM4 ", 0), 0u) << shown[0];
            EXPECT_EQ(drv::s5::serial_port(logic.result().settings.serial_flags), 3);
            ctl<QPushButton>(dlg, 2)->click();
        } else {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(drv::s5::serial_port(logic.result().settings.serial_flags), 4);
        }
    }
}

TEST_F(QtDialogs, S5SetupContextHelpPassesEachControlsId) {
    S5SetupLogic logic(cycle_exact_values(), drv::s5::kLanguageOffsetGerman, {3});
    CS5SetupDlg dlg(logic, [](int) { return 1; });
    std::vector<std::pair<std::string, int>> calls;
    dlg.set_help([&](const std::string& file, int context) { calls.emplace_back(file, context); });
    const std::pair<int, int> expected[] = {{1015, 0x10120}, {1013, 0x10121}, {1011, 0x10122}, {1006, 0x10123},
                                            {1007, 0x10124}, {1008, 0x10125}, {1, 0x10100},    {2, 0x10101}};
    for (const auto& [id, context] : expected) {
        EXPECT_EQ(dlg.context_of(dlg.control(id)), context) << id;
        EXPECT_TRUE(dlg.direct_help(dlg.control(id)));
    }
    // A radio button inside the time-stamp group takes the group's help.
    EXPECT_EQ(dlg.context_of(dlg.control(1004)), 0x10121);
    EXPECT_FALSE(dlg.direct_help(dlg.control(1026)));
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[3], std::make_pair(std::string("vexger.hlp"), 0x10123));

    S5SetupLogic english(cycle_exact_values(), drv::s5::kLanguageOffsetEnglish, {3});
    EXPECT_EQ(english.help_file(), "vexeng.hlp");
    EXPECT_EQ(english.title(), "Properties");
}

TEST_F(QtDialogs, FindSymbolListsSetsAndFilesAndLoadsTheChoice) {
    s5test::TempDir dir("findsymdlg");
    s5test::make_step7_project(dir.path / "proj");
    s5test::write_file(dir.path / "proj" / "anlage.seq", "x\n");
    const std::string project = (dir.path / "proj").string();

    CFindSymbol dlg(project + "/ydbs/00000001/symlist.dbf");
    EXPECT_EQ(dlg.windowTitle(), "Suche Symbole");
    auto* list = ctl<QListWidget>(dlg, 1016);
    auto* load = ctl<QPushButton>(dlg, 1018);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "Anlage S\u00fcd");
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(load->isEnabled());

    auto* type = ctl<QComboBox>(dlg, 1136);
    EXPECT_EQ(type->currentIndex(), 0);
    type->setCurrentIndex(1);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "anlage.seq");
    load->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.chosen_path(), project + "/anlage.seq");

    CFindSymbol seq(project + "/anlage.seq");
    EXPECT_EQ(ctl<QComboBox>(seq, 1136)->currentIndex(), 1);
    seq.set_folder(dir.str());  // a folder without ".seq" files
    EXPECT_EQ(ctl<QListWidget>(seq, 1016)->count(), 0);
    EXPECT_FALSE(ctl<QPushButton>(seq, 1018)->isEnabled());
    ctl<QPushButton>(seq, 1019)->click();
    EXPECT_EQ(seq.result(), QDialog::Rejected);
    EXPECT_EQ(seq.chosen_path(), "");
}

TEST_F(QtDialogs, FindSymbolDoubleClickLoadsTheClickedSet) {
    s5test::TempDir dir("findsymdlg");
    s5test::make_step7_project(dir.path / "proj");
    CFindSymbol dlg("");
    dlg.set_folder((dir.path / "proj").string());
    auto* list = ctl<QListWidget>(dlg, 1016);
    ASSERT_EQ(list->count(), 2);
    list->setCurrentRow(0);
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.chosen_path(), (dir.path / "proj" / "YDBS" / "00000001" / "SYMLIST.DBF").string());
}

}  // namespace
