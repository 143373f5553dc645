// The token reader on any bytes after a valid header: every reader runs to
// the end of the file; a malformed number may throw file_error, nothing else.
#include <cstdint>
#include <stdexcept>

#include "base/token_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = fuzz::write_scratch_file("fuzz.lst", data, size, "lst 1\n");
    try {
        token_file reader(1);
        reader.open_path(path.c_str());
        char token[token_file::name_size]{};
        char quoted[12]{};
        char line[token_file::line_size]{};
        int32_t value = 0;
        uint32_t hex = 0;
        float f = 0.0f;
        float v[9]{};
        for (int round = 0; round < 100000 && reader.at_end == 0; ++round) {
            switch (round % 8) {
                case 0: reader.next_token(token); break;
                case 1: reader.read_quoted(quoted); break;
                case 2: reader.read_int(value); break;
                case 3: reader.read_float(f); break;
                case 4: reader.read_bool(value); break;
                case 5: reader.read_vec3(v); break;
                case 6: reader.read_hex(hex); break;
                default: reader.read_line(line); break;
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
