#include "analysis/file_info/ui/signal_file_info_dlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/file_info/ui/file_info_resources.h"
#include "core/config/language_library.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "ui/dialogs/dialog_kit.h"

namespace korvex::analysis {

using namespace file_info_res;
using ui::with_id;

CSignalFileInfoDlg::CSignalFileInfoDlg(int window, int slot, QWidget* parent)
    : QDialog(parent),
      window_(window),
      slot_(slot),
      file_(core::signal_slot_file_name(slot)),
      texts_(compute_signal_file_info(slot)) {
    Build();
    ui::apply_dialog_texts(this, kDlgSignalFileInfo);
    OnInitDialog();
}

void CSignalFileInfoDlg::Build() {
    auto* facts = new QFormLayout;
    const struct {
        int label, id;
        const std::string& text;
    } rows[] = {
        {kIdLabelName, kIdName, texts_.name},
        {kIdLabelSize, kIdSize, texts_.size},
        {kIdLabelStart, kIdStart, texts_.start},
        {kIdLabelDuration, kIdDuration, texts_.duration},
        {kIdLabelSignals, kIdSignalCount, texts_.signal_count},
        {kIdLabelEvents, kIdEventCount, texts_.event_count},
    };
    for (const auto& row : rows) {
        auto* value = with_id(new QLineEdit(QString::fromStdString(row.text), this), row.id);
        value->setReadOnly(true);
        value->setCursorPosition(0);
        facts->addRow(with_id(new QLabel(this), row.label), value);
    }
    comment_ = with_id(new QPlainTextEdit(this), kIdComment);
    comment_->setTabChangesFocus(true);

    auto* ok = with_id(new QPushButton(QStringLiteral("OK"), this), ui::kIdOk);
    auto* cancel = with_id(new QPushButton(QStringLiteral("Abbrechen"), this), ui::kIdCancel);
    auto* statistics = with_id(new QPushButton(this), kIdStatistics);
    ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addSpacing(12);
    buttons->addWidget(statistics);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(facts);
    left->addWidget(with_id(new QLabel(this), kIdLabelComment));
    left->addWidget(comment_, 1);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);
    resize(460, 340);

    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(statistics, &QPushButton::clicked, this, [this] { OnStatistics(); });
}

void CSignalFileInfoDlg::OnInitDialog() { comment_->setPlainText(QString::fromStdString(read_file_comment(file_))); }

void CSignalFileInfoDlg::accept() {
    const std::string comment = comment_->toPlainText().toStdString();
    // A comment that did not reach the file is said so, and the dialog stays
    // open with the text.
    if (!write_file_comment(file_, comment)) {
        ::display_message(kMsgCommentNotWritten, reinterpret_cast<intptr_t>(file_.c_str()), 0);
        return;
    }
    QDialog::accept();
}

void CSignalFileInfoDlg::OnStatistics() { core::signal_window_services().SendCommand(window_, core::kCmdStatistics); }

int run_signal_file_info(int window, int slot) {
    if (!core::signal_slot_is_valid(slot)) return core::kIdCancel;
    CSignalFileInfoDlg dialog(window, slot);
    return ui::run_modal(dialog) == QDialog::Accepted ? core::kIdOk : core::kIdCancel;
}

}  // namespace korvex::analysis
