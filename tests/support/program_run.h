#pragma once
// Runs the real talvane program in a folder of its own: the program writes
// its captures and diagnostic files into its own folder, so each run gets a
// copy of the executable there and reads the built data set through "-o".
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// One key-stream record: the keyboard poll, the scan code, 1 for a release.
struct key_record {
    int32_t tick = 0;
    uint8_t scan = 0;
    uint8_t released = 0;
};

// The stream format: a 4-byte seed, then 6 bytes per record, little-endian.
std::string key_stream_bytes(int32_t seed, const std::vector<key_record>& records);
// Reads a stream back; false when its size is not a seed and whole records.
bool parse_key_stream(const std::string& bytes, int32_t& seed, std::vector<key_record>& records);
// A press at `tick` and its release at the next poll.
void add_tap(std::vector<key_record>& records, int32_t tick, uint8_t scan);

struct run_result {
    int exit_code = -1;
    std::string err;     // what the program wrote on stderr
    int64_t elapsed_ms = 0;
};

class program_folder {
public:
    explicit program_folder(const std::string& label);
    ~program_folder();
    program_folder(const program_folder&) = delete;
    program_folder& operator=(const program_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The built data set (the option "-o" points the program at it).
    static std::filesystem::path data_folder();

    // Runs the program with the options after the data option, headless
    // (SDL dummy drivers) unless `environment` says otherwise, and waits.
    run_result run(const std::string& options, const std::string& environment = "") const;
    // Starts it the same way without waiting; `finished` reports the end.
    // The program's process id is in "pid.txt" once it runs.
    void start(const std::string& options, const std::string& environment) const;
    bool finished(run_result& result) const;

    std::string read(const std::string& file) const;
    void write(const std::string& file, const std::string& bytes) const;
    bool exists(const std::string& file) const;
    // The lines of a text file the program wrote.
    std::vector<std::string> lines(const std::string& file) const;

private:
    std::string command(const std::string& options, const std::string& environment, bool note_pid = false) const;
    std::filesystem::path path_;
};

// An uncompressed 8-bit BMP file's picture: width, height, colour table
// (blue, green, red, reserved) and the rows top first.
struct bmp_contents {
    int32_t width = 0;
    int32_t height = 0;
    std::string colour_table;
    std::vector<std::string> rows;
};
bool read_bmp_contents(const std::string& bytes, bmp_contents& out);

}  // namespace test_support
