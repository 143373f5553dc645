// The attribute reader on any bytes after an "ATT " header tag, bound to a
// fighter's record, its fields and its arm blocks; then the .ALL dump. A
// broken file may only throw runtime_error ("Invalid attribute: %s") or
// file_error.
#include <cstdint>
#include <stdexcept>

#include "actors/fighter.h"
#include "base/errors.h"
#include "fuzz/fighter_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::prepare_fighter_files();
    static fighter owner;
    fuzz::write_scratch_file("fuzz.ATT", data, size, "ATT ");
    try {
        owner.attributes->value(RIGHT_HANDED) = size % 2 == 0 ? 1.0f : 0.0f;
        owner.attributes->bind_all(1);
        owner.attributes->read_file("fuzz.ATT");
        owner.attributes->write_all();
    } catch (const std::runtime_error&) {
    } catch (const fuzz::fatal_stop_reached&) {
    }
    return 0;
}
