#pragma once
// A data set in a temporary folder: a data root, a second root and packs,
// with the data layer pointed at them for the length of one test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/writers/atd_writer.h"

namespace test_support {

// A fresh folder under the system's temporary folder, removed afterwards.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

class data_set_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Files under the data root or the second root (OS-relative, with '/').
    void write_data(const std::string& relative, const std::string& bytes);
    void write_second(const std::string& relative, const std::string& bytes);
    void write_pack(const std::string& pack_file, const writers::atd_writer& pack);
    // Row 0 of the mono monitor as text.
    static std::string mono_row(int row);

    temp_folder folder_;
    std::filesystem::path data_;
    std::filesystem::path second_;
};

}  // namespace test_support
