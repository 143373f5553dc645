// The projectile reader on any bytes after a "PRJ " header tag; a projectile
// that loads is activated, launched and flown to its end. A broken file may
// only throw file_error.
#include <cstdint>
#include <memory>

#include "actors/free_weapon.h"
#include "actors/projectile.h"
#include "base/errors.h"
#include "fuzz/fighter_files.h"
#include "render/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::prepare_fighter_files();
    fuzz::write_scratch_file("fuzz.PRJ", data, size, "PRJ ");
    try {
        const auto p = std::make_unique<projectile>("fuzz.PRJ", -1);
        p->activate(nullptr);
        p->launch({3.0f, 4.0f, 0.0f});
        capsule c{};
        p->predict_segment(c);
        // Far enough for any lifetime a test run can wait for.
        for (int32_t i = 0; i < 64 && p->active != 0; ++i) projectile::update_all();
    } catch (const file_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    // The bodies outlive their projectile in their own lists: one input's
    // must not fill the lists for the next.
    free_weapon::delete_all();
    delete_all_sprites();
    return 0;
}
