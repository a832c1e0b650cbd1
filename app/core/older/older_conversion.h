#pragma once
// Turning decoded older files into today's: the signals become address
// records of the configuration, the driver of the old PLC family is loaded,
// an old signal file's samples are replayed through the packet queue into a
// new recording, an old project is applied and saved, and a current
// container of an older major version is stamped with today's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/older/older_formats.h"
#include "core/config/project_config_record.h"

namespace korvex::core {

inline constexpr unsigned kMsgOldRecordingNotStarted = 0x2010FF03;
inline constexpr const char* kOldDefaultAddressSetName = "Default Adre\xC3\x9F" "set";
inline constexpr const char* kOldDefaultTriggerName = "Default Trigger";
inline constexpr const char* kOldDummyTriggerName = "Dummy-Trigger";

// Fills `rec` (reset in full first) with the old file's signals, all of
// them in address set 0, bound to `driver`.
void old_signals_into_record(const OldSignalFile& file, ProjectConfigRecord& rec, SoftDriverSlot* driver);
void old_project_into_record(const OldProjectFile& project, ProjectConfigRecord& rec, SoftDriverSlot* driver);

// Loads a driver of the family the old driver name names (its alternative
// type when the first is not installed, else the placeholder driver standing
// for it, given a channel of its own) and makes it the selected driver.
// The channel number, or -1. *slot gets the instance.
int load_driver_for_family(const std::string& driver_name, const std::string& station, int station_number,
                           SoftDriverSlot** slot = nullptr);

// Queues one data packet of `channel` stamped `time` with `size` bytes of
// scan data, the way a driver's scan arrives; while the queue has no free
// node it waits for the queue to drain. False when no node could be had.
bool queue_data_packet(int channel, int64_t time, const uint8_t* scan, size_t size);
// Writes such a packet (header and scan data) at `p`, which has room for
// SB_PACKET_HEADER_SIZE + `size` bytes.
void put_data_packet(uint8_t* p, int channel, int64_t time, const uint8_t* scan, size_t size);

// Records the decoded signal file as a current one under g_signal_file_path:
// 0, kOldNoDriver or kOldNoRecording. Needs the acquisition system started
// and no recording running.
int replay_old_signal_file(const OldSignalFile& file);

// Applies the old project to the live configuration and saves it as a
// current project file under `name`: 0, kOldNoDriver or kOldReadFailed
// (the save failed).
int take_old_project(const OldProjectFile& project, const std::string& name);

// The frame's hooks wired to the running program: consent through
// display_message, replay and project as above.
OldFormatHooks old_format_program_hooks(const std::string& project_name);

// A current signal file of major version 1 or 4: asks, copies to "BAK",
// opens it accepting that version (into slot `index`, or as
// signal_file_open_into_slot finds one for -1), gives version 4's
// floating-point signals 4 display digits, and writes its directory with
// today's version. The file stays open in its slot.
// 0 done, kOldDeclined, kOldCannotOpen, kOldReadFailed.
int convert_older_container(const std::string& name, int major_version, const OldFormatHooks& hooks,
                            int index = -1);

}  // namespace korvex::core
