#pragma once
// Resource ids the configuration dialogs take from the language libraries
// (or the built-in set). A test checks each against every library.
#include <cstdint>

#include "ui/resources/resource_ids.h"

namespace korvex::config_dialogs::res {

using ui::res::DialogTextId;
using ui::res::kStrProgramTitle;

inline constexpr uint32_t kStrIntRange = 0xF112;  // "... between %1 and %2 ..." of a range check

// Templates of the sheet's pages.
inline constexpr uint32_t kDlgOnline = 268, kDlgTrigger = 269, kDlgScale = 275, kDlgInput = 276,
                          kDlgRecordMode = 278, kDlgProjectName = 213, kDlgDriver = 293;

inline constexpr uint32_t kUsedStrings[] = {32, 83, 139, 140, 141, 186, 187, 188, kStrIntRange, kStrProgramTitle};
inline constexpr DialogTextId kUsedDialogTexts[] = {
    {kDlgOnline, 0},      {kDlgTrigger, 0},     {kDlgScale, 0},       {kDlgInput, 0},
    {kDlgProjectName, 0}, {kDlgDriver, 0},      {kDlgRecordMode, 0},  {kDlgRecordMode, 1054},
    {kDlgRecordMode, 1055}, {kDlgRecordMode, 1056}, {kDlgRecordMode, 1058}, {kDlgRecordMode, 1316},
    {kDlgRecordMode, 1290}, {kDlgRecordMode, 1206}, {kDlgRecordMode, 1207}, {kDlgRecordMode, 1208},
    {kDlgRecordMode, 1212}, {kDlgRecordMode, 1193}, {kDlgRecordMode, 1291}, {kDlgRecordMode, 1194},
};
inline constexpr int kUsedPictures[] = {268, 269, 270, 275, 276};

// The trigger times, the condition grid and its value dialogs.
inline constexpr uint32_t kDlgBinValue = 270, kDlgRegValue = 272;
inline constexpr uint32_t kMsgBadValueText = 0x20100109;
inline constexpr uint32_t kTriggerUsedStrings[] = {ui::res::kStrCycle, ui::res::kStrCycles};
inline constexpr DialogTextId kTriggerUsedDialogTexts[] = {
    {kDlgBinValue, 0},      {kDlgBinValue, 1},      {kDlgBinValue, 2},      {kDlgBinValue, 0xFFF1},
    {kDlgBinValue, 0xFFF3}, {kDlgRegValue, 0},      {kDlgRegValue, 1},      {kDlgRegValue, 2},
    {kDlgRegValue, 0xFFF1}, {kDlgRegValue, 0xFFF2}, {kDlgRegValue, 0xFFF3}, {kDlgRegValue, 0xFFF4},
    {kDlgRegValue, 0xFFF5}, {kDlgRegValue, 0xFFF6},
    // The trigger page.
    {kDlgTrigger, 1273}, {kDlgTrigger, 1071}, {kDlgTrigger, 1111}, {kDlgTrigger, 1246},
    {kDlgTrigger, 1112}, {kDlgTrigger, 1183}, {kDlgTrigger, 1272}, {kDlgTrigger, 1184},
    {kDlgTrigger, 1185}, {kDlgTrigger, 1270}, {kDlgTrigger, 1271}, {kDlgTrigger, 1278},
    {kDlgTrigger, 1274}, {kDlgTrigger, 1268}, {kDlgTrigger, 1267}, {kDlgTrigger, 1171},
};

}  // namespace korvex::config_dialogs::res
