#pragma once
// Resource ids and message codes of the signal file information dialog and
// the file dialog with comment. A test checks each against every library.
#include <cstdint>

#include "ui/resources/resource_ids.h"

namespace korvex::analysis::file_info_res {

using ui::res::DialogTextId;

inline constexpr uint32_t kStrComment = 31;        // "Kommentar:", the label in open mode
inline constexpr uint32_t kDlgSignalFileInfo = 202;
inline constexpr uint32_t kDlgFileComment = 161;   // the file dialog's child part

// Controls of template 202; 0xFFF1-0xFFF7 its labels.
inline constexpr int kIdComment = 1050, kIdStart = 1210, kIdDuration = 1211, kIdName = 1086, kIdSize = 1212,
                     kIdSignalCount = 1233, kIdEventCount = 1171, kIdStatistics = 1071;
inline constexpr int kIdLabelName = 0xFFF1, kIdLabelSize = 0xFFF2, kIdLabelStart = 0xFFF3,
                     kIdLabelDuration = 0xFFF4, kIdLabelSignals = 0xFFF5, kIdLabelEvents = 0xFFF6,
                     kIdLabelComment = 0xFFF7;
// Controls of template 161.
inline constexpr int kIdCommentLabel = 1088;

// The comment could not be written into the file (%s its name).
inline constexpr unsigned kMsgCommentNotWritten = 0x20100A03;

inline constexpr uint32_t kUsedStrings[] = {kStrComment};
inline constexpr DialogTextId kUsedDialogTexts[] = {
    {kDlgSignalFileInfo, 0},    {kDlgSignalFileInfo, 1},     {kDlgSignalFileInfo, 2},
    {kDlgSignalFileInfo, 1071}, {kDlgSignalFileInfo, 0xFFF1}, {kDlgSignalFileInfo, 0xFFF2},
    {kDlgSignalFileInfo, 0xFFF3}, {kDlgSignalFileInfo, 0xFFF4}, {kDlgSignalFileInfo, 0xFFF5},
    {kDlgSignalFileInfo, 0xFFF6}, {kDlgSignalFileInfo, 0xFFF7}, {kDlgFileComment, 1088},
};

}  // namespace korvex::analysis::file_info_res
