// Runs the real program headless and reads what it wrote on stderr.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/process.h"
#include "tests/support/data_fixture.h"

namespace fs = std::filesystem;

namespace {

struct outcome {
    int exit_code = -1;
    std::string err;
};

class talvane_run : public testing::Test {
protected:
    void SetUp() override {
        scratch = folder.path();
    }

    // Its own lock folder and settings folder, so runs never meet each other
    // or a copy the developer has open.
    outcome run(const std::string& options) {
        fs::path err_file = scratch / "stderr.txt";
        std::string command = "cd '" + scratch.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR='" +
                              scratch.string() + "' XDG_CONFIG_HOME='" + scratch.string() + "' '" TALVANE_BINARY_DIR
                              "/talvane' " + options + " </dev/null >/dev/null 2>'" + err_file.string() + "'";
        int status = std::system(command.c_str());
        outcome out;
        // The shell's status: the exit code sits in the second byte.
        if (status != -1 && (status & 0x7f) == 0) out.exit_code = (status >> 8) & 0xff;
        std::ifstream in(err_file);
        std::stringstream text;
        text << in.rdbuf();
        out.err = text.str();
        return out;
    }

    test_support::temp_folder folder;
    fs::path scratch;
};

TEST_F(talvane_run, starts_and_ends_headless_full_screen_and_windowed) {
    for (const char* options : {"", "-window", "-WINDOW  norand"}) {
        outcome out = run(options);
        EXPECT_EQ(out.exit_code, 0) << options << "\n" << out.err;
        size_t called = out.err.find("WinMain called.\n");
        size_t exiting = out.err.find("WinMain exiting.\n");
        ASSERT_NE(called, std::string::npos) << out.err;
        ASSERT_NE(exiting, std::string::npos) << out.err;
        EXPECT_LT(called, exiting);
        EXPECT_EQ(out.err.find("Exception"), std::string::npos) << out.err;
    }
}

TEST_F(talvane_run, a_second_copy_ends_with_0_at_once) {
    setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
    ASSERT_TRUE(host::acquire_single_instance());  // this process is the first copy
    outcome out = run("");
    host::release_single_instance();
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_NE(out.err.find("WinMain called.\n"), std::string::npos) << out.err;
    EXPECT_EQ(out.err.find("WinMain exiting.\n"), std::string::npos) << out.err;
}

}  // namespace
