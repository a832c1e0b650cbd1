#include "config_dialogs/addresses/address_page_model.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <strings.h>

#include <QByteArray>
#include <QString>
#include <string_view>

#include "core/acquisition/acq_locks.h"
#include "core/config/config_chunk.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "core/acquisition/runtime_api.h"
#include "ui/resources/resource_source.h"

namespace korvex::config_dialogs {

int g_adr_input_driver_index = 0;

namespace {

constexpr int kYes = 6;
constexpr uint16_t kWidthBits = kAddrTypeBit | kAddrTypeByte | kAddrTypeWord | kAddrTypeDword;
constexpr size_t kAddressChars = 99, kSymbolChars = 149, kSetNameChars = 49;

std::vector<SoftDriverSlot*> runtime_drivers() {
    std::vector<SoftDriverSlot*> out;
    if (!core::runtime_bound()) return out;
    int count = 0;
    SoftDriverSlot** list = core::g_quellix_api.get_all_loaded_softdrivers(&count);
    for (int i = 0; list && i < count; ++i) out.push_back(list[i]);
    core::runtime_free(list);
    return out;
}

core::CProjectConfig* store() { return core::g_project_config; }

using ui::resource_string;

// A text field of a record: up to its terminator or its size.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

int compare_nocase(const char* a, const char* b) {
    const int c = strcasecmp(a, b);
    return c < 0 ? -1 : c > 0;
}

std::string without_blanks(const char* text, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && text[i]; ++i)
        if (text[i] != ' ') out += text[i];
    return out;
}

const char* driver_name(const SignalLine& line) {
    return !line.computed && line.record->driver ? line.record->driver->name : "";
}

// Cuts at a character boundary, as every fixed field is.
void set_field(char* dst, size_t size, const std::string& text) { core::copy_text_field(dst, size, text); }

// The store finds a set's members by walking them in driver order and each
// driver's own order; a member that changed its driver or address must take
// its place again, or the same address would enter the set twice.
void keep_members_in_order(core::ProjectConfigRecord& r) {
    for (int s = 0; s < r.address_set_count && s < core::kMaxAddressSets; ++s) {
        auto& members = r.address_sets[size_t(s)].members;
        std::stable_sort(members.begin(), members.end(), [](AddressRecord* a, AddressRecord* b) {
            const int oa = a->driver ? a->driver->ordinal : -1, ob = b->driver ? b->driver->ordinal : -1;
            if (oa != ob) return oa < ob;
            return a->driver && a->driver->adr_compare && a->driver->adr_compare(a, b) < 0;
        });
    }
}

// A record renamed in place takes the address as the driver checked it,
// with its type word (another area has another type) but its own sign.
void take_checked_address(AddressRecord& rec, const AddressRecord& checked) {
    std::memcpy(rec.address, checked.address, sizeof rec.address);
    rec.type = uint16_t((checked.type & ~kAddrTypeSigned) | (rec.type & kAddrTypeSigned));
    rec.marker = checked.marker;
}

}  // namespace

AddressPageModel::AddressPageModel(DriverSource drivers) : driver_source_(std::move(drivers)) {}

core::ProjectConfigRecord* AddressPageModel::record() const {
    return store() ? store()->edited() : nullptr;
}

SoftDriverSlot* AddressPageModel::SelectedDriver() const { return record() ? record()->selected_driver : nullptr; }

namespace {

std::vector<std::string> names_of(const std::vector<SoftDriverSlot*>& drivers) {
    std::vector<std::string> out;
    for (const SoftDriverSlot* d : drivers) out.emplace_back(d->name, strnlen(d->name, sizeof d->name));
    return out;
}

}  // namespace

void AddressPageModel::Init() {
    drivers_ = driver_source_ ? driver_source_() : runtime_drivers();
    driver_names_ = names_of(drivers_);
    if (Empty() || !record()) {
        drivers_.clear();
        return;
    }
    if (g_adr_input_driver_index < 0 || g_adr_input_driver_index >= int(drivers_.size())) g_adr_input_driver_index = 0;
    record()->selected_driver = drivers_[size_t(g_adr_input_driver_index)];
    FillAddressSetList();
    FillSymbolList();
    for (std::string& f : fields) f.clear();
}

bool AddressPageModel::DriversChanged() const {
    const std::vector<SoftDriverSlot*> now = driver_source_ ? driver_source_() : runtime_drivers();
    return now != drivers_ || names_of(now) != driver_names_;
}

// ---- symbol list ------------------------------------------------------------

void AddressPageModel::FillSymbolList() {
    symbols_.clear();
    SoftDriverSlot* driver = SelectedDriver();
    const auto* rows = driver ? reinterpret_cast<const SymbolRow*>(driver->symbol_table) : nullptr;
    size_t count = 0;
    while (rows && rows[count].address[0]) ++count;
    symbols_.reserve(count);
    for (size_t i = 0; i < count; ++i) symbols_.push_back(&rows[i]);
    for (std::string& f : fields) f.clear();
}

void AddressPageModel::SortSymbols(int column) {
    auto text = [column](const SymbolRow* r) -> const char* {
        return column == 1 ? r->symbol : column == 2 ? r->comment : r->address;
    };
    std::stable_sort(symbols_.begin(), symbols_.end(),
                     [&](const SymbolRow* a, const SymbolRow* b) { return compare_nocase(text(a), text(b)) < 0; });
}

int AddressPageModel::FindTyped(int column, const std::string& typed) const {
    const std::string want = without_blanks(typed.c_str(), typed.size());
    if (want.empty()) return -1;
    for (size_t i = 0; i < symbols_.size(); ++i) {
        const SymbolRow* r = symbols_[i];
        const char* text = column == 1 ? r->symbol : column == 2 ? r->comment : r->address;
        const size_t size = column == 0 ? sizeof r->address : sizeof r->symbol;
        // Blanks are skipped as the prefix is compared, without a copy.
        size_t k = 0;
        for (size_t j = 0; j < size && text[j] && k < want.size(); ++j) {
            if (text[j] == ' ') continue;
            if (text[j] != want[k]) break;
            ++k;
        }
        if (k == want.size()) return int(i);
    }
    return -1;
}

void AddressPageModel::OnSymbolSelected(int row) {
    if (row < 0 || row >= int(symbols_.size())) return;
    const SymbolRow* r = symbols_[size_t(row)];
    fields[0] = field(r->address, sizeof r->address);
    fields[1] = field(r->symbol, sizeof r->symbol);
    fields[2] = field(r->comment, sizeof r->comment);
}

int AddressPageModel::OnTyped(int which, const std::string& text, bool focused, bool symbol_list_focused) {
    if (text.empty() || which < 0 || which > 2) return -1;
    fields[which] = text;
    if (focused)
        for (int i = 0; i < 3; ++i)
            if (i != which) fields[i].clear();
    if (symbol_list_focused) return -1;
    const int row = FindTyped(which, text);
    if (row < 0) return -1;
    const SymbolRow* r = symbols_[size_t(row)];
    const std::string texts[3] = {field(r->address, sizeof r->address), field(r->symbol, sizeof r->symbol),
                                  field(r->comment, sizeof r->comment)};
    for (int i = 0; i < 3; ++i)
        if (i != which) fields[i] = texts[i];
    return row;
}

// ---- address list -----------------------------------------------------------

void AddressPageModel::FillAddressList() {
    lines_.clear();
    focus_ = -1;
    core::ProjectConfigRecord* r = record();
    if (!r || Empty()) return;
    const int set = r->current_address_set;
    if (set >= 0 && set < r->address_set_count) {
        lines_.reserve(r->address_sets[size_t(set)].members.size());
        // The bits a byte was split into stay out of sight: only what the
        // driver's check marked (bit 0 of the marker) is a line of its own.
        for (AddressRecord* m : r->address_sets[size_t(set)].members)
            if (m->marker & 1) lines_.push_back({m, false, false});
    }
    if (core::g_computed_signals)
        for (int n = 0; n < core::g_computed_signals->Count(); ++n)
            lines_.push_back({core::g_computed_signals->GetTypeFlags(n), true, false});
    if (!no_sort_) SortLines(0);
}

int AddressPageModel::CompareSignals(const SignalLine& a, const SignalLine& b, int column) const {
    switch (column) {
        case 1: return compare_nocase(a.record->symbol, b.record->symbol);
        case 2: {
            // Lines without comment first, consistently both ways round.
            const bool ha = a.record->comment && *a.record->comment, hb = b.record->comment && *b.record->comment;
            if (!ha || !hb) return ha == hb ? 0 : ha ? 1 : -1;
            return compare_nocase(a.record->comment, b.record->comment);
        }
        case 3: return compare_nocase(driver_name(a), driver_name(b));
        default: {
            SoftDriverSlot* d = SelectedDriver();
            if (d && d->adr_compare) {
                const int c = d->adr_compare(a.record, b.record);
                return c < 0 ? -1 : c > 0;
            }
            const int c = std::strcmp(a.record->address, b.record->address);
            return c < 0 ? -1 : c > 0;
        }
    }
}

void AddressPageModel::SortLines(int column) {
    AddressRecord* focused = focus_ >= 0 && focus_ < int(lines_.size()) ? lines_[size_t(focus_)].record : nullptr;
    std::stable_sort(lines_.begin(), lines_.end(),
                     [&](const SignalLine& a, const SignalLine& b) { return CompareSignals(a, b, column) < 0; });
    focus_ = -1;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].record == focused) focus_ = int(i);
}

void AddressPageModel::SetSelection(const std::vector<int>& rows) {
    for (SignalLine& l : lines_) l.selected = false;
    for (int row : rows)
        if (row >= 0 && row < int(lines_.size())) lines_[size_t(row)].selected = true;
}

std::vector<int> AddressPageModel::Selection() const {
    std::vector<int> rows;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].selected) rows.push_back(int(i));
    return rows;
}

int AddressPageModel::GetFirstSelectedIndex() const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].selected) return int(i);
    return -1;
}

AddressRecord* AddressPageModel::GetFirstSelectedSignal() const {
    const int i = GetFirstSelectedIndex();
    return i < 0 ? nullptr : lines_[size_t(i)].record;
}

void AddressPageModel::SelectOnly(int line) {
    for (SignalLine& l : lines_) l.selected = false;
    focus_ = -1;
    if (line < 0 || line >= int(lines_.size())) return;
    lines_[size_t(line)].selected = true;
    focus_ = line;
}

void AddressPageModel::InsertLine(AddressRecord* rec, bool computed, int position, bool select) {
    if (position < 0 || position > int(lines_.size())) position = int(lines_.size());
    lines_.insert(lines_.begin() + position, SignalLine{rec, computed, false});
    if (focus_ >= position) ++focus_;
    if (select) SelectOnly(position);
    if (!no_sort_ && !batch_) SortLines(0);
}

int AddressPageModel::AddAddress(const std::string& address, const std::string& symbol, const std::string& comment,
                                 int position, bool quiet) {
    if (address.empty() && symbol.empty() && comment.empty()) return 0;
    core::ProjectConfigRecord* r = record();
    if (!r || Empty()) return core::kErrAddressInvalid;
    AddressRecord scratch{};
    set_field(scratch.address, kAddressChars + 1, address);
    set_field(scratch.symbol, kSymbolChars + 1, symbol);
    if (!comment.empty()) core::address_set_comment(scratch, comment.c_str());
    const int result = store()->AddSignal(&scratch, 0, quiet);
    // The store keeps copies of its own.
    core::address_free_comment(scratch);
    if (quiet && result != core::kSignalAdded) return result;
    SoftDriverSlot* driver = SelectedDriver();
    switch (result) {
        case core::kSignalAdded: {
            core::g_project_modified = 1;
            const int member = store()->FindInCurrentAddressSet(scratch.address, driver->name);
            if (member >= 0) InsertLine(r->address_sets[size_t(r->current_address_set)].members[size_t(member)], false,
                                        position, true);
            return 0;
        }
        case core::kErrAlreadyInSet: core::g_project_modified = 1; return 0;
        case core::kErrDriverFull: return result;
        case core::kErrAddressInvalid: {
            const std::string& named = !address.empty() ? address : !symbol.empty() ? symbol : comment;
            display_message(address.empty() ? ai::kMsgNotInSymbolTable : ai::kMsgAddressRefused,
                            reinterpret_cast<intptr_t>(named.c_str()),
                            reinterpret_cast<intptr_t>(driver ? driver->name : ""));
            return result;
        }
        case core::kErrTooManySignals: display_message(ai::kMsgTooMany, 0, 0); return result;
        default: display_message(ai::kMsgAddFailed, result, 0); return result;
    }
}

int AddressPageModel::OnAdd() {
    core::ProjectConfigRecord* r = record();
    if (!r || Empty()) return core::kErrAddressInvalid;
    if (r->current_address_set < 0 || r->current_address_set >= r->address_set_count) {
        display_message(ai::kMsgNoSet, 0, 0);
        return core::kErrAddressInvalid;
    }
    const int result = AddAddress(fields[0], fields[1], fields[2], -1, false);
    if (result == 0)
        for (std::string& f : fields) f.clear();
    return result;
}

void AddressPageModel::OnNextAddress() {
    if (Selection().size() > 1) return;
    AddressRecord* rec = GetFirstSelectedSignal();
    if (!rec || !rec->driver || !rec->driver->next_adr) return;
    AddressRecord next{};
    next.type = rec->type;
    if (rec->driver->next_adr(rec, &next) < 0 || !next.address[0]) return;
    fields[0] = field(next.address, sizeof next.address);
    SoftDriverSlot* kept = record()->selected_driver;
    record()->selected_driver = rec->driver;
    OnAdd();
    record()->selected_driver = kept;
    core::g_project_modified = 1;
}

int AddressPageModel::ComputedIndex(const AddressRecord* rec) const {
    for (int n = 0; core::g_computed_signals && n < core::g_computed_signals->Count(); ++n)
        if (core::g_computed_signals->GetTypeFlags(n) == rec) return n;
    return -1;
}

void AddressPageModel::RemoveLine(int line) {
    SignalLine l = lines_[size_t(line)];
    if (l.computed) {
        const int n = ComputedIndex(l.record);
        if (n >= 0) {
            std::lock_guard lock(core::g_acq_values_lock);
            core::g_computed_signals->Remove(n);
        }
    } else if (l.record->driver) {
        record()->selected_driver = l.record->driver;
        AddressRecord probe = *l.record;
        probe.comment = nullptr;  // names the address only; the record may go
        store()->RemoveSignalWithParts(&probe);
    }
    lines_.erase(lines_.begin() + line);
    if (focus_ == line) focus_ = -1;
    else if (focus_ > line) --focus_;
}

void AddressPageModel::DeleteSelectedSignals() {
    core::ProjectConfigRecord* r = record();
    if (!r || Empty()) return;
    const int computed = core::g_computed_signals ? core::g_computed_signals->Count() : 0;
    if (r->signal_count == 0 && computed == 0) return;
    core::g_project_modified = 1;
    SoftDriverSlot* kept = r->selected_driver;
    int last = -1;
    for (int line = GetFirstSelectedIndex(); line >= 0; line = GetFirstSelectedIndex()) {
        RemoveLine(line);
        last = line;
    }
    if (!no_sort_) FillAddressList();
    r->selected_driver = kept;
    if (last >= 0 && !lines_.empty()) SelectOnly(std::min(last, int(lines_.size()) - 1));
}

void AddressPageModel::MoveOne(SignalLine& line, SoftDriverSlot* driver) {
    line.selected = false;
    AddressRecord* rec = line.record;
    SoftDriverSlot* old = rec->driver;
    const int parts = old && old->adr_split ? old->adr_split(rec) : 0;
    for (int i = 0; i < parts; ++i) {
        AddressRecord part{};
        old->adr_get_split(rec, i, &part);
        part.driver = old;
        const int index = store()->FindSignal(&part);
        if (index >= 0) store()->MoveSignalToDriver(&record()->address_records[size_t(index)], old, driver);
    }
    store()->MoveSignalToDriver(rec, old, driver);
}

void AddressPageModel::MoveSelectedToDriver(SoftDriverSlot* driver) {
    if (!driver || !driver->adr_check) return;
    bool asked = false, yes = false;
    for (SignalLine& line : lines_) {
        if (!line.selected || line.computed || line.record->driver == driver) continue;
        AddressRecord copy{};
        std::memcpy(copy.address, line.record->address, sizeof copy.address);
        copy.type = line.record->type;
        if (driver->adr_check(&copy, 0) < 0) continue;
        if (!asked) {
            asked = true;
            const char* from = line.record->driver ? line.record->driver->name : "";
            yes = display_message(ai::kMsgMoveToDriver, reinterpret_cast<intptr_t>(from),
                                  reinterpret_cast<intptr_t>(driver->name)) == kYes;
        }
        if (!yes) return;
        MoveOne(line, driver);
        core::g_project_modified = 1;
    }
    if (yes) keep_members_in_order(*record());
}

void AddressPageModel::OnDriverChanged(int index) {
    if (index < 0 || index >= int(drivers_.size()) || !record()) return;
    record()->selected_driver = drivers_[size_t(index)];
    g_adr_input_driver_index = index;
    FillSymbolList();
    const int first = GetFirstSelectedIndex();
    MoveSelectedToDriver(drivers_[size_t(index)]);
    SortLines(0);
    if (first >= 0 && first < int(lines_.size())) {
        lines_[size_t(first)].selected = true;
        focus_ = first;
    }
}

std::vector<PastedLine> split_pasted_text(const std::string& text) {
    std::vector<PastedLine> out;
    // The text ends at a NUL, as clipboard text does; bytes that are no
    // UTF-8 become replacement characters, so every field cuts cleanly.
    const QByteArray valid = QString::fromUtf8(text.c_str(), qsizetype(strnlen(text.c_str(), text.size()))).toUtf8();
    const std::string_view all(valid.constData(), size_t(valid.size()));
    // A lone CR ends a line only where no LF follows in the rest.
    const size_t last_lf = all.rfind('\n');
    size_t start = 0;
    while (start < all.size()) {
        size_t end = start, next = all.size();
        for (; end < all.size(); ++end) {
            if (all[end] == '\n') {
                next = end + 1;
                break;
            }
            if (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n') {
                next = end + 2;
                break;
            }
            if (all[end] == '\r' && (last_lf == std::string_view::npos || end > last_lf)) {
                next = end + 1;
                break;
            }
        }
        const std::string_view line = all.substr(start, end - start);
        PastedLine p;
        const size_t s1 = line.find(';');
        p.address = std::string(line.substr(0, s1));
        if (s1 != std::string_view::npos) {
            const std::string_view rest = line.substr(s1 + 1);
            const size_t s2 = rest.find(';');
            p.symbol = std::string(rest.substr(0, s2));
            if (s2 != std::string_view::npos) p.comment = std::string(rest.substr(s2 + 1));
        }
        out.push_back(std::move(p));
        start = next;
    }
    return out;
}

void AddressPageModel::PasteAddresses(const std::string& text) {
    if (Empty() || !record()) return;
    batch_ = true;
    for (const PastedLine& p : split_pasted_text(text)) AddAddress(p.address, p.symbol, p.comment, -1, true);
    batch_ = false;
    if (!no_sort_) SortLines(0);
}

void AddressPageModel::DropSymbols(const std::vector<int>& rows) {
    for (int row : rows)
        if (row >= 0 && row < int(symbols_.size()))
            AddAddress(field(symbols_[size_t(row)]->address, sizeof SymbolRow::address),
                       field(symbols_[size_t(row)]->symbol, sizeof SymbolRow::symbol), "", -1, false);
    for (std::string& f : fields) f.clear();
}

void AddressPageModel::OnReloadSymbols(int index) {
    if (index < 0 || index >= int(drivers_.size())) return;
    SoftDriverSlot* driver = drivers_[size_t(index)];
    core::runtime_free(driver->symbol_table);
    driver->symbol_table = nullptr;
    if (driver->symbol_file_path[0] && driver->translate_symbol_file) {
        int count = -1;  // read the named file, ask for none
        driver->symbol_table = driver->translate_symbol_file(driver->symbol_file_path, &count);
    }
    FillSymbolList();
    if (!driver->symbol_table) {
        display_message(ai::kMsgNoSymbolFile, reinterpret_cast<intptr_t>(driver->name), 0);
        return;
    }
    if (display_message(ai::kMsgRenewSymbols, 0, 0) != kYes) return;
    record()->for_each_used([](int, AddressRecord& rec) {
        if (!core::CProjectConfig::LookupSymbolOfAddress(rec.symbol, rec.address, rec.driver))
            set_field(rec.symbol, sizeof rec.symbol, field(rec.address, sizeof rec.address));
        char comment[150] = {};
        if (core::CProjectConfig::LookupCommentOfAddress(comment, rec.address, rec.driver) && comment[0])
            core::address_set_comment(rec, comment);
        else
            core::address_free_comment(rec);
    });
    FillAddressList();
}

bool AddressPageModel::ButtonEnabled(int id) const {
    core::ProjectConfigRecord* r = record();
    const bool any = r && !Empty() &&
                     (r->signal_count > 0 || (core::g_computed_signals && core::g_computed_signals->Count() > 0));
    if (id == ai::kNextAddress || id == ai::kFormula) return any && Selection().size() <= 1;
    if (id == ai::kReplace || id == ai::kDelete) return any;
    return true;
}

RenameResult rename_address(AddressPageModel& page, int line, const std::string& text) {
    const auto& lines = page.Lines();
    if (line < 0 || line >= int(lines.size()) || !core::g_project_config) return RenameResult::kUnchanged;
    AddressRecord* rec = lines[size_t(line)].record;
    if (lines[size_t(line)].computed) {
        for (int n = 0; core::g_computed_signals && n < core::g_computed_signals->Count(); ++n) {
            if (core::g_computed_signals->GetTypeFlags(n) != rec) continue;
            uint8_t compiled[core::kFormulaCompiledSize];
            const int length = core::g_computed_signals->GetFormula(n, compiled);
            std::lock_guard lock(core::g_acq_values_lock);
            core::g_computed_signals->Update(n, text.c_str(), compiled, std::max(0, length));
            core::g_project_modified = 1;
            return RenameResult::kInPlace;
        }
        return RenameResult::kUnchanged;
    }
    SoftDriverSlot* driver = rec->driver;
    if (!driver || !driver->adr_check) return RenameResult::kUnchanged;
    std::string upper = text;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    AddressRecord scratch{};
    set_field(scratch.address, kAddressChars + 1, upper);
    const int check = driver->adr_check(&scratch, 0);
    core::CProjectConfig& config = *core::g_project_config;
    core::ProjectConfigRecord& r = *config.edited();
    // An address the set holds already would become a second line of it.
    const bool held = check >= 0 && std::strcmp(scratch.address, rec->address) != 0 &&
                      config.FindInCurrentAddressSet(scratch.address, driver->name) >= 0;
    if (check < 0 || held || (scratch.type & kWidthBits) != (rec->type & kWidthBits)) {
        const std::string old_address = field(rec->address, sizeof rec->address);
        const std::string old_symbol = field(rec->symbol, sizeof rec->symbol);
        const std::string old_comment = rec->comment ? rec->comment : "";
        SoftDriverSlot* kept = r.selected_driver;
        page.SetSelection({line});
        page.DeleteSelectedSignals();
        r.selected_driver = driver;
        RenameResult result = RenameResult::kNewLine;
        if (page.AddAddress(upper, "", "", line, false) != 0) {
            page.AddAddress(old_address, old_symbol, old_comment, line, true);
            result = RenameResult::kRefused;
        }
        r.selected_driver = kept;
        return result;
    }
    const int parts = driver->adr_split ? driver->adr_split(rec) : 0;
    for (int i = 0; i < parts; ++i) {
        AddressRecord old_part{}, new_part{};
        driver->adr_get_split(rec, i, &old_part);
        old_part.driver = driver;
        const int index = config.FindSignal(&old_part);
        if (index < 0 || driver->adr_get_split(&scratch, i, &new_part) < 0) continue;
        AddressRecord& part = r.address_records[size_t(index)];
        take_checked_address(part, new_part);
        config.MoveSignalToDriver(&part, part.driver, part.driver);
    }
    take_checked_address(*rec, scratch);
    config.MoveSignalToDriver(rec, driver, driver);
    keep_members_in_order(r);
    // A formula over the record now computes the new address.
    if (core::g_computed_signals) {
        std::lock_guard lock(core::g_acq_values_lock);
        core::g_computed_signals->RefreshTexts();
    }
    core::g_project_modified = 1;
    return RenameResult::kInPlace;
}

// ---- address sets -----------------------------------------------------------

int AddressPageModel::SetCount() const { return record() && !Empty() ? record()->address_set_count : 0; }
int AddressPageModel::CurrentSet() const { return record() ? record()->current_address_set : -1; }

std::string AddressPageModel::SetName(int set) const {
    if (set < 0 || set >= SetCount()) return {};
    const auto& s = record()->address_sets[size_t(set)];
    return field(s.name, sizeof s.name);
}

bool AddressPageModel::SetOn(int set) const {
    return set >= 0 && set < SetCount() && (record()->address_sets[size_t(set)].flags & core::AddressSet::kActive);
}

void AddressPageModel::FillAddressSetList() {
    if (record() && !Empty() && record()->address_set_count == 0) CreateAddressSet(ai::kDefaultSetName);
}

int AddressPageModel::CreateAddressSet(const std::string& name) {
    core::ProjectConfigRecord* r = record();
    if (!r || Empty()) return -1;
    // Sets are kept without gaps: the free entry is the one after the last.
    if (r->address_set_count >= core::kMaxAddressSets) {
        display_message(ai::kMsgSixteenthSet, 0, 0);
        return -1;
    }
    const int index = r->address_set_count;
    core::g_project_modified = 1;
    core::AddressSet& s = r->address_sets[size_t(index)];
    s.flags = core::AddressSet::kActive;
    s.member_count = 0;
    s.members.clear();
    s.linked_online_set = -1;
    std::memset(s.name, 0, sizeof s.name);
    set_field(s.name, kSetNameChars + 1, name);
    ++r->address_set_count;
    r->current_address_set = int16_t(index);
    return index;
}

int AddressPageModel::OnNewAddressSet() {
    const int set = CreateAddressSet(resource_string(ai::kStrNewSet) + " " + std::to_string(SetCount() + 1));
    if (set >= 0) FillAddressList();
    return set;
}

void AddressPageModel::OnDeleteAddressSet() {
    core::ProjectConfigRecord* r = record();
    if (!r || Empty()) return;
    if (r->address_set_count <= 1) {
        display_message(ai::kMsgOnlySet, 0, 0);
        return;
    }
    if (display_message(ai::kMsgDeleteSet, 0, 0) != kYes) return;
    core::g_project_modified = 1;
    const int current = r->current_address_set;
    store()->DeleteAddressSetWithSignals(current);
    if (copied_set_ == current) copied_set_ = -1;
    else if (copied_set_ > current) --copied_set_;
    r->current_address_set = int16_t(std::min(current, r->address_set_count - 1));
    FillAddressList();
}

void AddressPageModel::SelectAddressSet(int set) {
    if (set < 0 || set >= SetCount() || set == CurrentSet()) return;
    record()->current_address_set = int16_t(set);
    FillAddressList();
}

void AddressPageModel::SetFlag(int set, bool on) {
    core::AddressSet& s = record()->address_sets[size_t(set)];
    if (bool(s.flags & core::AddressSet::kActive) == on) return;
    s.flags = on ? uint8_t(s.flags | core::AddressSet::kActive) : uint8_t(s.flags & ~core::AddressSet::kActive);
    // The members' counters of active sets follow, as adding to a set keeps them.
    for (AddressRecord* m : s.members) {
        m->use_counter = int16_t(m->use_counter + (on ? 1 : -1));
        m->active_counter = int16_t(m->active_counter + (on ? 1 : -1));
    }
}

void AddressPageModel::SetAddressSetOn(int set, bool on) {
    if (set < 0 || set >= SetCount()) return;
    SetFlag(set, on);
    core::g_project_modified = 1;
}

void AddressPageModel::RenameAddressSet(int set, const std::string& name) {
    if (set < 0 || set >= SetCount()) return;
    auto& s = record()->address_sets[size_t(set)];
    std::memset(s.name, 0, sizeof s.name);
    set_field(s.name, kSetNameChars + 1, name);
}

void AddressPageModel::CopyAddressSet(int set) {
    if (set >= 0 && set < SetCount()) copied_set_ = set;
}

bool AddressPageModel::CanPasteAddressSet() const {
    return copied_set_ >= 0 && copied_set_ < SetCount() && record()->address_sets[size_t(copied_set_)].member_count >= 0;
}

int AddressPageModel::PasteAddressSet() {
    if (!CanPasteAddressSet()) return -1;
    core::ProjectConfigRecord* r = record();
    const std::string name = resource_string(ai::kStrCopyOf) + " " + SetName(copied_set_);
    const int index = CreateAddressSet(name);
    if (index < 0) return -1;
    const core::AddressSet& from = r->address_sets[size_t(copied_set_)];
    core::AddressSet& to = r->address_sets[size_t(index)];
    to.flags = from.flags;
    to.member_count = from.member_count;
    to.linked_online_set = from.linked_online_set;
    to.members = from.members;
    for (AddressRecord* m : to.members) {
        ++m->reference_count;
        if (to.flags & core::AddressSet::kActive) {
            ++m->use_counter;
            ++m->active_counter;
        }
    }
    FillAddressList();
    return index;
}

std::vector<std::string> AddressPageModel::OnlineWindowEntries() const {
    std::vector<std::string> out;
    if (!record() || Empty()) return out;
    out.push_back(resource_string(ai::kStrNoOnlineWindow));
    for (int i = 0; i < record()->online_set_count && i < core::kMaxOnlineSets; ++i)
        out.push_back(field(record()->online_sets[size_t(i)].name, sizeof record()->online_sets[0].name));
    return out;
}

int AddressPageModel::OnlineWindowSelection() const {
    const int set = CurrentSet();
    if (set < 0 || set >= SetCount()) return 0;
    const int link = record()->address_sets[size_t(set)].linked_online_set;
    return link >= 0 && link < record()->online_set_count ? link + 1 : 0;
}

void AddressPageModel::OnOnlineWindowChanged(int entry) {
    const int set = CurrentSet();
    if (set < 0 || set >= SetCount() || entry < 0) return;
    record()->address_sets[size_t(set)].linked_online_set = entry - 1;
}

// ---- tips --------------------------------------------------------------------

std::string AddressPageModel::AddressTip(int line) const {
    if (line < 0 || line >= int(lines_.size())) return {};
    const SignalLine& l = lines_[size_t(line)];
    const std::string address = field(l.record->address, sizeof l.record->address);
    const std::string symbol = field(l.record->symbol, sizeof l.record->symbol);
    std::string tip = address == symbol ? address + "\r\n" : address + " [" + symbol + "]\r\n";
    if (l.record->comment && *l.record->comment) tip += std::string(l.record->comment) + "\r\n";
    if (!l.computed && l.record->driver) tip += l.record->driver->name;
    return tip;
}

std::string AddressPageModel::SymbolTip(int row) const {
    if (row < 0 || row >= int(symbols_.size())) return {};
    const SymbolRow* r = symbols_[size_t(row)];
    std::string tip = field(r->address, sizeof r->address) + " [" + field(r->symbol, sizeof r->symbol) + "]";
    if (r->comment[0]) tip += " - " + field(r->comment, sizeof r->comment);
    return tip;
}

std::string AddressPageModel::CommentTip(int row, int text_width, int room) const {
    if (row < 0 || row >= int(symbols_.size()) || text_width <= room) return {};
    return field(symbols_[size_t(row)]->comment, sizeof SymbolRow::comment);
}

// ---- layout and help -----------------------------------------------------------

std::map<int, QRect> address_page_layout(int w, int h, int eh) {
    const int mx = w > 800 ? 20 : 12, my = w > 800 ? 10 : 7;
    const int bw = std::min(w / 11, 100), bw2 = w <= 1000 ? 100 : bw, rbw = bw2 + 20, bh = 28;
    const int l = 7 * w / 30, m = 10 * w / 16 + w / 100;
    const int label_h = 2 * my;
    std::map<int, QRect> r;
    // Left column: the sets, then the online window and the driver groups.
    r[ai::kSetsLabel] = QRect(mx, my, l - 2 * mx, label_h);
    r[ai::kSetList] = QRect(mx, my + label_h, l - 2 * mx, 2 * h / 5);
    int y = r[ai::kSetList].bottom() + 1 + my;
    r[ai::kNewSet] = QRect(mx, y, bw, bh);
    r[ai::kDeleteSet] = QRect(l - mx - bw, y, bw, bh);
    y += bh + my;
    const int inner = l - 4 * mx;  // from 2mx to mx inside the group's right edge
    // The combos reach nearly to the group's edge: a driver's name with its
    // connection ("SIMATIC S5 (Demo) - COM 1") shows whole.
    const int combo_w = l - 3 * mx - 6;
    r[ai::kSetGroup] = QRect(mx, y, l - 2 * mx, label_h + 3 * eh + 3 * my);
    r[ai::kSetActive] = QRect(2 * mx, y + label_h, inner, eh);
    r[ai::kOnlineLabel] = QRect(2 * mx, y + label_h + eh + my, inner, eh);
    r[ai::kOnlineCombo] = QRect(2 * mx, y + label_h + 2 * eh + my, combo_w, eh);
    y = r[ai::kSetGroup].bottom() + 1 + my;
    r[ai::kDriverGroup] = QRect(mx, y, l - 2 * mx, label_h + 2 * eh + bh + 3 * my);
    r[ai::kDriverLabel] = QRect(2 * mx, y + label_h, inner, eh);
    r[ai::kDriverCombo] = QRect(2 * mx, y + label_h + eh, combo_w, eh);
    r[ai::kReloadSymbols] = QRect(2 * mx, y + label_h + 2 * eh + my, std::min(inner, 2 * bw), bh);
    // Middle column: the symbol list over the three fields.
    const int list_h = h - 3 * eh - 10 * my;
    r[ai::kSymbolsLabel] = QRect(l, my, m - l - mx, label_h);
    r[ai::kSymbolList] = QRect(l, my + label_h, m - l - mx, list_h);
    const int edit_x = 2 * l - 2 * mx, edit_w = m - 2 * l + mx;
    const int label_w = std::max(0, edit_x - l - 4);
    y = r[ai::kSymbolList].bottom() + 1 + my;
    const int row_ids[3][2] = {{ai::kAddressLabel, ai::kAddressField},
                               {ai::kSymbolLabel, ai::kSymbolField},
                               {ai::kCommentLabel, ai::kCommentField}};
    for (int i = 0; i < 3; ++i) {
        r[row_ids[i][0]] = QRect(l, y + i * (eh + my), label_w, eh);
        r[row_ids[i][1]] = QRect(edit_x, y + i * (eh + my), i == 0 ? m - 2 * l + mx / 2 - bw2 : edit_w, eh);
    }
    r[ai::kAdd] = QRect(m - bw2 - mx, y, bw2, eh);
    // Right column: the address list over the signal buttons.
    r[ai::kSignalsLabel] = QRect(m, my, w - m - mx, label_h);
    r[ai::kAddressList] = QRect(m, my + label_h, w - m - mx, list_h);
    y = r[ai::kAddressList].bottom() + 1 + my;
    r[ai::kSignalGroup] = QRect(m, y, 3 * mx + 2 * rbw, 4 * my + 64);
    const int by = y + label_h, bx = m + mx;
    r[ai::kNextAddress] = QRect(bx, by, rbw, bh);
    r[ai::kReplace] = QRect(bx + rbw + mx, by, rbw, bh);
    r[ai::kFormula] = QRect(bx, by + bh + my, rbw, bh);
    r[ai::kDelete] = QRect(bx + rbw + mx, by + bh + my, rbw, bh);
    // A page smaller than the arithmetic expects squeezes controls to nothing.
    for (auto& [id, rect] : r) rect.setSize(rect.size().expandedTo(QSize(0, 0)));
    return r;
}

int set_list_column_width(int w) {
    const int mx = w > 800 ? 20 : 12;
    return 7 * w / 30 - 2 * mx - 5;
}

uint32_t address_page_help_id(int control) {
    static const std::pair<int, uint32_t> table[] = {
        {ai::kSetList, 0},          {ai::kSymbolList, 0x10034},  {ai::kAddressList, 0x10035},
        {ai::kNewSet, 0x10032},     {ai::kDeleteSet, 0x10031},   {ai::kSetActive, 0x10042},
        {ai::kOnlineLabel, 0x10041}, {ai::kOnlineCombo, 0x10041}, {ai::kDriverLabel, 0x10027},
        {ai::kDriverCombo, 0x10027}, {ai::kReloadSymbols, 0},     {ai::kAddressLabel, 0x10028},
        {ai::kAddressField, 0x10028}, {ai::kAdd, 0x10025},        {ai::kSymbolLabel, 0x10026},
        {ai::kSymbolField, 0x10026}, {ai::kCommentLabel, 0},      {ai::kCommentField, 0},
        {ai::kNextAddress, 0x10036}, {ai::kReplace, 0},           {ai::kFormula, 0},
        {ai::kDelete, 0x10030},
    };
    for (const auto& [id, topic] : table)
        if (id == control) return topic;
    return 0;
}

}  // namespace korvex::config_dialogs
