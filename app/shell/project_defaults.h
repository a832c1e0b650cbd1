#pragma once
// The project-related program state back to its defaults: at the frame's
// construction and for a new project.
namespace korvex::core {
class ProjectConfigRecord;
}

// Recording mode and state, window display modes, storage and file limits,
// project names and comments, search direction and export settings.
void set_project_defaults();
// The project defaults, then the display defaults of new signals and the
// signal windows.
void set_program_defaults();
// Triggers and online sets of `record` (the live record when null; nothing
// when there is none) back to their defaults; set 0 becomes the default
// online set, named in the current language.
void reset_online_sets(korvex::core::ProjectConfigRecord* record = nullptr);
