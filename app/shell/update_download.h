#pragma once
// Fetching the version file from the update host: a plain HTTP GET with a
// time-out over the whole exchange, kept only when it arrived complete.
#include <string>

namespace about {

inline constexpr char kVersionFilePath[] = "/download/vex_versions.ver";
inline constexpr char kUpdateHostValue[] = "UpdateHost";
// A name that never resolves: the real host is configured per user.
inline constexpr char kDefaultUpdateHost[] = "http://update.korvex.invalid";

// The configured update host ("http://name[:port]").
std::string update_host();

enum class DownloadResult { kOk, kBadAddress, kNoConnection, kTimeout, kNotFound, kIncomplete, kTooLarge, kNotSaved };

// Downloads `host` + `path` into `target`: the body goes to a file in the
// internet cache first and replaces `target` only when the server answered
// 200 with the whole body (its announced length, at most `max_size`).
DownloadResult download_to_file(const std::string& host, const std::string& path, const std::string& target,
                                int timeout_ms, size_t max_size);

}  // namespace about
