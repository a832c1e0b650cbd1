#pragma once
// The whole configuration of a project in one record of fixed capacities:
// address records, address sets, triggers, online sets and the triggers'
// run-time state. Stored forms are written by explicit encoders; this is the
// in-memory record only.
//
// Heap parts and copies. Everything that hangs off the record is held by
// value (std::string, std::vector) except what lives inside AddressRecord,
// which crosses into the driver plug-ins and so holds its comment as a raw
// pointer from the record allocator below. Copying a ProjectConfigRecord
// (as the edit transaction does for its working copy) is always a deep copy:
//   - every comment is duplicated, so each record frees only its own;
//   - address-set member arrays are rebased into the copy's address array;
//   - trigger lists, notification texts, markers and measurements are copied;
//   - the runtime triggers are not copied (their condition trees belong to
//     the trigger engine working on the live record); the copy's are empty;
//   - non-owning pointers (driver slots, window handles, signal rows) are
//     copied as they are.
// A single AddressRecord moved between records must go through
// address_record_assign(), never a plain assignment, which would share the
// comment.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "korvex/address_record.h"

struct SignalRow;         // display row, built and owned by the main frame
struct ConditionNode;     // a trigger's condition tree, owned by the trigger engine

namespace korvex::core {

inline constexpr int kMaxSignals = 1000;
inline constexpr int kMaxAddressSets = 15;
inline constexpr int kMaxTriggers = 15;
inline constexpr int kMaxOnlineSets = 50;
inline constexpr int kMaxRuntimeTriggers = 15;
inline constexpr int kTriggerRows = kAddressRecordTriggerRows;

inline constexpr int64_t kDefaultTriggerWindow = 300000;      // 30 s in 0.1 ms
inline constexpr int64_t kMaxPostTriggerTime = 432000000;     // 12 h
inline constexpr int64_t kMaxPreTriggerTime = 36000000;       // 1 h
inline constexpr float kDefaultTimeScale = 0.005f;             // pixels per 0.1 ms
inline constexpr const char* kDefaultOnlineSetName = "Default Onlineset";

static_assert(kMaxOnlineSets == kAddressRecordOnlineSets && kMaxTriggers == kAddressRecordTriggers);

// ---- Record allocator for the heap parts inside AddressRecord -------------

// Defaults to malloc/free; the runtime's allocator can be set at start-up,
// before any record holds a comment (a comment must be freed by the
// allocator that made it).
struct RecordAllocator {
    void* (*allocate)(size_t size);
    void (*release)(void* block);
};
void set_record_allocator(const RecordAllocator& allocator);
const RecordAllocator& record_allocator();

// Comment of an address record: null or an allocator text.
void address_set_comment(AddressRecord& record, const char* text);  // null or "" clears
void address_free_comment(AddressRecord& record);

// dst = src with its own copy of src's comment (dst's old comment freed).
void address_record_assign(AddressRecord& dst, const AddressRecord& src);

// The part of a record its configuration owns: a copy without the flags,
// the comment and the acquisition fields (the consumer's and the heap's).
// Records configured alike give equal bytes.
AddressRecord address_configured_part(const AddressRecord& record);

// Raw maximum of a new record by its type word: & 0xF0FE gives 4 -> 255,
// 8 -> 65535, 16 -> 0xFFFFFFFF, anything else 1.
uint32_t address_type_maximum(uint16_t type);

// Defaults of a newly added address: factor 1.0, offset 0, mask 0xFFFFFFFF,
// raw range 0 .. address_type_maximum, empty unit, the driver's default
// format, all 225 trigger cells unused, counters, flags, positions, rows,
// per-set values and bit display cleared, colours black when
// `black_default_colour` (the "DefaultSignalColor" setting is 1) or else by
// the type family. Address, symbol, type, driver and comment are kept.
void address_record_set_new_defaults(AddressRecord& record, uint16_t value_format, bool black_default_colour);

// ---- Parts of the record ---------------------------------------------------

// Named group of signals switched on and off together.
struct AddressSet {
    char name[50];
    uint8_t flags;            // bit 0: active (its signals are recorded)
    int32_t member_count;     // -1 after a reset: the set has no members
    int32_t linked_online_set;  // where signals added to this set are placed; < 0 none
    // Pointers into the holding record's address array, sorted by driver
    // order then by the driver's adr_compare; size == max(member_count, 0).
    std::vector<AddressRecord*> members;

    static constexpr uint8_t kActive = 0x01;
};

// Action bits of a trigger (detailed by the trigger actions).
inline constexpr int16_t kTriggerActionDefault = 1;

// The part of a trigger's settings that the trigger engine keeps its own
// copy of: from the post-trigger time through the speech text.
struct TriggerActions {
    int64_t post_trigger_time;  // 0.1 ms
    int64_t pre_trigger_time;
    int16_t action_flags;
    int32_t recording_window;   // filled in the engine's copy when built
    std::vector<int32_t> sets_on;
    std::vector<int32_t> sets_off;
    std::vector<int32_t> triggers_arm;
    std::vector<int32_t> triggers_disarm;

    // E-mail settings: the first 2804 bytes of the 2816-byte block handed to
    // the outside e-mail library (SMTP flag, server texts, recipients,
    // remarks, subject); its last 12 bytes are the three fields after it.
    std::array<uint8_t, 2804> email_settings;
    std::string email_text;
    int32_t attach_signal_file;

    std::array<uint8_t, 550> sms_settings;  // text at 300, message at 350
    // Speech settings: the first 528 bytes of the 536-byte block; its last
    // 8 bytes are the speech text's length and pointer.
    std::array<uint8_t, 528> speech_settings;
    std::string speech_text;

    static constexpr size_t kEmailBlockSize = 2816;
    static constexpr size_t kSmsBlockSize = 550;
    static constexpr size_t kSpeechBlockSize = 536;
    static constexpr size_t kEmailRecipientsOffset = 804;
    static constexpr size_t kEmailRemarksOffset = 1304;
    static constexpr size_t kEmailSubjectOffset = 1804;
    static constexpr size_t kSmsTextOffset = 300;
    static constexpr size_t kSmsMessageOffset = 350;
    static constexpr size_t kSpeechRateOffset = 260;
    static constexpr size_t kSpeechWaveFlagOffset = 264;
    static constexpr size_t kSpeechWavePathOffset = 268;
};

// One trigger's settings; times are counts of 0.1 ms.
struct TriggerConfig {
    char name[50];
    int32_t enabled;      // armed when the triggers are built
    int64_t on_delay;
    int64_t off_delay;
    TriggerActions actions;
    char comment[300];       // at most 299 characters
    int16_t page_values[2];  // kept for the trigger pages
    // The trigger pages' section switches, in this order: triggers to arm
    // and disarm, sets to switch on and off, e-mail, SMS, speech.
    int32_t section_switches[5];
};

// A note pinned to a point of a stored recording.
struct SignalMarker {
    int64_t note_time;     // time of the note box's left edge
    int32_t note_y;
    uint16_t drawn_width;  // written each time the note is drawn
    uint16_t drawn_height;
    std::string text;      // its length is the stored text length
    int64_t point_time;    // the marked point
    int32_t point_y;
    int32_t popup_width;
    int32_t popup_height;
    uint8_t popup_open;
};

// A time-difference measurement of a signal window (24 bytes, stored as is).
struct TimeMeasurementEntry {
    int32_t signal;     // address-record index, -1 for a free bar
    int32_t bit_level;
    int64_t start_time;
    int64_t end_time;
};
static_assert(sizeof(TimeMeasurementEntry) == 24);

// Window position as the 44-byte placement record of the stored format.
struct WindowPlacement {
    uint32_t length, flags, show_command;
    int32_t min_x, min_y, max_x, max_y;
    int32_t left, top, right, bottom;
};
static_assert(sizeof(WindowPlacement) == 44);

// One named view of the signals, shown in one signal window.
struct OnlineSet {
    char name[50];
    int16_t flags_word;   // bit 1 normal window, bit 2 w/o bit 0 minimised, bit 0 w/o bit 1 closed
    int16_t member_count;
    int16_t window_index; // -1: not shown
    uint8_t bar_display, grid, sample_points;
    void* window;         // run time only, not owned
    float time_scale;
    WindowPlacement placement;
    int32_t owner_key;    // -1 none, 0..19 an opened file, 20 the project's recording
    int32_t in_use;
    int32_t set_flags;    // bit 0 project slot, bit 1 shown during the last recording
    int32_t row_count;
    uint8_t relative_time;
    int64_t cursor_time;      // view values, kept and stored
    int64_t scroll_position;
    uint8_t row_arrangement;
    int16_t view_word;
    SignalRow* rows;      // run time only, owned by the main frame
    std::vector<SignalMarker> markers;
    int32_t second_key;   // -1 none
    int32_t second_key_enabled;
    int16_t placement_defaults[2];  // 120, 100
    int16_t skip_count;
    std::vector<TimeMeasurementEntry> measurements;
    // Run time only: a shown file's own set in an entry of its own. The
    // project's sets are the entries without it; the project's chunk never
    // takes one, and the project's sets are never placed over one.
    uint8_t file_placed;
    // Run time only: the flags word a compare put aside when it closed the
    // set's window to take its file in (0: none). No user closed it, so a
    // save writes this one.
    int16_t compare_kept_flags = 0;
};

// Run-time state of one trigger, rebuilt from the triggers, never stored.
struct RuntimeTrigger {
    ConditionNode* root;  // owned by the trigger engine
    int32_t step_budget;
    int32_t armed;
    TriggerActions settings;  // the engine's own copy
};

// ---- The record ------------------------------------------------------------

// Plain fields of the record; ProjectConfigRecord adds ownership.
struct ProjectConfigFields {
    int16_t signal_count;   // used records; they need not be contiguous
    std::array<AddressSet, kMaxAddressSets> address_sets;
    int16_t address_set_count;
    int16_t current_address_set;
    SoftDriverSlot* selected_driver;
    int16_t trigger_count;
    int16_t current_trigger;
    std::array<TriggerConfig, kMaxTriggers> triggers;
    int16_t online_set_count;
    int16_t current_online_set;
    int16_t open_window_count;
    int32_t window_slot_key;
    std::array<OnlineSet, kMaxOnlineSets> online_sets;
    std::array<AddressRecord, kMaxSignals> address_records;
    std::array<RuntimeTrigger, kMaxRuntimeTriggers> runtime_triggers;
};

// About 5 MB: always allocate it on the heap (std::make_unique).
class ProjectConfigRecord : public ProjectConfigFields {
public:
    // A store's new record: zero-filled, window slot key -1, full reset.
    ProjectConfigRecord();
    ProjectConfigRecord(const ProjectConfigRecord& other);  // deep, see above
    ProjectConfigRecord& operator=(const ProjectConfigRecord& other);
    ~ProjectConfigRecord();

    // Frees every heap part: trigger lists and texts of the existing
    // triggers, member arrays of the existing sets, comments of the used
    // records, markers and measurements of all online sets.
    void free_heap_parts();

    // Back to an empty project; `full` also resets the online sets and the
    // window bookkeeping. Driver symbol tables, remote-access settings and
    // computed signals belong to the configuration store and are not
    // touched here. `keep_names` leaves the online sets' names as they are:
    // a configuration read into some sets must not rename the others.
    void reset(bool full, bool keep_names = false);

    // Index of a record of this record's address array; -1 for any other
    // pointer.
    // Inline: the consumer asks it for every record of a group at every
    // step of a walk through a stored file.
    int index_of(const AddressRecord* record) const {
        // Compared as addresses: the pointer may belong to another record.
        const auto p = reinterpret_cast<uintptr_t>(record);
        const auto base = reinterpret_cast<uintptr_t>(address_records.data());
        if (p < base || p >= base + sizeof(AddressRecord) * kMaxSignals || (p - base) % sizeof(AddressRecord)) return -1;
        return int((p - base) / sizeof(AddressRecord));
    }

    // Calls f(index, record) for the used records, in order, until
    // signal_count of them have been seen.
    template <class F>
    void for_each_used(F&& f) {
        int seen = 0;
        for (int i = 0; i < kMaxSignals && seen < signal_count; ++i) {
            if (address_records[i].reference_count > 0) {
                ++seen;
                f(i, address_records[i]);
            }
        }
    }

    // Rebases a member pointer of `from` into this record's address array.
    AddressRecord* rebase(const AddressRecord* pointer, const ProjectConfigRecord& from) const;

    // Defaults of a free online set (`bar_display` 1 after a full reset,
    // 0 for the free sets of a working copy). The set's markers and
    // measurements are dropped.
    static void set_online_set_defaults(OnlineSet& set, uint8_t bar_display);

    // A file no longer shows in `set`; the notes of a set without a window
    // go with it. A set of its own becomes free again
    // (its window and rows stay with whoever holds them), so that nothing
    // of the file is read as a set of the project's later; any other set
    // (the project's window that showed it) only stops naming the file.
    static void release_file_set(OnlineSet& set);

private:
    void adopt_heap_parts_of(const ProjectConfigRecord& other);
};

// Remote-access settings that travel with the configuration (stored as the
// 76-byte registry value "RemoteAccess", the modem record as
// "RemoteAccessModem" and in the configuration chunk).
struct RemoteAccessSettings {
    int32_t unused0;
    int32_t enabled;           // switched off before the stored value is read
    char connection[50];
    uint8_t unused58[2];
    int32_t driver_type;       // type id of the driver reached through the modem
    SoftDriverSlot* driver;    // run time only
    uint16_t serial_word;
    uint16_t modem_record_length;
    std::vector<uint8_t> modem_record;  // modem_record_length bytes once read
};
extern RemoteAccessSettings g_remote_access;

}  // namespace korvex::core
