#pragma once
// Progress of long operations in the frame's status bar, from any thread.
#include <atomic>

// Which reports reach the frame: 0 (a start) and above 100 (the end)
// always; 1..100 only as a new multiple of 5.
class ProgressThrottle {
public:
    // True when `percent` is to be sent; it is then remembered.
    bool Pass(int percent);

private:
    std::atomic<int> last_{-1};
};

// Sends the frame's progress message (1035) when the throttle passes it and
// waits until the frame has shown it: the frame's answer. A suppressed
// report returns percent / 5; a negative percent is ignored (0). A null
// text shows as no text.
int report_progress(int percent, const char* text);
