// Formatted text from any bytes, as language files and network notices can
// bring it: the input up to its first NUL is a text that is translated,
// expanded, measured and drawn with its markup; the rest, when there is any,
// is a language file loaded first. Every markup, run and expansion must stay
// inside its buffer.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/string_table.h"
#include "fuzz/fuzz_support.h"
#include "render/bitmap.h"
#include "render/font.h"

namespace {

// Glyph c is the cell of c in a 16 x 16 grid of 4 x 8 cells.
class grid_glyphs : public glyph_set {
public:
    explicit grid_glyphs(const char* name) : glyph_set(name, 2, 1), picture_(64, 128, 0, 1) {
        for (int32_t i = 0; i < 64 * 128; ++i) picture_.pixels[i] = static_cast<uint8_t>(i % 3);
    }
    int32_t bitmap_for_colour(int32_t) const override { return 0; }
    void draw_glyph(bitmap_imp& dest, const bitmap_imp&, int32_t x, int32_t y, const glyph_record& g,
                    int32_t colour) const override {
        dest.blit_recoloured(picture_, x, y, g.x0, g.y0, g.x1, g.y1, colour);
    }

private:
    bitmap_imp picture_;
};

const char* long_keys(const char* action) {
    static const std::string long_text(300, 'K');
    if (std::strcmp(action, "JUMP_KEY") == 0) return "Space <D=+> Keypad 8";
    if (std::strcmp(action, "LONG") == 0) return long_text.c_str();
    return nullptr;
}

grid_glyphs& font() {
    static grid_glyphs* glyphs = [] {
        std::string def;
        for (int32_t g = 33; g < 256; ++g) {
            const int32_t x = (g % 16) * 4, y = (g / 16) * 8;
            def += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 3) + " " +
                   std::to_string(y + 8) + " 0 0\n";
        }
        fuzz::write_scratch_file("grid.def", reinterpret_cast<const uint8_t*>(def.data()), def.size());
        fuzz::write_scratch_file("grid.ofs", nullptr, 0);
        set_data_root_only((fuzz::scratch_folder() + "/").c_str());
        g_packs_on = 0;
        return new grid_glyphs("grid");
    }();
    return *glyphs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    grid_glyphs& glyphs = font();
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const std::string text(reinterpret_cast<const char*>(data), end != nullptr ? static_cast<size_t>(end - data) : size);
    g_string_table.unload();
    game_config_object.translated_texts = 0;
    if (end != nullptr && end + 1 < data + size) {
        const std::string language = "txt 1\n" + std::string(reinterpret_cast<const char*>(end + 1),
                                                             static_cast<size_t>(data + size - end - 1));
        fuzz::write_scratch_file("fuzzish.txt", reinterpret_cast<const uint8_t*>(language.data()), language.size());
        try {
            g_string_table.load("fuzzish.txt");
            game_config_object.translated_texts = 1;
        } catch (const std::runtime_error&) {
        }
    }
    set_key_text_lookup(long_keys);
    bitmap_imp target(160, 48, -1, 1);
    for (int32_t style : {0, font_literal}) {
        glyphs.text_width(text.c_str(), style);
        glyphs.draw(target, 2, 10, text.c_str(), 5, style);
        glyphs.draw(target, -300, -20, text.c_str(), 5, style);
    }
    expand_key_names(text.c_str());
    if (g_string_table.loaded != 0) g_string_table.translate(text.c_str());
    markup m;
    markup_run_text run{};
    for (const char* at = std::strchr(text.c_str(), '<'); at != nullptr; at = std::strchr(at + 1, '<'))
        parse_color_markup(at, m, &run);
    set_key_text_lookup(nullptr);
    return 0;
}
