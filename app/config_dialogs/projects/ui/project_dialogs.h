#pragma once
// What the project dialogs share: the project-name page of the new-project
// wizard (template 213), the new-project dialog (174) and the project
// manager (279). Their logic is ProjectNaming's and ProjectManagerModel's;
// the dialogs show it and forward what the user does.
#include <cstdint>
#include <string>

#include "config_dialogs/projects/project_manager_model.h"
#include "config_dialogs/sheet/resource_ids.h"

namespace korvex::config_dialogs {

namespace pj {
inline constexpr uint32_t kDlgNewProject = 174, kDlgProjectName = res::kDlgProjectName, kDlgProjectManager = 279;
inline constexpr int kName = 1050, kComment = 1061, kNameLabel = 1143, kCommentLabel = 1175, kPicture = 1252,
                     kTitle = 1224;
inline constexpr int kList = 1041, kManagerName = 1061, kManagerFolder = 1062, kManagerComment = 1297,
                     kFolderLabel = 1299, kAccept = 1272, kBrowse = 1071;
inline constexpr unsigned kMsgReplaceProject = pm::kMsgReplaceProject, kMsgBadName = pm::kMsgBadName, kMsgNoProjectFolder = 0x20100705;
inline constexpr uint32_t kHelpProjectName = 0x200D5, kHelpOpen = 0x1800E, kHelpSave = 0x18011;
inline constexpr int kCommentLineMax = 80, kCommentMax = 499;
inline constexpr uint32_t kStrSaveCaption = 87, kStrOpenCaption = 88, kStrOpenButton = 89, kStrColumnProject = 73,
                          kStrColumnChanged = 193, kStrColumnPath = 100;
// What these dialogs take from the language libraries.
inline constexpr uint32_t kUsedStrings[] = {kStrSaveCaption, kStrOpenCaption, kStrOpenButton, kStrColumnProject,
                                            kStrColumnChanged, kStrColumnPath, 17};
inline constexpr ui::res::DialogTextId kUsedDialogTexts[] = {
    {174, 0},  {174, 1143}, {174, 1175}, {174, 1},    {174, 2},    {213, 1224}, {213, 1143}, {213, 1175},
    {279, 0},  {279, 1143}, {279, 1299}, {279, 1071}, {279, 1272}, {279, 2},
};
inline constexpr unsigned kUsedMessages[] = {kMsgReplaceProject, kMsgBadName, kMsgNoProjectFolder,
                                             pm::kMsgDeleteProject, pm::kMsgDeleteSignalFiles};
inline constexpr int kRow = 22;  // a label's or an edit's height

// Makes the project's folder; a failure shows when the project is saved.
void make_folder(const std::string& folder);
}  // namespace pj

}  // namespace korvex::config_dialogs
