#include "ui/pickers/change_directory.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"
#include "ui/pickers/file_dialog_language.h"

namespace korvex::ui {

namespace {
}  // namespace

std::string change_directory_start(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return path;
    if (cut == 0) return path.substr(0, 1);
    return path.substr(0, cut);
}

CChangeDirectory::CChangeDirectory(const std::string& path, QWidget* parent) : QFileDialog(parent) {
    folder = change_directory_start(path);
    speak_program_language(*this);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    setDirectory(QString::fromStdString(folder));
    setWindowTitle(text_of(res::kStrChooseFolderTitle));
    setLabelText(QFileDialog::FileName, text_of(res::kStrChooseFolderLabel));
    setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    // No places bar, no file types: only folders are chosen here.
    setSidebarUrls({});
    if (QWidget* sidebar = findChild<QWidget*>(QStringLiteral("sidebar"))) sidebar->hide();
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) types->hide();
    if (auto* label = findChild<QLabel*>(QStringLiteral("fileTypeLabel"))) label->hide();
}

std::string CChangeDirectory::ChosenFolder() const {
    const QStringList selected = selectedFiles();
    if (!selected.isEmpty() && QFileInfo(selected.front()).isDir())
        return QDir::cleanPath(selected.front()).toStdString();
    return QDir::cleanPath(directory().absolutePath()).toStdString();
}

void CChangeDirectory::accept() { QDialog::accept(); }

int CChangeDirectory::DoModal() {
    if (run_modal(*this) != QDialog::Accepted) return kIdCancel;
    folder = ChosenFolder();
    return kIdOk;
}

}  // namespace korvex::ui
