// CS7SetupDlg on the offscreen platform: the controls show the model and
// OK commits what they hold.
#include <gtest/gtest.h>

#include "platform/help.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "s7/cs7_setup_dlg.h"

using namespace drv::s7;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "drivers_s7_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's devices must not outlive it at process exit.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

template <class W>
W* control(QDialog& d, int id) {
    W* w = d.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

}  // namespace

TEST(CS7SetupDlg, ValuesAreCommittedToTheBlob) {
    app();
    S7Settings current;
    S7SetupModel model(current, false, kLanguageOffsetGerman, "");
    BlConnection tried{};
    CS7SetupDlg dlg(model, [&](const BlConnection& c) {
        tried = c;
        return 1;
    }, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "Eigenschaften");
    EXPECT_EQ(control<QLineEdit>(dlg, kCtlStation)->text(), "2");
    EXPECT_FALSE(control<QCheckBox>(dlg, kCtlPlcStop)->isEnabled()) << "options only in mode 1";
    EXPECT_TRUE(control<QComboBox>(dlg, kCtlInterval)->isEnabled());

    control<QLineEdit>(dlg, kCtlName)->setText("Line 4");
    control<QLineEdit>(dlg, kCtlStation)->setText("7");
    control<QLineEdit>(dlg, kCtlSlot)->setText("2");
    control<QCheckBox>(dlg, kCtlCycleExact)->setChecked(true);
    EXPECT_TRUE(control<QCheckBox>(dlg, kCtlPlcStop)->isEnabled());
    EXPECT_FALSE(control<QComboBox>(dlg, kCtlInterval)->isEnabled());
    control<QCheckBox>(dlg, kCtlPlcStop)->setChecked(true);
    control<QRadioButton>(dlg, kCtlOnlyOnChange)->setChecked(true);

    QTimer::singleShot(0, &dlg, [&] { control<QPushButton>(dlg, kCtlOk)->click(); });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_STREQ(tried.station, "7");
    const S7Settings& s = dlg.committed();
    const std::vector<uint8_t> blob = encode_s7_setup_blob(s, -1, true);
    const S7BlobContents back = decode_s7_setup_blob(blob.data(), int(blob.size()), kS7DriverVersion, true, current);
    ASSERT_EQ(back.status, S7BlobStatus::kApplied);
    EXPECT_STREQ(back.settings.connection.station, "7");
    EXPECT_EQ(back.settings.connection.slot, 2);
    EXPECT_EQ(back.settings.mode, 1);
    EXPECT_EQ(back.settings.options, 2);
    EXPECT_EQ(back.settings.same_data, 0);
    EXPECT_STREQ(back.settings.display_name, "Line 4");
}

TEST(CS7SetupDlg, RefusedOkKeepsTheDialogOpen) {
    app();
    S7SetupModel model(S7Settings(), false, kLanguageOffsetGerman, "");
    CS7SetupDlg dlg(model, [](const BlConnection&) { return 1; }, nullptr);
    std::string refused;
    dlg.show_refusal = [&](const std::string& text, const std::string&) { refused = text; };
    control<QLineEdit>(dlg, kCtlStation)->setText("1234");
    QTimer::singleShot(0, &dlg, [&] {
        control<QPushButton>(dlg, kCtlOk)->click();
        EXPECT_TRUE(dlg.isVisible());
        control<QPushButton>(dlg, kCtlCancel)->click();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(refused, "Ungültige Stationsadresse");
    EXPECT_STREQ(dlg.committed().connection.station, "2") << "nothing committed";
}

// The context menu at `at` with its first entry, "Direkthilfe", chosen.
static void choose_direct_help_at(QWidget& dlg, QPoint at) {
    QTimer::singleShot(0, &dlg, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            auto* menu = qobject_cast<QMenu*>(popup);
            if (menu && !menu->actions().isEmpty()) menu->actions().first()->trigger();
            popup->close();
        }
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, dlg.mapToGlobal(at));
    QApplication::sendEvent(&dlg, &e);
}

TEST(CS7SetupDlg, ConnectedDisablesTheConnectionAndHelpNamesTheContext) {
    app();
    S7SetupModel model(S7Settings(), true, kLanguageOffsetEnglish, "");
    CS7SetupDlg dlg(model, [](const BlConnection&) { return 1; }, nullptr);
    EXPECT_FALSE(control<QLineEdit>(dlg, kCtlStation)->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(dlg, kCtlCycleExact)->isEnabled());
    dlg.show();
    QWidget* label = control<QWidget>(dlg, kCtlRackLabel);
    const QPoint at = label->mapTo(&dlg, label->rect().center());
    uint32_t shown = 0;
    std::string file;
    dlg.show_help = [&](uint32_t ctx, const char* f) {
        shown = ctx;
        file = f;
    };
    choose_direct_help_at(dlg, at);
    EXPECT_EQ(shown, 0x10130u);
    EXPECT_EQ(file, "vexeng.hlp");
}

// Without a viewer of its own, "Direkthilfe" asks the program's help for
// the control's popup in the language's help file.
TEST(CS7SetupDlg, DirectHelpReachesTheProgramsHelpWithTheControlsContext) {
    app();
    S7SetupModel model(S7Settings(), false, kLanguageOffsetGerman, "");
    CS7SetupDlg dlg(model, [](const BlConnection&) { return 1; }, nullptr);
    dlg.show();
    struct Call {
        std::string file;
        uint32_t context;
        int command;
    };
    std::vector<Call> calls;
    platform::set_win_help_hook([&](const std::string& file, uint32_t context, int command) {
        calls.push_back({file, context, command});
        return true;
    });
    QWidget* label = control<QWidget>(dlg, kCtlStationLabel);
    const QPoint at = label->mapTo(&dlg, label->rect().center());
    choose_direct_help_at(dlg, at);
    platform::set_win_help_hook(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, "vexger.hlp");
    EXPECT_EQ(calls[0].context, 0x10127u);
    EXPECT_EQ(calls[0].command, platform::kWinHelpContextPopup);
}

TEST(CS7SetupDlg, SymbolFileIsChosenAndRemoved) {
    app();
    S7SetupModel model(S7Settings(), false, kLanguageOffsetGerman, "");
    std::string asked_from = "unset";
    CS7SetupDlg dlg(model, [](const BlConnection&) { return 1; }, [&](const std::string& from) {
        asked_from = from;
        return std::string("/plant/lists/Line4.SEQ");
    });
    auto* add = control<QPushButton>(dlg, kCtlAddSymbols);
    EXPECT_EQ(add->text(), "Hinzufügen...");
    add->click();
    EXPECT_EQ(asked_from, "");
    EXPECT_EQ(control<QLineEdit>(dlg, kCtlProjectPath)->text(), "/plant/lists");
    EXPECT_EQ(control<QLineEdit>(dlg, kCtlSymbolSet)->text(), "Line4.SEQ");
    EXPECT_EQ(add->text(), "Ändern...");
    EXPECT_EQ(model.symbol_path, "/plant/lists/Line4.SEQ");
    control<QPushButton>(dlg, kCtlRemoveSymbols)->click();
    EXPECT_EQ(model.symbol_path, "");
    EXPECT_EQ(control<QLineEdit>(dlg, kCtlProjectPath)->text(), "");
    EXPECT_EQ(add->text(), "Hinzufügen...");
}
