#include "tests/support/key_road.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace test_support {

namespace fs = std::filesystem;

void tap_writer::to_the_menu_item_as_a_new_user(int downs) {
    (*this)(key_escape, 60);
    for (int i = 0; i < downs; ++i) (*this)(key_down, 10);
    (*this)(key_enter, 120);
    for (uint8_t scan : {30, 49, 49, 57, 38, 18, 18}) (*this)(scan, 4);
    (*this)(key_enter, 180);
}

void tap_writer::to_the_menu_item(int downs, int32_t wait) {
    (*this)(key_escape, 60);
    for (int i = 0; i < downs; ++i) (*this)(key_down, 10);
    (*this)(key_enter, wait);
}

bool run_to_capture(program_folder& folder, const std::vector<key_record>& keys, run_result& r,
                    const std::string& environment, const std::string& renderer) {
    // A data folder of the run's own (a link to the built one), so that the
    // player's saves, kept beside it, are the run's own too.
    std::error_code ec;
    if (!fs::exists(folder.path() / "data", ec))
        fs::create_directory_symlink(program_folder::data_folder(), folder.path() / "data");
    fs::remove(folder.path() / "CAPTURE0.BMP", ec);
    // High resolution, so that the fight is played on a 640x480 frame as
    // the pages are (normal resolution plays at 320x200).
    std::string settings = folder.read("config/talvane/registry.txt");
    const std::string none = "\"RL_DLL_NAME\"=\"none\"";
    if (const size_t at = settings.find(none); at != std::string::npos)
        settings.replace(at, none.size(), "\"RL_DLL_NAME\"=\"" + renderer + "\"");
    if (settings.find("\"Video Mode\"") == std::string::npos) settings += "\"Video Mode\"=\"High Resolution\"\n";
    folder.write("config/talvane/registry.txt", settings);
    folder.write("road.key", key_stream_bytes(1, keys));
    folder.start("-window -norand -diagfiles -cap1 -!road.key -o" + (folder.path() / "data").string(), environment);
    const fs::path capture = folder.path() / "CAPTURE0.BMP";
    // A whole 640x480 picture of 8 bits: its palette and its rows.
    const bool shot_taken = wait_for([&] {
        std::error_code size_ec;
        return folder.finished(r) || fs::file_size(capture, size_ec) == 1078u + 640u * 480u;
    });
    const int pid = std::atoi(folder.read("pid.txt").c_str());
    if (pid <= 0) return false;
    if (!folder.finished(r)) ::kill(pid, SIGTERM);
    const bool ended = wait_for([&] { return folder.finished(r); });
    if (!ended) ::kill(pid, SIGKILL);
    return shot_taken && ended;
}

}  // namespace test_support
