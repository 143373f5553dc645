// The sample movies as a run of the program finds them: the second root
// comes from "SrcPath" in the settings the generator leaves beside the build
// for the sample run, and the AVI movies, which live under the second root
// only, open there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/data_file.h"
#include "host/debug_output.h"
#include "host/files.h"
#include "platform/avi_movie.h"
#include "tests/support/config_home.h"

namespace {

class sample_movies_test : public ::testing::Test {
protected:
    void SetUp() override { host::capture_debug_output(&debug_); }
    void TearDown() override {
        host::capture_debug_output(nullptr);
        g_source_data_root.fill('\0');
        set_source_data_root();
        host::clear_path_cache();
    }
    std::string debug_;
};

TEST_F(sample_movies_test, the_sample_run_finds_the_avi_movies_through_srcpath) {
    const std::filesystem::path build = TALVANE_BINARY_DIR;
    const std::filesystem::path settings = build / "config" / "talvane" / "registry.txt";
    ASSERT_TRUE(std::filesystem::exists(settings));
    // A run with XDG_CONFIG_HOME at the build's "config" folder, on a copy so
    // that nothing the test does reaches the build's file.
    test_support::temp_config_home home;
    std::filesystem::create_directories(home.path() / "talvane");
    std::filesystem::copy_file(settings, home.path() / "talvane" / "registry.txt");
    load_source_data_path();
    set_source_data_root();
    EXPECT_EQ(std::string(g_source_data_root.data()), (build / "source").string() + "\\data\\");
    for (const char* name : {"cuts\\raw8.avi", "cuts\\cinepak.avi", "cuts\\silent.avi"}) {
        avi_movie movie(name);
        EXPECT_EQ(movie.finished(), 0) << name;
        EXPECT_GT(movie.frame_count(), 0) << name;
    }
}

}  // namespace
