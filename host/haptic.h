#pragma once
// Force feedback: a library with three entry points that takes the game's
// 252-byte effect block. The real one plays the block on the first joystick
// that SDL's haptic interface offers; without such a stick there is none and
// the game runs without force feedback. The library is always our own, never
// loaded from a path.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace host {

inline constexpr std::size_t force_block_size = 252;
using force_block = std::array<uint8_t, force_block_size>;

// Offsets of the block fields the library reads and clears (little-endian
// 32-bit integers).
inline constexpr std::size_t force_hit_pending_at = 20;
inline constexpr std::size_t force_hit_angle_at = 28;
inline constexpr std::size_t force_hit_magnitude_at = 32;
inline constexpr std::size_t force_stick_x_at = 220;
inline constexpr std::size_t force_stick_y_at = 224;
inline constexpr std::size_t force_stick_strength_x_at = 228;
inline constexpr std::size_t force_stick_strength_y_at = 232;
inline constexpr std::size_t force_stick_pending_at = 236;

int32_t read_block_i32(const force_block& block, std::size_t at);
void write_block_i32(force_block& block, std::size_t at, int32_t value);

// Each entry point answers 0 for success. The effect call takes a hit when
// hit_pending is set and clears it.
class force_library {
public:
    virtual ~force_library() = default;
    virtual int32_t init_system() = 0;
    virtual int32_t exit_system() = 0;
    virtual int32_t effect(force_block& block) = 0;
};

// Keeps every block it is handed; answers `result` from each call.
class recording_force_library final : public force_library {
public:
    int32_t init_system() override;
    int32_t exit_system() override;
    int32_t effect(force_block& block) override;

    std::vector<force_block> blocks;
    int inits = 0;
    int exits = 0;
    int32_t result = 0;
    bool clear_hits = true;
};

// The library, made on the first call: null when no force-feedback stick
// is there (or a test chose none).
force_library* load_force_library();
// Tests: the recording one, none, or back to the SDL one (made anew).
recording_force_library& use_recording_force_library();
void use_no_force_library();
void use_sdl_force_library();

}  // namespace host
