// The polygon pipeline: the vertex bank, the cull tests, the near and
// window clips, the dispatch by render mode and kind, and polygons of every
// degenerate sort, which draw nothing outside the window.
#include "render/polygon_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "host/clock.h"
#include "platform/screen.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "tests/support/render_fixture.h"

namespace {

using test_support::body_builder;
using test_support::render_frame;
using test_support::test_colour;

// A bank is one block handed out in order. Runs of 4 and 6 use up all 10 entries, so the second
// begins at a + 4 and one more entry gives null, as does an unallocated bank. reset rewinds to the
// start without releasing the block, so the next entry is a again.
TEST(vertex_bank, runs_and_single_entries) {
    vertex_bank bank;
    EXPECT_EQ(bank.take(1), nullptr);
    bank.allocate(10);
    screen_vertex* a = bank.take(4);
    screen_vertex* b = bank.take(6);
    EXPECT_EQ(b, a + 4);
    EXPECT_EQ(bank.take(1), nullptr);
    bank.reset();
    EXPECT_EQ(bank.take_one(), a);
    bank.free();
    EXPECT_EQ(bank.screen_vertices, nullptr);
}

// take_one differs from take when the bank is full: it ends the program with code 255 instead of
// returning null. The statement runs in a child process, so neither the virtual clock nor the exit
// reaches the other tests. The middle of the pattern accepts any text between the two messages.
TEST(vertex_bank_death, a_full_bank_stops_the_program) {
    EXPECT_EXIT(
        {
            host::use_virtual_clock(0);
            vertex_bank bank;
            bank.allocate(1);
            bank.take_one();
            bank.take_one();
        },
        ::testing::ExitedWithCode(255), "Overflow in \\(p\\) Vertex_Bank\n(.|\n)*Overflow in \\(p\\) vertex_bank");
}

// A polygon over a run of view vertices set directly.
class list_test : public ::testing::Test {
protected:
    // The bank is global and shared by the tests, so it is allocated once and then rewound. The
    // rewind hands the same entries out again, which makes any run kept from an earlier test
    // stale. The normal along +z faces the eye, because visible points have negative z.
    void SetUp() override {
        if (vertex_bank_object.screen_capacity == 0) vertex_bank_object.allocate(8192);
        vertex_bank_object.reset();
        normals.view_normal = {0, 0, 1};
    }
    // Builds p and the global vertex list from view positions. body[i] and run[i] describe the
    // same vertex, and begin receives the start of both arrays. A second call in one test takes a
    // further run from the bank and replaces p, so entries must be read before it.
    void make(const std::vector<vec3>& view) {
        const auto n = static_cast<int32_t>(view.size());
        body.assign(view.size(), body_vertex{});
        run = vertex_bank_object.take(n);
        p = polygon(n);
        p.normals = &normals;
        for (int32_t i = 0; i < n; ++i) {
            // Entries reused after a reset still hold old values. Clearing them also puts q back
            // to 0, the mark of a vertex not yet projected.
            run[i] = screen_vertex{};
            run[i].x = view[static_cast<size_t>(i)].x;
            run[i].y = view[static_cast<size_t>(i)].y;
            run[i].z = view[static_cast<size_t>(i)].z;
        }
        // Slot 0 goes last. Setting it also fills the closing slot n with the same vertex, so the
        // edge from n - 1 back to 0 can be walked without wrapping the index.
        for (int32_t i = n - 1; i >= 0; --i) p.set_vertex(i, &body[static_cast<size_t>(i)], nullptr);
        p.begin(body.data(), run);
    }
    // Screen positions in 1/16 pixel for a list already begun.
    void place(const std::vector<std::array<int32_t, 2>>& at) {
        // The positions are written through the list's pointers into the bank, and q = 1 marks
        // them as projected. at must not be longer than the list.
        for (size_t i = 0; i < at.size(); ++i) {
            current_vertex_list.vertices[i]->sx = at[i][0];
            current_vertex_list.vertices[i]->sy = at[i][1];
            current_vertex_list.vertices[i]->q = 1.0f;
        }
    }
    // The count leaves out the closing entry, so entry(count()) is valid and repeats the first
    // vertex.
    int32_t count() const { return current_vertex_list.count; }
    const screen_vertex& entry(int32_t i) const { return *current_vertex_list.vertices[static_cast<size_t>(i)]; }
    bool drawn() const { return (p.flags & polygon::flag_drawn) != 0; }

    std::vector<body_vertex> body;
    screen_vertex* run = nullptr;
    polygon_normals normals;
    polygon p;
};

TEST_F(list_test, cull_by_depth_range_and_facing) {
    // The eye looks along -z, so nearer means a greater z: -3, -2 and -4 all lie in front of the
    // plane at -5.
    make({{0, 0, -3}, {1, 0, -2}, {0, 1, -4}});
    p.cull(-5, -9600);
    EXPECT_FALSE(drawn());  // every vertex nearer than the near plane
    make({{0, 0, -9700}, {1, 0, -9601}, {0, 1, -9900}});
    p.cull(-5, -9600);
    EXPECT_FALSE(drawn());  // every vertex beyond the far plane
    // One vertex at -3 is too near but two at -20 are not, so the polygon is kept and flagged for
    // the near clip.
    make({{0, 0, -3}, {1, 0, -20}, {0, 1, -20}});
    p.cull(-5, -9600);
    EXPECT_TRUE(drawn());
    EXPECT_NE(p.flags & polygon::flag_crosses_near, 0u);
    normals.view_normal = {0, 0, -1};
    // All three depths lie between the planes, so the cull can come from the facing test alone.
    make({{0, 0, -30}, {1, 0, -20}, {0, 1, -20}});
    p.cull(-5, -9600);
    EXPECT_FALSE(drawn());  // faces away
    // Edge-on counts as facing the eye.
    normals.view_normal = {1, 0, 0};
    // The triangle lies in the plane x = 0, which passes through the eye. The product of its
    // normal (1, 0, 0) with a vertex is 0 + 0 + 0 = 0, and zero has to count as facing.
    make({{0, 0, -30}, {0, 1, -20}, {0, 1, -25}});
    EXPECT_TRUE(p.test_backface());
}

TEST_F(list_test, near_clip_keeps_vertices_on_the_plane) {
    // One vertex on the plane, the others beyond: nothing added or removed.
    make({{0, 0, -5}, {10, 0, -50}, {0, 10, -50}});
    // Cleared so that the flag read below can come from clip_near alone.
    p.flags = 0;
    p.clip_near(-5.0f);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(p.flags & polygon::flag_vertex_removed, 0u);
    // The vertex nearer than the plane goes; the two on it stay.
    make({{0, 0, -5}, {5, 0, -1}, {10, 0, -5}, {5, 10, -50}});
    // Both edges of the removed vertex end on the plane, so no new vertices are needed: 4 - 1 = 3.
    // Treating z = -5 as a crossing would add copies of the two that stay.
    p.clip_near(-5.0f);
    EXPECT_EQ(count(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_LE(entry(i).z, -5.0f);
    EXPECT_NE(p.flags & polygon::flag_vertex_removed, 0u);
    // The closing entry has to follow the list when it shrinks, or the last edge would lead to a
    // vertex that is no longer first.
    EXPECT_TRUE(entry(count()).z == entry(0).z && entry(count()).x == entry(0).x);
    // An edge across the plane gets a vertex exactly on it, still to project.
    make({{0, 0, -15}, {10, 0, 5}, {0, 10, -15}});
    // The edge from z -15 to 5 meets -5 at (15 - 5) / 20 = 0.5, which gives x = 5. The edge back
    // crosses at its middle too, also at x = 5. One vertex goes and two come: 3 - 1 + 2 = 4.
    p.clip_near(-5.0f);
    EXPECT_EQ(count(), 4);
    int32_t on_plane = 0;
    for (int32_t i = 0; i < count(); ++i) {
        // The comparison is exact: a new vertex must have the plane's own z, not an interpolated
        // one that rounding could leave slightly in front.
        if (entry(i).z == -5.0f) {
            ++on_plane;
            EXPECT_EQ(entry(i).q, 0.0f);
            EXPECT_FLOAT_EQ(entry(i).x, 5.0f);
        }
    }
    EXPECT_EQ(on_plane, 2);
}

TEST_F(list_test, window_clip_lines_duplicates_and_exact_ends) {
    // A triangle two of whose vertices are one screen point: the duplicate
    // goes, two vertices are left and the polygon is not drawn.
    make({{0, 0, -10}, {1, 0, -10}, {0, 1, -10}});
    // Set by hand so that a cleared flag afterwards can come from the window clip alone.
    p.flags |= polygon::flag_drawn;
    place({{800, 800}, {1600, 800}, {1600, 800}});
    // The arguments are top, bottom, left and right in whole pixels, while positions are in
    // sixteenths: 800 is pixel 50.
    p.clip_to_window(0, 199, 0, 319);
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(drawn());
    // An edge ending exactly on the left line (16 x 10 + 8) adds no vertex.
    make({{0, 0, -10}, {1, 0, -10}, {0, 1, -10}});
    p.flags |= polygon::flag_drawn;
    place({{168, 400}, {1000, 300}, {1000, 900}});
    p.clip_to_window(0, 199, 10, 319);
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(drawn());
    // Across the right line (16 x 100): two vertices on it, the outside one gone.
    make({{0, 0, -10}, {1, 0, -10}, {0, 1, -10}});
    p.flags |= polygon::flag_drawn;
    place({{1000, 400}, {2000, 800}, {1000, 1200}});
    // The two edges cross x = 1600 at y = 400 + 0.6 x 400 = 640 and y = 800 + 0.4 x 400 = 960. The
    // vertex at 2000 is replaced by these two, giving 3 - 1 + 2 = 4.
    p.clip_to_window(0, 199, 0, 100);
    EXPECT_EQ(count(), 4);
    for (int32_t i = 0; i < count(); ++i) EXPECT_LE(entry(i).sx, 1600);
    int32_t on_line = 0;
    for (int32_t i = 0; i < count(); ++i) on_line += entry(i).sx == 1600 ? 1 : 0;
    EXPECT_EQ(on_line, 2);
    // Wholly outside the top line (16 x 50 + 8).
    make({{0, 0, -10}, {1, 0, -10}, {0, 1, -10}});
    p.flags |= polygon::flag_drawn;
    // The lowest vertex is at 807, one sixteenth short of the line at 808, so nothing reaches the
    // window.
    place({{100, 100}, {300, 100}, {200, 807}});
    p.clip_to_window(50, 199, 0, 319);
    EXPECT_FALSE(drawn());
}

// The one-pass start of a polygon that needs no near clip against the
// steps one by one: the same list, flags and view vertices, whether the
// window clip has work or not.
constexpr int32_t to_project = INT32_MIN;

struct unclipped_vertex {
    // A case gives either a view position to be projected or, with sx set, an exact screen
    // position. The second form allows positions one sixteenth off a line without depending on the
    // projection's rounding.
    vec3 view{};
    // Already projected (q 1) at this point unless to_project.
    int32_t sx = to_project;
    // Ignored while sx is to_project.
    int32_t sy = 0;
};

// Input and expected result of one polygon. Slots index the vertices, so one vertex can be used
// twice.
struct unclipped_case {
    const char* name;
    std::vector<unclipped_vertex> vertices;
    // Vertex of each slot; -1 leaves the slot empty.
    std::vector<int32_t> slots;
    vec3 view_normal{0, 0, 1};
    // Added to the flags of a new record, not put in their place.
    uint32_t flags = 0;
    bool drawn = false;
    // List length after the clip, without the closing entry. It is compared for drawn cases alone.
    int32_t count = 0;
};

// Window lines in 1/16 pixel: left 56, right 1120, top 40, bottom 640.
constexpr int32_t window_top = 2, window_bottom = 40, window_left = 3, window_right = 70;
// z -100 puts a view point at pixel (40 + 4 x, 30 - 4 y).
constexpr view_projection test_projection{-400.0f, 40.0f, 30.0f};

const float nan_value = std::numeric_limits<float>::quiet_NaN();

// The counts follow from the clip. A vertex beyond one line is replaced by two on it, so a
// triangle gives 3 - 1 + 2 = 4, and a quad with a vertex beyond each line gives 8. Neighbouring
// duplicates merge, the last and first included, so those quads give 3. A corner used twice with
// another between stays, so slots 0, 1, 0, 2 give 4. For across_the_window the view points (-20,
// 0), (30, -10) and (0, 20) project to pixels (-40, 30), (160, 70) and (40, -50), all outside.
const unclipped_case unclipped_cases[] = {
    {"inside", {{{0, 0, -100}}, {{5, 0, -100}}, {{0, 5, -120}}}, {0, 1, 2}, {0, 0, 1}, 0, true, 3},
    {"inside_uniform_light",
     {{{0, 0, -100}}, {{5, 0, -100}}, {{5, 5, -100}}, {{0, 5, -100}}},
     {0, 1, 2, 3},
     {0, 0, 1},
     polygon::flag_uniform_light,
     true,
     4},
    {"hexagon", {{{0, 0, -100}}, {{4, 0, -100}}, {{6, 3, -100}}, {{4, 6, -100}}, {{0, 6, -100}}, {{-2, 3, -100}}},
     {0, 1, 2, 3, 4, 5}, {0, 0, 1}, 0, true, 6},
    {"on_every_window_line",
     {{{0, 0, -100}, 56, 40}, {{0, 0, -100}, 1120, 40}, {{0, 0, -100}, 1120, 640}, {{0, 0, -100}, 56, 640}},
     {0, 1, 2, 3}, {0, 0, 1}, 0, true, 4},
    {"a_sixteenth_beyond_each_line",
     {{{0, 0, -100}, 55, 300}, {{0, 0, -100}, 500, 39}, {{0, 0, -100}, 1121, 300}, {{0, 0, -100}, 500, 641}},
     {0, 1, 2, 3}, {0, 0, 1}, 0, true, 8},
    {"a_sixteenth_beyond_left", {{{0, 0, -100}, 55, 300}, {{0, 0, -100}, 1000, 100}, {{0, 0, -100}, 1000, 500}},
     {0, 1, 2}, {0, 0, 1}, 0, true, 4},
    {"a_sixteenth_beyond_right", {{{0, 0, -100}, 1121, 300}, {{0, 0, -100}, 100, 500}, {{0, 0, -100}, 100, 100}},
     {0, 1, 2}, {0, 0, 1}, 0, true, 4},
    {"a_sixteenth_beyond_top", {{{0, 0, -100}, 500, 39}, {{0, 0, -100}, 900, 500}, {{0, 0, -100}, 100, 500}},
     {0, 1, 2}, {0, 0, 1}, 0, true, 4},
    {"a_sixteenth_beyond_bottom", {{{0, 0, -100}, 500, 641}, {{0, 0, -100}, 100, 100}, {{0, 0, -100}, 900, 100}},
     {0, 1, 2}, {0, 0, 1}, 0, true, 4},
    {"across_the_window", {{{-20, 0, -100}}, {{30, -10, -100}}, {{0, 20, -100}}}, {0, 1, 2}, {0, 0, 1}, 0, true, 5},
    {"wholly_outside",
     {{{0, 0, -100}, 1200, 100}, {{0, 0, -100}, 1300, 100}, {{0, 0, -100}, 1250, 200}},
     {0, 1, 2}, {0, 0, 1}, 0, false, 3},
    {"repeated_vertex",
     {{{0, 0, -100}, 100, 100}, {{0, 0, -100}, 100, 100}, {{0, 0, -100}, 300, 200}},
     {0, 1, 2}, {0, 0, 1}, 0, false, 2},
    {"repeated_in_a_quad",
     {{{0, 0, -100}, 100, 100}, {{0, 0, -100}, 300, 100}, {{0, 0, -100}, 300, 100}, {{0, 0, -100}, 100, 300}},
     {0, 1, 2, 3}, {0, 0, 1}, 0, true, 3},
    {"last_repeats_first",
     {{{0, 0, -100}, 100, 100}, {{0, 0, -100}, 300, 100}, {{0, 0, -100}, 300, 300}, {{0, 0, -100}, 100, 100}},
     {0, 1, 2, 3}, {0, 0, 1}, 0, true, 3},
    {"a_corner_twice", {{{0, 0, -100}}, {{5, 0, -100}}, {{0, 5, -100}}}, {0, 1, 0, 2}, {0, 0, 1}, 0, true, 4},
    {"partly_projected", {{{0, 0, -100}}, {{5, 0, -100}, 900, 200}, {{0, 5, -100}}}, {0, 1, 2}, {0, 0, 1}, 0, true, 3},
    {"faces_away", {{{0, 0, -100}}, {{5, 0, -100}}, {{0, 5, -100}}}, {0, 1, 2}, {0, 0, -1}, 0, false, 0},
    {"edge_on", {{{0, 0, -100}}, {{5, 0, -100}}, {{0, 5, -100}}}, {0, 1, 2}, {1, 0, 0}, 0, true, 3},
    {"empty_slot", {{{0, 0, -100}}, {{5, 0, -100}}, {{0, 5, -100}}}, {0, 1, -1}, {0, 0, 1}, 0, false, 0},
    // Slot 0 empty on the first polygon ever drawn: the list's entry 0 is
    // still null, and nothing may project it.
    {"empty_first_slot", {{{0, 0, -100}}, {{5, 0, -100}}, {{0, 5, -100}}}, {-1, 1, 2}, {0, 0, 1}, 0, false, 0},
    {"two_vertices", {{{0, 0, -100}}, {{5, 0, -100}}}, {0, 1}, {0, 0, 1}, 0, false, 2},
    {"not_a_number", {{{nan_value, 0, -100}}, {{5, nan_value, -100}}, {{0, 5, -100}}}, {0, 1, 2}, {0, 0, 1}, 0,
     false, 1},
};

// GoogleTest finds this by the argument's namespace and prints the name for a failing case instead
// of the struct's raw bytes.
void PrintTo(const unclipped_case& c, std::ostream* os) { *os << c.name; }

class unclipped_polygon : public ::testing::TestWithParam<unclipped_case> {
protected:
    // Floats are compared as bit patterns. By value a NaN differs from itself, which would fail
    // the not_a_number case even when both ways agree, and 0 would equal -0.
    static uint32_t bits(float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }
    static void put(std::vector<uint32_t>& out, const screen_vertex& v) {
        for (float f : {v.x, v.y, v.z, v.q}) out.push_back(bits(f));
        out.push_back(static_cast<uint32_t>(v.sx));
        out.push_back(static_cast<uint32_t>(v.sy));
    }
    // Everything the two ways can leave: flags, the list (its vertices by
    // place in the bank and by value) and the body's view vertices.
    static std::vector<uint32_t> run(const unclipped_case& c, bool one_pass) {
        // Both ways start from the first bank entry and an empty list, so bank places can be
        // compared and nothing of the first run shows in the second.
        vertex_bank_object.reset();
        current_vertex_list = vertex_list{};
        const auto count = static_cast<int32_t>(c.vertices.size());
        std::vector<body_vertex> body(c.vertices.size());
        screen_vertex* view = vertex_bank_object.take(count);
        for (int32_t i = 0; i < count; ++i) {
            const unclipped_vertex& u = c.vertices[static_cast<size_t>(i)];
            view[i] = screen_vertex{};
            view[i].x = u.view.x;
            view[i].y = u.view.y;
            view[i].z = u.view.z;
            // With q already 1, the stepwise branch below skips this vertex when it projects.
            if (u.sx != to_project) {
                view[i].sx = u.sx;
                view[i].sy = u.sy;
                view[i].q = 1.0f;
            }
        }
        const auto n = static_cast<int32_t>(c.slots.size());
        polygon p(n);
        polygon_normals normals;
        normals.view_normal = c.view_normal;
        p.normals = &normals;
        // 0x48 is the flag value of a newly built record.
        p.flags = 0x48 | c.flags;
        for (int32_t i = n - 1; i >= 0; --i) {
            const int32_t k = c.slots[static_cast<size_t>(i)];
            // Lights and texture coordinates differ from slot to slot, for example lights 0.1, 0.2
            // and 0.3 on a triangle, so values attached to the wrong vertex show up in the
            // comparison.
            const float light = 0.1f * static_cast<float>(i + 1);
            p.set_vertex(i, k < 0 ? nullptr : &body[static_cast<size_t>(k)], &light);
            p.us[static_cast<size_t>(i)] = 2.0f + static_cast<float>(i);
            p.vs[static_cast<size_t>(i)] = 7.0f - static_cast<float>(i);
        }
        // set_vertex takes no texture coordinates, so their closing slot is filled by hand for the
        // edge back to slot 0.
        p.us[static_cast<size_t>(n)] = p.us[0];
        p.vs[static_cast<size_t>(n)] = p.vs[0];
        if (one_pass) {
            begin_unclipped(p, body.data(), view, test_projection, window_top, window_bottom, window_left,
                            window_right);
        } else {
            // set_first_vertex comes before the facing test because that test runs here before
            // begin has filled the list. A polygon that faces away does not reach begin.
            p.set_first_vertex(body.data(), view);
            if (p.test_backface()) p.begin(body.data(), view);
            // A polygon with an empty slot is not drawn, and this check keeps its null entry from
            // being dereferenced in the loop.
            if ((p.flags & polygon::flag_drawn) != 0) {
                vertex_list& list = current_vertex_list;
                // The loop runs to list.count inclusive so that the closing entry is projected as
                // well.
                for (int32_t i = 0; i <= list.count; ++i)
                    if (list.vertices[static_cast<size_t>(i)]->q == 0.0f)
                        project_screen_vertex(*list.vertices[static_cast<size_t>(i)], test_projection);
                p.clip_to_window(window_top, window_bottom, window_left, window_right);
            }
        }
        const vertex_list& list = current_vertex_list;
        // The flags and the count come first because the test reads them back as elements 0 and 1.
        // The two runs have different polygon objects, so the list's pointer is recorded as a yes
        // or no, not as an address.
        std::vector<uint32_t> out{p.flags, static_cast<uint32_t>(list.count), static_cast<uint32_t>(list.overflow),
                                  bits(list.min_z), bits(list.max_z), list.polygon == &p ? 1u : 0u};
        for (int32_t i = 0; i <= list.count; ++i) {
            const auto s = static_cast<size_t>(i);
            if (list.vertices[s] == nullptr) {
                out.push_back(UINT32_MAX);
                continue;
            }
            // The place in the bank is recorded as well as the values, so an equal vertex taken
            // from another entry counts as a difference.
            out.push_back(static_cast<uint32_t>(list.vertices[s] - vertex_bank_object.screen_vertices));
            put(out, *list.vertices[s]);
            for (float f : {list.us[s], list.vs[s], list.lights[s]}) out.push_back(bits(f));
        }
        // Covers every entry in use, including those clipped out of the list, so an extra entry or
        // an unneeded projection is noticed.
        for (int32_t i = 0; i < vertex_bank_object.screen_used; ++i) put(out, vertex_bank_object.screen_vertices[i]);
        return out;
    }
    void SetUp() override {
        if (vertex_bank_object.screen_capacity == 0) vertex_bank_object.allocate(8192);
    }
};

TEST_P(unclipped_polygon, leaves_what_the_steps_one_by_one_leave) {
    const unclipped_case& c = GetParam();
    const std::vector<uint32_t> steps = run(c, false);
    EXPECT_EQ(run(c, true), steps);
    // The stepwise result is also held against the table, since two ways that are wrong alike
    // would still agree with each other.
    EXPECT_EQ((steps[0] & polygon::flag_drawn) != 0, c.drawn);
    if (c.drawn) {
        EXPECT_EQ(static_cast<int32_t>(steps[1]), c.count);
    }
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    cases, unclipped_polygon, ::testing::ValuesIn(unclipped_cases),
    [](const ::testing::TestParamInfo<unclipped_case>& info) { return std::string(info.param.name); });

class draw_test : public ::testing::Test {
protected:
    void SetUp() override {
        frame.fill(0);
        frame.begin_frame();
        *render_camera = camera_view{};
        game_config_object.render_mode = 0;
    }
    // The mode is global and would otherwise carry over into later tests.
    void TearDown() override { game_config_object.render_mode = 0; }
    // A facing square at depth 400, 60 units (30 pixels) across.
    std::unique_ptr<polygonal_body> square(int32_t kind, uint32_t flags = 0) {
        body_builder b;
        // The corners run counter-clockwise as seen from the eye, which turns the normal towards
        // it.
        polygon& p = b.face({b.vertex({-30, 30, -400}), b.vertex({-30, -30, -400}), b.vertex({30, -30, -400}),
                             b.vertex({30, 30, -400})},
                            kind, test_colour(1, 31));
        p.flags |= flags;
        if (kind == polygon::kind_textured) {
            p.tmap = texture();
            body_builder::set_uv(p, {{0.5f, 0.5f}, {0.5f, 15.0f}, {15.0f, 15.0f}, {15.0f, 0.5f}});
        }
        return b.build();
    }
    static tmap* texture() {
        // Built at the first call and shared by all later squares, so the tests do not delete it.
        static tmap* map = test_support::make_checker(16, 4, test_colour(2, 30), test_colour(3, 30));
        return map;
    }
    // The excluded rectangle ends before it begins, so the whole frame is counted against
    // background 0.
    int32_t changed() const { return frame.changed_outside(0, 0, -1, -1, 0); }
    render_frame frame{80, 60};
};

TEST_F(draw_test, kind_2_and_hidden_polygons_never_draw) {
    for (int32_t mode = 0; mode < 4; ++mode) {
        game_config_object.render_mode = mode;
        test_support::draw_body(*square(polygon::kind_none));
        test_support::draw_body(*square(polygon::kind_textured, polygon::flag_hidden));
        EXPECT_EQ(changed(), 0) << mode;
    }
    game_config_object.render_mode = 0;
    // The same square without the flag does draw, which shows that the zeros above come from the
    // kind and the flag, not from the camera or the frame.
    test_support::draw_body(*square(polygon::kind_textured));
    EXPECT_GT(changed(), 0);
}

TEST_F(draw_test, render_modes) {
    std::array<int32_t, 4> pixels{};
    for (int32_t mode = 0; mode < 4; ++mode) {
        // The frame is refilled for each mode, or the count would include pixels of the mode
        // before.
        frame.fill(0);
        frame.begin_frame();
        game_config_object.render_mode = mode;
        test_support::draw_body(*square(polygon::kind_textured));
        pixels[static_cast<size_t>(mode)] = changed();
    }
    // Rows 15 to 45 and columns 25 to 55: the textured fill draws the bottom
    // row but not the right column, the flat fill the right column but not
    // the bottom row.
    EXPECT_EQ(pixels[0], 31 * 30);
    // The outline alone: four sides of 30 pixels.
    EXPECT_EQ(pixels[1], 4 * 30);
    EXPECT_EQ(pixels[2], 30 * 31);
    EXPECT_EQ(pixels[3], 0);
}

TEST(draw_16, only_textured_polygons_take_the_16_bit_fill) {
    render_frame frame(80, 60, 2);
    frame.fill(0);
    frame.begin_frame();
    *render_camera = camera_view{};
    tmap* map = create_empty_tmap(16, 16, 1);
    map->texel_size = 2;
    map->texture->texel_size = 2;
    // 16-bit texels over a block sized for them.
    map->texture->allocate_frames(1, 16, 16, 2);
    map->take_frame(0);
    auto* texels = reinterpret_cast<uint16_t*>(map->level_pixels[0]);
    // 16 x 16 = 256 texels. The two bytes of the value differ, so a fill writing one repeated byte
    // could not produce it.
    for (int32_t i = 0; i < 256; ++i) texels[i] = 0x7C1F;
    body_builder b;
    polygon& t = b.face({b.vertex({-30, 30, -400}), b.vertex({-30, -30, -400}), b.vertex({0, -30, -400}),
                         b.vertex({0, 30, -400})},
                        polygon::kind_textured, 5);
    t.tmap = map;
    body_builder::set_uv(t, {{0.5f, 0.5f}, {0.5f, 15.0f}, {15.0f, 15.0f}, {15.0f, 0.5f}});
    b.face({b.vertex({5, 30, -400}), b.vertex({5, -30, -400}), b.vertex({30, -30, -400}), b.vertex({30, 30, -400})},
           polygon::kind_flat, 5);
    test_support::draw_body(*b.build());
    // Column 30 lies in the textured face, which spans columns 25 to 40.
    EXPECT_EQ(frame.pixel16(30, 30), 0x7C1F);
    // The flat fill is the 8-bit one: one byte per pixel, in the first half of the row.
    const uint8_t flat = palette_manager_object.shade_table[5][5];
    int32_t bytes = 0;
    // A row is 80 pixels of 2 bytes, so 160 bytes are searched.
    for (int32_t x = 0; x < 160; ++x) bytes += frame.buffer->pixels[30 * frame.buffer->pitch + x] == flat ? 1 : 0;
    EXPECT_GT(bytes, 0);
    delete_tmap(map);
}

// Polygons of every degenerate sort through the whole pipeline: nothing
// changes outside the window, in the frame or in the depth buffer.
struct degenerate_case {
    const char* name;
    // Four corners each, which lets the test reverse the winding by exchanging corners 1 and 3.
    std::array<vec3, 4> vertices;
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The values sit at the limits of the steps. -5 and -5.0001 are on and just beyond the near plane
// used in the cull tests, and -9599 is just inside the far one. 1e30 cannot fit a 32-bit position
// in sixteenths. The not_convex case is a bow tie whose edges cross and whose corners do not share
// one depth.
const degenerate_case degenerate_cases[] = {
    {"zero_area", {{{0, 0, -100}, {0, 0, -100}, {0, 0, -100}, {0, 0, -100}}}},
    {"a_line", {{{-50, 0, -100}, {0, 0, -100}, {50, 0, -100}, {20, 0, -100}}}},
    {"not_a_number", {{{nan, 0, -100}, {0, nan, -100}, {50, 0, nan}, {20, 20, -100}}}},
    {"infinite", {{{-inf, 10, -100}, {0, -inf, -100}, {inf, 0, -100}, {0, inf, -100}}}},
    {"huge", {{{-1e30f, 1e30f, -100}, {-1e30f, -1e30f, -100}, {1e30f, -1e30f, -100}, {1e30f, 1e30f, -100}}}},
    {"huge_and_near", {{{-1e9f, 1e9f, -5}, {-1e9f, -1e9f, -5.0001f}, {1e9f, -1e9f, -1e9f}, {1e9f, 1e9f, -7}}}},
    {"behind_the_eye", {{{-50, 50, 100}, {-50, -50, 100}, {50, -50, 100}, {50, 50, 100}}}},
    {"through_the_eye", {{{-50, 50, -100}, {-50, -50, 100}, {50, -50, 100}, {50, 50, -100}}}},
    {"tiny_and_far", {{{0, 0, -9599}, {0.001f, 0, -9599}, {0.001f, 0.001f, -9599}, {0, 0.001f, -9599}}}},
    {"crossing_everything", {{{-900, 900, -20}, {-900, -900, -3000}, {900, -900, -2}, {900, 900, -40}}}},
    {"not_convex", {{{-400, 300, -100}, {300, -300, -100}, {-300, -300, -90}, {400, 300, -110}}}},
};

class degenerate_polygon : public ::testing::TestWithParam<degenerate_case> {};

TEST_P(degenerate_polygon, writes_nothing_outside_the_window) {
    const degenerate_case& c = GetParam();
    render_frame frame(80, 60);
    *render_camera = camera_view{};
    constexpr uint8_t background = 200;
    for (int32_t kind : {polygon::kind_flat, polygon::kind_textured, polygon::kind_wire}) {
        for (uint32_t extra : {0u, polygon::flag_translucent, polygon::flag_affine}) {
            frame.fill(background);
            frame.begin_frame();
            // Read after begin_frame, so that the depth limit below belongs to the frame being
            // drawn.
            const uint32_t bias = frame_buffer_object.depth_bias;
            // A window of 40 x 30 pixels inside the 80 x 60 frame leaves a margin on every side
            // where a stray write can be seen.
            view_left = 20;
            view_right = 59;
            view_top = 15;
            view_bottom = 44;
            body_builder b;
            polygon& p = b.face({b.vertex(c.vertices[0]), b.vertex(c.vertices[1]), b.vertex(c.vertices[2]),
                                 b.vertex(c.vertices[3])},
                                kind, test_colour(4, 31));
            p.flags |= extra;
            p.tmap = test_support::make_checker(8, 2, test_colour(5, 30), test_colour(6, 30));
            // The texture coordinates are degenerate as well: NaN, infinity and values far off the
            // 8-texel map.
            body_builder::set_uv(p, {{-1e6f, 3}, {nan, 7}, {1e9f, -1e9f}, {4, inf}});
            auto body = b.build();
            // The back face too: both windings.
            test_support::draw_body(*body);
            // The order 0, 1, 2, 3 becomes 0, 3, 2, 1. Vertex 0 keeps its place, so the closing
            // slot still matches.
            for (polygon& q : body->polygons) std::swap(q.vertices[1], q.vertices[3]);
            // The normal has to turn with the winding. This relies on each polygon having its own
            // normals record, as one shared by two would be turned twice.
            for (polygon& q : body->polygons) q.normals->world_normal = -q.normals->world_normal;
            test_support::draw_body(*body);
            // Both windings are drawn into the same frame, so one count covers them.
            EXPECT_EQ(frame.changed_outside(20, 15, 59, 44, background), 0) << c.name << " kind " << kind;
            for (int32_t y = 0; y < 60; ++y)
                for (int32_t x = 0; x < 80; ++x) {
                    if (x < 20 || x > 59 || y < 15 || y > 44) {
                        // ASSERT ends the test at the first bad pixel, where EXPECT could report
                        // up to 4800 - 1200 = 3600 of them.
                        ASSERT_LT(frame.depth(x, y), (bias + 1024u) << 16) << c.name << " at " << x << "," << y;
                    }
                }
            // The map is made anew in each pass and is released after the last draw that uses it.
            delete_tmap(p.tmap);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, degenerate_polygon, ::testing::ValuesIn(degenerate_cases),
    [](const ::testing::TestParamInfo<degenerate_case>& info) { return std::string(info.param.name); });

}  // namespace
