/*
 * Opens and reads the program's files; on POSIX, a name that is missing as written is looked up in
 * any letter case. CFile::Open tries the name as written, then ResolveDataPath's match, rejects
 * folders and takes its byte limit from the fault plan. Read and ReadString spend that limit and
 * raise CFileException on a planned or real read error. OpenForReading tells the read observer of
 * each file it opens.
 */
#include "platform/core/file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/app.h"
#include "platform/core/fault_plan.h"
#include "platform/core/file_messages.h"
#include "platform/core/text.h"
#include "resources/strings.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace lumi {
namespace fs = std::filesystem;

namespace {
// A folder opens for reading on POSIX, but it is not a file.
bool IsFolder(std::FILE* fp) {
#ifdef _WIN32
    (void)fp;
    return false;
#else
    struct stat st;
    return ::fstat(::fileno(fp), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}
}  // namespace

// Only the first refusal of a path shows the box; later calls for that path still return true
// without a message.
bool TextFileTooLong(const std::string& path, std::uint64_t length) {
    if (length <= kMaxTextFileBytes) return false;
    if (TheTooLongFileNotices().FirstFor(path)) AfxMessageBox(TextWithFile(IDS_FILE_TOO_LARGE, path));
    return true;
}

TooLongFileNotices& TheTooLongFileNotices() {
    static TooLongFileNotices notices;
    return notices;
}

std::string ResolveDataPath(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    std::error_code ec;
    // A path that exists as written, or the empty path, comes back unchanged without any folder
    // being listed.
    if (p.empty() || fs::exists(p, ec)) return p;
    // Walk the path, matching each missing part against its folder in any letter case.
    fs::path given(p);
    // For "Data/scene/a.bmp" where only "data/Scene" exists, each missing part is replaced by the
    // entry in its folder that matches without regard to case, giving "data/Scene/a.bmp".
    fs::path built = given.is_absolute() ? given.root_path() : fs::path();
    for (const fs::path& part : given.relative_path()) {
        fs::path next = built / part;
        if (!fs::exists(next, ec)) {
            const fs::path folder = built.empty() ? fs::path(".") : built;
            bool found = false;
            for (const auto& entry : fs::directory_iterator(folder, ec)) {
                if (EqualNoCase(entry.path().filename().string(), part.string())) {
                    next = built / entry.path().filename();
                    found = true;
                    break;
                }
            }
            // A part that matches nothing ends the search, and the caller gets the slash-converted
            // path, which then fails to open.
            if (!found) return p;
        }
        built = next;
    }
    return built.string();
#endif
}

std::filesystem::path NativePath(const std::string& path) {
    // The bytes are given to the path type as UTF-8, not as text in the local code page.
    return fs::path(std::u8string(path.begin(), path.end()));
}

namespace {
std::function<void(const std::string&)>& FileReadObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}
}  // namespace

void SetFileReadObserver(std::function<void(const std::string& path)> observer) { FileReadObserver() = std::move(observer); }

std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
    std::FILE* file = ::_wfopen(NativePath(path).c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    // The observer hears only of files that opened.
    if (file && FileReadObserver()) FileReadObserver()(path);
    return file;
}

CFile::~CFile() { Close(); }

BOOL CFile::Open(const std::string& path, UINT) {
    // Closing first means a second Open on the same object does not leave the earlier stream open.
    Close();
    // The name as written opens at once; only a miss pays for the search in other letter cases.
    std::string name = path;
#ifndef _WIN32
    for (char& c : name)
        if (c == '\\') c = '/';
#endif
    m_fp = OpenForReading(name);
    if (!m_fp) {
        name = ResolveDataPath(path);
        m_fp = OpenForReading(name);
        if (!m_fp) return FALSE;
    }
    // On POSIX, fopen succeeds on a folder; such a handle is closed and the open reports failure.
    if (IsFolder(m_fp)) {
        Close();
        return FALSE;
    }
    m_path = name;
    FaultPlan* plan = PlannedFaults();
    // The limit is asked for once per successful open, so each open may spend one ReadFaults plan.
    m_failAfter = plan ? plan->reads.LimitFor(m_path) : -1;
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
    if (!m_fp) throw CFileException("file not open");
    if (m_failAfter >= 0) {
        // A planned fault fires when a request exceeds the remaining budget. With 100 bytes left,
        // reads of 60 and 40 pass and the next read of 1 throws. A first read of 101 throws at
        // once and reads nothing. The budget then stays at zero, so every later non-empty read
        // throws too.
        if (static_cast<std::int64_t>(count) > m_failAfter) {
            m_failAfter = 0;
            throw CFileException("read error in " + m_path);
        }
        m_failAfter -= count;
    }
    const std::size_t got = std::fread(buffer, 1, count, m_fp);
    // A short count alone means end of file; only ferror turns it into an exception.
    if (got < count && std::ferror(m_fp)) throw CFileException("read error in " + m_path + ": " + std::strerror(errno));
    return static_cast<UINT>(got);
}

std::uint64_t CFile::GetLength() const {
    if (!m_fp) return 0;
#ifndef _WIN32
    // On POSIX the size comes from the open descriptor. On Windows it comes from m_path, which is
    // the name that actually opened.
    struct stat st;
    return ::fstat(::fileno(m_fp), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
#else
    std::error_code ec;
    const auto size = fs::file_size(NativePath(m_path), ec);
    return ec ? 0 : size;
#endif
}

std::uint64_t CFile::GetPosition() const {
    if (!m_fp) return 0;
    const long pos = std::ftell(m_fp);
    // A failed ftell reads as position 0.
    return pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
}

void CFile::Seek(std::uint64_t position) {
    if (m_fp) std::fseek(m_fp, static_cast<long>(position), SEEK_SET);
}

void CFile::Close() {
    if (m_fp) std::fclose(m_fp);
    m_fp = nullptr;
}

BOOL CStdioFile::ReadString(std::string& line) {
    line.clear();
    if (!m_fp) throw CFileException("file not open");
    bool any = false;
    int c;
    while ((c = std::fgetc(m_fp)) != EOF) {
        any = true;
        // Each character, line feed included, spends one byte of the planned budget; once the
        // budget is zero, the next character throws.
        if (m_failAfter >= 0) {
            if (m_failAfter == 0) throw CFileException("read error in " + m_path);
            --m_failAfter;
        }
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (std::ferror(m_fp)) throw CFileException("read error in " + m_path + ": " + std::strerror(errno));
    // Dropping one trailing carriage return makes CRLF files give the same lines as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A last line without a line feed still counts and returns TRUE; the next call reads nothing
    // and returns FALSE.
    if (any) ++m_nLine;
    return any ? TRUE : FALSE;
}

bool FolderExists(const std::string& path) {
    // The empty path means the current folder, which is taken to exist.
    if (path.empty()) return true;
    std::error_code ec;
    return fs::is_directory(NativePath(ResolveDataPath(path)), ec);
}

std::string ExecutableFolder() {
    std::error_code ec;
    // Reads the /proc link of the running process; where that link cannot be read, the error gives
    // an empty string.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace lumi
