/*
 * Turns the game's polygons, sprites, lines, rectangles and bitmaps into calls on a loadable 3D
 * library, and manages which library is chosen, opened and closed. A choice stores the library
 * pointer, opening the device raises render_3d_on, and the drawing functions do nothing until both
 * are in place. Fog, translucency and brightness are kept in shared state and folded into vertex
 * colours when a shape is drawn, so they must be set before the draw. Drawing functions that
 * change the blend mode or the key colour put the usual setting back afterwards.
 */
#include "render/render_library.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/registry_key.h"
#include "base/string_table.h"
#include "host/choice_dialog.h"
#include "host/debug_output.h"
#include "host/message_box.h"
#include "host/window.h"
#include "platform/screen.h"
#include "render/bitmap.h"
#include "render/bucket_table.h"
#include "render/light_scheme.h"
#include "render/palette_manager.h"
#include "render/polygon.h"
#include "render/polygon_pipeline.h"
#include "render/rasterizer.h"
#include "render/shadow.h"
#include "render/sprite.h"
#include "render/texture.h"

// Owning pointer, filled by choose_render_library and deleted by close_render_device. It can be
// set while the device is still closed, so drawing code asks open_library() instead of testing
// this pointer alone.
host::render_library* render_library = nullptr;
int32_t render_3d_on = 0;
int32_t render_3dfx = 0;
// Added to the negated z of each list vertex. It stays 0 except while draw_translucent_polygon_3d
// runs, which lends it the value of shadow_depth_offset.
float render_depth_base = 0.0f;
float shadow_depth_offset = 0.0f;
// The palette handed to the library. It differs from g_state.colours in entry 0, which holds the
// key colour if keying was on at the last upload.
std::array<uint32_t, 256> render_palette{};
int32_t render_texture_uploads = 0;
int32_t render_texture_reuploads = 0;
render_choice render_choice_state;

namespace {

// Settings that outlive a single draw. Most are only remembered here and take effect when the next
// vertex colours are built; the setters for fog and translucency therefore work with no device
// open.
struct front_end_state {
    int32_t active = 0;
    int32_t color_key = 0;
    int32_t translucency_on = 0;
    int32_t translucency_alpha = 255;
    int32_t fog_mode = 0;
    uint32_t fog_base = 0;
    uint32_t fog_effective = 0;
    // While non-zero, set_fog and set_render_translucency ignore calls that don't pass force.
    int32_t fog_lock = 0;
    float brightness = 1.0f;
    int32_t brightness_scaling = 0;
    // The palette as given, entry 0 never replaced by the key.
    std::array<uint32_t, 256> colours{};
};
front_end_state g_state;

// The gate for the drawing and state functions: null unless the device is open, even if a library
// has already been loaded.
host::render_library* open_library() { return render_3d_on != 0 ? render_library : nullptr; }

// Float to int truncated toward zero, NaN and out-of-range values to 0.
int32_t trunc_int(float v) {
    // The test is written as a negation so that NaN, which fails both comparisons, also ends in 0.
    // Without it the cast would be undefined for such values.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<int32_t>(v);
}

bool equal_no_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop ends when either string ends, so this is true only if both ended together: "none"
    // and "NONE" match, "none" and "non" don't.
    return *a == *b;
}

void copy_name(std::array<char, render_choice::name_size>& to, const char* from) {
    // Zero filling plus a copy of at most size - 1 characters guarantees a terminator; a longer
    // name is cut, and null gives an empty name.
    to.fill('\0');
    if (from != nullptr) std::strncpy(to.data(), from, to.size() - 1);
}

// Scales the three low bytes separately and drops the top byte, so the caller can add an alpha
// byte without a carry. With factor 0.5, 0xFF804020 becomes 0x00402010.
uint32_t scale_channels(uint32_t colour, float factor) {
    uint32_t out = 0;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        const auto channel = static_cast<float>((colour >> shift) & 255u);
        out |= static_cast<uint32_t>(std::clamp(trunc_int(channel * factor), 0, 255)) << shift;
    }
    return out;
}

// Alpha in the top byte, ready to be added to a 24-bit colour; opaque whenever translucency is
// off, whatever alpha is stored.
uint32_t alpha_byte() {
    return static_cast<uint32_t>(g_state.translucency_on != 0 ? g_state.translucency_alpha : 255) << 24;
}

// The common part of a polygon vertex: position, depth and texture coordinates.
host::render_vertex list_vertex(int32_t i, float texture_width, float texture_height) {
    const screen_vertex& sv = *current_vertex_list.vertices[static_cast<size_t>(i)];
    host::render_vertex r;
    // Integer divisions: -17 sixteenths is -1, not -2.
    r.x = static_cast<float>(sv.sx / 16);
    r.y = static_cast<float>(sv.sy / 16);
    // With a base of 0 this is plain -sv.z. The reciprocal below is taken from the shifted value,
    // so a depth offset reaches both z and rhw.
    r.z = render_depth_base - sv.z;
    r.rhw = 1.0f / r.z;
    r.u = current_vertex_list.us[static_cast<size_t>(i)] / texture_width;
    r.v = current_vertex_list.vs[static_cast<size_t>(i)] / texture_height;
    return r;
}

// Callers size their vertex arrays by vertex_list_capacity, so the clamp keeps their loops inside
// those arrays, and a negative count draws no vertices.
int32_t list_count() {
    return std::clamp(current_vertex_list.count, 0, vertex_list_capacity);
}

// The texture of a tmap has a handle showing the tmap's current pixels.
uint32_t ready_texture(tmap& map, int32_t reload) {
    // Returns 0 when the tmap has no texture. It uses render_library unchecked, so callers must
    // have passed the open_library() test first.
    texture* t = map.texture;
    if (t == nullptr) return 0;
    const uint8_t* current = map.level_pixels[0] != nullptr ? map.level_pixels[0] : map.current_pixels;
    if (t->render_handle == 0) return t->create_render_texture();
    // Compares addresses, not contents: pixels rewritten in the same buffer are noticed only if
    // the caller passes a non-zero reload.
    if (current != nullptr && (reload != 0 || render_library->texture_pixels(t->render_handle) != current))
        map.upload_pixels();
    return t->render_handle;
}

void draw_textured(host::render_vertex* v, int32_t n, tmap& map, int32_t reload) {
    // The handle comes first because this step may create the texture or upload new pixels. The
    // texture mode is set anew for each draw, so one left by an earlier texture has no effect
    // here.
    const uint32_t handle = ready_texture(map, reload);
    render_library->select_texture(handle);
    render_library->texture_mode(map.texture != nullptr && map.texture->transparent != 0 ? 1 : 2);
    render_library->draw_vertices(v, n);
}

std::string translated(const std::string& text) {
    if (g_string_table.loaded == 0 || text.empty()) return text;
    // Looked up before translating, so a text missing from the table comes back unchanged.
    if (g_string_table.find(text.c_str()) < 0) return text;
    const char* t = g_string_table.translate(text.c_str());
    return t != nullptr ? std::string(t) : text;
}

// The 3D display's frame: a 640-wide frame 1:1, any other stretched to
// 640 x 480; every pixel drawn (no key colour), then shown.
void present_frame(const uint8_t* top, int32_t width, int32_t height, int32_t pitch) {
    if (top != nullptr) {
        const int32_t kept = g_key_colour;
        g_key_colour = -1;
        // At width 640 rows past 480 are cut off and a shorter frame keeps its height: 400 rows
        // stay 400. A 320 x 240 frame takes the other branch and doubles both ways.
        if (width == 640)
            draw_bitmap_3d(top, 0, 0, 640, 480 < height ? 480 : height, pitch, -1);
        else
            draw_bitmap_scaled_3d(top, 0, 0, 640, 480, width, height, pitch, -1);
        g_key_colour = kept;
    }
    flush_render_device();
}

// The variable exists for its initializer, which installs this module's functions in
// g_display_3d_calls during static initialization, with no explicit set-up call.
const bool g_display_calls_set = [] {
    g_display_3d_calls.open_device = [] { open_render_device(); };
    g_display_3d_calls.present = present_frame;
    g_display_3d_calls.set_palette = upload_render_palette;
    return true;
}();

}  // namespace

// ---- Choice and device ----

void run_render_choice_dialog() {
    // Leaves its answer in render_choice_state. It appends from c.count on, so the count must be 0
    // at entry for the dialog's line numbers to match c.names; choose_render_library sees to that.
    render_choice& c = render_choice_state;
    host::choice_dialog_texts texts;
    texts.title = "Talvane - 3D Hardware Detection";
    texts.check_box = "Do not show this message again. (You can always re-enable this message in the Options menu.)";
    texts.text = "Talvane has detected support for 3D hardware.  Select from the list above.\n"
                 "If more than one option is shown, you may want to try them all to find the best performance.";
    texts.ok = "OK";
    texts.cancel = "Cancel";
    std::string software_line = "Do Not Use 3D Hardware -- Use Software Rendering Only";
    if (g_string_table.loaded != 0) {
        texts.title = translated(texts.title);
        texts.check_box = translated(texts.check_box);
        // The two sentences are separate entries in the string table, so the text is split at the
        // newline, each half is translated, and they are joined again.
        const size_t cut = texts.text.find('\n');
        texts.text = translated(texts.text.substr(0, cut)) + "\n" + translated(texts.text.substr(cut + 1));
        texts.ok = g_string_table.find("Okay") >= 0 ? translated("Okay") : "OK";
        texts.cancel = translated(texts.cancel);
        software_line = translated(software_line);
    }
    // Each accepted library adds one dialog line and one name at the same index. Stopping at
    // max_libraries - 1 keeps the last slot free for the software line added below.
    const int32_t listed = host::enum_render_libraries([&](const char* name, const char* description) {
        // Beyond the table's capacity the rest are not offered.
        if (c.count >= render_choice::max_libraries - 1) return 0;
        // A missing description still adds an empty line; skipping it would shift later lines
        // against their names.
        texts.lines.emplace_back(description != nullptr ? description : "");
        copy_name(c.names[static_cast<size_t>(c.count)], name);
        ++c.count;
        return 1;
    });
    // With no library found there is nothing to ask: chosen stays empty, which the caller reads as
    // software rendering.
    if (listed == 0) return;
    texts.lines.push_back(software_line);
    // The software line gets an empty name, so choosing it gives the same result as having no
    // library.
    copy_name(c.names[static_cast<size_t>(c.count)], "");
    ++c.count;
    int32_t selected = 0;
    bool checked = false;
    // Repeats until a valid line is chosen or the player cancels. The tick box state is carried
    // into the next round.
    for (;;) {
        const host::choice_dialog_answer a = host::run_choice_dialog(texts, selected, checked);
        checked = a.checked;
        c.do_not_show = a.checked ? 1 : 0;
        if (!a.ok) {
            c.cancelled = 1;
            host::tell_player("Talvane ends: you cancelled the choice of the 3D renderer.");
            host::post_window_close();
            return;
        }
        if (a.selection >= 0 && a.selection < c.count) {
            c.chosen = c.names[static_cast<size_t>(a.selection)];
            return;
        }
        host::show_message_box("Select Hardware Message", "Please make a selection first, or press Cancel to quit.",
                               host::message_icon::stop);
        // Reopens the dialog with no line preselected.
        selected = -1;
    }
}

// Returns 1 when a library is loaded and 0 for software rendering. A stored name skips the dialog;
// loading doesn't open the device, which is left to open_render_device.
int32_t choose_render_library() {
    render_choice& c = render_choice_state;
    c.count = 0;
    c.chosen.fill('\0');
    c.do_not_show = 0;
    c.cancelled = 0;
    std::array<char, render_choice::name_size> stored{};
    user_registry().get_string("RL_DLL_NAME", stored.data(), stored.size());
    if (stored[0] != '\0')
        c.chosen = stored;
    else
        run_render_choice_dialog();
    // Software rendering is stored as "none", because an empty stored value means that the dialog
    // has to be shown.
    if (c.do_not_show != 0) user_registry().set_string("RL_DLL_NAME", c.chosen[0] != '\0' ? c.chosen.data() : "none");
    if (c.chosen[0] == '\0' || equal_no_case(c.chosen.data(), "none")) return 0;
    // A library from an earlier choice is closed and deleted before the pointer is overwritten, or
    // it would leak.
    close_render_device();
    // Owned here until close_render_device; a plain pointer, so that no
    // destructor at exit runs after SDL has stopped.
    render_library = host::init_render_library(c.chosen.data()).release();
    if (render_library == nullptr) {
        // The dialog comes again next time.
        user_registry().set_string("RL_DLL_NAME", "");
        return 0;
    }
    return 1;
}

// Safe to repeat: an open device just returns 1. On failure render_3d_on stays 0, so the drawing
// functions remain idle.
int32_t open_render_device() {
    if (render_3d_on != 0) return 1;
    if (render_library == nullptr) return 0;
    if (render_library->open_device() == 0) return 0;
    render_3dfx = 0;
    const char* name = render_library->device_name();
    std::string words = name != nullptr ? name : "";
    size_t at = 0;
    while (at < words.size()) {
        // The last word has no space after it, so find gives npos and min turns that into the
        // length. "A 3dfx card" is cut at 0-1, 2-6 and 7-11, and the second piece matches. Only
        // whole words count, and doubled spaces give empty pieces that are skipped.
        const size_t end = std::min(words.find(' ', at), words.size());
        if (end > at && equal_no_case(words.substr(at, end - at).c_str(), "3dfx")) render_3dfx = 1;
        at = end + 1;
    }
    host::debug_output(("3D device: " + words + "\n").c_str());
    // These go straight to the library: set_color_key and set_render_blend would do nothing here,
    // as render_3d_on is still 0. The blend mode 1 set here is the one that drawing functions
    // return to.
    render_library->blend_mode(1);
    render_library->texture_mode(2);
    render_library->color_key(1, render_key_colour);
    g_state.color_key = 1;
    render_library->initial_state(1);
    render_3d_on = 1;
    g_state.active = 1;
    return 1;
}

void close_render_device() {
    host::render_library* lib = render_library;
    // Both globals are cleared before the device shuts down, so anything reaching open_library()
    // meanwhile gets null. The local copy keeps the object reachable for close_device and then
    // delete. A second call finds null and does nothing more.
    render_3d_on = 0;
    render_library = nullptr;
    if (lib != nullptr) {
        lib->close_device();
        delete lib;
        texture_buckets.reset();
    }
}

void set_render_active(int32_t active) {
    // Only a change reaches the library, so suspend and resume aren't sent twice in a row. The new
    // state is recorded even with no device open.
    if (active == g_state.active) return;
    if (host::render_library* lib = open_library()) {
        if (active != 0)
            lib->resume();
        else
            lib->suspend();
    }
    g_state.active = active;
}

// ---- Render state ----

void set_color_key(int32_t on) {
    host::render_library* lib = open_library();
    if (lib == nullptr) return;
    lib->color_key(on, render_key_colour);
    // Recorded only when a device is open; upload_render_palette reads it to decide whether entry
    // 0 becomes the key colour.
    g_state.color_key = on;
}

void set_render_blend(int32_t on) {
    if (host::render_library* lib = open_library()) lib->blend_mode(on != 0 ? 1 : 0);
}

void set_render_translucency(int32_t on, float opacity, int32_t force) {
    if (g_state.fog_lock != 0 && force == 0) return;
    g_state.translucency_on = on;
    // An opacity of 0.5 gives 127.5, cut to 127. NaN passes through the inner clamp and becomes 0
    // in trunc_int.
    g_state.translucency_alpha = std::clamp(trunc_int(std::clamp(opacity, 0.0f, 1.0f) * 255.0f), 0, 255);
}

void set_fog(int32_t mode, uint32_t colour, int32_t force) {
    if (g_state.fog_lock != 0 && force == 0) return;
    g_state.fog_mode = mode;
    // Only 24 bits are kept, since draw_textured_polygon_3d adds the alpha byte on top. The base
    // is stored undimmed so that a later brightness change scales the original colour rather than
    // an already scaled one.
    g_state.fog_base = colour & 0xFFFFFFu;
    g_state.fog_effective =
        g_state.brightness_scaling != 0 ? scale_channels(g_state.fog_base, g_state.brightness) : g_state.fog_base;
}

int32_t get_fog_mode() { return g_state.fog_mode; }
uint32_t get_fog_color() { return g_state.fog_effective; }

void set_fog_brightness(float factor) {
    // Factors from 0.99 up, and NaN through the negated test, count as full brightness.
    if (!(factor < 0.99f)) {
        g_state.brightness_scaling = 0;
        g_state.brightness = 1.0f;
        return;
    }
    // Also scales the shade of polygons and sprites, not just fog; negative factors become 0,
    // which is black.
    g_state.brightness = std::max(factor, 0.0f);
    g_state.brightness_scaling = 1;
    g_state.fog_effective = scale_channels(g_state.fog_base, g_state.brightness);
}

void set_fog_lock(int32_t on) { g_state.fog_lock = on; }

void upload_render_palette(const uint8_t* palette) {
    if (palette == nullptr) return;
    for (size_t i = 0; i < 256; ++i) {
        // Each component uses 6 bits and is multiplied by 4, so the brightest is 252, not 255. The
        // triple 63, 32, 0 becomes 0xFFFC8000.
        const uint32_t r = 4u * (palette[3 * i] & 63u), g = 4u * (palette[3 * i + 1] & 63u),
                       b = 4u * (palette[3 * i + 2] & 63u);
        g_state.colours[i] = 0xFF000000u + r * 65536u + g * 256u + b;
    }
    render_palette = g_state.colours;
    // Replaced only in the copy: draw_shaded_polygon_3d needs the true colour 0 from
    // g_state.colours.
    if (g_state.color_key != 0) render_palette[0] = render_key_colour;
    if (host::render_library* lib = open_library()) lib->set_palette(render_palette.data());
}

// ---- Textures ----

uint32_t create_render_texture(const uint8_t* pixels, int32_t width, int32_t height) {
    host::render_library* lib = open_library();
    if (lib == nullptr || pixels == nullptr) return 0;
    // Sizes outside the library's limits are refused with 0, the same value ready_texture takes to
    // mean that no handle exists yet.
    if (width < 1 || height < 1 || width > host::render_texture_max_size || height > host::render_texture_max_size)
        return 0;
    return lib->create_texture(pixels, width, height, width, 0, 0, 0);
}

void upload_render_texture(uint32_t handle, const uint8_t* pixels) {
    host::render_library* lib = open_library();
    if (lib == nullptr || handle == 0 || pixels == nullptr) return;
    lib->upload_texture(handle, pixels);
    // Counts only uploads passed to the library, not calls dropped by the test above.
    ++render_texture_uploads;
}

void release_render_texture(uint32_t handle) {
    if (host::render_library* lib = open_library()) lib->release_texture(handle);
}

void release_all_render_textures() {
    if (host::render_library* lib = open_library()) lib->release_all_textures();
}

// ---- Drawing ----

void draw_textured_polygon_3d(polygon& poly, int32_t reload) {
    host::render_library* lib = open_library();
    if (lib == nullptr || poly.tmap == nullptr || poly.tmap->texture == nullptr) return;
    // The polygon supplies only the texture; positions, texture coordinates and lights come from
    // current_vertex_list, which must hold this polygon's vertices. Sizes below 1 are raised to 1
    // to avoid dividing by zero.
    const texture& t = *poly.tmap->texture;
    const auto tw = static_cast<float>(std::max(t.width, 1)), th = static_cast<float>(std::max(t.height, 1));
    const int32_t n = list_count();
    const bool smooth = raster_smooth_shading();
    const uint32_t alpha = alpha_byte();
    std::array<host::render_vertex, vertex_list_capacity> v{};
    for (int32_t i = 0; i < n; ++i) {
        v[static_cast<size_t>(i)] = list_vertex(i, tw, th);
        // Truncates after each step: light 0.5 gives 127, and brightness 0.5 then gives 63, so an
        // opaque vertex becomes 0xFF3F3F3F. Without smooth shading the light counts as full.
        int32_t shade = smooth ? trunc_int(current_vertex_list.lights[static_cast<size_t>(i)] * 255.0f) : 255;
        shade = std::clamp(trunc_int(static_cast<float>(shade) * g_state.brightness), 0, 255);
        // With fog on, the fog colour replaces the shade entirely, so the vertex lights have no
        // influence.
        v[static_cast<size_t>(i)].colour = g_state.fog_mode != 0
                                               ? alpha + g_state.fog_effective
                                               : alpha + static_cast<uint32_t>(shade) * 0x010101u;
    }
    draw_textured(v.data(), n, *poly.tmap, reload);
}

void draw_shaded_polygon_3d(polygon&, int32_t colour_index) {
    host::render_library* lib = open_library();
    if (lib == nullptr) return;
    const int32_t n = list_count();
    const bool smooth = raster_smooth_shading();
    const uint32_t alpha = alpha_byte();
    // The polygon keeps its own colour as the software fill shows it (the
    // light scheme's flat row of the shade tables), lit by the shade; the
    // palette as given, so colour 0 is not the key colour.
    const int32_t row = std::clamp(light_scheme_in_force().flat_shade_row, 0, 31);
    const uint8_t shaded = palette_manager_object.shade_table[static_cast<size_t>(row)][static_cast<size_t>(colour_index & 255)];
    const uint32_t colour = g_state.colours[shaded];
    std::array<host::render_vertex, vertex_list_capacity> v{};
    for (int32_t i = 0; i < n; ++i) {
        v[static_cast<size_t>(i)] = list_vertex(i, 1.0f, 1.0f);
        // No texture is selected for this draw, so the coordinates are set to zero instead of
        // keeping the list's values.
        v[static_cast<size_t>(i)].u = v[static_cast<size_t>(i)].v = 0.0f;
        const float light = smooth ? current_vertex_list.lights[static_cast<size_t>(i)] : 1.0f;
        const float shade = std::clamp(light * g_state.brightness, 0.0f, 1.0f);
        // The palette colour carries its own 0xFF top byte; scale_channels removes it, so adding
        // alpha can't overflow.
        v[static_cast<size_t>(i)].colour = alpha + scale_channels(colour, shade);
    }
    lib->select_texture(0);
    lib->draw_vertices(v.data(), n);
}

void draw_translucent_polygon_3d(polygon& poly) {
    host::render_library* lib = open_library();
    if (lib == nullptr) return;
    // Must precede the draw, as list_vertex reads the base for each vertex. It is reset to 0 at
    // the end.
    render_depth_base = shadow_depth_offset;
    const float opacity = current_shadow != nullptr ? current_shadow->opacity() : 1.0f;
    // Forced, so it works under the fog lock. The full opacity passed here is overwritten at once
    // by the scaled alpha below.
    set_render_translucency(1, 1.0f, 1);
    // The ceiling is 75 percent of 255 on a 3dfx device and 85 percent elsewhere: opacity 0.5
    // gives 95 or 108.
    g_state.translucency_alpha =
        std::clamp(trunc_int(std::clamp(opacity, 0.0f, 1.0f) * (render_3dfx != 0 ? 191.25f : 216.75f)), 0, 255);
    lib->blend_mode(2);
    // Reload is 1, so the pixels are uploaded again even when their address hasn't changed. If
    // this call returns early for want of a texture, the lines below still restore the state.
    draw_textured_polygon_3d(poly, 1);
    lib->blend_mode(1);
    set_render_translucency(0, 1.0f, 1);
    render_depth_base = 0.0f;
}

void draw_sprite_3d(const sprite_quad_3d& sprite, int32_t reload) {
    host::render_library* lib = open_library();
    // An invisible or untextured sprite is dropped here, before any division by its depth.
    if (lib == nullptr || sprite.visible == 0 || sprite.tmap == nullptr || sprite.tmap->texture == nullptr) return;
    const texture& t = *sprite.tmap->texture;
    const auto tw = static_cast<float>(std::max(t.width, 1)), th = static_cast<float>(std::max(t.height, 1));
    const float x0 = static_cast<float>(sprite.x0 / 16), y0 = static_cast<float>(sprite.y0 / 16);
    const float x1 = static_cast<float>(sprite.x1 / 16), y1 = static_cast<float>(sprite.y1 / 16);
    const float l = sprite.left / tw, r = sprite.right / tw, top = sprite.top / th, b = sprite.bottom / th;
    // Sprites have one colour for all four corners, from brightness and alpha alone; neither fog
    // nor vertex lights enter it.
    const uint32_t colour =
        alpha_byte() + static_cast<uint32_t>(std::clamp(trunc_int(g_state.brightness * 255.0f), 0, 255)) * 0x010101u;
    // Depth is negative in front of the viewer, so both results are positive there: depth -4 gives
    // z 4 and rhw 0.25.
    const float z = -sprite.depth, rhw = -1.0f / sprite.depth;
    std::array<host::render_vertex, 4> v{{{x0, y0, z, rhw, l, top, colour},
                                          {x0, y1, z, rhw, l, b, colour},
                                          {x1, y1, z, rhw, r, b, colour},
                                          {x1, y0, z, rhw, r, top, colour}}};
    draw_textured(v.data(), 4, *sprite.tmap, reload);
}

void draw_point_3d(int32_t x, int32_t y, float depth, uint32_t colour) {
    host::render_library* lib = open_library();
    if (lib == nullptr) return;
    host::render_vertex v;
    v.x = static_cast<float>(x);
    v.y = static_cast<float>(y);
    // Here depth is in the 1024 / distance form, unlike a sprite quad's, so the division recovers
    // the distance: 256 gives z 4 and rhw 0.25. The colour is passed on unchanged, so the caller
    // supplies its alpha.
    v.z = 1024.0f / depth;
    v.rhw = 1.0f / v.z;
    v.colour = colour;
    lib->select_texture(0);
    lib->draw_vertices(&v, 1);
}

void draw_line_3d(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour_index) {
    host::render_library* lib = open_library();
    if (lib == nullptr) return;
    // Taken from render_palette, so index 0 can yield the key colour rather than the palette's own
    // entry.
    const uint32_t colour = render_palette[static_cast<size_t>(colour_index & 255)];
    std::array<host::render_vertex, 2> v{{{static_cast<float>(x0), static_cast<float>(y0), 1.0f, 1.0f, 0, 0, colour},
                                          {static_cast<float>(x1), static_cast<float>(y1), 1.0f, 1.0f, 0, 0, colour}}};
    // Blending is off for the line only, then returns to mode 1 whatever mode was set before.
    lib->blend_mode(0);
    lib->select_texture(0);
    lib->draw_vertices(v.data(), 2);
    lib->blend_mode(1);
}

void fill_rect_3d(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t keep_blend, float z) {
    host::render_library* lib = open_library();
    if (lib == nullptr) return;
    const float rhw = 1.0f / z;
    const auto fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    const auto fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
    std::array<host::render_vertex, 4> v{{{fx0, fy0, z, rhw, 0, 0, colour},
                                          {fx0, fy1, z, rhw, 0, 0, colour},
                                          {fx1, fy1, z, rhw, 0, 0, colour},
                                          {fx1, fy0, z, rhw, 0, 0, colour}}};
    // With a non-zero keep_blend the caller's blend mode is used and left alone; otherwise the
    // rectangle is drawn unblended and mode 1 follows.
    if (keep_blend == 0) lib->blend_mode(0);
    lib->select_texture(0);
    lib->draw_vertices(v.data(), 4);
    if (keep_blend == 0) lib->blend_mode(1);
}

void draw_bitmap_3d(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                    int32_t key_index) {
    host::render_library* lib = open_library();
    if (lib == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
    // The chosen palette entry becomes the key for this bitmap and must be set before the draw. An
    // index outside 0 to 255, such as -1, leaves the current key in place. Afterwards
    // set_color_key(1) brings back render_key_colour and leaves keying on.
    if (key_index >= 0 && key_index < 256) lib->color_key(1, render_palette[static_cast<size_t>(key_index)]);
    lib->draw_bitmap(pixels, x, y, width, height, pitch, 0, render_palette.data());
    set_color_key(1);
}

void draw_bitmap_scaled_3d(const uint8_t* pixels, int32_t x, int32_t y, int32_t target_width, int32_t target_height,
                           int32_t source_width, int32_t source_height, int32_t pitch, int32_t key_index) {
    host::render_library* lib = open_library();
    if (lib == nullptr || pixels == nullptr || target_width <= 0 || target_height <= 0 || source_width <= 0 ||
        source_height <= 0)
        return;
    // Same temporary key as in draw_bitmap_3d; the target and source sizes are checked separately,
    // so neither can be zero or negative in the library call.
    if (key_index >= 0 && key_index < 256) lib->color_key(1, render_palette[static_cast<size_t>(key_index)]);
    lib->draw_bitmap_scaled(pixels, x, y, target_width, target_height, source_width, source_height, pitch, 0,
                            render_palette.data());
    set_color_key(1);
}

void draw_bitmap_recolored_3d(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t pitch, int32_t key_index, int32_t from, int32_t to) {
    const auto f = static_cast<size_t>(from & 255), t = static_cast<size_t>(to & 255);
    // Entry from is lent the colour of entry to for one draw, then restored. With from 5 and to 9,
    // pixels of index 5 appear in colour 9. The key is looked up during the exchange, so a
    // key_index equal to from keys on the borrowed colour.
    const uint32_t kept = render_palette[f];
    render_palette[f] = render_palette[t];
    draw_bitmap_3d(pixels, x, y, width, height, pitch, key_index);
    render_palette[f] = kept;
}

void read_screen_3d(uint8_t* buffer) {
    host::render_library* lib = open_library();
    if (lib == nullptr || buffer == nullptr) return;
    lib->read_screen(buffer, 0, 0, 640, 480, 1920, 2, 0);
}

void flush_render_device() {
    // With no device open there is nothing to flush, so present_frame can call this
    // unconditionally.
    if (host::render_library* lib = open_library()) lib->flush(1);
}

void reset_render_library() {
    // Comes first because closing needs the library pointer; the shared state then returns to its
    // start values, including full brightness and no fog lock.
    close_render_device();
    render_3dfx = 0;
    render_depth_base = 0.0f;
    shadow_depth_offset = 0.0f;
    render_palette.fill(0);
    render_texture_uploads = 0;
    render_texture_reuploads = 0;
    render_choice_state = render_choice{};
    g_state = front_end_state{};
}

// --- A world sprite's quad --------------------------------------------------

void draw_sprite_3d(const sprite& s, int32_t reload) {
    // Only copies fields: corners stay in sixteenths of a pixel, and the visibility and null
    // checks are left to the quad version called at the end.
    sprite_quad_3d quad;
    quad.visible = s.on_screen;
    quad.x0 = s.x0;
    quad.y0 = s.y0;
    quad.x1 = s.x1;
    quad.y1 = s.y1;
    quad.left = s.texture_left;
    quad.top = s.texture_top;
    quad.right = s.texture_right;
    quad.bottom = s.texture_bottom;
    // The view-space z (negative in front), not the sprite's 1024 / -z.
    quad.depth = s.view_position.z;
    quad.tmap = s.map;
    draw_sprite_3d(quad, reload);
}
