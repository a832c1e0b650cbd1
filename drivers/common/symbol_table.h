#pragma once
// Symbol tables of the drivers: one SymbolEntry per symbol of the PLC
// program, read from STEP 7 symbol lists (dBase III tables below a project's
// "ydbs" folder) or from ".SEQ" text files. The readers work on bytes and
// return plain rows; the driver copies them into the runtime block it hands
// to the host.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One row of a symbol table, as the host keeps it (402 bytes).
struct SymbolEntry {
    char operand[100];
    char symbol[150];
    char comment[150];
    uint16_t area_class;  // kSymbolArea*
};
static_assert(sizeof(SymbolEntry) == 402, "SymbolEntry is 402 bytes");

namespace drv {

enum SymbolAreaClass : uint16_t {
    kSymbolAreaInput = 0x0100,
    kSymbolAreaOutput = 0x0200,
    kSymbolAreaFlag = 0x0300,
    kSymbolAreaOther = 0x0400,  // data blocks and operands beginning with a digit
    kSymbolAreaTimer = 0x0500,
    kSymbolAreaCounter = 0x0600,
    kSymbolAreaPeriphery = 0x0700,  // S5
};

enum class SymbolFileError {
    kNone,
    kOpen,       // the file cannot be opened or read
    kNotDbase,   // no dBase III table
    kTruncated,  // records end early; the rows before are kept
    kNoFields,   // the table lacks the symbol fields
};

struct SymbolReadResult {
    std::vector<SymbolEntry> rows;
    SymbolFileError error = SymbolFileError::kNone;
    std::string message;  // English, for the log and the message box
};

// Rewrites an operand (without its bit suffix) in place, in a buffer of 100
// bytes: the driver flavour's address normaliser.
using OperandNormaliser = void (*)(char* text);
// Whether a row with this operand is kept.
using OperandFilter = bool (*)(const char* operand);

// The S7 driver keeps operands that begin with a digit or A C D E I M Q T Z.
bool s7_operand_accepted(const char* operand);
// Area class by the operand's first letter.
uint16_t symbol_area_class(const char* operand);

// ".SEQ" text: a row is "ignored TAB operand TAB symbol TAB comment" with a
// non-empty operand; other lines are skipped. The operand's bit suffix (from
// its last '.') is kept apart while it is normalised.
SymbolReadResult parse_seq_symbols(std::string_view text, OperandNormaliser normalise, OperandFilter accept);
SymbolReadResult read_seq_symbol_file(const std::string& path, OperandNormaliser normalise, OperandFilter accept);

// A STEP 7 symbol list ("symlist.dbf": fields _OPHIST, _SKZ, _COMMENT).
SymbolReadResult parse_step7_symbol_list(std::string_view bytes, OperandFilter accept);
SymbolReadResult read_step7_symbol_list(const std::string& path, OperandFilter accept);

// The symbol sets of a STEP 7 project ("ydbs/symlists.dbf": _UNAME, _DBPATH).
struct SymbolSet {
    uint32_t record;  // index in symlists.dbf
    std::string name;
    std::string db_path;  // folder below "ydbs"
};
std::vector<SymbolSet> parse_symbol_sets(std::string_view bytes, std::string* error = nullptr);
std::vector<SymbolSet> read_symbol_sets(const std::string& project_folder, std::string* error = nullptr);
// The path of a set's "symlist.dbf", found whatever the case of its folders.
std::string symbol_list_path(const std::string& project_folder, const SymbolSet& set);

// What the S7 settings dialog shows for a symbol-file path ('\' or '/').
std::string symbol_set_of_path(const std::string& path);
std::string project_of_path(const std::string& path);

// True for a path whose name ends in ".seq" (any case).
bool is_seq_path(const std::string& path);

}  // namespace drv
