// The plain font's three files from one input: two little-endian 16-bit
// sizes, then the .def and the .ofs of those sizes, then the .bmp. A bad file
// may throw file_error; drawing with whatever loaded stays inside both pictures.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/data_file.h"
#include "fuzz/fuzz_support.h"
#include "render/bitmap.h"
#include "render/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t def_size = data[0] | (data[1] << 8);
    const std::size_t ofs_size = data[2] | (data[3] << 8);
    if (4 + def_size + ofs_size > size) return 0;
    fuzz::write_scratch_file("fuzzplain.def", data + 4, def_size);
    fuzz::write_scratch_file("fuzzplain.ofs", data + 4 + def_size, ofs_size);
    fuzz::write_scratch_file("fuzzplain.bmp", data + 4 + def_size + ofs_size, size - 4 - def_size - ofs_size);
    set_data_root_only((fuzz::scratch_folder() + "/").c_str());
    g_packs_on = 0;
    try {
        plain_font font("fuzzplain", 6, 2);
        std::string every;
        for (int c = 1; c < 256; ++c) every.push_back(static_cast<char>(c));
        bitmap_imp target(128, 64, -1, 1);
        font.draw(target, 0, 10, every.c_str(), 5, 0);
        font.draw(target, 100, 50, "Wide <COLOR=3>text\nlines<TAB=10>x", 5, 0);
        font.text_width(every.c_str(), font_literal);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
