#include "config_dialogs/projects/ui/project_file_dialog.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>
#include <filesystem>
#include <system_error>

#include "config_dialogs/projects/project_naming.h"
#include "config_dialogs/projects/ui/project_dialogs.h"
#include "config_dialogs/projects/ui/project_search.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_file_writer.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace korvex::config_dialogs {

namespace {

using pj::kRow;
using pj::make_folder;

}  // namespace

CProjectFileDialog::CProjectFileDialog(QWidget* parent) : QDialog(parent) {
    auto* name_label = ui::with_id(new QLabel(this), pj::kNameLabel);
    name_edit_ = ui::with_id(new QLineEdit(this), pj::kName);
    auto* comment_label = ui::with_id(new QLabel(this), pj::kCommentLabel);
    comment_ = ui::with_id(new QLineEdit(this), pj::kComment);
    auto* ok = ui::with_id(new QPushButton(this), ui::kIdOk);
    auto* cancel = ui::with_id(new QPushButton(this), ui::kIdCancel);
    ok->setDefault(true);
    name_label->setGeometry(12, 12, 300, kRow);
    name_edit_->setGeometry(12, 12 + kRow, 300, kRow);
    comment_label->setGeometry(12, 20 + 2 * kRow, 300, kRow);
    comment_->setGeometry(12, 20 + 3 * kRow, 300, kRow);
    ok->setGeometry(324, 12, 90, 26);
    cancel->setGeometry(324, 44, 90, 26);
    setFixedSize(426, 32 + 4 * kRow);
    ui::apply_dialog_texts(this, pj::kDlgNewProject);
    new ui::ContextHelp(this, pj::kDlgNewProject,
                        {{pj::kNameLabel, 0x10037}, {pj::kCommentLabel, 0x10038}, {ui::kIdCancel, 0x10101},
                         {ui::kIdOk, 0x10100}});

    const std::string base = ProjectNaming::BaseFolder(core::g_project_path);
    name_edit_->setText(QString::fromStdString(ProjectNaming::FirstFreeName(base)));
    name_edit_->selectAll();
    name_edit_->setFocus();
    connect(comment_, &QLineEdit::textChanged, this, [this] { OnCommentChange(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(ui::kIdCancel); });
}

int CProjectFileDialog::DoModal() { return ui::run_modal(*this) == ui::kIdOk ? ui::kIdOk : ui::kIdCancel; }

std::string CProjectFileDialog::GetProjectPath() {
    name_ = ProjectNaming::StripExtension(name_);
    return ProjectNaming::ProjectFolder(core::g_project_path, name_);
}

void CProjectFileDialog::OnCommentChange() {
    const int length = int(comment_->text().size());
    if (length <= pj::kCommentLineMax) return;
    comment_->setSelection(pj::kCommentLineMax, length - pj::kCommentLineMax);
    comment_->cut();
}

void CProjectFileDialog::OnOK() {
    // Only the new name is upper-cased: it names the files made for it.
    name_ = name_edit_->text().toUpper().toStdString();
    const std::string comment = comment_->text().toStdString();
    if (!ProjectNaming::UsableName(name_, ProjectNaming::BaseFolder(core::g_project_path))) {
        ::display_message(pj::kMsgBadName, 0, 0);
        return;
    }
    const std::string folder = GetProjectPath();
    if (folder.empty()) {
        ::display_message(pj::kMsgNoProjectFolder, 0, 0);
        done(ui::kIdCancel);
        return;
    }
    make_folder(folder);
    const std::string path = ProjectNaming::ProjectFile(folder, name_);
    if (!may_replace_project(path)) return;
    core::copy_text_field(core::g_project_comment, sizeof core::g_project_comment, comment);
    core::copy_text_field(core::g_project_file, sizeof core::g_project_file, path);
    result_ = {path, folder, folder, comment};
    done(ui::kIdOk);
}

}  // namespace korvex::config_dialogs
