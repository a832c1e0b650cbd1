#include "shell/progress.h"

#include "ui/frame_link.h"

bool ProgressThrottle::Pass(int percent) {
    if (percent < 0) return false;
    if (percent >= 1 && percent <= 100 && (percent % 5 != 0 || percent == last_.load())) return false;
    last_.store(percent);
    return true;
}

namespace {
ProgressThrottle g_throttle;
}

int report_progress(int percent, const char* text) {
    if (percent < 0) return 0;
    if (!g_throttle.Pass(percent)) return percent / 5;
    return int(korvex::ui::send_to_frame(korvex::ui::kWmShowProgress, percent, reinterpret_cast<intptr_t>(text)));
}
