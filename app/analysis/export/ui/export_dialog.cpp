#include "analysis/export/ui/export_dialog.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "analysis/export/export_settings.h"
#include "analysis/export/ui/export_text_properties.h"
#include "analysis/file_info/ui/file_comment_dialog.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/services.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_writer.h"
#include "platform/registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pickers/change_directory.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"
#include "ui/pickers/file_dialog_language.h"

namespace korvex::analysis {

using namespace korvex::core;
using ui::with_id;

namespace {

constexpr int kAnswerNo = 7;

std::string current_folder() {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return error ? std::string() : here.string();
}

QRadioButton* add_radio(QWidget* box, QButtonGroup* group, int id) {
    auto* radio = with_id(new QRadioButton(box), id);
    group->addButton(radio, id);
    box->layout()->addWidget(radio);
    return radio;
}

}  // namespace

CExport50::CExport50(bool marked_range, bool cycle_units, QWidget* parent)
    : QDialog(parent), logic_(marked_range, cycle_units) {
    Build();
    ui::apply_dialog_texts(this, kDlgExport);
}

void CExport50::Build() {
    auto* range_box = with_id(new QGroupBox(this), kIdExportRangeGroup);
    new QVBoxLayout(range_box);
    ranges_ = new QButtonGroup(this);
    for (int id : {kIdRangeWhole, kIdRangeVisible, kIdRangeMarked}) add_radio(range_box, ranges_, id);
    auto* format_box = with_id(new QGroupBox(this), kIdExportFormatGroup);
    new QVBoxLayout(format_box);
    formats_ = new QButtonGroup(this);
    for (int id : {kIdFormatText, kIdFormatPicture, kIdFormatHtml}) add_radio(format_box, formats_, id);

    label_ = with_id(new QLabel(this), kIdExportNameLabel);
    name_ = with_id(new QLineEdit(this), kIdExportName);
    name_->setMinimumWidth(260);
    label_->setBuddy(name_);
    auto* browse = with_id(new QPushButton(this), kIdExportBrowse);

    auto* ok = with_id(new QPushButton(this), ui::kIdOk);
    auto* cancel = with_id(new QPushButton(this), ui::kIdCancel);
    properties_ = with_id(new QPushButton(this), kIdExportProperties);
    ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(range_box, 0, 0);
    grid->addWidget(format_box, 0, 1);
    grid->addWidget(label_, 1, 0, 1, 2);
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(name_, 1);
    name_row->addWidget(browse);
    grid->addLayout(name_row, 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addSpacing(12);
    buttons->addWidget(properties_);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);

    connect(formats_, &QButtonGroup::idClicked, this, [this](int id) { OnFormat(id); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(properties_, &QPushButton::clicked, this, [this] { OnProperties(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

platform::Registry& CExport50::Store() const { return registry_ ? *registry_ : platform::Registry::instance(); }

int CExport50::DoModal() {
    OnInitDialog();
    return ui::run_modal(*this) == QDialog::Accepted ? ui::kIdOk : ui::kIdCancel;
}

void CExport50::OnInitDialog() {
    BeginExportStoreNotices();
    LoadExportSettings(Store());
    const std::string folder = current_folder();
    logic_.Init(g_export_flag, g_export_file, folder);
    if (!g_export_file[0]) copy_text_field(g_export_file, sizeof g_export_file, logic_.name);
    UpdateData(false);
}

// save: controls -> logic; else logic -> controls.
void CExport50::UpdateData(bool save) {
    if (save) {
        logic_.range = ranges_->checkedId() > 0 ? ranges_->checkedId() : 0;
        logic_.format = formats_->checkedId() > 0 ? formats_->checkedId() : 0;
        logic_.name = name_->text().toStdString();
        return;
    }
    if (auto* b = ranges_->button(logic_.range)) b->setChecked(true);
    if (auto* b = formats_->button(logic_.format)) b->setChecked(true);
    for (QAbstractButton* b : ranges_->buttons()) b->setEnabled(logic_.RangeEnabled(ranges_->id(b)));
    name_->setText(QString::fromStdString(logic_.name));
    label_->setText(ui::text_of(logic_.label));
    properties_->setEnabled(true);
}

void CExport50::OnFormat(int format) {
    UpdateData(true);
    logic_.OnFormat(format, g_export_flag);
    UpdateData(false);
}

void CExport50::OnFormatCsv() { OnFormat(kIdFormatText); }
void CExport50::OnFormatPicture() { OnFormat(kIdFormatPicture); }
void CExport50::OnFormatHtml() { OnFormat(kIdFormatHtml); }

void CExport50::OnBrowse() {
    UpdateData(true);
    if (logic_.format == kIdFormatHtml) {
        ui::CChangeDirectory picker(logic_.name, this);
        if (picker.DoModal() == ui::kIdOk) logic_.name = picker.folder;
    } else {
        const ExportBrowseFilter filter = export_browse_filter(logic_.format, g_export_flag);
        QFileDialog files(this);
        korvex::ui::speak_program_language(files);
        files.setOption(QFileDialog::HideNameFilterDetails);
        // OK asks before a file is overwritten.
        files.setOption(QFileDialog::DontConfirmOverwrite);
        files.setAcceptMode(QFileDialog::AcceptSave);
        files.setFileMode(QFileDialog::AnyFile);
        files.setNameFilters(case_free_name_filters(filter.filter));
        files.setDefaultSuffix(QString::fromStdString(filter.extension));
        if (!logic_.name.empty()) files.selectFile(QString::fromStdString(logic_.name));
        if (auto* sidebar = files.findChild<QWidget*>(QStringLiteral("sidebar"))) sidebar->hide();
        if (ui::run_modal(files) == QDialog::Accepted && !files.selectedFiles().isEmpty())
            logic_.name = files.selectedFiles().front().toStdString();
    }
    UpdateData(false);
}

void CExport50::OnProperties() {
    UpdateData(true);
    if (logic_.format == kIdFormatText) {
        CExportTextProperties dialog(logic_.CycleUnits(), this);
        dialog.SetRegistry(registry_);
        dialog.SetExtent(extent_);
        ui::run_modal(dialog);
    } else if (logic_.format == kIdFormatPicture) {
        CExportPicProperties dialog(this);
        dialog.SetRegistry(registry_);
        ui::run_modal(dialog);
    } else if (logic_.format == kIdFormatHtml) {
        CExportHTMLProperties dialog(this);
        dialog.SetRegistry(registry_);
        ui::run_modal(dialog);
    }
    // The picture type may have changed.
    logic_.AdjustFileExtension(g_export_flag);
    UpdateData(false);
}

void CExport50::OnOK() {
    if (g_window_layout_busy.load()) return;
    UpdateData(true);
    logic_.AdjustFileExtension(g_export_flag);
    copy_text_field(g_export_file, kExportFileMax + 1, logic_.name);
    UpdateData(false);
    const std::string target = logic_.OverwriteTarget(g_export_file);
    if (file_exists_check(target) == -19) {
        const int answer = display_message(kMsgExportOverwrite, reinterpret_cast<intptr_t>(target.c_str()), 0);
        if (answer == ui::kIdCancel) return;
        if (answer == kAnswerNo) {
            reject();
            return;
        }
    }
    if (!StoreExportFileSettings(Store(), g_export_file, logic_.OkBits())) TellExportStoreFailed();
    accept();
}

}  // namespace korvex::analysis
