// The ".DEF" reader on any bytes after a "DEF " header tag, for a fighter of
// three limbs. A broken file may only throw file_error (a wrong version is a
// fatal stop by design).
#include <cstdint>

#include "actors/fighter.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "fuzz/fighter_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::prepare_fighter_files();
    fighter* body = &fuzz::small_fighter();
    fuzz::write_scratch_file("b.DEF", data, size, "DEF ");
    try {
        body->read_sheath_file();
    } catch (const file_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    return 0;
}
