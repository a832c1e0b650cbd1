#include "config_dialogs/projects/ui/project_name_page.h"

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

// The characters from `keep` to `end` of the edit's text go to the
// clipboard, as the edit's own cut does.
void cut_range(QPlainTextEdit* edit, int keep, int end) {
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(keep);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    edit->cut();
    edit->ensureCursorVisible();
}

}  // namespace

CAdrProjectName::CAdrProjectName() : CSettingsPage(pj::kDlgProjectName, pj::kHelpProjectName) {
    picture_ = ui::with_id(new QLabel(this), pj::kPicture);
    picture_->setPixmap(ui::picture_bitmap(300));
    picture_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title_ = ui::with_id(new QLabel(this), pj::kTitle);
    title_->setWordWrap(true);
    ui::with_id(new QLabel(this), pj::kNameLabel);
    name_ = ui::with_id(new QLineEdit(this), pj::kName);
    ui::with_id(new QLabel(this), pj::kCommentLabel);
    comment_ = ui::with_id(new QPlainTextEdit(this), pj::kComment);
    comment_->setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(comment_, &QPlainTextEdit::textChanged, this, [this] { OnCommentChange(); });
    FinishControls({{pj::kNameLabel, 0x10037}, {pj::kCommentLabel, 0x10038}});
}

CAdrProjectName::~CAdrProjectName() {
    std::error_code ec;
    for (const std::string& folder : made_folders_)
        if (folder != finished_folder_ && std::filesystem::is_empty(folder, ec) && !ec)
            std::filesystem::remove(folder, ec);
}

bool CAdrProjectName::OnSetActive() {
    if (!proposed_) {
        proposed_ = true;
        const std::string base = ProjectNaming::BaseFolder(core::g_project_path);
        name_->setText(QString::fromStdString(ProjectNaming::FirstFreeName(base)));
        name_->selectAll();
        name_->setFocus();
    }
    if (ui::CPropertySheet* sheet = Sheet(); sheet && sheet->IsWizard()) sheet->SetWizardButtons(ui::PSWIZB_NEXT);
    Relayout(width(), height());
    return true;
}

std::string CAdrProjectName::MakeProjectPath(const std::string& typed) {
    const std::string name = ProjectNaming::StripExtension(typed);
    if (!core::g_project_path[0]) {
        ::display_message(pj::kMsgNoProjectFolder, 0, 0);
        return {};
    }
    const std::string base = ProjectNaming::BaseFolder(core::g_project_path);
    if (!ProjectNaming::UsableName(name, base)) {
        ::display_message(pj::kMsgBadName, 0, 0);
        return {};
    }
    const std::string folder = base + name + "/";
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        make_folder(folder);
        if (std::filesystem::is_directory(folder, ec)) made_folders_.push_back(folder);
    }
    return ProjectNaming::ProjectFile(folder, name);
}

int CAdrProjectName::OnWizardNext() {
    const std::string path = MakeProjectPath(name_->text().toStdString());
    if (path.empty() || !may_replace_project(path)) return -1;
    return 0;
}

void CAdrProjectName::OnOK() {
    // Only a finished wizard names the project; Next checked the name.
    const std::string name = ProjectNaming::StripExtension(name_->text().toStdString());
    const std::string base = ProjectNaming::BaseFolder(core::g_project_path);
    if (!core::g_project_path[0] || !ProjectNaming::UsableName(name, base)) return;
    const std::string folder = base + name + "/";
    finished_folder_ = folder;
    core::copy_text_field(core::g_project_file, sizeof core::g_project_file, ProjectNaming::ProjectFile(folder, name));
    core::copy_text_field(core::g_project_folder, sizeof core::g_project_folder, folder);
    core::copy_text_field(core::g_signal_file_path, sizeof core::g_signal_file_path, folder);
    const QString comment = comment_->toPlainText().left(pj::kCommentMax);
    core::copy_text_field(core::g_project_comment, sizeof core::g_project_comment, comment.toStdString());
}

void CAdrProjectName::OnCommentChange() {
    const QTextBlock line = comment_->textCursor().block();
    if (line.length() - 1 <= pj::kCommentLineMax) return;  // length() counts the line end
    cut_range(comment_, line.position() + pj::kCommentLineMax, line.position() + line.length() - 1);
}

void CAdrProjectName::Relayout(int w, int h) {
    const PageMargins m = page_margins(w);
    picture_->setGeometry(m.x, m.y, std::max(0, w / 3 - m.x - m.y), std::max(0, h - 2 * m.x));
    const int x = w / 3 + m.x;
    const int right = std::max(0, w - m.x - x);
    title_->setGeometry(x, m.y, right, 2 * kRow);
    int y = m.y + 2 * kRow + 2 * m.x;
    ui::find_control(this, pj::kNameLabel)->setGeometry(x, y, right, kRow);
    name_->setGeometry(x, y += kRow, right, kRow);
    ui::find_control(this, pj::kCommentLabel)->setGeometry(x, y += kRow + m.x, right, kRow);
    comment_->setGeometry(x, y + kRow, right, 7 * kRow);
}

}  // namespace korvex::config_dialogs
