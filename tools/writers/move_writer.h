#pragma once
// Move scripts as bytes: the byte code of frames (operation bytes and
// little-endian float operands), move files (.dmv, .scr) and the move
// records of the network start. The reader is behaviour/scripts.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace writers {

using matrix9 = std::array<float, 9>;
inline constexpr matrix9 identity9{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Appends operations; end_frame closes a frame with ',', end_script writes '-'.
class move_code {
public:
    move_code& channel(uint8_t number, float value);
    move_code& op(uint8_t operation);
    move_code& vector(uint8_t operation, float x, float y, float z);
    move_code& matrix(uint8_t operation, const matrix9& m);
    move_code& limb_matrix(uint8_t operation, float slot, const matrix9& m);
    move_code& word(uint8_t operation, uint32_t value);
    move_code& raw(const std::vector<uint8_t>& more);
    move_code& end_frame();
    move_code& end_script();

    std::vector<uint8_t> bytes;
};

struct move_file {
    // Without the header the file starts with the group mask.
    bool header = true;
    std::string name;
    // Header entries before the name's, each a tag byte (3 and up are
    // passed over by the reader).
    std::vector<uint8_t> extra_tags;
    int32_t group_mask = 0;
    int32_t carried = 0;
    std::vector<uint8_t> code;
    int32_t strike_frame = -1;
    std::array<float, 3> vector_a{};
    std::array<float, 3> vector_b{};
    matrix9 rotation = identity9;
    std::array<int32_t, 3> angles{};

    std::vector<uint8_t> bytes() const;
    std::vector<uint8_t> record() const;
    bool save(const std::filesystem::path& path) const;
};

}  // namespace writers
