#pragma once
// Resource ids and message codes of the export dialog and its properties. A
// test checks each against every library.
#include <cstdint>

#include "analysis/export/export_dialog_logic.h"
#include "analysis/export/ui/export_dialog.h"
#include "ui/resources/resource_ids.h"

namespace korvex::analysis::export_res {

using ui::res::DialogTextId;

inline constexpr uint32_t kUsedStrings[] = {kStrExportFolder, kStrExportFile, 0xF112};
inline constexpr unsigned kUsedMessages[] = {kMsgExportOverwrite};
inline constexpr DialogTextId kUsedDialogTexts[] = {
    {kDlgExport, 0},          {kDlgExport, 1},          {kDlgExport, 2},
    {kDlgExport, 1149},       {kDlgExport, 1150},       {kDlgExport, 1151},
    {kDlgExport, 1152},       {kDlgExport, 1153},       {kDlgExport, 1154},
    {kDlgExport, 1071},       {kDlgExport, 1203},       {kDlgExport, kIdExportRangeGroup},
    {kDlgExport, kIdExportFormatGroup},
    {kDlgExportPicture, 0},   {kDlgExportPicture, 1},   {kDlgExportPicture, 2},
    {kDlgExportPicture, 1054}, {kDlgExportPicture, 1055}, {kDlgExportPicture, 1056},
    {kDlgExportPicture, 1057}, {kDlgExportPicture, 1058}, {kDlgExportPicture, kIdPictureTypeGroup},
    {kDlgExportHtml, 0},      {kDlgExportHtml, 1},      {kDlgExportHtml, 2},
    {kDlgExportHtml, 1054},   {kDlgExportHtml, 1055},   {kDlgExportHtml, 1057},
    {kDlgExportHtml, 1058},   {kDlgExportHtml, 1059},   {kDlgExportHtml, 1060},
    {kDlgExportHtml, kIdHtmlLinkGroup},        {kDlgExportHtml, kIdHtmlThumbGroup},
    {kDlgExportHtml, kIdHtmlDescriptionLabel}, {kDlgExportHtml, kIdHtmlPageCountLabel},
};

}  // namespace korvex::analysis::export_res
