#pragma once
// Computed signals: formula signals (an arithmetic expression over recorded
// signals, with a gain and an offset) and trigger-state signals (1 while a
// trigger's condition holds). Each carries a whole AddressRecord so the
// signal windows draw it like a recorded signal.
//
// A formula is kept compiled: the text without blanks, every operand name
// replaced by 0xFF and the uint16 index of its address record. The compiler
// checks the whole formula and reports the first fault with its position;
// the evaluator reads operand bytes only as an index, never as operators.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/project_config_record.h"

namespace korvex::core {

inline constexpr size_t kPseudoSignalRecordSize = 5336;  // one stored entry
inline constexpr size_t kPseudoImageOffset = 408;         // its AddressRecord image
inline constexpr size_t kAddressRecordImageSize = 4896;
inline constexpr size_t kPseudoNameSize = 200;
inline constexpr size_t kFormulaCompiledSize = 200;
inline constexpr uint8_t kFormulaOperandMark = 0xFF;
inline constexpr uint16_t kPseudoTypeFormula = 0x310;
inline constexpr uint16_t kPseudoTypeTriggerState = 0x302;
inline constexpr uint16_t kPseudoOptionsFormula = 15;
inline constexpr uint16_t kPseudoOptionsTriggerState = 10;
// Stands in for a zero divisor, and bounds an empty range.
inline constexpr double kFormulaTiny = 1.7e-300;

enum class FormulaErrorCode {
    kNone,
    kEmpty,
    kUnknownName,
    kUnbalancedBracket,
    kSyntax,
    kDivisionByZero,
    kTooLong,
};

struct FormulaError {
    FormulaErrorCode code = FormulaErrorCode::kNone;
    int position = -1;    // byte offset in the formula text
    std::string message;  // names the position as a 1-based character number
};

// Which value an operand gives: its current value, or its running maximum
// or minimum (for the display range).
enum class FormulaMode { kCurrent = 0, kHighest = 1, kLowest = 2 };

// Display name of a signal by the "AddressDisplay" rule: 1 the symbol,
// 2 the comment when not empty, otherwise the address text.
const char* formula_display_name(const AddressRecord& record, int display_mode);

// Whether a record can be an operand of formulas: used, option bit 1 set
// and bit 3 clear.
bool formula_operand_candidate(const AddressRecord& record);

// Operand at the start of `text`: "(name)" or a bare name, the longest
// display name of the formula operands that fits (a name in brackets must
// be followed by ')'; a bare name must not start with a digit, '.', an
// operator or a bracket). Record index, consumed set; -1 when none matches.
int formula_parse_operand(const ProjectConfigRecord& record, int display_mode, const char* text,
                          int* consumed);

// Compiles `text` into `out`. Length (1..200), or -1 with `error` filled and
// `out` untouched: unknown names, brackets, syntax, a constant zero divisor,
// a compiled form longer than 200 bytes, an empty formula.
int formula_compile(uint8_t (&out)[kFormulaCompiledSize], const char* text, const ProjectConfigRecord& record,
                    int display_mode, FormulaError* error);

// True when `compiled` is a well-formed expression of at most 200 bytes
// whose operands index the address array.
bool formula_check(const uint8_t* compiled, size_t length);

// Evaluates a compiled formula over the record's signals. False (value 0)
// for a malformed expression. A zero divisor divides by kFormulaTiny.
bool formula_evaluate(const uint8_t* compiled, size_t length, const ProjectConfigRecord& record, FormulaMode mode,
                      double* value);

// The formula as text: operators with a blank each side, operands as
// "(display name)", "(?)" for an index outside the address array. Where a
// bracket's text would read back as another operand ("(10)" around a
// constant when a signal is named "10"), blanks follow the bracket: "( 10)".
std::string formula_to_text(const uint8_t* compiled, size_t length, const ProjectConfigRecord* record,
                            int display_mode);

// One computed signal. Stored as a 5336-byte entry by CPseudoSignalTable.
struct PseudoSignalRecord {
    char name[kPseudoNameSize];
    uint8_t compiled[kFormulaCompiledSize];
    uint16_t compiled_length;
    int32_t trigger_index;  // -1 formula, else the trigger whose state it shows
    // Type word, option word, gain (factor), offset, fixed range, positions,
    // colours and rows: the signal windows use it as a recorded signal's.
    AddressRecord record;
    double computed_maximum;
    double computed_minimum;
    // The entry's stored bytes as last read; bytes that no field above maps
    // are written back unchanged.
    std::array<uint8_t, kPseudoSignalRecordSize> image;
};

class CPseudoSignalTable;

// The table copied in memory while an edit may still be cancelled: driver
// pointers stay (the stored form drops them), each entry has its own comment.
class PseudoSignalSnapshot {
public:
    PseudoSignalSnapshot() = default;
    ~PseudoSignalSnapshot();
    PseudoSignalSnapshot(PseudoSignalSnapshot&&) noexcept = default;
    PseudoSignalSnapshot& operator=(PseudoSignalSnapshot&&) = delete;
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    friend class CPseudoSignalTable;
    struct Saved {
        const PseudoSignalRecord* address;  // identity only, never read
        std::unique_ptr<PseudoSignalRecord> entry;
    };
    std::vector<Saved> entries_;
};

class CPseudoSignalTable {
public:
    // `live`: the record whose signals are the operands and whose selected
    // driver computed signals take.
    explicit CPseudoSignalTable(ProjectConfigRecord* live = nullptr);
    ~CPseudoSignalTable();
    CPseudoSignalTable(const CPseudoSignalTable&) = delete;
    CPseudoSignalTable& operator=(const CPseudoSignalTable&) = delete;

    void SetRecord(ProjectConfigRecord* live) { live_ = live; }
    int Count() const { return static_cast<int>(entries_.size()); }
    const PseudoSignalRecord* Entry(int n) const;

    // Appends an entry; its index, or -1 (length outside 0..200, or a
    // formula signal whose expression is malformed or empty).
    int Add(const char* name, const uint8_t* compiled, int length, int trigger_index);
    // Name, text and expression of entry n; 0, or -1 with n unchanged.
    int Update(int n, const char* name, const uint8_t* compiled, int length);
    // Compiles `text` first; on an error the table is unchanged.
    int AddFormula(const char* name, const char* text, FormulaError* error);
    int UpdateFormula(int n, const char* name, const char* text, FormulaError* error);
    void Remove(int n);
    void RemoveAll();

    PseudoSignalSnapshot TakeSnapshot() const;
    // What the configuration holds of every entry (name, expression,
    // trigger, the record's configured part), as bytes to compare; the
    // values computed while recording are left out.
    std::vector<uint8_t> ConfiguredImage() const;
    // Back to the snapshot, in its order: entries that still exist keep
    // their addresses (windows and channel groups point at them) and take
    // the saved contents; removed ones come back, newer ones go. The caller
    // holds the values lock.
    void RestoreSnapshot(const PseudoSignalSnapshot& snapshot);

    // Chunk reader: whole 5336-byte entries. 0, or -1 with the table
    // unchanged when the length is not a multiple of an entry or an entry's
    // expression length exceeds its field.
    int ReplaceAll(const uint8_t* buffer, size_t length);
    // Chunk writer: all entries back to back; null buffer -> length only.
    size_t Serialize(uint8_t* buffer) const;

    AddressRecord* GetTypeFlags(int n);
    void SetWindowRow(int n, int index, int16_t value);
    int GetFormula(int n, uint8_t* out) const;  // length, -1 for no entry n
    int FindByName(const AddressRecord& record) const;
    int IsInWindow(int n, int w) const;

    double GetValue(int n) const;
    double GetMaxValue(int n) const;
    double GetMinValue(int n) const;
    void PrepareRange(int n);

    // Operand names are those of the configuration being edited: the
    // store's working copy while an edit of the table's record is under
    // way, otherwise the table's record.
    std::string FormulaToText(const uint8_t* compiled, int length) const;
    // Every formula signal's text (its record's symbol) made again from its
    // expression, as after a commit made other records the operands.
    void RefreshTexts();

private:
    PseudoSignalRecord* at(int n) const;
    const ProjectConfigRecord* operand_record() const;
    void set_text(PseudoSignalRecord& e) const;
    void set_expression(PseudoSignalRecord& e, const char* name, const uint8_t* compiled, int length) const;
    bool acceptable(const uint8_t* compiled, int length, int trigger_index) const;
    int compile(const char* text, uint8_t (&out)[kFormulaCompiledSize], FormulaError* error) const;

    ProjectConfigRecord* live_;
    std::vector<std::unique_ptr<PseudoSignalRecord>> entries_;
    // Records past the entries of the last load, kept for the next one
    // (see ReplaceAll).
    std::vector<std::unique_ptr<PseudoSignalRecord>> spare_;
};

// Stored form of one entry (explicit little-endian layout).
void encode_pseudo_signal(const PseudoSignalRecord& entry, uint8_t out[kPseudoSignalRecordSize]);
void decode_pseudo_signal(const uint8_t in[kPseudoSignalRecordSize], PseudoSignalRecord& entry);

}  // namespace korvex::core
