#pragma once
// The program's end when its display goes away under it, or a signal ends
// it from outside (SIGTERM, SIGHUP, SIGINT).

namespace korvex::shell {

// From here on, the loss of the display (Qt's X11 connection then ends the
// process at once), an ending signal or any other exit while the program
// runs stops a running recording and closes its file first, keeps the
// project shown for the next start, and the process ends there: nothing of
// the program is destroyed under its own threads.
void guard_the_end_without_display();
// The program ends on its own road from here.
void program_ends_normally();

}  // namespace korvex::shell
