#include "analysis/import/text_import.h"

namespace korvex::analysis {

CTextImport::CTextImport() = default;

CTextImport::~CTextImport() { CloseFile(); }

int CTextImport::OpenFile(const std::string& path) {
    CloseFile();
    // Binary: the reader itself takes CR LF as one line end on every platform.
    path_ = path;
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return 0;
    reader_.attach(file_);
    return 1;
}

void CTextImport::CloseFile() {
    reader_.detach();
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

int CTextImport::ReadLine(std::string& line, uint8_t continue_reading) {
    const int got = reader_.read_line(line, continue_reading == 0);
    if (got) line_number_ = continue_reading == 0 ? 1 : line_number_ + 1;
    return got;
}

int CTextImport::SetColumnCount(int n) {
    if (n > 0) columns_.resize(size_t(n));
    if (columns_.empty()) return 0;
    for (ImportColumn& c : columns_) c = ImportColumn{};
    return 1;
}

void CTextImport::SetColumn(int index, uint8_t kind, int32_t driver_type_id, uint16_t value_format,
                            const std::string& text) {
    if (index < 0 || size_t(index) >= columns_.size()) return;
    ImportColumn& c = columns_[size_t(index)];
    c.kind = kind;
    if (kind != kColumnSignal) return;
    c.driver_type_id = driver_type_id;
    c.value_format = value_format;
    c.text = text;
}

int CTextImport::GetColumn(int index, uint8_t* kind, int32_t* driver_type_id, uint16_t* value_format,
                           std::string* text) const {
    if (index < 0 || size_t(index) >= columns_.size()) return 0;
    const ImportColumn& c = columns_[size_t(index)];
    if (kind) *kind = c.kind;
    if (c.kind != kColumnSignal) return 1;
    if (driver_type_id) *driver_type_id = c.driver_type_id;
    if (value_format) *value_format = c.value_format;
    if (text) *text = c.text;
    return 1;
}

void CTextImport::SetLayout(int column_count, char separator, bool heading) {
    column_count_ = column_count < 0 ? 0 : column_count;
    separator_ = separator;
    heading_ = heading ? 1 : 0;
}

}  // namespace korvex::analysis
