#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace platform {

File::File(File&& o) noexcept : fd_(o.fd_), errno_(o.errno_), path_(std::move(o.path_)) { o.fd_ = -1; }

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        errno_ = o.errno_;
        path_ = std::move(o.path_);
        o.fd_ = -1;
    }
    return *this;
}

bool File::open(const std::string& path, Mode mode) {
    close();
    int flags = O_CLOEXEC;
    switch (mode) {
        case kRead: flags |= O_RDONLY; break;
        case kReadWrite: flags |= O_RDWR; break;
        case kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    fd_ = ::open(path.c_str(), flags, 0644);
    errno_ = fd_ < 0 ? errno : 0;
    path_ = path;
    return fd_ >= 0;
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

size_t File::pwrite(const void* data, size_t size, int64_t offset) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(fd_, p + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(n);
    }
    return done;
}

size_t File::pread(void* data, size_t size, int64_t offset) const {
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd_, p + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) errno_ = errno;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

bool File::truncate(int64_t length) {
    if (::ftruncate(fd_, off_t(length)) == 0) return true;
    errno_ = errno;
    return false;
}

bool File::allocate(int64_t offset, int64_t length) {
    int rc = ::posix_fallocate(fd_, off_t(offset), off_t(length));
    errno_ = rc;
    return rc == 0;
}

bool File::sync() {
    if (::fsync(fd_) == 0) return true;
    errno_ = errno;
    return false;
}

File::Lock File::try_lock() {
    if (fd_ < 0) return Lock::kUnsupported;
    const int flags = ::fcntl(fd_, F_GETFL);
    struct flock l = {};
    l.l_type = (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) ? F_WRLCK : F_RDLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;  // the whole file, however it grows
    while (::fcntl(fd_, F_OFD_SETLK, &l) != 0) {
        if (errno == EINTR) continue;
        errno_ = errno;
        return errno == EAGAIN || errno == EACCES ? Lock::kHeldElsewhere : Lock::kUnsupported;
    }
    return Lock::kTaken;
}

bool file_locked_elsewhere(const std::string& path) {
    File f;
    if (!f.open(path, File::kRead)) return false;
    struct flock l = {};
    l.l_type = F_WRLCK;  // any lock another open holds is in its way
    l.l_whence = SEEK_SET;
    if (::fcntl(f.fd(), F_OFD_GETLK, &l) != 0) return false;
    return l.l_type != F_UNLCK;
}

int64_t File::size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        errno_ = errno;
        return -1;
    }
    return st.st_size;
}

bool write_file_atomic(const std::string& path, const void* data, size_t size) {
    std::string tmp = path + ".new." + std::to_string(::getpid());
    File f;
    if (!f.open(tmp, File::kCreate)) return false;
    bool ok = f.pwrite(data, size, 0) == size && f.sync();
    f.close();
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string dir = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool read_whole_file(const std::string& path, std::string& out) {
    File f;
    if (!f.open(path, File::kRead)) return false;
    int64_t n = f.size();
    if (n < 0) return false;
    out.resize(size_t(n));
    return f.pread(out.data(), size_t(n), 0) == size_t(n);
}

int64_t free_disk_space(const std::string& path) {
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0) return -1;
    return int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
}

}  // namespace platform
