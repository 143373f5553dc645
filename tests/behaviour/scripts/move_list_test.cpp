// Move lists: which entries a player-driven and an AI fighter take, and the
// lists that would overfill a table or name a table that is not there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/fighter.h"
#include "base/errors.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/brains/brain.h"
#include "behaviour/scripts/move_script.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/move_writer.h"

namespace {

// A fighter of the folder "box\" with a brain of the type; what the list
// loads into it is freed with it.
struct listed_fighter {
    explicit listed_fighter(int32_t brain_kind) {
        // The four characters go in without a terminator, and the seven of body_path likewise, so
        // the text ends properly only if the rest of each array is already zero.
        std::memcpy(f.directory.data(), "box\\", 4);
        std::memcpy(f.body_path.data(), "box\\box", 7);
        f.brain = create_brain(brain_kind, 1000, &f);
        // Both pointers name the same brain, so the destructor deletes it once and clears both.
        f.brain_in_charge = f.brain;
    }
    // Runs before the member f is destroyed, so the fighter's own destructor finds null slots and
    // a null brain instead of freed pointers.
    ~listed_fighter() {
        for (auto* table : {&f.combat_scripts, &f.objective_scripts, &f.extra_scripts})
            for (move_script*& s : *table) {
                delete s;
                s = nullptr;
            }
        delete f.brain;
        f.brain = f.brain_in_charge = nullptr;
    }
    // Valid only for a fighter made with brain::ai_type: for another brain the cast gives null and
    // the read would crash.
    int32_t maneuvers() const { return dynamic_cast<const ai_brain*>(f.brain)->maneuver_count; }

    fighter f;
};

class move_list_test : public test_support::data_set_test {
protected:
    // The base SetUp has to come first because the moves are saved under its data_ folder. Each of
    // the five files holds the same single frame, so a test can tell them apart by name or slot
    // but not by content.
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        writers::move_file m;
        m.code = writers::move_code().channel(15, 1).end_frame().end_script().bytes;
        for (const char* name : {"a", "b", "c", "d", "e"}) ASSERT_TRUE(m.save(data_ / "box" / (std::string(name) + ".dmv")));
    }
    // The count line comes from the vector and the entries are written as given. An entry of just
    // "a.dmv" therefore makes a list that promises one full entry and ends before its section
    // word.
    void list(const std::vector<std::string>& entries) {
        std::string text = "MVL 1\n" + std::to_string(entries.size()) + "\n";
        for (const std::string& e : entries) text += e + "\n";
        write_data("box/box.MVL", text);
    }
};

TEST_F(move_list_test, a_player_fighter_takes_numbered_environment_and_projectile_moves) {
    // A number picks the combat slot itself, while environment entries fill objective_scripts in
    // list order: c.dmv gets slot 0 and the second e.dmv slot 1. The maneuver entry between them
    // takes no slot, and the capital in "Environment" makes no difference.
    list({"a.dmv 3", "b.dmv ai", "c.dmv Environment", "d.dmv projectile", "e.dmv maneuver", "e.dmv environment"});
    listed_fighter l(brain::hero_type);
    read_move_list(&l.f);
    ASSERT_NE(l.f.combat_scripts[3], nullptr);
    EXPECT_EQ(l.f.combat_scripts[3]->actor, &l.f);
    EXPECT_EQ(l.f.combat_scripts[0], nullptr) << "\"ai\" is for AI fighters";
    ASSERT_NE(l.f.objective_scripts[0], nullptr);
    ASSERT_NE(l.f.objective_scripts[1], nullptr);
    EXPECT_EQ(std::string(l.f.script_names[0].data()), "c.dmv");
    EXPECT_EQ(std::string(l.f.script_names[1].data()), "e.dmv");
    ASSERT_NE(l.f.extra_scripts[0], nullptr);
}

TEST_F(move_list_test, an_ai_fighter_takes_ai_and_maneuver_moves_and_passes_over_numbers) {
    // The two AI entries fill combat slots 0 and 1 in order, whereas "c.dmv 3" must leave slot 3
    // empty. The word "charge" is accepted but does not add to the maneuver count.
    list({"a.dmv AI", "b.dmv ai", "c.dmv 3", "d.dmv Maneuver", "e.dmv charge", "a.dmv environment"});
    listed_fighter l(brain::ai_type);
    read_move_list(&l.f);
    ASSERT_NE(l.f.combat_scripts[0], nullptr);
    ASSERT_NE(l.f.combat_scripts[1], nullptr);
    EXPECT_EQ(l.f.combat_scripts[3], nullptr);
    EXPECT_EQ(l.maneuvers(), 1);
    EXPECT_EQ(l.f.combat_scripts[0]->buffer, l.f.objective_scripts[0]->buffer) << "one file, one buffer";

    // Read again (the Move Editor does): the entries are replaced.
    read_move_list(&l.f);
    // Still 2, one for the combat slot and one for the objective slot. Had the first reading's
    // scripts kept their hold on the buffer, the count would be 4.
    EXPECT_EQ(l.f.combat_scripts[0]->buffer->references, 2);
}

TEST_F(move_list_test, a_list_that_would_write_past_a_table_is_refused) {
    struct refused_case {
        const char* what;
        int32_t brain_kind;
        std::vector<std::string> entries;
    };
    // Each of these lists goes one entry beyond its table. The numbered case below uses 32 because
    // slots count from 0, which makes 31 the last one.
    std::vector<std::string> environments(33, "a.dmv environment");
    std::vector<std::string> maneuvers(11, "a.dmv maneuver");
    std::vector<std::string> ai(33, "a.dmv ai");
    const std::vector<refused_case> cases = {
        {"33 environment moves", brain::hero_type, environments},
        {"11 maneuvers", brain::ai_type, maneuvers},
        {"33 ai moves", brain::ai_type, ai},
        {"a number past the table", brain::hero_type, {"a.dmv 32"}},
        {"a negative number", brain::hero_type, {"a.dmv -1"}},
        {"a word that is no section", brain::hero_type, {"a.dmv 3x"}},
        {"a name too long for the name table", brain::hero_type, {std::string(40, 'n') + " environment"}},
        {"a move file that is not there", brain::hero_type, {"z.dmv 1"}},
        {"fewer entries than counted", brain::hero_type, {"a.dmv"}},
    };
    // Every case gets a new fighter, and a list may fail after some entries were loaded. The throw
    // is caught inside EXPECT_THROW, so the destructor still frees those scripts.
    for (const refused_case& c : cases) {
        list(c.entries);
        listed_fighter l(c.brain_kind);
        EXPECT_THROW(read_move_list(&l.f), file_error) << c.what;
    }
}

}  // namespace
