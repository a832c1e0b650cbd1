#pragma once
// Shared by the road tests.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/registry.h"

// Every module keeps its own handle on the registry store, bound to the
// file KORVEX_REGISTRY names when it first looks. One file per process,
// emptied for each test, keeps all of them on the same store even when
// several tests share a process.
inline void use_fresh_registry() {
    static const std::string path = std::string(ROAD_OUTPUT_DIR) + "/registry-" + std::to_string(::getpid()) + ".txt";
    setenv("KORVEX_REGISTRY", path.c_str(), 1);
    platform::Registry::instance().delete_key("Software\\ORLEK");
}
