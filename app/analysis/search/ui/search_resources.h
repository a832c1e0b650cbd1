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

// Template 176: the bit-pattern and edge search.
inline constexpr uint32_t kDlgPatternSearch = 176;
inline constexpr uint32_t kStrRisingEdge = 40, kStrFallingEdge = 38, kStrAnyEdge = 39, kStrPatternSearch = 41,
                          kStrEdgeSearch = 42, kStrPattern = 45, kStrEdges = 46;
inline constexpr int kIdPatternTitle = 1138, kIdPatternGroup = 1169, kIdPatternSearch = 1140, kIdPatternClose = 1141,
                     kIdPatternLabel = 1128, kIdPatternField = 1061, kIdPatternSpin = 1035;
// Template 162: the time jump.
inline constexpr uint32_t kDlgTimeSearch = 162;
inline constexpr int kIdTimeLabel = 1164, kIdTimeSpin = 1092, kIdDateSpin = 1090, kIdTimeField = 1091,
                     kIdDateField = 1089, kIdTimeSearch = 32799;
// Templates 282 (marker list) and 283 (marker search).
inline constexpr uint32_t kDlgMarkerList = 282, kDlgMarkerSearch = 283;
inline constexpr uint32_t kStrDeleteMarker = 143, kStrDelete = 112, kStrMarker = 145, kStrPosition = 133,
                          kStrAllMarkers = 146;
inline constexpr int kIdMarkerList = 1041, kIdMarkerCombo = 1292, kIdMarkerSearch = 32877, kIdMarkerDirection = 0xFFF1;

inline constexpr uint32_t kUsedStrings[] = {kStrAllTriggers, kStrRisingEdge,   kStrFallingEdge, kStrAnyEdge,
                                            kStrPatternSearch, kStrEdgeSearch, kStrPattern,     kStrEdges,
                                            kStrDeleteMarker, kStrDelete,      kStrMarker,      kStrPosition,
                                            kStrAllMarkers};
inline constexpr DialogTextId kUsedDialogTexts[] = {
    {kDlgTriggerSearch, 0},        {kDlgTriggerSearch, kIdTriggerGroup}, {kDlgTriggerSearch, kIdTriggerLabel},
    {kDlgTriggerSearch, kIdForward}, {kDlgTriggerSearch, kIdBackward},   {kDlgTriggerSearch, kIdOtherFiles},
    {kDlgTriggerSearch, kIdTriggerSearch}, {kDlgTriggerSearch, kIdClose},
    {kDlgAnalogSearch, 0},          {kDlgAnalogSearch, kIdSignalLabel},  {kDlgAnalogSearch, kIdOperatorLabel},
    {kDlgAnalogSearch, kIdValueLabel}, {kDlgAnalogSearch, kIdAnalogGroup},
    {kDlgAnalogSearch, kIdForward}, {kDlgAnalogSearch, kIdBackward},     {kDlgAnalogSearch, kIdOtherFiles},
    {kDlgAnalogSearch, kIdAnalogSearch}, {kDlgAnalogSearch, kIdClose},
    {kDlgPatternSearch, kIdPatternGroup}, {kDlgPatternSearch, kIdForward}, {kDlgPatternSearch, kIdBackward},
    {kDlgPatternSearch, kIdOtherFiles}, {kDlgPatternSearch, kIdPatternSearch}, {kDlgPatternSearch, kIdPatternClose},
    {kDlgTimeSearch, 0}, {kDlgTimeSearch, kIdTimeLabel}, {kDlgTimeSearch, kIdTimeSearch}, {kDlgTimeSearch, kIdClose},
    {kDlgMarkerList, 2}, {kDlgMarkerSearch, 0}, {kDlgMarkerSearch, kIdForward}, {kDlgMarkerSearch, kIdBackward},
    {kDlgMarkerSearch, kIdMarkerSearch}, {kDlgMarkerSearch, kIdClose}, {kDlgMarkerSearch, kIdMarkerDirection},
};

}  // namespace korvex::analysis::search_res
