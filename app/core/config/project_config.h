#pragma once
// The configuration store: owns the live project configuration for the life
// of the process and, during an edit, a working copy that the configuration
// pages change while acquisition, consumer, triggers and windows go on
// reading the live record. EndEdit commits the copy under the values lock.
// A configuration-stable event tells the settings commands that no commit is
// still being applied by the packet consumer.
//
// Only the GUI thread edits; SetAddressSetActive also runs on the consumer
// thread when a trigger fires and touches only flags and counters.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config/project_config_record.h"
#include "korvex/abi.h"
#include "platform/sync.h"

namespace platform {
class Registry;
}

namespace korvex::core {

// Results of the signal operations.
inline constexpr int kSignalAdded = 1;
inline constexpr int kErrTooManySignals = -101;
inline constexpr int kErrAddressInvalid = -103;
inline constexpr int kErrAlreadyInSet = -106;
inline constexpr int kErrDriverFull = -107;
inline constexpr int kErrNoTrigger = -306;
inline constexpr int kErrTriggerRows = -307;

// Messages the store shows.
inline constexpr unsigned kMsgDriverCannotTakeMore = 0x4020010B;
inline constexpr unsigned kMsgDriverCapacityWarning = 0x810107;
inline constexpr unsigned kMsgNoTriggerForCycleMode = 0x2010010C;
inline constexpr unsigned kMsgTriggerRowsIgnored = 0x810108;

// One entry of the driver change table, per loaded driver by ordinal.
struct DriverChange {
    int32_t changed;
    int32_t signal_count;
};

// What GetSignalConditions reports of one record's cells of the current
// trigger, used cells packed in row order.
struct SignalConditions {
    int16_t trigger;
    char operators[kTriggerRows];
    int32_t compare_values[kTriggerRows];
    int32_t tolerances[kTriggerRows];
    int16_t rows[kTriggerRows];  // -1 after the last used one
};

// A relation between signals, kept with the project: two texts and three
// address-record references (null for none) with a byte each. The store only
// resets and holds them; the stored configuration saves and loads them.
struct RelationRecord {
    char second_text[150];
    char first_text[150];
    AddressRecord* records[3];
    uint8_t bytes[3];
};

// Neighbours the store reaches; each may be left empty.
struct ProjectConfigHooks {
    // Key of the active signal-file slot; -1 (none) when empty.
    std::function<int()> active_slot_key;
    // Marks the active signal-file slot modified after a commit changed
    // something.
    std::function<void()> mark_modified;
    // The driver's answer whether it takes its addresses: 0 fits, -1 too
    // many, 1 a warning. Empty: addr_count_query over the driver's active
    // addresses in the edited record.
    std::function<int(SoftDriverSlot* driver)> address_capacity;
    // Removes every computed signal (done by a reset).
    std::function<void()> clear_computed_signals;
    // The computed signals' configuration as comparable bytes: a commit that
    // changed it (a trigger's state added to a set) is a change of the
    // configuration's owner too.
    std::function<std::vector<uint8_t>()> computed_signals_image;
    // Names the computed signals' operands after the records a commit just
    // made live (called under the values lock).
    std::function<void()> refresh_computed_texts;
    // Where a reset reloads the remote-access settings; null: the user's store.
    platform::Registry* registry = nullptr;
};

class CProjectConfig {
public:
    CProjectConfig();
    virtual ~CProjectConfig();
    CProjectConfig(const CProjectConfig&) = delete;
    CProjectConfig& operator=(const CProjectConfig&) = delete;

    // False when construction could not allocate the record.
    bool valid() const { return record_ != nullptr; }
    ProjectConfigRecord* live() { return record_.get(); }
    ProjectConfigRecord* working() { return edit_.get(); }
    // The working copy during an edit, else the live record.
    ProjectConfigRecord* edited() { return edit_ ? edit_.get() : record_.get(); }

    ProjectConfigHooks& hooks() { return hooks_; }

    // Back to an empty project. `drivers` also resets the loaded drivers'
    // counters, loads their missing symbol tables and reloads the
    // remote-access settings; `full` also resets the online sets.
    void Reset(bool drivers, bool full);
    void FreeHeapParts();

    // ---- edit transaction ----
    void SetStable() { stable_.set(); }
    void ResetStable() { stable_.reset(); }
    void WaitStable() { stable_.wait(); }
    bool IsStable() { return stable_.is_set(); }
    int BeginEdit();
    // Commit (true) or drop (false) the working copy; 1. Nothing without a
    // working copy.
    int EndEdit(bool commit);
    // Whether the last commit changed anything.
    bool LastCommitChanged() const { return last_commit_changed_; }

    // Driver change table of an edit: one entry per loaded driver by its
    // ordinal; null when none is installed. Not owned.
    void SetDriverChangeTable(DriverChange* table, int count) {
        change_table_ = table;
        change_count_ = table ? count : 0;
    }

    // ---- signal operations (on the edited record) ----
    int AddSignal(AddressRecord* record, int argument, bool keep_texts);
    int InsertSignal(AddressRecord* record, bool take_texts);
    int RemoveSignal(AddressRecord* record);
    int RemoveSignalWithParts(AddressRecord* record);
    // Removes every signal of `driver` from every address set of the edited
    // record (RemoveSignal acts on the current set only), so that no record
    // names the driver when it is unloaded. Returns the records freed.
    int RemoveDriverSignals(const SoftDriverSlot* driver);
    int MoveSignalToDriver(AddressRecord* record, SoftDriverSlot* old_driver, SoftDriverSlot* new_driver);
    void PlaceInOnlineSet(AddressRecord* record, int position, int set);
    void RemovePosition(int old_position, int set);
    int FindSignal(const AddressRecord* record);
    int FindInCurrentAddressSet(const char* address, const char* driver_name);
    static int LookupSymbolOfAddress(char* out, const char* address, const SoftDriverSlot* driver);
    static int LookupCommentOfAddress(char* out, const char* address, const SoftDriverSlot* driver);
    static int LookupAddressOfSymbol(const char* symbol, char* out, const SoftDriverSlot* driver);
    void DeleteOnlineSet(int index);
    void DeleteTrigger(int index);
    void DeleteAddressSet();
    void DeleteAddressSetWithSignals(int set);
    void SetAddressSetActive(int set, bool on);
    SignalConditions GetSignalConditions(const AddressRecord* record);
    int ValidateTriggers();
    int CountMaskedEqualConditions(const AddressRecord* record_or_null);
    // (found, index): (0, 50) when no live online set shows the slot.
    std::pair<int, int> FindOnlineSetOfSlot(int key);
    static uint32_t TypeMaximum(const AddressRecord* record) { return address_type_maximum(record->type); }

    // Online-set index map of the current edit: working-copy set i came
    // from, and is committed to, live set OnlineSetMap(i); -1 unmapped.
    int32_t OnlineSetMap(int i) const { return online_map_[i]; }
    int32_t highest_loaded_online_set = 0;

    // Relation records and their common text; a reset empties them.
    std::string relation_text;
    std::vector<RelationRecord> relations;

private:
    void mark_driver_changed(const SoftDriverSlot* driver, int signal_delta);
    void remove_member(ProjectConfigRecord& r, AddressSet& set, std::vector<AddressRecord*>::iterator member);
    int query_capacity(SoftDriverSlot* driver);
    void build_online_map();
    bool commit_copy(ProjectConfigRecord& live, ProjectConfigRecord& copy);
    bool commit_records(ProjectConfigRecord& live, ProjectConfigRecord& copy);
    bool commit_address_sets(ProjectConfigRecord& live, ProjectConfigRecord& copy);
    void fill_from_table(AddressRecord& record, SoftDriverSlot* driver, const char* kept_symbol,
                         const char* kept_comment, bool use_kept);
    void reload_remote_access();

    std::unique_ptr<ProjectConfigRecord> record_;
    std::unique_ptr<ProjectConfigRecord> edit_;
    // Orders SetAddressSetActive (consumer thread, trigger fired) against
    // the creation, commit and release of the working copy. A leaf lock:
    // nothing is waited for while it is held, so it fits in anywhere after
    // the values lock.
    platform::CriticalSection edit_lock_;
    platform::Event stable_{true, true};
    DriverChange* change_table_ = nullptr;
    int change_count_ = 0;
    int32_t online_map_[kMaxOnlineSets];
    bool last_commit_changed_ = false;
    // The computed signals as the edit began.
    std::vector<uint8_t> computed_before_edit_;
    ProjectConfigHooks hooks_;
};

// Used records of `record` that name `driver`.
int driver_signal_count(ProjectConfigRecord& record, const SoftDriverSlot* driver);

// The one store, created before start-up and deleted by the acquisition
// system's shutdown.
extern CProjectConfig* g_project_config;

// The record's address as its driver's check makes it anew, worked on a
// copy: for a bit, the part of the byte the check turned it into. The
// check's result (bit number + 1 for a bit, 0 another address); negative
// when the driver refuses it or has no check.
int address_check_again(const AddressRecord& record, AddressRecord& out);

// Duplicate positions of the online sets (after reading a stored
// configuration): every duplicate moves, in record order, to the lowest free
// position 1..member count.
void repair_online_set_positions(AddressRecord* records, int count);

// The rows of a set are stacked: a row placed below the lowest row bottom
// `lowest` spans these pixels, by the row heights of the settings.
struct MemberRowSpan {
    int top, bottom;
};
MemberRowSpan next_row_span(int lowest, bool bit);

// The user's remote-access settings: "RemoteAccess" (76 bytes; its pointer
// fields stored as 0) and the modem record "RemoteAccessModem". Reading
// gives false and leaves `ra` as it was when the stored value is missing or
// not 76 bytes; the run-time driver slot is cleared.
bool read_remote_access(platform::Registry& reg, RemoteAccessSettings& ra);
void write_remote_access(platform::Registry& reg, const RemoteAccessSettings& ra);

}  // namespace korvex::core
