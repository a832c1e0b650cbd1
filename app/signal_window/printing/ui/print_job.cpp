#include "signal_window/printing/ui/print_job.h"

#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_ids.h"

namespace korvex::sigwin {

CQPrinterTarget::~CQPrinterTarget() {
    if (painter_.isActive()) painter_.end();
}

int CQPrinterTarget::StartDoc(const std::string& document) {
    if (!printer_) return 0;
    printer_->setDocName(QString::fromStdString(document));
    first_page_ = true;
    return painter_.begin(printer_) ? 1 : 0;
}

// QPrinter opens the first page with the document.
int CQPrinterTarget::StartPage() {
    if (!painter_.isActive()) return 0;
    if (first_page_) {
        first_page_ = false;
        return 1;
    }
    return printer_->newPage() ? 1 : 0;
}

int CQPrinterTarget::EndDoc() { return painter_.isActive() && painter_.end() ? 1 : 0; }

void CQPrinterTarget::AbortDoc() {
    if (printer_) printer_->abort();
    if (painter_.isActive()) painter_.end();
}

QPaintDevice* CQPrinterTarget::Device() { return printer_; }

CPrintProgressDlg::CPrintProgressDlg(QWidget* parent) : QDialog(parent) {
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    for (int id : {kFile, kDocument, kSheet}) {
        auto* label = ui::with_id(new QLabel(this), id);
        label->setMinimumWidth(240);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* cancel = ui::with_id(new QPushButton(this), kCancel);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    ui::apply_dialog_texts(this, ui::res::kDlgPrintProgress);
    // A press is enough: the job looks for it before each sheet.
    connect(cancel, &QPushButton::pressed, this, [this] { cancel_pressed_ = true; });
}

void CPrintProgressDlg::SetText(int id, const QString& text) {
    if (auto* label = ui::find_control<QLabel>(this, id)) label->setText(text);
}

QString CPrintProgressDlg::Text(int id) const {
    auto* label = ui::find_control<QLabel>(this, id);
    return label ? label->text() : QString();
}

}  // namespace korvex::sigwin
