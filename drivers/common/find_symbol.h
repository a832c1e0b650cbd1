#pragma once
// The symbol-file chooser's logic, without widgets: which symbol sets of a
// STEP 7 project or which ".SEQ" files a folder offers, and which file the
// user's choice names. CFindSymbol (find_symbol_dialog.h) shows it; tests
// drive it directly. The project's symbol sets are read by the symbol
// table module (common/symbol_table.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/symbol_table.h"

namespace drv {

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

    // "Symbole laden": the path the selected item names (a set's record is
    // read again, as the list may have changed); nothing without a selection
    // or when the set is gone.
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

}  // namespace drv
