#include "foundation/shared_level.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace zorvane {

namespace {

constexpr std::size_t kUnits = kSharedLevelBytes / 2;

// Closes the descriptor once the view is mapped; the mapping outlives it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

unsigned char* MapView(int fd) {
    void* view = mmap(nullptr, kSharedLevelBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<unsigned char*>(view);
}

// A block a creator has not sized yet would fault on first touch; one that someone
// else owns or may write would let them steer this user's log.
bool Trustworthy(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    return info.st_uid == geteuid() && (info.st_mode & 077) == 0 &&
           info.st_size >= static_cast<off_t>(kSharedLevelBytes);
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string DefaultSharedLevelName() {
    return "/SuperLogShareMem." + std::to_string(getuid());
}

void SharedLevelBlock::Unmap::operator()(unsigned char* view) const {
    munmap(view, kSharedLevelBytes);
}

SharedLevelBlock::Outcome SharedLevelBlock::OpenOrCreate(const std::string& name, int initialLevel,
                                                         std::optional<SharedLevelBlock>& block) {
    block.reset();
    // A second round covers another process creating the block between our two calls.
    for (int round = 0; round < 2; ++round) {
        Descriptor existing(shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0));
        if (existing.get() >= 0) {
            if (!Trustworthy(existing.get())) return Outcome::Failed;
            View view(MapView(existing.get()));
            if (!view) return Outcome::Failed;
            block.emplace(SharedLevelBlock(std::move(view)));
            return Outcome::Opened;
        }
        if (errno != ENOENT) return Outcome::Failed;

        Descriptor created(shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (created.get() < 0) {
            if (errno == EEXIST) continue;
            return Outcome::Failed;
        }
        View view;
        if (fchmod(created.get(), 0600) == 0 &&
            ftruncate(created.get(), static_cast<off_t>(kSharedLevelBytes)) == 0) {
            view.reset(MapView(created.get()));
        }
        if (!view) {
            shm_unlink(name.c_str());
            return Outcome::Failed;
        }
        block.emplace(SharedLevelBlock(std::move(view)));
        block->publish(initialLevel);
        return Outcome::Created;
    }
    return Outcome::Failed;
}

int SharedLevelBlock::level() const {
    std::array<unsigned char, 4> head{};
    std::memcpy(head.data(), view_.get(), head.size());
    const bool oneUnit = head[1] == 0 && head[2] == 0 && head[3] == 0;
    if (oneUnit && head[0] == '1') return 1;
    if (oneUnit && head[0] == '0') return 0;
    if (oneUnit && head[0] == '2') return 2;
    return 1;
}

std::string SharedLevelBlock::text() const {
    std::array<unsigned char, kSharedLevelBytes> copy{};
    std::memcpy(copy.data(), view_.get(), copy.size());
    std::string out;
    for (std::size_t i = 0; i < kUnits; ++i) {
        char32_t unit = copy[2 * i] | (copy[2 * i + 1] << 8);
        if (unit == 0) break;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < kUnits) {
            char32_t low = copy[2 * i + 2] | (copy[2 * i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? char32_t{0xFFFD} : unit);
    }
    return out;
}

bool SharedLevelBlock::publish(int level) {
    if (level < 0 || level > 2) return false;
    const unsigned char name[4] = {static_cast<unsigned char>('0' + level), 0, 0, 0};
    std::memcpy(view_.get(), name, sizeof name);
    return msync(view_.get(), kSharedLevelBytes, MS_SYNC) == 0;
}

bool PublishSharedLevel(const std::string& name, int level) {
    if (level < 0 || level > 2) return false;
    std::optional<SharedLevelBlock> block;
    if (SharedLevelBlock::OpenOrCreate(name, level, block) == SharedLevelBlock::Outcome::Failed) {
        return false;
    }
    return block->publish(level);
}

}  // namespace zorvane
