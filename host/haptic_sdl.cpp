// Force feedback on SDL's haptic interface: a hit becomes a short constant
// force from its direction (or a rumble on sticks without one), and the stick
// position effect becomes a spring centred where the block asks.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "host/haptic.h"

namespace host {

namespace {

constexpr Uint32 hit_length_ms = 150;

// Holds one open haptic device and an effect slot each for hits and the spring. On a stick without
// constant force, init_system has to succeed before effect, because that is where the rumble gets
// set up.
class sdl_force_library final : public force_library {
public:
    explicit sdl_force_library(SDL_Haptic* haptic) : haptic_(haptic) {}
    ~sdl_force_library() override { SDL_HapticClose(haptic_); }

    int32_t init_system() override {
        const unsigned int supported = SDL_HapticQuery(haptic_);
        // Rumble is only the fallback: the short-circuit skips its setup when the stick has
        // constant force, so just a failed rumble setup answers 1.
        if ((supported & SDL_HAPTIC_CONSTANT) == 0 && SDL_HapticRumbleInit(haptic_) != 0) return 1;
        return 0;
    }

    int32_t exit_system() override {
        // This also ends the spring, which is started with infinite length and would not run out
        // by itself.
        SDL_HapticStopAll(haptic_);
        return 0;
    }

    int32_t effect(force_block& block) override {
        const unsigned int supported = SDL_HapticQuery(haptic_);
        if (read_block_i32(block, force_hit_pending_at) != 0) {
            write_block_i32(block, force_hit_pending_at, 0);
            // The clamp keeps both scalings in range: 100 becomes level 32700, below the Sint16
            // limit of 32767, or rumble strength 1.0.
            const int32_t magnitude = std::clamp(read_block_i32(block, force_hit_magnitude_at), 0, 100);
            if (supported & SDL_HAPTIC_CONSTANT) {
                SDL_HapticEffect hit{};
                hit.type = SDL_HAPTIC_CONSTANT;
                hit.constant.direction.type = SDL_HAPTIC_POLAR;
                // SDL takes polar directions in hundredths of a degree, so 90 becomes 9000, and
                // 450 wraps to 90 first.
                hit.constant.direction.dir[0] = (read_block_i32(block, force_hit_angle_at) % 360) * 100;
                hit.constant.length = hit_length_ms;
                hit.constant.level = static_cast<Sint16>(magnitude * 327);
                play(hit_effect_, hit);
            } else {
                SDL_HapticRumblePlay(haptic_, static_cast<float>(magnitude) / 100.0f, hit_length_ms);
            }
        }
        if (read_block_i32(block, force_stick_pending_at) != 0 && (supported & SDL_HAPTIC_SPRING)) {
            SDL_HapticEffect spring{};
            spring.type = SDL_HAPTIC_SPRING;
            spring.condition.length = SDL_HAPTIC_INFINITY;
            const int32_t x = std::clamp(read_block_i32(block, force_stick_x_at), -100, 100);
            const int32_t y = std::clamp(read_block_i32(block, force_stick_y_at), -100, 100);
            const int32_t sx = std::clamp(read_block_i32(block, force_stick_strength_x_at), 0, 100);
            const int32_t sy = std::clamp(read_block_i32(block, force_stick_strength_y_at), 0, 100);
            spring.condition.center[0] = static_cast<Sint16>(x * 327);
            spring.condition.center[1] = static_cast<Sint16>(y * 327);
            for (int axis = 0; axis < 2; ++axis) {
                const int32_t strength = axis == 0 ? sx : sy;
                spring.condition.right_sat[axis] = spring.condition.left_sat[axis] = 0xFFFF;
                // Both sides of the centre get the same coefficient, so the pull is symmetric:
                // strength 50 gives 16350 each way.
                spring.condition.right_coeff[axis] = spring.condition.left_coeff[axis] =
                    static_cast<Sint16>(strength * 327);
            }
            play(spring_effect_, spring);
        }
        return 0;
    }

private:
    // Reuses the slot's effect by updating it in place, and uploads a new one when the slot is
    // still -1 or the update fails. The id is taken by reference so the new one is kept; after a
    // failed upload it is negative and the next call tries again.
    void play(int& id, SDL_HapticEffect& effect) {
        if (id >= 0 && SDL_HapticUpdateEffect(haptic_, id, &effect) == 0) {
            SDL_HapticRunEffect(haptic_, id, 1);
            return;
        }
        id = SDL_HapticNewEffect(haptic_, &effect);
        if (id >= 0) SDL_HapticRunEffect(haptic_, id, 1);
    }

    SDL_Haptic* haptic_;
    int hit_effect_ = -1;
    int spring_effect_ = -1;
};

}  // namespace

// Takes the first stick whose haptic side really opens and closes the ones it passes over. Null
// means SDL could not start or no stick qualified.
std::unique_ptr<force_library> make_sdl_force_library() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC) != 0) return nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        SDL_Joystick* stick = SDL_JoystickOpen(i);
        if (stick == nullptr) continue;
        if (SDL_JoystickIsHaptic(stick) == 1) {
            SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(stick);
            if (haptic != nullptr) return std::make_unique<sdl_force_library>(haptic);
        }
        SDL_JoystickClose(stick);
    }
    return nullptr;
}

}  // namespace host
