#include "analysis/status_report/ui/project_statusreport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>

#include "analysis/status_report/ui/info_dc.h"
#include "analysis/status_report/ui/info_edit.h"
#include "analysis/status_report/ui/save_text.h"
#include "analysis/status_report/ui/status_report_resources.h"
#include "core/config/language_library.h"
#include "core/config/project_file.h"
#include "core/services.h"
#include "core/shared_helpers.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pickers/print_dialog.h"
#include "ui/resources/resource_source.h"

namespace korvex::analysis {

using namespace status_report_res;
using ui::with_id;

namespace {

// The view's page is drawn without page breaks: its page is taller than
// any report, and the image only as tall as the report.
constexpr int kUnbrokenPageHeight = 1 << 28;

using ui::resource_string;

}  // namespace

int report_view_shrink(int screen_width, int view_height) {
    if (screen_width <= 0 || screen_width > 1024) return 0;  // no screen known: as built
    return screen_width > 999 ? view_height / 3 : view_height / 2;
}

CProjectStatusreport::CProjectStatusreport(const std::string& project_path, QWidget* parent, const Clock& today,
                                           int screen_width, ReportSource source)
    : QDialog(parent), path_(project_path), today_(today), source_(std::move(source)) {
    Build();
    ui::apply_dialog_texts(this, kDlgStatusReport);
    OnInitDialog(screen_width);
}

CProjectStatusreport::~CProjectStatusreport() = default;

void CProjectStatusreport::Build() {
    const struct {
        int id;
        QRect at;
    } labels[] = {{kIdLabelName, {10, 12, 100, 20}}, {kIdLabelPath, {10, 40, 100, 20}},
                  {kIdLabelComment, {10, 68, 100, 20}}};
    for (const auto& l : labels) with_id(new QLabel(this), l.id)->setGeometry(l.at);
    // Name and path only show: a key there cannot touch the comment.
    name_field_ = with_id(new QLineEdit(this), kIdName);
    name_field_->setGeometry(115, 10, 300, 22);
    name_field_->setReadOnly(true);
    path_field_ = with_id(new QLineEdit(this), kIdPath);
    path_field_->setGeometry(115, 38, 575, 22);
    path_field_->setReadOnly(true);
    comment_field_ = with_id(new QPlainTextEdit(this), kIdComment);
    comment_field_->setGeometry(115, 66, 575, 64);
    comment_field_->setTabChangesFocus(true);
    view_ = with_id(new CInfoEdit(this), kIdView);
    view_->setGeometry(10, 140, 680, 400);
    view_->on_row_clicked = [this](int row) { OnRecordingClicked(row); };

    auto* print = with_id(new QPushButton(this), kIdPrint);
    print->setGeometry(10, 552, 120, 26);
    auto* save = with_id(new QPushButton(this), kIdSaveText);
    save->setGeometry(140, 552, 170, 26);
    auto* ok = with_id(new QPushButton(QStringLiteral("OK"), this), ui::kIdOk);
    ok->setGeometry(470, 552, 105, 26);
    ok->setDefault(true);
    auto* cancel = with_id(new QPushButton(QStringLiteral("Abbrechen"), this), ui::kIdCancel);
    cancel->setGeometry(585, 552, 105, 26);
    setFixedSize(700, 590);

    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveText(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CProjectStatusreport::MoveControlUp(int id, int d) {
    if (QWidget* w = ui::find_control(this, id)) w->move(w->x(), w->y() - d);
}

void CProjectStatusreport::OnInitDialog(int screen_width) {
    if (screen_width == 0 && QGuiApplication::primaryScreen())
        screen_width = QGuiApplication::primaryScreen()->geometry().width();
    if (const int d = report_view_shrink(screen_width, view_->height()); d > 0) {
        view_->resize(view_->width(), view_->height() - d);
        for (int id : {kIdSaveText, kIdPrint, ui::kIdCancel, ui::kIdOk}) MoveControlUp(id, d);
        setFixedSize(width(), height() - d);
    }
    name_ = core::path_file_name_part(path_);
    LoadComment();
    DrawView();
}

void CProjectStatusreport::LoadComment() {
    std::string comment;
    comment_ = core::project_read_comment(path_, comment) ? comment : std::string();
    name_field_->setText(QString::fromStdString(name_));
    path_field_->setText(QString::fromStdString(path_));
    path_field_->setCursorPosition(0);
    comment_field_->setPlainText(QString::fromStdString(comment_));
}

StatusReportInput CProjectStatusreport::Snapshot() const {
    const std::string comment = comment_field_->toPlainText().toStdString();
    return source_ ? source_(comment) : live_status_report_input(path_, comment, resource_string, today_());
}

void CProjectStatusreport::DrawView() {
    const ProjectSlotScope slot;
    const StatusReportInput input = Snapshot();
    const int width = view_->PageWidth();
    // A first pass measures the report, the second draws it.
    QImage probe(1, 1, QImage::Format_RGB32);
    int height = 0;
    {
        CInfoDC measure(&probe);
        measure.page_width = width, measure.page_height = kUnbrokenPageHeight;
        height = StatusReportPages(input).DrawScreen(measure);
    }
    QImage page(width, std::max(height, 1), QImage::Format_RGB32);
    if (page.isNull()) {  // too tall to hold: the view stays white
        view_->SetPage(QImage(), {});
        return;
    }
    page.fill(Qt::white);
    StatusReportPages pages(input);
    {
        CInfoDC dc(&page);
        dc.page_width = width, dc.page_height = kUnbrokenPageHeight;
        pages.DrawScreen(dc);
    }
    view_->SetPage(page, pages.Band());
}

int CProjectStatusreport::PrintTo(QPrinter& printer) {
    const ProjectSlotScope slot;
    const StatusReportInput input = Snapshot();
    CInfoDC dc(&printer);
    return StatusReportPages(input).Print(dc, resource_string(kRepProgram));
}

void CProjectStatusreport::OnPrint() {
    QPrinter printer(QPrinter::HighResolution);
    ui::CVEXPrintDialog dialog(false,
                               ui::PD_NOSELECTION | ui::PD_NOPAGENUMS | ui::PD_USEDEVMODECOPIESANDCOLLATE |
                                   ui::PD_HIDEPRINTTOFILE,
                               this, &printer);
    if (dialog.DoModal() != ui::kIdOk) return;
    if (const int result = PrintTo(printer); result != kPrintDone) {
        const std::string number = std::to_string(result);
        ::display_message(kMsgPrintFailed, reinterpret_cast<intptr_t>(number.c_str()), 0);
    }
}

void CProjectStatusreport::OnSaveText() {
    analysis::OnSaveText(this, path_, comment_field_->toPlainText().toStdString(), today_);
}

void CProjectStatusreport::OnRecordingClicked(int row) {
    const std::string file = ReadRecordingIndex(path_, row);
    if (!file.empty()) core::frame_services().OpenSignalFile(file);
}

void CProjectStatusreport::accept() {
    comment_ = comment_field_->toPlainText().toStdString();
    core::project_write_comment(path_, comment_);
    QDialog::accept();
}

int run_project_status_report(const std::string& project_path) {
    CProjectStatusreport dialog(project_path);
    return ui::run_modal(dialog) == QDialog::Accepted ? core::kIdOk : core::kIdCancel;
}

}  // namespace korvex::analysis
