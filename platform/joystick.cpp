/*
 * Turns the raw readings of one joystick into scaled axes and control bits. The constructor stores
 * the device's ranges and abilities, and poll uses them to scale each reading and to choose which
 * bits to set. When no stick answers at construction, present stays 0 and poll does no reading.
 */
#include "platform/joystick.h"

#include "host/input.h"

joystick_device g_joystick;

namespace {

constexpr int32_t scaled_range = 256;
constexpr int32_t rudder_range = 255;
constexpr uint8_t rudder_absent = 128;
// Bits 0..20 are the buttons; the bits above belong to the stick and hat.
constexpr uint32_t button_bits = (1u << 21) - 1;

// (raw - min) * range / (max - min), with raw clamped into the device's range;
// an empty range reads as the centre.
int32_t scale_axis(uint32_t raw, int32_t min, int32_t max, int32_t range) {
    // With a range of 256 this gives 128, which lies between the direction limits in poll, so such
    // an axis sets no direction bit.
    if (max <= min) return range / 2;
    int64_t r = static_cast<int64_t>(raw);
    if (r < min) r = min;
    if (r > max) r = max;
    // The product is taken in 64 bits because a wide device range times 256 can pass 32 bits. Raw
    // 49152 in 0..65535 with range 256 gives 192.
    return static_cast<int32_t>((r - min) * range / (static_cast<int64_t>(max) - min));
}

int32_t clamp_to_int32(uint32_t v) {
    return v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(v);
}

}  // namespace

joystick_device::joystick_device() {
    host::input_service& input = host::input();
    host::joystick_position position{};
    host::joystick_caps caps{};
    if (input.joystick_count() < 1 || !input.joystick_read(position) || !input.joystick_caps_of(caps)) return;
    present() = 1;
    x_range() = scaled_range;
    y_range() = scaled_range;
    x_min = clamp_to_int32(caps.x_min);
    x_max = clamp_to_int32(caps.x_max);
    y_min = clamp_to_int32(caps.y_min);
    y_max = clamp_to_int32(caps.y_max);
    r_min = clamp_to_int32(caps.r_min);
    r_max = clamp_to_int32(caps.r_max);
    buttons() = caps.button_count;
    has_rudder() = caps.has_rudder ? 1 : 0;
    has_hat() = caps.has_hat ? 1 : 0;
    if (!caps.has_rudder) z = rudder_absent;
}

void joystick_device::poll() {
    // Done before the early returns, so a disabled stick or a failed read shows no new presses or
    // releases.
    previous = current;
    if (present() == 0 || enabled == 0) return;
    host::joystick_position position{};
    // A failed read keeps the last state (it would read as the stick pushed up-left).
    if (!host::input().joystick_read(position)) return;
    const int32_t sx = scale_axis(position.x, x_min, x_max, scaled_range);
    const int32_t sy = scale_axis(position.y, y_min, y_max, scaled_range);
    x = static_cast<int16_t>(sx);
    y = static_cast<int16_t>(sy);
    // The rudder is scaled to 255, not 256, so that full deflection still fits the 8-bit z.
    if (has_rudder() != 0) z = static_cast<uint8_t>(scale_axis(position.r, r_min, r_max, rudder_range));
    // Dropping the higher bits keeps a device's extra buttons from posing as stick, rudder or hat
    // directions.
    uint32_t bits = position.buttons & button_bits;
    auto set = [&bits](int32_t bit) { bits |= 1u << bit; };
    const uint32_t hat = position.hat;
    using namespace joystick_bit;
    // The hat angle is in hundredths of a degree, clockwise from up. Angles between the four main
    // ones set two bits: 4500 sets up and right, 31500 left and up.
    if (has_hat() == 0 || hat == host::hat_centred) {
        set(hat_centre);
    } else if (hat == 0) {
        set(hat_up);
    } else if (hat < 9000) {
        set(hat_up);
        set(hat_right);
    } else if (hat == 9000) {
        set(hat_right);
    } else if (hat < 18000) {
        set(hat_right);
        set(hat_down);
    } else if (hat == 18000) {
        set(hat_down);
    } else if (hat < 27000) {
        set(hat_down);
        set(hat_left);
    } else if (hat == 27000) {
        set(hat_left);
    } else {
        set(hat_left);
        set(hat_up);
    }
    if (has_rudder() != 0) {
        if (z <= 32) set(rudder_low);
        if (z >= 200) set(rudder_high);
    }
    if (sx <= 32) set(left);
    if (sx >= 200) set(right);
    if (sy <= 48) set(up);
    if (sy >= 200) set(down);
    current.assign(bits);
}
