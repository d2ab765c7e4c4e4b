#include "platform/registry/Hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/registry/HiveFormat.h"
#include "platform/registry/HiveWriteError.h"

namespace qz::registry {
namespace {

// A hive is a text file of settings; anything larger is not one of ours.
constexpr off_t kMaxHiveBytes = 64 << 20;

std::string ErrnoText() {
    return std::strerror(errno);
}

// What the user can do about a hive that cannot be written: its folder is theirs to choose.
constexpr const char* kWriteAdvice =
    " (make the registry folder writable, or name another one with QZ_REGISTRY_DIR)";

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    int Get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

struct HiveState {
    std::mutex mutex;
    std::unique_ptr<RegistryKey> root; // null: not loaded, or dropped after a failed write
    // The file the tree came from, held open: while it is open its inode cannot be reused,
    // so an unchanged inode number at the path means an unchanged file.
    Fd file;
    struct stat stamp {};
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

HiveState& StateFor(const std::string& path) {
    // Never destroyed: the registry may be used from other libraries' finalisations.
    static auto* mutex = new std::mutex;
    static auto* states = new std::map<std::string, std::unique_ptr<HiveState>>;
    std::lock_guard lock(*mutex);
    auto& slot = (*states)[path];
    if (!slot) slot = std::make_unique<HiveState>();
    return *slot;
}

std::string ReadAll(int fd, const std::string& path) {
    std::string text;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ERegistryException("Cannot read registry hive '" + path + "': " + ErrnoText());
        if (n == 0) return text;
        text.append(buf, static_cast<std::size_t>(n));
        if (static_cast<off_t>(text.size()) > kMaxHiveBytes)
            throw ERegistryException("Registry hive '" + path + "' is too large");
    }
}

// Brings the state up to the file on disk.
void Refresh(HiveState& state, HiveId id, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            throw ERegistryException("Cannot read registry hive '" + path + "': " + ErrnoText());
        if (!state.root || state.file.Get() >= 0) {
            state.root = std::make_unique<RegistryKey>();
            state.file.Reset();
        }
        return;
    }
    if (state.root && state.file.Get() >= 0 && SameFile(st, state.stamp)) return;

    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) throw ERegistryException("Cannot read registry hive '" + path + "': " + ErrnoText());
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0)
        throw ERegistryException("Cannot read registry hive '" + path + "': " + ErrnoText());
    std::string text = ReadAll(fd.Get(), path);
    std::unique_ptr<RegistryKey> root;
    try {
        root = ParseHive(text, Hive::Name(id));
    } catch (const ERegistryException& e) {
        throw ERegistryException("Registry hive '" + path + "' is damaged (" + e.Message() + ")");
    }
    state.root = std::move(root);
    state.file.Reset(fd.Release());
    state.stamp = opened;
}

void MakeDirectories(const std::string& dir) {
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw EHiveWriteError("Cannot create registry folder '" + part + "': " + ErrnoText() +
                                  kWriteAdvice);
    }
}

void WriteAll(int fd, std::string_view text, const std::string& path) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw EHiveWriteError("Cannot write registry hive '" + path + "': " + ErrnoText() + kWriteAdvice);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Writes the tree to a fresh file beside the hive and renames it over the hive.
void Persist(HiveState& state, HiveId id, const std::string& dir, const std::string& path) {
    std::string text = FormatHive(*state.root, Hive::Name(id));
    // What this process writes, every process must be able to read back.
    if (static_cast<off_t>(text.size()) > kMaxHiveBytes)
        throw EHiveWriteError("Registry hive '" + path + "' would grow beyond " +
                              std::to_string(kMaxHiveBytes >> 20) + " MiB");
    std::string temp = dir + "/." + Hive::Name(id) + ".XXXXXX";
    Fd fd(::mkstemp(temp.data()));
    if (fd.Get() < 0)
        throw EHiveWriteError("Cannot write registry hive '" + path + "': " + ErrnoText() + kWriteAdvice);
    try {
        WriteAll(fd.Get(), text, path);
        if (::rename(temp.c_str(), path.c_str()) != 0)
            throw EHiveWriteError("Cannot write registry hive '" + path + "': " + ErrnoText() + kWriteAdvice);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0) {
        state.stamp = st;
        state.file.Reset(fd.Release());
    } else {
        state.file.Reset(); // read it again next time
    }
}

} // namespace

const char* Hive::Name(HiveId id) {
    return id == HiveId::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string Hive::FilePath(HiveId id) {
    return RegistryDirectory() + "/" + Name(id) + ".reg";
}

void Hive::Read(HiveId id, const std::function<void(const RegistryKey&)>& read) {
    std::string path = FilePath(id);
    HiveState& state = StateFor(path);
    std::lock_guard lock(state.mutex);
    Refresh(state, id, path);
    read(*state.root);
}

void Hive::Modify(HiveId id, const std::function<bool(RegistryKey&)>& change) {
    std::string dir = RegistryDirectory();
    std::string path = FilePath(id);
    HiveState& state = StateFor(path);
    std::lock_guard lock(state.mutex);

    std::string lockPath = dir + "/." + Name(id) + ".lock";
    Fd lockFile(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lockFile.Get() < 0 && errno == ENOENT) { // the first write makes the folder
        MakeDirectories(dir);
        lockFile.Reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    }
    if (lockFile.Get() < 0)
        throw EHiveWriteError("Cannot lock registry hive '" + path + "': " + ErrnoText() + kWriteAdvice);
    while (::flock(lockFile.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            throw EHiveWriteError("Cannot lock registry hive '" + path + "': " + ErrnoText() + kWriteAdvice);
    }
    // The lock goes with the descriptor when lockFile closes.

    Refresh(state, id, path);
    try {
        if (change(*state.root)) Persist(state, id, dir, path);
    } catch (...) {
        state.root.reset(); // the tree no longer matches the file
        throw;
    }
}

} // namespace qz::registry
