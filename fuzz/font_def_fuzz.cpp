// The glyph table reader on any .def and .ofs: the input up to its first NUL
// is the .def, the rest the .ofs. Then every character is measured and drawn,
// with markup, so hostile rectangles and spacings meet the walk and the blits.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/data_file.h"
#include "fuzz/fuzz_support.h"
#include "render/bitmap.h"
#include "render/font.h"

namespace {

class fuzz_glyphs : public glyph_set {
public:
    fuzz_glyphs(const char* name) : glyph_set(name, 6, 2), picture_(64, 32, 0, 1) {
        for (int32_t i = 0; i < 64 * 32; ++i) picture_.pixels[i] = static_cast<uint8_t>(i);
    }
    int32_t bitmap_for_colour(int32_t) const override { return 0; }
    void draw_glyph(bitmap_imp& dest, const bitmap_imp&, int32_t x, int32_t y, const glyph_record& g,
                    int32_t colour) const override {
        dest.blit_recoloured(picture_, x, y, g.x0, g.y0, g.x1, g.y1, colour);
    }

private:
    bitmap_imp picture_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const std::size_t def_size = end != nullptr ? static_cast<std::size_t>(end - data) : size;
    const std::size_t ofs_at = end != nullptr ? def_size + 1 : size;
    fuzz::write_scratch_file("fuzzfont.def", data, def_size);
    fuzz::write_scratch_file("fuzzfont.ofs", data + ofs_at, size - ofs_at);
    set_data_root_only((fuzz::scratch_folder() + "/").c_str());
    g_packs_on = 0;
    try {
        fuzz_glyphs font("fuzzfont");
        std::string every;
        for (int c = 1; c < 256; ++c) every.push_back(static_cast<char>(c));
        bitmap_imp target(96, 48, -1, 1);
        for (const char* text : {every.c_str(), "A<TAB=40>B<COLOR=7>C<D=123>\nDE", "<D=<D=x>>y", "^JUMP_KEY!"}) {
            font.text_width(text, 0);
            font.text_width(text, font_literal);
            font.draw(target, 3, 20, text, 9, 0);
            font.draw(target, -500, -40, text, 9, font_literal);
        }
        font.line_height();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
