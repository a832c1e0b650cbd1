#include "ui/dialogs/cancel_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <climits>

#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace korvex::ui {

namespace {
// The print progress dialog's Cancel.
constexpr uint32_t kIdPrintCancel = 1087;
}  // namespace

CancelProgress::CancelProgress(const QString& title, int show_after_ms)
    : dialog_(new QProgressDialog), show_after_ms_(show_after_ms) {
    clock_.start();
    dialog_->setObjectName(QStringLiteral("cancelProgress"));
    dialog_->setWindowTitle(title);
    dialog_->setLabelText(title);
    dialog_->setRange(0, 100);
    // Shown by Cancelled, which the work calls often, never by Qt's timer.
    dialog_->setMinimumDuration(INT_MAX);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumWidth(360);
    // The program's language, as the print progress says it.
    const std::string cancel = ResourceSource::instance().DialogText(res::kDlgPrintProgress, kIdPrintCancel);
    if (!cancel.empty()) dialog_->setCancelButtonText(QString::fromStdString(cancel));
    dialog_->setValue(0);
}

CancelProgress::~CancelProgress() = default;

void CancelProgress::Set(int percent, const QString& text) {
    if (!text.isEmpty()) dialog_->setLabelText(text);
    dialog_->setValue(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

bool CancelProgress::Cancelled() {
    // The work runs on this thread: the window's clicks arrive only here.
    const qint64 now = clock_.elapsed();
    // Often enough for a click to feel answered, seldom enough to cost nothing.
    if (now - last_pump_ms_ < 30) return dialog_->wasCanceled();
    last_pump_ms_ = now;
    if (!dialog_->isVisible() && now >= show_after_ms_) dialog_->show();
    if (dialog_->isVisible()) QCoreApplication::processEvents();
    return dialog_->wasCanceled();
}

}  // namespace korvex::ui
