#include "analysis/file_info/ui/file_info_services.h"

#include "analysis/file_info/ui/file_comment_dialog.h"
#include "analysis/file_info/ui/signal_file_info_dlg.h"
#include "ui/dialogs/dialog_kit.h"

namespace korvex::analysis {

int CFileInfoServices::RunFileCommentDialog(bool open, const std::string& initial_name, const std::string& filter,
                                            std::string* path, std::string* comment) {
    const int flags = open ? kOfnHideReadOnly | kOfnNoChangeDir : kOfnHideReadOnly | kOfnOverwritePrompt;
    CFileCommentDialog dialog(open, 0, comment, "sps", initial_name.empty() ? nullptr : &initial_name, flags, filter);
    if (ui::run_modal(dialog) != QDialog::Accepted || dialog.GetPathName().empty()) return core::kIdCancel;
    if (path) *path = dialog.GetPathName();
    if (comment) *comment = dialog.GetComment();
    return core::kIdOk;
}

int CFileInfoServices::RunSignalFileInfo(int window, int slot) { return run_signal_file_info(window, slot); }

}  // namespace korvex::analysis
