#pragma once
// Resource ids the program takes from the language libraries (or its
// built-in set). Every id in use is listed in the tables at the end, which
// a test checks against each library and the built-in set.
#include <cstdint>

namespace korvex::ui::res {

inline constexpr uint32_t kStrContextHelp = 17;    // the one item of a control's context menu
inline constexpr uint32_t kStrProgramTitle = 91;
inline constexpr uint32_t kStrExportProgress = 37;  // "Exportiere Signaldatei:"
inline constexpr uint32_t kStrCycle = 70;           // "Zyklus"

inline constexpr uint32_t kMenuFrame = 128;
inline constexpr uint32_t kMenuDocument = 190;
inline constexpr uint32_t kMenuMain = 191;  // the frame's owner-drawn menu bar
inline constexpr uint32_t kAcceleratorsMain = 128;

// The kit's property sheet frame: its buttons' texts by control id.
inline constexpr uint32_t kDlgPropertySheet = 0x7F01;
// The text export properties.
inline constexpr uint32_t kDlgExportTextProperties = 285;

struct DialogTextId {
    uint32_t dialog;
    uint32_t control;
};

inline constexpr uint32_t kUsedStrings[] = {kStrContextHelp, kStrProgramTitle, kStrExportProgress, kStrCycle};
inline constexpr uint32_t kUsedMenus[] = {kMenuFrame, kMenuDocument, kMenuMain};
inline constexpr uint32_t kUsedAcceleratorTables[] = {kAcceleratorsMain};
inline constexpr DialogTextId kUsedDialogTexts[] = {
    {kDlgPropertySheet, 1},     {kDlgPropertySheet, 2},     {kDlgPropertySheet, 9},
    {kDlgPropertySheet, 12321}, {kDlgPropertySheet, 12323}, {kDlgPropertySheet, 12324},
    {kDlgPropertySheet, 12325},
    {kDlgExportTextProperties, 0},    {kDlgExportTextProperties, 1},    {kDlgExportTextProperties, 2},
    {kDlgExportTextProperties, 1152}, {kDlgExportTextProperties, 1153}, {kDlgExportTextProperties, 1154},
    {kDlgExportTextProperties, 1155}, {kDlgExportTextProperties, 1158}, {kDlgExportTextProperties, 1054},
    {kDlgExportTextProperties, 1055}, {kDlgExportTextProperties, 1056}, {kDlgExportTextProperties, 2850},
    {kDlgExportTextProperties, 2851},
};

}  // namespace korvex::ui::res
