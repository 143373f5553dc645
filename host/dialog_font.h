#pragma once
// The faces the host's own dialogs draw their text with: printable ASCII
// (32 to 126) as coverage maps (0..255 a pixel), rendered at build time.
#include <cstdint>

namespace host {

struct dialog_glyph {
    int16_t width = 0;
    int16_t height = 0;
    int16_t left = 0;     // from the pen to the first column of ink
    int16_t top = 0;      // from the baseline up to the first row of ink
    int16_t advance = 0;  // the pen's step
    uint32_t offset = 0;  // into the face's coverage
};

struct dialog_face {
    int32_t ascent = 0;
    int32_t line_height = 0;
    const dialog_glyph* glyphs = nullptr;  // 95 of them, from ' '
    const uint8_t* coverage = nullptr;
};

inline constexpr int32_t dialog_first_char = 32;
inline constexpr int32_t dialog_char_count = 95;

extern const dialog_face dialog_face_regular;
extern const dialog_face dialog_face_bold;

}  // namespace host
