/*
 * Turns world-space poses into the text of a .vue animation, frame by frame in the order given,
 * and builds the axis rotations such poses use.
 */
#include "tools/writers/vue_writer.h"

#include <cmath>
#include <cstdio>

namespace writers {

std::array<float, 9> vue_rotation(int axis, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    switch (axis) {
    // Matrices act on column vectors: a quarter turn about y takes +z to +x and +x to -z.
    case 0: return {1, 0, 0, 0, c, -s, 0, s, c};
    case 1: return {c, 0, s, 0, 1, 0, -s, 0, c};
    // Any axis other than 0 or 1 turns about z.
    default: return {c, -s, 0, s, c, 0, 0, 0, 1};
    }
}

std::string vue_text(const std::vector<vue_frame>& frames) {
    // The file's matrix F gives the world's S F S (S swaps back to itself),
    // and its translation (a, b, c) the world's 60 (-a, c, b).
    const std::array<std::array<int, 3>, 3> s{{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
    std::string text = "VERSION 1\n";
    char line[512];
    for (const vue_frame& f : frames) {
        std::snprintf(line, sizeof line, "obtiv %d\n", f.frame);
        text += line;
        for (const vue_pose& p : f.poses) {
            // m = S R S. As S is its own inverse, the same product serves in both directions.
            float m[3][3]{};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j)
                            m[r][c] += static_cast<float>(s[r][i]) * p.rotation[static_cast<size_t>(i * 3 + j)] *
                                       static_cast<float>(s[j][c]);
            // World (60, 120, 180) becomes a = -1, b = 3, c = 2.
            const float a = -p.position[0] / 60.0f, b = p.position[2] / 60.0f, c = p.position[1] / 60.0f;
            std::snprintf(line, sizeof line, "transform \"%s\" %f %f %f %f %f %f %f %f %f %f %f %f\n",
                          p.object.c_str(), m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2],
                          m[2][2], a, b, c);
            text += line;
        }
    }
    return text;
}

}  // namespace writers
