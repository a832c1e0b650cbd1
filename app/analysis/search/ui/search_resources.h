#pragma once
// Resource ids of the search dialogs. A test checks each against every
// language library and the built-in set.
#include <cstdint>

#include "ui/resources/resource_ids.h"

namespace korvex::analysis::search_res {

using ui::res::DialogTextId;

inline constexpr uint32_t kStrAllTriggers = 67;  // "Alle Trigger"
inline constexpr uint32_t kDlgTriggerSearch = 177;
inline constexpr uint32_t kDlgAnalogSearch = 212;

// Controls both dialogs share.
inline constexpr int kIdForward = 1054, kIdBackward = 1055, kIdOtherFiles = 1313, kIdProgress = 1232,
                     kIdClose = 2;
// Template 177 (1170 groups the direction buttons).
inline constexpr int kIdTriggerList = 1142, kIdTriggerGroup = 1170, kIdTriggerLabel = 1171,
                     kIdTriggerSearch = 32798;
// Template 212 (1169 groups the direction buttons).
inline constexpr int kIdValue = 1050, kIdOperator = 1215, kIdSignal = 1095, kIdAnalogSearch = 1,
                     kIdSignalLabel = 1247, kIdOperatorLabel = 1180, kIdValueLabel = 1245, kIdAnalogGroup = 1169;

inline constexpr uint32_t kUsedStrings[] = {kStrAllTriggers};
inline constexpr DialogTextId kUsedDialogTexts[] = {
    {kDlgTriggerSearch, 0},        {kDlgTriggerSearch, kIdTriggerGroup}, {kDlgTriggerSearch, kIdTriggerLabel},
    {kDlgTriggerSearch, kIdForward}, {kDlgTriggerSearch, kIdBackward},   {kDlgTriggerSearch, kIdOtherFiles},
    {kDlgTriggerSearch, kIdTriggerSearch}, {kDlgTriggerSearch, kIdClose},
    {kDlgAnalogSearch, 0},          {kDlgAnalogSearch, kIdSignalLabel},  {kDlgAnalogSearch, kIdOperatorLabel},
    {kDlgAnalogSearch, kIdValueLabel}, {kDlgAnalogSearch, kIdAnalogGroup},
    {kDlgAnalogSearch, kIdForward}, {kDlgAnalogSearch, kIdBackward},     {kDlgAnalogSearch, kIdOtherFiles},
    {kDlgAnalogSearch, kIdAnalogSearch}, {kDlgAnalogSearch, kIdClose},
};

}  // namespace korvex::analysis::search_res
