#pragma once
// The symbol-file chooser's logic, without widgets: which symbol sets of a
// STEP 7 project or which ".SEQ" files a folder offers, and which file the
// user's choice names. CFindSymbol (find_symbol_dialog.h) shows it; tests
// drive it directly. Also the dBase III table reader of STEP 7 symbol
// lists, and the texts the settings dialogs show for a chosen path.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <platform/file.h>

#include "common/symbol_table.h"

namespace drv {

// A dBase III table: 32-byte header (uint32 record count at 4, uint16
// header length at 8, uint16 record length at 10), 32-byte field
// descriptors (name in 11 bytes, uint16 length at 16), then the records,
// each led by its deletion flag ('*' deleted). Every length and offset is
// checked against the file: a damaged table opens with fewer records or
// not at all, never reads outside the file.
class DbaseTable {
public:
    bool open(const std::string& path);
    void close();
    bool is_open() const { return file_.is_open(); }

    uint32_t record_count() const { return records_; }
    // Position of a field by name (counting the deletion flag as 0), -1 if none.
    int field_index(const char* name) const;
    // Reads record i; false past the end or when the file is cut short.
    bool read_record(uint32_t i);
    bool deleted() const { return !record_.empty() && record_[0] == '*'; }
    // The field of the record last read, cut at its length, trailing blanks
    // removed; empty for an unknown field.
    std::string field(int index) const;
    std::string field(const char* name) const { return field(field_index(name)); }

private:
    struct Field {
        std::string name;
        uint32_t position;
        uint32_t length;
    };
    platform::File file_;
    std::vector<Field> fields_;
    uint32_t records_ = 0;
    uint32_t header_length_ = 0;
    uint32_t record_length_ = 0;
    std::string record_;
};

class FindSymbolLogic {
public:
    enum Kind { kStep7 = 0, kSeq = 1 };
    struct Item {
        std::string text;
        int data;  // record index of a symbol set; -1 for a file
    };

    // The kind starts as ".SEQ" when the initial file ends in ".seq".
    explicit FindSymbolLogic(const std::string& initial_file = {});

    // The folder the chooser opens: the initial file's folder, for a STEP 7
    // list ("<project>/ydbs/<set>/symlist.dbf") the project's "ydbs" folder's
    // parent two levels above it.
    std::string start_folder() const;

    Kind kind() const { return kind_; }
    // The file type chosen (0 "S7-Symbole", 1 "Symboldatei (*.SEQ)"); lists again.
    void set_type(int index);
    // Lists what the folder offers of the current kind; the first item is selected.
    void change_folder(const std::string& folder);

    const std::string& folder() const { return folder_; }
    const std::vector<Item>& items() const { return items_; }
    bool load_enabled() const { return !items_.empty(); }
    int selected() const { return selected_; }
    void select(int index) { selected_ = (index >= 0 && index < static_cast<int>(items_.size())) ? index : -1; }

    // "Symbole laden": the path the selected item names; nothing without a
    // selection (or when the symbol-set list changed under the chooser).
    std::optional<std::string> choose();
    const std::string& chosen_path() const { return chosen_; }

private:
    Kind kind_ = kStep7;
    std::string initial_;
    std::string folder_;
    std::vector<Item> items_;
    int selected_ = -1;
    std::string chosen_;
};

// The STEP 7 file names, found in whatever case they are stored.
inline constexpr const char* kSymbolSetsFile = "symlists.dbf";
inline constexpr const char* kSymbolListFile = "symlist.dbf";

}  // namespace drv
