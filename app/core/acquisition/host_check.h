#pragma once
// The host check of the "-cip:" option: does a host answer one ICMP echo
// request within a time-out? Uses an unprivileged ICMP datagram socket where
// the system allows it (net.ipv4.ping_group_range), else a raw socket, which
// needs root or CAP_NET_RAW.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex::core {

inline constexpr size_t kEchoRequestSize = 32;
inline constexpr size_t kEchoReceiveBufferSize = 1044;

// The Internet checksum of `size` bytes, summed as little-endian 16-bit
// words and meant to be stored little-endian (which gives the same bytes on
// the wire as the usual network-order form).
uint16_t internet_checksum(const uint8_t* data, size_t size);

// The 32-byte echo request: type 8, code 0, checksum, identifier, sequence 0
// (16-bit fields little-endian), the tick count, then 0xDEADBEEF five times.
std::array<uint8_t, kEchoRequestSize> build_echo_request(uint16_t identifier, uint32_t ticks);

enum class EchoVerdict { answered, not_answered, keep_polling };

// Judges one received datagram. With ip_header it starts with the IPv4
// header, as a raw socket delivers it. `identifier` is the identifier as
// bytes 4-5 of the reply hold it, read little-endian.
EchoVerdict judge_echo_reply(const uint8_t* data, size_t size, bool ip_header, uint16_t identifier);

enum class EchoSocket { none, datagram, raw };

// The kind of socket ping_host can open here; for none, why not.
EchoSocket echo_socket_available(std::string* reason = nullptr);

// 1 when the host (dotted IPv4 text) answered within timeout_ms, else 0,
// for every failure. Never waits longer than the time-out after the send.
int ping_host(const char* address, uint32_t timeout_ms);

}  // namespace korvex::core
