// Journeys of a change that must not be lost: one edit of the project's
// settings, or of a shown file's scaling or selection, confirmed with OK;
// the close then asks, "Ja" keeps the change, and the next start shows it.
// Each row runs in a process of its own.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config_dialogs/online_sets/ui/online_member_list.h"
#include "core/config/program_state.h"
#include "journey.h"

namespace journey {
namespace change_kept {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

constexpr uint32_t kCloseProject = 32784, kProjectSettings = 32787, kCloseSignalFile = 32806,
                   kSignalSelection = 32829, kSignalScaling = 32830;
// Trigger page: its list (which no other page has), the post-trigger
// time's value field and the notifications.
constexpr int kTriggerList = 1096, kPostTriggerValue = 1052, kNotifications = 1268, kConditionGrid = 1017;
// The notifications dialog: speech on, spoken text, its text.
constexpr int kSpeechOn = 1282, kSpeakText = 1285, kSpeechText = 1048;
// Scaling page: the signal list and the unit.
constexpr int kScaleList = 1018, kUnit = 1073;
// Online-set page: time per pixel, the signal whose symbol is edited, its
// symbol, "Übernehmen", the available signals, the members and ">".
constexpr int kTimeValue = 1106, kTimeSpin = 1107, kSignalCombo = 1061, kSymbol = 1063, kApplySymbol = 1203, kAvailable = 1266,
              kMembers = 1041, kAddSelected = 1073;
// Recording page: a new file per size, and the size.
constexpr int kPerSize = 1208, kSize = 1061;

// The scaling list's row whose first cell names `address`; -1 when none does.
int scale_row(QTableView* list, const QString& address) {
    for (int r = 0; list && r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data().toString().simplified() == address) return r;
    return -1;
}

void click_row(QTableView* list, int row) {
    list->scrollTo(list->model()->index(row, 0));
    click_at(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
}

// A field typed into and left with Tab, as a person moves on.
void type_and_leave(QWidget* field, const QString& text) {
    type_into(field, text);
    press_key(Qt::Key_Tab);
}

QString text_of(QWidget* sheet, int id) {
    auto* edit = qobject_cast<QLineEdit*>(control(sheet, id));
    return edit ? edit->text() : QStringLiteral("<no field %1>").arg(id);
}

// One change of a settings page: `make` does it on the sheet, `read` says
// what the page shows of it.
struct Change {
    const char* name;
    int page_control;
    std::function<void(ModalAnswers&, QWidget* sheet)> make;
    std::function<std::string(ModalAnswers&, QWidget* sheet)> read;
};

void unit_of_mw10(ModalAnswers&, QWidget* sheet) {
    auto* list = qobject_cast<QTableView*>(control(sheet, kScaleList));
    ASSERT_NE(list, nullptr);
    const int row = scale_row(list, QStringLiteral("MW 10"));
    ASSERT_GE(row, 0) << "the scaling page lists no MW 10";
    click_row(list, row);
    type_and_leave(control(sheet, kUnit), QStringLiteral("mbar"));
}

std::string read_unit_of_mw10(ModalAnswers&, QWidget* sheet) {
    auto* list = qobject_cast<QTableView*>(control(sheet, kScaleList));
    const int row = scale_row(list, QStringLiteral("MW 10"));
    if (row < 0) return "no MW 10";
    click_row(list, row);
    return text_of(sheet, kUnit).toStdString();
}

// The speech text of the current trigger's notifications, read or set in
// its dialog.
std::string speech(ModalAnswers& modal, QWidget* sheet, const QString* set) {
    std::string seen;
    modal.Then([&](QWidget* dialog) {
        if (set) {
            check(qobject_cast<QAbstractButton*>(control(dialog, kSpeechOn)));
            check(qobject_cast<QAbstractButton*>(control(dialog, kSpeakText)));
            type_into(control(dialog, kSpeechText), *set);
        }
        seen = text_of(dialog, kSpeechText).toStdString();
        click(button_by_id(dialog, set ? 1 : 2));
    });
    click(control(sheet, kNotifications));
    // Inside the sheet's own step, so the steps left tell.
    EXPECT_EQ(modal.Left(), 0) << "the notifications did not show";
    return seen;
}

// The value of the first trigger's first condition (E 0.0 = 1 in the demo
// project), read or chosen in the dialog a double click on it opens.
std::string first_condition(ModalAnswers& modal, QWidget* sheet, const QString* set) {
    auto* grid = qobject_cast<QAbstractScrollArea*>(control(sheet, kConditionGrid));
    if (!grid) return "no condition grid";
    std::string seen;
    modal.Then([&](QWidget* value) {
        auto* choice = value->findChild<QComboBox*>();
        ASSERT_NE(choice, nullptr) << "the condition's dialog offers no values";
        if (set) choose(choice, choice->findText(*set));
        seen = choice->currentText().toStdString();
        click(button_by_id(value, set ? 1 : 2));
    });
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
    EXPECT_EQ(modal.Left(), 0) << "a double click on the condition opened no dialog";
    return seen;
}

// The symbol of E 0.0 (the first one listed), read or set with "Übernehmen".
std::string symbol_of_e00(ModalAnswers&, QWidget* sheet, const QString* set) {
    auto* combo = qobject_cast<QComboBox*>(control(sheet, kSignalCombo));
    int entry = -1;
    for (int i = 0; combo && i < combo->count() && entry < 0; ++i)
        if (combo->itemText(i).simplified() == QStringLiteral("E 0.0")) entry = i;
    if (entry < 0) return "no E 0.0 to name";
    // From no entry, the list's first step lands on the first entry.
    for (int tries = 0; tries < 2 && combo->currentIndex() != entry; ++tries) choose(combo, entry);
    if (set) {
        type_into(control(sheet, kSymbol), *set);
        click(control(sheet, kApplySymbol));
    }
    if (set) choose(combo, entry);
    if (combo->currentIndex() != entry) return "E 0.0 could not be chosen";
    return combo->currentText().simplified().toStdString() + " = " + text_of(sheet, kSymbol).toStdString();
}

const QString kFalse = QStringLiteral("0 - FALSE"), kSpoken = QStringLiteral("Druck zu hoch"), kSymbolText = QStringLiteral("Ventil");

const Change kProjectChanges[] = {
    {"PostTriggerTime", kTriggerList,
     [](ModalAnswers&, QWidget* sheet) { type_and_leave(control(sheet, kPostTriggerValue), QStringLiteral("8")); },
     [](ModalAnswers&, QWidget* sheet) { return text_of(sheet, kPostTriggerValue).toStdString(); }},
    {"TriggerCondition", kTriggerList,
     [](ModalAnswers& m, QWidget* sheet) { first_condition(m, sheet, &kFalse); },
     [](ModalAnswers& m, QWidget* sheet) { return first_condition(m, sheet, nullptr); }},
    {"SpeechText", kTriggerList, [](ModalAnswers& m, QWidget* sheet) { speech(m, sheet, &kSpoken); },
     [](ModalAnswers& m, QWidget* sheet) { return speech(m, sheet, nullptr); }},
    {"ScalingUnit", kScaleList, unit_of_mw10, read_unit_of_mw10},
    {"NewFileBySize", kPerSize,
     [](ModalAnswers&, QWidget* sheet) {
         check(qobject_cast<QAbstractButton*>(control(sheet, kPerSize)));
         type_and_leave(control(sheet, kSize), QStringLiteral("80"));
     },
     [](ModalAnswers&, QWidget* sheet) {
         auto* per_size = qobject_cast<QAbstractButton*>(control(sheet, kPerSize));
         return std::string(per_size && per_size->isChecked() ? "per size " : "not per size ") +
                text_of(sheet, kSize).toStdString();
     }},
    {"TimePerPixel", kTimeSpin,
     [](ModalAnswers&, QWidget* sheet) { type_and_leave(control(sheet, kTimeValue), QStringLiteral("35")); },
     [](ModalAnswers&, QWidget* sheet) { return text_of(sheet, kTimeValue).toStdString(); }},
    {"SymbolApplied", kTimeSpin,
     [](ModalAnswers& m, QWidget* sheet) { symbol_of_e00(m, sheet, &kSymbolText); },
     [](ModalAnswers& m, QWidget* sheet) { return symbol_of_e00(m, sheet, nullptr); }},
};

// A journey that closes what it changed: the close through the menu, its
// question answered "Ja"; the question's text, empty when none came.
class ClosingJourney : public Journey {
protected:
    // The window showing the file, opened through "Signaldatei öffnen..."
    // when none shows it.
    QMdiSubWindow* Open(const std::string& path) {
        QMdiSubWindow* shown = nullptr;
        auto find = [&] {
            for (QMdiSubWindow* w : SignalWindows())
                if (shows_file(w, path)) shown = w;
            return shown != nullptr;
        };
        if (find()) return shown;
        OpenSignalFile(path);
        wait_for(find);
        return shown;
    }

    QString CloseAnsweringYes(const QString& menu, uint32_t id, const std::string& screen) {
        QString question;
        modal.Then([&](QWidget* box) {
            auto* message_box = qobject_cast<QMessageBox*>(box);
            question = message_box ? message_box->text() : box->windowTitle();
            SaveScreen(screen);
            answer(box, QMessageBox::Yes);
        });
        ClickMenu(menu, id);
        if (!modal.Done()) modal.Clear();
        return question;
    }
};

class ProjectChange : public ClosingJourney, public ::testing::WithParamInterface<Change> {
protected:
    // The project's settings shown on the change's page; `act` done there,
    // then OK (`ok`) or Cancel. What the page showed of the change after `act`.
    std::string Settings(const std::function<void(QWidget* sheet)>& act, bool ok) {
        std::string seen;
        modal.Then([&](QWidget* sheet) {
            show_page_with(sheet, GetParam().page_control);
            act(sheet);
            seen = GetParam().read(modal, sheet);
            SaveScreen(std::string("journey_change_") + GetParam().name + (ok ? "_ok" : "_cancel"));
            click(button_by_id(sheet, ok ? 1 : 2));
        });
        ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
        EXPECT_TRUE(modal.Done()) << "the settings did not show";
        return seen;
    }
};

// A saved project opened; its settings changed on one page and confirmed;
// "Projekt schließen" asks, "Ja" keeps the change, and the next start shows
// it. A look without a change, and Cancel, leave the project unchanged.
TEST_P(ProjectChange, AskedAtTheCloseAndKept) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(Start({project}));
    ASSERT_EQ(kc::g_project_modified, 0) << "the project counts as changed before any change";
    const std::string before = Settings([](QWidget*) {}, false);
    EXPECT_EQ(kc::g_project_modified, 0) << "a look at the settings changed the project";
    const std::string changed = Settings([&](QWidget* sheet) { GetParam().make(modal, sheet); }, true);
    ASSERT_NE(changed, before) << "the page does not show the change";

    const QString question = CloseAnsweringYes(QStringLiteral("Projekt"), kCloseProject,
                                               std::string("journey_change_") + GetParam().name + "_question");
    EXPECT_TRUE(question.contains(QStringLiteral("Projekt")))
        << "the close did not ask about the changed project: " << question.toStdString();
    EXPECT_EQ(Exit(), 0);

    ASSERT_TRUE(Start({project}));
    EXPECT_EQ(Settings([](QWidget*) {}, false), changed) << "the change is gone the next start";
    EXPECT_EQ(kc::g_project_modified, 0);
    EXPECT_EQ(Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Journey, ProjectChange, ::testing::ValuesIn(kProjectChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// What a shown file's Signalskalierung or Signalauswahl changes, and how
// the page reads it back.
struct FileChange {
    const char* name;
    uint32_t command;
    std::function<void(QWidget* sheet)> make;
    std::function<std::string(QWidget* sheet)> read;
};

int member_count(QWidget* sheet) {
    auto* members = dynamic_cast<korvex::config_dialogs::CAdrOnlineList*>(control(sheet, kMembers));
    return members ? members->GetMemberCount() : -1;
}

// The members' labels in the list's order, and their number.
std::string member_labels(QWidget* sheet) {
    auto* members = dynamic_cast<korvex::config_dialogs::CAdrOnlineList*>(control(sheet, kMembers));
    if (!members) return "no member list";
    std::string out = std::to_string(members->GetMemberCount()) + " members:";
    for (const auto* m = members->GetFirstMember(); m; m = members->GetNextMember(m)) out += " " + m->label;
    return out;
}

const FileChange kFileChanges[] = {
    {"Scaling", kSignalScaling,
     [](QWidget* sheet) {
         ModalAnswers none;
         unit_of_mw10(none, sheet);
     },
     [](QWidget* sheet) {
         ModalAnswers none;
         return read_unit_of_mw10(none, sheet);
     }},
    {"Selection", kSignalSelection,
     [](QWidget* sheet) {
         auto* available = qobject_cast<QAbstractItemView*>(control(sheet, kAvailable));
         ASSERT_NE(available, nullptr);
         ASSERT_GT(available->model()->rowCount(), 0) << "no signal left to add";
         click_at(available->viewport(), available->visualRect(available->model()->index(0, 0)).center());
         click(control(sheet, kAddSelected));
     },
     [](QWidget* sheet) { return std::to_string(member_count(sheet)) + " members"; }},
    // A trigger's state as a row of the file's window.
    {"TriggerRow", kSignalSelection,
     [](QWidget* sheet) {
         auto* available = qobject_cast<QAbstractItemView*>(control(sheet, kAvailable));
         ASSERT_NE(available, nullptr);
         const QAbstractItemModel* model = available->model();
         QModelIndex trigger;
         for (int r = 0; r < model->rowCount() && !trigger.isValid(); ++r)
             for (int c = 0; c < model->columnCount() && !trigger.isValid(); ++c)
                 if (model->index(r, c).data().toString().simplified() == QStringLiteral("Trigger 1"))
                     trigger = model->index(r, c);
         ASSERT_TRUE(trigger.isValid()) << "Signalauswahl offers no Trigger 1";
         click_at(available->viewport(), available->visualRect(trigger).center());
         click(control(sheet, kAddSelected));
     },
     member_labels},
};

class FileChangeJourney : public ClosingJourney, public ::testing::WithParamInterface<FileChange> {
protected:
    std::string FileSettings(const std::function<void(QWidget* sheet)>& act, bool ok) {
        std::string seen;
        modal.Then([&](QWidget* sheet) {
            act(sheet);
            seen = GetParam().read(sheet);
            SaveScreen(std::string("journey_file_change_") + GetParam().name + (ok ? "_ok" : "_cancel"));
            click(button_by_id(sheet, ok ? 1 : 2));
        });
        ClickMenu(QStringLiteral("Signaldatei"), GetParam().command);
        EXPECT_TRUE(modal.Done()) << "the file's settings did not show";
        return seen;
    }
};

// A recording opened beside its saved project; the file's scaling or
// selection changed and confirmed; the file's close asks about the file,
// "Ja" keeps the change for its next opening, and the project stays
// unchanged.
TEST_P(FileChangeJourney, AskedAtTheFilesCloseAndKept) {
    const std::string recorded = MakeRecording(2);
    ASSERT_FALSE(recorded.empty());
    modal.Then([](QWidget* q) { answer(q, QMessageBox::Yes); });  // the project lists its recording
    ASSERT_EQ(Exit(), 0);
    std::string project;
    for (const auto& e : fs::directory_iterator(ProjectFolder()))
        if (named_with_extension(e.path(), "prj")) project = e.path().string();
    ASSERT_FALSE(project.empty());

    ASSERT_TRUE(Start({project}));
    QMdiSubWindow* window = Open(recorded);
    ASSERT_NE(window, nullptr) << "the recording is not shown";
    ASSERT_EQ(kc::g_project_modified, 0);
    const std::string before = FileSettings([](QWidget*) {}, false);
    const std::string changed = FileSettings(GetParam().make, true);
    ASSERT_NE(changed, before) << "the page does not show the change";
    EXPECT_EQ(kc::g_project_modified, 0) << "the file's change was taken as the project's";

    const QString file_name = QString::fromStdString(fs::path(recorded).filename().string());
    const QString question = CloseAnsweringYes(QStringLiteral("Signaldatei"), kCloseSignalFile,
                                               std::string("journey_file_change_") + GetParam().name + "_question");
    EXPECT_TRUE(question.contains(file_name))
        << "the file's close did not ask about its change: " << question.toStdString();

    window = Open(recorded);
    ASSERT_NE(window, nullptr) << "the recording is not shown again";
    EXPECT_EQ(FileSettings([](QWidget*) {}, false), changed) << "the file's change is gone";
    // The project lists the files it shows, so the file opened again is a
    // change of the project's.
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

INSTANTIATE_TEST_SUITE_P(Journey, FileChangeJourney, ::testing::ValuesIn(kFileChanges),
                         [](const ::testing::TestParamInfo<FileChange>& info) { return std::string(info.param.name); });

// What a person does that changes nothing the project stores. The end
// through "Projekt > Beenden" then asks nothing.
enum class Look { kOpenAndCompare, kOpenAndZoom, kFormulaNewSheetCancelled, kNotificationsCancelled };

struct LookRow {
    const char* name;
    Look look;
};

constexpr uint32_t kSaveProject = 32778, kCompare = 32862;
constexpr int kFormulaButton = 1074, kFormulaNew = 1073, kTimeBase = 1059;

class NoQuestion : public ClosingJourney, public ::testing::WithParamInterface<LookRow> {
protected:
    // The demo project with two recordings, saved with both shown, and the
    // program started again with it: the older one's path.
    std::string ProjectWithTwoRecordings() {
        const auto [older, newer] = MakeTwoRecordings(2);
        if (older.empty() || newer.empty()) return {};
        if (!Open(older)) return {};
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        EXPECT_EQ(Exit(), 0);
        std::string project;
        for (const auto& e : fs::directory_iterator(ProjectFolder()))
            if (named_with_extension(e.path(), "prj")) project = e.path().string();
        EXPECT_TRUE(Start({project}));
        return older;
    }

    // The settings on the page that holds `control_id`; `act` there, then
    // OK or Cancel.
    void Settings(int control_id, const std::function<void(QWidget* sheet)>& act, bool ok) {
        modal.Then([&, control_id, ok](QWidget* sheet) {
            show_page_with(sheet, control_id);
            act(sheet);
            click(button_by_id(sheet, ok ? 1 : 2));
        });
        ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
        EXPECT_TRUE(modal.Done()) << "the settings did not show";
    }
};

TEST_P(NoQuestion, AtTheEndAfterALookThatChangedNothing) {
    const Look look = GetParam().look;
    if (look == Look::kOpenAndCompare || look == Look::kOpenAndZoom) {
        const std::string older = ProjectWithTwoRecordings();
        ASSERT_FALSE(older.empty());
        QMdiSubWindow* window = Open(older);
        ASSERT_NE(window, nullptr) << "the project did not show its older recording again";
        ASSERT_EQ(kc::g_project_modified, 0) << "the project counts as changed at its start";
        activate(window);
        if (look == Look::kOpenAndCompare) {
            // Compared, and compare switched off again.
            ClickMenu(QStringLiteral("Signaldatei"), kCompare);
            ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 1u; }, 5000)) << "Vergleichen kept both windows";
            SaveScreen("journey_no_question_comparing");
            ClickMenu(QStringLiteral("Signaldatei"), kCompare);
            ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; }, 5000)) << "Vergleichen stayed on";
        } else {
            // Each window zoomed through its time-base field.
            for (QMdiSubWindow* shown : SignalWindows()) {
                activate(shown);
                QWidget* base = control(shown, kTimeBase);
                ASSERT_NE(base, nullptr) << "no time-base field";
                type_into(base, QStringLiteral("1"));
                QTest::keyClick(base, Qt::Key_Return);
            }
        }
    } else {
        const std::string project = SavedDemoProject();
        ASSERT_FALSE(project.empty());
        ASSERT_TRUE(Start({project}));
        ASSERT_EQ(kc::g_project_modified, 0) << "the project counts as changed at its start";
        if (look == Look::kFormulaNewSheetCancelled) {
            Settings(kFormulaButton, [&](QWidget* sheet) {
                modal.Then([](QWidget* dialog) {
                    click(button_by_id(dialog, kFormulaNew));
                    click(button_by_id(dialog, 2));
                });
                click(button_by_id(sheet, kFormulaButton));
                EXPECT_EQ(modal.Left(), 0) << "no formula dialog";
            }, false);
        } else {
            Settings(kTriggerList, [&](QWidget* sheet) {
                modal.Then([](QWidget* dialog) { click(button_by_id(dialog, 2)); });
                click(control(sheet, kNotifications));
                EXPECT_EQ(modal.Left(), 0) << "the notifications did not show";
            }, true);
        }
    }
    SaveScreen(std::string("journey_no_question_") + GetParam().name);
    // Questions that come anyway are answered "Nein", so the end goes on.
    QStringList questions;
    for (int i = 0; i < 2; ++i)
        modal.Then([&](QWidget* box) {
            auto* message_box = qobject_cast<QMessageBox*>(box);
            questions << (message_box ? message_box->text() : box->windowTitle());
            SaveScreen(std::string("journey_no_question_") + GetParam().name + "_asked");
            answer(box, QMessageBox::No);
        });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
    EXPECT_EQ(questions.join(" | ").toStdString(), "") << "the end asked after a look that changed nothing";
}

INSTANTIATE_TEST_SUITE_P(Journey, NoQuestion,
                         ::testing::Values(LookRow{"OpenAndCompare", Look::kOpenAndCompare},
                                           LookRow{"OpenAndZoom", Look::kOpenAndZoom},
                                           LookRow{"FormulaNewSheetCancelled", Look::kFormulaNewSheetCancelled},
                                           LookRow{"NotificationsCancelled", Look::kNotificationsCancelled}),
                         [](const ::testing::TestParamInfo<LookRow>& info) { return std::string(info.param.name); });

// "Symbole neu laden" for a driver without a symbol file: the program says
// that none is loaded and asks nothing; the signals keep their symbols.
TEST_F(Journey, ReloadSymbolsWithoutASymbolFileSaysSoAndKeepsTheSymbols) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(Start({project}));
    constexpr int kReloadSymbols = 1289, kAddressList = 1001;
    const auto symbols = [](QWidget* sheet) {
        std::vector<std::string> out;
        auto* list = qobject_cast<QAbstractItemView*>(control(sheet, kAddressList));
        for (int r = 0; list && r < list->model()->rowCount(); ++r)
            out.push_back(list->model()->index(r, 0).data().toString().simplified().toStdString() + " = " +
                          list->model()->index(r, 1).data().toString().toStdString());
        return out;
    };
    std::vector<std::string> before, after;
    QString told;
    QStringList buttons;
    modal.Then([&](QWidget* sheet) {
        show_page_with(sheet, kReloadSymbols);
        before = symbols(sheet);
        modal.Then([&](QWidget* box) {
            auto* message_box = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message_box, nullptr);
            told = message_box->text();
            for (QAbstractButton* b : message_box->buttons()) buttons << b->text().remove('&');
            SaveScreen("journey_reload_symbols_without_file");
            // "Ja" where a question comes: what the user answers who wants
            // the symbols of the file.
            if (QAbstractButton* yes = button(box, QStringLiteral("Ja")))
                click(yes);
            else
                click(button(box, QStringLiteral("OK")));
        });
        click(control(sheet, kReloadSymbols));
        EXPECT_EQ(modal.Left(), 0) << "Symbole neu laden said nothing";
        after = symbols(sheet);
        click(button_by_id(sheet, 2));
    });
    ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
    ASSERT_TRUE(modal.Done());
    ASSERT_FALSE(before.empty()) << "the address page lists no signal";
    EXPECT_EQ(after, before) << "the signals' symbols changed";
    EXPECT_TRUE(told.contains(QStringLiteral("keine Symboldatei"))) << told.toStdString();
    EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")}) << "a question where there is nothing to choose";
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace change_kept
}  // namespace journey
