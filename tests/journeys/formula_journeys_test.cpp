// Journeys of the computed signals: a formula made in the new-project wizard
// beside the addresses it names, and where its text shows afterwards.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "journey.h"
#include "core/config/project_config.h"
#include "signal_window/window/graphic.h"

namespace journey {
// Its own namespace: the journeys are built as one unit.
namespace formula_journeys {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

constexpr int kWizardNext = 12324, kWizardFinish = 12325;
constexpr const char* kDriver = "SIMATIC S7 (Demo)";

// Blanks run together: "MW    10" in a driver's column form and "MW 10"
// name one signal.
QString simplified(const QString& text) { return text.simplified(); }
QString simplified(const char* field, size_t size) {
    return QString::fromUtf8(field, qsizetype(strnlen(field, size))).simplified();
}

// A line of a settings page's table: its first two columns.
struct Line {
    QString name, text;
};

// The lines of a page's table whose driver column (`driver_column`, -1
// none) is empty: the computed signals.
std::vector<Line> computed_lines(QWidget* sheet, int table_id, int driver_column) {
    std::vector<Line> out;
    auto* view = qobject_cast<QTableView*>(control(sheet, table_id));
    QAbstractItemModel* m = view ? view->model() : nullptr;
    for (int r = 0; m && r < m->rowCount(); ++r) {
        if (driver_column >= 0 && !m->index(r, driver_column).data().toString().isEmpty()) continue;
        out.push_back({simplified(m->index(r, 0).data().toString()), simplified(m->index(r, 1).data().toString())});
    }
    return out;
}

// The text of the line named `name`, or "<none>".
QString text_of(const std::vector<Line>& lines, const QString& name) {
    for (const Line& l : lines)
        if (l.name == name) return l.text;
    return QStringLiteral("<none>");
}

// The driver page: the simulated S7 added through "Hinzufügen...".
void add_driver(ModalAnswers& modal, QWidget* sheet) {
    modal.Then([](QWidget* chooser) {
        auto* list = qobject_cast<QTreeWidget*>(control(chooser, 1077));
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(QString::fromUtf8(kDriver), Qt::MatchExactly);
        if (found.isEmpty()) {
            click(button_by_id(chooser, 2));
            FAIL() << "no driver " << kDriver << " to add";
        }
        click_at(list->viewport(), list->visualItemRect(found.front()).center());
        click(button_by_id(chooser, 1));
    });
    click(button(sheet, QStringLiteral("Hinzufügen...")));
    ASSERT_EQ(modal.Left(), 0) << "no driver list";
}

// What the user saw of the computed signal made in the wizard.
struct Seen {
    QString operand;   // the address as the address page lists it
    QString name;      // the computed signal's name
    QString dialog;    // its formula as the formula dialog shows it
    QString listed;    // as the address page lists it
    QString scaled;    // as the scaling page lists it
};

// The address typed into the address page and added; the address as the
// page lists it.
void add_address(QWidget* sheet, const QString& address, Seen& seen) {
    auto* field = qobject_cast<QLineEdit*>(control(sheet, 1290));
    ASSERT_NE(field, nullptr);
    type_into(field, address);
    click(control(sheet, 1002));
    ASSERT_TRUE(field->text().isEmpty()) << address.toStdString() << " was not taken";
    auto* view = qobject_cast<QTableView*>(control(sheet, 1001));
    ASSERT_TRUE(view && view->model());
    QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (simplified(m->index(r, 0).data().toString()) == simplified(address))
            seen.operand = simplified(m->index(r, 0).data().toString());
    ASSERT_FALSE(seen.operand.isEmpty()) << address.toStdString() << " is not listed";
}

// The formula dialog from the address page: New, the address inserted from
// the combo, "*", "2", OK.
void make_formula(ModalAnswers& modal, QWidget* sheet, Seen& seen, const std::function<void()>& look) {
    modal.Then([&](QWidget* dialog) {
        seen.dialog = write_formula_times_two(dialog, seen.operand);
        look();
        click(button_by_id(dialog, 1));
    });
    const std::vector<Line> before = computed_lines(sheet, 1001, 3);
    click(button_by_id(sheet, 1074));
    ASSERT_EQ(modal.Left(), 0) << "no formula dialog";
    const std::vector<Line> after = computed_lines(sheet, 1001, 3);
    ASSERT_EQ(after.size(), before.size() + 1) << "the address page lists no new computed signal";
    seen.name = after.back().name;
    seen.listed = after.back().text;
}

// The saved project file in `folder`; empty when there is none.
fs::path project_file(const fs::path& folder) {
    if (!fs::is_directory(folder)) return {};
    for (const auto& e : fs::directory_iterator(folder))
        if (!QString::fromStdString(e.path().extension().string()).compare(QStringLiteral(".prj"), Qt::CaseInsensitive))
            return e.path();
    return {};
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The address of the used record the project lists as `shown`, in the
// record's own (column) form; empty when there is none.
std::string record_address(const QString& shown) {
    kc::ProjectConfigRecord* live = kc::g_project_config ? kc::g_project_config->live() : nullptr;
    for (int i = 0; live && i < kc::kMaxSignals; ++i) {
        const AddressRecord& r = live->address_records[size_t(i)];
        if (r.reference_count > 0 && simplified(r.address, sizeof r.address) == shown)
            return std::string(r.address, strnlen(r.address, sizeof r.address));
    }
    return {};
}

}  // namespace

// A fresh start without a project, then a second new project while the
// first is open: each project's formula, made in the wizard beside its
// address, names that address wherever its text shows, in the saved file
// too; the second never names the record the first held at that place, nor
// the first, opened again, the second's.
TEST_F(Journey, FormulaMadeInTheWizardNamesItsOperand) {
    StoreUserFolders();
    ASSERT_TRUE(Start());
    struct Case {
        const char* project;
        const char* address;
    };
    const Case cases[] = {{"Erstes", "MW 10"}, {"Zweites", "MW 12"}};
    std::vector<Seen> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        const QString project = QString::fromUtf8(c.project);
        Seen seen;
        modal.Then([&](QWidget* sheet) {
            auto step = [&](auto&& act) {
                if (!::testing::Test::HasFatalFailure()) act();
            };
            step([&] { type_into(control(sheet, 1050), project); });
            step([&] { click(button_by_id(sheet, kWizardNext)); });
            step([&] { add_driver(modal, sheet); });
            step([&] { click(button_by_id(sheet, kWizardNext)); });
            step([&] { add_address(sheet, QString::fromUtf8(c.address), seen); });
            step([&] {
                make_formula(modal, sheet, seen, [&] { SaveScreen(std::string("journey_formula_dialog_") + c.project); });
            });
            step([&] { SaveScreen(std::string("journey_formula_address_page_") + c.project); });
            step([&] { click(button_by_id(sheet, kWizardNext)); });
            step([&] { click(button_by_id(sheet, 1260)); });  // every signal into the online set
            step([&] { click(button_by_id(sheet, kWizardNext)); });
            step([&] {
                seen.scaled = text_of(computed_lines(sheet, 1018, -1), seen.name);
                SaveScreen(std::string("journey_formula_scaling_page_") + c.project);
            });
            for (int page = 0; page < 3; ++page) step([&] { click(button_by_id(sheet, kWizardNext)); });
            if (::testing::Test::HasFatalFailure()) {
                SaveScreen(std::string("journey_formula_wizard_failed_") + c.project);
                click(button_by_id(sheet, 2));
                return;
            }
            click(button_by_id(sheet, kWizardFinish));
        });
        ClickMenu(QStringLiteral("Projekt"), 32846);
        ASSERT_TRUE(modal.Done()) << "the wizard did not show";
        ASSERT_FALSE(HasFatalFailure());

        ASSERT_FALSE(seen.name.isEmpty());
        const std::string expected = QStringLiteral("(%1) * 2").arg(seen.operand).toStdString();
        EXPECT_EQ(seen.dialog.toStdString(), expected) << "the formula dialog";
        EXPECT_EQ(seen.listed.toStdString(), expected) << "the address page";
        EXPECT_EQ(seen.scaled.toStdString(), expected) << "the scaling page";

        // The computed row's name in the project's signal window, while a
        // recording runs.
        ClickMenu(QStringLiteral("Erfassung"), 32826);
        std::vector<std::string> computed_names;
        for (QMdiSubWindow* window : SignalWindows())
            if (auto* graphic = dynamic_cast<korvex::sigwin::CGraphic*>(window))
                for (int i = 0; i < graphic->m_name_pane.LabelCount(); ++i)
                    if (const korvex::sigwin::SignalNameLabel* label = graphic->m_name_pane.GetLabel(i);
                        label && label->IsComputed())
                        computed_names.push_back(simplified(label->m_text).toStdString());
        SaveScreen(std::string("journey_formula_window_") + c.project);
        ClickMenu(QStringLiteral("Erfassung"), 32805);
        ASSERT_EQ(computed_names.size(), 1u) << "the window shows no computed row";
        EXPECT_NE(computed_names.front().find(expected), std::string::npos)
            << "the signal window names it " << computed_names.front();
        // Saved with its recording, so the next wizard asks nothing.
        ClickMenu(QStringLiteral("Projekt"), 32778);

        // The saved project holds the text with the address in its record's form.
        const std::string bytes = file_bytes(project_file(Projects() / c.project));
        ASSERT_FALSE(bytes.empty()) << "the project was not saved";
        const std::string address = record_address(seen.operand);
        ASSERT_FALSE(address.empty()) << "the project has no " << c.address;
        EXPECT_NE(bytes.find("(" + address + ") * 2"), std::string::npos) << "the saved project names another operand";
        made.push_back(seen);
    }

    // The first project opened again from its file: its formula names its
    // own operand, not the one the second project holds at that place.
    // The project manager lists the projects; the first one is picked.
    modal.Then([&](QWidget* manager) {
        auto* list = qobject_cast<QTreeWidget*>(control(manager, 1041));
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(QString::fromUtf8(cases[0].project), Qt::MatchExactly);
        if (found.isEmpty()) {
            click(button_by_id(manager, 2));
            FAIL() << "the project manager does not list " << cases[0].project;
        }
        list->scrollToItem(found.front());
        click_at(list->viewport(), list->visualItemRect(found.front()).center());
        click(button_by_id(manager, 1272));
    });
    ClickMenu(QStringLiteral("Projekt"), 32782);
    ASSERT_TRUE(modal.Done()) << "no project manager";
    ASSERT_FALSE(HasFatalFailure());
    QString reopened = QStringLiteral("<none>");
    modal.Then([&](QWidget* sheet) {
        reopened = text_of(computed_lines(sheet, 1001, 3), made[0].name);
        SaveScreen("journey_formula_reopened");
        click(button_by_id(sheet, 2));
    });
    ClickMenu(QStringLiteral("Projekt"), 32787);
    ASSERT_TRUE(modal.Done()) << "no project settings";
    EXPECT_EQ(reopened.toStdString(), QStringLiteral("(%1) * 2").arg(made[0].operand).toStdString());
    EXPECT_EQ(Exit(), 0);
}

}  // namespace formula_journeys
}  // namespace journey
