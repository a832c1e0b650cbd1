// Dialog kit: controls by id, the property sheet in tab and wizard mode
// through the dialog runner, context help.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "core/services.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_pages.h"
#include "ui/dialogs/help_service.h"
#include "ui/dialogs/property_sheet.h"
#include "ui/menus/menu_bridge.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "language_resources.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::ui;

// A page that logs what the sheet asks of it and can refuse.
class LoggingPage : public CPropertyPage {
public:
    LoggingPage(uint32_t id, std::vector<std::string>* log) : CPropertyPage(id), log_(log) {
        setWindowTitle(QStringLiteral("Seite %1").arg(id));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(with_id(new QLineEdit(this), int(id) + 1000));
    }
    bool OnSetActive() override { return Log("set"), true; }
    bool OnKillActive() override { return Log("kill"), !refuse_leave; }
    void OnOK() override { Log("ok"); }
    void OnCancel() override { Log("cancel"); }
    int OnWizardNext() override { return Log("next"), next; }
    bool OnWizardFinish() override { return Log("finish"), true; }

    bool refuse_leave = false;
    int next = 0;

private:
    void Log(const char* what) { log_->push_back(std::to_string(TemplateId()) + " " + what); }
    std::vector<std::string>* log_;
};

class PropertySheetTest : public ::testing::Test {
protected:
    void SetUp() override { ResourceSource::instance().UseBuiltIn(); }
    void TearDown() override { set_dialog_script(nullptr); }
    std::vector<std::string> log;
};

TEST_F(PropertySheetTest, TabModeOkRunsOkHandlingOfVisitedPagesOnly) {
    CPropertySheet sheet("Einstellungen");
    auto* a = new LoggingPage(268, &log);
    auto* b = new LoggingPage(275, &log);
    auto* c = new LoggingPage(276, &log);
    sheet.AddPage(a);
    sheet.AddPage(b);
    sheet.AddPage(c);
    set_dialog_script([&](QDialog& dialog) {
        auto& s = static_cast<CPropertySheet&>(dialog);
        EXPECT_EQ(s.GetActiveIndex(), 0);
        EXPECT_NE(find_control<QLineEdit>(&s, 1268), nullptr);
        // The user clicks the second tab, then OK.
        s.findChild<QTabWidget*>()->setCurrentIndex(1);
        return s.PressButton(kIdOk);
    });
    EXPECT_EQ(sheet.DoModal(), kIdOk);
    EXPECT_EQ(log, (std::vector<std::string>{"268 set", "268 kill", "275 set", "275 kill", "268 ok", "275 ok"}));
    EXPECT_EQ(find_control<QPushButton>(&sheet, kIdCancel)->text(), "Abbrechen");
}

TEST_F(PropertySheetTest, PageThatRefusesToBeLeftKeepsTheSheetOpen) {
    CPropertySheet sheet("Einstellungen");
    auto* a = new LoggingPage(268, &log);
    sheet.AddPage(a);
    sheet.AddPage(new LoggingPage(275, &log));
    a->refuse_leave = true;
    set_dialog_script([&](QDialog& dialog) {
        auto& s = static_cast<CPropertySheet&>(dialog);
        s.findChild<QTabWidget*>()->setCurrentIndex(1);
        EXPECT_EQ(s.GetActiveIndex(), 0);
        EXPECT_EQ(s.findChild<QTabWidget*>()->currentIndex(), 0);
        EXPECT_EQ(s.PressButton(kIdOk), 0);
        return s.PressButton(kIdCancel);
    });
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
    EXPECT_EQ(log, (std::vector<std::string>{"268 set", "268 kill", "268 kill", "268 cancel"}));
}

TEST_F(PropertySheetTest, WizardModeWalksPagesByIndexAndFinishesWith12325) {
    CPropertySheet sheet("Neues Projekt");
    auto* first = new LoggingPage(213, &log);
    auto* second = new LoggingPage(268, &log);
    auto* third = new LoggingPage(278, &log);
    sheet.AddPage(first);
    sheet.AddPage(second);
    sheet.AddPage(third);
    sheet.SetWizardMode();
    first->next = 278;  // skips a page by template id
    set_dialog_script([&](QDialog& dialog) {
        auto& s = static_cast<CPropertySheet&>(dialog);
        EXPECT_TRUE(find_control<QPushButton>(&s, kIdOk)->isHidden());
        EXPECT_EQ(s.PressButton(kIdWizFinish), 0);  // not offered yet
        s.PressButton(kIdWizNext);
        EXPECT_EQ(s.GetActiveIndex(), 2);
        s.PressButton(kIdWizBack);
        EXPECT_EQ(s.GetActiveIndex(), 1);
        s.PressButton(kIdWizNext);
        s.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        EXPECT_TRUE(find_control<QPushButton>(&s, kIdWizNext)->isHidden());
        return s.PressButton(kIdWizFinish);
    });
    EXPECT_EQ(sheet.DoModal(), kIdWizFinish);
    EXPECT_EQ(log, (std::vector<std::string>{"213 set", "213 next", "213 kill", "278 set", "278 kill", "268 set",
                                              "268 next", "268 kill", "278 set", "278 finish", "213 ok", "268 ok",
                                              "278 ok"}));
}

class RecordingHelp : public HelpService {
public:
    void WinHelp(uint32_t data, int command) override { calls.emplace_back(data, command); }
    std::vector<std::pair<uint32_t, int>> calls;
};

TEST(ContextHelpTest, RightClickOnAControlOpensItsPopupHelpAndTheHelpKeyTheTopic) {
    ResourceSource::instance().UseBuiltIn();
    RecordingHelp help;
    set_help_service(&help);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = with_id(new QLabel("Liste", &dialog), 1203);
    auto* plain = new QLabel("ohne Hilfe", &dialog);
    layout->addWidget(list);
    layout->addWidget(plain);
    dialog.resize(200, 100);
    dialog.show();
    ContextHelp context(&dialog, 151, {{1203, 65905}});

    QStringList offered;
    menus::MenuBridge::SetPopupRunner([&](QMenu& menu, const QPoint&) {
        for (QAction* a : menu.actions()) offered << a->text();
        return menu.actions().value(0);
    });
    const QPoint on_list = list->mapToGlobal(list->rect().center());
    QContextMenuEvent event(QContextMenuEvent::Mouse, list->rect().center(), on_list);
    QCoreApplication::sendEvent(list, &event);
    EXPECT_EQ(offered, QStringList{"Direkthilfe"});
    EXPECT_EQ(context.PopupIdAt(plain->mapToGlobal(plain->rect().center())), 0u);
    EXPECT_FALSE(context.ShowMenuAt(plain->mapToGlobal(plain->rect().center())));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(plain, &f1);
    menus::MenuBridge::SetPopupRunner(nullptr);
    set_help_service(nullptr);

    ASSERT_EQ(help.calls.size(), 2u);
    EXPECT_EQ(help.calls[0], std::make_pair(65905u, korvex::core::kHelpContextPopup));
    EXPECT_EQ(help.calls[1], std::make_pair(0x20000u + 151, korvex::core::kHelpContext));
}

// A field that takes every key and opens no help, as a file dialog's name
// field does.
class GreedyEdit : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        QLineEdit::keyPressEvent(event);
        event->accept();
    }
};

// F1 on the focused control of a dialog built from template 161: a control
// with a help of its own answers once; any other, whatever it does with
// the key, opens the dialog's topic.
TEST(HelpKeyTest, OpensTheDialogsTopicWhereTheFocusedControlOpensNone) {
    install_help_key();
    const struct {
        const char* control;
        std::function<QWidget*()> make;
        bool own_help;
    } rows[] = {
        {"a field that takes every key", [] { return new GreedyEdit; }, false},
        {"a field that leaves the key", [] { return new QLineEdit; }, false},
        {"a field in a dialog with its own help", [] { return new GreedyEdit; }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control);
        RecordingHelp help;
        set_help_service(&help);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        QWidget* field = row.make();
        layout->addWidget(field);
        apply_dialog_texts(&dialog, 161);
        // Owned by the dialog, as a dialog keeps its own.
        if (row.own_help) (new ContextHelp(&dialog, 161, {}))->SetTopic(0x20123);
        dialog.show();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &f1);
        set_help_service(nullptr);
        const uint32_t topic = row.own_help ? 0x20123u : 0x20000u + 161;
        EXPECT_EQ(help.calls, (std::vector<std::pair<uint32_t, int>>{{topic, korvex::core::kHelpContext}}));
    }
}

// The help window closed and a help asked for before the program's loop
// came round again: the page asked for shows, and stays.
TEST(HtmlHelpTest, HelpAskedForRightAfterItsWindowClosedStaysShown) {
    test::ScratchFolder folder("help");
    std::string page = "<html><body>";
    for (const char* anchor : {"0x20001", "0x20002"})
        page += std::string("<h3><a name=\"") + anchor + "\"></a>" + anchor + "</h3><p>Text.</p>";
    std::ofstream(folder.path() / "korGER.html") << page << "</body></html>";
    ASSERT_EQ(setenv("KORVEX_HELP_DIR", folder.path().c_str(), 1), 0);
    HtmlHelp help([] { return std::string("korGER.hlp"); });
    ASSERT_TRUE(help.Launch(0x20001, korvex::core::kHelpContext));
    help.Window()->close();
    ASSERT_TRUE(help.Launch(0x20002, korvex::core::kHelpContext));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    unsetenv("KORVEX_HELP_DIR");
    ASSERT_NE(help.Window(), nullptr);
    EXPECT_TRUE(help.Window()->isVisible());
    EXPECT_EQ(help.Window()->source().fragment(), QStringLiteral("0x20002"));
}

TEST(DialogKitTest, ControlsAreNamedByIdAndTakeTheirTexts) {
    ResourceSource::instance().UseBuiltIn();
    QDialog dialog;
    auto* finish = with_id(new QPushButton(&dialog), kIdWizFinish);
    auto* unknown = with_id(new QPushButton("bleibt", &dialog), 4711);
    apply_dialog_texts(&dialog, res::kDlgPropertySheet);
    EXPECT_EQ(finish->objectName(), "id12325");
    EXPECT_EQ(control_id(finish), 12325);
    EXPECT_EQ(control_id(&dialog), 0);
    EXPECT_EQ(find_control<QPushButton>(&dialog, 12325), finish);
    EXPECT_EQ(finish->text(), "Fertig stellen");
    EXPECT_EQ(unknown->text(), "bleibt");
}

// A program-built OK, Cancel or Help that its template does not name takes
// the library's standard text; a template's own text stays first.
TEST(DialogKitTest, OkCancelAndHelpSpeakTheLibrarysLanguage) {
    korvex::ui::test::MessageTextFn message_text = nullptr;
    ASSERT_TRUE(korvex::ui::test::use_language_resources("talmuna_en.so", &message_text));
    QDialog dialog;
    auto* ok = with_id(new QPushButton("OK", &dialog), kIdOk);
    auto* cancel = with_id(new QPushButton("Abbrechen", &dialog), kIdCancel);
    auto* help = with_id(new QPushButton("Hilfe", &dialog), kIdHelp);
    apply_dialog_texts(&dialog, 4711);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(help->text(), "Help");
    // The signal-file information names its Cancel "Close".
    apply_dialog_texts(&dialog, 177);
    EXPECT_EQ(cancel->text(), "Close");
    ResourceSource::instance().UseBuiltIn();
}

}  // namespace
