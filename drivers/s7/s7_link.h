#pragma once
// The S7 driver's link to its bottom layer dunmere.so: loaded from the
// driver folder by init, all 17 bl_* functions bound by name, and the
// connection record this copy registers.
#include "common/driver_flavour.h"
#include "korvex/abi.h"

namespace drv::s7 {

inline constexpr const char* kBottomLayerFile = "dunmere";

// This copy's connection record (station "2", segment, slot, rack 0 at init).
BlConnection& connection_record();

// The LinkOps of the S7 flavour.
LinkOps bottom_layer_link();

// bl_update_from_packet for the settings blob's bottom-layer part.
int bottom_layer_update_from_packet(int no_channel_block, int size, const uint8_t* bytes);

}  // namespace drv::s7
