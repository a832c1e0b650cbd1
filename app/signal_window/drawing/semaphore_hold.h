#pragma once
// A semaphore held for one scope, or not at all when it stayed taken for
// the time given.
#include <cstdint>

#include "platform/sync.h"

namespace korvex::sigwin {

class SemaphoreHold {
public:
    SemaphoreHold(platform::Semaphore& s, uint32_t timeout_ms) : s_(s), held_(s.wait(timeout_ms)) {}
    ~SemaphoreHold() {
        if (held_) s_.release(1);
    }
    SemaphoreHold(const SemaphoreHold&) = delete;
    SemaphoreHold& operator=(const SemaphoreHold&) = delete;
    bool held() const { return held_; }

private:
    platform::Semaphore& s_;
    bool held_;
};

}  // namespace korvex::sigwin
