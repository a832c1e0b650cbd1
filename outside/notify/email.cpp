// Stand-in for the e-mail library: spools each message to email.txt.
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "spool.h"

namespace {

// The settings block as this library lays it out: an int32 SMTP flag, then
// server, sender, login and password texts, recipients, remarks and subject.
struct Field {
    size_t offset, size;
};
constexpr Field kServer{4, 200}, kSender{204, 200}, kLogin{404, 200}, kPassword{604, 200};
constexpr Field kRecipients{804, 500}, kRemarks{1304, 500}, kSubject{1804, 1000};

void terminate(uint8_t* block, Field f) { block[f.offset + f.size - 1] = 0; }

notify::Fields attachment_fields(const char* attachment) {
    const std::string path = notify::text(attachment);
    if (path.empty()) return {{"attachment", ""}};
    struct stat st {};
    const std::string size = ::stat(path.c_str(), &st) == 0 ? notify::decimal(st.st_size) : "missing";
    return {{"attachment", path}, {"attachment_size", size}};
}

}  // namespace

// No dialog here: makes the block usable (every text ended, a server named).
NOTIFY_EXPORT int ConfigEmail(void* settings) {
    if (!settings) return 0;
    auto* block = static_cast<uint8_t*>(settings);
    for (Field f : {kServer, kSender, kLogin, kPassword, kRecipients, kRemarks, kSubject}) terminate(block, f);
    if (block[kServer.offset] == 0) std::memcpy(block + kServer.offset, "localhost", sizeof "localhost");
    return 1;
}

NOTIFY_EXPORT int SendMAPIMail(const char* recipients, const char* subject, const char* text,
                               const char* attachment) {
    notify::Fields f{{"to", notify::text(recipients)}, {"subject", notify::text(subject)}};
    for (auto& a : attachment_fields(attachment)) f.push_back(a);
    f.push_back({"text", notify::text(text)});
    return notify::send_result(notify::spool_append("email.txt", "SendMAPIMail", f));
}

NOTIFY_EXPORT int SendSMTPMail(const char* server, const char* sender, const char* recipients,
                               const char* subject, const char* text, const char* attachment, const char* login,
                               const char* password) {
    notify::Fields f{{"server", notify::text(server)},
                     {"from", notify::text(sender)},
                     {"to", notify::text(recipients)},
                     {"subject", notify::text(subject)}};
    for (auto& a : attachment_fields(attachment)) f.push_back(a);
    f.push_back({"login", notify::text(login)});
    // The spool is read by people: say whether a password came, never which.
    f.push_back({"password", notify::text(password).empty() ? "none" : "given"});
    f.push_back({"text", notify::text(text)});
    return notify::send_result(notify::spool_append("email.txt", "SendSMTPMail", f));
}
