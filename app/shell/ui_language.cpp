#include "shell/ui_language.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <filesystem>
#include <string>

#include "binding/quellix_api.h"
#include "core/acquisition/driver_config.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/acquisition/runtime_api.h"
#include "core/config/project_config_record.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "shell/command_helpers.h"
#include "shell/main_frame.h"
#include "shell/status_bar.h"
#include "shell/tools_menu.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/help_service.h"
#include "ui/resources/qt_translations.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;
namespace km = korvex::ui::menus;

using namespace korvex::shell;

namespace {

struct LanguageFiles {
    int language;
    const char* help_contents;
    const char* help_letters;
};
constexpr LanguageFiles kLanguageFiles[] = {{0, "vexger.cnt", "GER"}, {1, "vexeng.cnt", "ENG"}, {3, "vexfra.cnt", "FRA"}};

const LanguageFiles* language_files(int language) {
    for (const LanguageFiles& f : kLanguageFiles)
        if (f.language == language) return &f;
    return nullptr;
}

// The help letters go into the help path, and the language's contents file
// becomes the program's; a missing contents file leaves the old one.
void switch_help_files(const LanguageFiles& files) {
    std::string& help = help_file_path();
    if (help.size() >= 7) help.replace(help.size() - 7, 3, files.help_letters);
    const std::filesystem::path folder = std::filesystem::path(help).parent_path();
    std::error_code error;
    std::filesystem::copy_file(folder / files.help_contents, folder / "korvex.cnt",
                               std::filesystem::copy_options::overwrite_existing, error);
}

// Position of the first menu-bar popup whose text is one of `texts`; -1.
int find_bar_popup(km::BCMenu& menu, std::initializer_list<const char*> texts) {
    for (int pos = 0; pos < menu.RecordCount(); ++pos) {
        std::string text;
        if (!menu.GetItemText(pos, &text, km::MF_BYPOSITION)) continue;
        for (const char* t : texts)
            if (text == t) return pos;
    }
    return -1;
}

bool cycle_time_addon_installed(const std::string& folder) {
    void* addon = platform::dynlib_open((folder + "tarkova" + platform::kLibrarySuffix).c_str(), nullptr);
    if (!addon) return false;
    platform::dynlib_close(addon);
    return true;
}

void insert_cycle_time_item(km::BCMenu& menu) {
    int pos = find_bar_popup(menu, {"&Signaldatei", "&Signalfile", "&Fichier de signaux"});
    if (pos < 0) pos = 2;
    km::BCMenu* popup = km::BCMenu::FromHandle(km::GetSubMenu(menu.GetSafeHmenu(), pos));
    if (!popup) return;
    popup->InsertItemNarrow(6, resource_string(ku::res::kStrCycleTimeItem).c_str(),
                            km::MF_BYPOSITION | km::MF_OWNERDRAW, ku::cmd::kCycleTime);
    popup->InsertItem(7, nullptr, km::MF_BYPOSITION | km::MF_SEPARATOR, 0);
}

void tell_drivers(int language) {
    for (SoftDriverSlot* driver : kc::loaded_driver_slots())
        if (driver && driver->change_language) driver->change_language(language);
}

void repaint_signal_windows(CMainFrame& frame) {
    for (int set = 0; set < kc::kMaxOnlineSets; ++set) {
        QMdiSubWindow* window = frame.SetWindow(set);
        if (!window) continue;
        window->update();
        for (QWidget* child : window->findChildren<QWidget*>()) child->update();
    }
}

// The window list's items after the popup's own: a separator, then one
// item per signal window, as the framework's MDI client adds them behind
// the menu model.
void fill_window_list(CMainFrame& frame, km::MenuHandle popup) {
    for (int pos = km::GetMenuItemCount(popup) - 1; pos >= 0; --pos) {
        const uintptr_t id = km::GetMenuItemID(popup, pos);
        const bool listed = id >= kFirstWindowListItem && id < kFirstWindowListItem + kWindowListItems;
        if (listed) km::DeleteMenu(popup, uint32_t(pos), km::MF_BYPOSITION);
    }
    const int count = km::GetMenuItemCount(popup);
    if (count > 0 && (km::GetMenuState(popup, uint32_t(count - 1), km::MF_BYPOSITION) & km::MF_SEPARATOR))
        km::DeleteMenu(popup, uint32_t(count - 1), km::MF_BYPOSITION);
    const QList<QMdiSubWindow*> windows = frame.MdiArea()->subWindowList();
    if (windows.isEmpty()) return;
    km::AppendMenu(popup, km::MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < windows.size() && i < kWindowListItems; ++i) {
        const std::u16string text = u"&" + std::u16string(1, char16_t(u'1' + i)) + u" " +
                                    windows[i]->windowTitle().replace('&', "&&").toStdU16String();
        km::AppendMenu(popup, km::MF_STRING, kFirstWindowListItem + uint32_t(i), text.c_str());
    }
}

}  // namespace

std::string& help_file_path() {
    static std::string path = platform::program_dir() + "korvex.HLP";
    return path;
}

void install_window_list(CMainFrame& frame) {
    const int pos = find_bar_popup(frame.Menu(), {"&Window", "&Fenster", "&Fenêtres"});
    if (pos < 0) return;
    const km::MenuHandle popup = km::GetSubMenu(frame.Menu().GetSafeHmenu(), pos);
    if (!popup) return;
    QMenu* shown = frame.Bridge().QtMenu(popup, frame.menuBar());
    QPointer<CMainFrame> guard(&frame);
    QObject::connect(shown, &QMenu::aboutToShow, shown, [guard, popup] {
        if (!guard || !km::IsMenu(popup)) return;
        fill_window_list(*guard, popup);
        guard->Bridge().Refresh(popup);
    });
    fill_window_list(frame, popup);
    frame.Bridge().Refresh(popup);
    if (frame.property("windowListCommands").toBool()) return;
    frame.setProperty("windowListCommands", true);
    ku::CommandTable& commands = frame.Commands().Frame();
    const uint32_t last = kFirstWindowListItem + kWindowListItems - 1;
    commands.OnRange(kFirstWindowListItem, last, [guard](uint32_t id) {
        if (!guard) return;
        const QList<QMdiSubWindow*> windows = guard->MdiArea()->subWindowList();
        const qsizetype index = qsizetype(id - kFirstWindowListItem);
        if (index < windows.size()) guard->MdiArea()->setActiveSubWindow(windows[index]);
    });
    commands.OnUpdateRange(kFirstWindowListItem, last, [guard](ku::CommandUI& ui) {
        if (!guard) return;
        const QList<QMdiSubWindow*> windows = guard->MdiArea()->subWindowList();
        const qsizetype index = qsizetype(ui.Id() - kFirstWindowListItem);
        ui.SetCheck(index < windows.size() && windows[index] == guard->MdiArea()->activeSubWindow() ? 1 : 0);
    });
}

int apply_ui_language(int language, CMainFrame& frame, const std::string& folder) {
    const std::string libraries = folder.empty() ? platform::program_dir() : folder;
    void* library = nullptr;
    if (const LanguageFiles* files = language_files(language)) {
        // A library that loads but lacks its message function ends the
        // program inside the binding.
        if (kc::bind_language_library(language, libraries) != kc::kLanguageBound) return 0;
        library = kc::bound_language_handle();
        switch_help_files(*files);
    }
    ku::ResourceSource::instance().UseLibrary(library);
    kc::g_language = language;
    ku::use_qt_translations(language);

    frame.NewMenu();
    install_window_list(frame);
    if (cycle_time_addon_installed(libraries)) insert_cycle_time_item(frame.Menu());
    rebuild_tools_menu(frame.Menu(), platform::Registry::instance());
    frame.Bridge().BindMenuBar(frame.Menu(), frame.menuBar());
    // The panes take the widths of the new language's texts.
    if (frame.StatusBar()) frame.StatusBar()->SizePanes();

    // The program's title comes back with the frame's next title update.
    frame.setWindowTitle(QString::fromStdString("ORLEK " + resource_string(ku::res::kStrProgramTitle) + " 5"));
    QPointer<CMainFrame> guard(&frame);
    QMetaObject::invokeMethod(
        &frame,
        [guard] {
            if (guard) guard->setWindowTitle(QString::fromStdString(resource_string(ku::res::kStrProgramTitle)));
        },
        Qt::QueuedConnection);

    tell_drivers(kc::g_language);
    ku::help_service().LanguageChanged();
    repaint_signal_windows(frame);
    return 0;
}
