// The scene reader on any bytes after a version 3 header: a broken scene may
// only throw file_error, and what it reads is no more than the file held.
#include <cstdint>
#include <cstdlib>

#include "base/data_file.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "fuzz/fuzz_support.h"
#include "game/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        return true;
    }();
    (void)ready;
    fuzz::write_scratch_file("fuzz.scn", data, size, "scn 3\n");
    token_file file(3);
    try {
        file.open("fuzz.scn");
        const scene_description scene = read_scene(file);
        // Every actor line takes two tokens, every camera one.
        if (scene.actors.size() * 4 + scene.cameras.size() * 2 > size + 2) std::abort();
    } catch (const file_error&) {
    }
    return 0;
}
