// Projectiles: the .PRJ file and its errors, the list of 64, launching,
// the ignored actors and the end of a flight.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/projectile.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "tests/support/data_fixture.h"

namespace {

std::string prj(const std::string& images, const std::string& type, const std::string& sizes,
                const std::string& weapon, const std::string& lifetime) {
    return "PRJ 1\n" + images + "\n" + type + "\n" + sizes + weapon + "\n250.0 14.0 3.0\n" + lifetime +
           " 1.5\n120.0 350.0 100.0\nnone\n";
}

class projectile_test : public test_support::data_set_test {
protected:
    void SetUp() override {
        data_set_test::SetUp();
        g_packs_on = 0;
        write_data("rock.PRJ", prj("1 models\\rock.off", "THROWN_OBJECT", "", "none", "3.0"));
        write_data("brief.PRJ", prj("1 models\\rock.off", "thrown_object", "", "none", "0"));
    }
    void TearDown() override {
        projectile::delete_all();
        data_set_test::TearDown();
    }
};

TEST_F(projectile_test, a_file_is_read_into_the_record) {
    write_data("fire.PRJ", prj("2 fx\\a.bmp fx\\b.bmp", "Magic_Bolt", "40 30 0 20 10 0\n", "NONE", "2.5"));
    const projectile_file f = read_projectile_file("fire.PRJ");
    EXPECT_EQ(f.image_count, 2);
    EXPECT_EQ(f.images[1], "fx\\b.bmp");
    EXPECT_EQ(f.type, projectile_file::magic_bolt);
    EXPECT_EQ(f.model_kind, 1);
    EXPECT_FLOAT_EQ(f.sprite_size[1][0], 20.0f);
    EXPECT_TRUE(f.weapon.empty());
    EXPECT_EQ(f.lifetime_frames, 45);
    EXPECT_EQ(f.reload_frames, 27);
    EXPECT_FLOAT_EQ(f.ideal_range, 350.0f);
}

TEST_F(projectile_test, a_bad_file_throws_its_text_and_leaves_no_entry_in_the_list) {
    write_data("sprite.PRJ", prj("1 fx\\a.bmp", "THROWN_OBJECT", "4 4 4\n", "knife.WPN", "1"));
    write_data("odd.PRJ", prj("1 rock.off", "BOOMERANG", "", "none", "1"));
    write_data("long.PRJ", prj("1 rock.off", "THROWN_OBJECT", "", "none", "1e30"));
    const std::pair<const char*, const char*> cases[] = {
        {"rock.WPN", "rock.WPN is not a projectile."},
        {"sprite.PRJ", "Weapon knife.WPN may only attach to OFF."},
        {"odd.PRJ", "Unknown projectile type : BOOMERANG."},
        {"long.PRJ", "Time out of range in long.PRJ"},
    };
    for (const auto& [file, text] : cases) {
        try {
            projectile p(file, -1);
            ADD_FAILURE() << file;
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), text);
        }
        EXPECT_EQ(g_projectiles.count, 0) << file;
    }
}

TEST_F(projectile_test, the_list_holds_64_and_refuses_the_next) {
    for (int32_t i = 0; i < projectile::list_capacity; ++i) new projectile("rock.PRJ", -1);
    EXPECT_THROW(projectile("rock.PRJ", -1), std::runtime_error);
    EXPECT_EQ(g_projectiles.count, projectile::list_capacity);
    projectile::delete_all();
    EXPECT_EQ(g_projectiles.count, 0);
}

TEST_F(projectile_test, a_projectile_with_lifetime_0_ends_at_its_first_update) {
    auto* brief = new projectile("brief.PRJ", -1);
    auto* rock = new projectile("rock.PRJ", -1);
    brief->activate(nullptr);
    rock->activate(nullptr);
    rock->launch({0, 100, 0});
    projectile::update_all();
    EXPECT_EQ(brief->active, 0);
    EXPECT_EQ(rock->active, 1);
    for (int32_t step = 2; step <= 54; ++step) projectile::update_all();
    EXPECT_EQ(rock->active, 1) << "54 steps of its 3 seconds";
    projectile::update_all();
    EXPECT_EQ(rock->active, 0);
    rock->activate(nullptr);
    rock->set_hit_flag(1);
    projectile::update_all();
    EXPECT_EQ(rock->active, 0) << "one step after a hit";
}

TEST_F(projectile_test, a_launch_adds_the_projectile_s_speed_along_the_throw_unless_it_is_tiny) {
    projectile p("rock.PRJ", -1);
    p.activate(nullptr);
    p.launch({0.06f, 0.08f, 0.0f});
    EXPECT_EQ(p.velocity, (vec3{0.06f, 0.08f, 0.0f}));
    p.launch({30.0f, 40.0f, 0.0f});
    EXPECT_FLOAT_EQ(p.velocity.x, 30.0f * 300.0f / 50.0f);
    EXPECT_FLOAT_EQ(p.velocity.y, 40.0f * 300.0f / 50.0f);
    EXPECT_EQ(p.launched, 1);
    capsule c{};
    p.position = {0, 100, 0};
    EXPECT_EQ(p.predict_segment(c), 1);
    EXPECT_FLOAT_EQ(c.p1.y, 100.0f - 240.0f / 18.0f) << "back along the last step";
    EXPECT_FLOAT_EQ(c.radius, 20.0f);
}

TEST_F(projectile_test, ignored_actors_are_kept_up_to_32_and_removed_in_order) {
    projectile p("rock.PRJ", -1);
    std::vector<int> names(40);
    const auto a = [&](int i) { return reinterpret_cast<actor*>(&names[static_cast<size_t>(i)]); };
    for (int i = 0; i < 40; ++i) p.set_ignored(a(i), 1);
    EXPECT_EQ(p.ignored_count, 32);
    EXPECT_EQ(p.ignores_actor(a(31)), 1);
    EXPECT_EQ(p.ignores_actor(a(32)), 0);
    p.set_ignored(a(5), 0);
    p.set_ignored(a(35), 0);
    EXPECT_EQ(p.ignored_count, 31);
    EXPECT_EQ(p.ignored[5], a(6));
    EXPECT_EQ(p.ignores_actor(a(5)), 0);
}

}  // namespace
