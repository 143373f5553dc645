// Writes the host's dialog faces as a C++ source: the printable ASCII
// characters of two font files, rendered with FreeType at one pixel size.
//   make_dialog_font <out.cpp> <pixels> <regular.ttf> <bold.ttf>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int k_first = 32;
// Codes 32 to 126, so a glyph's index in the table is its code minus 32.
constexpr int k_count = 95;

// Must be called while the output is inside the unnamed namespace. It closes that namespace to
// define the face in host, then opens it again for the next call.
bool write_face(std::ofstream& out, FT_Library library, const char* path, int pixels, const char* name) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) != 0) {
        std::fprintf(stderr, "make_dialog_font: cannot read %s\n", path);
        return false;
    }
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    // FreeType gives these in 64ths of a pixel; the shift leaves whole pixels.
    const long ascent = face->size->metrics.ascender >> 6;
    const long line = face->size->metrics.height >> 6;
    std::string glyphs;
    std::vector<unsigned char> coverage;
    for (int c = k_first; c < k_first + k_count; ++c) {
        int width = 0, height = 0, left = 0, top = 0, advance = 0;
        // A character that fails to load keeps its zeros, so it still takes a table entry and
        // later indices do not slip.
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            width = static_cast<int>(slot->bitmap.width);
            height = static_cast<int>(slot->bitmap.rows);
            left = slot->bitmap_left;
            top = slot->bitmap_top;
            // Adding 32 rounds to the nearest pixel: 7.5 pixels is 480, and (480 + 32) >> 6 is 8.
            advance = static_cast<int>((slot->advance.x + 32) >> 6);
        }
        // The last number is the offset of the glyph's first pixel, so it is taken before the
        // pixels are added.
        glyphs += "    {" + std::to_string(width) + ", " + std::to_string(height) + ", " + std::to_string(left) +
                  ", " + std::to_string(top) + ", " + std::to_string(advance) + ", " +
                  std::to_string(coverage.size()) + "},\n";
        // Rows are pitch bytes apart, which can be more than the width. The copy is made now
        // because the next load reuses the slot.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                coverage.push_back(face->glyph->bitmap.buffer[y * face->glyph->bitmap.pitch + x]);
    }
    FT_Done_Face(face);
    out << "const dialog_glyph " << name << "_glyphs[" << k_count << "] = {\n" << glyphs << "};\n";
    // C++ has no arrays of length zero, so an empty face gets a single 0.
    out << "const uint8_t " << name << "_coverage[" << (coverage.empty() ? 1 : coverage.size()) << "] = {";
    for (size_t i = 0; i < coverage.size(); ++i) out << (i % 24 == 0 ? "\n    " : " ") << int(coverage[i]) << ",";
    if (coverage.empty()) out << "0";
    out << "\n};\n";
    out << "}  // namespace\n\nconst dialog_face dialog_face_" << name << "{" << ascent << ", " << line << ", "
        << name << "_glyphs, " << name << "_coverage};\n\nnamespace {\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_dialog_font <out.cpp> <pixels> <regular.ttf> <bold.ttf>\n");
        return 2;
    }
    // Text that is not a number gives 0, which the check below refuses.
    const int pixels = std::atoi(argv[2]);
    FT_Library library = nullptr;
    if (pixels <= 0 || FT_Init_FreeType(&library) != 0) return 1;
    std::ofstream out(argv[1]);
    out << "// Made by make_dialog_font at build time.\n#include \"host/dialog_font.h\"\n\nnamespace host {\nnamespace {\n";
    const bool ok = write_face(out, library, argv[3], pixels, "regular") && write_face(out, library, argv[4], pixels, "bold");
    out << "}  // namespace\n}  // namespace host\n";
    FT_Done_FreeType(library);
    // Closing flushes the stream, so a late write error shows in the test below and the partial
    // output is removed.
    out.close();
    if (!ok || !out) {
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
