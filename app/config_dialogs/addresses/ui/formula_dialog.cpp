#include "config_dialogs/addresses/ui/formula_dialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "config_dialogs/addresses/ui/address_page.h"
#include "core/acquisition/acq_locks.h"
#include "core/config/config_chunk.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "ui/controls/multi_edit_list_ctrl.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_text.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kFormulaAnswerYes = 6;

// Cut at a character boundary, as the table's fields are.
std::string cut_name(const std::string& name) {
    if (name.size() <= fd::kMaxNameBytes) return name;
    size_t end = fd::kMaxNameBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

const core::ProjectConfigRecord* current_record() {
    return core::g_project_config ? core::g_project_config->edited() : nullptr;
}

FormulaKeypad keypad_over(const core::ProjectConfigRecord* record, int display_mode) {
    if (record) return FormulaKeypad(*record, display_mode);
    return FormulaKeypad(nullptr, nullptr);
}

}  // namespace

// ---- FormulaWorkingList ----------------------------------------------------------

FormulaWorkingList::FormulaWorkingList(core::CPseudoSignalTable* table, const core::ProjectConfigRecord* record,
                                       int display_mode)
    : table_(table), record_(record), display_mode_(display_mode) {}

void FormulaWorkingList::Fill() {
    entries_.clear();
    for (int n = 0; table_ && n < table_->Count(); ++n) {
        const core::PseudoSignalRecord* stored = table_->Entry(n);
        FormulaWorkEntry e;
        e.length = std::max(0, table_->GetFormula(n, e.compiled));
        e.table_index = n + 1;
        e.trigger_state = stored->trigger_index >= 0;
        e.name = std::string(stored->name, strnlen(stored->name, sizeof stored->name));
        e.text = core::formula_to_text(e.compiled, size_t(e.length), record_, display_mode_);
        entries_.push_back(std::move(e));
    }
    IndexRows();
}

void FormulaWorkingList::IndexRows() {
    rows_.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].trigger_state) rows_.push_back(int(i));
}

bool FormulaWorkingList::NameTaken(const std::string& name) const {
    for (int r = 0; r < Rows(); ++r)
        if (Name(r) == name) return true;
    return false;
}

std::string FormulaWorkingList::ProposedName() const {
    char name[32];
    for (int n = 1;; ++n) {
        std::snprintf(name, sizeof name, fd::kNewName, n);
        if (!NameTaken(name)) return name;
    }
}

int FormulaWorkingList::NewSignal() {
    if (EntryCount() >= fd::kMaxEntries) {
        display_message(fd::kMsgTooMany, 0, 0);
        return -1;
    }
    core::g_project_modified = 1;
    FormulaWorkEntry e;
    e.name = ProposedName();
    entries_.push_back(std::move(e));
    IndexRows();
    return Rows() - 1;
}

bool FormulaWorkingList::Rename(int row, const std::string& typed) {
    if (row < 0 || row >= Rows() || typed.empty()) return false;
    const std::string name = cut_name(typed);
    if (NameTaken(name)) {
        display_message(fd::kMsgNameTaken, 0, 0);
        return false;
    }
    entry(row).name = name;
    return true;
}

FormulaWorkingList::Deleted FormulaWorkingList::Delete(int row) {
    if (display_message(fd::kMsgDelete, 0, 0) != kFormulaAnswerYes) return {false, row};
    core::g_project_modified = 1;
    if (row < 0 || row >= Rows()) return {false, row};
    entries_.erase(entries_.begin() + rows_[size_t(row)]);
    IndexRows();
    return {true, Rows() == 0 ? -1 : std::min(row, Rows() - 1)};
}

void FormulaWorkingList::Compile(int row, const std::string& text) {
    if (row < 0 || row >= Rows()) return;
    FormulaWorkEntry& e = entry(row);
    e.text = text;
    const int length = record_ ? core::formula_compile(e.compiled, text.c_str(), *record_, display_mode_, nullptr) : -1;
    e.length = std::max(0, length);
}

int FormulaWorkingList::Commit() {
    // The table refuses a formula signal without a sound expression; the
    // user hears of it instead of losing the signal.
    for (int r = 0; r < Rows(); ++r) {
        if (Entry(r).length > 0) continue;
        display_message(fd::kMsgNotCompiled, reinterpret_cast<intptr_t>(Name(r).c_str()), 0);
        return r;
    }
    if (!table_) return -1;
    std::lock_guard lock(core::g_acq_values_lock);
    const int before = table_->Count();
    std::vector<bool> kept(size_t(before), false);
    for (const FormulaWorkEntry& e : entries_) {
        if (e.trigger_state) continue;
        if (e.table_index == 0) {
            table_->Add(e.name.c_str(), e.compiled, e.length, -1);
        } else if (e.table_index <= before) {
            table_->Update(e.table_index - 1, e.name.c_str(), e.compiled, e.length);
            kept[size_t(e.table_index - 1)] = true;
        }
    }
    // From the highest index down, so the lower ones stay valid.
    for (int n = before - 1; n >= 0; --n)
        if (!kept[size_t(n)] && table_->Entry(n)->trigger_index < 0) table_->Remove(n);
    return -1;
}

std::vector<std::string> FormulaWorkingList::SignalNames() const {
    std::vector<std::string> names;
    for (int i = 0; record_ && i < core::kMaxSignals; ++i) {
        const AddressRecord& r = record_->address_records[size_t(i)];
        if (!core::formula_operand_candidate(r)) continue;
        const char* name = core::formula_display_name(r, display_mode_);
        if (name && *name) names.emplace_back(name, strnlen(name, 250));
    }
    return names;
}

// ---- CFormelDlg -------------------------------------------------------------------

namespace {

constexpr int kFormulaLeft = 10, kListWidth = 160, kRight = 185, kPadWidth = 51, kPadHeight = 30, kGap = 5;
constexpr int kFormulaButtonWidth = 77, kFormulaButtonHeight = 26, kWidth = 470, kHeight = 334;

// The keypad, row by row as it is laid out.
constexpr int kPadKeys[4][5] = {
    {1071, 1075, 1076, fd::kDivide, fd::kBackspace},
    {1078, 1079, 1080, fd::kTimes, fd::kClear},
    {1082, 1083, 1084, fd::kMinus, fd::kOpen},
    {1090, fd::kPoint, fd::kSign, fd::kPlus, fd::kClose},
};

// What each key does to the formula.
std::function<bool(FormulaKeypad&)> key_action(int id) {
    for (int d = 0; d < 10; ++d)
        if (fd::kDigits[d] == id) return [d](FormulaKeypad& k) { return k.Digit(d); };
    switch (id) {
        case fd::kPlus: return [](FormulaKeypad& k) { return k.Operator('+'); };
        case fd::kMinus: return [](FormulaKeypad& k) { return k.Operator('-'); };
        case fd::kTimes: return [](FormulaKeypad& k) { return k.Operator('*'); };
        case fd::kDivide: return [](FormulaKeypad& k) { return k.Operator('/'); };
        case fd::kPoint: return [](FormulaKeypad& k) { return k.DecimalPoint(); };
        case fd::kSign: return [](FormulaKeypad& k) { return k.Sign(); };
        case fd::kOpen: return [](FormulaKeypad& k) { return k.OpenParenthesis(); };
        case fd::kClose: return [](FormulaKeypad& k) { return k.CloseParenthesis(); };
        case fd::kBackspace: return [](FormulaKeypad& k) { return k.Backspace(); };
        default: return [](FormulaKeypad& k) { k.Clear(); return true; };
    }
}

QPushButton* add_button(QWidget* parent, int id, const QRect& at) {
    auto* b = ui::with_id(new QPushButton(parent), id);
    b->setGeometry(at);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

CFormelDlg::CFormelDlg(QWidget* parent, core::CPseudoSignalTable* table, const core::ProjectConfigRecord* record)
    : QDialog(parent),
      logic_(table ? table : core::g_computed_signals, record ? record : current_record(), core::g_address_display),
      keypad_(keypad_over(logic_.Record(), logic_.DisplayMode())) {
    BuildControls();
    ui::apply_dialog_texts(this, fd::kTemplate);
    help_ = new ui::ContextHelp(this, fd::kTemplate, {});
    // OnInitDialog.
    FillList();
    FillSignalCombo();
    EnableKeypad(logic_.KeypadOn());
}

CFormelDlg::~CFormelDlg() = default;

void CFormelDlg::BuildControls() {
    ui::with_id(new QLabel(this), fd::kListLabel)->setGeometry(kFormulaLeft, 10, kListWidth, 16);
    list_ = ui::with_id(new ui::controls::CMultiEditListCtrl(this), fd::kList);
    list_->setGeometry(kFormulaLeft, 28, kListWidth, 220);
    list_->setHeaderLabels({ui::text_of(101)});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setStretchLastSection(true);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { OnItemChanged(); });
    connect(list_, &ui::controls::CMultiEditListCtrl::cellEdited, this,
            [this](int row, int, const QString& text) { OnEndLabelEdit(row, text); });
    connect(add_button(this, fd::kNew, {kFormulaLeft, 256, kFormulaButtonWidth, kFormulaButtonHeight}),
            &QPushButton::clicked, this, [this] { OnNewSignal(); });
    connect(
        add_button(this, fd::kDelete,
                   {kFormulaLeft + kListWidth - kFormulaButtonWidth, 256, kFormulaButtonWidth, kFormulaButtonHeight}),
        &QPushButton::clicked, this, [this] { OnDeleteSignal(); });

    const int pad_width = 5 * kPadWidth + 4 * kGap;
    ui::with_id(new QLabel(this), fd::kFormulaLabel)->setGeometry(kRight, 10, pad_width, 16);
    formula_ = ui::with_id(new QLineEdit(this), fd::kFormula);
    formula_->setGeometry(kRight, 28, pad_width, 24);
    connect(formula_, &QLineEdit::textEdited, this, [this] { OnFormulaChanged(); });
    ui::with_id(new QLabel(this), fd::kSignalLabel)->setGeometry(kRight, 60, pad_width, 16);
    signals_ = ui::with_id(new QComboBox(this), fd::kSignals);
    signals_->setGeometry(kRight, 78, pad_width - kPadWidth - 30 - kGap, 24);
    connect(add_button(this, fd::kInsert, {kRight + pad_width - kPadWidth - 30, 78, kPadWidth + 30, 24}),
            &QPushButton::clicked, this, [this] { OnInsertSignal(); });
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column) {
            const int id = kPadKeys[row][column];
            const QRect at(kRight + column * (kPadWidth + kGap), 114 + row * (kPadHeight + kGap), kPadWidth, kPadHeight);
            connect(add_button(this, id, at), &QPushButton::clicked, this,
                    [this, press = key_action(id)] { AfterKey(press(keypad_)); });
        }

    const int y = kHeight - kFormulaButtonHeight - 10;
    auto* ok = ui::with_id(new QPushButton(this), ui::kIdOk);
    ok->setGeometry(kWidth - 3 * (kFormulaButtonWidth + 6) - 4, y, kFormulaButtonWidth, kFormulaButtonHeight);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(add_button(this, ui::kIdCancel,
                       {kWidth - 2 * (kFormulaButtonWidth + 6) - 4, y, kFormulaButtonWidth, kFormulaButtonHeight}),
            &QPushButton::clicked, this, &QDialog::reject);
    connect(add_button(this, fd::kHelp,
                       {kWidth - (kFormulaButtonWidth + 6) - 4, y, kFormulaButtonWidth, kFormulaButtonHeight}),
            &QPushButton::clicked, this, [this] { help_->ShowTopic(); });
    setFixedSize(kWidth, kHeight);
}

void CFormelDlg::FillList() {
    filling_ = true;
    logic_.Fill();
    list_->clear();
    for (int r = 0; r < logic_.Rows(); ++r) list_->InsertItem(r, QString::fromStdString(logic_.Name(r)));
    filling_ = false;
    SelectRow(logic_.Rows() > 0 ? 0 : -1);
}

void CFormelDlg::FillSignalCombo() {
    signals_->clear();
    int widest = 0;
    for (const std::string& name : logic_.SignalNames()) {
        const QString text = QString::fromStdString(name);
        signals_->addItem(text);
        widest = std::max(widest, signals_->fontMetrics().horizontalAdvance(text));
    }
    signals_->setCurrentIndex(signals_->count() - 1);
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    signals_->view()->setMinimumWidth(widest + 2 * edge + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void CFormelDlg::EnableKeypad(bool on) {
    for (const auto& row : kPadKeys)
        for (int id : row) ui::find_control(this, id)->setEnabled(on);
    for (int id : {fd::kDelete, fd::kInsert, fd::kFormula, fd::kSignals}) ui::find_control(this, id)->setEnabled(on);
}

int CFormelDlg::CurrentRow() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (!selected.isEmpty()) return list_->indexOfTopLevelItem(selected.first());
    return remembered_row_ < logic_.Rows() ? remembered_row_ : -1;
}

void CFormelDlg::SelectRow(int row) {
    if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
        list_->setCurrentItem(item);
        item->setSelected(true);
        list_->setFocus();
    }
    remembered_row_ = row;
    ShowCurrent();
}

void CFormelDlg::ShowCurrent() {
    const int row = CurrentRow();
    keypad_.SetText(row >= 0 ? logic_.Text(row) : std::string());
    formula_->setText(QString::fromStdString(keypad_.Text()));
}

void CFormelDlg::CompileCurrent() { logic_.Compile(CurrentRow(), keypad_.Text()); }

void CFormelDlg::AfterKey(bool changed) {
    if (!changed) return;
    formula_->setText(QString::fromStdString(keypad_.Text()));
    CompileCurrent();
}

void CFormelDlg::OnItemChanged() {
    if (filling_) return;
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    remembered_row_ = list_->indexOfTopLevelItem(selected.first());
    ShowCurrent();
}

void CFormelDlg::OnFormulaChanged() {
    // The caret and the texts in bytes of UTF-8, as the keypad counts.
    const QString typed = formula_->text();
    const int start = formula_->hasSelectedText() ? formula_->selectionStart() : formula_->cursorPosition();
    const size_t caret = keypad_.Typed(typed.toStdString(), size_t(typed.left(start).toUtf8().size()));
    const QString rebuilt = QString::fromStdString(keypad_.Text());
    formula_->setText(rebuilt);
    formula_->setCursorPosition(int(QString::fromUtf8(keypad_.Text().data(), qsizetype(caret)).size()));
    CompileCurrent();
}

void CFormelDlg::OnInsertSignal() { AfterKey(keypad_.InsertSignal(signals_->currentText().toStdString())); }

void CFormelDlg::OnNewSignal() {
    const int row = logic_.NewSignal();
    if (row < 0) return;
    filling_ = true;
    list_->InsertItem(row, QString::fromStdString(logic_.Name(row)));
    list_->clearSelection();
    filling_ = false;
    SelectRow(row);
    if (ui::controls::CInPlaceEdit* editor = list_->EditCell(row, 0)) editor->setMaxLength(int(fd::kMaxNameBytes));
    EnableKeypad(true);
}

void CFormelDlg::OnDeleteSignal() {
    const int row = CurrentRow();
    const FormulaWorkingList::Deleted result = logic_.Delete(row);
    if (result.deleted) {
        filling_ = true;
        delete list_->takeTopLevelItem(row);
        list_->clearSelection();
        filling_ = false;
        SelectRow(result.select);
    }
    EnableKeypad(logic_.KeypadOn());
}

void CFormelDlg::OnEndLabelEdit(int row, const QString& text) {
    // An editor left as it was (the proposed name taken as it stands) is
    // no rename.
    if (row >= 0 && row < logic_.Rows() && text.toStdString() == logic_.Name(row)) return;
    logic_.Rename(row, text.toStdString());
    // A refused name is put back.
    if (row >= 0 && row < logic_.Rows()) list_->SetItemText(row, 0, QString::fromStdString(logic_.Name(row)));
}

void CFormelDlg::accept() {
    const int row = logic_.Commit();
    if (row >= 0) {
        list_->clearSelection();
        SelectRow(row);
        return;
    }
    QDialog::accept();
}

int run_formula_dialog(CAdrInput50& page) {
    CFormelDlg dialog(&page);
    return ui::run_modal(dialog);
}

}  // namespace korvex::config_dialogs
