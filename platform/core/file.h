// Files read by the program: raw bytes (CFile) and text lines (CStdioFile). Opening reports
// failure as a result; a read error while reading raises CFileException, which callers catch
// where a failed read must become a message.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/core/types.h"

namespace lumi {

class CFileException : public std::runtime_error {
public:
    explicit CFileException(const std::string& what) : std::runtime_error(what) {}
};

// Finds the file a path names the way Windows would: '\' also separates folders on POSIX, and a
// name that does not exist as written matches one in another letter case in the same folder.
std::string ResolveDataPath(const std::string& path);

// Text files the program reads (conf.lst, the settings, motion config files) are at most this
// long; a longer one is refused as if it could not be read.
inline constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t{1} << 20;
// TRUE when a text file of `length` bytes is too long to read. The first time in a run that a
// path is refused, the user is told which file it is (TheTooLongFileNotices).
bool TextFileTooLong(const std::string& path, std::uint64_t length);

// The text files refused as too long so far in this run, each told to the user once: conf.lst is
// read at every scene change, and a box each time would stop the saver. One per process, as the
// run is; Reset starts a new run's record (for tests and fuzzing).
class TooLongFileNotices {
public:
    // True the first time `path` is given.
    bool FirstFor(const std::string& path) { return m_told.insert(path).second; }
    void Reset() { m_told.clear(); }

private:
    std::set<std::string> m_told;
};
TooLongFileNotices& TheTooLongFileNotices();
// Opens a file named in UTF-8 for reading in binary mode (through the wide-character call on
// Windows, so a folder below a Japanese user name opens whatever the system's code page).
std::FILE* OpenForReading(const std::string& path);
// Told the name of each file OpenForReading opens, for a tool that lists what the program read;
// an empty function tells no one. Not for use from more than one thread.
void SetFileReadObserver(std::function<void(const std::string& path)> observer);
// The same name as the file system's own path type.
std::filesystem::path NativePath(const std::string& path);

// TRUE when `path` names a folder (in any letter case, as ResolveDataPath finds it). The empty
// path is the current folder.
bool FolderExists(const std::string& path);

// The folder of the running program's executable; empty when it cannot be told.
std::string ExecutableFolder();

class CFile {
public:
    enum OpenFlags : UINT { modeRead = 0, typeBinary = 0, typeText = 0x4000, shareDenyWrite = 0x20, shareDenyNone = 0x40 };
    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE when the file cannot be opened; nothing is shown.
    BOOL Open(const std::string& path, UINT flags = modeRead);
    // Bytes read, fewer at the end of the file; a read error raises CFileException.
    UINT Read(void* buffer, UINT count);
    std::uint64_t GetLength() const;
    std::uint64_t GetPosition() const;
    void Seek(std::uint64_t position);
    void Close();
    bool IsOpen() const { return m_fp != nullptr; }
    // The open file as a C stream, for readers written against one (the JPEG library).
    std::FILE* Stream() const { return m_fp; }
    const std::string& GetFilePath() const { return m_path; }

protected:
    std::FILE* m_fp = nullptr;
    std::string m_path;
    std::int64_t m_failAfter = -1;  // reads fail after this many more bytes (negative: never); see ReadFaults
};

class CStdioFile : public CFile {
public:
    // One line without its line feed (or carriage return + line feed); FALSE at the end of the file.
    BOOL ReadString(std::string& line);
    // The number of the line ReadString gave last, counting from 1; 0 before the first.
    int GetLineNumber() const { return m_nLine; }

private:
    int m_nLine = 0;
};

}  // namespace lumi
