// The body reader on any bytes after an "act " header tag (the version is
// the input's first token), with a materials file of 64 lines and one box
// model in the data root; then the principal limb check. A broken file may
// only throw file_error (or the limb check's runtime_error).
#include <cstdint>
#include <stdexcept>
#include <string>

#include "actors/fighter.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "fuzz/fighter_files.h"
#include "world/polygonal_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::prepare_fighter_files();
    static const bool materials = [] {
        std::string mas = "mas 1\n";
        for (int i = 0; i < 64; ++i) mas += i % 3 == 0 ? "flesh\n" : "armor\n";
        fuzz::write_text("fuzz.mas", mas);
        return true;
    }();
    (void)materials;
    fuzz::write_scratch_file("fuzz.act", data, size, "act ");
    try {
        token_file act(-1);
        act.open("fuzz.act");
        char word[token_file::line_size]{};
        for (int i = 0; i < 4; ++i) act.next_token(word);
        fighter f;
        f.load_body(act, "fuzz", "", 0);
        f.pose_limbs();
        f.update_limb_transforms();
        f.rebuild_limb_table(1);
    } catch (const std::runtime_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    return 0;
}
