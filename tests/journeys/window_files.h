#pragma once
// What the window journeys check of a signal window against its file, and
// how they bring files and windows to the front.
#include <QMdiSubWindow>
#include <QStyle>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "journey.h"

namespace korvex::sigwin {
class COnlineWnd;
}

namespace journey {
namespace window_files {

constexpr uint32_t kImportTable = 32873, kTileWindows = 32809, kCompareFiles = 32862, kOptionsSheet = 32847;

// Drags a sub-window by the middle of its title bar by `by`, in steps as a
// hand moves: the hand stays on the grip while the window follows it.
void drag_title_bar(QMdiSubWindow* window, QPoint by);
// A signal file's stored configuration, read as the program reads it, its
// first set in the first entry; null when it cannot be read (a failure is
// added when its configuration is bad).
std::unique_ptr<korvex::core::ProjectConfigRecord> stored_configuration(const std::string& path);
// The addresses of the signals in an online set (the first unless told) of
// a signal file, as its stored configuration holds them, sorted.
std::vector<QString> file_names(const std::string& path, int set = 0);
korvex::sigwin::COnlineWnd* online_window(QMdiSubWindow* window);
// The addresses the window's name pane draws (each label's last line), sorted.
std::vector<QString> shown_names(QMdiSubWindow* window);
// The window whose title names `file`; null when none does.
QMdiSubWindow* shown_window(const std::vector<QMdiSubWindow*>& windows, const std::string& file);
// What a person checks of a window that shows `file`: its own names in the
// name pane, each beside its own trace; a window tall enough shows them all.
void expect_own_names(QMdiSubWindow* window, const std::string& file, const char* when);
// A table of `lines` lines 10 ms apart whose three columns swing from 0 to
// 10 and back at every line, so that each row's trace fills its row.
void write_table(const std::string& path, int lines = 600);
// A file dialog answered with `path` typed into its name field and Enter.
ModalAnswers::Step type_file_name(const std::string& path);
// Tables imported through "Signaldatei", each into a window of its own;
// the signal files made.
std::vector<std::string> import_tables(const std::filesystem::path& home, ModalAnswers& modal,
                                       const std::function<void()>& import,
                                       const std::vector<const char*>& names = {"erste.csv", "zweite.csv"},
                                       int lines = 600);
// Tables already written, imported through "Signaldatei" in this order;
// the signal files made.
std::vector<std::string> import_written_tables(ModalAnswers& modal, const std::function<void()>& import,
                                               const std::vector<std::string>& csvs);
// Chooses `window` in the "Fenster" menu, whose items count the MDI
// area's windows from 0xFF00; `click_item` clicks an item there.
void choose_window(QMdiSubWindow* window, const std::function<void(uint32_t)>& click_item);
// A click on the title bar's button `control` of a sub-window.
void click_title_button(QMdiSubWindow* window, QStyle::SubControl control);
// Sets the time base in the time-axis bar, as a person types it.
void set_time_base(QMdiSubWindow* window, const char* value, const char* unit);
// What the time-axis bar reads of the time base, "13 ms".
std::string time_base(QMdiSubWindow* window);
// The traces reach the right edge of the view, or the file's end where the
// view goes past it: a click there shows no later time than a click at the
// last column with ink.
void expect_traces_to_the_end(QMdiSubWindow* shown, const char* when);
// The value pane's runs of text beside the rows: above the first name
// stands no value, only the vertical scroll bar's arrow.
std::vector<std::pair<int, int>> row_values(const WindowPicture& p);
// A click into the middle of the traces shows a value beside every name;
// a finer time base then draws the view anew, beside the same names.
void expect_click_and_time_base(QMdiSubWindow* shown, const std::string& file, const char* when);

}  // namespace window_files
}  // namespace journey
