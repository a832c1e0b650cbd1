#include "config_dialogs/projects/ui/project_dialogs.h"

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

constexpr int kRow = 22;  // a label's or an edit's height
constexpr int kExists = -19;  // file_exists_check: a file of that name

using ui::text_of;

intptr_t text_arg(const std::string& text) { return reinterpret_cast<intptr_t>(text.c_str()); }

// Yes to the question whether an existing project file may be replaced.
bool may_replace(const std::string& path) {
    return core::file_exists_check(path) != kExists ||
           ::display_message(pj::kMsgReplaceProject, text_arg(path), 0) == pm::kAnswerYes;
}

void make_folder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);  // a failure shows when the project is saved
}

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

// ---- Project-name page ------------------------------------------------------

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
    make_folder(folder);
    return ProjectNaming::ProjectFile(folder, name);
}

int CAdrProjectName::OnWizardNext() {
    const std::string path = MakeProjectPath(name_->text().toStdString());
    if (path.empty() || !may_replace(path)) return -1;
    return 0;
}

void CAdrProjectName::OnOK() {
    // Only a finished wizard names the project; Next checked the name.
    const std::string name = ProjectNaming::StripExtension(name_->text().toStdString());
    const std::string base = ProjectNaming::BaseFolder(core::g_project_path);
    if (!core::g_project_path[0] || !ProjectNaming::UsableName(name, base)) return;
    const std::string folder = base + name + "/";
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

// ---- New-project dialog -----------------------------------------------------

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
    if (!may_replace(path)) return;
    core::copy_text_field(core::g_project_comment, sizeof core::g_project_comment, comment);
    core::copy_text_field(core::g_project_file, sizeof core::g_project_file, path);
    result_ = {path, folder, folder, comment};
    done(ui::kIdOk);
}

// ---- Project manager ---------------------------------------------------------

CProjectDialog::CProjectDialog(int mode, const std::string& project_path, QWidget* parent)
    : QDialog(parent), model_(mode, project_path) {
    const bool open = mode == pm::kOpenMode;
    list_ = ui::with_id(new QTreeWidget(this), pj::kList);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({text_of(pj::kStrColumnProject), text_of(pj::kStrColumnChanged), text_of(pj::kStrColumnPath)});
    list_->header()->setSectionsClickable(true);
    list_->header()->setStretchLastSection(false);
    auto* name_label = ui::with_id(new QLabel(this), pj::kNameLabel);
    name_ = ui::with_id(new QLineEdit(this), pj::kManagerName);
    auto* folder_label = ui::with_id(new QLabel(this), pj::kFolderLabel);
    folder_ = ui::with_id(new QLineEdit(this), pj::kManagerFolder);
    auto* browse = ui::with_id(new QPushButton(this), pj::kBrowse);
    comment_ = ui::with_id(new QPlainTextEdit(this), pj::kManagerComment);
    auto* accept = ui::with_id(new QPushButton(this), pj::kAccept);
    auto* cancel = ui::with_id(new QPushButton(this), ui::kIdCancel);
    accept->setDefault(true);

    // The save layout; open mode hides the name and folder rows and moves
    // the browse button onto the comment, the list down to it.
    list_->setGeometry(10, 10, 560, 200);
    name_label->setGeometry(10, 220, 90, kRow);
    name_->setGeometry(105, 220, 465, kRow);
    folder_label->setGeometry(10, 250, 90, kRow);
    folder_->setGeometry(105, 250, 360, kRow);
    browse->setGeometry(475, 249, 95, 24);
    comment_->setGeometry(10, 285, 560, 80);
    accept->setGeometry(370, 377, 95, 26);
    cancel->setGeometry(475, 377, 95, 26);
    setFixedSize(580, 413);
    ui::apply_dialog_texts(this, pj::kDlgProjectManager);
    auto* help = new ui::ContextHelp(this, pj::kDlgProjectManager, {});
    help->SetTopic(open ? pj::kHelpOpen : pj::kHelpSave);
    if (open) {
        setWindowTitle(text_of(pj::kStrOpenCaption));
        accept->setText(text_of(pj::kStrOpenButton));
        for (QWidget* w : std::initializer_list<QWidget*>{name_, folder_, name_label, folder_label}) w->hide();
        const QRect c = comment_->geometry();
        browse->move(browse->x(), c.top() - browse->height());
        const QRect l = list_->geometry();
        list_->setGeometry(l.left(), l.top(), l.width(), c.top() - browse->height() * 3 / 2 - l.top());
        comment_->setReadOnly(true);
    } else {
        setWindowTitle(text_of(pj::kStrSaveCaption));
    }
    const int w = list_->width() - 2 * list_->frameWidth();  // before the first show
    list_->setColumnWidth(0, w / 5);
    list_->setColumnWidth(1, w / 5);
    list_->setColumnWidth(2, 3 * w / 5);

    list_->installEventFilter(this);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    model_.Fill();
    ShowFields();
    ShowList(model_.InitialRow());
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnAccept(); });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const std::string selected = list_->currentItem() ? list_->currentItem()->text(2).toStdString() : "";
        model_.ClickColumn(column);
        ShowList(model_.Find(selected), false);
    });
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.SetName(text.toStdString());
        ShowFields();
    });
    connect(folder_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.SetFolder(t.toStdString()); });
    connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_) model_.SetComment(comment_->toPlainText().toStdString());
    });
    connect(accept, &QPushButton::clicked, this, [this] { OnAccept(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(ui::kIdCancel); });
}

int CProjectDialog::DoModal() { return ui::run_modal(*this) == ui::kIdOk ? ui::kIdOk : ui::kIdCancel; }

void CProjectDialog::ShowList(int select_row, bool load_fields) {
    filling_ = true;
    list_->clear();
    for (const ProjectListItem& item : model_.Items()) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(0, QString::fromStdString(item.name));
        row->setText(1, QString::fromStdString(item.date));
        row->setText(2, QString::fromStdString(item.path));
        row->setData(0, Qt::UserRole, item.data);
    }
    // The dates keep their fifth of the list unless they need more.
    const int fifth = list_->columnWidth(1);
    list_->resizeColumnToContents(1);
    if (list_->columnWidth(1) < fifth) list_->setColumnWidth(1, fifth);
    list_->resizeColumnToContents(2);
    filling_ = !load_fields;
    if (select_row >= 0 && select_row < list_->topLevelItemCount()) {
        list_->setCurrentItem(list_->topLevelItem(select_row));
        list_->topLevelItem(select_row)->setSelected(true);
        list_->setFocus();
    }
    filling_ = false;
}

void CProjectDialog::ShowFields() {
    filling_ = true;
    name_->setText(QString::fromStdString(model_.Name()));
    folder_->setText(QString::fromStdString(model_.Folder()));
    if (comment_->toPlainText().toStdString() != model_.Comment())
        comment_->setPlainText(QString::fromStdString(model_.Comment()));
    filling_ = false;
}

void CProjectDialog::OnSelectionChanged() {
    if (filling_) return;
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    model_.SelectProject(selected.first()->text(2).toStdString());
    ShowFields();
}

void CProjectDialog::OnAccept() {
    if (model_.Accept()) done(ui::kIdOk);
}

void CProjectDialog::OnBrowse() {
    const std::string setting = core::g_project_path;
    std::string start = setting;
    if (!ProjectNaming::EndsWithPrj(start))
        start += (!start.empty() && (start.back() == '/' || start.back() == '\\')) ? "*.prj" : "/*.prj";
    CProjectSearch search(model_.Mode(), start);
    if (search.DoModal() != ui::kIdOk) return;
    model_.TakeChosenFile(search.GetPathName());
    ShowFields();
    OnAccept();
}

bool CProjectDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const int row = model_.DeleteSelected();
        if (row != pm::kNothingDeleted) {
            ShowList(row);
            ShowFields();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace korvex::config_dialogs
