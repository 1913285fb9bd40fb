#include "storage/leveldbenv.h"

#include <leveldb/env.h>
#include <leveldb/slice.h>
#include <leveldb/status.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Local {
namespace {

leveldb::Status fileError(const std::string &name, int error) {
    const std::string text = std::generic_category().message(error);
    return error == ENOENT ? leveldb::Status::NotFound(name, text)
                           : leveldb::Status::IOError(name, text);
}

// Table files that keep their descriptor open, process-wide: a fifth of the descriptor
// limit, as leveldb's own environment allows. Beyond that a file opens for each read.
std::atomic<int> gHeldDescriptors{0};

int heldDescriptorLimit() {
    static const int limit = [] {
        rlimit nofile{};
        if (getrlimit(RLIMIT_NOFILE, &nofile) != 0) return 50;
        if (nofile.rlim_cur == RLIM_INFINITY) return 1000;
        return int(nofile.rlim_cur / 5);
    }();
    return limit;
}

int openForReading(const std::string &name) {
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

class PreadTableFile final : public leveldb::RandomAccessFile {
public:
    // `fd` is the open file when it may be held, else -1 (and it is opened for each read).
    PreadTableFile(std::string name, int fd) : m_name(std::move(name)), m_fd(fd) {}
    ~PreadTableFile() override {
        if (m_fd < 0) return;
        ::close(m_fd);
        gHeldDescriptors.fetch_sub(1, std::memory_order_relaxed);
    }

    leveldb::Status Read(uint64_t offset, size_t n, leveldb::Slice *result,
                         char *scratch) const override {
        int fd = m_fd;
        if (fd < 0 && (fd = openForReading(m_name)) < 0) {
            *result = leveldb::Slice();
            return fileError(m_name, errno);
        }
        size_t got = 0;
        int error = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd, scratch + got, n - got, off_t(offset + got));
            if (r > 0) {
                got += size_t(r);
            } else if (r == 0) {
                break;
            } else if (errno != EINTR) {
                error = errno;
                break;
            }
        }
        if (fd != m_fd) ::close(fd);
        *result = leveldb::Slice(scratch, got);
        return error ? fileError(m_name, error) : leveldb::Status::OK();
    }

private:
    const std::string m_name;
    const int m_fd;
};

class UnmappedEnv final : public leveldb::EnvWrapper {
public:
    UnmappedEnv() : leveldb::EnvWrapper(leveldb::Env::Default()) {}

    leveldb::Status NewRandomAccessFile(const std::string &name,
                                        leveldb::RandomAccessFile **result) override {
        *result = nullptr;
        const int fd = openForReading(name);
        if (fd < 0) return fileError(name, errno);
        if (gHeldDescriptors.fetch_add(1, std::memory_order_relaxed) < heldDescriptorLimit()) {
            *result = new PreadTableFile(name, fd);
        } else {
            gHeldDescriptors.fetch_sub(1, std::memory_order_relaxed);
            ::close(fd);
            *result = new PreadTableFile(name, -1);
        }
        return leveldb::Status::OK();
    }
};

} // namespace

leveldb::Env *unmappedLevelDbEnv() {
    static UnmappedEnv *const env = new UnmappedEnv;
    return env;
}

} // namespace Local
