// The brain base and the factory.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "actors/fighter.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/brains/brain.h"
#include "behaviour/brains/net_player_brain.h"
#include "behaviour/brains/player_brain.h"
#include "behaviour/scripts/move_script.h"
#include "platform/keyboard.h"

namespace {

TEST(brain, the_factory_makes_the_class_of_each_type_code) {
    struct factory_case {
        int32_t type;
        // A reference, because std::type_info cannot be copied; the objects typeid names live
        // until the program ends.
        const std::type_info& made;
        int32_t control_mode;
    };
    // Codes 0 and 9 have no class of their own and fall back to the base brain, yet keep their
    // code in type. The base and AI brains report control mode -1, the player brains 0.
    const factory_case cases[] = {
        {1, typeid(net_player_brain), 0},
        {2, typeid(net_player_brain), 0},
        {3, typeid(ai_brain), -1},
        {4, typeid(player_brain), 0},
        {0, typeid(brain), -1},
        {9, typeid(brain), -1},
    };
    fighter f;
    for (const factory_case& c : cases) {
        // The test owns what the factory returns. Each brain is destroyed at the end of its pass,
        // while the fighter it points to outlives them all.
        const std::unique_ptr<brain> b(create_brain(c.type, 1234, &f));
        ASSERT_NE(b, nullptr) << c.type;
        EXPECT_EQ(typeid(*b), c.made) << c.type;
        EXPECT_EQ(b->type, c.type) << "the type is stored as given";
        EXPECT_EQ(b->actor, &f);
        EXPECT_EQ(b->control_mode(), c.control_mode) << c.type;
    }
    const std::unique_ptr<brain> local(create_brain(4, 0, &f));
    EXPECT_EQ(local->input_device(), &g_keyboard) << "the machine's keyboard";
    EXPECT_EQ(dynamic_cast<player_brain&>(*local).fighter, &f);
}

TEST(brain, an_ai_brain_takes_its_personality_from_the_code_and_is_reset_once) {
    fighter f;
    const std::unique_ptr<brain> b(create_brain(3, 1234, &f));
    auto& ai = dynamic_cast<ai_brain&>(*b);
    // The code is split into decimal digits, thousands first: 1234 becomes 1, 2, 3, 4.
    EXPECT_EQ(ai.personality, (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(ai.state, ai_brain::wait_for_it);
    EXPECT_EQ(ai.previous_state, -1);
    EXPECT_EQ(ai.route_stuck_timer, 100);
    EXPECT_EQ(ai.repeat_attack, -1);
    EXPECT_EQ(ai.attack_stats[31].hits, 1);
    EXPECT_EQ(ai.input_device(), nullptr);
    // Ten additions return 1; the eleventh returns 0 and leaves the count at 10.
    for (int32_t i = 0; i < ai_brain::maneuver_capacity; ++i) EXPECT_EQ(ai.add_maneuver(new move_script), 1);
    EXPECT_EQ(ai.add_maneuver(new move_script), 0) << "the list holds ten";
    EXPECT_EQ(ai.maneuver_count, 10);
}

TEST(brain, a_base_brain_in_charge_leaves_the_controls_alone) {
    fighter f;
    // Values other than zero, so that a think or reset which cleared the controls would show.
    f.forward_drive = 3.0f;
    f.arm_controls[0].servo_a.target = 12.0f;
    brain b(&f);
    b.think();
    b.reset();
    EXPECT_EQ(f.forward_drive, 3.0f);
    EXPECT_EQ(f.arm_controls[0].servo_a.target, 12.0f);
    EXPECT_EQ(b.type, 0);
}

}  // namespace
