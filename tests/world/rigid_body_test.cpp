// Rigid bodies from model files: counts and size figures of the sample
// models, the polygon flags each option gives, limb caps, offsets, copies,
// light spheres and the lighting of vertices, and the refusals.
#include "world/rigid_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/limb_names.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/token_file.h"
#include "game/game.h"
#include "render/texture.h"
#include "tests/support/data_fixture.h"
#include "tests/support/render_fixture.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/off_writer.h"
#include "world/polygonal_body.h"
#include "world/room.h"
#include "world/scissor.h"

namespace {

using test_support::data_set_test;

// The flag bits that come from the model file.
constexpr uint32_t model_bits = ~(polygon::flag_drawn | polygon::flag_vertex_removed | polygon::flag_crosses_near |
                                  0x40u | polygon::flag_bound | polygon::flag_uniform_shade);

// A typed model of one triangle per type, all over the same three vertices;
// the last type named is also given a scissor face.
writers::typed_off triangles(const std::vector<std::string>& types) {
    writers::typed_off file;
    writers::off_surface_text bare;
    bare.name = "bare";
    file.surfaces.push_back(bare);
    // The fields stand in the order in which off_standard_type takes them after the name: pass,
    // the two flags, hidden, shading, the two ints, the vector and the option words. A type's text
    // has to fill them in this order.
    file.declarations.push_back(
        "polygon standard { bool pass bool flag_b bool flag_c bool hidden enum shading { compute yes no } int a int b "
        "float3 v string options }");
    file.declarations.push_back("polygon scissor { string room_1 string room_2 }");
    file.types = types;
    // The portal's type goes after the caller's, which keep their places in the list.
    file.types.push_back(writers::off_scissor_type("portal", "hall", "cellar"));
    const int32_t a = file.add_world_vertex({0, 0, 0});
    const int32_t b = file.add_world_vertex({10, 0, 0});
    const int32_t c = file.add_world_vertex({0, 10, 0});
    for (const std::string& type : types) {
        // The name is the first quoted word of the type's text. With the quotes at 5 and 11, as
        // around a word of five letters, the substring starts at 6 and is 11 - 5 - 1 = 5 long. The
        // face must use this very name to find its type.
        const size_t open = type.find('"');
        const std::string name = type.substr(open + 1, type.find('"', open + 1) - open - 1);
        file.add_world_face(name, "bare", {a, b, c});
    }
    // Added last, so that face k belongs to types[k] and the tests can match polygons to types by
    // index. Its corners run the other way round from the other faces.
    file.add_world_face("portal", "bare", {a, c, b});
    return file;
}

// Gives the tests two sources of models. save writes the text of a typed or a plain model under a
// name that rigid_body then loads, and use_sample_data switches to the generated models in the
// build's data folder. A test uses one or the other, and calls use_sample_data before it loads its
// first model.
class rigid_body_test : public data_set_test {
protected:
    void save(const std::string& name, const writers::typed_off& file) { write_data(name, file.text()); }
    void save(const std::string& name, const writers::plain_off& file) { write_data(name, file.text()); }
    static void use_sample_data() {
        set_data_root_only((std::string(TALVANE_BINARY_DIR) + "/data/").c_str());
        take_pack_roots();
    }
};

// Worked out from the generator's designs: the crate a 60-unit cube on the
// floor; the pillar a hexagonal prism of radius 22 (corners rounded to
// 1/100: x 22, 11, -11, -22, z 0 and +-19.05) and height 300; the door a leaf
// of 100 x 200 x 10 with a handle of 15 x 10 x 3 on its -z side.
TEST_F(rigid_body_test, sample_models_have_the_counts_and_figures_worked_out_by_hand) {
    use_sample_data();
    struct sample {
        const char* name;
        int32_t vertices, polygons, textures;
        float mass, radius;
        vec3 centre;
    };
    // The mass is the volume of the box around the model over 216, not that of the solid: the
    // pillar counts as its full box, 502920 / 216 = 2328.33. The centre is the mean of the
    // vertices, and the radius runs from there to the farthest one. For the door that is
    // sqrt(66.25^2 + 100^2 + 8.25^2) = 120.238.
    const sample samples[] = {
        // 60^3 / 216; sqrt(3 x 30^2) from (0, 30, 0).
        {"crate", 8, 6, 3, 1000.0f, 51.961524f, {0, 30, 0}},
        // 44 x 300 x 38.1 / 216; sqrt(22^2 + 150^2) from (0, 150, 0).
        {"pillar", 12, 8, 3, 2328.3333f, 151.60475f, {0, 150, 0}},
        // 100 x 200 x 13 / 216; the centre (16.25, 100, -3.25) is the mean of
        // the two boxes' corners; the farthest corner (-50, 0, 5).
        {"door", 16, 12, 6, 1203.7037f, 120.23778f, {16.25f, 100, -3.25f}},
    };
    for (const sample& s : samples) {
        // Each model exists in the typed and in the plain layout, and both must load to the same
        // figures.
        for (const char* form : {".off", "_plain.off"}) {
            const std::string file = std::string("models\\") + s.name + form;
            SCOPED_TRACE(file);
            // The models' textures lie in the terrain's folder under "models".
            rigid_body body(file.c_str(), "", "models\\arena1\\", 0, {}, 0);
            EXPECT_EQ(body.vertex_count, s.vertices);
            EXPECT_EQ(body.polygon_count, s.polygons);
            EXPECT_EQ(static_cast<int32_t>(body.polygons.size()), s.polygons);
            EXPECT_EQ(body.texture_count, s.textures);
            EXPECT_NEAR(body.mass, s.mass, 0.01f);
            EXPECT_NEAR(body.radius, s.radius, 0.001f);
            EXPECT_NEAR(body.centre.x, s.centre.x, 0.001f);
            EXPECT_NEAR(body.centre.y, s.centre.y, 0.001f);
            EXPECT_NEAR(body.centre.z, s.centre.z, 0.001f);
            // The tolerance is relative because the numbers are large: the crate has radius^2 =
            // 2700 and so a moment of about 2.12 million, where neighbouring floats already lie
            // 0.25 apart.
            EXPECT_NEAR(body.moment, 3.14159265f * s.mass * s.radius * s.radius / 4.0f, body.moment * 1e-5f);
            EXPECT_EQ(body.material.index, 8);  // straw
            for (const polygon& p : body.polygons) {
                // Flag B only: the samples' types set no flag and no option
                // (the repeat flag comes from the texture's placement).
                EXPECT_EQ(p.flags & model_bits & ~polygon::flag_repeat, 0x400u);
                EXPECT_EQ(p.pass, 0);
                EXPECT_EQ(p.body, &body);
                EXPECT_EQ(p.shading_word, 0);
            }
            // Nothing has lit the body yet, so its vertices still have the full light they start
            // with.
            for (float light : body.vertex_lights) EXPECT_EQ(light, 1.0f);
        }
    }
}

// All cases go into one file with one triangle each, so polygon k of the body has to show what
// cases[k] expects. A new case needs just a new row, as long as its type name differs from the
// others.
TEST_F(rigid_body_test, each_type_and_option_gives_its_flag_bits) {
    using writers::off_standard_type;
    // The pass and the shading word are kept outside the flags. The shading is the word's place in
    // the declared enum, counted from 0: compute is 0, yes is 1 and no is 2.
    struct flag_case {
        std::string type;
        uint32_t flags;
        int32_t pass;
        int32_t shading;
    };
    // The bit 0x400 is there in each row, whether flag_b is set or not, so a row is read by its
    // other bits: flag_c gives 0x800, hidden 0x1000 and a second int of 3 gives 0x4000. River has
    // nothing set but gets 0x100 from its name. The level of -xluc sits at bit 20, so level 2 is
    // 0x200000. The three lava options all include 0x20000, the bit of -selflit. The seven words
    // of the last row together fill bits 23 to 29.
    const std::vector<flag_case> cases = {
        {off_standard_type("plain"), 0x400, 0, 0},
        {off_standard_type("pass", true), 0x400, 1, 0},
        {off_standard_type("b", false, true), 0x400, 0, 0},
        {off_standard_type("c", false, false, true), 0xC00, 0, 0},
        {off_standard_type("d", false, false, false, true), 0x1400, 0, 0},
        {off_standard_type("yes", false, false, false, false, "yes"), 0x400, 0, 1},
        {off_standard_type("no", false, false, false, false, "no"), 0x400, 0, 2},
        {off_standard_type("v2", false, false, false, false, "compute", 0, 3), 0x4400, 0, 0},
        {off_standard_type("River"), 0x500, 0, 0},
        {off_standard_type("t1", false, false, false, false, "compute", 0, 0, {}, "translucent"), 0x2400, 0, 0},
        {off_standard_type("t2", false, false, false, false, "compute", 0, 0, {}, "-translucent"), 0x2400, 0, 0},
        {off_standard_type("x2", false, false, false, false, "compute", 0, 0, {}, "-xluc2"), 0x202400, 0, 0},
        {off_standard_type("x3", false, false, false, false, "compute", 0, 0, {}, "-xluc3"), 0x302400, 0, 0},
        // Levels stop at 3 rather than spill into the relative-bed bit.
        {off_standard_type("x9", false, false, false, false, "compute", 0, 0, {}, "-xluc9"), 0x302400, 0, 0},
        {off_standard_type("lava", false, false, false, false, "compute", 0, 0, {}, "-lava"), 0x28400, 0, 0},
        {off_standard_type("bed", false, false, false, false, "compute", 0, 0, {}, "-lavabed 5"), 0x38400, 0, 0},
        {off_standard_type("rel", false, false, false, false, "compute", 0, 0, {}, "-lavabed_rel 5"), 0x430400, 0, 0},
        {off_standard_type("lit", false, false, false, false, "compute", 0, 0, {}, "-selflit"), 0x20400, 0, 0},
        {off_standard_type("words", false, false, false, false, "compute", 0, 0, {},
                           "-swinvisible -nohero -nogore -camclip -nocamclip -noropetrap -danger"),
         0x3F800400, 0, 0},
    };
    std::vector<std::string> types;
    for (const flag_case& c : cases) types.push_back(c.type);
    save("flags.off", triangles(types));
    rigid_body body("flags.off", "", "", 0, {}, 0);
    // The scissor face is no polygon of the body.
    ASSERT_EQ(body.polygon_count, static_cast<int32_t>(cases.size()));
    ASSERT_EQ(body.polygons.size(), cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        const polygon& p = body.polygons[k];
        SCOPED_TRACE(cases[k].type);
        // The mask drops the bits that do not come from the model file, which would otherwise make
        // the comparison depend on more than the type.
        EXPECT_EQ(p.flags & model_bits, cases[k].flags);
        EXPECT_EQ(p.pass, cases[k].pass);
        EXPECT_EQ(p.shading_word, cases[k].shading);
        // Untextured: colours 1, 2, 3 ... in polygon order.
        EXPECT_EQ(p.colour, static_cast<int32_t>(k) + 1);
        EXPECT_EQ(p.kind, polygon::kind_flat);
        EXPECT_EQ(p.tmap, nullptr);
    }
    // The one surface has no picture, yet it still takes a place in tmaps, which holds null. Code
    // that walks the list has to expect that.
    EXPECT_EQ(body.tmaps.size(), 1u);
    EXPECT_EQ(body.tmaps[0], nullptr);
}

// A -bcap option ties a polygon to a limb. The body records this in two arrays that run in
// parallel, the limb's number in one and the polygon's index in the other, and the hiding and
// showing work from them.
TEST_F(rigid_body_test, limb_caps_are_hidden_together_and_shown_limb_by_limb) {
    using writers::off_standard_type;
    const std::string hand = off_standard_type("hand", false, false, false, false, "compute", 0, 0, {}, "-bcap LEFT_HAND");
    const std::string head = off_standard_type("head", false, false, false, false, "compute", 0, 0, {}, "-bcap head");
    const std::string odd = off_standard_type("odd", false, false, false, false, "compute", 0, 0, {}, "-bcap TAIL");
    writers::typed_off file = triangles({off_standard_type("skin"), hand, head, odd});
    // Two more faces of the hand's type.
    file.faces.insert(file.faces.begin() + 1, 2, file.faces[1]);
    // The faces are now skin 0, hand 1 to 3, head 4 and odd 5, with the portal's after them.
    save("limb.off", file);
    rigid_body body("limb.off", "", "", 1, {}, 0);
    // Three hand faces, the head and the odd one. The name TAIL is no limb, but its polygon is
    // still recorded, with limb -1, and the lower-case head is found as limb 15.
    ASSERT_EQ(body.limb_cap_count, 5);
    const int32_t left_hand = find_limb_name("LEFT_HAND");
    EXPECT_EQ(left_hand, 13);
    const std::vector<int32_t> limbs(body.limb_cap_limbs.begin(), body.limb_cap_limbs.begin() + 5);
    EXPECT_EQ(limbs, (std::vector<int32_t>{13, 13, 13, 15, -1}));
    const std::vector<int32_t> caps(body.limb_cap_polygons.begin(), body.limb_cap_polygons.begin() + 5);
    EXPECT_EQ(caps, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // Hides each recorded polygon, the one with limb -1 included. The skin, polygon 0, has no cap
    // option and stays in view.
    body.hide_tagged_polygons();
    for (size_t k = 0; k < body.polygons.size(); ++k)
        EXPECT_EQ(body.polygons[k].is_hidden(), k != 0) << k;
    // Polygons 1 to 3 come back. The head and the odd one, 4 and 5, belong to other numbers and
    // stay hidden.
    body.show_polygons_of(left_hand);
    for (size_t k = 0; k < body.polygons.size(); ++k)
        EXPECT_EQ(body.polygons[k].is_hidden(), k >= 4) << k;

    // The same file with 0 for the fourth argument: the cap options are read past and nothing is
    // recorded.
    rigid_body without("limb.off", "", "", 0, {}, 0);
    EXPECT_EQ(without.limb_cap_count, 0);
}

TEST_F(rigid_body_test, an_offset_moves_a_typed_model_and_not_a_plain_one) {
    save("tri.off", triangles({writers::off_standard_type("plain")}));
    writers::plain_off plain;
    plain.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    plain.polygons.push_back({{0, 1, 2}, 7, -1});
    save("tri_plain.off", plain);
    const vec3 offset{100, 200, 300};
    rigid_body typed("tri.off", "", "", 0, offset, 0);
    rigid_body flat("tri_plain.off", "", "", 0, offset, 0);
    EXPECT_EQ(typed.vertices[1].model, (vec3{110, 200, 300}));
    EXPECT_EQ(flat.vertices[1].model, (vec3{10, 0, 0}));
    // The centre is the mean of the vertices, (0 + 10 + 0) / 3 = 3.3333 in x, and for the typed
    // model the offset's 100 comes on top, so the offset must be applied before the centre is
    // worked out or be added to both.
    EXPECT_NEAR(typed.centre.x, 103.333336f, 1e-4f);
    EXPECT_NEAR(flat.centre.x, 3.3333333f, 1e-5f);
    // The plain layout keeps the file's colour and sums the normals at each vertex.
    EXPECT_EQ(flat.polygons[0].colour, 7);
    // The corners run from the origin along x and then along y, so the normal points to +z. With
    // one polygon at the vertex the sum is that normal itself.
    EXPECT_EQ(flat.vertex_normals[0], (vec3{0, 0, 1}));
    // A triangle's bounds are flat: no mass.
    EXPECT_EQ(flat.mass, 0.0f);
    // Nor has a model without vertices, whose bounds never leave their
    // starting values of 10000 and -10000.
    writers::typed_off empty;
    save("empty.off", empty);
    // Taken as they stand, those bounds would give three sides of -20000 and a negative mass, and
    // a mean over 0 vertices has no value. The loader has to settle on 0 for these figures
    // instead.
    rigid_body nothing("empty.off", "", "", 0, {}, 0);
    EXPECT_EQ(nothing.vertex_count, 0);
    EXPECT_EQ(nothing.mass, 0.0f);
    EXPECT_EQ(nothing.radius, 0.0f);
    EXPECT_EQ(nothing.min_world_y(), 0.0f);
}

// When a constructor throws, the object's own destructor does not run. Whatever the load had
// already entered in the registry or added to body_size_counter must therefore be undone on the
// way out, and this test compares both after each refusal.
TEST_F(rigid_body_test, refused_files_leave_no_body_behind) {
    const int32_t before = rigid_body_registry.count();
    struct refusal {
        std::string file;
        std::string text;
        std::string expected;
    };
    writers::typed_off too_many = triangles({writers::off_standard_type(
        "cap", false, false, false, false, "compute", 0, 0, {}, "-bcap HEAD")});
    // Sixteen copies in front of the one cap face make 17, one more than a body takes. The copied
    // element lies in the same vector, which this form of insert allows.
    too_many.faces.insert(too_many.faces.begin(), 16, too_many.faces[0]);
    // With the four characters of ".off" the name is 40 long, one over the limit of 39.
    const std::string long_name(36, 'n');
    // The short file announces 3 vertices and 1 face but ends after its second vertex. Its message
    // is checked just for the file's name.
    const refusal refusals[] = {
        {"caps.off", too_many.text(), "More than 16 limb caps in file:"},
        {"short.off", "OFF 1\n3 1 0\n0 0 0\n1 0 0\n", "short.off"},
        {long_name + ".off", triangles({writers::off_standard_type("plain")}).text(),
         "Model file name longer than 39 characters: " + long_name + ".off"},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.file);
        write_data(r.file, r.text);
        try {
            // The fourth argument has to be 1 here: with 0 no limb caps are recorded, and the file
            // with 17 of them would not reach the limit.
            rigid_body body(r.file.c_str(), "", "", 1, {}, 0);
            ADD_FAILURE() << "not refused";
        } catch (const file_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.expected), std::string::npos) << e.what();
        }
        EXPECT_EQ(rigid_body_registry.count(), before);
        EXPECT_EQ(body_size_counter, 0);
    }
    EXPECT_THROW(rigid_body("missing.off", "", "", 0, {}, 0), file_error);
    EXPECT_EQ(rigid_body_registry.count(), before);
}

TEST_F(rigid_body_test, the_registry_keeps_loaded_bodies_in_order_and_refuses_the_2049th) {
    writers::plain_off plain;
    plain.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    plain.polygons.push_back({{0, 1, 2}, 7, -1});
    save("tri.off", plain);
    const int32_t before = rigid_body_registry.count();
    // The bodies are held by pointer because the registry stores their addresses. A growing vector
    // of bodies would move them and leave the registry pointing at the old places.
    std::vector<std::unique_ptr<rigid_body>> bodies;
    // Starts from the count found above, so that the registry gets exactly full even if other
    // bodies are already in it.
    for (int32_t i = before; i < rigid_body::registry_capacity; ++i)
        bodies.push_back(std::make_unique<rigid_body>("tri.off", "", "", 0, vec3{}, 0));
    EXPECT_EQ(rigid_body_registry.count(), rigid_body::registry_capacity);
    EXPECT_THROW(rigid_body("tri.off", "", "", 0, {}, 0), file_error);
    // Copies and bodies made in code are not registered.
    rigid_body copy(*bodies.front(), 0);
    rigid_body empty;
    EXPECT_EQ(rigid_body_registry.count(), rigid_body::registry_capacity);
    // A body leaves its place and the later ones move up.
    rigid_body* second = bodies[1].get();
    // Destroys the body at place "before" in the registry. The second one was at before + 1 and
    // must now be found one place lower. Its address is unchanged, since erase moves the pointers
    // and not the bodies.
    bodies.erase(bodies.begin());
    EXPECT_EQ(rigid_body_registry[before], second);
    bodies.clear();
    EXPECT_EQ(rigid_body_registry.count(), before);
}

TEST_F(rigid_body_test, a_copy_has_its_own_arrays_no_room_and_is_not_relit) {
    // The second type has its pass set, so the two polygons differ and a copy that gave them all
    // one pass would be noticed.
    save("tri.off", triangles({writers::off_standard_type("plain"), writers::off_standard_type("other", true)}));
    rigid_body source("tri.off", "", "", 0, {}, 0);
    room r;
    source.room = &r;
    rigid_body copy(source, 3);
    EXPECT_EQ(copy.room, nullptr);
    ASSERT_EQ(copy.polygons.size(), source.polygons.size());
    for (size_t k = 0; k < copy.polygons.size(); ++k) {
        const polygon& p = copy.polygons[k];
        EXPECT_EQ(p.body, &copy);
        EXPECT_EQ(p.pass, source.polygons[k].pass);
        EXPECT_EQ(p.flags, source.polygons[k].flags);
        // The bound is inclusive: the list has one entry past the last corner, and that pointer
        // must lead into the copy's vertices like the others.
        for (int32_t i = 0; i <= p.vertex_count; ++i) {
            // The pointers of the two bodies can't be equal, as each has its own vertex array, so
            // the places within the arrays are compared.
            const ptrdiff_t index = p.vertices[static_cast<size_t>(i)] - copy.vertices.data();
            EXPECT_EQ(index, source.polygons[k].vertices[static_cast<size_t>(i)] - source.vertices.data());
        }
        // The normals must point into the copy's own array too. A pointer left in the source's
        // array would dangle once the source is gone.
        EXPECT_GE(p.normals, copy.normals.data());
        EXPECT_LT(p.normals, copy.normals.data() + copy.normals.size());
    }
    EXPECT_EQ(copy.vertices[2].model, source.vertices[2].model);
    EXPECT_EQ(copy.mass, source.mass);
    EXPECT_EQ(copy.radius, source.radius);

    // For the vertex at the origin t = 5000^2 x 0.0003 = 7500, which makes a light of 1/7500, far
    // enough below 1 to show that the source was relit.
    r.light_spheres = std::make_unique<light_sphere_list>();
    r.light_spheres->add({0, 0, 5000}, 0);
    // The copy goes into the same lit room, so that its unchanged lights can't be put down to
    // having no room. light_all_rigid_bodies passes it over, and copies are not in the registry of
    // loaded bodies.
    copy.room = &r;
    light_all_rigid_bodies();
    EXPECT_LT(source.vertex_lights[0], 1.0f);
    EXPECT_EQ(copy.vertex_lights[0], 1.0f);
}

TEST_F(rigid_body_test, a_copy_shows_the_colour_variant_of_each_texture_or_shares_the_plain_one) {
    writers::typed_off file = triangles({writers::off_standard_type("plain")});
    file.surfaces[0].texture_image = "tex";
    file.surfaces[0].texture_size = {10, 10, 10};
    save("tri.off", file);
    // Makes a picture of 8 x 8 pixels in a single colour index, so that one texel tells which of
    // the two files a texture came from.
    auto picture = [](uint8_t colour) {
        writers::bmp_picture p;
        p.width = p.height = 8;
        p.pixels.assign(64, colour);
        const std::vector<uint8_t> bytes = writers::bmp_bytes(p);
        return std::string(bytes.begin(), bytes.end());
    };
    // Plain files: a first-level folder would be looked for as a pack.
    g_packs_on = 0;
    write_data("lvl/tex.bmp", picture(3));
    write_data("lvl/color2/tex.bmp", picture(5));
    const int32_t tmaps_before = tmap_list.count();
    {
        rigid_body source("tri.off", "", "lvl\\", 0, {}, 0);
        ASSERT_EQ(source.tmaps.size(), 1u);
        ASSERT_NE(source.tmaps[0], nullptr);
        texture* plain = source.tmaps[0]->texture;
        {
            // The copy's second argument picks the folder: 2 looks in color2 beside the plain
            // picture.
            rigid_body red(source, 2);
            ASSERT_NE(red.tmaps[0], nullptr);
            EXPECT_STREQ(red.tmaps[0]->texture->name.data(), "lvl\\color2\\tex.bmp");
            EXPECT_EQ(red.tmaps[0]->texel(1, 1), 5);
            EXPECT_EQ(red.tmaps[0]->extent, source.tmaps[0]->extent);
            rigid_body same(source, 7);
            // No picture of its own: the plain texture, shared.
            EXPECT_NE(same.tmaps[0], source.tmaps[0]);
            EXPECT_EQ(same.tmaps[0]->texture, plain);
            // The source and the copy without a picture of its own hold the plain texture. The red
            // copy has its own and does not count.
            EXPECT_EQ(plain->reference_count, 2);
            for (const rigid_body* copy : {&red, &same})
                for (const polygon& p : copy->polygons) EXPECT_EQ(p.tmap, copy->tmaps[0]);
            // One tmap each for the source and the two copies. Even the copy that shares the
            // texture has a tmap of its own, which can go without harming the source's.
            EXPECT_EQ(tmap_list.count(), tmaps_before + 3);
        }
        // The copies' tmaps go with them; the shared texture stays.
        EXPECT_EQ(tmap_list.count(), tmaps_before + 1);
        EXPECT_EQ(source.tmaps[0]->texel(1, 1), 3);
    }
    // Called once the source and the copies, and their tmaps with them, are gone.
    free_all_textures();
}

TEST_F(rigid_body_test, relighting_puts_a_quads_four_lights_on_one_plane) {
    test_support::body_builder b;
    // A square whose corner 3 lies opposite corner 1: its lights must keep
    // w3 = w0 - w1 + w2.
    const int32_t c0 = b.vertex({0, 0, 0}), c1 = b.vertex({2000, 0, 0}), c2 = b.vertex({2000, 0, 2000}),
                  c3 = b.vertex({0, 0, 2000});
    b.face({c0, c1, c2, c3}, polygon::kind_flat, 1);
    b.face({c0, c1, c3}, polygon::kind_flat, 1);
    auto body = b.build();
    room r;
    r.light_spheres = std::make_unique<light_sphere_list>();
    // Corners 0 to 2 in a bright zone (0.999), corner 3 far from all three:
    // 1/1200 + 1/2400 + 1/1200.
    for (const vec3& at : {vec3{0, 0, 0}, vec3{2000, 0, 0}, vec3{2000, 0, 2000}}) r.light_spheres->add(at, 0);
    body->room = &r;
    body->compute_lighting(0);
    EXPECT_NEAR(body->vertex_lights[3], 0.0020833f, 1e-6f) << "the body's own lights stay as lit";
    // Projected: 0.999 -+ d and 0.0021 + d with d = 0.2492, then scaled by
    // the largest (1.2482) to bring it back to 1.
    const polygon& quad = body->polygons[0];
    // Here d is a quarter of what the corners miss the rule by, (w0 - w1 + w2 - w3) / 4 = (0.999 -
    // 0.0021) / 4. It is taken from corners 0 and 2 and added to 1 and 3. Corner 1 reaches 1.2482,
    // and dividing by that gives 0.7498 / 1.2482 = 0.6007 and 0.2513 / 1.2482 = 0.2013.
    const float want[] = {0.6007f, 1.0f, 0.6007f, 0.2013f};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(quad.lights[i], want[i], 0.001f) << i;
    // The lights have a closing entry that repeats the first corner. It has to be set after the
    // projection, or it would keep the old value.
    EXPECT_EQ(quad.lights[4], quad.lights[0]);
    // The shade comes from the darkest corner: 0.2013 x 32 = 6.44, truncated to 6.
    EXPECT_EQ(quad.shade_step, 6);
    EXPECT_EQ(quad.flags & polygon::flag_uniform_shade, 0u);
    // A triangle keeps the lights of its vertices.
    const polygon& triangle = body->polygons[1];
    // Three values always lie on one plane, so there is nothing to project and the vertex lights
    // are taken over exactly. The darkest, 0.0021 x 32 = 0.07, gives shade 0.
    EXPECT_EQ(triangle.lights[0], 0.999f);
    EXPECT_EQ(triangle.lights[2], body->vertex_lights[3]);
    EXPECT_EQ(triangle.shade_step, 0);
}

TEST_F(rigid_body_test, light_from_the_neighbouring_rooms_adds_up_to_1_at_most) {
    test_support::body_builder b;
    b.face({b.vertex({0, 0, 0}), b.vertex({10, 0, 0}), b.vertex({0, 0, 10})}, polygon::kind_flat, 1);
    auto body = b.build();
    room own, next;
    scissor portal;
    portal.own_room = &own;
    portal.other_room = &next;
    // The portal is entered in the body's own room, and it is through this list that the
    // neighbour's spheres are found.
    own.add_scissor(&portal);
    // Each room alone lights the vertices fully (0.999).
    for (room* r : {&own, &next}) {
        r->light_spheres = std::make_unique<light_sphere_list>();
        r->light_spheres->add({0, 0, 0}, 100);
    }
    body->room = &own;
    body->compute_lighting(0);
    for (float light : body->vertex_lights) EXPECT_EQ(light, 0.999f) << "its own room only";
    // With 1 the rooms behind the portals count as well: 0.999 + 0.999 is cut to 1. The sum within
    // one room stops at 0.999, so a light of exactly 1 shows that both took part.
    body->compute_lighting(1);
    for (float light : body->vertex_lights) EXPECT_EQ(light, 1.0f) << "both rooms, capped";
}

// The cursor moves on by twice the radius at its place, and the radius runs evenly from one end's
// to the other's. It stops once the end is no farther than the end's radius, and the end's own
// sphere is then put there, so no sphere is doubled.
TEST(light_spheres, a_two_node_volume_puts_touching_spheres_along_its_axis) {
    light_sphere_list list;
    list.add_chain({0, 0, 0}, 10, {100, 0, 0}, 10);
    // Newest first: the far end, then the cursor's spheres back to the start.
    const std::vector<float> xs{100, 80, 60, 40, 20, 0};
    ASSERT_EQ(list.count(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(list.sphere(i).centre.x, xs[static_cast<size_t>(i)]);
        EXPECT_FLOAT_EQ(list.sphere(i).radius, 10.0f);
        EXPECT_FLOAT_EQ(list.sphere(i).radius_squared, 100.0f);
    }
    light_sphere_list growing;
    // From (0,0,0) r 10 to (100,0,0) r 30: the cursor at 20 gets 10 + 20 x 0.2 = 14,
    // at 48 it gets 10 + 20 x 0.48 = 19.6, and at 87.2 it is within 30 of the end.
    growing.add_chain({0, 0, 0}, 10, {100, 0, 0}, 30);
    // The start, the cursor at 20 and at 48, and the end. The next step, 48 + 2 x 19.6 = 87.2,
    // leaves 12.8 to go and puts no sphere.
    ASSERT_EQ(growing.count(), 4);
    EXPECT_FLOAT_EQ(growing.sphere(2).radius, 14.0f);
    EXPECT_FLOAT_EQ(growing.sphere(1).centre.x, 48.0f);
    EXPECT_FLOAT_EQ(growing.sphere(1).radius, 19.6f);
    EXPECT_FLOAT_EQ(growing.sphere(0).radius, 30.0f);

    light_sphere_list one;
    one.add_ellipsoid({1, 2, 3}, 40, 25, 60);
    ASSERT_EQ(one.count(), 1);
    // The ellipsoid becomes a single sphere, here with the smallest of the three sizes as its
    // radius.
    EXPECT_EQ(one.sphere(0).radius, 25.0f);
}

TEST(light_spheres, a_chain_that_cannot_advance_puts_its_ends_only) {
    struct chain_case {
        const char* what;
        vec3 p0;
        float r0;
        vec3 p1;
        float r1;
        int32_t most;
    };
    // The cursor advances by twice its radius, so a radius of 0 would keep it in place for ever
    // and a negative one would take it backwards. In the last case the step of 0.0002 is lost,
    // since floats at 10 million lie 1 apart, and the capacity is what ends the loop.
    const chain_case cases[] = {
        {"radius 0 at the start", {0, 0, 0}, 0, {100, 0, 0}, 10, 2},
        {"negative radius at the start", {0, 0, 0}, -5, {100, 0, 0}, 10, 2},
        {"negative radius at the end", {0, 0, 0}, 10, {100, 0, 0}, -10, 2},
        {"both ends at one point", {5, 5, 5}, 10, {5, 5, 5}, 10, 2},
        // A step too small to move a cursor this far out.
        {"tiny spheres far away", {1e7f, 0, 0}, 1e-4f, {2e7f, 0, 0}, 1e-4f, light_sphere_list::chain_capacity + 2},
    };
    for (const chain_case& c : cases) {
        light_sphere_list list;
        list.add_chain(c.p0, c.r0, c.p1, c.r1);
        EXPECT_LE(list.count(), c.most) << c.what;
        EXPECT_GE(list.count(), 2) << c.what;
        // Newest first, as above: the end is added last and so comes at 0, and the start is at the
        // back.
        EXPECT_EQ(list.sphere(0).centre, c.p1) << c.what;
        EXPECT_EQ(list.sphere(list.count() - 1).centre, c.p0) << c.what;
    }
}

TEST(light_spheres, the_light_sum_saturates_and_falls_off_with_the_square) {
    light_sphere_list list;
    list.add({0, 0, 0}, 10);
    // t = (d^2 - r^2) x 0.0003.
    EXPECT_EQ(list.light_sum({50, 0, 0}), 0.999f);        // t = 0.72
    EXPECT_NEAR(list.light_sum({0, 200, 0}), 1.0f / 11.97f, 1e-6f);  // t = 11.97
    EXPECT_NEAR(list.light_sum({0, 0, 2000}), 1.0f / 1199.97f, 1e-8f);
    list.add({0, 300, 0}, 0);
    // 1 / 11.97 + 1 / ((100^2) x 0.0003 = 3).
    EXPECT_NEAR(list.light_sum({0, 200, 0}), 1.0f / 11.97f + 1.0f / 3.0f, 1e-6f);
    // Here t = 10^2 x 0.0003 = 0.03, well inside the bright zone, so this sphere settles the sum
    // at 0.999 and the 0.417 of the other two does not raise it.
    list.add({0, 190, 0}, 0);
    EXPECT_EQ(list.light_sum({0, 200, 0}), 0.999f);
    EXPECT_EQ(light_sphere_list{}.light_sum({1, 2, 3}), 0.0f);
}

TEST_F(rigid_body_test, vertices_are_lit_by_the_spheres_of_their_room) {
    use_sample_data();
    polygonal_body crate("models\\crate.off", "", "models\\arena1\\", 0, {}, 0);
    // Works out the world positions, by which the checks below tell the near corners from the far
    // ones.
    crate.update_world();
    room r;
    crate.room = &r;
    // No spheres yet: the lights stay 1.
    crate.compute_lighting(1);
    for (float light : crate.vertex_lights) EXPECT_EQ(light, 1.0f);

    r.light_spheres = std::make_unique<light_sphere_list>();
    r.light_spheres->add({0, 30, 200}, 0);
    crate.compute_lighting(1);
    // Corners at z = -30: d^2 = 900 + 900 + 230^2 = 54700, t = 16.41;
    // at z = 30: 900 + 900 + 170^2 = 30700, t = 9.21.
    for (size_t v = 0; v < crate.vertices.size(); ++v) {
        const float want = crate.vertices[v].world.z > 0 ? 1.0f / 9.21f : 1.0f / 16.41f;
        EXPECT_NEAR(crate.vertex_lights[v], want, 1e-6f) << v;
    }
    // Shades are light x 32 truncated: 3 near the light and 1 away from it.
    // Each face's lights already lie on one plane, so the quads keep them
    // (up to rounding).
    for (const polygon& p : crate.polygons) {
        // Starting values well outside the crate's range of -30 to 30, so the first corner
        // replaces both.
        float nearest = -100.0f, farthest = 100.0f;
        for (int32_t i = 0; i < p.vertex_count; ++i) {
            nearest = std::max(nearest, p.vertices[static_cast<size_t>(i)]->world.z);
            farthest = std::min(farthest, p.vertices[static_cast<size_t>(i)]->world.z);
            EXPECT_NEAR(p.lights[static_cast<size_t>(i)],
                        crate.vertex_lights[static_cast<size_t>(p.vertices[static_cast<size_t>(i)] - crate.vertices.data())],
                        1e-6f);
        }
        // The darkest corner decides: a face that touches the far side at z = -30 gets 32 / 16.41
        // = 1.95, cut to 1, and the face wholly at z = 30 gets 32 / 9.21 = 3.47, cut to 3.
        EXPECT_EQ(p.shade_step, farthest < 0 ? 1 : 3);
        // The front and back faces have all their corners at one z and so one light. The other
        // four span both sides and must not be marked as uniform.
        EXPECT_EQ((p.flags & polygon::flag_uniform_shade) != 0, nearest == farthest);
    }

    // A vertex in the bright zone is lit 0.999; a body never lit keeps 1.
    r.light_spheres->add({30, 60, 30}, 20);
    // The bright zone reaches past the sphere, to where t = 1: d^2 = 20^2 + 1 / 0.0003 = 3733,
    // about 61 units from its centre.
    crate.compute_lighting(0);
    EXPECT_EQ(crate.vertex_lights[7], 0.999f);
    polygonal_body unlit("models\\crate.off", "", "models\\arena1\\", 0, {}, 0);
    unlit.update_world();
    // Set before the lighting is asked for. The body stands in the same room as the crate, so the
    // mode alone keeps its lights at 1.
    unlit.lighting_mode = rigid_body::never_lit;
    unlit.room = &r;
    unlit.compute_lighting(1);
    for (float light : unlit.vertex_lights) EXPECT_EQ(light, 1.0f);
}

}  // namespace

namespace {

TEST_F(rigid_body_test, a_shared_model_is_loaded_once_and_copied_for_later_users) {
    save("tri.off", triangles({writers::off_standard_type("plain"), writers::off_standard_type("other")}));
    const int32_t loaded_before = rigid_body_registry.count();
    // Clears what earlier users may have left, so that the counts and places below start from 0.
    reset_polygonal_body_registry();
    auto first = get_polygonal_body("tri.off", "", "", 0, {}, 0);
    // The first body is moved and scaled before the second request, to show that a copy takes over
    // neither.
    first->set_position(1, 2, 3);
    first->set_scale(2, 2, 2);
    auto second = get_polygonal_body("tri.off", "", "", 0, {50, 0, 0}, 2);
    ASSERT_NE(first.get(), second.get());
    EXPECT_EQ(polygonal_body_registry_count, 1);
    EXPECT_EQ(polygonal_body_registry[0], first.get());
    // Only the first came from the file; the copy ignores the offset and
    // starts from its own placement.
    EXPECT_EQ(rigid_body_registry.count(), loaded_before + 1);
    ASSERT_EQ(second->vertices.size(), first->vertices.size());
    // The second request's offset of 50 leaves no trace in the model positions: an offset is
    // applied when a file is read, and this body was copied.
    for (size_t v = 0; v < first->vertices.size(); ++v) EXPECT_EQ(second->vertices[v].model, first->vertices[v].model);
    EXPECT_NE(second->vertices.data(), first->vertices.data());
    EXPECT_EQ(second->position, (vec3{}));
    EXPECT_EQ(second->scaled, 0);
    EXPECT_EQ(second->binding_records.size(), second->vertices.size());
    // With the first gone the next request reads the file again.
    first.reset();
    // The registry does not keep a body alive, and a body leaves it when destroyed. The copy is
    // still there but was never entered, so it can't serve as the source for the next request.
    EXPECT_EQ(polygonal_body_registry_count, 0);
    auto third = get_polygonal_body("tri.off", "", "", 0, {}, 0);
    // Still one more than at the start, as the first body left the registry of loaded bodies when
    // it went and the third took its place.
    EXPECT_EQ(rigid_body_registry.count(), loaded_before + 1);
    EXPECT_EQ(polygonal_body_registry[0], third.get());
    reset_polygonal_body_registry();
    EXPECT_EQ(polygonal_body_registry_count, 0);
}

}  // namespace

namespace {

TEST_F(rigid_body_test, with_diagnostic_files_each_body_writes_its_size_to_the_fixtures_log) {
    save("tri.off", triangles({writers::off_standard_type("plain"), writers::off_standard_type("other")}));
    token_file log(1);
    log.open_mode("fixtures.txt", "w");
    fixtures_log = &log;
    // A start other than 0 shows that each body adds to the running total: 100 + 892 = 992, then
    // 1884.
    fixtures_log_total = 100;
    g_diag_files = 1;
    // 3 vertices x 56 + 1 texture x 4 + 2 polygons x 216 + 288.
    { rigid_body body("tri.off", "", "", 0, {}, 0); }
    { rigid_body body("tri.off", "", "", 0, {}, 0); }
    // The log stays set for the third body, so the switch alone must keep it from writing and from
    // adding to the total.
    g_diag_files = 0;
    { rigid_body body("tri.off", "", "", 0, {}, 0); }
    EXPECT_EQ(fixtures_log_total, 100 + 2 * 892);
    EXPECT_EQ(body_size_counter, 0);
    // The global points at a local object, so it has to be cleared before the test ends, or later
    // bodies could write through a dangling pointer.
    fixtures_log = nullptr;
    fixtures_log_total = 0;
    // Closed before the file is read back, so that buffered text has reached it.
    log.close();
    const std::string text = test_support::read_file(data_ / "fixtures.txt");
    EXPECT_NE(text.find("new rigid_body.  size:  892   total size:  992  polys:  2  verts:  3  name:  tri.off \n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("total size:  1884 "), std::string::npos) << text;
    // 1884 + 892 = 2776 is the total that the third body would have written.
    EXPECT_EQ(text.find("total size:  2776 "), std::string::npos) << text;
}

}  // namespace
