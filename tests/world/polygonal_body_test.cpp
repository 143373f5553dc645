// What the renderer needs of the world: a body's passes, its choice of the
// clipping path, the projection, a bank too full for a body, and the
// rasterizer switches a room sets while it draws.
#include "world/polygonal_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "render/frame_buffer.h"
#include "render/light_scheme.h"
#include "render/polygon_pipeline.h"
#include "render/rasterizer.h"
#include "host/render3d.h"
#include "render/render_library.h"
#include "tests/support/recording_3d.h"
#include "tests/support/render_fixture.h"
#include "world/room.h"
#include "render/texture.h"

namespace {

using test_support::body_builder;
using test_support::render_frame;
using test_support::test_colour;

// Starts each test from a blank 80 by 60 frame, a default camera and the depth test switched on,
// because the code under test reads these from globals that outlive a test. Tests that change
// other globals, such as frame_stamp, view_left or current_light_scheme, put them back themselves
// before they end.
class body_test : public ::testing::Test {
protected:
    void SetUp() override {
        // Colour 0 is the background that colours() skips, so a test shape needs a nonzero colour
        // to be seen.
        frame.fill(0);
        frame.begin_frame();
        *render_camera = camera_view{};
        raster_depth_tested = 1;
    }
    // A textured quad of one colour from x0 to x1 at depth z.
    static polygon& quad(body_builder& b, float x0, float x1, float z, uint8_t colour) {
        // Corners run top left, bottom left, bottom right, top right. With the default camera a
        // point shifts from the centre by 200 / depth pixels per unit, so at z = -400 the quad
        // spans rows 10 to 50.
        polygon& p = b.face({b.vertex({x0, 40, z}), b.vertex({x0, -40, z}), b.vertex({x1, -40, z}), b.vertex({x1, 40, z})},
                            polygon::kind_textured, colour);
        // One texture per colour for the whole program (kept reachable).
        static std::array<tmap*, 256> textures{};
        // Taken by reference so that a newly made map is stored in its slot and found again by
        // later quads of that colour.
        tmap*& map = textures[colour];
        // Both checker colours are the same, which makes every texel equal: a pixel then tells
        // which quad it came from, whatever the texture coordinates.
        if (map == nullptr) map = test_support::make_checker(8, 8, colour, colour);
        p.tmap = map;
        body_builder::set_uv(p, {{0.5f, 0.5f}, {0.5f, 7}, {7, 7}, {7, 0.5f}});
        return p;
    }
    // Gathers the distinct nonzero pixel values, so a test can tell which quads reached the frame
    // without depending on their exact edges.
    std::set<uint8_t> colours() const {
        std::set<uint8_t> seen;
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x)
                if (frame.pixel(x, y) != 0) seen.insert(frame.pixel(x, y));
        return seen;
    }
    render_frame frame{80, 60};
};

// Pass 0 draws everything; another pass draws the polygons whose own pass has the same parity.
// Pass 3, for example, shows b, since 3 % 2 = 1, and pass 2 shows the two quads left at their
// default.
TEST_F(body_test, passes_choose_polygons_by_their_pass_modulo_2) {
    const uint8_t a = test_colour(1, 30), b = test_colour(2, 30), c = test_colour(3, 30);
    struct pass_case {
        int32_t pass;
        std::set<uint8_t> shown;
    };
    const pass_case cases[] = {{0, {a, b, c}}, {1, {b}}, {2, {a, c}}, {3, {b}}};
    for (const pass_case& pc : cases) {
        // Each case needs its own blank frame, or colours from the case before would still be
        // counted.
        frame.fill(0);
        frame.begin_frame();
        body_builder builder;
        // The three quads project to columns 5 to 25, 30 to 50 and 55 to 75, so none can hide
        // another.
        quad(builder, -70, -30, -400, a);
        quad(builder, -20, 20, -400, b).pass = 1;
        quad(builder, 30, 70, -400, c);
        auto body = builder.build();
        // Must come before draw: it fills the view cache, and a body without one is not drawn.
        body->prepare_view(*render_camera);
        body->draw(*render_camera, pc.pass);
        EXPECT_EQ(colours(), pc.shown) << pc.pass;
    }
}

TEST_F(body_test, only_a_body_reaching_the_near_plane_takes_the_clipping_path) {
    body_builder b;
    quad(b, -20, 20, -400, test_colour(1, 30));
    auto body = b.build();
    body->prepare_view(*render_camera);
    EXPECT_EQ(body->needs_clipping, 0);
    // One edge brought to z = -3: the whole body goes through the near clip.
    body_builder slanted;
    // Two corners lie at -3 and two at -400, so the polygon itself straddles the near plane and
    // part of it stays visible after the cut.
    polygon& p = slanted.face({slanted.vertex({-20, 40, -3}), slanted.vertex({-20, -40, -400}),
                               slanted.vertex({20, -40, -400}), slanted.vertex({20, 40, -3})},
                              polygon::kind_flat, test_colour(1, 30));
    (void)p;
    auto near_body = slanted.build();
    near_body->prepare_view(*render_camera);
    // The body's flag is known as soon as the view is prepared, while the polygon's own crossing
    // flag is looked at only after draw.
    EXPECT_EQ(near_body->needs_clipping, 1);
    near_body->draw(*render_camera, 0);
    EXPECT_NE(near_body->polygons[0].flags & polygon::flag_crosses_near, 0u);
    EXPECT_FALSE(colours().empty());
}

// One call changes three things: the tag, the pass and the affine flag. With pass 1 the polygon
// shows up in pass 0 and the odd passes but no longer in the even ones.
TEST_F(body_test, tag_0_makes_the_polygons_affine_and_of_pass_1) {
    body_builder b;
    quad(b, -20, 20, -400, test_colour(1, 30));
    auto body = b.build();
    body->set_polygon_tag(0);
    EXPECT_EQ(body->polygons[0].tag, 0);
    EXPECT_EQ(body->polygons[0].pass, 1);
    EXPECT_NE(body->polygons[0].flags & polygon::flag_affine, 0u);
}

TEST_F(body_test, projection_in_sixteenths_of_a_pixel) {
    body_builder b;
    quad(b, -20, 20, -400, test_colour(1, 30));
    auto body = b.build();
    body->prepare_view(*render_camera);
    polygon& p = body->polygons[0];
    // Points current_vertex_list at this polygon's entries in the view cache; project_vertex_list
    // then works on that list.
    p.begin(body->vertices.data(), body->view_cache);
    // A nonzero q marks a vertex as projected, which lets polygons share one without projecting it
    // twice. The value 9 cannot be mistaken for a fresh result, which would be 2.56 at this depth.
    current_vertex_list.vertices[1]->q = 9.0f;  // already projected: left alone
    project_vertex_list(*render_camera, p);
    const screen_vertex& v = *current_vertex_list.vertices[0];
    // f = -200 x 1; (40 + -20 x -200 / -400) x 16 and (30 - 40 x -200 / -400) x 16.
    EXPECT_EQ(v.sx, 480);
    // Traced: x is 40 - 10 = 30 pixels, or 480 sixteenths; y is 30 - 20 = 10 pixels, or 160,
    // because view y points up and screen y down.
    EXPECT_EQ(v.sy, 160);
    EXPECT_EQ(v.q, 1.0f / -400.0f * -1024.0f);
    EXPECT_EQ(current_vertex_list.vertices[1]->q, 9.0f);
}

// Compares with EXPECT_EQ rather than a tolerance: prepare_view has to give the very floats that
// to_view gives, so a reordering of its arithmetic that rounds differently fails here.
TEST_F(body_test, the_view_transform_is_the_cameras_to_view_exactly) {
    body_builder b;
    quad(b, -20, 20, -400, test_colour(1, 30));
    // Mixes very large and very small coordinates, where a different order of float operations is
    // likeliest to show.
    quad(b, -3.7f, 1e6f, 0.001f, test_colour(2, 30));
    auto body = b.build();
    // Writes world positions directly, without update_world, since prepare_view starts from them;
    // the uneven factors keep the sums from coming out exact.
    for (body_vertex& v : body->vertices) v.world = v.world * 1.37f + vec3{11.1f, -0.3f, 7.7f};
    camera_view camera;
    camera.rotation.set(37, 201, 90);
    camera.position = {12.5f, -3.25f, 1e3f};
    body->prepare_view(camera);
    float low = 9999.0f;
    float high = -9999.0f;
    for (size_t i = 0; i < body->vertices.size(); ++i) {
        const vec3 want = camera.to_view(body->vertices[i].world);
        const screen_vertex& s = body->view_cache[i];
        EXPECT_EQ(s.x, want.x) << i;
        EXPECT_EQ(s.y, want.y) << i;
        EXPECT_EQ(s.z, want.z) << i;
        // Preparing the view must leave q at 0, or project_vertex_list would take the vertex for
        // one already projected and skip it.
        EXPECT_EQ(s.q, 0.0f) << i;
        low = std::min(low, want.z);
        high = std::max(high, want.z);
    }
    EXPECT_EQ(body->minimum_depth, low);
    EXPECT_EQ(body->maximum_depth, high);
}

TEST_F(body_test, a_bank_too_full_for_a_body_leaves_it_undrawn_for_the_frame) {
    const uint8_t first_colour = test_colour(1, 30), second_colour = test_colour(2, 30);
    body_builder a;
    quad(a, -70, -30, -400, first_colour);
    body_builder b;
    quad(b, 30, 70, -400, second_colour);
    auto first = a.build();
    auto second = b.build();
    // Room for the first body's four vertices and for two more.
    vertex_bank_object.reset();
    // Leaves six places: the first body takes four, and the two left are too few for the second
    // body's four.
    vertex_bank_object.take(vertex_bank_object.screen_capacity - 6);
    first->prepare_view(*render_camera);
    ASSERT_NE(first->view_cache, nullptr);
    second->prepare_view(*render_camera);
    EXPECT_EQ(second->view_cache, nullptr) << "no cache, and the program goes on";
    first->draw(*render_camera, 0);
    // Drawing a body whose view cache is null must do nothing rather than read through the null
    // pointer.
    second->draw(*render_camera, 0);
    EXPECT_EQ(colours(), std::set<uint8_t>{first_colour}) << "only the body that got its cache is drawn";
    // The next frame has room again.
    vertex_bank_object.reset();
    second->prepare_view(*render_camera);
    second->draw(*render_camera, 0);
    // The first colour is still there because the frame was not cleared between the two draws, not
    // because the first body was drawn again.
    EXPECT_EQ(colours(), (std::set<uint8_t>{first_colour, second_colour}));
}

// Without the depth compare, list order alone decides which fixture covers the other;
// always_depth_compared brings the compare back for the first layer too.
TEST_F(body_test, a_room_draws_its_first_layer_without_the_depth_compare) {
    const uint8_t near_colour = test_colour(1, 30), far_colour = test_colour(2, 30);
    for (int32_t always : {0, 1}) {
        frame.fill(0);
        frame.begin_frame();
        body_builder n;
        // Both quads cover the centre pixel (40, 30), one at depth 300 and the other at 600, so
        // that single pixel shows which one won.
        quad(n, -20, 20, -300, near_colour);
        body_builder f;
        quad(f, -20, 20, -600, far_colour);
        auto near_body = n.build();
        auto far_body = f.build();
        room r;
        r.add_fixture(near_body.get());
        r.add_fixture(far_body.get());
        // Both in the first layer, drawn in list order.
        for (size_t i = 0; i < 2; ++i) r.set_polygon_layer(i, 0, 0);
        r.layer_count = 1;
        // Marks the layers as current, so the ones assigned by hand above stand.
        r.layers_stale = 0;
        r.always_depth_compared = always;
        r.light_level = 9;
        light_scheme scheme;
        current_light_scheme = &scheme;
        // Set to something other than the 1.0 expected afterwards, so the check proves that the
        // draw resets the level. The view_left of 5 serves the opposite purpose: it must survive.
        set_raster_light_level(0.25f);
        view_left = 5;
        r.draw(nullptr, nullptr, nullptr, nullptr);
        // Drawn after the near one, the far fixture shows unless depth-compared.
        EXPECT_EQ(frame.pixel(40, 30), always != 0 ? near_colour : far_colour) << always;
        // The switches are back to their usual values even when the first layer was drawn without
        // the compare, so later drawing is not affected.
        EXPECT_EQ(raster_depth_tested, 1);
        EXPECT_EQ(raster_uniform_light, 0);
        EXPECT_EQ(raster_light_level, 1.0f);
        EXPECT_EQ(view_left, 5);
        EXPECT_EQ(scheme.flat_shade_row, 9);
        // The scheme is local to this loop pass, so the global pointer must be dropped before it
        // goes out of scope.
        current_light_scheme = nullptr;
        view_left = 0;
    }
}

// The test for 1 is exact, so 1.0001 on one axis or a mirrored axis counts as scaled. The last
// case returns to 1, 1, 1 to show that the flag is cleared again and does not stick.
TEST_F(body_test, the_scaled_flag_is_clear_exactly_at_1_1_1) {
    polygonal_body body;
    struct scale_case {
        vec3 scale;
        int32_t scaled;
    };
    for (const scale_case& c : {scale_case{{1, 1, 1}, 0}, scale_case{{1, 1, 1.0001f}, 1}, scale_case{{2, 2, 2}, 1},
                                scale_case{{1, -1, 1}, 1}, scale_case{{1, 1, 1}, 0}}) {
        body.set_scale(c.scale.x, c.scale.y, c.scale.z);
        EXPECT_EQ(body.scaled, c.scaled) << c.scale.z;
    }
}

TEST_F(body_test, a_scaled_body_places_its_vertices_and_centre_per_axis) {
    body_builder b;
    b.face({b.vertex({10, 0, 0}), b.vertex({0, 10, 0}), b.vertex({0, 0, 10})}, polygon::kind_flat, 1);
    auto body = b.build();
    body->centre = {1, 2, 3};
    // Angles run 256 to the full turn, so 64 is 90 degrees.
    body->orientation.set(64, 0, 0);
    body->set_position(100, 0, 0);
    body->set_scale(2, 3, 4);
    body->update_world();
    // A quarter turn about y after the scale: x (scaled by 2) lies along z.
    EXPECT_NEAR(body->vertices[0].world.x, 100.0f, 1e-4f);
    // 10 x 2 = 20. The absolute value leaves the direction of the turn open and checks only which
    // axis the length ends up on.
    EXPECT_NEAR(std::fabs(body->vertices[0].world.z), 20.0f, 1e-4f);
    EXPECT_NEAR(body->vertices[1].world.y, 30.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(body->vertices[2].world.x - 100.0f), 40.0f, 1e-4f);
    // The centre goes the same way as the vertices: {1, 2, 3} scales to {2, 6, 12}, then the turn
    // swaps x and z, giving 12 along x, 6 up and 2 along z. The position is added last, unscaled.
    EXPECT_NEAR(std::fabs(body->world_centre.x - 100.0f), 12.0f, 1e-4f);
    EXPECT_NEAR(body->world_centre.y, 6.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(body->world_centre.z), 2.0f, 1e-4f);
}

TEST_F(body_test, rescale_doubles_centre_and_radius_and_multiplies_the_mass_by_8) {
    body_builder b;
    b.face({b.vertex({0, 0, 0}), b.vertex({60, 0, 0}), b.vertex({60, 30, 0}), b.vertex({0, 30, 12})},
           polygon::kind_flat, 1);
    auto body = b.build();
    body->centre = {30, 15, 3};
    body->radius = 40;
    body->mass = 60.0f * 30.0f * 12.0f * rigid_body::mass_factor;
    // Lengths grow by the factor and mass by its cube, 2 x 2 x 2 = 8. The model coordinates
    // themselves are changed, as the last check shows.
    body->rescale(2);
    EXPECT_EQ(body->centre, (vec3{60, 30, 6}));
    EXPECT_EQ(body->radius, 80.0f);
    EXPECT_FLOAT_EQ(body->mass, 8.0f * 60.0f * 30.0f * 12.0f * rigid_body::mass_factor);
    EXPECT_EQ(body->vertices[3].model, (vec3{0, 60, 24}));
}

TEST_F(body_test, a_bound_vertex_follows_its_source_in_world_and_view) {
    body_builder s;
    quad(s, -20, 20, -400, test_colour(1, 30));
    auto source = s.build();
    source->orientation.set(10, 20, 30);
    source->set_position(5, -7, -30);
    // The source is updated before the follower, and likewise prepared first for the view below,
    // so its vertex 3 is in place when the follower takes it over.
    source->update_world();
    body_builder f;
    quad(f, -20, 20, -400, test_colour(2, 30));
    auto follower = f.build();
    follower->orientation.set(200, 0, 99);
    follower->set_position(-50, 40, 10);
    // Ties the follower's vertex 2 to the source's vertex 3. The three floats are kept in the
    // binding record, and the middle one is read back as b.
    follower->set_vertex_binding(2, 1.5f, 2.5f, 3.5f, source.get(), 3);
    follower->mark_bound_polygons();
    EXPECT_NE(follower->polygons[0].flags & polygon::flag_bound, 0u);
    ASSERT_NE(follower->binding_records[2], nullptr);
    EXPECT_EQ(follower->binding_records[2]->b, 2.5f);
    follower->update_world();
    // Exact equality despite different orientations and positions: the bound vertex ignores the
    // follower's own placement, while its unbound neighbour still obeys it.
    EXPECT_EQ(follower->vertices[2].world, source->vertices[3].world);
    EXPECT_NE(follower->vertices[1].world, source->vertices[1].world);
    render_camera->rotation.set(3, 4, 5);
    render_camera->position = {1, 2, 3};
    source->prepare_view(*render_camera);
    follower->prepare_view(*render_camera);
    EXPECT_EQ(follower->view_cache[2].x, source->view_cache[3].x);
    EXPECT_EQ(follower->view_cache[2].y, source->view_cache[3].y);
    EXPECT_EQ(follower->view_cache[2].z, source->view_cache[3].z);
    // Unbound again, the vertex goes back to its own place.
    follower->clear_vertex_binding(2);
    // Clearing the binding is not enough by itself; the vertex gets its own place back when the
    // world positions are next computed.
    follower->update_world();
    EXPECT_NE(follower->vertices[2].world, source->vertices[3].world);
    EXPECT_EQ(follower->binding_records[2], nullptr);
}

// Each step zeroes 16 of the 256 texels, so 16 steps empty the texture. The fade count stops
// there, and the remaining four calls change nothing.
TEST_F(body_test, twenty_fade_steps_apply_sixteen_dissolves) {
    body_builder b;
    quad(b, -20, 20, -400, test_colour(1, 30));
    auto body = b.build();
    // Filled with 7 throughout, so a zero texel can only come from a dissolve.
    tmap* map = test_support::make_checker(16, 16, 7, 7);
    body->tmaps = {map};
    const texture& t = *map->texture;
    auto cleared = [&] {
        int32_t n = 0;
        for (int32_t i = 0; i < 256; ++i) n += t.levels[0][0][i] == 0 ? 1 : 0;
        return n;
    };
    body->fade_step();
    EXPECT_EQ(cleared(), 16);
    EXPECT_EQ(t.transparent, 1);
    for (int32_t i = 1; i < 20; ++i) body->fade_step();
    EXPECT_EQ(body->fade, 16);
    EXPECT_EQ(cleared(), 256);
    // Emptied before the map is deleted, so the body is not left holding a pointer to freed
    // memory.
    body->tmaps.clear();
    delete_tmap(map);
}

TEST_F(body_test, a_moving_body_is_relit_while_its_room_is_drawn_and_two_updates_after) {
    body_builder b;
    quad(b, -20, 20, -400, test_colour(1, 30));
    auto body = b.build();
    room r;
    r.light_spheres = std::make_unique<light_sphere_list>();
    r.light_spheres->add({0, 0, -400}, 100);
    body->room = &r;
    body->lighting_mode = rigid_body::relit_when_moved;
    body->relight_request = 1;
    frame_stamp = 10;
    r.frame_stamp = 9;  // drawn in the previous frame
    std::vector<int32_t> relit;
    for (int32_t update = 0; update < 5; ++update) {
        if (update == 1) r.frame_stamp = 5;  // not seen since
        // Overwrites the lights with a marker before each update: 0.999 afterwards means the
        // vertex was relit, 0.5 that the lighting was skipped.
        std::fill(body->vertex_lights.begin(), body->vertex_lights.end(), 0.5f);
        body->update_world();
        relit.push_back(body->vertex_lights[0] == 0.999f ? 1 : 0);
    }
    // Update 0 sees the room drawn in the previous frame; updates 1 and 2 are the two allowed
    // afterwards; 3 and 4 leave the lights alone, though the counter goes on to 4.
    EXPECT_EQ(relit, (std::vector<int32_t>{1, 1, 1, 0, 0}));
    EXPECT_EQ(body->relight_counter, 4);
    // No request, no relighting.
    body->relight_request = 0;
    // The room counts as drawn again, so the missing request is the only thing that can stop the
    // relighting.
    r.frame_stamp = 9;
    body->vertex_lights[0] = 0.5f;
    body->update_world();
    EXPECT_EQ(body->vertex_lights[0], 0.5f);
    frame_stamp = 0;
}

TEST_F(body_test, an_overlay_puts_the_body_between_depths_minus_5_and_minus_1) {
    body_builder b;
    b.face({b.vertex({-20, 20, -300}), b.vertex({-20, -20, -300}), b.vertex({20, -20, -500}), b.vertex({20, 20, -500})},
           polygon::kind_flat, test_colour(4, 30));
    auto body = b.build();
    body->transform(*render_camera);
    body->draw_overlay(*render_camera);
    EXPECT_FALSE(colours().empty());
    // The nearest vertex at -1, the farthest at -5: q = -1024 / z.
    EXPECT_FLOAT_EQ(body->view_cache[0].q, 1024.0f);
    // Depths -300 to -500 are stretched over -1 to -5, so the farthest vertex gets 1024 / 5 =
    // 204.8.
    EXPECT_FLOAT_EQ(body->view_cache[2].q, 1024.0f / 5.0f);
    vec3 high{}, low{};
    body->accepted_screen_max(high);
    body->accepted_screen_min(low);
    // The z of these screen bounds holds q, not depth, so the maximum belongs to the nearest
    // vertex.
    EXPECT_EQ(high.z, 1024.0f);
    EXPECT_EQ(low.z, 1024.0f / 5.0f);
    EXPECT_LT(low.x, high.x);
}

TEST_F(body_test, under_3d_hardware_an_overlay_draws_its_translucent_polygons_first_without_depth) {
    const test_support::recording_3d recorder;
    ASSERT_TRUE(test_support::recording_3d::open());

    body_builder b;
    // The opaque quad on the left comes first in the list; the translucent
    // one on the right must still be drawn first.
    b.face({b.vertex({-30, 20, -400}), b.vertex({-30, -20, -400}), b.vertex({-10, -20, -400}), b.vertex({-10, 20, -400})},
           polygon::kind_flat, test_colour(1, 30));
    b.face({b.vertex({10, 20, -400}), b.vertex({10, -20, -400}), b.vertex({30, -20, -400}), b.vertex({30, 20, -400})},
           polygon::kind_flat, test_colour(2, 30))
        .flags |= polygon::flag_translucent;
    auto body = b.build();
    body->transform(*render_camera);
    // Drops the calls made while opening and setting up, so what follows comes from draw_overlay
    // alone.
    host::recording_render().calls.clear();
    body->draw_overlay(*render_camera);

    // Blend modes (position 8) and the polygons drawn (22), in order.
    std::vector<std::pair<int32_t, float>> seen;
    for (const host::recorded_render_call& c : host::recording_render().calls) {
        if (c.position == 8) seen.emplace_back(8, static_cast<float>(c.args[0]));
        if (c.position == 22) seen.emplace_back(22, c.vertices[0].x);
    }
    // Exactly one blend change and one polygon for each of the two groups; a repeated mode change
    // or a quad drawn twice would add entries.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::pair<int32_t, float>{8, 0.0f}));
    EXPECT_EQ(seen[1].first, 22);
    EXPECT_GT(seen[1].second, 40.0f) << "the translucent quad, right of the centre";
    EXPECT_EQ(seen[2], (std::pair<int32_t, float>{8, 1.0f}));
    EXPECT_EQ(seen[3].first, 22);
    EXPECT_LT(seen[3].second, 40.0f);
}

TEST_F(body_test, bounds_of_the_model_world_and_view_positions) {
    body_builder b;
    // The extremes come from different vertices, for instance x from the second and y from the
    // first, so returning a single vertex as the bound would fail.
    b.face({b.vertex({-1, 5, 2}), b.vertex({3, -4, 0}), b.vertex({0, 1, -9})}, polygon::kind_flat, 1);
    auto body = b.build();
    body->set_position(10, 20, -300);
    body->update_world();
    body->transform(*render_camera);
    vec3 out{};
    EXPECT_EQ(body->local_max(out), (vec3{3, 5, 2}));
    EXPECT_EQ(body->local_min(out), (vec3{-1, -4, -9}));
    EXPECT_EQ(body->world_max(out), (vec3{13, 25, -298}));
    EXPECT_EQ(body->world_min(out), (vec3{9, 16, -309}));
    // The default camera sits at the origin unturned, so view positions equal world positions.
    EXPECT_EQ(body->view_max(out), (vec3{13, 25, -298}));
    EXPECT_EQ(body->view_min(out), (vec3{9, 16, -309}));
    polygonal_body empty;
    // With no vertices the result is zero, even though out still holds the bounds from the call
    // before.
    EXPECT_EQ(empty.world_max(out), (vec3{}));
}

}  // namespace
