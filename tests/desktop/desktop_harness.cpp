/*
 * Provides the desktop test harness: child processes whose standard output is read back line by
 * line, and a private Xvfb server reached through a second X connection for pixels, windows, focus
 * and titles. Child::Start forks with a pipe on stdout; ReadLine turns the bytes into lines and
 * also keeps them in m_lines for Said and Lines. Running reaps the process once and caches its
 * exit code for WaitExit. Xvfb::Start picks up the display number that Xvfb reports itself, and
 * every query then goes through the shared connection m_x. The Wait functions poll against a
 * deadline until it runs out, and the file helpers handle temporary folders, text and PNG input.
 */
#include "desktop_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The test process's own environment, which MergedEnvironment copies as the base for each child.
extern char** environ;

namespace lumi::test {
namespace {

using Clock = std::chrono::steady_clock;

// Windows of the program under test come and go while we look at them: errors are expected.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Clamped at zero because poll treats a negative timeout as "wait forever"; zero makes it return
// at once.
int Remaining(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Keyed by name, so the result comes out sorted and an entry without '=' is dropped; for example
// {"DISPLAY": ":5", "WAYLAND_DISPLAY": ""} sets DISPLAY and removes WAYLAND_DISPLAY.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : changes) {
        if (v.empty())
            all.erase(k);
        else
            all[k] = v;
    }
    std::vector<std::string> out;
    for (const auto& [k, v] : all) out.push_back(k + "=" + v);
    return out;
}

// The pointers point into the strings of v, so v must outlive the result and stay unchanged; the
// trailing null ends the array for exec.
std::vector<char*> CStrings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (std::string& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A signal N maps to 128 + N, so SIGTERM (15) gives 143; any other status gives -1.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
}  // namespace

// Fixed at build time by the LUMIDREA_PROGRAM macro; ProbePath does the same with LUMIDREA_PROBE.
std::string ProgramPath() {
#ifdef LUMIDREA_PROGRAM
    return LUMIDREA_PROGRAM;
#else
    return {};
#endif
}

std::string ProbePath() {
#ifdef LUMIDREA_PROBE
    return LUMIDREA_PROBE;
#else
    return {};
#endif
}

// Empty PATH fields are skipped; a directory counts only if dir/tool is executable, and
// /usr/bin:/bin is searched when PATH is unset.
bool HaveTool(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

// ---------------------------------------------------------------- Child

std::unique_ptr<Child> Child::Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                                    const std::vector<std::string>& wrapper) {
    // Only stdout goes through the pipe; stderr is inherited unless a wrapper redirects it.
    int out[2];
    if (pipe(out) != 0) return nullptr;
    // The wrapper words come first: wrapper {"sh", "-c", ...} with argv {prog, "x"} runs sh -c ...
    // prog x.
    std::vector<std::string> args = wrapper;
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<std::string> envs = MergedEnvironment(env);
    // Every array is built before fork, so the child only has to redirect and exec.
    std::vector<char*> cargs = CStrings(args);
    std::vector<char*> cenv = CStrings(envs);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setpgid(0, 0);  // its own group: killing it takes whatever it started
        // The path is tried as given first; if that fails (for example with a bare name), execvpe
        // searches PATH, and 127 is the exit code when both fail.
        execve(cargs[0], cargs.data(), cenv.data());
        execvpe(cargs[0], cargs.data(), cenv.data());
        _exit(127);
    }
    // Without this close the parent would hold a writer open and read would never return 0 at EOF.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return nullptr;
    }
    // Non-blocking, so a read after poll cannot hang even when poll's readiness was only a hangup.
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
    auto c = std::make_unique<Child>();
    c->m_pid = pid;
    c->m_out = out[0];
    return c;
}

// Kills the process group (negative pid) so that anything the child started dies too, then the pid
// itself in case the child had not yet run setpgid; waitpid reaps it.
Child::~Child() {
    if (Running()) {
        kill(-m_pid, SIGKILL);
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    if (m_out >= 0) close(m_out);
}

// Complete lines already in m_buffer are returned first, without their newline. A trailing piece
// with no newline is never returned, and once EOF has closed m_out and the buffer holds no
// newline, every later call gives nothing.
std::optional<std::string> Child::ReadLine(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (true) {
        const auto nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            std::string line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            m_lines.push_back(line);
            return line;
        }
        if (m_out < 0) return std::nullopt;
        pollfd p{m_out, POLLIN, 0};
        // Gives nothing on timeout or poll error; at EOF poll reports a hangup, read returns 0 and
        // the descriptor is closed.
        if (poll(&p, 1, Remaining(end)) <= 0) return std::nullopt;
        char buf[512];
        const ssize_t n = read(m_out, buf, sizeof buf);
        if (n > 0) {
            m_buffer.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            close(m_out);
            m_out = -1;
        }
    }
}

// Lines that do not match are used up here but stay in m_lines, so Said still sees them; an empty
// prefix matches the first line.
std::optional<std::string> Child::WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (true) {
        std::optional<std::string> line = ReadLine(std::chrono::milliseconds(Remaining(end)));
        if (!line) return std::nullopt;
        if (line->rfind(prefix, 0) == 0) return line;
    }
}

bool Child::Said(const std::string& prefix) const {
    for (const std::string& l : m_lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

// Once reaped, the decoded status is kept in m_exit and waitpid is not called again for that pid.
bool Child::Running() {
    if (m_exit) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_exit = DecodeStatus(status);
        return false;
    }
    return true;
}

// Checks every 10 ms; after the exit, ReadLine(0ms) drains what is already in the pipe and stops
// at the first empty result.
std::optional<int> Child::WaitExit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Running()) {
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
    // Whatever it still wrote becomes lines.
    while (ReadLine(0ms)) {
    }
    return m_exit;
}

// ---------------------------------------------------------------- Xvfb

std::unique_ptr<Xvfb> Xvfb::Start(int width, int height, int depth, std::string& why,
                                  const std::vector<std::string>& options) {
    // why is set on every failure path, and the caller skips the test with that text.
    if (!HaveTool("Xvfb")) {
        why = "Xvfb is not installed (apt-get install xvfb)";
        return nullptr;
    }
    // Xvfb picks a free display number and writes it, ending in a newline, to the descriptor named
    // after -displayfd.
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe";
        return nullptr;
    }
    // For example 640, 480, 24 gives "640x480x24".
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    // Made before the fork: the child only executes.
    std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-ac"};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // The child inherits fds[1], which is how Xvfb can write to the descriptor number it was
    // given.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        setpgid(0, 0);
        execvp("Xvfb", args.data());
        _exit(127);
    }
    // Closing the write end lets read return 0 if Xvfb exits without reporting a number.
    close(fds[1]);
    std::string number;
    // The whole wait for the number, however many reads it takes, is bounded by 15 s.
    const auto end = Clock::now() + 15s;
    while (number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, Remaining(end)) <= 0) break;
        char c[32];
        const ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0) break;
        number.append(c, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // The object is made before the checks, so on a failed return its destructor still stops the
    // started server.
    auto x = std::unique_ptr<Xvfb>(new Xvfb);
    x->m_pid = pid;
    if (number.find('\n') == std::string::npos) {
        why = "Xvfb did not start";
        return nullptr;
    }
    // For example "5\n" gives ":5".
    x->m_display = ":" + number.substr(0, number.find('\n'));
    x->m_x = XOpenDisplay(x->m_display.c_str());
    // The handler applies to every connection in this process, so X errors from windows that have
    // vanished do not abort the tests.
    XSetErrorHandler(IgnoreXError);
    if (!x->m_x) {
        why = "cannot connect to Xvfb on " + x->m_display;
        return nullptr;
    }
    return x;
}

// Sends SIGTERM, then waits up to 200 × 10 ms = 2 s before using SIGKILL; after Kill, m_pid is -1
// and nothing is sent.
Xvfb::~Xvfb() {
    if (m_x) XCloseDisplay(m_x);
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(m_pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
}

void Xvfb::Kill() {
    if (m_x) XCloseDisplay(m_x);
    m_x = nullptr;
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

// The empty values make MergedEnvironment remove WAYLAND_DISPLAY and XSCREENSAVER_WINDOW from the
// child's environment.
std::map<std::string, std::string> Xvfb::Env(const std::string& settingsFile) const {
    std::map<std::string, std::string> env{{"DISPLAY", m_display}, {"WAYLAND_DISPLAY", ""},
                                           {"XSCREENSAVER_WINDOW", ""}};
    if (!settingsFile.empty()) env["LUMIDREA_SETTINGS"] = settingsFile;
    return env;
}

// Returns -1 when the tool cannot start or is still running after 20 s; in that case the Child
// destructor kills it.
int Xvfb::Run(const std::vector<std::string>& argv) const {
    auto c = Child::Start(argv, Env());
    if (!c) return -1;
    return c->WaitExit(20s).value_or(-1);
}

unsigned long Xvfb::Root() const { return DefaultRootWindow(m_x); }

// A 1×1 image of the root window; a failed read gives -1 in each channel, which no colour
// comparison matches.
Xvfb::Rgb Xvfb::Pixel(int x, int y) const {
    XImage* img = XGetImage(m_x, Root(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return Rgb{-1, -1, -1};
    const unsigned long p = XGetPixel(img, 0, 0);
    Rgb out{};
    // For paletted visuals the pixel is looked up in the colormap, and each 16-bit component is
    // cut to 8 bits.
    if (img->depth == 8 || !img->red_mask) {
        XColor c{};
        c.pixel = p;
        XQueryColor(m_x, DefaultColormap(m_x, DefaultScreen(m_x)), &c);
        out = Rgb{c.red >> 8, c.green >> 8, c.blue >> 8};
    } else {
        // The shift finds the mask's lowest bit; mask 0xf800 gives shift 11 and max 31, so v = 31
        // becomes 255.
        const auto channel = [p](unsigned long mask) {
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            const unsigned long max = mask >> shift;
            return static_cast<int>(((p & mask) >> shift) * 255 / max);
        };
        out = Rgb{channel(img->red_mask), channel(img->green_mask), channel(img->blue_mask)};
    }
    XDestroyImage(img);
    return out;
}

std::pair<int, int> Xvfb::Pointer() const {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(m_x, Root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

void Xvfb::Click(int button) const {
    XTestFakeButtonEvent(m_x, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(m_x, static_cast<unsigned>(button), False, CurrentTime);
    XSync(m_x, False);
}

// Reading the whole screen in one XGetImage gives a single consistent moment; the rows come out
// packed at width × 3 bytes.
std::vector<std::uint8_t> Xvfb::ScreenRgb() const {
    XWindowAttributes a{};
    XGetWindowAttributes(m_x, Root(), &a);
    std::vector<std::uint8_t> out;
    XImage* img = XGetImage(m_x, Root(), 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
    if (!img) return out;
    out.reserve(static_cast<std::size_t>(a.width) * a.height * 3);
    const auto channel = [](unsigned long p, unsigned long mask) {
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long max = mask >> shift;
        const unsigned long v = (p & mask) >> shift;
        // Bit replication, as the program's own pictures expand 5- and 6-bit channels.
        if (max == 31) return static_cast<std::uint8_t>((v << 3) | (v >> 2));
        if (max == 63) return static_cast<std::uint8_t>((v << 2) | (v >> 4));
        return static_cast<std::uint8_t>(v * 255 / max);
    };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            out.push_back(channel(p, img->red_mask));
            out.push_back(channel(p, img->green_mask));
            out.push_back(channel(p, img->blue_mask));
        }
    XDestroyImage(img);
    return out;
}

// Only direct children of the root count, and only when viewable, at 0,0 and exactly the root's
// size; each poll runs at least once, even with a zero timeout.
std::optional<unsigned long> Xvfb::WaitForFullScreenWindow(std::chrono::milliseconds timeout) const {
    XWindowAttributes root{};
    XGetWindowAttributes(m_x, Root(), &root);
    const auto end = Clock::now() + timeout;
    while (true) {
        for (unsigned long w : Children(Root())) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(m_x, w, &a) && a.map_state == IsViewable && a.x == 0 && a.y == 0 &&
                a.width == root.width && a.height == root.height)
                return w;
        }
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

// Each channel may differ by up to the tolerance: with 8, a reading of 250 still matches 255.
bool Xvfb::WaitForPixel(int x, int y, Rgb c, std::chrono::milliseconds timeout, int tolerance) const {
    const auto end = Clock::now() + timeout;
    while (true) {
        const Rgb p = Pixel(x, y);
        if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance)
            return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// Multiplying by 257 spreads 0–255 over 0–65535, so 255 becomes 65535; XSync makes sure the window
// is created and mapped on the server before the call returns.
unsigned long Xvfb::MakeWindow(int x, int y, int width, int height, Rgb fill) const {
    XColor c{};
    c.red = static_cast<unsigned short>(fill.r * 257);
    c.green = static_cast<unsigned short>(fill.g * 257);
    c.blue = static_cast<unsigned short>(fill.b * 257);
    XAllocColor(m_x, DefaultColormap(m_x, DefaultScreen(m_x)), &c);
    const Window w = XCreateSimpleWindow(m_x, Root(), x, y, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, 0, c.pixel);
    XMapWindow(m_x, w);
    XSync(m_x, False);
    return w;
}

void Xvfb::DestroyWindow(unsigned long w) const {
    XDestroyWindow(m_x, w);
    XSync(m_x, False);
}

// The property is of type WINDOW, format 32, and its value is the window's own id.
void Xvfb::MarkVirtualRoot(unsigned long w) const {
    const Window id = w;
    XChangeProperty(m_x, w, XInternAtom(m_x, "__SWM_VROOT", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
    XSync(m_x, False);
}

void Xvfb::Focus(unsigned long w) const {
    XSetInputFocus(m_x, w, RevertToParent, CurrentTime);
    XSync(m_x, False);
}

// XQueryTree lists the children in stacking order, bottom first; on failure the result is empty.
std::vector<unsigned long> Xvfb::Children(unsigned long w) const {
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned int n = 0;
    std::vector<unsigned long> out;
    if (XQueryTree(m_x, w, &root, &parent, &kids, &n)) {
        out.assign(kids, kids + n);
        if (kids) XFree(kids);
    }
    return out;
}

// x and y are relative to the window's parent.
std::optional<Xvfb::Geometry> Xvfb::WindowGeometry(unsigned long w) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(m_x, w, &a)) return std::nullopt;
    return Geometry{a.x, a.y, a.width, a.height};
}

// _NET_WM_NAME is read as UTF8_STRING, up to 1024 units of 32 bits; items counts bytes here. If
// that fails, WM_NAME is read through XFetchName, and data is freed whichever path was taken.
std::string Xvfb::Title(unsigned long w) const {
    const Atom netName = XInternAtom(m_x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_x, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(m_x, w, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success &&
        data && type == utf8) {
        title.assign(reinterpret_cast<char*>(data), items);
    } else {
        char* name = nullptr;
        if (XFetchName(m_x, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    if (data) XFree(data);
    return title;
}

// Only viewable direct children of the root are checked, and the title must match exactly.
std::optional<unsigned long> Xvfb::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const {
    const auto end = Clock::now() + timeout;
    while (true) {
        for (unsigned long w : Children(Root())) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(m_x, w, &a) && a.map_state == IsViewable && Title(w) == title) return w;
        }
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

// An owner of 0 is treated the same as having no hint.
std::optional<unsigned long> Xvfb::TransientFor(unsigned long w) const {
    Window owner = 0;
    if (!XGetTransientForHint(m_x, w, &owner) || owner == 0) return std::nullopt;
    return owner;
}

// Only w and its direct children count; focus on a grandchild does not match.
bool Xvfb::WaitForFocus(unsigned long w, std::chrono::milliseconds timeout) const {
    const auto end = Clock::now() + timeout;
    while (true) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_x, &focus, &revert);
        if (focus == w) return true;
        for (unsigned long child : Children(w))
            if (child == focus) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// Runs ImageMagick's import through Run; its exit code is ignored.
void Xvfb::Screenshot(const std::string& path) const { Run({"import", "-window", "root", path}); }

// ---------------------------------------------------------------- files

TempDir::TempDir() {
    // mkdtemp fills in the XXXXXX in place; if it fails, m_path stays empty and File gives
    // "/name".
    std::string pattern = (std::filesystem::temp_directory_path() / "lumidrea-desktop-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_path = pattern;
}

// Errors during removal are swallowed into ec, so the destructor never throws.
TempDir::~TempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Setting the format after begin-read asks libpng to convert to 8-bit RGB; a row stride of 0 means
// the rows are packed. On failure, width and height are left untouched.
std::vector<std::uint8_t> ReadPngRgb(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return out;
}

// Replaces any existing content; write errors are not reported.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace lumi::test
