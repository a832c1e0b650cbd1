#pragma once
// Resource ids the program takes from the language libraries (or its
// built-in set). Every id in use is listed in the tables at the end, which
// a test checks against each library and the built-in set.
#include <cstdint>

#include "core/config/language_library.h"

namespace korvex::ui::res {

inline constexpr uint32_t kStrContextHelp = 17;    // the one item of a control's context menu
inline constexpr uint32_t kStrErrorCaption = core::kErrorCaptionString;  // the program's own error boxes
inline constexpr uint32_t kStrNoMemory = 34;          // the recording moved to its reserve file
inline constexpr uint32_t kStrMaxFileSize = 50;       // the recording reached the largest file
inline constexpr uint32_t kStrCycle = 70;             // cursor text of a cycle-exact recording
inline constexpr uint32_t kStrProgramTitle = 91;
inline constexpr uint32_t kStrPaneElapsed = 93;       // sizes status pane 3
inline constexpr uint32_t kStrPaneMode = 96;          // sizes status pane 2
inline constexpr uint32_t kStrPaneTrigger = 114;      // sizes status pane 1
inline constexpr uint32_t kStrDefaultOnlineSet = 103; // a new project's online set
inline constexpr uint32_t kStrCycles = 71;            // "Zyklen"
inline constexpr uint32_t kStrSignalStatistics = 174; // the statistics dialog's title
inline constexpr uint32_t kStrExportProgress = 37;   // "Exportiere Signaldatei:"
inline constexpr uint32_t kStrHelpFailed = 61703;     // help could not be started
// Signal files in windows.
inline constexpr uint32_t kStrSaveSignalFileAs = 36;  // "Signaldatei speichern als"
inline constexpr uint32_t kStrSaveSection = 63;       // "Ausschnitt speichern"
inline constexpr uint32_t kStrStatusTrigger = 77;     // 77..81: the five status rows
inline constexpr uint32_t kStrLoadSignalFile = 82;    // "Signaldatei laden"
inline constexpr uint32_t kStrSignalFile = 83;        // "Signaldatei"
inline constexpr uint32_t kStrLoadingSignalFile = 84; // "Lade Signaldatei:"

// The folder picker's title and name label; the status window's texts of
// a recording's start and stop.
inline constexpr uint32_t kStrChooseFolderTitle = 28;
inline constexpr uint32_t kStrChooseFolderLabel = 29;
inline constexpr uint32_t kStrRecordingStarts = 33;
inline constexpr uint32_t kStrRecordingStops = 35;
// The status bar's mode pane of a running recording.
inline constexpr uint32_t kStrModeTimed = 94;
inline constexpr uint32_t kStrModePermanent = 95;
inline constexpr uint32_t kStrModeTriggered = 96;
inline constexpr uint32_t kStrModeCycleExact = 97;

// The cycle-time add-on's menu item.
inline constexpr uint32_t kStrCycleTimeItem = 178;

// The bit-measurement command's menu text while it is on and while it is off.
inline constexpr uint32_t kStrBitMeasurementOff = 179;
inline constexpr uint32_t kStrBitMeasurementOn = 180;

inline constexpr uint32_t kMenuFrame = 128;
inline constexpr uint32_t kMenuDocument = 190;
inline constexpr uint32_t kMenuMain = 191;  // the frame's owner-drawn menu bar
inline constexpr uint32_t kAcceleratorsMain = 128;

// The kit's property sheet frame: its buttons' texts by control id.
inline constexpr uint32_t kDlgPropertySheet = 0x7F01;
inline constexpr uint32_t kDlgSignalStatistics = 288;
// The text export properties.
inline constexpr uint32_t kDlgExportTextProperties = 285;
// A signal window's print progress (file 1086, document 1089, sheet 1090, cancel 1087).
inline constexpr uint32_t kDlgPrintProgress = 160;
// A signal window's time-axis bar: the caption of the compare offset (1190).
inline constexpr uint32_t kDlgTimeAxisBar = 151;

struct DialogTextId {
    uint32_t dialog;
    uint32_t control;
};

inline constexpr uint32_t kUsedStrings[] = {kStrContextHelp,  kStrErrorCaption, kStrNoMemory,    kStrMaxFileSize,  kStrCycle,
                                            kStrCycles,       kStrProgramTitle, kStrPaneElapsed,  kStrPaneMode,
                                            kStrPaneTrigger,  kStrDefaultOnlineSet, kStrSignalStatistics,
                                            kStrHelpFailed,
                                            kStrChooseFolderTitle, kStrChooseFolderLabel, kStrRecordingStarts,
                                            kStrRecordingStops,
                                            kStrSaveSignalFileAs, kStrSaveSection, kStrStatusTrigger, 78, 79, 80, 81,
                                            kStrLoadSignalFile, kStrSignalFile, kStrLoadingSignalFile,
                                            kStrModeTimed, kStrModePermanent, kStrModeCycleExact,
                                            kStrCycleTimeItem,
                                            kStrBitMeasurementOff, kStrBitMeasurementOn,
                                            // The project status report as text.
                                            1, 2, 3, 4, 5, 6, 7, 8, 23, 24, 25, 31, 62, 100, 139, 140, 141,
                                            155, 156, 164, 165, 166, 167, 168, 170, 191, 192,
                                            // Printed pages and pictures of a signal window.
                                            72, 73, 75, 37,
                                            // The text export properties' estimate.
                                            296};
inline constexpr uint32_t kUsedMenus[] = {kMenuFrame, kMenuDocument, kMenuMain};
inline constexpr uint32_t kUsedAcceleratorTables[] = {kAcceleratorsMain};
inline constexpr DialogTextId kUsedDialogTexts[] = {
    {kDlgPropertySheet, 1},     {kDlgPropertySheet, 2},     {kDlgPropertySheet, 9},
    {kDlgPropertySheet, 12321}, {kDlgPropertySheet, 12323}, {kDlgPropertySheet, 12324},
    {kDlgPropertySheet, 12325},
    {kDlgTimeAxisBar, 1190},
    {kDlgSignalStatistics, 0},
    {kDlgSignalStatistics, 1},
    {kDlgSignalStatistics, 1173},
    {kDlgSignalStatistics, 1174},
    {kDlgSignalStatistics, 1246},
    {kDlgSignalStatistics, 1055},
    {kDlgSignalStatistics, 1227},
    {kDlgSignalStatistics, 1241},
    {kDlgSignalStatistics, 1250},
    {kDlgSignalStatistics, 1251},
    {kDlgSignalStatistics, 1252},
    {kDlgSignalStatistics, 1253},
    {kDlgSignalStatistics, 1254},
    {kDlgSignalStatistics, 1255},
    {kDlgSignalStatistics, 1256},
    {kDlgSignalStatistics, 1257},
    {kDlgSignalStatistics, 1056},
    {kDlgSignalStatistics, 1062},
    {kDlgSignalStatistics, 1262},
    {kDlgSignalStatistics, 1263},
    {kDlgSignalStatistics, 1264},
    {kDlgSignalStatistics, 1259},
    {kDlgSignalStatistics, 1260},
    {kDlgSignalStatistics, 1261},
    {kDlgSignalStatistics, 1258},
    {kDlgSignalStatistics, 1071},
    {kDlgExportTextProperties, 0},    {kDlgExportTextProperties, 1},    {kDlgExportTextProperties, 2},
    {kDlgExportTextProperties, 1152}, {kDlgExportTextProperties, 1153}, {kDlgExportTextProperties, 1154},
    {kDlgExportTextProperties, 1155}, {kDlgExportTextProperties, 1158}, {kDlgExportTextProperties, 1054},
    {kDlgExportTextProperties, 1055}, {kDlgExportTextProperties, 1056}, {kDlgExportTextProperties, 2850},
    {kDlgExportTextProperties, 2851},
    {180, 0}, {180, 2},
    {230, 0}, {230, 1}, {230, 2},
    {257, 0}, {257, 1}, {257, 2},
    {157, 0}, {157, 1}, {157, 2}, {157, 1167}, {157, 1168}, {157, 1071}, {157, 1072},
    // The print progress dialog of a signal window.
    {160, 0}, {160, 1087},
};

}  // namespace korvex::ui::res
