#include "shell/update_download.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/config/program_settings.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "shell/about_versions.h"

namespace about {

namespace {

using Clock = std::chrono::steady_clock;

struct Address {
    std::string host, port = "80";
};

bool parse_http_address(const std::string& url, Address& out) {
    static const std::string scheme = "http://";
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    std::string rest = url.substr(scheme.size());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty() || rest.find_first_of("/?#@ ") != std::string::npos) return false;
    const size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        out.port = rest.substr(colon + 1);
        rest.resize(colon);
        if (out.port.empty() || out.port.size() > 5 || out.port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(out.port) == 0 || std::stoi(out.port) > 65535)
            return false;
    }
    out.host = rest;
    return !out.host.empty();
}

class Socket {
public:
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
};

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for `events`; false on the time-out.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, remaining_ms(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

DownloadResult connect_to(const Address& a, Clock::time_point deadline, Socket& s) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(a.host.c_str(), a.port.c_str(), &hints, &list) != 0) return DownloadResult::kNoConnection;
    DownloadResult result = DownloadResult::kNoConnection;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        Socket c;
        c.fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (c.fd < 0) continue;
        if (::connect(c.fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) continue;
            if (!wait_for(c.fd, POLLOUT, deadline)) {
                result = DownloadResult::kTimeout;
                break;
            }
            int error = 0;
            socklen_t len = sizeof error;
            if (::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) continue;
        }
        s.fd = c.fd;
        c.fd = -1;
        result = DownloadResult::kOk;
        break;
    }
    ::freeaddrinfo(list);
    return result;
}

bool send_all(int fd, const std::string& data, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_for(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads until the server closes; kTimeout, or kTooLarge beyond `limit`.
DownloadResult receive_all(int fd, std::string& out, size_t limit, Clock::time_point deadline) {
    char buffer[16384];
    for (;;) {
        if (!wait_for(fd, POLLIN, deadline)) return DownloadResult::kTimeout;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) return DownloadResult::kOk;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return DownloadResult::kIncomplete;
        }
        if (out.size() + size_t(n) > limit) return DownloadResult::kTooLarge;
        out.append(buffer, size_t(n));
    }
}

// The body of a complete 200 answer; kNotFound or kIncomplete otherwise.
DownloadResult take_body(const std::string& answer, size_t max_size, std::string& body) {
    const size_t head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos) return DownloadResult::kIncomplete;
    const std::string head = lower_case(answer.substr(0, head_end + 2));
    const size_t space = head.find(' ');
    if (head.rfind("http/1.", 0) != 0 || space == std::string::npos) return DownloadResult::kIncomplete;
    if (head.compare(space + 1, 4, "200 ") != 0 && head.compare(space + 1, 5, "200\r\n") != 0)
        return DownloadResult::kNotFound;
    if (head.find("transfer-encoding:") != std::string::npos) return DownloadResult::kIncomplete;
    body = answer.substr(head_end + 4);
    const size_t length_at = head.find("\r\ncontent-length:");
    if (length_at != std::string::npos) {
        const char* digits = head.c_str() + length_at + 17;
        char* end = nullptr;
        errno = 0;
        const unsigned long long announced = std::strtoull(digits, &end, 10);
        if (end == digits || errno != 0 || announced > max_size || announced != body.size())
            return DownloadResult::kIncomplete;
    }
    return body.size() > max_size ? DownloadResult::kTooLarge : DownloadResult::kOk;
}

}  // namespace

std::string update_host() {
    auto host = platform::Registry::instance().get_string(korvex::core::kSettingsKey, kUpdateHostValue);
    return host && !host->empty() ? *host : kDefaultUpdateHost;
}

DownloadResult download_to_file(const std::string& host, const std::string& path, const std::string& target,
                                int timeout_ms, size_t max_size) {
    Address a;
    if (!parse_http_address(host, a)) return DownloadResult::kBadAddress;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    Socket s;
    if (DownloadResult r = connect_to(a, deadline, s); r != DownloadResult::kOk) return r;
    const std::string request =
        "GET " + path + " HTTP/1.0\r\nHost: " + a.host + "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    if (!send_all(s.fd, request, deadline)) return DownloadResult::kNoConnection;
    std::string answer;
    if (DownloadResult r = receive_all(s.fd, answer, max_size + 16384, deadline); r != DownloadResult::kOk) return r;
    std::string body;
    if (DownloadResult r = take_body(answer, max_size, body); r != DownloadResult::kOk) return r;
    // Through the cache, as the download lands there before it is taken.
    std::error_code ignored;
    std::filesystem::create_directories(platform::cache_dir(), ignored);
    const std::string cached = platform::cache_dir() + "vex_versions.ver";
    if (!platform::write_file_atomic(cached, body.data(), body.size())) return DownloadResult::kNotSaved;
    return platform::write_file_atomic(target, body.data(), body.size()) ? DownloadResult::kOk
                                                                           : DownloadResult::kNotSaved;
}

}  // namespace about
