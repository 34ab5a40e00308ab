// What the desktop tests need around the program: a private Xvfb server, child processes with
// their output and exit codes, the X tools, and reading the screen.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace lumi::test {

using namespace std::chrono_literals;

// The program under test, or empty when the build did not make it.
std::string ProgramPath();
std::string ProbePath();
// True when `tool` is found on PATH.
bool HaveTool(const std::string& tool);

// A child process with its standard output readable line by line.
class Child {
public:
    // `env` entries replace or add variables; an empty value removes one.
    static std::unique_ptr<Child> Start(const std::vector<std::string>& argv,
                                        const std::map<std::string, std::string>& env,
                                        const std::vector<std::string>& wrapper = {});
    ~Child();  // kills the process if it still runs

    pid_t Pid() const { return m_pid; }
    // The next line of output, waiting up to `timeout`; nothing at the end or on time-out.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Reads lines until one starts with `prefix`; returns it.
    std::optional<std::string> WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout);
    // The exit code (a signal shows as 128 + its number); nothing when still running after `timeout`.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();
    const std::vector<std::string>& Lines() const { return m_lines; }
    // Whether a line read so far starts with `prefix`.
    bool Said(const std::string& prefix) const;

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    std::vector<std::string> m_lines;
    std::optional<int> m_exit;
};

// An Xvfb server on a free display number, for as long as the object lives.
class Xvfb {
public:
    // Nothing (and a reason) when Xvfb is missing or does not start. `options` go to Xvfb too
    // (e.g. "-extension", "MIT-SHM": a server that shares no memory, as a remote one).
    static std::unique_ptr<Xvfb> Start(int width, int height, int depth, std::string& why,
                                       const std::vector<std::string>& options = {});
    ~Xvfb();
    const std::string& Display() const { return m_display; }
    // Environment for a program on this server (DISPLAY, a settings file, no Wayland).
    std::map<std::string, std::string> Env(const std::string& settingsFile = {}) const;
    // Runs an X tool (xdotool, import, ...) on this server; returns its exit code.
    int Run(const std::vector<std::string>& argv) const;
    // Our own connection, for making windows and reading pixels.
    _XDisplay* X() const { return m_x; }

    struct Rgb {
        int r, g, b;
    };
    Rgb Pixel(int x, int y) const;  // of the root window: what the screen shows
    // The whole screen as 8-bit RGB, rows top first (one request: one moment).
    std::vector<std::uint8_t> ScreenRgb() const;
    // A top-level window of ours covering the screen, waiting for it.
    std::optional<unsigned long> WaitForFullScreenWindow(std::chrono::milliseconds timeout) const;
    std::pair<int, int> Pointer() const;
    // A button pressed and released at once (XTEST, one request batch): the program sees both
    // before it can react, so what it does to the pointer afterwards stays.
    void Click(int button) const;
    // Waits until the pixel at (x, y) shows `c` (within a tolerance per channel).
    bool WaitForPixel(int x, int y, Rgb c, std::chrono::milliseconds timeout, int tolerance = 8) const;
    // A top-level window filled with a colour, mapped; returns its id.
    unsigned long MakeWindow(int x, int y, int width, int height, Rgb fill) const;
    void DestroyWindow(unsigned long w) const;
    // Marks a window as a screen saver daemon marks its own: the virtual root (__SWM_VROOT).
    void MarkVirtualRoot(unsigned long w) const;
    // Gives the keyboard focus to a window, as a window manager does when another one activates.
    void Focus(unsigned long w) const;
    // The children of a window, bottom to top.
    std::vector<unsigned long> Children(unsigned long w) const;
    struct Geometry {
        int x, y, width, height;
    };
    std::optional<Geometry> WindowGeometry(unsigned long w) const;
    unsigned long Root() const;
    // A top-level window whose title (_NET_WM_NAME, else WM_NAME) is `title`, waiting for it.
    std::optional<unsigned long> WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const;
    std::string Title(unsigned long w) const;
    // The window that `w` is transient for (its owner), if any.
    std::optional<unsigned long> TransientFor(unsigned long w) const;
    // Waits until the keyboard focus is in window `w` (itself or one of its children).
    bool WaitForFocus(unsigned long w, std::chrono::milliseconds timeout) const;
    // Saves the screen as a PNG (for looking at after a failure).
    void Screenshot(const std::string& path) const;
    // The server goes away at once (SIGKILL), as when the session ends under the program. Our
    // own connection is closed first; nothing else of this object may be used afterwards.
    void Kill();

private:
    pid_t m_pid = -1;
    std::string m_display;
    _XDisplay* m_x = nullptr;
};

// A fresh folder under the temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);
// A PNG as 8-bit RGB rows, top first; empty when it cannot be read.
std::vector<std::uint8_t> ReadPngRgb(const std::string& path, int& width, int& height);
void WriteFile(const std::string& path, const std::string& text);

}  // namespace lumi::test
