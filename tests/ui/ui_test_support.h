#pragma once
// Support of the GUI tests: a user who answers message boxes by code through
// the real binding, a worker handshake, screenshots and menu-font metrics.
#include <QString>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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

// Runs `work` on a new thread while the GUI thread keeps handling events,
// and returns when the work is done.
void run_in_worker(const std::function<void()>& work);

// Saves a picture of the widget as build/test-output/screens/<name>.png.
void save_screen(QWidget* widget, const std::string& name);

// Menu-font metrics with different widths per character: 'W' and 'M' 11,
// 'i', 'l', '.' and space 3, every other character 6.
int fixed_menu_width(const std::string& text);

}  // namespace korvex::ui::test
