// The sample set's moves, read as the game reads them (packs on): every move
// keeps the sword arm inside its servo ranges and ends back on guard, the
// arcade attacks are long enough for their chains, and the move lists fill
// the hero's and the orc's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/data_file.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/brains/brain.h"
#include "behaviour/scripts/move_script.h"
#include "host/files.h"

namespace {

// The right arm's control servos: soft low, rest and soft high of A, B, C.
constexpr float a_low = -25, a_rest = 20, a_high = 70;
constexpr float b_low = -45, b_rest = 15, b_high = 45;
// Servo C rests at 0.9 and may go to 0.975. The tests below take a value above 0.95 as the arm
// reaching out, which the guard pose cannot give by itself.
constexpr float c_low = 0.5f, c_rest = 0.9f, c_high = 0.975f;

class sample_moves : public ::testing::Test {
protected:
    // The pack map and the path cache outlive a test, so both are emptied before the data root
    // changes. The pack roots are taken afterwards because they depend on the new root.
    void SetUp() override {
        pack_map().clear();
        host::clear_path_cache();
        set_data_root_only((std::string(TALVANE_BINARY_DIR) + "/data/").c_str());
        take_pack_roots();
        g_packs_on = 1;
    }
    // Without this, a later test in the same run would still find the sample set's packs and root.
    void TearDown() override {
        pack_map().clear();
        set_data_root_only("");
        take_pack_roots();
    }
};

struct sample_move {
    const char* name;
    // 1 for a default custom move (its header names the hero).
    int32_t custom;
    // The arcade end frame the script must outlast, else 0.
    int32_t end_frame;
};

TEST_F(sample_moves, every_move_stays_in_the_arm_s_ranges_and_ends_on_guard) {
    const sample_move moves[] = {
        {"the_hero\\arcade0.scr", 0, 30}, {"the_hero\\arcade1.scr", 0, 25}, {"the_hero\\arcade2.scr", 0, 25},
        {"the_hero\\cut_high.dmv", 0, 0}, {"the_hero\\thrust.dmv", 0, 0},   {"the_hero\\salute.dmv", 0, 0},
        {"orc\\chop.dmv", 0, 0},          {"orc\\slash.dmv", 0, 0},         {"orc\\thrust.dmv", 0, 0},
        {"orc\\sidestep.dmv", 0, 0},      {"orc\\back_off.dmv", 0, 0},      {"orc\\war_cry.dmv", 0, 0},
        {"moves\\the_hero_default0.dmv", 1, 0},  {"moves\\the_hero_default1.dmv", 1, 0},  {"moves\\the_hero_default2.dmv", 1, 0},
        {"moves\\the_hero_default3.dmv", 1, 0},
    };
    for (const sample_move& m : moves) {
        fighter f;
        move_script s;
        s.load(m.name, &f);
        // A custom move is also read by its full path, to check that the name in its header leads
        // to the hero's folder and file stem.
        if (m.custom != 0) {
            const std::string path = std::string(TALVANE_BINARY_DIR) + "/data/" + m.name;
            EXPECT_EQ(move_script::load_path(path.c_str()), "the_hero\\the_hero") << m.name;
        }
        // The comparison is strict: an arcade move with end frame 30 needs at least 31 frames. For
        // the moves with 0 here, the minimum of 12 below is the one that counts.
        EXPECT_GT(s.frame_count, m.end_frame) << m.name;
        EXPECT_GE(s.frame_count, 12) << m.name;
        s.rewind();
        // Declared outside the loop so that after it they hold the last frame's pose, which is
        // then compared with the rest values.
        float a = 0, b = 0, c = 0;
        bool struck = false;
        while (s.step_frame() != 0) {
            const control_record& r = f.script_record;
            // The record is cleared before each frame, so get fails for any servo that the frame
            // does not set itself. A gap in the pose ends the test here.
            ASSERT_TRUE(r.get(15, a) && r.get(16, b) && r.get(17, c)) << m.name << ": every frame poses the arm";
            EXPECT_TRUE(a >= a_low && a <= a_high && b >= b_low && b <= b_high && c >= c_low && c <= c_high)
                << m.name << " (" << a << ", " << b << ", " << c << ")";
            struck = struck || c > 0.95f;
            float drive = 0;
            if (r.get(32, drive)) {
                EXPECT_LE(std::abs(drive), 140.0f) << m.name;
            }
        }
        EXPECT_FLOAT_EQ(a, a_rest) << m.name;
        EXPECT_FLOAT_EQ(b, b_rest) << m.name;
        EXPECT_FLOAT_EQ(c, c_rest) << m.name;
        // Moves with a negative strike frame are not attacks and need not reach out.
        if (s.strike_frame >= 0) {
            EXPECT_TRUE(struck) << m.name << ": an attack reaches out";
            EXPECT_LT(s.strike_frame, s.frame_count) << m.name;
        }
        // The drives the move set are taken off again.
        s.rewind();
        // A second pass looks at what the drives are left at after the last frame, because a
        // fighter whose move ended with a drive on would keep moving. A move that sets no drive
        // passes with the starting 0.
        float forward = 0, side = 0;
        while (s.step_frame() != 0) {
            f.script_record.get(32, forward);
            f.script_record.get(33, side);
        }
        EXPECT_EQ(forward, 0.0f) << m.name;
        EXPECT_EQ(side, 0.0f) << m.name;
    }
}

struct listed {
    explicit listed(const char* folder, int32_t brain_kind) {
        // For "orc" the folder becomes "orc\" and the body path "orc\orc". Both have to be in
        // place before the list is read, and so does the brain, because its type decides which
        // entries are taken.
        const std::string dir = std::string(folder) + "\\";
        const std::string stem = dir + folder;
        std::memcpy(f.directory.data(), dir.data(), dir.size());
        std::memcpy(f.body_path.data(), stem.data(), stem.size());
        f.brain = create_brain(brain_kind, 1000, &f);
        read_move_list(&f);
    }
    // The scripts and the brain were made for f, so they go while it still exists.
    ~listed() {
        for (auto* table : {&f.combat_scripts, &f.objective_scripts, &f.extra_scripts})
            for (move_script*& s : *table) {
                delete s;
                s = nullptr;
            }
        delete f.brain;
        f.brain = nullptr;
    }
    fighter f;
};

TEST_F(sample_moves, the_move_lists_fill_the_hero_s_and_the_orc_s_tables) {
    listed hero("the_hero", brain::hero_type);
    EXPECT_NE(hero.f.combat_scripts[0], nullptr);
    EXPECT_NE(hero.f.combat_scripts[1], nullptr);
    ASSERT_NE(hero.f.objective_scripts[0], nullptr);
    EXPECT_EQ(std::string(hero.f.script_names[0].data()), "salute.dmv");

    listed orc("orc", brain::ai_type);
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(orc.f.combat_scripts[static_cast<size_t>(i)], nullptr) << i;
        EXPECT_GT(orc.f.combat_scripts[static_cast<size_t>(i)]->move_vector_a.z, 0.0f) << "a sweet spot to strike from";
    }
    // The cast to a reference throws if the orc has another kind of brain. The count is then
    // asserted before the first maneuver is used, so an empty list cannot lead to a bad pointer.
    const auto& ai = dynamic_cast<const ai_brain&>(*orc.f.brain);
    ASSERT_EQ(ai.maneuver_count, 2);
    EXPECT_GT(ai.maneuver_list[0]->move_vector_b.z, 0.0f) << "where the maneuver ends";
    EXPECT_EQ(std::string(orc.f.script_names[0].data()), "war_cry.dmv");
}

TEST_F(sample_moves, an_ai_fighter_opens_no_move_script_of_its_own_and_the_hero_gets_his_seven) {
    cast level;
    fighter* orc = level.load("orc", brain::ai_type, nullptr, cast_placement{});
    ASSERT_NE(orc, nullptr);
    // An AI fighter's attacks come from its move list alone, so these slots must stay without
    // buffer or capacity, while combat_scripts is filled all the same.
    for (int32_t i = 0; i < fighter::move_script_count; ++i) {
        EXPECT_EQ(orc->move_scripts[i].buffer, nullptr) << "arcade or custom move " << i;
        EXPECT_EQ(orc->move_scripts[i].capacity, 0) << i;
    }
    EXPECT_NE(orc->combat_scripts[0], nullptr) << "its move list still gives it attacks";

    fighter* hero = level.load("the_hero", brain::hero_type, nullptr, cast_placement{});
    ASSERT_NE(hero, nullptr);
    // The hero's seven are three arcade attacks in slots 0 to 2 and four custom moves from slot 3
    // on.
    for (int32_t i = 0; i < fighter::move_script_count; ++i) {
        ASSERT_NE(hero->move_scripts[i].buffer, nullptr) << i;
        EXPECT_GT(hero->move_scripts[i].frame_count, 12) << i;
        EXPECT_EQ(hero->move_scripts[i].actor, hero) << i;
    }
    // Slot 3 is the first custom move, and its name is the one from the file's header, not the
    // path it was loaded from.
    EXPECT_EQ(std::string(hero->move_scripts[3].name.data()), "the_hero\\the_hero");
    // The hero's first arcade attack, played from its start, reaches out with
    // the sword arm.
    hero->start_move_script(0);
    float reach = 0.0f;
    // Forty steps bound the loop in case the script does not stop. current_script is looked up
    // anew each time, since a script that ends may hand over to another.
    for (int32_t step = 0; step < 40 && hero->current_script->is_active() != 0; ++step) {
        // The step just fills the control record; the servo target read below changes when
        // apply_primary_arm copies it over, so the order matters.
        hero->current_script->tick();
        hero->current_script->apply_primary_arm(hero->control_mode);
        // The largest value is kept because the attack ends back on guard at 0.9, and the final
        // target alone would not show the reach.
        reach = std::max(reach, hero->arm_controls[0].servo_c.target);
    }
    EXPECT_GT(reach, 0.95f);
}

}  // namespace
