// The sample fighters' moves: every character's three arcade attacks
// ("the_hero\arcade0.scr" to 2) and four default custom moves
// ("moves\the_hero_default0.dmv" to 3), and the
// moves their move lists name (the lists are hand-written beside the other
// texts of the set): the hero's two numbered combat moves and a salute, the
// orc's three attacks, two maneuvers and a war cry.
//
// A move is a few key poses of the sword arm, eased between, written as the
// targets of its servos A (yaw across the body: -25 out to the right, 70 far
// across to the left), B (pitch: -45 raised high, 45 lowered) and C (reach:
// 0.5 drawn in, 0.975 at full stretch); the guard is their rest (20, 15,
// 0.9). Attacks step in with a forward drive while they strike.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/make_sample_data/generators.h"
#include "tools/writers/move_writer.h"

namespace {

struct arm_pose {
    float a, b, c;
};

constexpr arm_pose guard{20.0f, 15.0f, 0.9f};

struct key {
    int32_t frame;
    arm_pose pose;
    // Held from this key to the next (world units per second).
    float forward = 0.0f;
    float side = 0.0f;
};

float ease(float t) { return t * t * (3.0f - 2.0f * t); }

struct move_design {
    std::string file;
    std::vector<key> keys;
    // Group 1 the weapon arm, 2 the body's drives.
    int32_t groups = 3;
    int32_t strike_frame = -1;
    std::array<float, 3> sweet_spot{};
    std::array<float, 3> end_offset{};
};

writers::move_file build(const move_design& d, const std::string& header_name) {
    writers::move_code code;
    const int32_t last = d.keys.back().frame;
    float forward = -1.0f, side = -1.0f;
    size_t k = 0;
    for (int32_t frame = 0; frame <= last; ++frame) {
        while (k + 1 < d.keys.size() && d.keys[k + 1].frame <= frame) ++k;
        const key& from = d.keys[k];
        const key& to = k + 1 < d.keys.size() ? d.keys[k + 1] : from;
        const float t = to.frame > from.frame
                            ? ease(static_cast<float>(frame - from.frame) / static_cast<float>(to.frame - from.frame))
                            : 0.0f;
        code.channel(15, from.pose.a + (to.pose.a - from.pose.a) * t);
        code.channel(16, from.pose.b + (to.pose.b - from.pose.b) * t);
        code.channel(17, from.pose.c + (to.pose.c - from.pose.c) * t);
        if (frame == 0) code.channel(18, 0.0f).channel(19, 0.0f);
        if ((d.groups & 2) != 0) {
            if (from.forward != forward) code.channel(32, forward = from.forward);
            if (from.side != side) code.channel(33, side = from.side);
        }
        code.end_frame();
    }
    writers::move_file m;
    m.name = header_name;
    m.group_mask = d.groups;
    m.code = code.end_script().bytes;
    m.strike_frame = d.strike_frame;
    m.vector_a = d.sweet_spot;
    m.vector_b = d.end_offset;
    return m;
}

void save(const std::filesystem::path& path, const move_design& d, const std::string& header_name) {
    if (!build(d, header_name).save(path)) throw std::runtime_error("cannot write " + path.string());
}

constexpr float ahead = 1.5708f;

// A cut from high on the right, down across the body to the low left.
move_design cut_high_right(const std::string& file) {
    return {file,
            {{0, guard},
             {5, {-22, -42, 0.72f}},
             {8, {-10, -30, 0.85f}, 60},
             {11, {45, 20, 0.97f}, 60},
             {14, {62, 38, 0.9f}},
             {22, guard}},
            3, 11, {1.7f, 0.35f, 110.0f}, {}};
}

// Drawn back to the hip, then straight out at chest height with a step.
move_design thrust(const std::string& file) {
    return {file,
            {{0, guard}, {5, {18, 8, 0.52f}}, {7, {16, 9, 0.6f}, 120}, {10, {14, 10, 0.975f}}, {14, {14, 10, 0.96f}}, {22, guard}},
            3, 10, {ahead, 0.2f, 125.0f}, {}};
}

// The blade raised across above the head, held, then back to guard.
move_design block_high(const std::string& file) {
    return {file, {{0, guard}, {4, {28, -44, 0.74f}}, {16, {28, -44, 0.74f}}, {22, guard}}, 1};
}

// The blade lowered across the legs, point down, held.
move_design block_low(const std::string& file) {
    return {file, {{0, guard}, {4, {38, 42, 0.7f}}, {16, {38, 42, 0.7f}}, {22, guard}}, 1};
}

// Arcade attacks: frames up to the link frame are the attack from the
// guard; from there to the end frame the same attack again as a follow-up,
// its strike from the hold frame plus the hold skip on (the held attack).

// Overhead (link 14, end 30, hold at 3, skip 7).
move_design arcade_overhead() {
    return {"arcade0.scr",
            {{0, guard},
             {3, {12, -45, 0.62f}},
             {6, {12, -40, 0.7f}, 80},
             {10, {18, 35, 0.97f}},
             {14, {20, 30, 0.9f}},
             {18, {10, -44, 0.65f}},
             {21, {10, -38, 0.72f}, 80},
             {25, {20, 38, 0.97f}},
             {31, guard}},
            3, 10, {ahead, 0.45f, 115.0f}, {}};
}

// A flat cut from the right (link 9, end 25, hold at 9, skip 7).
move_design arcade_cut() {
    return {"arcade1.scr",
            {{0, guard},
             {4, {-24, -10, 0.7f}, 50},
             {8, {55, 25, 0.97f}},
             {9, {60, 28, 0.95f}},
             {13, {-18, -8, 0.72f}},
             {16, {-24, -12, 0.7f}, 50},
             {20, {55, 22, 0.97f}},
             {26, guard}},
            3, 8, {1.8f, 0.3f, 110.0f}, {}};
}

// A lunging thrust (link 9, end 25, hold at 9, skip 7).
move_design arcade_thrust() {
    return {"arcade2.scr",
            {{0, guard},
             {4, {18, 6, 0.52f}},
             {5, {17, 7, 0.56f}, 100},
             {8, {12, 10, 0.975f}},
             {9, {12, 10, 0.97f}},
             {13, {16, 6, 0.55f}},
             {16, {16, 6, 0.52f}},
             {17, {15, 7, 0.58f}, 100},
             {20, {12, 8, 0.975f}},
             {26, guard}},
            3, 8, {ahead, 0.2f, 125.0f}, {}};
}

// The hilt brought up before the face, blade upright, and lowered again.
move_design salute() {
    return {"salute.dmv", {{0, guard}, {6, {35, -30, 0.55f}}, {24, {35, -30, 0.55f}}, {32, guard}}, 1};
}

// The orc's attacks: heavier, slower to wind up, a shorter reach.
move_design orc_chop() {
    return {"chop.dmv",
            {{0, guard}, {6, {8, -45, 0.6f}}, {9, {10, -40, 0.68f}, 70}, {13, {20, 38, 0.97f}}, {17, {24, 40, 0.9f}}, {26, guard}},
            3, 13, {ahead, 0.5f, 95.0f}, {}};
}

move_design orc_slash() {
    return {"slash.dmv",
            {{0, guard}, {6, {-25, -5, 0.72f}}, {8, {-20, 0, 0.78f}, 50}, {12, {62, 22, 0.97f}}, {15, {68, 26, 0.9f}}, {24, guard}},
            3, 12, {1.9f, 0.3f, 95.0f}, {}};
}

move_design orc_thrust() {
    return {"thrust.dmv",
            {{0, guard}, {6, {18, 10, 0.5f}}, {8, {17, 10, 0.56f}, 110}, {11, {14, 12, 0.975f}}, {15, {14, 12, 0.95f}}, {24, guard}},
            3, 11, {ahead, 0.15f, 105.0f}, {}};
}

// Maneuvers: the arm kept on guard while the feet carry the fighter; the
// hero and the orcs step aside and give ground alike.
move_design sidestep() {
    return {"sidestep.dmv", {{0, guard, 0, -90}, {10, guard}, {12, guard}}, 3, -1, {}, {3.1416f, 0.0f, 40.0f}};
}

move_design back_off() {
    return {"back_off.dmv", {{0, {24, 10, 0.8f}, -80}, {12, guard}, {14, guard}}, 3, -1, {}, {-ahead, 0.0f, 50.0f}};
}

// The cleaver shaken high over the head.
move_design orc_war_cry() {
    return {"war_cry.dmv",
            {{0, guard}, {5, {10, -45, 0.7f}}, {8, {0, -42, 0.75f}}, {11, {18, -45, 0.7f}}, {14, {0, -42, 0.75f}}, {17, {12, -45, 0.7f}}, {26, guard}},
            1};
}

}  // namespace

void write_sample_moves(const sample_paths& paths) {
    const auto named = [](const move_design& d) { return d.file.substr(0, d.file.find('.')); };
    // The swordsmen fight with the knight's moves, the orcs and their kind
    // with the orcs'.
    const std::vector<std::string> swordsmen{"the_hero", "sellsword", "skeleton", "dark_knight"};
    const std::vector<std::string> brutes{"orc", "orc_chief", "kobold", "barbarian"};
    for (const std::string& folder : swordsmen)
        for (const move_design& d : {cut_high_right("cut_high.dmv"), thrust("thrust.dmv"), salute()})
            save(paths.data / folder / d.file, d, named(d));
    for (const char* folder : {"the_hero", "skeleton", "dark_knight"})
        for (const move_design& d : {sidestep(), back_off()}) save(paths.data / folder / d.file, d, named(d));
    for (const std::string& folder : brutes)
        for (const move_design& d : {orc_chop(), orc_slash(), orc_thrust(), sidestep(), back_off(), orc_war_cry()})
            save(paths.data / folder / d.file, d, named(d));
    // Every character can be the player's: the arcade attacks in its folder
    // and its four default custom moves, whose header names the character
    // they were made for.
    const std::filesystem::path moves = paths.data / "moves";
    const std::vector<move_design> defaults = {cut_high_right(""), thrust(""), block_high(""), block_low("")};
    for (const std::vector<std::string>* group : {&swordsmen, &brutes})
        for (const std::string& folder : *group) {
            for (const move_design& d : {arcade_overhead(), arcade_cut(), arcade_thrust()})
                save(paths.data / folder / d.file, d, named(d));
            for (size_t i = 0; i < defaults.size(); ++i)
                save(moves / (folder + "_default" + std::to_string(i) + ".dmv"), defaults[i], folder + "\\" + folder);
        }
}

TALVANE_SAMPLE_GENERATOR(440, write_sample_moves);
