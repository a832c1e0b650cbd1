// The import command's run: the file dialog, the column dialog, then the
// import, all on the GUI thread.
#include <QFileDialog>
#include <QStringList>
#include <filesystem>

#include "analysis/import/text_import.h"
#include "analysis/import/ui/import_dlg.h"
#include "analysis/import/ui/import_run.h"
#include "core/services.h"
#include "core/config/language_library.h"
#include "core/signal_files/signal_slots.h"
#include "platform/message_box.h"
#include "ui/dialogs/cancel_progress.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/frame_link.h"
#include "ui/resources/resource_source.h"
#include "ui/pickers/file_dialog_language.h"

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
    korvex::ui::speak_program_language(files);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    files.setDefaultSuffix(QStringLiteral("txt"));
    QStringList filters;
    for (const std::string& f : name_filters_of(kImportFilter)) filters << QString::fromStdString(f);
    files.setNameFilters(filters);
    if (ui::run_modal(files) != QDialog::Accepted || files.selectedFiles().isEmpty()) return kImportCancelled;
    const std::string path = files.selectedFiles().front().toUtf8().toStdString();

    // Before the columns are chosen: a shown file is never replaced, another
    // one only when the user says so.
    const std::string target = SignalFileOf(path);
    const auto text_arg = [](const std::string& t) { return reinterpret_cast<intptr_t>(t.c_str()); };
    if (core::signal_slot_find(target, nullptr) >= 0) {
        display_message(kMsgImportFileShown, text_arg(target), 0);
        return kImportCancelled;
    }
    std::error_code ec;
    if (std::filesystem::exists(target, ec) && display_message(kMsgImportReplaceFile, text_arg(target), 0) != platform::kIdYes)
        return kImportCancelled;
    dialog.SetPath(path);
    if (dialog.DoModal() != QDialog::Accepted) return kImportCancelled;
    // The windows the dialogs covered repaint before the import blocks.
    ui::pump_messages();
    SetHeading(dialog.HeadingFlag());
    const std::string progress_text = ui::ResourceSource::instance().String(kStrImportProgress);
    ui::CancelProgress window(QString::fromStdString(progress_text));
    SetProgress(
        [&window](int percent, const std::string& text) {
            core::frame_services().ReportProgress(percent, text);
            window.Set(percent);
        },
        progress_text);
    SetCancelCheck([&window] { return window.Cancelled(); });
    const int result = Import(path);
    // Results that name the file or the field; the caller names the driver.
    switch (unsigned(result)) {
    case kMsgImportEmptyFile:
    case kMsgImportOnlyHeading:
        display_message(unsigned(result), text_arg(path), 0);
        return kImportCancelled;
    case kMsgImportFileShown:
        display_message(unsigned(result), text_arg(target), 0);
        return kImportCancelled;
    case kMsgImportFieldUnreadable:
    case kMsgImportValueBeyondFormat:
    case kMsgImportTimeBeyondFile: {
        const ImportFailedField& f = FailedField();
        const std::string where = std::to_string(f.column) + " (\"" + f.text + "\")";
        display_message(unsigned(result), intptr_t(f.line), text_arg(where));
        return kImportCancelled;
    }
    case 0:
        if (moved_rows_.count > 0)
            display_message(kMsgImportRowsMoved, intptr_t(moved_rows_.first_line), intptr_t(moved_rows_.count));
        return result;
    default: return result;
    }
}

}  // namespace korvex::analysis
