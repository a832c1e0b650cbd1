#pragma once
// Command ids of the main frame, the application and the signal window that
// the menus and bars carry.
#include <cstdint>

namespace korvex::ui::cmd {

// Project and files.
inline constexpr uint32_t kNewProject = 32781, kNewProjectWizard = 32846, kOpenProject = 32782,
                          kCloseProject = 32784, kSaveProject = 32778, kSaveProjectAs = 32779,
                          kProjectSettings = 32787, kOpenSignalFile = 32772, kCloseSignalFile = 32806,
                          kSaveSignalFile = 32775, kSaveSignalFileAs = 32773, kPrint = 57607, kExport = 32786,
                          kImport = 32873, kStartRecording = 32826, kStopRecording = 32805,
                          kStatusReport = 32878;
// Signal file, markers and search.
inline constexpr uint32_t kSignalSelection = 32829, kSignalScaling = 32830, kStatistics = 32867,
                          kCompare = 32862, kSaveSection = 32838, kCycleTime = 32889, kNewMarker = 32861,
                          kDeleteMarkers = 32868, kSearchBitPattern = 32796, kSearchEdge = 32797,
                          kSearchAnalog = 32854, kSearchTrigger = 32798, kSearchTime = 32799,
                          kSearchMarker = 32877;
// View, window, options, tools and help.
inline constexpr uint32_t kToolbars = 59392, kStatusBar = 59393, kGrid = 32839, kBarDisplay = 32887,
                          kGraphic = 32833, kText = 32834, kCascade = 57650, kTile = 32809,
                          kPlcConnection = 32804, kOptions = 32847, kDirectories = 32807, kLoadSymbols = 32827,
                          kCustomizeTools = 32858, kFirstTool = 35001, kLastTool = 35010,
                          kRemoteAccess = 32860, kSalesInfo = 32859, kHelpFinder = 57667, kHelp = 57670,
                          kContextHelp = 57669, kDefaultHelp = 57671;
// Application.
inline constexpr uint32_t kAbout = 57664, kExit = 57665, kFirstRecentSignalFile = 57616,
                          kLastRecentSignalFile = 57623, kFirstRecentProject = 57624, kLastRecentProject = 57631;
// Signal window commands of the menu.
inline constexpr uint32_t kNewTimeDifference = 32900, kDeleteTimeDifference = 32919, kSamplePoints = 32909,
                          kRelativeTime = 32923;

// Every command the menus 128, 190 and 191 hold. The cycle-time item and the
// tool entries are inserted at run time, 32860 has no menu item, and F1 and
// Shift+F1 are keys only.
inline constexpr uint32_t kMenuCommands[] = {
    kNewProject, kNewProjectWizard, kOpenProject, kCloseProject, kSaveProject, kSaveProjectAs, kProjectSettings,
    kOpenSignalFile, kCloseSignalFile, kSaveSignalFile, kSaveSignalFileAs, kPrint, kExport, kImport,
    kStartRecording, kStopRecording, kStatusReport, kSignalSelection, kSignalScaling, kStatistics, kCompare,
    kSaveSection, kNewMarker, kDeleteMarkers, kSearchBitPattern, kSearchEdge, kSearchAnalog, kSearchTrigger,
    kSearchTime, kSearchMarker, kToolbars, kStatusBar, kGrid, kBarDisplay, kGraphic, kText, kCascade, kTile,
    kPlcConnection, kOptions, kDirectories, kLoadSymbols, kCustomizeTools, kSalesInfo, kHelpFinder, kAbout, kExit,
    kFirstRecentSignalFile, kFirstRecentProject, kNewTimeDifference, kDeleteTimeDifference, kSamplePoints,
    kRelativeTime,
};

}  // namespace korvex::ui::cmd
