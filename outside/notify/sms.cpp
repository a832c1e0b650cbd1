// Stand-in for the SMS library: spools each message to sms.txt.
#include <atomic>
#include <cstdint>

#include "spool.h"

namespace {

// The settings block: this library's own fields before byte 300, the
// number (50 bytes) and the message (200 bytes).
constexpr size_t kNumber = 300, kNumberSize = 50, kMessage = 350, kMessageSize = 200;

std::atomic<int> g_last_async_ok{0};

bool spool(const char* call, const char* number, const char* message) {
    return notify::spool_append("sms.txt", call, {{"number", notify::text(number)}, {"text", notify::text(message)}});
}

}  // namespace

NOTIFY_EXPORT int ConfigSMS(void* settings) {
    if (!settings) return 0;
    auto* block = static_cast<uint8_t*>(settings);
    block[kNumber + kNumberSize - 1] = 0;
    block[kMessage + kMessageSize - 1] = 0;
    return 1;
}

NOTIFY_EXPORT int SendSms(const void* /*settings*/, const char* number, const char* message) {
    return notify::send_result(spool("SendSms", number, message));
}

// Spools at once; SendSmsOK then tells whether the last one went out.
// Both sends answer 0 or the code of spool.h.
NOTIFY_EXPORT int SendSmsAsync(const void* /*settings*/, const char* number, const char* message) {
    const bool spooled = spool("SendSmsAsync", number, message);
    g_last_async_ok = spooled ? 1 : 0;
    return notify::send_result(spooled);
}

NOTIFY_EXPORT int SendSmsOK() { return g_last_async_ok.load(); }
