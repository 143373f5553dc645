// The real program choosing its 3D library at start-up, with SDL's offscreen
// driver (a GL context through EGL on Mesa's llvmpipe, no display): the
// stored choice of the OpenGL library runs the logo chain through it; a
// stored name the list does not offer runs in software and is cleared; with
// nothing stored the choice dialog comes (headless, it answers with the
// software line).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

using test_support::program_folder;
using test_support::run_result;

constexpr uint8_t k_escape = 1;

const char* const k_user_key = "[HKEY_CURRENT_USER\\Software\\Quillfen\\Talvane\\1.0]\n";

void store_choice(const program_folder& folder, const std::string& name) {
    std::filesystem::create_directories(folder.path() / "config" / "talvane");
    folder.write("config/talvane/registry.txt", std::string(k_user_key) + "\"RL_DLL_NAME\"=\"" + name + "\"\n");
}

std::string stored_choice(const program_folder& folder) {
    const std::string text = folder.read("config/talvane/registry.txt");
    const std::string key = "\"RL_DLL_NAME\"=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos) return "(missing)";
    const size_t end = text.find('"', at + key.size());
    return text.substr(at + key.size(), end - at - key.size());
}

run_result run_leaving_at_once(const program_folder& folder) {
    std::vector<test_support::key_record> keys;
    test_support::add_tap(keys, 10, k_escape);
    folder.write("leave.key", test_support::key_stream_bytes(1, keys));
    return folder.run("-window norand -!leave.key", "SDL_VIDEODRIVER=offscreen");
}

TEST(detect_3d_hardware_run, stored_opengl_runs_the_logos_through_the_library) {
    program_folder folder("gl_stored");
    store_choice(folder, "OpenGL");
    const run_result r = run_leaving_at_once(folder);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("3D device: OpenGL"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("OpenGL: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WinMain exiting.\n"), std::string::npos) << r.err;
    EXPECT_EQ(stored_choice(folder), "OpenGL");
}

TEST(detect_3d_hardware_run, a_name_not_offered_is_never_loaded_and_is_cleared) {
    program_folder folder("gl_refused");
    store_choice(folder, "/tmp/not-a-library.so");
    const run_result r = run_leaving_at_once(folder);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("3D device:"), std::string::npos) << r.err;
    EXPECT_EQ(stored_choice(folder), "");
}

TEST(detect_3d_hardware_run, nothing_stored_shows_the_choice_dialog) {
    program_folder folder("gl_dialog");
    std::filesystem::remove(folder.path() / "config" / "talvane" / "registry.txt");
    const run_result r = run_leaving_at_once(folder);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("Talvane - 3D Hardware Detection: Talvane has detected support for 3D hardware."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("  OpenGL\n  Do Not Use 3D Hardware -- Use Software Rendering Only\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("3D device:"), std::string::npos) << r.err;
    // Not ticked: nothing stored, the dialog comes again next time.
    EXPECT_EQ(stored_choice(folder), "");
}

}  // namespace
