/*
 * Runs the built program in a temporary folder and gathers its exit code, stderr and running time.
 * A blocking run and a background start share one shell command line; the background one leaves
 * its state in small files in the folder, and finished() looks for rc.txt among them to learn of
 * the end. Other functions build and parse key streams and parse 8-bit BMP pictures with the same
 * little-endian reader. The folder goes when its object does, so results must be read before that.
 */
#include "tests/support/program_run.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

namespace {

constexpr size_t k_seed_size = 4;
constexpr size_t k_record_size = 6;

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t get32(const std::string& in, size_t at) {
    uint32_t v = 0;
    // A char may be signed, so the byte goes through uint8_t first: 0x80 would otherwise widen to
    // 0xffffff80 and spill into the higher bytes. Callers must test the size before.
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return v;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string key_stream_bytes(int32_t seed, const std::vector<key_record>& records) {
    std::string out;
    put32(out, static_cast<uint32_t>(seed));
    for (const key_record& r : records) {
        put32(out, static_cast<uint32_t>(r.tick));
        out.push_back(static_cast<char>(r.scan));
        out.push_back(static_cast<char>(r.released));
    }
    return out;
}

bool parse_key_stream(const std::string& bytes, int32_t& seed, std::vector<key_record>& records) {
    records.clear();
    // The first test also keeps the unsigned subtraction from wrapping. 4 bytes are a valid stream
    // without records; 17 leave 13, which is not a multiple of 6, and fail with the seed
    // untouched.
    if (bytes.size() < k_seed_size || (bytes.size() - k_seed_size) % k_record_size != 0) return false;
    seed = static_cast<int32_t>(get32(bytes, 0));
    for (size_t at = k_seed_size; at < bytes.size(); at += k_record_size)
        records.push_back(key_record{static_cast<int32_t>(get32(bytes, at)), static_cast<uint8_t>(bytes[at + 4]),
                                     static_cast<uint8_t>(bytes[at + 5])});
    return true;
}

void add_tap(std::vector<key_record>& records, int32_t tick, uint8_t scan) {
    records.push_back(key_record{tick, scan, 0});
    records.push_back(key_record{tick + 1, scan, 1});
}

program_folder::program_folder(const std::string& label) {
    std::random_device seed;
    path_ = fs::temp_directory_path() / ("talvane-run-" + label + "-" + std::to_string(seed()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    const fs::path built = fs::path(TALVANE_BINARY_DIR) / "talvane";
    std::error_code ec;
    // A link saves the copy but cannot cross file systems, as when the temporary folder is on
    // another one; then the file is copied.
    fs::create_hard_link(built, path_ / "talvane", ec);
    if (ec) fs::copy_file(built, path_ / "talvane", fs::copy_options::overwrite_existing);
    // The software renderer, so that a run with a display never stops at
    // the 3D library's choice dialog; a test of the choice writes its own.
    fs::create_directories(path_ / "config" / "talvane");
    std::ofstream(path_ / "config" / "talvane" / "registry.txt")
        << "[HKEY_CURRENT_USER\\Software\\Quillfen\\Talvane\\1.0]\n\"RL_DLL_NAME\"=\"none\"\n";
}

program_folder::~program_folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path program_folder::data_folder() { return fs::path(TALVANE_BINARY_DIR) / "data"; }

// The caller's environment comes after the defaults because the shell lets the later assignment of
// a variable win. The inner sh writes its own process id and then execs the program, which keeps
// that id; $0 is ./talvane and $@ the options.
std::string program_folder::command(const std::string& options, const std::string& environment,
                                    bool note_pid) const {
    // Its own lock and settings folders, so that runs never meet each other
    // or a copy the developer has open. The command line splits at spaces,
    // so the data folder's path must have none.
    // The settings go to a folder beside the executable: "talvane" in the
    // run's folder is the program itself, not a settings folder.
    return "cd " + quoted(path_) + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=" +
           quoted(path_) + " XDG_CONFIG_HOME=" + quoted(path_ / "config") + " " + environment + " " +
           // A started run notes its process in pid.txt and then becomes the program.
           (note_pid ? "sh -c 'echo $$ > pid.txt && exec \"$0\" \"$@\"' " : "") + "./talvane -o" +
           data_folder().string() + " " + options + " </dev/null >/dev/null 2>stderr.txt";
}

run_result program_folder::run(const std::string& options, const std::string& environment) const {
    const int64_t start = now_ms();
    const int status = std::system(command(options, environment).c_str());
    // The exit code stays -1 when the shell could not start or was ended by a signal; a status of
    // 768 (0x300) is exit code 3.
    run_result out;
    out.elapsed_ms = now_ms() - start;
    // The shell's status: the exit code sits in the second byte.
    if (status != -1 && (status & 0x7f) == 0) out.exit_code = (status >> 8) & 0xff;
    out.err = read("stderr.txt");
    return out;
}

void program_folder::start(const std::string& options, const std::string& environment) const {
    // An rc.txt left by an earlier run would make finished() report that run's end as this one's,
    // so it goes before the launch.
    fs::remove(path_ / "rc.txt");
    write("started.txt", std::to_string(now_ms()));
    fs::remove(path_ / "pid.txt");
    // The code is written to rc.tmp and renamed within the folder, so that rc.txt is never seen
    // half written. The brackets and the & put the whole sequence in the background, so this call
    // does not wait for the program.
    const std::string line = "( " + command(options, environment, true) + "; echo $? > " + quoted(path_ / "rc.tmp") +
                             " && mv " + quoted(path_ / "rc.tmp") + " " + quoted(path_ / "rc.txt") + " ) &";
    std::system(line.c_str());
}

bool program_folder::finished(run_result& result) const {
    if (!exists("rc.txt")) return false;
    result.exit_code = std::atoi(read("rc.txt").c_str());
    result.err = read("stderr.txt");
    // Counted up to this call, not to the program's end, so a late poll gives a longer time.
    result.elapsed_ms = now_ms() - std::atoll(read("started.txt").c_str());
    return true;
}

std::string program_folder::read(const std::string& file) const { return slurp(path_ / file); }

void program_folder::write(const std::string& file, const std::string& bytes) const {
    std::ofstream out(path_ / file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool program_folder::exists(const std::string& file) const { return fs::exists(path_ / file); }

std::vector<std::string> program_folder::lines(const std::string& file) const {
    std::istringstream in(read(file));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool read_bmp_contents(const std::string& bytes, bmp_contents& out) {
    constexpr size_t header = 54, table = 1024;
    if (bytes.size() < header + table || bytes.compare(0, 2, "BM") != 0) return false;
    out.width = static_cast<int32_t>(get32(bytes, 18));
    out.height = static_cast<int32_t>(get32(bytes, 22));
    // Two 16-bit fields read as one: 1 plane in the low half and 8 bits per pixel in the high
    // half, 0x00080001.
    const uint32_t bits_and_planes = get32(bytes, 26);
    const uint32_t compression = get32(bytes, 30);
    const uint32_t offset = get32(bytes, 10);
    // A top-down picture has a negative height and is refused here. The width and height are
    // already set by then, so the output counts only when the result is true.
    if (out.width <= 0 || out.height <= 0 || bits_and_planes != (8u << 16 | 1u) || compression != 0 ||
        offset != header + table)
        return false;
    // Rows are padded to a multiple of 4 bytes: a width of 641 takes 644. The exact size test that
    // follows keeps each substr below inside the bytes.
    const size_t row = (static_cast<size_t>(out.width) + 3) / 4 * 4;
    if (get32(bytes, 2) != bytes.size() || bytes.size() != offset + row * static_cast<size_t>(out.height))
        return false;
    out.colour_table = bytes.substr(header, table);
    out.rows.assign(static_cast<size_t>(out.height), std::string());
    // The file holds the bottom row first: with a height of 480, i = 0 fills row 479. The padding
    // is left out.
    for (int32_t i = 0; i < out.height; ++i)
        out.rows[static_cast<size_t>(out.height - 1 - i)] =
            bytes.substr(offset + row * static_cast<size_t>(i), static_cast<size_t>(out.width));
    return true;
}

}  // namespace test_support
