#include "core/acquisition/host_check.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"

namespace korvex::core {

namespace {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kEchoRequest = 8;
constexpr int kTimeToLive = 30;
constexpr size_t kMaxIpHeader = 24;

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t(v >> 8);
}

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int open_echo_socket(EchoSocket* kind, int* error) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        *kind = EchoSocket::datagram;
        return fd;
    }
    const int dgram_error = errno;
    fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        *kind = EchoSocket::raw;
        return fd;
    }
    *kind = EchoSocket::none;
    *error = dgram_error;
    return -1;
}

int64_t now_ms() { return platform::mul_div(platform::perf_counter(), 1000, platform::perf_frequency()); }

uint32_t tick_count() { return uint32_t(now_ms()); }

}  // namespace

uint16_t internet_checksum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < size; i += 2) sum += get16(data + i);
    if (i < size) sum += data[i];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum & 0xFFFF);
}

std::array<uint8_t, kEchoRequestSize> build_echo_request(uint16_t identifier, uint32_t ticks) {
    std::array<uint8_t, kEchoRequestSize> r{};
    r[0] = kEchoRequest;
    r[1] = 0;
    put16(&r[4], identifier);
    put16(&r[6], 0);
    for (int i = 0; i < 4; ++i) r[8 + size_t(i)] = uint8_t(ticks >> (8 * i));
    for (size_t at = 12; at < kEchoRequestSize; at += 4) {
        r[at] = 0xEF;
        r[at + 1] = 0xBE;
        r[at + 2] = 0xAD;
        r[at + 3] = 0xDE;
    }
    put16(&r[2], internet_checksum(r.data(), r.size()));
    return r;
}

EchoVerdict judge_echo_reply(const uint8_t* data, size_t size, bool ip_header, uint16_t identifier) {
    size_t header = 0;
    if (ip_header) {
        if (size < 1) return EchoVerdict::keep_polling;
        header = size_t(4) * (data[0] & 0x0F);
        if (header > kMaxIpHeader) return EchoVerdict::not_answered;
    }
    // Only what was received is read: a short datagram is no answer.
    if (size < header + 8) return EchoVerdict::keep_polling;
    const uint8_t* icmp = data + header;
    // Our own request, looped back on this host, is no answer either way.
    if (icmp[0] == kEchoRequest) return EchoVerdict::keep_polling;
    if (icmp[0] != kEchoReply) return EchoVerdict::not_answered;
    return get16(icmp + 4) == identifier ? EchoVerdict::answered : EchoVerdict::keep_polling;
}

EchoSocket echo_socket_available(std::string* reason) {
    EchoSocket kind = EchoSocket::none;
    int error = 0;
    Socket s(open_echo_socket(&kind, &error));
    if (kind == EchoSocket::none && reason)
        *reason = std::string("no ICMP socket: datagram sockets not allowed for this group (net.ipv4.ping_group_range) "
                              "and no raw-socket privilege: ") +
                  std::strerror(error);
    return kind;
}

int ping_host(const char* address, uint32_t timeout_ms) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Only the dotted form names a host here.
    if (!address || ::inet_pton(AF_INET, address, &to.sin_addr) != 1) return 0;
    EchoSocket kind = EchoSocket::none;
    int error = 0;
    Socket s(open_echo_socket(&kind, &error));
    if (s.fd() < 0) return 0;
    const int ttl = kTimeToLive;
    if (::setsockopt(s.fd(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) return 0;

    uint16_t identifier = uint16_t(::getpid() & 0xFFFF);
    if (kind == EchoSocket::datagram) {
        // The kernel puts the socket's own port into the identifier; bind
        // now so we know it before the reply comes.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        socklen_t len = sizeof local;
        if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
            ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&local), &len) != 0)
            return 0;
        const auto* port = reinterpret_cast<const uint8_t*>(&local.sin_port);
        identifier = get16(port);
    }
    const auto request = build_echo_request(identifier, tick_count());
    const int64_t sent_at = now_ms();
    const ssize_t n = ::sendto(s.fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                               sizeof to);
    if (n < ssize_t(request.size())) return 0;

    uint8_t buffer[kEchoReceiveBufferSize] = {};
    for (;;) {
        const int64_t left = int64_t(timeout_ms) - (now_ms() - sent_at);
        if (left <= 0) return 0;
        pollfd p{s.fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left < 0x7FFFFFFF ? left : 0x7FFFFFFF));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return 0;
        const ssize_t got = ::recv(s.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return 0;
        }
        switch (judge_echo_reply(buffer, size_t(got), kind == EchoSocket::raw, identifier)) {
        case EchoVerdict::answered:
            return 1;
        case EchoVerdict::not_answered:
            return 0;
        case EchoVerdict::keep_polling:
            break;
        }
    }
}

}  // namespace korvex::core
