#pragma once
// Where the program takes its strings, menus, accelerator tables and dialog
// texts from: the bound language library, or the built-in German set when
// no library applies or the library exports no resources. A menu or table
// the library lacks is taken from the built-in set, as the framework falls
// back to the program's own resources.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex::ui {

struct Accelerator {
    uint8_t flags;  // talmuna::kAcc* (virtual key, shift, control, alt)
    uint16_t key;   // virtual-key code
    uint16_t command;
};

// Switched on the GUI thread; read from any thread.
class ResourceSource {
public:
    static ResourceSource& instance();

    // Takes the resources of a loaded language library (a dynlib handle).
    // Null, or a library without the resource exports, selects the built-in
    // set. Returns true when the library's resources are in use.
    bool UseLibrary(void* handle);
    // The library bound for display_message, or the built-in set.
    bool FollowLanguageBinding();
    void UseBuiltIn() { UseLibrary(nullptr); }
    bool UsingLibrary() const { return exports_.load() != nullptr; }

    // UTF-8 text; empty for an unknown id.
    std::string String(uint32_t id) const;
    // Standard menu-template bytes; empty when neither source has the menu.
    std::vector<uint8_t> MenuTemplate(uint32_t id) const;
    // The table's entries; empty when neither source has it or it is damaged.
    std::vector<Accelerator> Accelerators(uint32_t id) const;
    // Control 0 is the caption; empty for an unknown template or control.
    std::string DialogText(uint32_t dialog, uint32_t control) const;

    struct Exports;

private:
    // The bound library's exports; null for the built-in set. Libraries are
    // never unloaded, so a reader on another thread may keep using them.
    std::atomic<const Exports*> exports_{nullptr};
};

// A string of the current source: the one wrapper the windows and their
// logic call (ResourceSource::instance().String(id)).
std::string resource_string(uint32_t id);

// Parses standard accelerator-table bytes (8 bytes an entry, the last one
// marked); nothing when the table is truncated or has no last entry.
std::vector<Accelerator> parse_accelerator_table(const uint8_t* data, size_t size);

}  // namespace korvex::ui
