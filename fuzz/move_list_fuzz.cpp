// The move list reader on any bytes after an "MVL 1" header line, for an AI
// fighter and for a player's; the listed moves "a.dmv" and "b.dmv" exist. A
// broken list may only throw file_error.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "actors/fighter.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "behaviour/brains/brain.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/move_play.h"
#include "tools/writers/move_writer.h"

namespace {

void prepare() {
    static const bool ready = [] {
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        std::filesystem::create_directories(fuzz::scratch_folder() + "/box");
        writers::move_file m;
        m.code = writers::move_code().channel(15, 1).end_frame().end_script().bytes;
        m.save(fuzz::scratch_folder() + "/box/a.dmv");
        m.save(fuzz::scratch_folder() + "/box/b.dmv");
        return true;
    }();
    (void)ready;
}

void read_for(int32_t brain_kind) {
    fighter f;
    std::memcpy(f.directory.data(), "box\\", 4);
    std::memcpy(f.body_path.data(), "box\\box", 7);
    f.brain = create_brain(brain_kind, 1000, &f);
    try {
        read_move_list(&f);
    } catch (const file_error&) {
    } catch (const fuzz::move_stop_reached&) {
    }
    for (auto* table : {&f.combat_scripts, &f.objective_scripts, &f.extra_scripts})
        for (move_script*& s : *table) {
            delete s;
            s = nullptr;
        }
    delete f.brain;
    f.brain = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::move_fighter();
    prepare();
    fuzz::write_scratch_file("box/box.MVL", data, size, "MVL 1\n");
    read_for(brain::ai_type);
    read_for(brain::hero_type);
    return 0;
}
