#include "shell/tools_customize_dlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>

#include "platform/registry.h"
#include "shell/tools_list.h"
#include "shell/tools_menu.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "core/config/language_library.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"
#include "ui/pickers/file_dialog_language.h"

namespace ku = korvex::ui;

namespace {

using ku::text_of;

// Linux programs carry no extension: the dialog offers executable files.
QString pick_executable(QWidget* parent) {
    QFileDialog dialog(parent);
    ku::speak_program_language(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setFilter(QDir::Files | QDir::Executable | QDir::AllDirs | QDir::NoDotAndDotDot);
    if (ku::run_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

std::function<QString(QWidget*)>& CToolsCustomizeDlg::ProgramPicker() {
    static std::function<QString(QWidget*)> picker = pick_executable;
    return picker;
}

CToolsCustomizeDlg::CToolsCustomizeDlg(platform::Registry& registry, QWidget* parent)
    : QDialog(parent), registry_(registry) {
    list_ = ku::with_id(new QTreeWidget(this), kIdToolsList);
    list_->setColumnCount(2);
    list_->setHeaderLabels({text_of(101), text_of(100)});
    list_->header()->resizeSection(0, 100);
    list_->setRootIsDecorated(false);
    list_->setEditTriggers(QAbstractItemView::DoubleClicked);
    auto* add = ku::with_id(new QPushButton(this), kIdToolAdd);
    auto* remove = ku::with_id(new QPushButton(this), kIdToolRemove);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ku::with_id(buttons->button(QDialogButtonBox::Ok), ku::kIdOk);
    ku::with_id(buttons->button(QDialogButtonBox::Cancel), ku::kIdCancel);
    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(list_, 1);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        OnRename(item, column);
    });
    ku::apply_dialog_texts(this, kDlgCustomizeTools);
    help_ = new ku::ContextHelp(this, kDlgCustomizeTools,
                                {{kIdToolsList, 0x10170}, {kIdToolAdd, 0x10171}, {kIdToolRemove, 0x10172},
                                 {ku::kIdOk, 0x10100}, {ku::kIdCancel, 0x10101}});
    OnInitDialog();
}

void CToolsCustomizeDlg::OnInitDialog() {
    filling_ = true;
    list_->clear();
    const int count = tool_count(registry_);
    for (int i = 0; i < count; ++i) {
        std::string path, name;
        QIcon icon;
        if (!get_tool(registry_, i, path, name, &icon)) continue;
        auto* item = new QTreeWidgetItem(list_, {QString::fromStdString(name), QString::fromStdString(path)});
        item->setIcon(0, icon);  // each row its own: an unreadable icon shifts none
        item->setData(0, Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    filling_ = false;
}

void CToolsCustomizeDlg::OnAdd() {
    if (tool_count(registry_) >= kMaxTools) {
        display_message(kMsgToolsListFull, 0, 0);
        return;
    }
    const QString program = ProgramPicker()(this);
    if (program.isEmpty()) return;
    set_tool(registry_, kMaxTools, program.toStdString().c_str(), nullptr);
    OnInitDialog();
}

void CToolsCustomizeDlg::OnRemove() {
    QTreeWidgetItem* item = list_->currentItem();
    if (!item) return;
    remove_tool(registry_, item->data(0, Qt::UserRole).toInt());
    OnInitDialog();
}

void CToolsCustomizeDlg::OnRename(QTreeWidgetItem* item, int column) {
    if (filling_ || column != 0 || !item) return;
    set_tool(registry_, item->data(0, Qt::UserRole).toInt(), nullptr, item->text(0).left(40).toStdString().c_str());
}

void CToolsCustomizeDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Insert) return OnAdd();
    if (event->key() == Qt::Key_Delete) return OnRemove();
    QDialog::keyPressEvent(event);
}

void register_customize_tools_command(ku::CommandTable& frame_commands, QWidget* frame, std::function<void()> rebuild) {
    frame_commands.On(ku::cmd::kCustomizeTools, [frame, rebuild](uint32_t) {
        auto& registry = platform::Registry::instance();
        const bool ok = customize_tools(registry, [&] {
            CToolsCustomizeDlg dialog(registry, frame);
            return ku::run_modal(dialog) == QDialog::Accepted;
        });
        if (ok && rebuild) rebuild();
    });
}
