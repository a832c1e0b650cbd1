#pragma once
// Support of the GUI tests: a user who answers message boxes by code through
// the real binding, a worker handshake, screenshots and menu-font metrics.
#include <QString>
#include <deque>
#include <memory>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QMenu;
class QTimer;
class QWidget;

namespace korvex::ui::test {

// Answers every message box that shows, in order, with the queued answers
// (1 OK, 2 Cancel, 6 Yes, 7 No) by clicking the box's button; remembers what
// each box showed. A box without a queued answer is escaped and noted.
class ScriptedUser {
public:
    struct Box {
        QString text, caption;
        int buttons;   // QMessageBox::StandardButtons
        bool unexpected;
        bool on_gui_thread;
    };
    ScriptedUser();
    ~ScriptedUser();
    void Answer(int answer);
    std::vector<Box> Seen() const;

private:
    mutable std::mutex m_;
    std::deque<int> answers_;
    std::vector<Box> seen_;
};

// The message codes of the boxes shown, as the built-in texts name them
// ("Meldung 0x20100704"); 0 for a box without one.
std::vector<unsigned> message_codes(const std::vector<ScriptedUser::Box>& boxes);

// Runs `work` on a new thread while the GUI thread keeps handling events,
// and returns when the work is done.
void run_in_worker(const std::function<void()>& work);

// A fresh folder for the running test, removed afterwards; the process's
// current folder, which folder checks change, is put back as it was.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path root_, path_;
    std::string cwd_;
};
// The process's current folder.
std::string current_folder();

// Plays the user at the next popup menu to show: `play` runs once it is
// shown, and the menu is closed afterwards when the step left it open. A
// popup that does not show within five seconds fails the test. The watch
// ends with the returned timer; whether it still waits: isActive().
std::unique_ptr<QTimer> play_next_popup(std::function<void(QMenu*)> play);

// Saves a picture of the widget as build/test-output/screens/<name>.png.
void save_screen(QWidget* widget, const std::string& name);

// Before the application exists: offscreen unless a platform is named (as
// under xvfb-run), and a private registry file; returns its path.
std::string prepare_gui_test_environment();
// After it exists: DejaVu fonts pinned for widgets and menus, and the Qt
// message box installed, so messages reach the scripted user through the
// real binding.
void pin_fonts_and_message_box();

// Gives the live configuration one active address set, "Main", as a new
// project has it, for the signals a test then adds in an edit.
void use_one_active_address_set();

// Menu-font metrics with different widths per character: 'W' and 'M' 11,
// 'i', 'l', '.' and space 3, every other character 6.
int fixed_menu_width(const std::string& text);

}  // namespace korvex::ui::test
