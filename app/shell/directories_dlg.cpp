#include "shell/directories_dlg.h"

#include <strings.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "core/config/program_settings.h"
#include "platform/registry.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/opt_dir.h"
#include "ui/pickers/change_directory.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

constexpr const char* kSignalFileExtension = ".SPS";
constexpr const char* kProjectFileExtension = ".PRJ";

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool ends_with_no_case(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && ::strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// "/", "C:\" and "C:/" are roots: without their separator they would name
// another folder (or none).
bool is_root(const std::string& s) {
    return s == "/" || s == "\\" || (s.size() == 3 && s[1] == ':' && is_separator(s[2]));
}

std::string setting_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The picker's folder becomes the setting at once (Cancel puts it back).
void browse(char* setting, size_t size, const char* extension, QLineEdit* edit, QWidget* parent) {
    ku::CChangeDirectory picker(directories_browse_start(setting_text(setting, size), extension), parent);
    if (picker.DoModal() != ku::kIdOk) return;
    kc::copy_text_field(setting, size, picker.folder);
    edit->setText(QString::fromStdString(picker.folder));
}

// A typed folder that passes the folder check becomes the setting, with
// its trailing separator; a text with "..." is left aside.
void take_folder(QLineEdit* edit, char* setting, size_t size) {
    std::string text = edit->text().toStdString();
    if (text.find("...") != std::string::npos) return;
    if (ku::COptDir::ChangeToDirectory(text) == 1) kc::copy_text_field(setting, size, text);
}

}  // namespace

std::string directories_shown_folder(const std::string& setting, const char* extension) {
    std::string shown = setting;
    if (ends_with_no_case(setting, extension)) {
        const size_t cut = setting.find_last_of("/\\");
        shown = cut == std::string::npos ? std::string() : setting.substr(0, cut + 1);
    }
    if (shown.size() > 1 && is_separator(shown.back()) && !is_root(shown)) shown.pop_back();
    if (shown.size() == 2 && shown[1] == ':') shown += '\\';  // a bare drive
    return shown;
}

std::string directories_browse_start(const std::string& setting, const char* extension) {
    if (ends_with_no_case(setting, extension)) {
        const size_t cut = setting.find_last_of("/\\");
        return cut == std::string::npos ? std::string() : setting.substr(0, cut + 1);
    }
    if (setting.empty() || !is_separator(setting.back())) return setting + '/';
    return setting;
}

CDirectoriesDlg::CDirectoriesDlg(QWidget* parent) : QDialog(parent) {
    using ku::with_id;
    signal_edit_ = with_id(new QLineEdit(this), kIdSignalFolderEdit);
    project_edit_ = with_id(new QLineEdit(this), kIdProjectFolderEdit);
    auto* signal_browse = with_id(new QPushButton(this), kIdSignalFolderBrowse);
    auto* project_browse = with_id(new QPushButton(this), kIdProjectFolderBrowse);
    auto* ok = with_id(new QPushButton(this), ku::kIdOk);
    auto* cancel = with_id(new QPushButton(this), ku::kIdCancel);
    ok->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(with_id(new QLabel(this), kIdSignalFolderLabel), 0, 0);
    grid->addWidget(signal_edit_, 1, 0);
    grid->addWidget(signal_browse, 1, 1);
    grid->addWidget(with_id(new QLabel(this), kIdProjectFolderLabel), 2, 0);
    grid->addWidget(project_edit_, 3, 0);
    grid->addWidget(project_browse, 3, 1);
    grid->setColumnMinimumWidth(0, 300);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* main = new QHBoxLayout(this);
    main->addLayout(grid, 1);
    main->addSpacing(8);
    main->addLayout(buttons);
    ku::apply_dialog_texts(this, kDlgDirectories);

    // Every change counts, also the one the initialisation makes.
    connect(signal_edit_, &QLineEdit::textChanged, this, [this] { signal_changed = 1; });
    connect(project_edit_, &QLineEdit::textChanged, this, [this] { project_changed = 1; });
    connect(signal_browse, &QPushButton::clicked, this, [this] { OnBrowseSignal(); });
    connect(project_browse, &QPushButton::clicked, this, [this] { OnBrowseProject(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    help_ = new ku::ContextHelp(this, kDlgDirectories,
                                     {{kIdSignalFolderLabel, 0x10007},
                                      {kIdProjectFolderLabel, 0x10008},
                                      {kIdSignalFolderBrowse, 0x10009},
                                      {kIdProjectFolderBrowse, 0x10010},
                                      {ku::kIdOk, 0x10100},
                                      {ku::kIdCancel, 0x10101}});
    help_->SetTopicPopup(0);
    OnInitDialog();
}

void CDirectoriesDlg::OnInitDialog() {
    signal_copy_ = setting_text(kc::g_signal_file_path, sizeof kc::g_signal_file_path);
    project_copy_ = setting_text(kc::g_project_path, sizeof kc::g_project_path);
    project_edit_->setText(QString::fromStdString(directories_shown_folder(project_copy_, kProjectFileExtension)));
    signal_edit_->setText(QString::fromStdString(directories_shown_folder(signal_copy_, kSignalFileExtension)));
}

void CDirectoriesDlg::OnBrowseSignal() {
    browse(kc::g_signal_file_path, sizeof kc::g_signal_file_path, kSignalFileExtension, signal_edit_, this);
    signal_changed = 1;
}

void CDirectoriesDlg::OnBrowseProject() {
    browse(kc::g_project_path, sizeof kc::g_project_path, kProjectFileExtension, project_edit_, this);
    project_changed = 1;
}

void CDirectoriesDlg::OnOK() {
    if (project_changed) take_folder(project_edit_, kc::g_project_path, sizeof kc::g_project_path);
    if (signal_changed) take_folder(signal_edit_, kc::g_signal_file_path, sizeof kc::g_signal_file_path);
    // The open dialogs start in the folders just set, as after the options.
    kc::copy_text_field(kc::g_signal_dialog_folder, sizeof kc::g_signal_dialog_folder, kc::g_signal_file_path);
    kc::copy_text_field(kc::g_project_dialog_folder, sizeof kc::g_project_dialog_folder, kc::g_project_path);
    platform::Registry& reg = platform::Registry::instance();
    reg.set_string(kc::kSettingsKey, "ProjectPath", setting_text(kc::g_project_path, sizeof kc::g_project_path));
    reg.set_string(kc::kSettingsKey, "SignalfilePath",
                   setting_text(kc::g_signal_file_path, sizeof kc::g_signal_file_path));
    accept();
}

void CDirectoriesDlg::reject() {
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, signal_copy_);
    kc::copy_text_field(kc::g_project_path, sizeof kc::g_project_path, project_copy_);
    QDialog::reject();
}

int CDirectoriesDlg::DoModal() { return ku::run_modal(*this) == QDialog::Accepted ? ku::kIdOk : ku::kIdCancel; }

void register_directories_command(ku::CommandTable& frame_commands, QWidget* frame) {
    frame_commands.On(ku::cmd::kDirectories, [frame](uint32_t) {
        CDirectoriesDlg dialog(frame);
        dialog.DoModal();
    });
}
