/*
 * Gives a test its own data set on disk and points the data layer's globals at it. SetUp makes the
 * two root folders and clears what earlier tests left in the pack map and path cache before it
 * sets the roots; the write helpers then fill those folders. TearDown empties the roots again, and
 * the folder itself goes with the temp_folder member.
 */
#include "tests/support/data_fixture.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "base/data_file.h"
#include "base/mono_screen.h"
#include "host/files.h"
#include "host/mono.h"

namespace test_support {

temp_folder::temp_folder() {
    static std::atomic<int> serial{0};
    std::random_device seed;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() /
                ("talvane-" + std::to_string(seed()) + "-" + std::to_string(serial++));
        // create_directory returns false when the folder is already there, so a name in use leads
        // to another try and no two fixtures share a folder.
        if (std::filesystem::create_directory(path_)) break;
    }
}

temp_folder::~temp_folder() {
    // With an error code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void data_set_test::SetUp() {
    data_ = folder_.path() / "data";
    second_ = folder_.path() / "second";
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(second_);
    pack_map().clear();
    host::clear_path_cache();
    set_data_root_only((data_.string() + "/").c_str());
    // The second root is copied in before the two calls below, which take no arguments and work
    // from the globals.
    const std::string second = second_.string() + "/";
    std::strncpy(g_source_data_root.data(), second.c_str(), g_source_data_root.size() - 1);
    set_source_data_root();
    take_pack_roots();
    g_packs_on = 1;
    g_diag_files = 0;
}

void data_set_test::TearDown() {
    pack_map().clear();
    g_source_data_root.fill('\0');
    set_data_root_only("");
    take_pack_roots();
    g_packs_on = 1;
    g_mono_off = 1;
}

void data_set_test::write_data(const std::string& relative, const std::string& bytes) {
    write_file(data_ / relative, bytes);
}

void data_set_test::write_second(const std::string& relative, const std::string& bytes) {
    write_file(second_ / relative, bytes);
}

void data_set_test::write_pack(const std::string& pack_file, const writers::atd_writer& pack) {
    ASSERT_TRUE(pack.save(data_ / pack_file));
}

// Works for any row, not just the first: the row's cells start at row * mono_columns, and only the
// low byte of each, the character, is kept.
std::string data_set_test::mono_row(int row) {
    std::string text;
    for (int c = 0; c < host::mono_columns; ++c)
        text += static_cast<char>(host::mono_cells()[static_cast<size_t>(row * host::mono_columns + c)] & 0xFF);
    return text;
}

}  // namespace test_support
