#pragma once
// Journeys drive the whole program as a person does: the real application
// object, frame, services, signal windows and dialogs, on a virtual display,
// with real mouse clicks and keys; modal windows are answered by pressing
// their buttons. Each journey runs in a process of its own, in a fresh home
// with its own settings store and project folder.
#include <gtest/gtest.h>

// Whole types for what the kit hands out: buttons go to click(QWidget*),
// and journeys ask the frame itself.
#include <QAbstractButton>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/main_frame.h"

class CMainFrame;
class KorvexProgram;
class QAbstractButton;
class QScrollBar;
class QAction;
class QComboBox;
class QMdiSubWindow;
class QMenu;
class QProcess;
class QTimer;
class QWidget;
namespace korvex::core {
class ProjectConfigRecord;
}

namespace journey {

class ModalAnswers;

// Waits, handling events, until `done` holds or `ms` have passed; whether it
// held.
bool wait_for(const std::function<bool()>& done, int ms = 20000);

// Whether a recording runs (not idle, not only showing a stored file).
bool recording_runs();

// Whether a signal window's title names `file` (by its file name).
bool shows_file(QMdiSubWindow* window, const std::filesystem::path& file);
// Whether `path` ends in ".<extension>", in any case.
bool named_with_extension(const std::filesystem::path& path, const char* extension);

// The visible button of `window` whose text, without its '&', is `text`, or
// whose object name is `name`; null when there is none.
QAbstractButton* button(QWidget* window, const QString& text);
QAbstractButton* button_by_id(QWidget* window, int id);
// Makes the widget's window the active one, as a click on it does where a
// window manager runs (the journeys' display has none).
void activate(QWidget* widget);
// The close button of the window's title bar pressed: the close comes from
// the display as a window manager sends it (WM_DELETE_WINDOW), not through
// the program's own close().
void press_close_button(QWidget* window);
// A key pressed and released, going where the keyboard focus is.
void press_key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A left click in the middle of the widget, or at `at` in it; its window
// is activated first.
void click(QWidget* widget);
void click_at(QWidget* widget, QPoint at);
// A left click at `at` in the widget as the display delivers it: a window
// that a modal window blocks does not get it. Its window is not activated
// first.
void click_on_display(QWidget* widget, QPoint at);
// The widget of a window's content at `at` (the client, a bar, a field) and
// the point in it: a person's click there lands on that widget.
std::pair<QWidget*, QPoint> content_at(QMdiSubWindow* window, QPoint at);
void click_in_window(QMdiSubWindow* window, QPoint at);
// A right click at `at` of the window's content: the press and the
// context-menu event the window system makes of it, in which the item of
// command `id` is picked from a submenu; then the release.
void right_click_in_window(QMdiSubWindow* window, QPoint at, uint32_t id);
// Clicks the item of command `id` (no submenu) in the popup menu that shows
// next.
void pick_from_popup(uint32_t id);
// Clicks into a text field, clears it with Ctrl+A and Delete and types `text`.
void type_into(QWidget* edit, const QString& text);
// Clicks into a text field, selects all it holds with Ctrl+A and types
// `text` over it: a field that never stands empty (a search condition)
// takes what is typed whole.
void type_over(QWidget* edit, const QString& text);
// The child of `window` whose object name is "id<id>"; of several (the
// pages of a sheet), the one shown.
QWidget* control(QWidget* window, int id);

// The page of a tabbed sheet that holds control `id`, chosen by a click on
// its tab (control ids repeat from page to page: the first page is taken).
QWidget* show_page_with(QWidget* sheet, int id);
// Each page of a tabbed sheet shown in turn by a click on its tab; `look`
// runs on it with its index.
void for_each_page(QWidget* sheet, const std::function<void(int index)>& look);
// In the PLC connection's dialog: the driver in `row` of its list clicked,
// then "Eigenschaften", which opens that driver's settings dialog.
void open_driver_settings(QWidget* plc_connection, int row);
// The S7's connection as the PLC connection's dialog lists it.
std::string s7_connection_listed(QWidget* plc_connection);
// On the trigger page of the project's sheet: the first trigger, "Trigger 1",
// made active, with E 0.0 of the simulated S7 dragged from the signal list
// into its first condition as "1 - TRUE".
void make_trigger(ModalAnswers& modal, QWidget* sheet);
// The same with the S7's register `address` compared by `op` ("<", "=",
// ">", "<>") with `value`, as the drop's value dialog takes them.
void make_value_trigger(ModalAnswers& modal, QWidget* sheet, const QString& address, const QString& op,
                        const QString& value);

// A project as the wizard makes it: the simulated drivers added (by the
// start of their names in the lists), each signal typed on the address page
// and all of them put into the online set; `trigger`, when set, makes the
// first trigger on the trigger page instead of make_trigger.
struct PlannedSignal {
    const char* driver;  // the start of the driver's name in the lists
    const char* address;
};
struct ProjectPlan {
    std::vector<const char*> drivers;
    std::vector<PlannedSignal> signals;
    std::function<void(ModalAnswers& modal, QWidget* sheet)> trigger;
};
// In the formula dialog: New, the proposed name taken, then `operand` (as
// the dialog's signal list names it) inserted, "*" and "2" pressed; the
// formula as the dialog then shows it, empty when the operand is not
// offered. Its OK is the caller's.
QString write_formula_times_two(QWidget* dialog, const QString& operand);
// A computed signal made so in the formula dialog of the settings' address
// page; the sheet then OK.
void make_formula(ModalAnswers& modal, QWidget* sheet, const QString& operand);
// What the project settings sheet shows of a project, each line as
// "what: text" and sorted: its signal lines, the formula dialog's operands
// (a new formula opened there and cancelled), the trigger page's signals
// and the first trigger's conditions.
std::vector<std::string> look_at_settings(ModalAnswers& modal, QWidget* sheet);
// The lines, each ended by a line feed.
std::string joined_lines(const std::vector<std::string>& lines);
// Picks entry `index` of a combo box as a person does: a click opens its
// list, arrow keys and Return choose.
void choose(QComboBox* combo, int index);
// Presses the button of a message box that answers `standard_button`
// (QMessageBox::Yes, No, Ok, Cancel).
void answer(QWidget* box, int standard_button);
// A message box's text as the user reads it; its OK is then pressed.
QString confirm_message(QWidget* box);
// Picks `language` (a part of its entry's text) on the options sheet's
// language page, titled `page` in the language shown, and presses OK.
void choose_language(QWidget* sheet, const QString& page, const QString& language);
// Drags with the left button from `at` in `from` to `to_at` in `to`.
void drag(QWidget* from, QPoint at, QWidget* to, QPoint to_at);
// A scroll bar's thumb, in the bar's coordinates.
QRect scroll_thumb(QScrollBar* bar);
// Where a part of a scroll bar lies (a QStyle::SubControl: an arrow, the page parts).
QRect scroll_bar_part(QScrollBar* bar, int part);
// Ctrl+Y at `from` in a window's traces makes a bar at the cursor; a drag
// from there to `to` (window coordinates) lays it out.
void make_bar(QMdiSubWindow* window, QPoint from, QPoint to);
// Writes `text` as the whole file at `path`, its folder made first; false
// when it could not be written.
bool write_file(const std::filesystem::path& path, const std::string& text);
// The bytes of a "SIGNAL V 1.2" file of the AS511 family: a word and two
// bits, three samples 100 ms apart, the second with its trigger byte set.
std::string older_signal_file();

// Runs `action` from an event loop, as a person's command runs from the
// program's own loop: a window the command closes is deleted only once
// that loop gets back to it, after every dialog the command shows.
void from_event_loop(const std::function<void()>& action);
// A process the journey starts ends with the journey's process, also when
// that is killed outright: call before its start.
void ends_with_journey(QProcess& process);
// The same for a program started in the foreground of a terminal: Ctrl+C
// and the terminal's hang-up reach it (the journey itself runs as a
// script's background job, which ignores them).
void ends_with_journey_as_from_a_terminal(QProcess& process);
// The recording a program started as `child` writes in `folder`: a signal
// file with its reserve file beside it that `before` does not name, once
// records have reached it. Empty when the child ended first or nothing was
// recorded within a minute.
std::filesystem::path recording_of_child(QProcess& child, const std::filesystem::path& folder,
                                         const std::set<std::filesystem::path>& before = {});
// `korvex -stop` started from another shell, in the journey's environment.
void start_stop(QProcess& stopper);
// Whether it ended within a minute; the program goes on handling events
// meanwhile, and so answers on its socket.
bool ended(QProcess& stopper);
// What it said on standard error.
std::string said(QProcess& stopper);
// Shift held down while Right is pressed `times` times where the keyboard
// focus is, as a person marks a range from the keyboard; then Shift is let go.
void shift_right(int times);
// Checks a check box or radio button that is not checked yet, by a click.
void check(QAbstractButton* b);
// The fields of a line between `sep`; a separator at the end ends an empty field.
std::vector<std::string> split(const std::string& line, char sep);
// The whole of a file; empty when it cannot be read.
std::string file_bytes(const std::string& path);
// The lines of a text file, without their CR LF or LF.
std::vector<std::string> read_lines(const std::string& path);
// Milliseconds of the day of a clock text "hh:mm:ss,mmm" or "hh:mm:ss.mmm"
// at the end of `text`; -1 when it ends otherwise.
int64_t clock_ms(const QString& text);

// A signal window's client as a person sees it, read from the screen.
struct WindowPicture {
    QImage image;
    // The signal area: the columns between the name pane and the value
    // pane, above the time-axis bar.
    int area_left = 0, area_right = 0, area_bottom = 0;
    // Top to bottom, the rows (first and last y) where the name pane shows
    // the first letter of a name, and the rows the signal area's traces
    // take (trigger marks and the cursor are no trace).
    std::vector<std::pair<int, int>> names, traces;
    // The rows where the value pane right of the signal area shows text.
    std::vector<std::pair<int, int>> values;
    // Pixels in the grey of a compared file's overlay.
    int overlay_pixels = 0;
};
WindowPicture read_window(QMdiSubWindow* window);
// The index of the trace row nearest to y; -1 without rows.
int nearest_trace(const WindowPicture& picture, int y);

// Plays the person in front of modal windows: each step waits for the next
// modal window to show and acts on it (types, clicks a button). The steps run
// from the event loop of the window's own exec, as a person's would.
class ModalAnswers {
public:
    using Step = std::function<void(QWidget* modal)>;
    ModalAnswers();
    ~ModalAnswers();
    void Then(Step step);
    // Starts watching, once the application object exists. A modal window
    // that shows with no step left and stays fails the journey and is
    // closed; so is a window whose step failed.
    void Watch();
    // Drops the steps no window came for (a window that was only feared).
    void Clear() { steps_.clear(); }
    // Whether every step ran.
    bool Done() const { return steps_.empty() && !running_; }
    int Left() const { return int(steps_.size()); }
    // Titles of the modal windows the steps were given, in order.
    const std::vector<QString>& Seen() const { return seen_; }

private:
    void Poll();
    static void Dismiss(QWidget* w);
    std::deque<Step> steps_;
    std::unique_ptr<QTimer> timer_;
    QPointer<QWidget> last_;
    std::vector<QPointer<QWidget>> handled_;
    int running_ = 0;
    int unexpected_polls_ = 0;
    std::vector<QString> seen_;
};

// The export dialog answered for a CSV table of the range `range` (1149
// whole file, 1150 visible part, 1151 marked range) into `csv`; its text
// properties: semicolons, a header line, a row every `row_ms` ms. `look`
// runs once the dialog is filled.
ModalAnswers::Step csv_export(ModalAnswers& modal, const std::string& csv, int range,
                              std::function<void()> look = {}, int row_ms = 100);

class Journey : public ::testing::Test {
public:
    // Made and ended where the program it starts is a whole type.
    Journey();
    ~Journey() override;

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program with the given arguments, as from a shell in the
    // journey's home; false when it did not come up with its frame shown.
    // After the program ended, this is the next start, in the same home.
    bool Start(std::vector<std::string> args = {});
    // Runs once the application object exists, before its start-up: what
    // is set up here (a timer) sees the start-up as it happens.
    std::function<void()> while_starting;
    // Ends the program through "Beenden" in the "Projekt" menu, with the
    // program's own event loop running as it does for a person, and what
    // the program does after its loop; the exit code of that loop, or -1
    // when the program did not end.
    int Exit(const QString& menu = QStringLiteral("Projekt"));
    // Runs the program's own event loop, as its main does, with `action`
    // done from inside it, until the program ends by itself; then what the
    // program does after its loop. The loop's exit code, or -1 when the
    // program had not ended after a minute and a half.
    int RunUntilEnd(const std::function<void()>& action);
    CMainFrame* Frame();

    // A journey that goes on the next day runs in two processes: Day() is 1
    // in the first; NextDay(), once the program has ended, runs the same
    // journey again as day 2 in a new process, in the same home with its
    // settings store and project folder; whether day 2 passed.
    int Day() const { return day_; }
    bool NextDay();

    // Opens the menu-bar popup whose title (without '&') is `title` with a
    // click, and clicks the item of command `id` in it.
    void ClickMenu(const QString& title, uint32_t id);
    // The same through submenus: the menu-bar title first, then the titles
    // of the submenus opened on the way to the item.
    void ClickMenu(const QStringList& path, uint32_t id);
    // The popup of the frame's menu bar titled `title`, opened or not.
    QMenu* MenuBarPopup(const QString& title);
    // Opens the menu-bar popup titled `title` with a click, as a person
    // looks into it; `look` runs while it shows, then Escape closes it.
    void LookAtMenu(const QString& title, const std::function<void(QMenu* popup)>& look);
    // The texts of the menu bar's titles.
    std::vector<QString> MenuBarTitles();

    // A short real recording: the demo project (below) made through the
    // wizard the first time, then a recording started and stopped through
    // the "Erfassung" menu with `seconds` of real time between; the
    // recorded signal file, shown in the project's signal window as after
    // any stop. Starts the program when it does not run yet. The project
    // lists its recordings, so the end asks whether to save it.
    std::string MakeRecording(int seconds = 3);
    // Two such recordings in one folder, the second started more than a
    // second after the first: their names and times lie apart, the first's
    // last record before the second's first. Empty names when one failed.
    std::pair<std::string, std::string> MakeTwoRecordings(int seconds);
    // The demo project with a computed signal "(MW 10) * 2" made in its
    // settings, then two such recordings of 2 s.
    std::pair<std::string, std::string> MakeTwoRecordingsWithAFormula();
    // Day 1 of a journey that goes on the next day: two such recordings of
    // `seconds`, the project saved, the program ended and the journey run
    // again as day 2.
    void TwoRecordingsThenNextDay(int seconds);
    // A recording kept to the next day. Day 1: a recording of `seconds`,
    // `beside` done after it, the program ended with the project saved and
    // the journey run again as day 2; null. Day 2: the program started
    // again with `windows` signal windows; the one that shows the
    // recording, named in `recording`, null when it does not come back.
    QMdiSubWindow* RecordingTheNextDay(int seconds, size_t windows, std::string* recording,
                                       const std::function<void()>& beside = nullptr);
    // A recording of the demo project (made first when there is none)
    // started through the "Erfassung" menu and left running; the one
    // signal window that shows it, or null.
    QMdiSubWindow* StartDemoRecording();
    // The demo project, made in the wizard as a person makes it, in the
    // language shown: the
    // simulated S7 driver with E 0.0, E 0.1, E 0.2, MW 10, MD 20, MB 30 and
    // the simulated S5 driver with E 0.0 and MW 10, all of them in the
    // online set "Default Onlinefenster", and the first trigger, "Trigger 1",
    // on E 0.0 of the S7. Its folder lies in Projects().
    // The last page is left by a click on "Fertig stellen", or by Enter on
    // the focus the wizard left after the last "Weiter".
    // `after_wizard_next`, when set, runs on the wizard right after each
    // "Weiter", before the next page is filled.
    enum class WizardEnd { kFinishButton, kEnterKey };
    std::function<void(QWidget* wizard)> after_wizard_next;
    // `wizard_page_shown`, when set, runs on each page as it first shows
    // (the first one included), before it is filled.
    std::function<void(QWidget* wizard)> wizard_page_shown;
    void MakeDemoProject(WizardEnd end = WizardEnd::kFinishButton);
    // Any project made so in the wizard, saved; its folder lies in Projects().
    void MakeProject(const ProjectPlan& plan, WizardEnd end = WizardEnd::kFinishButton);
    // The demo project made and saved, and the program ended again: the
    // project file, for a program started with it; empty after a failure.
    std::string SavedDemoProject();
    const std::filesystem::path& ProjectFolder() const { return project_folder_; }
    // Opens a signal file through "Signaldatei öffnen...", its name typed
    // into the file dialog; `then` answers the modal window the opening
    // shows next, if any.
    void OpenSignalFile(const std::string& path, ModalAnswers::Step then = nullptr);
    // The PLC connection's dialog opened through the "Erfassung" menu and
    // `then` done in it (by default its OK); the S7's connection its list
    // showed as it opened.
    std::string S7Connection(const ModalAnswers::Step& then = nullptr);
    // In the PLC connection's dialog: the S7's settings opened by
    // "Eigenschaften", its station typed as `station`, OK. Back in the
    // dialog, the S7's connection its list shows then goes to *listed, the
    // screen is saved as `screen` and the dialog's OK ends it.
    void ChangeS7Station(QWidget* plc_connection, const QString& station, const std::string& screen,
                         std::string* listed);
    // The frame's signal windows, in the MDI area's order.
    std::vector<QMdiSubWindow*> SignalWindows();
    // Closes the shown signal file and opens `path` again from the menu, as
    // a person comes back to a recording; the window that shows it, or null.
    QMdiSubWindow* Reopen(const std::string& path);
    // A marker placed through Signaldatei > Marker (or the window's context
    // menu, Markierung > Neu) at `at` of the window's content, its note
    // written and committed by a click beside it.
    enum class MarkerRoad { kMenuBar, kContextMenu };
    void PlaceMarker(QMdiSubWindow* window, QPoint at, const QString& note, MarkerRoad road = MarkerRoad::kMenuBar);
    // The notes the marker search lists for the active window.
    std::vector<std::string> ListedMarkers();
    // The texts of the window entries the "Fenster" menu lists, opened as a
    // person opens it.
    std::vector<std::string> WindowMenuEntries();

    // Saves the screen (every window shown on it) as
    // build/test-output/screens/<name>.png.
    void SaveScreen(const std::string& name);

    const std::filesystem::path& Home() const { return home_; }
    const std::filesystem::path& Projects() const { return projects_; }
    // The journey's XDG_RUNTIME_DIR, where running programs keep their sockets.
    const std::filesystem::path& RuntimeDir() const { return runtime_; }

    ModalAnswers modal;

    // Stores the journey's folders as the user's project and signal-file
    // folders, as a person's earlier use left them, and keeps the
    // simulated S7 reads short.
    void StoreUserFolders();

private:

    int day_ = 1;
    std::filesystem::path root_, home_, projects_, project_folder_, runtime_;
    std::string old_cwd_;
    int argc_ = 1;
    std::vector<std::string> arg_store_;
    std::vector<char*> argv_;
    std::unique_ptr<KorvexProgram> program_;
};

}  // namespace journey
