#include "analysis/statistics/dialog/signal_statistics_dialog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/statistics/slot_statistics_source.h"
#include "analysis/statistics/statistics_dialog_logic.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "korvex/address_record.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace korvex::analysis {

using ui::find_control;
using ui::with_id;

namespace {

// Labels and the fields they name; enabled and emptied together.
constexpr int kBitFields[][2] = {{1250, 1050}, {1251, 1051}, {1252, 1052}, {1253, 1054}, {1254, 1058},
                                 {1255, 1059}, {1256, 1060}, {1262, 1064}, {1263, 1233}, {1264, 1231}};
constexpr int kRegisterFields[][2] = {{1259, 1228}, {1260, 1063}, {1261, 1229}};
constexpr int kComparisonControls[] = {1258, 1215, 1048, 1071, 1230};
constexpr const char* kOperators[] = {"=", "<", "<=", ">", ">=", "<>"};

// The dialog's help topic 0x200FB, and its controls' popup help.
constexpr uint32_t kHelpTopic = 0xFB;
const std::map<int, uint32_t> kPopupHelp = {
    {1173, 0x10150}, {1174, 0x10151}, {1246, 0x10152}, {1250, 0x10153}, {1251, 0x10154}, {1252, 0x10155},
    {1253, 0x10156}, {1254, 0x10157}, {1255, 0x10158}, {1256, 0x10159}, {1257, 0x10160}, {1259, 0x10161},
    {1260, 0x10162}, {1261, 0x10163}, {1215, 0x10164}, {1071, 0x10165}, {1258, 0x10166}, {1241, 0x10167}};

QString qs(const std::string& s) { return QString::fromStdString(s); }

CycleUnits cycle_units() {
    const auto& r = ui::ResourceSource::instance();
    return {r.String(ui::res::kStrCycle), r.String(ui::res::kStrCycles), core::number_marks(core::g_language).decimal};
}

QLineEdit* result_edit(int id) {
    auto* e = with_id(new QLineEdit, id);
    e->setReadOnly(true);
    return e;
}

}  // namespace

SignalStatistics50::SignalStatistics50(int window, int compute, int row, int64_t range_start, int64_t range_end,
                                       QWidget* parent)
    : QDialog(parent), window_(window), compute_(compute), row_(row), range_start_(range_start),
      range_end_(range_end) {
    setObjectName("SignalStatistics50");
    Build();
    ui::apply_dialog_texts(this, ui::res::kDlgSignalStatistics);
    new ui::ContextHelp(this, kHelpTopic, kPopupHelp);
    OnInitDialog();
}

SignalStatistics50::~SignalStatistics50() { worker_.Stop(); }

void SignalStatistics50::Build() {
    auto* top = new QGridLayout(this);
    auto* upper = new QGridLayout;
    upper->addWidget(with_id(new QLabel, 1173), 0, 0);
    upper->addWidget(with_id(new QComboBox, 1095), 0, 1, 1, 2);
    upper->addWidget(with_id(new QLabel, 1174), 1, 0);
    auto* symbol = with_id(new QLineEdit, 1004);
    symbol->setMaxLength(149);
    upper->addWidget(symbol, 1, 1, 1, 2);
    upper->addWidget(with_id(new QLabel, 1246), 2, 0);
    upper->addWidget(with_id(new QLineEdit, 1061), 2, 1, 1, 2);
    upper->addWidget(with_id(new QRadioButton, 1055), 3, 1);
    upper->addWidget(with_id(new QRadioButton, 1227), 3, 2);
    upper->setColumnStretch(1, 1);
    upper->setColumnStretch(2, 1);
    top->addLayout(upper, 0, 0);
    auto* ok = with_id(new QPushButton, ui::kIdOk);
    ok->setDefault(true);
    top->addWidget(ok, 0, 1, Qt::AlignTop);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* box = with_id(new QGroupBox, 1241);
    auto* grid = new QGridLayout(box);
    auto add_pair = [&](int label, QWidget* field, int row, int column) {
        grid->addWidget(with_id(new QLabel, label), row, column);
        grid->addWidget(field, row, column + 1);
    };
    int r = 0;
    for (const auto& [label, field] : kBitFields)
        if (label < 1262) add_pair(label, result_edit(field), r++, 0);
    grid->addWidget(with_id(new QLabel, 1257), r, 0);
    auto* edges = new QHBoxLayout;
    edges->addWidget(with_id(new QRadioButton, 1056));
    edges->addWidget(with_id(new QRadioButton, 1062));
    grid->addLayout(edges, r++, 1);
    for (const auto& [label, field] : kBitFields)
        if (label >= 1262) add_pair(label, result_edit(field), r++, 0);
    r = 0;
    for (const auto& [label, field] : kRegisterFields) add_pair(label, result_edit(field), r++, 2);
    grid->addWidget(with_id(new QLabel, 1258), r, 2);
    auto* compare = new QHBoxLayout;
    auto* ops = with_id(new QComboBox, 1215);
    for (const char* op : kOperators) ops->addItem(op);
    compare->addWidget(ops);
    auto* value = with_id(new QLineEdit, 1048);
    value->setMinimumWidth(90);
    compare->addWidget(value, 1);
    compare->addWidget(with_id(new QPushButton, 1071));
    grid->addLayout(compare, r++, 3);
    grid->addWidget(result_edit(1230), r++, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(3, 240);
    auto* progress = with_id(new QProgressBar, 1232);
    progress->setRange(0, 100);
    progress->hide();
    grid->addWidget(progress, 11, 0, 1, 4);
    top->addWidget(box, 1, 0, 1, 2);

    connect(find_control<QComboBox>(this, 1095), qOverload<int>(&QComboBox::activated), this,
            [this](int) { OnSignalChange(); });
    connect(ops, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this, ops](int) { operator_ = ops->currentText().toStdString(); });
    connect(find_control<QPushButton>(this, 1071), &QPushButton::clicked, this, [this] { OnCompare(); });
    connect(find_control<QRadioButton>(this, 1055), &QRadioButton::clicked, this, [this] {
        whole_file_ = 1;
        StartWorker();
    });
    connect(find_control<QRadioButton>(this, 1227), &QRadioButton::clicked, this, [this] {
        whole_file_ = 0;
        StartWorker();
    });
    for (int id : {1056, 1062})
        connect(find_control<QRadioButton>(this, id), &QRadioButton::clicked, this, [this] { StartWorker(); });
}

void SignalStatistics50::OnInitDialog() {
    rows_ = core::signal_window_services().Rows(window_);
    auto* combo = find_control<QComboBox>(this, 1095);
    const auto items = statistics_signal_items(rows_);
    for (size_t i = 0; i < items.size(); ++i) combo->addItem(qs(items[i]), int(i));
    combo->setCurrentIndex(combo->findData(row_));
    find_control<QComboBox>(this, 1215)->setCurrentIndex(0);
    operator_ = "=";
    find_control<QLineEdit>(this, 1048)->setText("0");
    const bool marked = range_start_ != 0 || range_end_ != 0;
    whole_file_ = marked ? 0 : 1;
    find_control<QRadioButton>(this, marked ? 1227 : 1055)->setChecked(true);
    find_control<QRadioButton>(this, 1227)->setEnabled(marked);
    find_control<QRadioButton>(this, 1056)->setChecked(true);
    ShowRow();
    if (compute_) {
        setWindowTitle(qs(statistics_title(ui::ResourceSource::instance().String(ui::res::kStrSignalStatistics))));
        StartWorker();
    } else {
        // Only the upper part: the dialog ends where the statistics begin.
        find_control(this, 1241)->hide();
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
}

int SignalStatistics50::Slot() const {
    const core::SignalWindowState* w = core::signal_window_services().Window(window_);
    return w ? w->displayed_slot : -1;
}

StatDriverFacts SignalStatistics50::Facts(const AddressRecord* record) const {
    StatDriverFacts facts = statistics_driver_facts(record);
    if (record) facts.kind = statistics_kind_of_view(core::signal_window_services().GetCycleMode(window_, false));
    return facts;
}

AddressRecord* SignalStatistics50::Record() const {
    return row_ >= 0 && row_ < int(rows_.size()) ? rows_[size_t(row_)].record : nullptr;
}

void SignalStatistics50::ShowRow() {
    const bool valid = row_ >= 0 && row_ < int(rows_.size());
    find_control<QLineEdit>(this, 1004)->setText(valid ? qs(rows_[size_t(row_)].symbol) : QString());
    find_control<QLineEdit>(this, 1061)->setText(qs(statistics_comment(Record())));
}

void SignalStatistics50::StoreSymbolAndComment() {
    AddressRecord* record = Record();
    if (!record) return;
    const std::string symbol = find_control<QLineEdit>(this, 1004)->text().toStdString();
    statistics_store_symbol_and_comment(record, symbol, find_control<QLineEdit>(this, 1061)->text().toStdString());
    rows_[size_t(row_)].symbol = record->symbol;
    core::signal_window_services().SetRowSymbol(window_, row_, record->symbol);
}

void SignalStatistics50::OnSignalChange() {
    StoreSymbolAndComment();
    const QVariant data = find_control<QComboBox>(this, 1095)->currentData();
    if (data.isValid()) row_ = data.toInt();
    ShowRow();
    if (compute_) StartWorker();
}

void SignalStatistics50::accept() {
    StoreSymbolAndComment();
    QDialog::accept();
}

void SignalStatistics50::done(int result) {
    // The worker reads the window's records and reports to this dialog.
    worker_.Stop();
    QDialog::done(result);
}

void SignalStatistics50::EnableFields(bool bit) {
    auto set = [this](int id, bool on) {
        if (QWidget* w = find_control(this, id)) w->setEnabled(on);
        if (auto* e = find_control<QLineEdit>(this, id)) e->clear();
    };
    for (const auto& [label, field] : kBitFields) set(label, bit), set(field, bit);
    for (int id : {1257, 1056, 1062}) set(id, bit);
    for (const auto& [label, field] : kRegisterFields) set(label, !bit), set(field, !bit);
    for (int id : kComparisonControls) set(id, !bit);
    if (!bit) find_control<QLineEdit>(this, 1048)->setText(qs(statistics_format_value(Record(), comparison_value_)));
}

void SignalStatistics50::SetProgress(int percent) {
    auto* bar = find_control<QProgressBar>(this, 1232);
    if (percent < 0) {
        bar->hide();
        return;
    }
    bar->show();
    bar->setValue(percent);
}

void SignalStatistics50::StartWorker() {
    if (!compute_) return;
    AddressRecord* record = Record();
    const bool bit = record && (rows_[size_t(row_)].type & kAddrTypeBit);
    const StatDriverFacts facts = Facts(record);
    kind = facts.kind;
    EnableFields(bit);
    shown_result_ = kStatEmptyRange;
    SetProgress(0);
    const bool rising = find_control<QRadioButton>(this, 1056)->isChecked();
    const int slot = Slot(), group = core::signal_window_services().ChannelGroup(window_), row = row_;
    const int64_t mark_start = range_start_, mark_end = range_end_;
    const bool whole = whole_file_ != 0;
    worker_.Start([=, this](const std::atomic<bool>& stop, uint64_t generation) {
        SlotStatisticsSource source(slot, facts.channel, group, row);
        StatWalk walk;
        walk.kind = facts.kind;
        walk.stop = &stop;
        walk.progress = [this](int percent) {
            QMetaObject::invokeMethod(this, [this, percent] { SetProgress(percent); }, Qt::QueuedConnection);
        };
        BitStatistics b;
        RegisterStatistics r;
        int result = kStatEmptyRange;
        if (record && statistics_get_range(source, facts.kind, whole, mark_start, mark_end, &walk.start, &walk.end))
            result = bit ? compute_bit_statistics(source, walk, rising, &b) : compute_register_statistics(source, walk, &r);
        if (result == kStatStopped) return;
        QMetaObject::invokeMethod(
            this, [=, this] { Finish(generation, result, bit, b, r); }, Qt::QueuedConnection);
    });
}

void SignalStatistics50::Finish(uint64_t generation, int result, bool bit, const BitStatistics& b,
                                const RegisterStatistics& r) {
    if (!worker_.IsCurrent(generation)) return;
    bits = b;
    values = r;
    shown_result_ = result;
    shown_bit_ = bit;
    ShowMembers();
    SetProgress(-1);
}

void SignalStatistics50::ShowMembers() {
    // Equal range ends and a register without values leave the fields empty.
    if (shown_result_ != kStatDone) return;
    if (shown_bit_) {
        auto* field = find_control<QLineEdit>(this, 1050);
        const QFontMetrics metrics(field->font());
        const BitTexts t = statistics_bit_texts(
            kind, bits, cycle_units(), [&](const std::string& s) { return metrics.horizontalAdvance(qs(s)); },
            field->contentsRect().width());
        const std::pair<int, const std::string*> texts[] = {
            {1050, &t.time_at_1},       {1051, &t.time_at_0},        {1052, &t.changes},
            {1054, &t.longest_1},       {1058, &t.shortest_1},       {1059, &t.longest_0},
            {1060, &t.shortest_0},      {1064, &t.longest_period},   {1233, &t.shortest_period},
            {1231, &t.mean_period}};
        for (const auto& [id, text] : texts) find_control<QLineEdit>(this, id)->setText(qs(*text));
        return;
    }
    AddressRecord* record = Record();
    find_control<QLineEdit>(this, 1228)->setText(qs(statistics_format_mean(record, values.mean)));
    find_control<QLineEdit>(this, 1063)->setText(qs(statistics_format_value(record, values.maximum)));
    find_control<QLineEdit>(this, 1229)->setText(qs(statistics_format_value(record, values.minimum)));
}

void SignalStatistics50::OnCompare() {
    AddressRecord* record = Record();
    double v = 0;
    const int parsed = statistics_parse_value(record, find_control<QLineEdit>(this, 1048)->text().toStdString(), &v);
    if (parsed != 0) {
        if (parsed > 0) ::display_message(unsigned(parsed), 0, 0);
        return;
    }
    comparison_value_ = v;
    const StatDriverFacts facts = Facts(record);
    SlotStatisticsSource source(Slot(), facts.channel, core::signal_window_services().ChannelGroup(window_), row_);
    StatWalk walk;
    walk.kind = facts.kind;
    if (!statistics_get_range(source, facts.kind, whole_file_ != 0, range_start_, range_end_, &walk.start,
                              &walk.end))
        return;
    walk.progress = [this](int percent) { SetProgress(percent); };
    ComparisonResult result;
    const int done = compute_comparison(source, walk, operator_, v, &result);
    SetProgress(-1);
    auto* field = find_control<QLineEdit>(this, 1230);
    if (done != kStatDone) {
        field->clear();
        return;
    }
    const QFontMetrics metrics(field->font());
    field->setText(qs(format_duration_percent(
        facts.kind, statistics_shown_duration(facts.kind, result.duration), result.share / 10.0, cycle_units(),
        [&](const std::string& s) { return metrics.horizontalAdvance(qs(s)); }, field->contentsRect().width())));
}

int run_signal_statistics(int window, int compute, int row, int64_t range_start, int64_t range_end) {
    // A dialog over no signal could only show empty fields.
    if (core::signal_window_services().Rows(window).empty()) {
        ::display_message(core::kMsgWindowGivesNoRows, 0, 0);
        return core::kIdCancel;
    }
    SignalStatistics50 dialog(window, compute, row, range_start, range_end);
    return ui::run_modal(dialog);
}

}  // namespace korvex::analysis
