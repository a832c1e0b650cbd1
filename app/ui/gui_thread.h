#pragma once
// Every widget lives on the GUI thread; other threads hand work to it and
// wait until it has run.
#include <functional>

namespace korvex::ui {

// True on the application's thread, and when no application exists.
bool on_gui_thread();
// Runs `work` on the GUI thread: directly there (or without an
// application), else as a queued call the caller waits for.
void run_on_gui_thread(const std::function<void()>& work);

}  // namespace korvex::ui
