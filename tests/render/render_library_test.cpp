// The 3D library's front end against the recording library: the choice of
// the library and its dialog, the calls of opening, drawing, the palette and
// a capture, and the render state.
#include "render/render_library.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/registry_key.h"
#include "host/choice_dialog.h"
#include "host/message_box.h"
#include "host/registry_store.h"
#include "host/window.h"
#include "platform/screen.h"
#include "render/bitmap_3d_target.h"
#include "render/polygon.h"
#include "render/polygon_pipeline.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "tests/support/render_fixture.h"

namespace {

using host::recording_render;
using positions = std::vector<int32_t>;

// The buffer starts zeroed, so a call that writes nothing gives an empty string; the tests take an
// empty result to mean that no choice is stored.
std::string stored_name() {
    std::array<char, 260> value{};
    user_registry().get_string("RL_DLL_NAME", value.data(), value.size());
    return value.data();
}

// The recorders, dialogs, message boxes and window are global, so SetUp puts each in its recording
// form with a fresh state and drops the library last chosen. A test then sets up the registry
// value, the listed libraries or the queued answers before it calls choose_render_library, and
// reads back what was recorded.
class render_library_test : public ::testing::Test {
protected:
    void SetUp() override {
        host::set_registry_store(std::make_unique<host::memory_registry_store>());
        host::use_recording_render_libraries();
        // A fresh state forgets more than the calls: fail_init, fail_open, the device name and the
        // list of libraries, which single tests change, go back to their defaults too.
        recording_render() = host::recording_render_state{};
        host::use_memory_choice_dialogs(true);
        host::memory_choice_dialog_state() = host::memory_choice_dialogs{};
        host::use_memory_message_boxes(true);
        host::memory_message_box_state() = host::memory_message_boxes{};
        host::use_memory_window(true);
        host::memory_window_state() = host::memory_window{};
        reset_render_library();
        game_config_object.smooth_shading = 0;
    }
    void TearDown() override {
        // The reset comes before the real libraries are put back, so that no library chosen from
        // the recorders is still held at the switch.
        reset_render_library();
        host::use_real_render_libraries();
        host::use_memory_choice_dialogs(false);
        host::use_memory_message_boxes(false);
        host::use_memory_window(false);
        game_config_object.smooth_shading = 0;
    }

    // Chosen and opened through the registry; the calls so far forgotten.
    void open_recorder() {
        user_registry().set_string("RL_DLL_NAME", "Recorder");
        ASSERT_EQ(choose_render_library(), 1);
        ASSERT_EQ(open_render_device(), 1);
        // Opening alone records six calls. Without them a test can compare the whole list of
        // positions with what its own drawing sent.
        recording_render().calls.clear();
    }

    // Queues one answer for a dialog still to come, so it has to run before the choice is made.
    // The selection counts from 0 through the listed libraries; the software line follows the last
    // of them.
    static void answer(bool ok, int32_t selection, bool checked) {
        host::memory_choice_dialog_state().answers.push_back({ok, selection, checked});
    }
};

TEST_F(render_library_test, stored_value_decides_without_a_dialog) {
    struct row {
        const char* stored;
        int32_t result;
        const char* stored_after;
        bool asked_the_library;
    };
    // "none" in any case is software; a name the list did not offer (a path
    // from the settings file, say) is never loaded and is cleared.
    const row rows[] = {
        {"none", 0, "none", false},
        {"NoNe", 0, "NoNe", false},
        {"Recorder", 1, "Recorder", true},
        {"/tmp/evil.so", 0, "", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.stored);
        reset_render_library();
        // The names pile up from one choice to the next, so each row starts with none; otherwise
        // the library row would make the check wrong for the rows after it.
        recording_render().init_names.clear();
        user_registry().set_string("RL_DLL_NAME", r.stored);
        EXPECT_EQ(choose_render_library(), r.result);
        EXPECT_EQ(render_library != nullptr, r.result == 1);
        EXPECT_EQ(stored_name(), r.stored_after);
        // The two rows with "none" must not reach the library at all, while the name that was not
        // offered leaves an entry here although the choice ends in software.
        EXPECT_EQ(recording_render().init_names.empty(), !r.asked_the_library);
    }
    // The dialog state is not cleared between the rows, so this one check covers them all.
    EXPECT_TRUE(host::memory_choice_dialog_state().shown.empty());
}

// The name is a listed one, but its initialisation fails. With the value emptied, the next choice
// is no longer decided by a name that does not work.
TEST_F(render_library_test, failed_initialisation_clears_the_value) {
    user_registry().set_string("RL_DLL_NAME", "Recorder");
    recording_render().fail_init = true;
    EXPECT_EQ(choose_render_library(), 0);
    EXPECT_EQ(render_library, nullptr);
    EXPECT_EQ(stored_name(), "");
}

TEST_F(render_library_test, dialog_shows_the_libraries_and_the_software_line) {
    recording_render().libraries = {{"Recorder", "The recorder"}, {"Other", "Another one"}};
    // Index 1 is the second library here, as two are listed and the software line has moved to
    // index 2.
    answer(true, 1, false);
    EXPECT_EQ(choose_render_library(), 1);
    ASSERT_EQ(host::memory_choice_dialog_state().shown.size(), 1u);
    const host::choice_dialog_texts& t = host::memory_choice_dialog_state().shown[0];
    EXPECT_EQ(t.title, "Talvane - 3D Hardware Detection");
    EXPECT_EQ(t.lines, (std::vector<std::string>{"The recorder", "Another one",
                                                 "Do Not Use 3D Hardware -- Use Software Rendering Only"}));
    EXPECT_EQ(t.check_box,
              "Do not show this message again. (You can always re-enable this message in the Options menu.)");
    EXPECT_EQ(t.text, "Talvane has detected support for 3D hardware.  Select from the list above.\n"
                      "If more than one option is shown, you may want to try them all to find the best performance.");
    EXPECT_EQ(t.ok, "OK");
    EXPECT_EQ(t.cancel, "Cancel");
    // The second line's name, not its description; not stored without the tick.
    EXPECT_EQ(recording_render().init_names, (std::vector<std::string>{"Other"}));
    EXPECT_EQ(stored_name(), "");
}

TEST_F(render_library_test, dialog_answers) {
    struct row {
        const char* what;
        // Taken in order, one for each time the dialog is shown. The row without a selection needs
        // two, because the dialog comes back after the message box.
        std::vector<host::choice_dialog_answer> answers;
        int32_t result;
        const char* stored_after;
        size_t message_boxes;
        bool close_posted;
    };
    // One library is listed by default, so selection 0 is the recorder, 1 the software line and -1
    // no line at all. Only the ticked rows leave a name in the registry.
    const row rows[] = {
        {"software line, ticked", {{true, 1, true}}, 0, "none", 0, false},
        {"library, ticked", {{true, 0, true}}, 1, "Recorder", 0, false},
        {"no selection, then the library", {{true, -1, false}, {true, 0, false}}, 1, "", 1, false},
        {"cancel ends the program", {{false, 0, false}}, 0, "", 0, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        reset_render_library();
        // A ticked row leaves "none" or "Recorder" behind, and either would decide the next row
        // without showing its dialog.
        user_registry().set_string("RL_DLL_NAME", "");
        host::memory_message_box_state() = host::memory_message_boxes{};
        host::memory_window_state() = host::memory_window{};
        for (const auto& a : r.answers) host::memory_choice_dialog_state().answers.push_back(a);
        EXPECT_EQ(choose_render_library(), r.result);
        EXPECT_EQ(stored_name(), r.stored_after);
        ASSERT_EQ(host::memory_message_box_state().boxes.size(), r.message_boxes);
        if (r.message_boxes > 0) {
            EXPECT_EQ(host::memory_message_box_state().boxes[0].caption, "Select Hardware Message");
            EXPECT_EQ(host::memory_message_box_state().boxes[0].text,
                      "Please make a selection first, or press Cancel to quit.");
            EXPECT_EQ(host::memory_message_box_state().boxes[0].icon, host::message_icon::stop);
        }
        const auto& pending = host::memory_window_state().pending;
        // Cancel returns 0 just as the software line does; the close event posted to the window is
        // what tells them apart. The emptiness test comes first because back() must not be called
        // on an empty list.
        EXPECT_EQ(!pending.empty() && pending.back().kind == host::window_event_kind::close, r.close_posted);
    }
}

// With one library the dialog offers it beside the software line; with none there is nothing to
// choose between, so the software line is not shown by itself.
TEST_F(render_library_test, nothing_listed_means_software_without_a_dialog) {
    recording_render().libraries.clear();
    EXPECT_EQ(choose_render_library(), 0);
    EXPECT_TRUE(host::memory_choice_dialog_state().shown.empty());
}

TEST_F(render_library_test, opening_sets_the_standing_state) {
    user_registry().set_string("RL_DLL_NAME", "Recorder");
    ASSERT_EQ(choose_render_library(), 1);
    ASSERT_EQ(open_render_device(), 1);
    // A reference, not a copy: the size checked after the second open would otherwise stay at 6
    // whatever that open had sent.
    const auto& calls = recording_render().calls;
    EXPECT_EQ(recording_render().positions(), (positions{3, 1, 8, 7, 6, 5}));
    EXPECT_EQ(calls[2].args, (std::vector<int64_t>{1}));
    EXPECT_EQ(calls[3].args, (std::vector<int64_t>{2}));
    // The colour key is switched on with 0xFF00FF00, the same colour that upload_render_palette
    // puts in entry 0 while the key is on. The two have to agree for index 0 to match the key.
    EXPECT_EQ(calls[4].args, (std::vector<int64_t>{1, 0xFF00FF00}));
    EXPECT_EQ(calls[5].args, (std::vector<int64_t>{1}));
    EXPECT_EQ(render_3d_on, 1);
    // Open already: nothing more.
    EXPECT_EQ(open_render_device(), 1);
    EXPECT_EQ(calls.size(), 6u);
    // Closing also drops the library, so a later open needs a new choice first.
    close_render_device();
    EXPECT_EQ(recording_render().positions().back(), 4);
    EXPECT_EQ(render_3d_on, 0);
    EXPECT_EQ(render_library, nullptr);
}

// The choice succeeds and only the open fails. The single call recorded is the open itself: no
// state is set on a device that did not open, and no close is sent for it.
TEST_F(render_library_test, failed_open_stays_in_software) {
    user_registry().set_string("RL_DLL_NAME", "Recorder");
    recording_render().fail_open = true;
    ASSERT_EQ(choose_render_library(), 1);
    EXPECT_EQ(open_render_device(), 0);
    EXPECT_EQ(render_3d_on, 0);
    EXPECT_EQ(recording_render().positions(), (positions{3}));
}

// The match ignores case but wants a whole word, bounded by spaces or the ends of the name: "my
// 3Dfx" counts, "3dfxVoodoo" and "no3dfx here" do not.
TEST_F(render_library_test, device_name_word_3dfx) {
    const std::pair<const char*, int32_t> rows[] = {
        {"Voodoo 3DFX card", 1}, {"3dfx", 1}, {"my 3Dfx", 1}, {"3dfxVoodoo", 0}, {"no3dfx here", 0}, {"", 0}};
    for (const auto& [name, expected] : rows) {
        SCOPED_TRACE(name);
        // An open device answers 1 without being opened again, so without the reset the later rows
        // would not be tested against their own device name.
        reset_render_library();
        recording_render().device = name;
        user_registry().set_string("RL_DLL_NAME", "Recorder");
        ASSERT_EQ(choose_render_library(), 1);
        ASSERT_EQ(open_render_device(), 1);
        EXPECT_EQ(render_3dfx, expected);
    }
}

TEST_F(render_library_test, palette_entry_0_follows_the_colour_key) {
    std::array<uint8_t, 768> rgb{};
    // The components are six bits wide, 0 to 63, and are widened by 4 on upload. Entry 0 has 0, 7
    // and 14, which become 0, 28 and 56; the expected colour below is built from these.
    for (size_t i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>((i * 7) & 63);
    // Without a library only the table fills; the key is off then.
    upload_render_palette(rgb.data());
    const uint32_t colour_0 = 0xFF000000u + 28u * 256u + 56u;
    EXPECT_EQ(render_palette[0], colour_0);
    open_recorder();
    upload_render_palette(rgb.data());
    ASSERT_EQ(recording_render().positions(), (positions{21}));
    const std::vector<uint32_t>& sent = recording_render().calls[0].palette;
    EXPECT_EQ(sent[0], 0xFF00FF00u);
    // Entry 1: 21, 28, 35 widened by 4.
    EXPECT_EQ(sent[1], 0xFF000000u + 84u * 65536u + 112u * 256u + 140u);
    set_color_key(0);
    upload_render_palette(rgb.data());
    EXPECT_EQ(recording_render().calls.back().palette[0], colour_0);
}

// A square of four vertices in the current vertex list.
struct vertex_square {
    std::array<screen_vertex, 5> v{};
    // The global list keeps pointers into this object's own vertices, so the square must stay
    // alive, and must not be copied or moved, until the last draw that uses it.
    explicit vertex_square(int32_t first_sx) {
        // Screen positions are in sixteenths of a pixel: 160 is pixel 10 and 800 is pixel 50. The
        // corners run top left, bottom left, bottom right, top right.
        const std::array<std::array<int32_t, 2>, 4> at{{{first_sx, 160}, {first_sx, 800}, {800, 800}, {800, 160}}};
        current_vertex_list.count = 4;
        for (size_t i = 0; i < 4; ++i) {
            v[i].sx = at[i][0];
            v[i].sy = at[i][1];
            v[i].z = -400.0f;
            current_vertex_list.vertices[i] = &v[i];
            current_vertex_list.lights[i] = 0.5f;
            // In texels: the left corners have u 0 and the right ones 16, the top corners v 0 and
            // the bottom ones 8. On a 16 by 16 texture the bottom right corner therefore arrives
            // as 1.0 and 0.5.
            current_vertex_list.us[i] = i < 2 ? 0.0f : 16.0f;
            current_vertex_list.vs[i] = i % 3 == 0 ? 0.0f : 8.0f;
        }
        // The slot after the last vertex repeats the first, so that the edge from the last corner
        // back to the first can be read without wrapping the index.
        current_vertex_list.vertices[4] = &v[0];
    }
};

TEST_F(render_library_test, textured_polygon_vertices_and_texture_handle) {
    // Made before the library is open, so the texture has no handle yet and the first draw has to
    // create it, which is the 16 at the head of its calls.
    tmap* map = test_support::make_checker(16, 4, 3, 9);
    polygon poly(4);
    poly.tmap = map;
    open_recorder();
    vertex_square square(-17);
    draw_textured_polygon_3d(poly, 0);
    ASSERT_EQ(recording_render().positions(), (positions{16, 19, 7, 22}));
    const auto& calls = recording_render().calls;
    EXPECT_EQ(calls[0].args, (std::vector<int64_t>{16, 16, 16, 0, 0, 0}));
    EXPECT_EQ(calls[0].pixels, map->texture->levels[0][0]);
    EXPECT_EQ(calls[2].args, (std::vector<int64_t>{2}));
    ASSERT_EQ(calls[3].vertices.size(), 4u);
    const host::render_vertex& a = calls[3].vertices[0];
    // -17 sixteenths: -1, truncated toward zero.
    EXPECT_EQ(a.x, -1.0f);
    EXPECT_EQ(a.y, 10.0f);
    EXPECT_EQ(a.z, 400.0f);
    EXPECT_FLOAT_EQ(a.rhw, 1.0f / 400.0f);
    // The vertices carry a light of 0.5, yet the colour is full white: the light counts only once
    // smooth shading is on.
    EXPECT_EQ(a.colour, 0xFFFFFFFFu);
    EXPECT_EQ(calls[3].vertices[2].u, 1.0f);
    EXPECT_EQ(calls[3].vertices[2].v, 0.5f);

    // The same pixels again: no upload; a reload or a new frame uploads.
    recording_render().calls.clear();
    draw_textured_polygon_3d(poly, 0);
    EXPECT_EQ(recording_render().positions(), (positions{19, 7, 22}));
    recording_render().calls.clear();
    draw_textured_polygon_3d(poly, 1);
    EXPECT_EQ(recording_render().positions(), (positions{17, 19, 7, 22}));
    EXPECT_EQ(render_texture_uploads, 1);

    // Smooth shading at half light and half brightness: 127, then 63.
    game_config_object.smooth_shading = 1;
    // Each step drops the fraction: 0.5 x 255 is 127.5 and gives 127, then 127 x 0.5 is 63.5 and
    // gives 63. Rounding would end at 64.
    set_fog_brightness(0.5f);
    recording_render().calls.clear();
    draw_textured_polygon_3d(poly, 0);
    EXPECT_EQ(recording_render().calls.back().vertices[0].colour, 0xFF000000u + 63u * 0x010101u);
    // A fog colour stands for the light.
    set_fog(1, 0x808080u, 0);
    // The brightness of 0.5 still holds and scales the fog colour too, so 0x80 in each channel
    // becomes 0x40.
    draw_textured_polygon_3d(poly, 0);
    EXPECT_EQ(recording_render().calls.back().vertices[0].colour, 0xFF404040u);
    delete_tmap(map);
}

// The texture loader's side of the library: a handle made under 3D, the
// re-upload counted, the handle given back with its texture, and every
// library texture given back with the whole set.
// A projected sprite in 3D: one quad from its rectangle, texture rectangle
// and view depth; flag 16 draws it at opacity 0.45 and flag 18 with blending
// off around it, each put back afterwards.
TEST_F(render_library_test, a_sprite_is_one_quad_with_its_flags_around_it) {
    open_recorder();
    tmap* map = test_support::make_texture(16, 32, [](int32_t, int32_t x, int32_t) { return static_cast<uint8_t>(x + 1); });
    sprite s(map, 10.0f, 20.0f, 0.0f, {}, nullptr, 0, -1);
    s.on_screen = 1;
    s.x0 = 160;
    s.y0 = 320;
    s.x1 = 481;
    s.y1 = 800;
    s.texture_left = 4.0f;
    s.texture_top = 0.5f;
    s.texture_right = 15.5f;
    s.texture_bottom = 31.5f;
    s.view_position = {0.0f, 0.0f, -250.0f};
    s.draw();
    // The first draw also uploads the texture. It is left out here so that every row sees the
    // drawing calls alone.
    recording_render().calls.clear();
    struct row {
        uint32_t flags;
        positions calls;
        uint32_t alpha;
    };
    constexpr uint32_t translucent = 1u << sprite::flag_translucent;
    constexpr uint32_t unblended = 1u << sprite::flag_no_depth_test;
    // The alpha is 0.45 x 255 = 114.75, cut to 114. The plain row comes straight after a
    // translucent one on purpose of order: an opacity left behind would show there as 114 instead
    // of 255.
    const row rows[] = {
        {translucent, {19, 7, 22}, 114},
        // The translucency was put back.
        {0, {19, 7, 22}, 255},
        {unblended, {8, 19, 7, 22, 8}, 255},
        {translucent | unblended, {8, 19, 7, 22, 8}, 114},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.flags);
        s.flags.assign(r.flags);
        s.draw();
        const auto& calls = recording_render().calls;
        ASSERT_EQ(recording_render().positions(), r.calls);
        // The quad is the call at position 22: third of three, or fourth of five when a blending
        // call comes before it.
        const auto& quad = calls[r.calls.size() == 3 ? 2 : 3].vertices;
        ASSERT_EQ(quad.size(), 4u);
        EXPECT_EQ(quad[0].colour >> 24, r.alpha);
        if (r.calls.size() == 5) {
            EXPECT_EQ(calls.front().args, (std::vector<int64_t>{0}));
            EXPECT_EQ(calls.back().args, (std::vector<int64_t>{1}));
        }
        recording_render().calls.clear();
    }
    // Corners in whole pixels (sixteenths truncated), in the order top left,
    // bottom left, bottom right, top right; z the distance, rhw its inverse.
    s.flags.assign(0);
    s.draw();
    const auto& quad = recording_render().calls.back().vertices;
    EXPECT_EQ(quad[0].x, 10.0f);
    EXPECT_EQ(quad[0].y, 20.0f);
    // 481 / 16 is 30.06, so the odd sixteenth is lost and the corner lands on pixel 30.
    EXPECT_EQ(quad[2].x, 30.0f);
    EXPECT_EQ(quad[2].y, 50.0f);
    EXPECT_EQ(quad[1].x, 10.0f);
    EXPECT_EQ(quad[3].y, 20.0f);
    EXPECT_FLOAT_EQ(quad[0].z, 250.0f);
    EXPECT_FLOAT_EQ(quad[0].rhw, 1.0f / 250.0f);
    EXPECT_FLOAT_EQ(quad[0].u, 4.0f / 16.0f);
    EXPECT_FLOAT_EQ(quad[2].v, 31.5f / 32.0f);
    // Off screen nothing is drawn.
    recording_render().calls.clear();
    s.on_screen = 0;
    s.draw();
    EXPECT_TRUE(recording_render().calls.empty());
}

TEST_F(render_library_test, textures_take_and_give_back_their_handles) {
    tmap* map = test_support::make_checker(16, 4, 3, 9);
    EXPECT_EQ(map->texture->create_render_texture(), 0u) << "no handle in software";
    open_recorder();
    const uint32_t handle = map->texture->create_render_texture();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(map->texture->create_render_texture(), handle) << "made once";
    EXPECT_EQ(recording_render().positions(), (positions{16}));
    // The counter is global and the fixture does not reset it, so only its growth is compared.
    const int32_t before = render_texture_reuploads;
    recording_render().calls.clear();
    map->upload_pixels();
    EXPECT_EQ(recording_render().positions(), (positions{17}));
    EXPECT_EQ(render_texture_reuploads, before + 1);
    recording_render().calls.clear();
    delete_tmap(map);
    ASSERT_EQ(recording_render().positions(), (positions{20}));
    EXPECT_EQ(recording_render().calls[0].args, (std::vector<int64_t>{handle}));
    recording_render().calls.clear();
    // The map has already returned its handle, so only the call for the whole set remains.
    free_all_textures();
    EXPECT_EQ(recording_render().positions(), (positions{18}));
}

TEST_F(render_library_test, translucent_polygon_blends_and_restores) {
    tmap* map = test_support::make_checker(16, 4, 3, 9);
    polygon poly(4);
    poly.tmap = map;
    open_recorder();
    shadow_depth_offset = 2.0f;
    vertex_square square(160);
    draw_translucent_polygon_3d(poly);
    const auto& calls = recording_render().calls;
    ASSERT_EQ(recording_render().positions(), (positions{8, 16, 19, 7, 22, 8}));
    EXPECT_EQ(calls[0].args[0], 2);
    EXPECT_EQ(calls[5].args[0], 1);
    // No shadow placed: full opacity, 216 of 255 on a device other than a 3dfx one.
    EXPECT_EQ(calls[4].vertices[0].colour >> 24, 216u);
    // The view distance of 400 plus the shadow offset of 2. The depth base must be back at 0
    // afterwards, or every later polygon would be shifted as well.
    EXPECT_EQ(calls[4].vertices[0].z, 402.0f);
    EXPECT_EQ(render_depth_base, 0.0f);
    // Translucency is off again.
    recording_render().calls.clear();
    draw_textured_polygon_3d(poly, 0);
    EXPECT_EQ(recording_render().calls.back().vertices[0].colour >> 24, 255u);
    delete_tmap(map);
}

TEST_F(render_library_test, fog_brightness_and_lock) {
    set_fog(1, 0x808080u, 0);
    set_fog_brightness(0.5f);
    EXPECT_EQ(get_fog_color(), 0x404040u);
    // 0.995 switches scaling off, the colour waits for the next set_fog.
    set_fog_brightness(0.995f);
    EXPECT_EQ(get_fog_color(), 0x404040u);
    set_fog(1, 0x808080u, 0);
    EXPECT_EQ(get_fog_color(), 0x808080u);
    // Under the lock a set_fog whose last argument is 0 changes nothing, so the mode stays 1; a
    // last argument of 1 gets through the lock.
    set_fog_lock(1);
    set_fog(0, 0xFFFFFFu, 0);
    EXPECT_EQ(get_fog_mode(), 1);
    set_fog(0, 0xFFFFFFu, 1);
    EXPECT_EQ(get_fog_mode(), 0);
}

TEST_F(render_library_test, lines_rectangles_points_bitmaps_and_capture) {
    open_recorder();
    std::array<uint8_t, 768> rgb{};
    // Entry 5 gets the full six-bit red: 63 x 4 = 252, or 0xFC, hence the 0xFFFC0000 expected
    // wherever index 5 is used below.
    rgb[3 * 5] = 63;
    upload_render_palette(rgb.data());
    recording_render().calls.clear();

    draw_line_3d(1, 2, 30, 40, 5);
    EXPECT_EQ(recording_render().positions(), (positions{8, 19, 22, 8}));
    EXPECT_EQ(recording_render().calls[2].vertices[1].colour, 0xFFFC0000u);
    EXPECT_EQ(recording_render().calls[2].vertices[1].x, 30.0f);

    recording_render().calls.clear();
    fill_rect_3d(0, 0, 10, 10, 0x80000000u, 1, 2.0f);
    EXPECT_EQ(recording_render().positions(), (positions{19, 22}));
    // The inverse of the depth passed in: 1 / 2.0.
    EXPECT_EQ(recording_render().calls[1].vertices[2].rhw, 0.5f);

    recording_render().calls.clear();
    draw_point_3d(3, 4, 512.0f, 0xFF123456u);
    EXPECT_EQ(recording_render().positions(), (positions{19, 22}));
    EXPECT_EQ(recording_render().calls[1].vertices[0].z, 2.0f);

    std::array<uint8_t, 64> pixels{};
    recording_render().calls.clear();
    // A picture with a size of zero is dropped before the library hears of it, so not even the
    // colour key is touched.
    draw_bitmap_3d(pixels.data(), 0, 0, 0, 8, 8, -1);
    draw_bitmap_3d(pixels.data(), 0, 0, 8, 0, 8, -1);
    draw_bitmap_scaled_3d(pixels.data(), 0, 0, 16, 16, 8, 0, 8, -1);
    EXPECT_TRUE(recording_render().calls.empty());

    // A key index keys its palette colour for the one picture.
    draw_bitmap_3d(pixels.data(), 4, 6, 8, 8, 8, 5);
    ASSERT_EQ(recording_render().positions(), (positions{6, 23, 6}));
    EXPECT_EQ(recording_render().calls[0].args, (std::vector<int64_t>{1, 0xFFFC0000u}));
    EXPECT_EQ(recording_render().calls[1].args, (std::vector<int64_t>{4, 6, 8, 8, 8, 0}));
    // The standing key is set again after the picture; without this, later drawing would be keyed
    // on red.
    EXPECT_EQ(recording_render().calls[2].args, (std::vector<int64_t>{1, 0xFF00FF00}));

    // A recoloured picture sends the changed entry and puts it back.
    recording_render().calls.clear();
    draw_bitmap_recolored_3d(pixels.data(), 0, 0, 8, 8, 8, -1, 7, 5);
    // Entry 7 goes out with the colour of entry 5, while the table itself is black there again
    // once the call returns.
    EXPECT_EQ(recording_render().calls[0].palette[7], 0xFFFC0000u);
    EXPECT_EQ(render_palette[7], 0xFF000000u);

    std::vector<uint8_t> capture(render_screen_bytes);
    recording_render().screen_byte = 0x5A;
    recording_render().calls.clear();
    read_screen_3d(capture.data());
    ASSERT_EQ(recording_render().positions(), (positions{25}));
    // A row of 640 pixels at three bytes each makes the 1920. The last byte of the buffer is
    // checked below to show that the capture fills it to its end.
    EXPECT_EQ(recording_render().calls[0].args, (std::vector<int64_t>{0, 0, 640, 480, 1920, 2, 0}));
    EXPECT_EQ(capture.back(), 0x5A);
}

TEST_F(render_library_test, activation_suspends_and_resumes_once) {
    open_recorder();
    // An opened device is already active, so this sends nothing. The first 0 suspends, the
    // repeated 0 is ignored and the final 1 resumes, which leaves two calls out of four.
    set_render_active(1);
    set_render_active(0);
    set_render_active(0);
    set_render_active(1);
    EXPECT_EQ(recording_render().positions(), (positions{14, 15}));
}

TEST_F(render_library_test, textures_outside_the_limits_are_refused) {
    open_recorder();
    std::vector<uint8_t> pixels(2048 * 2, 0);
    EXPECT_EQ(create_render_texture(pixels.data(), 0, 8), 0u);
    EXPECT_EQ(create_render_texture(pixels.data(), 8, -1), 0u);
    EXPECT_EQ(create_render_texture(pixels.data(), host::render_texture_max_size + 1, 1), 0u);
    // Zero, negative and oversized measurements are turned away before the library is called, not
    // after it has failed.
    EXPECT_TRUE(recording_render().calls.empty());
    EXPECT_NE(create_render_texture(pixels.data(), 8, 8), 0u);
}

TEST_F(render_library_test, the_3d_display_draws_its_frame_and_flushes) {
    open_recorder();
    // The frame goes out through a different call at each size, 23 at 640 by 480 and 24 at 512 by
    // 384; the two calls after it are the same.
    for (const auto& [w, h, draw] : {std::tuple{640, 480, 23}, std::tuple{512, 384, 24}}) {
        SCOPED_TRACE(w);
        recording_render().calls.clear();
        display_3d display(w, h, 1);
        auto buffer = display.set_mode();
        display.present(buffer.get());
        ASSERT_EQ(recording_render().positions(), (positions{draw, 6, 27}));
        // The library is handed the buffer's own memory, not a copy. The lock taken to learn its
        // address is released straight after.
        EXPECT_EQ(recording_render().calls[0].pixels, buffer->lock());
        buffer->unlock();
    }
}

TEST_F(render_library_test, picture_target_hands_clipped_pictures_to_the_library) {
    open_recorder();
    bitmap_imp picture(20, 10, -1, 1);
    bitmap_3d_target target(640, 480);
    target.blit(picture, -5, 470, 0, 0, 20, 10);
    ASSERT_EQ(recording_render().positions(), (positions{23, 6}));
    // Five columns in, ten rows of which the frame holds all.
    EXPECT_EQ(recording_render().calls[0].args, (std::vector<int64_t>{0, 470, 15, 10, picture.stride, 0}));
    // The clipped columns are skipped by moving the start of the pixels, while the stride stays
    // that of the whole picture so that the rows still line up.
    EXPECT_EQ(recording_render().calls[0].pixels, picture.pixels + 5);
    recording_render().calls.clear();
    // The rectangle reaches past the right and bottom edges and is cut to the frame, so its right
    // side ends at 640 and not 700. No remap table is given: the area is covered with black at
    // alpha 0x80.
    target.remap_rect(rect{600, 460, 700, 500}, nullptr);
    EXPECT_EQ(recording_render().positions(), (positions{8, 19, 22, 8}));
    EXPECT_EQ(recording_render().calls[2].vertices[2].x, 640.0f);
    EXPECT_EQ(recording_render().calls[2].vertices[0].colour, 0x80000000u);
}

}  // namespace
