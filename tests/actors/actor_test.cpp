// The actor base on a small fighter of box limbs: loading the body from its
// act and mas files, the limb table, skin binding, severing and the limb
// save records, the sounds, chains and queries, and the files it refuses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "actors/fighter.h"
#include "base/config/run_flags.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "host/files.h"
#include "tests/support/data_fixture.h"
#include "tests/support/fighter_fixture.h"
#include "tests/support/sound_fixture.h"
#include "world/polygonal_body.h"

namespace {

using test_support::box_fighter_body;
using test_support::box_fighter_stats;
using test_support::load_box_fighter;
using test_support::write_box_fighter;

// Gives each test a data folder to write the fighter's files into. load_error turns a refusal into
// text that can be compared, and an accepted body gives an empty string, which matches none of the
// expected messages, so a refusal that stops happening fails the test.
class actor_body_test : public test_support::body_data_test {
protected:
    // The body written with a change, loaded; the error text when it throws.
    std::string load_error(const writers::act_file& body) {
        write_box_fighter(data_, "box", body, box_fighter_stats(), writers::att_file{});
        try {
            load_box_fighter("box");
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
};

// Rows 0 to 15 hold the principal limbs, and each limb's id is its own row number. Row 16 is the
// first one past them, and this body has no limb to put there.
TEST_F(actor_body_test, a_body_fills_the_sixteen_principal_rows_and_binds_its_skin) {
    write_box_fighter(data_, "box");
    const auto f = load_box_fighter("box");
    EXPECT_STREQ(f->directory.data(), "box\\");
    EXPECT_STREQ(f->body_path.data(), "box\\box");
    for (int32_t row = 0; row < 16; ++row) {
        ASSERT_NE(f->limb_table[static_cast<size_t>(row)], nullptr) << limb_name(row);
        EXPECT_EQ(f->limb_table[static_cast<size_t>(row)]->id, row);
    }
    EXPECT_EQ(f->limb_table[16], nullptr);
    // Called with 1, the rebuild throws for a principal limb it can't find. This body has all
    // sixteen, so it must pass here; the renamed head further down shows the other case.
    EXPECT_NO_THROW(f->rebuild_limb_table(1));
    // The hand shows its last model, the one with the sword.
    const limb& hand = *f->limb_table[10];
    EXPECT_EQ(hand.body_count, 2);
    // The index counts from 0, so 1 is the last of the hand's two models.
    EXPECT_EQ(hand.body_index, 1);
    EXPECT_EQ(hand.body->vertices.size(), 16u);
    // Every mass fraction of a present limb, and they sum to one.
    float sum = 0.0f;
    // The sum runs over the whole array, not just the filled rows, so a stray value left in the
    // row of an absent limb would also push it away from 1.
    for (float m : f->mass_fractions) sum += m;
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    // The shin's top corners are the thigh's bottom ones: bound to them.
    const polygonal_body& shin = *f->limb_table[2]->body;
    // Counts the shin's vertices whose record points at the thigh's body. A record may be null,
    // for a vertex bound to nothing, so it is tested before its source is read. The two boxes
    // share one face, which gives 4 corners.
    int32_t bound = 0;
    for (const auto& record : shin.binding_records)
        if (record != nullptr && record->source == f->limb_table[1]->body) ++bound;
    EXPECT_EQ(bound, 4);
    EXPECT_EQ(f->limb_table[3]->material, impact_material("flesh"));
    EXPECT_EQ(f->limb_table[15]->material, impact_material("bone"));
}

// The same head is loaded from both file versions. With version 4 the model is moved to its joint
// on loading and posing brings it back; with version 3 the vertices keep the coordinates they were
// written with.
TEST_F(actor_body_test, version_4_moves_each_model_to_its_joint_and_older_files_do_not) {
    write_box_fighter(data_, "box");
    const auto posed = load_box_fighter("box");
    posed->position_ = {0, 100, 0};
    posed->pose_limbs();
    // Posing comes first and the transforms after it, since the world extent read below depends on
    // both. The head's top is at 84 in the body frame and the fighter stands at y 100, so the
    // expected top is 84 + 100 = 184.
    posed->update_limb_transforms();
    // The head box spans y 62..84 in the body frame: it comes back there.
    vec3 high{};
    posed->limb_table[15]->body->world_max(high);
    EXPECT_NEAR(high.y, 184.0f, 1e-3f);
    // The second load uses the same file names as the first, so the registered bodies are dropped
    // first and the version 3 file is judged by its own models.
    reset_polygonal_body_registry();
    writers::act_file old = box_fighter_body();
    old.version = 3;
    write_box_fighter(data_, "box", old, box_fighter_stats(), writers::att_file{});
    const auto f = load_box_fighter("box");
    vec3 model_high{};
    // The local extent is read without posing, so the 84 comes from the stored vertices alone and
    // not from an offset added by the pose.
    f->limb_table[15]->body->local_max(model_high);
    EXPECT_FLOAT_EQ(model_high.y, 84.0f) << "the head's model keeps the body frame";
}

// The limits are 1 to 6 bodies and 0 to 8 children for a limb, and 48 limbs for a tree. The cases
// go one past a limit or below it, and the message must give both the count read and the file.
TEST_F(actor_body_test, files_asking_past_the_tree_s_capacity_are_refused_naming_the_file) {
    struct bad_case {
        const char* what;
        void (*change)(writers::act_file&);
        const char* text;
    };
    // Each case holds a small function that spoils a sound body in one way, so the message can
    // only come from that change. The child count is overridden through its own field, which lets
    // the file claim 9 or -32768 children without holding them.
    const bad_case cases[] = {
        {"no body", [](writers::act_file& a) { a.root.bodies.clear(); }, "Limb with 0 bodies (1 to 6) in box\\box.act"},
        {"seven bodies", [](writers::act_file& a) { a.root.bodies.assign(7, "WAIST.off"); },
         "Limb with 7 bodies (1 to 6) in box\\box.act"},
        {"nine children", [](writers::act_file& a) { a.root.child_count_field = 9; },
         "Limb with 9 children (0 to 8) in box\\box.act"},
        {"a negative count", [](writers::act_file& a) { a.root.child_count_field = -32768; },
         "Limb with -32768 children (0 to 8) in box\\box.act"},
        {"more limbs than rows",
         [](writers::act_file& a) {
             // A chain of 49 limbs.
             writers::act_limb* at = &a.root;
             // The root's own children go first, so that the limbs counted are just those of the
             // chain.
             at->children.clear();
             // The root and 48 descendants make 49 limbs, one more than the table has rows. Each
             // limb has a single child, so no count of children is out of range and only the total
             // is refused.
             for (int i = 0; i < 48; ++i) {
                 at->children.push_back(a.root);
                 // From the second pass on, the copied root already carries the chain built so
                 // far. Without this clearing each new limb would bring a copy of that chain
                 // along, and the total would no longer be 49.
                 at->children.back().children.clear();
                 // The pointer stays valid because each children list receives just one element
                 // and is never grown again after its address is taken.
                 at = &at->children.back();
             }
         },
         "More than 48 limbs in box\\box.act"},
    };
    for (const bad_case& c : cases) {
        // All cases write to the same file names, so no body registered by one case may serve the
        // next.
        reset_polygonal_body_registry();
        writers::act_file body = box_fighter_body();
        c.change(body);
        EXPECT_EQ(load_error(body), c.text) << c.what;
    }
    // Cut short in the middle of its limbs.
    reset_polygonal_body_registry();
    write_box_fighter(data_, "box");
    const std::string text = test_support::read_file(data_ / "box" / "box.act");
    // Keeps the text up to and including the last line break at or before the middle, so the file
    // ends between two lines and not inside a word. With a break at position 47 of 100 characters,
    // the first 48 are kept.
    test_support::write_file(data_ / "box" / "box.act", text.substr(0, text.rfind('\n', text.size() / 2) + 1));
    try {
        load_box_fighter("box");
        ADD_FAILURE() << "no error";
    } catch (const file_error& e) {
        // Only the file's name is looked for, since the rest of the message depends on which token
        // is found missing.
        EXPECT_NE(std::string(e.what()).find("box\\box.act"), std::string::npos) << e.what();
    }
}

// Loading and checking are separate steps: load_body accepts a tree without a head and leaves row
// 15 empty, and the error comes only when rebuild_limb_table is asked to insist on the principal
// limbs.
TEST_F(actor_body_test, a_missing_principal_limb_is_named_and_an_unknown_name_has_no_row) {
    writers::act_file body = box_fighter_body();
    // This path of children leads from the root to the head, whose parent is row 14.
    body.root.children[2].children[2].children[0].name = "SKULL";
    write_box_fighter(data_, "box", body, box_fighter_stats(), writers::att_file{});
    token_file act(-1);
    act.open("box\\box.act");
    char word[token_file::line_size]{};
    // load_body is called directly here, so the four tokens in front of the body must be consumed
    // first, or it would start reading in the wrong place.
    for (int i = 0; i < 4; ++i) act.next_token(word);
    fighter f;
    f.load_body(act, "box\\box", "", 0);
    EXPECT_EQ(f.limb_table[15], nullptr);
    ASSERT_NE(f.limb_table[14], nullptr);
    // The renamed limb still hangs under its parent, with id -1 to say that it belongs to no row.
    // Code that walks the tree can therefore meet a limb that the table doesn't list.
    EXPECT_EQ(f.limb_table[14]->children[0]->id, -1) << "present in the tree, in no row";
    try {
        f.rebuild_limb_table(1);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Couldn't find limb HEAD");
    }
}

// The folder name has 33 characters, two more than the limit. The data is written under the full
// name, so the refusal is about the length and not about a file that can't be found.
TEST_F(actor_body_test, a_long_folder_is_refused_before_anything_is_cut) {
    const std::string folder(33, 'f');
    write_box_fighter(data_, folder);
    try {
        load_box_fighter(folder);
        ADD_FAILURE() << "no error";
    } catch (const file_error& e) {
        EXPECT_NE(std::string(e.what()).find("Actor folder longer than 31 characters"), std::string::npos);
    }
}

// Follows a cut arm through the limb tables, a save, a restore and a respawn. Severing takes the
// limb out of children but leaves it in loaded_children, which owns it, so pointers to it such as
// forearm stay valid.
TEST_F(actor_body_test, a_severed_limb_stays_loaded_so_a_save_holds_a_record_for_every_limb) {
    write_box_fighter(data_, "box");
    const auto f = load_box_fighter("box");
    f->position_ = {0, 100, 0};
    f->pose_limbs();
    limb* forearm = f->limb_table[9];
    limb* bicep = f->limb_table[8];
    EXPECT_EQ(f->sever_limb(forearm, 10, 0, 0, 0, 0), -1);
    EXPECT_EQ(bicep->children[0], nullptr);
    EXPECT_EQ(bicep->loaded_children[0].get(), forearm);
    EXPECT_EQ(forearm->severed, 1);
    EXPECT_EQ(forearm->children[0]->severed, 1) << "the hand goes with it";
    EXPECT_EQ(f->limb_table[9], nullptr);
    // The rows of the whole cut part are emptied, not only the row of the limb that was struck, so
    // code reading the table must expect null for the hand too.
    EXPECT_EQ(f->limb_table[10], nullptr);
    // Its skin lets go of the bicep.
    for (const auto& record : forearm->body->binding_records) {
        // A vertex bound to nothing has a null record; the others must no longer take their place
        // from the bicep, or the skin would stretch between the body and the cut part.
        if (record == nullptr) continue;
        EXPECT_NE(record->source, bicep->body);
    }

    const std::filesystem::path saved = folder_.path() / "limbs.sav";
    {
        // The inner block ends before the size is read, so the stream is destroyed and its data is
        // in the file by then.
        host::file_stream out;
        ASSERT_TRUE(out.open(saved.string(), "wb"));
        f->limb_tree->save(out);
    }
    // Sixteen records means the 14 limbs still attached plus the forearm and the hand. Restoring
    // reads a record for each loaded limb, so a save that skipped severed limbs would shift all
    // records after them.
    EXPECT_EQ(std::filesystem::file_size(saved), 16u * limb::record_size);
    // The records come back into a fresh tree, the cut arm's as well.
    const vec3 hand_at = forearm->children[0]->body->position;
    const auto g = load_box_fighter("box");
    {
        host::file_stream in;
        ASSERT_TRUE(in.open(saved.string(), "rb"));
        g->limb_tree->restore(in);
    }
    EXPECT_EQ(g->limb_table[10]->body->position, hand_at);
    // Restoring sets the previous position to the same point, so the limb doesn't appear to have
    // moved in the step before the save was loaded.
    EXPECT_EQ(g->limb_table[10]->previous_position, hand_at);

    // A file one byte short of the last record.
    const std::string bytes = test_support::read_file(saved);
    // Fifteen records remain whole and the sixteenth lacks its last byte, the smallest shortage a
    // restore has to notice.
    test_support::write_file(saved, bytes.substr(0, bytes.size() - 1));
    host::file_stream in;
    ASSERT_TRUE(in.open(saved.string(), "rb"));
    try {
        g->limb_tree->restore(in);
        ADD_FAILURE() << "no error";
    } catch (const file_error& e) {
        EXPECT_STREQ(e.what(), "Restore file corrupt.");
    }

    // Back to the loaded tree for a respawn.
    f->restore_limb_tree(f->limb_tree.get());
    // Putting the tree back doesn't by itself refill the rows emptied by the cut; the table is
    // refreshed after it, and row 9 then holds the very same limb object as before.
    f->refresh_limb_table();
    EXPECT_EQ(f->limb_table[9], forearm);
    EXPECT_EQ(forearm->severed, 0);
}

// The fighter's scale is the product of the factors, 2 x 0.5 = 1, while a limb's scale holds only
// the latest factor. Both factors are powers of two, so the offsets return exactly and can be
// compared without a tolerance.
TEST_F(actor_body_test, rescaling_by_2_then_0_5_gives_back_the_loaded_size) {
    write_box_fighter(data_, "box");
    const auto f = load_box_fighter("box");
    const vec3 offset = f->limb_table[15]->offset;
    f->rescale(2.0f);
    EXPECT_FLOAT_EQ(f->limb_table[15]->offset.y, 2.0f * offset.y);
    EXPECT_FLOAT_EQ(f->limb_table[15]->scale, 2.0f);
    f->rescale(0.5f);
    EXPECT_FLOAT_EQ(f->scale, 1.0f);
    EXPECT_FLOAT_EQ(f->limb_table[15]->scale, 0.5f) << "the last factor applied";
    EXPECT_EQ(f->limb_table[15]->offset, offset);
    EXPECT_EQ(f->limb_table[15]->loaded_offset, offset);
}

// The way up from the foot in row 3 runs over rows 2, 1 and 0. A limb on it with 1 hit point or
// less breaks the chain: 1.5 in row 2 still carries the foot, 1.0 does not. Row 6 lies on the
// other leg, so its 0.5 has no effect.
TEST_F(actor_body_test, a_chain_is_broken_by_a_missing_or_worn_out_limb_on_the_way_up) {
    write_box_fighter(data_, "box");
    const auto f = load_box_fighter("box");
    EXPECT_EQ(f->limb_chain_broken(3), 0);
    const struct {
        int32_t slot;  // the limb whose hit points change
        float hp;
        int32_t broken;
    } cases[] = {{2, 1.5f, 0}, {2, 1.0f, 1}, {2, 0.0f, 1}, {0, 1.0f, 1}, {6, 0.5f, 0},
                 // A destroyed limb no longer carries the foot either.
                 {1, -5.0f, 1}};
    for (const auto& c : cases) {
        const float old = f->limb_hp(c.slot);
        f->set_limb_hp(c.slot, c.hp);
        EXPECT_EQ(f->limb_chain_broken(3), c.broken) << "slot " << c.slot << " at " << c.hp;
        // The old hit points are put back, so that each case has just one worn limb.
        f->set_limb_hp(c.slot, old);
    }
    f->sever_limb(f->limb_table[3], 0, 0, 0, 0, 0);
    EXPECT_EQ(f->limb_chain_broken(3), 1) << "a severed foot";
    EXPECT_EQ(f->limb_chain_broken(6), 0);
}

// The horizontal distance leaves height out: offsets of 3 and 4 give 5 although b is 50 higher.
// With b straight below a it is 0, while the full distance is still 20.
TEST(actor, queries_measure_between_positions) {
    fighter a, b;
    a.position_ = {0, 0, 0};
    b.position_ = {3, 50, 4};
    EXPECT_FLOAT_EQ(actor::horizontal_distance_to(a, b), 5.0f);
    b.position_.y = -20;
    b.position_.x = 0;
    b.position_.z = 0;
    EXPECT_FLOAT_EQ(actor::horizontal_distance_to(a, b), 0.0f);
    EXPECT_FLOAT_EQ(a.distance_to(b), 20.0f);
    vec3 d{};
    a.horizontal_offset_to(d, b);
    EXPECT_EQ(d, vec3{});
}

// Velocity is per second and angle rates are per step. One update moves by velocity / 23.4, so
// 23.4 gives 1 and -46.8 gives -2, while a rate of 10 adds 10 at once.
TEST(actor, the_base_update_moves_by_the_velocity_per_step) {
    actor a;
    a.velocity = {23.4f, 0.0f, -46.8f};
    a.angle_rates = {10, 0, 250};
    a.update();
    EXPECT_NEAR(a.position_.x, 1.0f, 1e-6f);
    EXPECT_NEAR(a.position_.z, -2.0f, 1e-6f);
    EXPECT_EQ(a.angles[0], 10);
    EXPECT_EQ(a.angles[2], 250);
    a.update();
    // 250 + 250 = 500, and 500 - 256 = 244; an angle stays within one turn of 256 units.
    EXPECT_EQ(a.angles[2], 244) << "wrapped at 256";
    EXPECT_EQ(a.first_update, 0);
}

class actor_sound_test : public test_support::sound_test {};

// Seven stems fill thirteen slots, with 3, 3, 2, 2, 1, 1 and 1 sounds. Each further sound adds one
// to the stem's last character code, with no carry, so after 9 comes the next character in ASCII,
// the colon: hurt8, hurt9, hurt:.
TEST_F(actor_sound_test, sound_stems_count_up_their_last_character) {
    start();
    // The packs are switched off so that the sounds come from the loose files written below.
    g_packs_on = 0;
    reset_polygonal_body_registry();
    writers::act_file body = box_fighter_body();
    body.sounds = {"cry1", "hurt8", "die9", "grunt1", "step1", "splash1", "swim1"};
    write_box_fighter(data_, "box", body, box_fighter_stats(), writers::att_file{});
    const char* const expected[13] = {"cry1",   "cry2",   "cry3",  "hurt8", "hurt9",  "hurt:",  "die9",
                                      "die:",   "grunt1", "grunt2", "step1", "splash1", "swim1"};
    for (const char* name : expected) write_wav(std::string("sounds/") + name + ".wav", test_support::ramp(64));
    // The impact sounds of the limbs' materials.
    write_wav("sounds/none.wav", test_support::ramp(64));
    const auto f = load_box_fighter("box");
    for (size_t i = 0; i < 13; ++i) {
        ASSERT_TRUE(f->sounds[i]) << i;
        EXPECT_STREQ(f->sounds[i].get()->name.data(), expected[i]) << i;
    }
    reset_polygonal_body_registry();
}

}  // namespace
