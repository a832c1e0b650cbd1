#include "analysis/search/ui/pattern_time_dialogs.h"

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

StepSpin::StepSpin(QWidget* parent, std::function<void(int)> on_step)
    : QAbstractSpinBox(parent), on_step_(std::move(on_step)) {
    setFixedWidth(18);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

// ---- bit patterns and edges -------------------------------------------------------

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
    // The rows may be the new file's: show its conditions.
    if (isVisible()) ShowRows();
    if (!outcome.message) return;
    controls_.progress->hide();
    show_outcome(outcome);
}

// ---- time jump ---------------------------------------------------------------------

CTimeSearchDlg::CTimeSearchDlg(int window, bool absolute, QWidget* parent)
    : QDialog(parent), window_(window), absolute_(absolute) {
    Build();
    ui::apply_dialog_texts(this, kDlgTimeSearch);
    new ui::ContextHelp(this, kDlgTimeSearch,
                        {{kIdTimeLabel, 0x10021},
                         {kIdTimeSpin, 0x10021},
                         {kIdDateSpin, 0x10021},
                         {kIdTimeSearch, 0x10019},
                         {kIdClose, 0x10102}});
    OnInitDialog();
}

// A field that loses the focus while the dialog goes would parse into the
// entry already gone.
CTimeSearchDlg::~CTimeSearchDlg() {
    time_->disconnect(this);
    date_->disconnect(this);
}

void CTimeSearchDlg::Build() {
    setFixedSize(300, 110);
    label_ = with_id(new QLabel(this), kIdTimeLabel);
    date_ = with_id(new QLineEdit(this), kIdDateField);
    date_spin_ = with_id(new StepSpin(this, [this](int delta) { StepField(delta, true); }), kIdDateSpin);
    time_ = with_id(new QLineEdit(this), kIdTimeField);
    time_spin_ = with_id(new StepSpin(this, [this](int delta) { StepField(delta, false); }), kIdTimeSpin);
    auto* search = search_button(this, kIdTimeSearch);
    auto* close = search_button(this, kIdClose);
    label_->setGeometry(10, 20, 40, 18);
    date_->setGeometry(50, 10, 100, 22);
    date_spin_->setGeometry(150, 10, 18, 22);
    time_->setGeometry(50, 40, 100, 22);
    time_spin_->setGeometry(150, 40, 18, 22);
    search->setGeometry(195, 10, 95, 26);
    close->setGeometry(195, 42, 95, 26);
    search->setDefault(true);
    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(time_, &QLineEdit::editingFinished, this, [this] {
        entry_->ParseTime(time_->text().toStdString());
        FormatEntry();
    });
    connect(date_, &QLineEdit::editingFinished, this, [this] {
        entry_->ParseDate(date_->text().toStdString());
        FormatEntry();
    });
}

void CTimeSearchDlg::OnInitDialog() {
    date_->setVisible(absolute_);
    date_spin_->setVisible(absolute_);
    const int slot = search_window_slot(window_);
    int64_t start = 0, end = 0;
    core::SignalFileDate date{};
    core::signal_slot_time_range(slot, &start, &end, &date);
    entry_ = std::make_unique<TimeEntry>(absolute_, start, end, date);
    entry_->Init();
    if (!absolute_) {
        // One line in the middle: the form without a date.
        const int h = height();
        label_->setGeometry(10, h / 2 - 7, 40, 18);
        time_->setGeometry(50, h / 2 - 9, 100, 18);
        time_spin_->setGeometry(150, h / 2 - 10, 14, 19);
    }
    FormatEntry();
}

bool CTimeSearchDlg::FormatEntry() {
    const bool inside = entry_->ComputeTarget(nullptr);
    if (!inside) ::display_message(kMsgTimeOutsideFile, 0, 0);
    if (absolute_) date_->setText(QString::fromStdString(entry_->DateText()));
    time_->setText(QString::fromStdString(entry_->TimeText()));
    return inside;
}

void CTimeSearchDlg::StepField(int delta, bool date) {
    QLineEdit* field = date ? date_ : time_;
    const int start = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    const int length = field->selectedText().size();
    if (date) {
        entry_->ParseDate(field->text().toStdString());
        entry_->StepDate(start, delta);
    } else {
        entry_->ParseTime(field->text().toStdString());
        entry_->StepTime(start, delta);
    }
    FormatEntry();
    if (length) field->setSelection(start, length);
    else field->setCursorPosition(start);
}

void CTimeSearchDlg::OnSearch() {
    entry_->ParseTime(time_->text().toStdString());
    if (absolute_) entry_->ParseDate(date_->text().toStdString());
    if (!FormatEntry()) return;
    int64_t target = 0;
    entry_->ComputeTarget(&target);
    if (core::signal_window_services().Window(window_)) core::signal_window_services().GotoTime(window_, target);
}

}  // namespace korvex::analysis
