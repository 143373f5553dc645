// The BMP reader on any bytes: from memory as bitmap_imp::open reads a file,
// and from an open file as saved games are read; whatever it accepts is then
// drawn into a small picture with every blit, and loaded as a texture.
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "base/rect.h"
#include "fuzz/picture_fuzz.h"
#include "render/animbmp.h"
#include "render/bitmap.h"

namespace {

void draw_into_small_picture(const bitmap_imp& source, const uint8_t* data, std::size_t size) {
    bitmap_imp target(40, 30, -1, 1);
    const int32_t x = size > 3 ? static_cast<int8_t>(data[size - 1]) : 0;
    const int32_t y = size > 3 ? static_cast<int8_t>(data[size - 2]) : 0;
    target.draw(source, x, y, 0, 0);
    target.blit_recoloured(source, -x, y, 0, 0, source.width(), source.height(), 3);
    static uint8_t table[256]{};
    target.blit_remapped(source, x, -y, 0, 0, source.width(), source.height(), table);
    target.copy_from(source, x, y, 2);
    const bitmap_imp copy(source);
    target.draw(copy, 0, 0, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        bitmap_imp b;
        b.read_bmp_bytes(data, size, "fuzz.bmp");
        draw_into_small_picture(b, data, size);
    } catch (const std::runtime_error&) {
    }
    if (size > 0) {
        std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (file != nullptr) {
            try {
                animbmp a;
                a.read(file);
                draw_into_small_picture(a, data, size);
            } catch (const std::runtime_error&) {
            }
            std::fclose(file);
        }
    }
    fuzz::use_scratch_data_root();
    fuzz::write_scratch_file("fuzz.bmp", data, size);
    fuzz::load_as_texture("fuzz.bmp", (size & 1) != 0);
    return 0;
}
