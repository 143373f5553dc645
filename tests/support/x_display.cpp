/*
 * Runs a private Xvfb server and drives it from outside through shell commands. The constructor
 * makes a temporary folder, starts the server, waits for its display number, writes the key script
 * and tries it once without keys. The folder also holds the server's process id and the
 * screenshots. A filled name_ marks the display as usable; without it key presses, xdotool and
 * screenshots fail at once. The destructor stops the server and removes the folder.
 */
#include "tests/support/x_display.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <thread>

namespace test_support {

namespace fs = std::filesystem;

namespace {

constexpr int k_start_wait_ms = 10000;

// Sends the keys through the X test extension: python3 with ctypes, so that
// neither X headers nor X libraries come into the test build. Arguments come
// in threes: a file, what it must hold first (a number of lines, or "=" and
// a text), and the key's name ("-" for none). The files are the program's own
// output, polled as it goes.
const char* const k_key_script = R"(import ctypes, os, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xt = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xt.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
class attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(attributes)]
x11.XFree.argtypes = [ctypes.c_void_p]
def window_shown():
    root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    children = ctypes.POINTER(ctypes.c_ulong)()
    if not x11.XQueryTree(d, x11.XDefaultRootWindow(d), ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
        return False
    shown = False
    for i in range(count.value):
        a = attributes()
        if x11.XGetWindowAttributes(d, children[i], ctypes.byref(a)) and a.map_state == 2:
            shown = True
    if children:
        x11.XFree(children)
    return shown
def holds(path, condition):
    if condition == "@window":
        return window_shown()
    try:
        with open(path, "rb") as f:
            text = f.read()
    except OSError:
        return False
    if condition.startswith("="):
        return condition[1:].encode() in text
    return text.count(b"\n") >= int(condition)
d = x11.XOpenDisplay(sys.argv[1].encode())
if not d:
    sys.exit(3)
xt.XTestFakeMotionEvent(d, -1, 320, 240, 0)
x11.XSync(d, 0)
args = sys.argv[2:]
for i in range(0, len(args), 3):
    path, condition, name = args[i], args[i + 1], args[i + 2]
    give_up = time.monotonic() + 120
    while not holds(path, condition):
        if time.monotonic() > give_up:
            sys.exit(5)
        time.sleep(0.005)
    if name == "-":
        continue
    code = x11.XKeysymToKeycode(d, x11.XStringToKeysym(name.encode()))
    if code == 0:
        sys.exit(4)
    xt.XTestFakeKeyEvent(d, code, 1, 0)
    x11.XSync(d, 0)
    xt.XTestFakeKeyEvent(d, code, 0, 0)
    x11.XSync(d, 0)
x11.XCloseDisplay(d)
)";

// Keeps spaces and shell signs in a path literal; the path itself must hold no single quote.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller can
// poll for one that is not there yet.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Failure does not throw: it leaves name_ empty and the reason in problem_.
x_display::x_display(int width, int height) {
    std::random_device seed;
    // The random number keeps test processes that run side by side in folders of their own.
    folder_ = (fs::temp_directory_path() / ("talvane-x-" + std::to_string(seed()))).string();
    fs::create_directories(folder_);
    const fs::path display_file = fs::path(folder_) / "display";
    // Xvfb picks a free display number and writes it to descriptor 3.
    const std::string start = "command -v Xvfb >/dev/null 2>&1 && { Xvfb -displayfd 3 -screen 0 " + std::to_string(width) + "x" +
                              std::to_string(height) + "x24 -nolisten tcp 3>" + quoted(display_file) + " >/dev/null 2>&1 & echo $! > " +
                              quoted(fs::path(folder_) / "pid") + "; }";
    // The shell puts Xvfb in the background and returns at once, so status 0 means that the
    // program was found and its process id written, not that the server is up.
    if (std::system(start.c_str()) != 0) {
        problem_ = "Xvfb is not installed";
        return;
    }
    // Read before the wait, so that the destructor can also stop a server that never reports its
    // number.
    server_pid_ = slurp(fs::path(folder_) / "pid");
    std::string number;
    // At most 500 polls, 20 ms apart; only the sleeps are counted, so the real wait is a little
    // longer.
    for (int waited = 0; waited < k_start_wait_ms; waited += 20) {
        const std::string text = slurp(display_file);
        // The newline comes last, so text without it may be half a number: "1" could still become
        // "12".
        if (!text.empty() && text.back() == '\n') {
            number = text.substr(0, text.size() - 1);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (number.empty()) {
        problem_ = "Xvfb did not start";
        return;
    }
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before python3 runs it.
    std::ofstream(fs::path(folder_) / "keys.py") << k_key_script;
    name_ = ":" + number;
    // name_ must be set by now, as press_keys refuses an empty one. With no keys the script still
    // loads both libraries, opens the display and moves the pointer, which shows that sending can
    // work.
    if (!press_keys({})) {
        problem_ = "no python3 with libX11.so.6 and libXtst.so.6 to send keys";
        name_.clear();
    }
}

x_display::~x_display() {
    // The text goes into a shell command, so it is used only if it holds nothing but digits and
    // newlines.
    if (!server_pid_.empty() && server_pid_.find_first_not_of("0123456789\n") == std::string::npos)
        std::system(("kill " + server_pid_.substr(0, server_pid_.find('\n')) + " 2>/dev/null").c_str());
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

// One python3 run handles the whole list and the call blocks until it ends, up to about 120
// seconds for each wait. The program that writes the files must therefore run alongside, not be
// started after this returns.
bool x_display::press_keys(const std::vector<x_key_press>& keys) const {
    if (name_.empty()) return false;
    std::string command = "python3 -I -S " + quoted(fs::path(folder_) / "keys.py") + " " + name_;
    // Adds three arguments a key, such as 'log' '3' space. An empty key name becomes "-", since
    // nothing at all would leave two arguments and shift the ones after it. The condition must
    // hold no single quote.
    for (const x_key_press& k : keys)
        command += " " + quoted(fs::path(k.file)) + " '" + k.condition + "' " + (k.keysym.empty() ? "-" : k.keysym);
    // The script's exit codes (3 no display, 4 unknown key, 5 wait given up) all become false
    // here.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace test_support

namespace test_support {

// The arguments reach the shell as they stand, so the caller does any quoting they need.
bool x_display::xdotool(const std::string& arguments) const {
    if (name_.empty()) return false;
    return std::system(("DISPLAY=" + name_ + " xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<uint32_t> x_display::screenshot(int& width, int& height) const {
    // Zeroed first, so that each early return gives a size of 0 x 0 with the empty result.
    width = height = 0;
    if (name_.empty()) return {};
    const fs::path file = fs::path(folder_) / "screen.xwd";
    if (std::system(("xwd -root -silent -display " + name_ + " -out " + quoted(file) + " 2>/dev/null").c_str()) != 0)
        return {};
    const std::string d = slurp(file);
    // The header: 25 big-endian 32-bit fields, then the window's name.
    const auto field = [&d](size_t i) {
        // Field 4 is bytes 16 to 19. Unsigned bytes matter: a signed one above 0x7F would spread
        // its sign over the higher bits.
        const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + 4 * i;
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    };
    // 25 fields of 4 bytes; this has to come before the first call of field, which does not check
    // the length.
    if (d.size() < 100) return {};
    const uint32_t header = field(0), w = field(4), h = field(5), byte_order = field(7), bits = field(11),
                   line = field(12), red = field(14), green = field(15), blue = field(16), colours = field(19);
    // The colour table, 12 bytes an entry, lies between header and pixels: a header of 104 bytes
    // and 256 colours put the first pixel at 3176.
    const size_t start = static_cast<size_t>(header) + 12u * colours;
    // 32 bits a pixel, or 24 packed (what the server gives while a GL
    // client holds the screen).
    const uint32_t bytes = bits / 8;
    // A line may be padded beyond its pixels but not shorter: 640 pixels need 2560 bytes at 32
    // bits and 1920 at 24. The size check keeps the loops below inside the file's data.
    if ((bits != 32 && bits != 24) || w == 0 || h == 0 || line < bytes * w ||
        d.size() < start + static_cast<size_t>(line) * h)
        return {};
    // Counts the zero bits below a mask: 0xFF0000 gives 16, 0xFF gives 0. An empty mask gives 0
    // instead of looping forever.
    const auto shift_of = [](uint32_t mask) {
        int s = 0;
        while (mask != 0 && (mask & 1u) == 0) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + start + static_cast<size_t>(y) * line + bytes * x;
            uint32_t v = 0;
            // Byte order 0 has the lowest byte first: 33 22 11 (hex) makes 0x112233. Otherwise the
            // highest is first, and three bytes are shifted by 16, 8 and 0.
            for (uint32_t i = 0; i < bytes; ++i)
                v |= uint32_t{p[i]} << (byte_order == 0 ? 8 * i : 8 * (bytes - 1 - i));
            // Each channel is moved down to bit 0 and then up to its place in 0x00RRGGBB, whatever
            // order the server's masks have; this takes masks of eight bits.
            out[static_cast<size_t>(y) * w + x] = (((v & red) >> shift_of(red)) << 16) |
                                                  (((v & green) >> shift_of(green)) << 8) | ((v & blue) >> shift_of(blue));
        }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return out;
}

}  // namespace test_support
