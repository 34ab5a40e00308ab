/*
 * Keeps integer settings as text, either in the [Settings] section of an INI file or in an
 * in-memory map, and parses them strictly on every read. The INI store loads the file afresh for
 * each read. A write loads, updates and serialises the whole file; on POSIX it resolves symbolic
 * links, writes a temporary file beside the target with the target's permissions and owner, syncs
 * it and renames it into place, while elsewhere it writes a .tmp file and renames it. A failed
 * write is recorded as a StoreFailure whose reason is derived from the system error number.
 */
#include "platform/core/settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/file.h"
#include "platform/core/ini_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumi {
namespace {
constexpr const char* kSection = "Settings";
}

std::optional<std::int32_t> ParseSettingInt(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    // Nothing but blanks is malformed.
    if (b == e) return std::nullopt;
    std::size_t i = b;
    if (text[i] == '+' || text[i] == '-') ++i;
    // A lone sign with no digits is malformed too.
    if (i == e) return std::nullopt;
    // Digits only: "12a", "1.5" and "0x10" are rejected rather than partly read as strtoll alone
    // would.
    for (std::size_t k = i; k < e; ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    errno = 0;
    const long long v = std::strtoll(text.substr(b, e - b).c_str(), nullptr, 10);
    // Values past 32 bits are malformed, so "2147483648" gives nothing while "-2147483648" is
    // accepted; errno is cleared first so ERANGE flags numbers too long even for long long.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

IniSettingsStore::IniSettingsStore(std::string path) : m_path(std::move(path)) {}

std::string IniSettingsStore::DefaultPath() {
    // A variable that is set but empty counts as unset and the next choice is tried; with none of
    // them the file name is relative to the current directory.
    if (const char* p = std::getenv("LUMIDREA_SETTINGS"); p && *p) return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/lumidrea/settings.ini";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/lumidrea/settings.ini";
    return "lumidrea-settings.ini";
}

std::optional<std::int32_t> IniSettingsStore::ReadInt(const std::string& name) {
    // Nothing is cached, so a change made to the file by anyone else is seen by the next read.
    const auto text = IniFile::Load(m_path).Get(kSection, name);
    return text ? ParseSettingInt(*text) : std::nullopt;
}

std::optional<std::string> IniSettingsStore::ReadString(const std::string& name) {
    return IniFile::Load(m_path).Get(kSection, name);
}

bool IniSettingsStore::Fail(StoreFailure::Reason reason, const std::string& where, const std::string& detail) {
    // Only the latest failure is kept; WriteInt clears it first, so a successful write leaves it
    // empty.
    m_failure = StoreFailure{reason, where, detail};
    return false;
}

StoreFailure::Reason StoreFailureReason(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return StoreFailure::NotPermitted;
        case EROFS: return StoreFailure::ReadOnly;
        // Full disk and exceeded quota both report as no space; EDQUOT is only listed where the
        // platform defines it.
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return StoreFailure::NoSpace;
        default: return StoreFailure::Other;
    }
}

namespace {
#ifndef _WIN32
// The file a path ends at through its symbolic links (a link may name one that does not exist
// yet); the path itself when it is no link. Empty for a loop of links.
std::string FollowLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path at(path);
    // More than 40 links in a row are taken as a loop and give an empty string.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) {
            // A path that is no link is returned exactly as given.
            if (at.string() == path) return path;
            const fs::path plain = fs::weakly_canonical(at, ec);
            // The followed path is made canonical where possible; on error the joined path stands.
            return ec ? at.string() : plain.string();
        }
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) return at.string();
        // A relative link target is resolved against the link's own folder.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return {};
}
#endif
}  // namespace

bool IniSettingsStore::WriteInt(const std::string& name, std::int32_t value) {
    namespace fs = std::filesystem;
    m_failure = {};
    // A file too long to read is left as it is rather than replaced by the one value.
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(m_path, sizeError);
    // A size error, such as no file yet, skips this check and the write goes ahead.
    if (!sizeError && TextFileTooLong(m_path, size)) return Fail(StoreFailure::TooLarge, m_path);
    IniFile ini = IniFile::Load(m_path);
    // Other keys and sections already in the file are kept; only this name's value is set.
    ini.Set(kSection, name, std::to_string(value));
    const std::string text = ini.Text();
#ifndef _WIN32
    const std::string target = FollowLinks(m_path);
    // A loop of links is reported with the system's words for ELOOP.
    if (target.empty()) return Fail(StoreFailure::Other, m_path, std::strerror(ELOOP));
    const fs::path folder = fs::path(target).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        // Folders are made for the resolved target, so a link pointing into a missing folder still
        // gets its file.
        fs::create_directories(folder, ec);
        if (ec) return Fail(StoreFailureReason(ec.value()), folder.string(), ec.message());
    }
    // The new text goes to a file of its own beside the target, which then takes the target's place.
    std::string temp = (folder / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
    // mkstemp fills in the XXXXXX in place, which is why temp is a mutable string; the leading dot
    // hides the file.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        const int error = errno;
        return Fail(StoreFailureReason(error), target, std::strerror(error));
    }
    // Every failure after this point closes the descriptor and removes the temporary file, leaving
    // the target as it was.
    const auto failWith = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(StoreFailureReason(error), target, std::strerror(error));
    };
    // The file's own permissions and owner; a new file gets the usual ones.
    struct stat st {};
    // Permissions and owner are copied from the file about to be replaced.
    if (::stat(target.c_str(), &st) == 0) {
        if (::fchmod(fd, st.st_mode & 07777) != 0) return failWith(errno);
        // A process that may not give files away keeps at least the group where it may.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    } else {
        // The mask can only be read by setting it, so it is set to 0 and put back at once; with
        // mask 022 a new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0) return failWith(errno);
    }
    std::size_t done = 0;
    // write may store fewer bytes than asked, so the loop resumes where it stopped and retries
    // after an interrupted call.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that stores nothing would loop for ever, so it is reported as no space.
        if (n <= 0) return failWith(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    // The data reaches the disk before the rename, so the target never names a half-written file.
    if (::fsync(fd) != 0) return failWith(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Fail(StoreFailureReason(error), target, std::strerror(error));
    }
    // The resolved file is replaced in one step, leaving any link that pointed to it in place.
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Fail(StoreFailureReason(error), target, std::strerror(error));
    }
    return true;
#else
    std::error_code ec;
    const fs::path target = NativePath(m_path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    fs::path temp = target;
    // A fixed temporary name beside the target.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
            fs::remove(temp, ec);
            // The stream gives no error number, so the reason is Unknown.
            return Fail(StoreFailure::Unknown, m_path);
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        // The message is saved before ec is reused by the removal below.
        const std::string detail = ec.message();
        fs::remove(temp, ec);
        return Fail(StoreFailure::Other, m_path, detail);
    }
    return true;
#endif
}

std::optional<std::int32_t> MemorySettingsStore::ReadInt(const std::string& name) {
    auto it = m_values.find(name);
    // Text stored with SetString goes through the same parser, so a non-numeric value reads as
    // nothing here but still reads through ReadString.
    return it == m_values.end() ? std::nullopt : ParseSettingInt(it->second);
}

std::optional<std::string> MemorySettingsStore::ReadString(const std::string& name) {
    auto it = m_values.find(name);
    return it == m_values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

bool MemorySettingsStore::WriteInt(const std::string& name, std::int32_t value) {
    // While not writable the value is left alone, and callers get `failure` through
    // LastWriteFailure.
    if (!writable) return false;
    m_values[name] = std::to_string(value);
    return true;
}

}  // namespace lumi
