#include "analysis/search/ui/pattern_search_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

#include "analysis/search/ui/search_resources.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/services.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"

namespace korvex::analysis {

using namespace search_res;
using ui::find_control;
using ui::with_id;

namespace {

using ui::resource_string;

EdgeTexts edge_texts() { return {resource_string(kStrRisingEdge), resource_string(kStrFallingEdge), resource_string(kStrAnyEdge)}; }

}  // namespace

CPatternSearchDlg::CPatternSearchDlg(int mode, int window, QWidget* parent)
    : QDialog(parent), window_(window), mode_(mode), conditions_(mode, edge_texts(), core::g_language) {
    Build();
    ui::apply_dialog_texts(this, kDlgPatternSearch);
    new ui::ContextHelp(this, kDlgPatternSearch,
                        {{kIdPatternTitle, mode_ == kEdgeMode ? 0x10017u : 0x10016u},
                         {kIdPatternGroup, 0x10018},
                         {kIdPatternSearch, 0x10019},
                         {kIdPatternClose, 0x10102}});
    OnInitDialog();
}

void CPatternSearchDlg::Build() {
    auto* rows = new QGridLayout;
    rows->addWidget(with_id(new QLabel(this), kIdPatternTitle), 0, 1);
    for (int i = 0; i < kPatternRowsShown; ++i) {
        labels_[size_t(i)] = with_id(new QLabel(this), kIdPatternLabel + i);
        fields_[size_t(i)] = with_id(new QLineEdit(this), kIdPatternField + i);
        spins_[size_t(i)] = with_id(new StepSpin(this, [this, i](int delta) { OnSpin(i, delta); }), kIdPatternSpin + i);
        labels_[size_t(i)]->setMinimumWidth(160);
        fields_[size_t(i)]->setMinimumWidth(130);
        rows->addWidget(labels_[size_t(i)], i + 1, 0);
        rows->addWidget(fields_[size_t(i)], i + 1, 1);
        rows->addWidget(spins_[size_t(i)], i + 1, 2);
        connect(fields_[size_t(i)], &QLineEdit::textChanged, this, [this, i] { OnFieldChanged(i); });
    }
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(QStringLiteral("rowScroll"));
    rows->addWidget(scroll_, 1, 3, kPatternRowsShown, 1);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) { ScrollTo(value); });
    QPushButton* search = controls_.Build(this, kIdPatternGroup, kIdPatternSearch, rows, kIdPatternClose);
    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
}

void CPatternSearchDlg::OnInitDialog() {
    setWindowTitle(QString::fromStdString(resource_string(mode_ == kEdgeMode ? kStrEdgeSearch : kStrPatternSearch)));
    find_control<QLabel>(this, kIdPatternTitle)
        ->setText(QString::fromStdString(resource_string(mode_ == kEdgeMode ? kStrEdges : kStrPattern)));
    const int bits = BitSignalCount();
    for (int i = std::min(bits, kPatternRowsShown); i < kPatternRowsShown; ++i) {
        labels_[size_t(i)]->hide();
        fields_[size_t(i)]->hide();
        spins_[size_t(i)]->hide();
    }
    scroll_->setRange(0, pattern_scroll_range(bits));
    scroll_->setPageStep(kPatternRowsShown);
    scroll_->setVisible(bits > kPatternRowsShown);
    if (bits > kPatternRowsShown) resize(sizeHint().width() + 15, sizeHint().height());
    controls_.Init();
    ShowRows();
}

int CPatternSearchDlg::BitSignalCount() const {
    int count = 0;
    const SignalRow* rows = core::signal_window_services().SearchRows(window_, &count);
    return int(bit_signal_rows(rows, count).size());
}

SignalRow* CPatternSearchDlg::BitRow(int bit_signal) const {
    int count = 0;
    SignalRow* rows = core::signal_window_services().SearchRows(window_, &count);
    const std::vector<int> bits = bit_signal_rows(rows, count);
    return bit_signal >= 0 && bit_signal < int(bits.size()) ? &rows[bits[size_t(bit_signal)]] : nullptr;
}

std::string CPatternSearchDlg::GetRowConditionText(int bit_signal) const {
    const SignalRow* row = BitRow(bit_signal);
    return row ? conditions_.Text(row->search_condition) : std::string();
}

void CPatternSearchDlg::SetRowCondition(const std::string& text, int bit_signal) {
    if (SignalRow* row = BitRow(bit_signal)) row->search_condition = conditions_.Apply(row->search_condition, text);
}

void CPatternSearchDlg::ShowRows() {
    filling_ = true;
    for (int i = 0; i < kPatternRowsShown; ++i) {
        const SignalRow* row = BitRow(offset_ + i);
        labels_[size_t(i)]->setText(row ? QString::fromUtf8(row->symbol) : QString());
        fields_[size_t(i)]->setText(QString::fromStdString(GetRowConditionText(offset_ + i)));
    }
    filling_ = false;
}

void CPatternSearchDlg::ScrollTo(int offset) {
    const int bits = BitSignalCount();
    offset_ = std::max(0, std::min(offset, pattern_scroll_range(bits)));
    ShowRows();
    if (scroll_->value() != offset_) scroll_->setValue(offset_);
}

void CPatternSearchDlg::OnFieldChanged(int row) {
    if (filling_) return;
    QLineEdit* field = fields_[size_t(row)];
    const std::string normalized = conditions_.Normalize(field->text().toStdString());
    const std::string entry = conditions_.Step(normalized, 0);
    if (QString::fromStdString(entry) != field->text()) {
        const QSignalBlocker block(field);
        field->setText(QString::fromStdString(entry));
    }
    SetRowCondition(entry, offset_ + row);
}

void CPatternSearchDlg::OnSpin(int row, int delta) {
    QLineEdit* field = fields_[size_t(row)];
    const std::string entry = conditions_.Step(field->text().toStdString(), delta);
    if (QString::fromStdString(entry) != field->text()) {
        const QSignalBlocker block(field);
        field->setText(QString::fromStdString(entry));
    }
    SetRowCondition(entry, offset_ + row);
}

void CPatternSearchDlg::OnSearch() {
    if (busy_) return;
    BusyScope busy(busy_);
    const SearchOutcome outcome =
        run_pattern_search(window_, mode_, controls_.other_files->isChecked(), controls_.Progress());
    // After a hit in another file the rows are that file's window's: show its conditions.
    if (outcome.window >= 0) window_ = outcome.window;
    if (isVisible()) ShowRows();
    controls_.progress->hide();
    if (outcome.message) show_outcome(outcome);
}

}  // namespace korvex::analysis
