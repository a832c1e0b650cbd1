#include "analysis/status_report/ui/save_text.h"

#include <QFileDialog>
#include <QStringList>

#include "analysis/import/ui/import_run.h"  // name_filters_of
#include "analysis/status_report/status_report_text.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"

namespace korvex::analysis {

namespace {

constexpr const char* kTextFilter = "(*.TXT) |*.txt|";

}  // namespace

bool OnSaveText(QWidget* parent, const std::string& project_path, const std::string& comment, const Clock& today) {
    QFileDialog files(parent);
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setFileMode(QFileDialog::AnyFile);
    files.setDefaultSuffix(QStringLiteral("txt"));
    QStringList filters;
    for (const std::string& f : name_filters_of(kTextFilter)) filters << QString::fromStdString(f);
    files.setNameFilters(filters);
    if (ui::run_modal(files) != QDialog::Accepted || files.selectedFiles().isEmpty()) return false;
    const std::string file = files.selectedFiles().front().toUtf8().toStdString();
    return SaveStatusReportText(
        file, project_path, comment, ui::resource_string, today());
}

}  // namespace korvex::analysis
