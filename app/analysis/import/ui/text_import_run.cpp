// The import command's run: the file dialog, the column dialog, then the
// import, all on the GUI thread.
#include <QFileDialog>
#include <QStringList>

#include "analysis/import/text_import.h"
#include "analysis/import/ui/import_dlg.h"
#include "analysis/import/ui/import_run.h"
#include "core/services.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/frame_link.h"
#include "ui/resources/resource_source.h"

namespace korvex::analysis {

namespace {

constexpr const char* kImportFilter = "(*.csv) |*.csv| (*.txt) |*.txt|";

}  // namespace

std::vector<std::string> name_filters_of(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(filter.substr(start, bar - start));
    if (start < filter.size()) parts.push_back(filter.substr(start));
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string name = parts[i];
        const size_t lead = name.find_first_not_of(' ');
        name.erase(0, lead == std::string::npos ? name.size() : lead);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        const std::string& patterns = parts[i + 1];
        if (patterns.empty()) continue;
        // Qt takes the patterns from the parentheses; a name that shows them
        // already is kept as it stands.
        if (name.find('(' + patterns + ')') == std::string::npos) name += (name.empty() ? "(" : " (") + patterns + ')';
        out.push_back(name);
    }
    return out;
}

int CTextImport::Run() {
    CImportDlg dialog(this);

    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    files.setDefaultSuffix(QStringLiteral("txt"));
    QStringList filters;
    for (const std::string& f : name_filters_of(kImportFilter)) filters << QString::fromStdString(f);
    files.setNameFilters(filters);
    if (ui::run_modal(files) != QDialog::Accepted || files.selectedFiles().isEmpty()) return kImportCancelled;
    const std::string path = files.selectedFiles().front().toUtf8().toStdString();

    dialog.SetPath(path);
    if (dialog.DoModal() != QDialog::Accepted) return kImportCancelled;
    // The windows the dialogs covered repaint before the import blocks.
    ui::pump_messages();
    SetHeading(dialog.HeadingFlag());
    SetProgress([](int percent, const std::string& text) { core::frame_services().ReportProgress(percent, text); },
                ui::ResourceSource::instance().String(kStrImportProgress));
    return Import(path);
}

}  // namespace korvex::analysis
