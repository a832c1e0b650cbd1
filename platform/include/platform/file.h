#pragma once
// Recording file I/O over POSIX descriptors, so a full disk is reported at
// the write that failed rather than when a stdio buffer is flushed.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class File {
public:
    enum Mode { kRead, kReadWrite, kCreate /* read-write, truncates */, kCreateNew /* fails if it exists */ };

    File() = default;
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& o) noexcept;
    File& operator=(File&& o) noexcept;

    bool open(const std::string& path, Mode mode);
    void close();
    bool is_open() const { return fd_ >= 0; }

    // Bytes that really reached the file; less than size on a full disk or
    // error (errno_value() tells which).
    size_t pwrite(const void* data, size_t size, int64_t offset);
    size_t pread(void* data, size_t size, int64_t offset) const;
    bool truncate(int64_t length);
    // Reserves real blocks (not a sparse file).
    bool allocate(int64_t offset, int64_t length);
    bool sync();
    int64_t size() const;  // -1 on error
    int errno_value() const { return errno_; }
    // An advisory lock on the whole file that belongs to this open file (an
    // OFD lock): it conflicts with every other open of the file, in this
    // process or another, and ends with close(). Exclusive when the file is
    // open for writing, shared otherwise.
    enum class Lock { kTaken, kHeldElsewhere, kUnsupported };
    Lock try_lock();
    const std::string& path() const { return path_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    mutable int errno_ = 0;
    std::string path_;
};

// Replaces `path` with `data` through a temporary file and rename, so a
// crash leaves either the old or the new content.
bool write_file_atomic(const std::string& path, const void* data, size_t size);
bool read_whole_file(const std::string& path, std::string& out);

// Whether another open of `path` holds a lock on it (a running recording
// holds one on its file); false when there is none or it cannot be told.
bool file_locked_elsewhere(const std::string& path);

// Free bytes on the file system holding `path`; -1 on error.
int64_t free_disk_space(const std::string& path);

}  // namespace platform
