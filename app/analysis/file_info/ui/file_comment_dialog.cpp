#include "analysis/file_info/ui/file_comment_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include "analysis/file_info/file_info_texts.h"
#include "analysis/file_info/ui/file_info_resources.h"
#include "analysis/import/ui/import_run.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_writer.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui/pickers/file_dialog_language.h"

namespace korvex::analysis {

using namespace file_info_res;

namespace {

// Columns of the details view: name, size, type, date modified.
constexpr int kDateColumn = 3;

// "*.sps" as "*.[sS][pP][sS]".
std::string case_free_patterns(const std::string& patterns) {
    std::string out;
    for (char c : patterns) {
        const char lower = char(c | 0x20);
        if (lower >= 'a' && lower <= 'z') {
            out += '[';
            out += lower;
            out += char(lower & ~0x20);
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

QStringList case_free_name_filters(const std::string& filter) {
    QStringList out;
    for (std::string f : name_filters_of(filter)) {
        // Each ends with "(patterns)", which the dialog hides.
        const size_t open = f.rfind('(');
        if (open != std::string::npos)
            f = f.substr(0, open + 1) + case_free_patterns(f.substr(open + 1, f.size() - open - 2)) + ')';
        out << QString::fromStdString(f);
    }
    return out;
}

CFileCommentDialog::CFileCommentDialog(bool open, int kind, const std::string* comment,
                                       const std::string& default_extension, const std::string* initial_name,
                                       int flags, const std::string& filter, QWidget* parent)
    : QFileDialog(parent), kind_(kind), open_(open), comment_(comment ? *comment : std::string()) {
    korvex::ui::speak_program_language(*this);
    setOption(QFileDialog::HideNameFilterDetails);
    setOption(QFileDialog::DontConfirmOverwrite, !(flags & kOfnOverwritePrompt));
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setDefaultSuffix(QString::fromStdString(default_extension));
    const QStringList filters = case_free_name_filters(filter);
    if (!filters.isEmpty()) setNameFilters(filters);
    if (initial_name && !initial_name->empty()) {
        // A folder is where the dialog starts, not a name to pick.
        const QString initial = QString::fromStdString(*initial_name);
        if (QFileInfo(initial).isDir())
            setDirectory(initial);
        else
            selectFile(initial);
    }
    // No places bar.
    if (auto* sidebar = findChild<QWidget*>(QStringLiteral("sidebar"))) sidebar->hide();

    auto* part = new QWidget(this);
    label_ = ui::with_id(new QLabel(part), kIdCommentLabel);
    edit_ = ui::with_id(new QLineEdit(part), kIdComment);
    edit_->setMaxLength(kMaxCommentFieldChars);
    label_->setBuddy(edit_);
    auto* row = new QHBoxLayout(part);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label_);
    row->addWidget(edit_, 1);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(part, grid->rowCount(), 0, 1, -1);
    ui::apply_dialog_texts(part, kDlgFileComment);

    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { OnFileNameChange(path); });
    connect(this, &QFileDialog::directoryEntered, this, [this] { OnFolderChange(); });
    // Only what the user types replaces the comment: a longer comment handed
    // in comes back whole unless it is edited.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) { comment_ = text.toStdString(); });
    OnInitDialog();
}

void CFileCommentDialog::OnInitDialog() {
    if (open_) {
        std::string text = ui::ResourceSource::instance().String(kStrComment);
        if (!text.empty() && text.back() != ':') text += ':';
        label_->setText(QString::fromStdString(text));
    }
    edit_->setText(QString::fromStdString(comment_));
    edit_->setReadOnly(open_);
    setViewMode(QFileDialog::Detail);
}

std::string CFileCommentDialog::GetPathName() const {
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::string() : files.front().toStdString();
}

void CFileCommentDialog::showEvent(QShowEvent* event) {
    QFileDialog::showEvent(event);
    // The first folder counts as a folder change once the view has its size.
    QPointer<CFileCommentDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->OnFolderChange();
    });
}

void CFileCommentDialog::OnFileNameChange(const QString& path) {
    if (!open_ || core::file_exists_check(path.toStdString()) != -19) return;
    // A folder, or a file that is no signal file or cannot be read, has none.
    comment_ = read_file_comment(path.toStdString());
    edit_->setText(QString::fromStdString(comment_));
}

void CFileCommentDialog::OnFolderChange() {
    auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || view->header()->count() < 1) return;
    QHeaderView* header = view->header();
    const int w = view->viewport()->width();
    const int widths[] = {w * 8 / 16, w * 3 / 16, 0, w * 5 / 16};
    header->setMinimumSectionSize(0);
    for (int i = 0; i < 4 && i < header->count(); ++i) header->resizeSection(i, widths[i]);
    // Two clicks on the date column as the header takes them: the first
    // sorts by it in the order shown, the second reverses that.
    if (header->count() <= kDateColumn) return;
    for (int click = 0; click < 2; ++click) {
        Qt::SortOrder order = header->sortIndicatorOrder();
        if (header->sortIndicatorSection() == kDateColumn)
            order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        view->sortByColumn(kDateColumn, order);
    }
}

}  // namespace korvex::analysis
