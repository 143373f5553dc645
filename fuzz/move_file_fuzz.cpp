// The move file reader on any bytes, and the same bytes as a move record; a
// script that loads is played to its end. A broken file may only throw
// file_error; a broken record is refused.
#include <cstdint>

#include "base/errors.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/move_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::move_fighter();
    const std::string path = fuzz::write_scratch_file("fuzz.dmv", data, size);
    try {
        move_script s;
        s.load_file(path.c_str(), nullptr);
        fuzz::play_all(s);
        (void)s.file_bytes();
        // The same path again shares or replaces the buffer.
        move_script again;
        again.load_file(path.c_str(), nullptr);
        fuzz::play_all(again);
    } catch (const file_error&) {
    }
    move_script record;
    if (record.read_from_record(nullptr, data, size) != 0) {
        fuzz::play_all(record);
        (void)record.write_record();
    }
    return 0;
}
