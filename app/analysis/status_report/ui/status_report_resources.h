#pragma once
// Resource ids and message codes of the project status report dialog. A
// test checks each against every library.
#include <cstdint>

#include "analysis/status_report/status_report_text.h"
#include "analysis/status_report/ui/save_text.h"
#include "ui/resources/resource_ids.h"

namespace korvex::analysis::status_report_res {

using ui::res::DialogTextId;

inline constexpr uint32_t kDlgStatusReport = 284;

// Controls of template 284; 0xFFF1-0xFFF3 its labels.
inline constexpr int kIdName = 1050, kIdPath = 1051, kIdComment = 1061, kIdView = 1063, kIdPrint = 1072;
using analysis::kIdSaveText;  // 1203
inline constexpr int kIdLabelName = 0xFFF1, kIdLabelPath = 0xFFF2, kIdLabelComment = 0xFFF3;

// Printing failed (%d the print run's result).
inline constexpr unsigned kMsgPrintFailed = 0x20100901;

inline constexpr DialogTextId kUsedDialogTexts[] = {
    {kDlgStatusReport, 0},       {kDlgStatusReport, 1},           {kDlgStatusReport, 2},
    {kDlgStatusReport, kIdPrint}, {kDlgStatusReport, kIdSaveText}, {kDlgStatusReport, kIdLabelName},
    {kDlgStatusReport, kIdLabelPath}, {kDlgStatusReport, kIdLabelComment},
};

}  // namespace korvex::analysis::status_report_res
