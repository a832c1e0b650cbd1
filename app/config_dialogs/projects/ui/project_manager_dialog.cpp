#include "config_dialogs/projects/ui/project_manager_dialog.h"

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
using ui::text_of;

}  // namespace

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
