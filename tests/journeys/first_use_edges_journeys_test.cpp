// A new user's first hour, its rough edges: the status bar after an open
// that failed, the file dialogs' sizes and dates in the program's language,
// the about dialog's texts in every language, the menus while the splash
// shows.
#include <QAbstractButton>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "journey.h"
#include "shell/about_dlg.h"
#include "shell/korvex_app.h"
#include "shell/main_frame.h"
#include "shell/splash.h"
#include "shell/status_bar.h"
#include "ui/commands/command_ids.h"

namespace fs = std::filesystem;

namespace journey {
namespace {

// The status bar as after the start: one pane without text, no progress.
std::string status_bar_state(CMainFrame* frame) {
    CStatusBar* bar = frame->StatusBar();
    return "pane 0: \"" + bar->PaneText(0).toStdString() + "\", progress " +
           (bar->Progress()->isVisible() ? "shown" : "hidden");
}
const std::string kStatusBarReady = "pane 0: \"\", progress hidden";

// Each failed open says why; while its message is read, and after it, the
// status bar says no more that the file loads.
TEST_F(Journey, FailedOpenLeavesTheStatusBarReady) {
    StoreUserFolders();
    ASSERT_TRUE(write_file(Projects() / "short.sps", "KORVEX"));
    ASSERT_TRUE(write_file(Projects() / "notes.sps", std::string(9000, 'x')));
    ASSERT_TRUE(Start());
    EXPECT_EQ(status_bar_state(Frame()), kStatusBarReady);
    for (const char* name : {"short.sps", "notes.sps"}) {
        SCOPED_TRACE(name);
        QString told;
        std::string while_told;
        OpenSignalFile((Projects() / name).string(), [&](QWidget* box) {
            while_told = status_bar_state(Frame());
            SaveScreen(std::string("journey_failed_open_message_") + fs::path(name).stem().string());
            told = confirm_message(box);
        });
        EXPECT_TRUE(told.contains(name)) << told.toStdString();
        EXPECT_EQ(while_told, kStatusBarReady);
        EXPECT_EQ(status_bar_state(Frame()), kStatusBarReady);
    }
    EXPECT_TRUE(SignalWindows().empty());
    EXPECT_EQ(Exit(), 0);
    // Not signal files on purpose: the suite's check of the files left behind is not to count them.
    for (const char* name : {"short.sps", "notes.sps"}) fs::remove(Projects() / name);
}

// How the program is told its language, and what it then says where.
struct FirstUseLanguage {
    const char* code;
    QString options_menu, page, pick;  // the switch to it, on the language before
    QString signal_file_menu, help_menu;
    // A file of 6 and one of 9000 bytes, changed on 3 November 2026 at 9:05.
    QString small_size, large_size, changed;
};

const FirstUseLanguage kFirstUseLanguages[] = {
    {"de", "", "", "", "Signaldatei", "Hilfe", "6 Bytes", "8,79 KiB", "03.11.26 09:05"},
    {"en", "Optionen", "Sprache", "English", "Signalfile", "Help", "6 bytes", "8.79 KiB", "11/3/26 9:05 AM"},
    {"fr", "Options", "Language", "Fran", "Fichier de signaux", "Aide", "6 octets", "8,79 Kio", "03/11/2026 09:05"},
};

// The next language, chosen on the options sheet as a person chooses it.
void switch_first_use_language(ModalAnswers& modal, const FirstUseLanguage& l,
                     const std::function<void(const QString&, uint32_t)>& click_menu) {
    if (l.pick.isEmpty()) return;
    modal.Then([&](QWidget* sheet) { choose_language(sheet, l.page, l.pick); });
    click_menu(l.options_menu, korvex::ui::cmd::kOptions);
    ASSERT_TRUE(modal.Done());
}

bool write_dated_file(const fs::path& path, size_t size) {
    if (!write_file(path, std::string(size, 'x'))) return false;
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime(QDate(2026, 11, 3), QTime(9, 5)), QFileDevice::FileModificationTime);
}

// The texts the file dialog's detail view shows in `column` for each file
// named, once the view lists them all.
QStringList detail_column(QTreeView* view, const QStringList& names, int column) {
    QStringList texts;
    wait_for([&] {
        texts.clear();
        const QAbstractItemModel* model = view->model();
        for (const QString& name : names)
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, view->rootIndex());
                if (index.data().toString() == name) texts << index.siblingAtColumn(column).data().toString();
            }
        return texts.size() == names.size() && !texts.contains(QString());
    }, 10000);
    return texts;
}

// The open dialog in each language lists a file's size and date as that
// language writes them.
TEST_F(Journey, FileDialogShowsSizesAndDatesInTheProgramsLanguage) {
    StoreUserFolders();
    const fs::path folder = Projects() / "files";
    ASSERT_TRUE(write_dated_file(folder / "klein.sps", 6));
    ASSERT_TRUE(write_dated_file(folder / "gross.sps", 9000));
    ASSERT_TRUE(Start());
    const auto click_menu = [this](const QString& title, uint32_t id) { ClickMenu(title, id); };
    for (const FirstUseLanguage& l : kFirstUseLanguages) {
        SCOPED_TRACE(l.code);
        switch_first_use_language(modal, l, click_menu);
        QStringList sizes, dates;
        modal.Then([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            // Into the folder, as typed into the name field.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            type_into(name, QString::fromStdString(folder.string()));
            press_key(Qt::Key_Return);
            ASSERT_TRUE(wait_for([&] { return files->directory().absolutePath().toStdString() == folder.string(); }));
            click(dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton")));
            auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(details, nullptr);
            ASSERT_TRUE(wait_for([&] { return details->isVisible(); }));
            sizes = detail_column(details, {"klein.sps", "gross.sps"}, 1);
            dates = detail_column(details, {"klein.sps", "gross.sps"}, 3);
            SaveScreen(std::string("journey_file_dialog_") + l.code);
            click(button(dialog, l.code == std::string("de") ? "Abbrechen" : l.code == std::string("en") ? "Cancel" : "Annuler"));
        });
        ClickMenu(l.signal_file_menu, korvex::ui::cmd::kOpenSignalFile);
        ASSERT_TRUE(modal.Done());
        EXPECT_EQ(sizes.join(" | ").toStdString(), (l.small_size + " | " + l.large_size).toStdString());
        EXPECT_EQ(dates.join(" | ").toStdString(), (l.changed + " | " + l.changed).toStdString());
    }
    EXPECT_EQ(Exit("Projet"), 0);
    fs::remove_all(folder);  // not signal files: kept out of the suite's check of the files left behind
}

// Whether `inner` shows whole inside `outer`'s width.
void expect_whole(const QString& what, int needed, int room) {
    EXPECT_LE(needed, room) << what.toStdString() << " needs " << needed << " pixels, has " << room;
}

// The about dialog in each language: every text whole, none over another.
TEST_F(Journey, AboutDialogShowsEveryLanguagesTextsWhole) {
    ASSERT_TRUE(Start());
    const auto click_menu = [this](const QString& title, uint32_t id) { ClickMenu(title, id); };
    for (const FirstUseLanguage& l : kFirstUseLanguages) {
        SCOPED_TRACE(l.code);
        switch_first_use_language(modal, l, click_menu);
        modal.Then([&](QWidget* about) {
            ASSERT_NE(dynamic_cast<CAboutDlg*>(about), nullptr);
            std::vector<QLabel*> labels;
            for (QLabel* label : about->findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty()) labels.push_back(label);
            ASSERT_GE(labels.size(), 7u);
            for (QLabel* label : labels) {
                const QString text = label->text().remove('&');
                const QRect room = label->contentsRect();
                if (label->wordWrap())
                    expect_whole(text + " (lines)", label->heightForWidth(label->width()), label->height());
                else
                    expect_whole(text, label->fontMetrics().horizontalAdvance(text), room.width());
                for (QLabel* other : labels)
                    if (other != label) {
                        EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                            << text.toStdString() << " lies over " << other->text().toStdString();
                    }
            }
            auto* list = about->findChild<QTreeWidget*>();
            ASSERT_NE(list, nullptr);
            ASSERT_GT(list->topLevelItemCount(), 0);
            for (int c = 0; c < 3; ++c) {
                const QString caption = list->headerItem()->text(c);
                expect_whole(caption, list->header()->sectionSizeHint(c), list->header()->sectionSize(c));
                expect_whole(caption + " (rows)", static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c),
                            list->columnWidth(c));
            }
            EXPECT_LE(list->geometry().right(), about->contentsRect().right());
            for (QAbstractButton* b : about->findChildren<QAbstractButton*>())
                if (b->isVisible() && !b->text().isEmpty()) expect_whole(b->text(), b->sizeHint().width(), b->width());
            SaveScreen(std::string("journey_about_") + l.code);
            click(button_by_id(about, 1));
        });
        ClickMenu(l.help_menu, 57664);
        ASSERT_TRUE(modal.Done());
    }
    EXPECT_EQ(Exit("Projet"), 0);
}

// The menus while the splash shows: closed, as the frame takes no command
// before its start has ended; the commands' buttons and keys are off too.
// Once the splash has gone, the menus open and their commands run.
TEST_F(Journey, MenusOpenOnlyOnceTheFrameIsReady) {
    bool looked = false, menu_opened = false;
    std::vector<uint32_t> enabled_during_start;
    std::unique_ptr<QTimer> look;
    const auto tick = [&] {
        CKorvexApp* app = CKorvexApp::Instance();
        CMainFrame* frame = app ? app->Frame() : nullptr;
        if (!g_splash_dialog || !g_splash_dialog->isVisible() || !frame || !frame->isVisible()) return;
        look->stop();
        looked = true;
        QMenuBar* bar = frame->menuBar();
        QAction* options = nullptr;
        for (QAction* a : bar->actions())
            if (a->menu() && a->text().remove('&') == "Optionen") options = a;
        ASSERT_NE(options, nullptr);
        click_at(bar, bar->actionGeometry(options).center());
        menu_opened = wait_for([&] { return options->menu()->isVisible(); }, 500);
        SaveScreen("journey_menus_during_splash");
        if (menu_opened) options->menu()->close();
        for (uint32_t id : {korvex::ui::cmd::kOptions, korvex::ui::cmd::kOpenProject, korvex::ui::cmd::kNewProject,
                            korvex::ui::cmd::kOpenSignalFile, korvex::ui::cmd::kStartRecording})
            if (app->Commands().Action(id)->isEnabled()) enabled_during_start.push_back(id);
    };
    while_starting = [&] {
        look = std::make_unique<QTimer>();
        look->setInterval(20);
        QObject::connect(look.get(), &QTimer::timeout, tick);
        look->start();
    };
    ASSERT_TRUE(Start());
    look.reset();
    ASSERT_TRUE(looked) << "the splash was gone before the frame showed";
    EXPECT_FALSE(menu_opened) << "a menu opened while the program started";
    EXPECT_TRUE(enabled_during_start.empty()) << "command " << enabled_during_start.front() << " was on";

    bool sheet_shown = false;
    modal.Then([&](QWidget* sheet) {
        sheet_shown = true;
        click(button_by_id(sheet, 2));
    });
    ClickMenu("Optionen", korvex::ui::cmd::kOptions);
    EXPECT_TRUE(modal.Done());
    EXPECT_TRUE(sheet_shown);
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
