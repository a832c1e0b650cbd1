#pragma once
// Where the frame's signal windows come from. The signal window offers the
// function that creates one; until it is plugged in, a stand-in MDI child
// carries the window's state, and stand-in services answer for it, so the
// frame's file and window bookkeeping runs and is tested on its own.
#include <QMdiSubWindow>
#include <functional>
#include <string>
#include <vector>

#include "core/services.h"

// A new signal window for online set `window_index`: file slot -1, its
// window index set; not yet added to the MDI area. Null when none can be made.
using SignalWindowCreator = std::function<QMdiSubWindow*(int window_index)>;

// The stand-in child of online set `window_index`. Closing it gives its set
// up (no window, one window fewer) unless the test told it to refuse.
class CStandInSignalWindow : public QMdiSubWindow {
public:
    explicit CStandInSignalWindow(int window_index);
    korvex::core::SignalWindowState state;
    bool refuse_close = false;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The stand-in windows' services: the window of a set is its set's child
// when that is a stand-in; what the frame asked of them is noted in order.
class StandInSignalWindows final : public korvex::core::HeadlessSignalWindows {
public:
    korvex::core::SignalWindowState* Window(int window) override;
    void StartLiveDisplay(int window) override { Note("start", window, 0); }
    void FinishLiveDisplay(int window) override { Note("finish", window, 0); }
    void FitTimeAxis(int window, bool fit_whole) override { Note("fit", window, fit_whole ? 1 : 0); }
    void Paint(int window) override { Note("paint", window, 0); }
    void SwitchFile(int window, int slot) override { Note("switch", window, slot); }
    void SetNewEvents(int window, const std::vector<korvex::core::FiredTrigger>& fired) override {
        Note("events", window, int(fired.size()));
    }
    void DrawNewSamples(int window, int64_t) override { Note("draw", window, 0); }
    void SendCommand(int window, int command) override { Note("command", window, command); }
    void Reattach(int window) override { Note("reattach", window, 0); }

    struct Call {
        std::string what;
        int window, argument;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

private:
    void Note(const char* what, int window, int argument) { calls.push_back({what, window, argument}); }
};

// The stand-in's creator.
QMdiSubWindow* create_stand_in_signal_window(int window_index);
