// The fighter's script hooks: the death and stand-up scripts it writes for
// itself, starting scripts by name and index, the handedness test and the
// view position.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "actors/fighter.h"
#include "behaviour/scripts/move_script.h"

namespace {

// The frames of a script's bytes: per frame the operations in order, each
// with its first operand.
struct script_op {
    int32_t op;
    float value;
};
using script_frames = std::vector<std::vector<script_op>>;

float float_at(const uint8_t* p) {
    uint32_t bits = 0;
    std::memcpy(&bits, p, 4);
    return std::bit_cast<float>(bits);
}

script_frames frames_of(const move_script& s, bool& ended) {
    script_frames frames(1);
    ended = false;
    const uint8_t* p = s.begin();
    const uint8_t* end = p + s.written();
    while (p < end) {
        const int32_t op = *p++;
        if (op == script_end_of_frame) {
            frames.emplace_back();
            continue;
        }
        if (op == script_end) {
            ended = p == end;
            break;
        }
        const int32_t operand_floats = op < 35 ? 1 : op <= 38 ? 9 : op <= 41 ? 10 : 0;
        frames.back().push_back({op, operand_floats > 0 ? float_at(p) : 0.0f});
        p += 4 * operand_floats;
    }
    frames.pop_back();
    return frames;
}

TEST(fighter_scripts, the_death_script_holds_the_velocity_at_zero_frame_after_frame) {
    fighter f;
    const move_script& s = *f.death_script;
    EXPECT_EQ(s.written(), 17);
    EXPECT_EQ(s.group_mask, 46);
    EXPECT_EQ(s.next, &s) << "it chains to itself";
    bool ended = false;
    const script_frames frames = frames_of(s, ended);
    EXPECT_TRUE(ended);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[0][i].op, 28 + static_cast<int32_t>(i));
        EXPECT_EQ(frames[0][i].value, 0.0f);
    }
}

TEST(fighter_scripts, the_death_script_starts_only_for_the_dead_and_only_once) {
    fighter f;
    f.start_death_script();
    EXPECT_EQ(f.current_script, f.recording_script) << "alive";
    f.attributes->alive = 0;
    f.start_death_script();
    EXPECT_EQ(f.current_script, f.death_script);
    f.death_script->frame = 5;
    f.start_death_script();
    EXPECT_EQ(f.death_script->frame, 5) << "a running death script is not restarted";
}

TEST(fighter_scripts, a_lying_fighter_stands_up_facing_along_its_body) {
    // The body's up axis along +x (the head that way); its facing axis up
    // (lying face up) or down (face down).
    const struct {
        float facing_y;
        float heading;
    } cases[] = {
        {1.0f, 192.0f},  // face up: facing the way the feet pointed (-x)
        {-1.0f, 64.0f},  // face down: the way the head pointed (+x)
    };
    for (const auto& k : cases) {
        fighter f;
        f.stand_height = 90.0f;
        f.crouch_height = 50.0f;
        f.attributes->value(STANCE_CROUCH) = 10.0f;
        f.position_ = {0.0f, 20.0f, 0.0f};
        const vec3 up{1.0f, 0.0f, 0.0f}, facing{0.0f, k.facing_y, 0.0f};
        vec3 side{};
        vec3::cross(side, up, facing);
        f.orientation_.set_columns(side, up, facing);
        f.record_stand_up_script();
        EXPECT_FLOAT_EQ(f.travel_heading, k.heading) << "set at once";
        EXPECT_EQ(f.current_script, f.recording_script);
        bool ended = false;
        const script_frames frames = frames_of(*f.recording_script, ended);
        EXPECT_TRUE(ended);
        // Half a second lying, half a second rising, at 23.4 steps a second.
        ASSERT_EQ(frames.size(), 24u);
        EXPECT_EQ(frames[0][1].op, 32);
        EXPECT_EQ(frames[0][2].op, 33);
        EXPECT_EQ(frames[12][0].op, 15) << "the weapon arm goes back to rest";
        // The last frame: up by the stance (t a little past 1), the torso
        // straight again.
        const std::vector<script_op>& last = frames.back();
        ASSERT_EQ(last.size(), 4u);
        EXPECT_EQ(last[0].op, 12);
        EXPECT_FLOAT_EQ(last[0].value, 80.0f * (12.0f / 11.7f) + 20.0f);
        EXPECT_EQ(last[3].op, 40);
        EXPECT_EQ(last[3].value, 7.0f) << "TORSO";
        // Half-way the body dips to the stance crouch plus the crouch height.
        const std::vector<script_op>& middle = frames[12 + 6];
        EXPECT_EQ(middle[2].op, 14);
        EXPECT_NEAR(middle[2].value, 90.0f - 30.0f * (1.0f - std::fabs(2.0f * 7.0f / 11.7f - 1.0f)), 1e-4f);
    }
}

TEST(fighter_scripts, script_names_are_found_without_regard_to_case_the_lower_index_first) {
    fighter f;
    std::strcpy(f.script_names[3].data(), "open_gate");
    std::strcpy(f.script_names[9].data(), "Open_Gate");
    EXPECT_EQ(f.find_script_name("OPEN_GATE"), 3);
    EXPECT_EQ(f.find_script_name("close_gate"), -1);
}

TEST(fighter_scripts, only_an_exact_1_is_right_handed) {
    const struct {
        float value;
        bool right;
    } cases[] = {{1.0f, true}, {0.999f, false}, {2.0f, false}, {0.0f, false}, {-1.0f, false}};
    for (const auto& k : cases) {
        fighter f;
        f.attributes->value(RIGHT_HANDED) = k.value;
        EXPECT_EQ(f.is_right_handed(), k.right) << k.value;
    }
}

TEST(fighter_scripts, a_fighter_on_its_legs_is_seen_at_its_position_otherwise_at_its_view_offset) {
    const struct {
        int32_t leg_stance, airborne;
        float y;
    } cases[] = {{1, 0, 10.0f}, {0, 0, 15.0f}, {1, 1, 15.0f}, {0, 1, 15.0f}};
    for (const auto& k : cases) {
        fighter f(0.0f, 10.0f, 0.0f, nullptr, 1, -1);
        f.view_offset = {0.0f, 5.0f, 0.0f};
        f.leg_stance = k.leg_stance;
        f.airborne = k.airborne;
        vec3 v{};
        EXPECT_FLOAT_EQ(f.get_view_position(v).y, k.y);
        f.step_start_position = f.position_;
        f.step_start_view_offset = f.view_offset;
        f.step_start_leg_stance = k.leg_stance;
        f.step_start_airborne = k.airborne;
        EXPECT_FLOAT_EQ(f.step_start_view_position(v).y, k.y);
    }
}

TEST(fighter_scripts, a_move_script_starts_current_and_a_reset_makes_the_recording_current_again) {
    fighter f;
    // Two empty frames, so the script still plays after its first.
    f.move_scripts[4].start_recording(&f, 3, 0, nullptr, 8);
    for (const char b : {',', ',', '-'}) f.move_scripts[4].emit_byte(static_cast<uint8_t>(b));
    f.start_move_script(4);
    EXPECT_EQ(f.current_script, &f.move_scripts[4]);
    EXPECT_EQ(f.move_scripts[4].is_active(), 1);
    f.play_move_script(2, 5);
    EXPECT_EQ(f.current_script, &f.move_scripts[2]);
    EXPECT_EQ(f.move_scripts[2].frame, 4);
    f.reset_state();
    EXPECT_EQ(f.current_script, f.recording_script);
    EXPECT_EQ(f.recording_script->is_active(), 0);
}

}  // namespace
