#include "config_dialogs/projects/ui/project_search.h"

#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "config_dialogs/projects/project_naming.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_slots.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pictures/pictures.h"
#include "ui/pickers/file_dialog_language.h"

namespace korvex::config_dialogs {

namespace fs = std::filesystem;

namespace {

constexpr int kProjectFileIcon = 250, kProjectFolderIcon = 252;

std::string as_folder(std::string folder) {
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += "/";
    return folder;
}

bool same_name_nocase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct FolderEntry {
    std::string name;
    bool directory;
};

std::vector<FolderEntry> prj_entries(const std::string& folder) {
    std::vector<FolderEntry> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code dir_ec;
        if (ProjectNaming::EndsWithPrj(name)) out.push_back({std::move(name), it->is_directory(dir_ec)});
    }
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return out;
}

// Project files and project folders get the program's own icons; the
// rest keep the platform's.
class ProjectIcons : public QAbstractFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        const std::string path = info.absoluteFilePath().toStdString();
        if (info.isFile() && CProjectSearch::IsProjectFile(path)) return ui::picture_icon(kProjectFileIcon);
        if (info.isDir() && CProjectSearch::IsProjectFolder(path)) return ui::picture_icon(kProjectFolderIcon);
        return QAbstractFileIconProvider::icon(info);
    }
    using QAbstractFileIconProvider::icon;
};

// The file list asks the provider until the dialog's own children are
// gone; a child made after them deletes it last.
class IconsOwner : public QObject {
public:
    IconsOwner(QObject* dialog, QAbstractFileIconProvider* icons) : QObject(dialog), icons_(icons) {}
    ~IconsOwner() override { delete icons_; }

private:
    QAbstractFileIconProvider* icons_;
};

}  // namespace

CProjectSearch::CProjectSearch(int mode, const std::string& start_path)
    : mode_(mode), start_folder_(core::path_directory_part(start_path)) {
    korvex::ui::speak_program_language(*this);
    auto* icons = new ProjectIcons;
    new IconsOwner(this, icons);
    setIconProvider(icons);
    setAcceptMode(mode == 1 ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(mode == 1 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setNameFilter(QStringLiteral(" (*.prj *.PRJ)"));
    setOption(QFileDialog::HideNameFilterDetails);
    if (!start_folder_.empty()) setDirectory(QString::fromStdString(start_folder_));
    const std::string file = core::path_file_name_part(start_path);
    if (!file.empty() && file.find('*') == std::string::npos) selectFile(QString::fromStdString(file));
    // The file type never changes; an open dialog chooses from the list.
    // The places bar stays off.
    std::vector<const char*> hidden = {"fileTypeCombo", "fileTypeLabel", "sidebar"};
    if (mode == 1) hidden.insert(hidden.end(), {"fileNameEdit", "fileNameLabel"});
    for (const char* name : hidden)
        if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(name))) w->hide();
    // Without the name row, OK stands left of Cancel in one row.
    if (mode == 1)
        if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            buttons->setOrientation(Qt::Horizontal);
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) { OnFolderChange(folder); });
}

int CProjectSearch::DoModal() { return ui::run_modal(*this) == QDialog::Accepted ? ui::kIdOk : ui::kIdCancel; }

std::string CProjectSearch::GetPathName() const {
    if (!chosen_.empty()) return chosen_;
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::string() : files.first().toStdString();
}

bool CProjectSearch::IsProjectFile(const std::string& path) {
    return ProjectNaming::EndsWithPrj(path) && core::is_project_file(path) == 1;
}

bool CProjectSearch::IsProjectFolder(const std::string& folder) {
    const std::string dir = as_folder(folder);
    std::string own = dir.substr(0, dir.size() - 1);
    own = core::path_file_name_part(own);
    int projects = 0;
    bool named_after_folder = false;
    for (const FolderEntry& e : prj_entries(dir)) {
        if (e.directory) return false;
        if (IsProjectFile(dir + e.name)) ++projects;
        if (same_name_nocase(e.name, own + ".prj")) named_after_folder = true;
    }
    return projects == 1 && named_after_folder;
}

std::string CProjectSearch::FindProjectFileInFolder(const std::string& folder) {
    const std::string dir = as_folder(folder);
    for (const FolderEntry& e : prj_entries(dir))
        if (!e.directory && IsProjectFile(dir + e.name)) return e.name;
    return {};
}

void CProjectSearch::OnFolderChange(const QString& entered) {
    const std::string folder = as_folder(entered.toStdString());
    std::error_code ec;
    // The folder shown first is browsed, never taken.
    if (!start_folder_.empty() && fs::equivalent(folder, start_folder_, ec)) return;
    if (!IsProjectFolder(folder)) return;
    chosen_ = folder + FindProjectFileInFolder(folder);
    done(QDialog::Accepted);
}

}  // namespace korvex::config_dialogs
