#pragma once
// .vue animation files: "VERSION 1", then per frame an "obtiv" line and one
// "transform" line per object (the name, the nine matrix values column by
// column, the translation). Poses are given in world axes and world units;
// the writer turns them into the file's axes (x negated, y and z exchanged,
// units of 60).
#include <array>
#include <string>
#include <vector>

namespace writers {

struct vue_pose {
    std::string object;
    // Row by row, world axes.
    std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<float, 3> position{};
};

struct vue_frame {
    int frame = 0;
    std::vector<vue_pose> poses;
};

// A rotation about the world's x, y or z axis by the angle in radians.
std::array<float, 9> vue_rotation(int axis, float radians);
std::string vue_text(const std::vector<vue_frame>& frames);

}  // namespace writers
