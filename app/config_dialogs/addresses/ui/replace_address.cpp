#include "config_dialogs/addresses/ui/replace_address.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "config_dialogs/addresses/ui/address_page.h"
#include "config_dialogs/addresses/address_page_model.h"
#include "core/config/language_library.h"
#include "ui/dialogs/dialog_kit.h"

namespace korvex::config_dialogs {

namespace {

// The address field holds 99 characters and its terminator.
constexpr size_t kReplaceAddressChars = 99;
constexpr int kGapToList = 5;

std::string address_of(const AddressRecord& r) {
    return std::string(r.address, strnlen(r.address, sizeof r.address));
}

// An address as the search compares it: the driver pads its columns with
// blanks ("DB   10DBW    0") where a person types "DB10.DBW 0", so blanks
// and a point before a letter do not count. A bit's point stays.
std::string replace_search_form(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool point_before_letter =
            c == '.' && i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1]));
        if (c != ' ' && !point_before_letter) out += c;
    }
    return out;
}

std::string replace_all_in(const std::string& text, const std::string& find, const std::string& with) {
    if (find.empty()) return text;
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
        out.append(text, from, at - from).append(with);
        from = at + find.size();
    }
    return out.append(text, from, std::string::npos);
}

}  // namespace

// ---- ReplaceAddressLogic ----------------------------------------------------------

void ReplaceAddressLogic::Init() {
    if (const AddressRecord* selected = page_.GetFirstSelectedSignal()) find = address_of(*selected);
    current_row_ = std::max(0, page_.GetFirstSelectedIndex());
}

bool ReplaceAddressLogic::RowMatches(int row, const std::string& text) const {
    const auto& lines = page_.Lines();
    if (row < 0 || row >= int(lines.size())) return false;
    const std::string address = address_of(*lines[size_t(row)].record);
    // A computed signal's name is text as it stands.
    if (lines[size_t(row)].computed) return address.find(text) != std::string::npos;
    return replace_search_form(address).find(replace_search_form(text)) != std::string::npos;
}

std::string ReplaceAddressLogic::ReplacedText(const std::string& text, bool keep_case) const {
    if (keep_case) return replace_all_in(text, find, replace);
    // An address: replaced in the form it was found in; the driver pads it
    // again when it checks the result.
    std::string out = replace_all_in(replace_search_form(text), replace_search_form(find), replace);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool ReplaceAddressLogic::FindNext() {
    const int rows = int(page_.Lines().size());
    for (int tried = 0; tried < rows; ++tried) {
        current_row_ = current_row_ + 1 >= rows ? 0 : current_row_ + 1;
        if (RowMatches(current_row_, find)) {
            page_.SelectLine(current_row_);
            return true;
        }
    }
    return false;
}

std::string ReplaceAddressLogic::RowText(int row) const {
    const auto& lines = page_.Lines();
    return row >= 0 && row < int(lines.size()) ? address_of(*lines[size_t(row)].record) : std::string();
}

void ReplaceAddressLogic::ReplaceRow(int row) {
    const auto& lines = page_.Lines();
    if (row < 0 || row >= int(lines.size())) return;
    const bool computed = lines[size_t(row)].computed;
    const std::string text = ReplacedText(RowText(row), computed);
    if (text.empty() || text.size() > kReplaceAddressChars) return;
    rename_address(page_, row, text);
}

void ReplaceAddressLogic::OnFindNext() {
    if (!FindNext()) display_message(ra::kMsgNotFound, 0, 0);
}

void ReplaceAddressLogic::OnReplace() {
    if (RowMatches(current_row_, find)) {
        ReplaceRow(current_row_);
        FindNext();
    } else if (!FindNext()) {
        display_message(ra::kMsgNotFound, 0, 0);
    }
}

void ReplaceAddressLogic::OnReplaceAll() {
    if (!FindNext()) {
        display_message(ra::kMsgNotFound, 0, 0);
        return;
    }
    // A row left as it was (refused, or its result too long) still matches:
    // when the search comes back to it, every other row has had its turn.
    std::set<std::string> left;
    for (int n = 0; n < ra::kMaxReplacements && !left.count(RowText(current_row_)); ++n) {
        const std::string before = RowText(current_row_);
        ReplaceRow(current_row_);
        if (RowText(current_row_) == before) left.insert(before);
        if (!FindNext()) break;
    }
}

QPoint replace_dialog_position(const QRect& list, const QSize& dialog) {
    return {list.left() - kGapToList - dialog.width(), list.top() + list.height() / 2 - dialog.height() / 2};
}

// ---- CReplaceAddress ----------------------------------------------------------------

namespace {
constexpr int kLabelWidth = 100, kEditX = 110, kReplaceEditWidth = 160, kButtonX = 282, kReplaceButtonWidth = 96;
constexpr int kReplaceButtonHeight = 26;
}  // namespace

CReplaceAddress::CReplaceAddress(CAdrInput50& page) : QDialog(&page), page_(page), logic_(page.Model()) {
    ui::with_id(new QLabel(this), ra::kFindLabel)->setGeometry(10, 14, kLabelWidth, 20);
    find_ = ui::with_id(new QLineEdit(this), ra::kFind);
    find_->setGeometry(kEditX, 12, kReplaceEditWidth, 24);
    ui::with_id(new QLabel(this), ra::kReplaceLabel)->setGeometry(10, 46, kLabelWidth, 20);
    replace_ = ui::with_id(new QLineEdit(this), ra::kReplaceWith);
    replace_->setGeometry(kEditX, 44, kReplaceEditWidth, 24);
    const std::pair<int, void (CReplaceAddress::*)()> buttons[] = {
        {ra::kFindNext, &CReplaceAddress::OnFindNext},
        {ra::kReplace, &CReplaceAddress::OnReplace},
        {ra::kReplaceAll, &CReplaceAddress::OnReplaceAll},
    };
    int y = 10;
    for (const auto& [id, handler] : buttons) {
        auto* b = ui::with_id(new QPushButton(this), id);
        b->setGeometry(kButtonX, y, kReplaceButtonWidth, kReplaceButtonHeight);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, h = handler] { (this->*h)(); });
        y += kReplaceButtonHeight + 6;
    }
    ui::find_control<QPushButton>(this, ra::kFindNext)->setDefault(true);
    auto* close = ui::with_id(new QPushButton(this), ra::kClose);
    close->setGeometry(kButtonX, y, kReplaceButtonWidth, kReplaceButtonHeight);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(kButtonX + kReplaceButtonWidth + 10, y + kReplaceButtonHeight + 10);
    ui::apply_dialog_texts(this, ra::kTemplate);

    // OnInitDialog.
    logic_.Init();
    find_->setText(QString::fromStdString(logic_.find));
    replace_->setText(QString::fromStdString(logic_.replace));
    if (QWidget* list = ui::find_control(&page, ai::kAddressList))
        move(replace_dialog_position(QRect(list->mapToGlobal(QPoint(0, 0)), list->size()), size()));
}

void CReplaceAddress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    find_->setFocus();
    find_->selectAll();
}

void CReplaceAddress::ReadEdits() {
    logic_.find = find_->text().toStdString();
    logic_.replace = replace_->text().toStdString();
}

void CReplaceAddress::ShowPage() { page_.ShowAddressList(); }

void CReplaceAddress::OnFindNext() {
    ReadEdits();
    logic_.OnFindNext();
    ShowPage();
}

void CReplaceAddress::OnReplace() {
    ReadEdits();
    logic_.OnReplace();
    ShowPage();
}

void CReplaceAddress::OnReplaceAll() {
    ReadEdits();
    logic_.OnReplaceAll();
    ShowPage();
}

int run_replace_dialog(CAdrInput50& page) {
    CReplaceAddress dialog(page);
    return ui::run_modal(dialog);
}

}  // namespace korvex::config_dialogs
