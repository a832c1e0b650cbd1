#pragma once
// What the driver page of the wizard and the driver dialog share: loading
// one more instance of an installed driver type and acting on its init
// result, removing a driver, renaming it, the rule which drivers may record
// together, and the texts of the driver lists. No widgets.
#include <cstdint>
#include <string>
#include <vector>

#include "korvex/abi.h"

namespace korvex::config_dialogs {

inline constexpr unsigned kMsgDriverNotLoaded = 0x20100202;      // no instance, or an unknown init result
inline constexpr unsigned kMsgDriverRefused = 0x20100204;        // init 0
inline constexpr unsigned kMsgNoChannel = 0x20100205;            // init -5, or no free channel
inline constexpr unsigned kMsgBottomLayerMissing = 0x20100206;   // init -6
inline constexpr unsigned kMsgDriverInitialisedAlready = 0x0081010C;  // init -1
inline constexpr unsigned kMsgDriverModes = 0x00210111;          // a PLC-recording driver beside others
inline constexpr unsigned kMsgNoDriver = 0x20100207;

// The cycle status of a driver that records on the host.
inline constexpr int kCycleStatusNormal = 255;

// What follows an init result.
struct InitOutcome {
    bool keep;          // 1 and -45: channels are allocated
    bool settings;      // -45: the driver's settings dialog runs first
    unsigned message;   // shown when the driver is refused; 0 none
    bool shutdown;      // how a refused driver is unloaded
};
InitOutcome init_outcome(int init_result);

// How a load ended.
enum class Unloaded { No, WithoutShutdown, WithShutdown };
struct LoadResult {
    SoftDriverSlot* slot = nullptr;  // the loaded driver; null when refused
    int init_result = 0;
    unsigned message = 0;            // the message shown; 0 none
    Unloaded unloaded = Unloaded::No;
};

// The loaded drivers in the runtime's order; empty while no runtime is bound.
std::vector<SoftDriverSlot*> loaded_drivers();

// "%3i.%02i.%2i" of bits 16-23, 8-15 and 0-7: 0x50000 gives "  5.00. 0".
std::string format_packed_version(int32_t packed);
// The installed type of a loaded driver: the counted record with its type
// id, else the placeholder record behind them; -1 when there is neither.
int installed_type_of(const SoftDriverSlot& slot);
// Version column of a loaded driver: its packed version (the driver files
// carry no version resource).
std::string driver_version_text(const SoftDriverSlot& slot);
// The connection text the driver reports, and its current display name.
std::string driver_connection_text(const SoftDriverSlot& slot);
std::string driver_display_name(const SoftDriverSlot& slot);
std::string driver_comment_text(const SoftDriverSlot& slot);
// Installed types (indexes into g_installed_drivers) of which another
// instance can be loaded, in order.
std::vector<int> types_with_free_instance();

// Drivers that record inside the PLC cannot record beside others: with two
// or more loaded and one of them not at status 255 the rule refuses. Shows
// kMsgDriverModes when it refuses and `tell` is set.
bool driver_modes_allowed(bool tell = true);

class DriverLoader {
public:
    DriverLoader() = default;

    // Loads one more instance of installed type `type_index`, inits it and
    // acts on the result as init_outcome says; shows the refusal's message.
    LoadResult Load(int type_index);
    // Unloads a driver with shutdown; the project's selected driver passes
    // to the first one still loaded, or none.
    void Remove(SoftDriverSlot* slot);
    // The driver's settings dialog with its symbol-file path; a changed path
    // re-reads the symbol table (none for an empty path). True when the
    // path changed.
    bool Settings(SoftDriverSlot* slot);

private:
    void Accept(SoftDriverSlot* slot);
    void Unload(SoftDriverSlot* slot, int type_index, bool shutdown);
};

void free_symbol_table(SoftDriverSlot* slot);
// Frees the slot's symbol table and, for a non-empty path, reads the one of
// its path again without asking for a file.
void reread_symbol_table(SoftDriverSlot* slot);

// What a project stores of the loaded drivers (settings, names, symbol
// files): a driver's settings dialog changed the project when it differs.
std::vector<uint8_t> loaded_driver_configuration();

}  // namespace korvex::config_dialogs
