#include "analysis/import/import_columns.h"

#include <algorithm>
#include <cstring>

#include "analysis/export/text_export.h"
#include "analysis/import/loaded_drivers.h"
#include "core/config/project_config.h"
#include "core/shared_helpers.h"

namespace korvex::analysis {

namespace {

struct SeparatorButton {
    int id;
    char separator;
};
constexpr SeparatorButton kSeparators[] = {
    {kIdcSeparatorSemicolon, ';'}, {kIdcSeparatorComma, ','}, {kIdcSeparatorTab, '\t'}, {kIdcSeparatorBlank, ' '}};

struct KindButton {
    int id;
    uint8_t kind;
};
constexpr KindButton kKinds[] = {{kIdcKindRelativeTime, kColumnRelativeTime},
                                {kIdcKindAbsoluteTime, kColumnAbsoluteTime},
                                {kIdcKindDate, kColumnDate},
                                {kIdcKindSignal, kColumnSignal},
                                {kIdcKindIgnored, kColumnIgnored}};

int radio_of_separator(char separator) {
    for (const SeparatorButton& s : kSeparators)
        if (s.separator == separator) return s.id;
    return kIdcSeparatorSemicolon;
}

// The project's selected driver while it is loaded, else the first loaded one.
SoftDriverSlot* dialog_driver(const LoadedDrivers& drivers) {
    SoftDriverSlot* selected = nullptr;
    if (core::g_project_config && core::g_project_config->valid())
        selected = core::g_project_config->live()->selected_driver;
    for (SoftDriverSlot* d : drivers)
        if (d && d == selected) return d;
    return drivers.count > 0 ? drivers.slots[0] : nullptr;
}

}  // namespace

ImportDialogModel::ImportDialogModel(CTextImport* engine, Measure measure)
    : engine_(engine), measure_(std::move(measure)) {}

char ImportDialogModel::Separator() const {
    for (const SeparatorButton& s : kSeparators)
        if (s.id == separator_radio_) return s.separator;
    return ';';
}

int ImportDialogModel::Init(int page_rows) {
    {
        const LoadedDrivers drivers;
        driver_ = dialog_driver(drivers);
    }
    if (!driver_) return 0;
    page_rows_ = std::max(page_rows, 0);
    // A file that cannot be opened shows an empty list; the import reports it.
    engine_->OpenFile(path_);
    std::string first;
    if (engine_->ReadLine(first, 0)) separator_radio_ = radio_of_separator(guess_separator(first));
    FillList(true);
    FillFormatCombo();
    ShowColumn(0);
    return 1;
}

void ImportDialogModel::FillList(bool rebuild) {
    const int n_old = ColumnCount();
    const char separator = Separator();
    rows_.clear();
    if (rebuild) headings_.clear();

    std::string first;
    const int k = engine_->ReadLine(first, 0) ? CTextImport::CountFields(first, separator) : 0;
    std::vector<int> width(size_t(k), 0);
    if (rebuild) {
        std::vector<std::string_view> names;
        split_fields(first, separator, names);
        for (int i = 0; i < k; ++i) {
            headings_.emplace_back(names[size_t(i)]);
            width[size_t(i)] = std::max(width[size_t(i)], measure_(headings_.back()));
        }
    }
    headings_.resize(size_t(k));

    std::string heading_line;
    std::string line;
    int got;
    if (heading_) {
        heading_line = first;
        got = k > 0 ? NextRowLine(line) : 0;
    } else {
        got = engine_->ReadLine(line, 0);
    }
    std::vector<std::string_view> fields;
    while (got && int(rows_.size()) < page_rows_) {
        // A short line repeats its first fields, as the import reads it.
        split_fields(line, separator, fields);
        std::vector<std::string>& row = rows_.emplace_back();
        for (int i = 0; i < k; ++i) {
            row.emplace_back(fields[size_t(i) % fields.size()]);
            width[size_t(i)] = std::max(width[size_t(i)], measure_(row.back()));
        }
        got = NextRowLine(line);
    }
    widths_.assign(size_t(k), 0);
    for (int i = 0; i < k; ++i) widths_[size_t(i)] = width[size_t(i)] + kImportColumnPadding;
    ++list_version_;

    HighlightColumn(current_);
    if (k != n_old) {
        AnalyseColumns(heading_line);
        // The guess replaced the chosen column's kind: show the new one.
        ShowColumn(current_);
    }
}

int ImportDialogModel::NextRowLine(std::string& line) {
    // A line longer than a piece is one row: the rest of it is no row of its own.
    while (engine_->Reader().last_cut())
        if (!engine_->ReadLine(line, 1)) return 0;
    return engine_->ReadLine(line, 1);
}

void ImportDialogModel::AnalyseColumns(const std::string& heading_line) {
    const int n = ColumnCount();
    const char separator = Separator();
    engine_->SetColumnCount(n);

    // A second line too short for n fields may be a blank or a stub: look
    // at the third and the fourth.
    const size_t enough = n > 0 ? size_t(2 * n - 1) : 0;
    std::string sample;
    engine_->ReadLine(sample, 0);
    engine_->ReadLine(sample, 1);
    // Characters, not bytes: a heading in another script is no longer a line.
    for (int more = 0; more < 2 && core::utf8_length(sample) < enough; ++more) engine_->ReadLine(sample, 1);

    // A table this program exported ends with its trigger and error
    // columns: they are no signals of the recording.
    const bool exported = n >= 3 && !heading_line.empty() &&
                          heading_kind(CTextImport::GetField(heading_line, separator, 0)) == kColumnRelativeTime &&
                          CTextImport::GetField(heading_line, separator, n - 2) == kExportTriggerHeading &&
                          CTextImport::GetField(heading_line, separator, n - 1) == kExportErrorHeading;
    const int32_t type_id = driver_ ? driver_->type_id : 0;
    for (int i = 0; i < n; ++i) {
        if (exported && i >= n - 2) {
            engine_->SetColumn(i, kColumnIgnored, 0, 0, std::string());
            continue;
        }
        const std::string field = CTextImport::GetField(sample, separator, i);
        uint8_t kind = CTextImport::ClassifyField(field);
        std::string text;
        if (!heading_line.empty()) {
            std::string name = CTextImport::GetField(heading_line, separator, i);
            const int named = heading_kind(name);
            if (named >= 0)
                kind = uint8_t(named);
            else
                text = std::move(name);
        }
        uint16_t format =
            kind == kColumnSignal ? uint16_t(CTextImport::DefaultFormatOfAddress(driver_, text) & 0xFF) : 0;
        // Values with a fraction would lose it in an integer format.
        if (kind == kColumnSignal && format != kFormatIdBool && has_fraction(field)) format = kFormatIdReal;
        engine_->SetColumn(i, kind, type_id, format, text);
    }
}

void ImportDialogModel::ShowColumn(int column) {
    uint8_t kind = kColumnSignal;
    int32_t type_id = 0;
    uint16_t format = 0;
    std::string text;
    if (!engine_->GetColumn(column, &kind, &type_id, &format, &text)) return;
    kind_radio_ = kIdcKindSignal;
    for (const KindButton& k : kKinds)
        if (k.kind == kind) kind_radio_ = k.id;
    signal_enabled_ = kind == kColumnSignal || kind > kColumnIgnored;
    if (kind != kColumnSignal) return;
    for (size_t i = 0; i < formats_.size(); ++i) {
        if (formats_[i].data == format) {
            format_index_ = int(i);
            break;
        }
    }
    address_ = text;
}

bool ImportDialogModel::HighlightColumn(int column) {
    const int n = ColumnCount();
    if (n == 0) return false;
    column = std::clamp(column, 0, n - 1);
    if (column == current_) return false;
    current_ = column;
    ShowColumn(column);
    return true;
}

void ImportDialogModel::FillFormatCombo() {
    formats_.clear();
    for (const AdrFormatEntry& e : available_formats(driver_))
        formats_.push_back({std::string(e.name, strnlen(e.name, sizeof e.name)), uint8_t(e.id & 0xFF)});
    format_index_ = formats_.empty() ? -1 : 0;
}

void ImportDialogModel::OnSeparator(int radio_id) {
    for (const SeparatorButton& s : kSeparators)
        if (s.id == radio_id) separator_radio_ = radio_id;
    FillList(true);
}

void ImportDialogModel::OnHeadingCheck(bool heading) {
    heading_ = heading;
    FillList(false);
}

void ImportDialogModel::OnKind(int radio_id, const std::string& caption) {
    for (const KindButton& k : kKinds) {
        if (k.id != radio_id || k.kind == kColumnSignal) continue;
        set_heading(current_, caption);
        engine_->SetColumn(current_, k.kind, 0, 0, std::string());
        kind_radio_ = radio_id;
        signal_enabled_ = false;
    }
}

void ImportDialogModel::OnSignal() {
    kind_radio_ = kIdcKindSignal;
    signal_enabled_ = true;
    set_heading(current_, address_);
    engine_->SetColumn(current_, kColumnSignal, driver_ ? driver_->type_id : 0, selected_format(), address_);
}

void ImportDialogModel::OnSelchangeFormat(int index) {
    if (index >= 0 && size_t(index) < formats_.size()) format_index_ = index;
    engine_->SetColumn(current_, kColumnSignal, driver_ ? driver_->type_id : 0, selected_format(), address_);
}

void ImportDialogModel::OnKillfocusAddress() {
    set_heading(current_, address_);
    engine_->SetColumn(current_, kColumnSignal, driver_ ? driver_->type_id : 0, selected_format(), address_);
}

unsigned ImportDialogModel::OnOk() {
    const int n = ColumnCount();
    // A file without a line has no column to choose: the import says that
    // it is empty (or cannot be read).
    if (n == 0) {
        engine_->SetLayout(0, Separator(), heading_);
        engine_->CloseFile();
        return 0;
    }
    // Nor has a file of nothing but a heading and blank lines: no column
    // matters, the import says what the file lacks.
    if (!engine_->HasDataLine(heading_)) {
        engine_->SetLayout(n, Separator(), heading_);
        engine_->CloseFile();
        return 0;
    }
    bool timed = false;
    for (int i = 0; i < n && !timed; ++i) {
        uint8_t kind = kColumnIgnored;
        engine_->GetColumn(i, &kind, nullptr, nullptr, nullptr);
        timed = kind == kColumnRelativeTime || kind == kColumnAbsoluteTime;
    }
    if (!timed) return kMsgImportNoTimeColumn;
    engine_->SetLayout(n, Separator(), heading_);
    engine_->CloseFile();
    return 0;
}

void ImportDialogModel::OnCancel() { engine_->CloseFile(); }

bool ImportDialogModel::PointerNearList(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top - kImportListFocusMargin && y < bottom;
}

void ImportDialogModel::set_heading(int column, const std::string& text) {
    if (column < 0 || column >= ColumnCount()) return;
    headings_[size_t(column)] = text;
    // A caption wider than the column's texts is not cut off.
    widths_[size_t(column)] = std::max(widths_[size_t(column)], measure_(text) + kImportColumnPadding);
}

uint8_t ImportDialogModel::selected_format() const {
    return format_index_ >= 0 && size_t(format_index_) < formats_.size() ? formats_[size_t(format_index_)].data : 0;
}

}  // namespace korvex::analysis
