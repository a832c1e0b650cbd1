#pragma once
// The real signal windows in a frame: their registry answers as the
// signal-window services, the frame's creator makes them, and the frame is
// the host they send their requests to. Tests of the frame leave them out
// and keep the stand-ins.
#include "signal_window/window/online_wnd.h"

class CMainFrame;

// What a signal window asks of the frame, answered by the frame.
class CFrameSignalWindowHost final : public korvex::sigwin::SignalWindowHost {
public:
    explicit CFrameSignalWindowHost(CMainFrame& frame) : frame_(frame) {}
    void SendFrameCommand(int command) override;
    int ChooseSignalWindow(int calling_window) override;

private:
    CMainFrame& frame_;
};

void plug_in_signal_windows(CMainFrame& frame);
// Before the frame goes: the windows reach no frame any more.
void unplug_signal_windows();
