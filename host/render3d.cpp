/*
 * Chooses between two back ends for the 3D library and implements the recording one. One flag,
 * switched by the two use_ functions, decides whether listing and creating a library go to the
 * recorder or to OpenGL. The recorder appends operations and their arguments to a single shared
 * state, which also holds the answers a test has prepared. That state does not belong to a library
 * object, so the call list and the handle numbers run on from one instance to the next.
 */
#include "host/render3d.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "host/render3d_gl.h"

namespace host {

render_library::~render_library() = default;

namespace {

bool g_recording = false;
recording_render_state g_recording_state;

// The same limits as the OpenGL back end applies, so both refuse the same textures: 64 wide with a
// pitch of 64 passes, with a pitch of 60 it does not.
bool texture_size_ok(int32_t width, int32_t height, int32_t pitch) {
    return width >= 1 && height >= 1 && width <= render_texture_max_size && height <= render_texture_max_size &&
           pitch >= width;
}

class recording_library : public render_library {
public:
    const char* device_name() override {
        record(op_device_name, {});
        return g_recording_state.device.c_str();
    }
    int32_t open_device() override {
        record(op_open_device, {});
        return g_recording_state.fail_open ? 0 : 1;
    }
    void close_device() override { record(op_close_device, {}); }
    void initial_state(int32_t value) override { record(op_initial_state, {value}); }
    void color_key(int32_t on, uint32_t argb) override { record(op_color_key, {on, argb}); }
    void texture_mode(int32_t mode) override { record(op_texture_mode, {mode}); }
    void blend_mode(int32_t mode) override { record(op_blend_mode, {mode}); }
    void suspend() override { record(op_suspend, {}); }
    void resume() override { record(op_resume, {}); }
    uint32_t create_texture(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t a,
                            int32_t b, int32_t c) override {
        // Recorded before the size check, so a refused texture still shows up in the call list.
        record(op_create_texture, {width, height, pitch, a, b, c}).pixels = pixels;
        if (!texture_size_ok(width, height, pitch)) return 0;
        // Handles come from the shared state and are not reused after a release, unlike the slot
        // numbers of the OpenGL back end. Counting starts at 1 because 0 means refused.
        const uint32_t handle = g_recording_state.next_handle++;
        textures_[handle] = pixels;
        return handle;
    }
    void upload_texture(uint32_t handle, const uint8_t* pixels) override {
        record(op_upload_texture, {handle}).pixels = pixels;
        // An upload to an unknown handle is recorded but does not create an entry, so
        // texture_pixels goes on answering null for it.
        auto it = textures_.find(handle);
        if (it != textures_.end()) it->second = pixels;
    }
    void release_all_textures() override {
        record(op_release_all_textures, {});
        textures_.clear();
    }
    void select_texture(uint32_t handle) override { record(op_select_texture, {handle}); }
    void release_texture(uint32_t handle) override {
        record(op_release_texture, {handle});
        textures_.erase(handle);
    }
    void set_palette(const uint32_t* argb) override {
        // Copies 256 entries, so the caller may change its palette afterwards without altering the
        // record.
        record(op_set_palette, {}).palette.assign(argb, argb + 256);
    }
    void draw_vertices(const render_vertex* vertices, int32_t count) override {
        // A negative count gives an empty vertex list, while the recorded argument keeps the count
        // as it was passed.
        record(op_draw_vertices, {count}).vertices.assign(vertices, vertices + std::max(count, 0));
    }
    void draw_bitmap(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                     int32_t a, const uint32_t* argb) override {
        recorded_render_call& c = record(op_draw_bitmap, {x, y, width, height, pitch, a});
        c.pixels = pixels;
        c.palette.assign(argb, argb + 256);
    }
    void draw_bitmap_scaled(const uint8_t* pixels, int32_t x, int32_t y, int32_t target_width,
                            int32_t target_height, int32_t source_width, int32_t source_height, int32_t pitch,
                            int32_t a, const uint32_t* argb) override {
        recorded_render_call& c = record(
            op_draw_bitmap_scaled, {x, y, target_width, target_height, source_width, source_height, pitch, a});
        c.pixels = pixels;
        c.palette.assign(argb, argb + 256);
    }
    void read_screen(uint8_t* buffer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                     int32_t a, int32_t b) override {
        record(op_read_screen, {x, y, width, height, pitch, a, b}).pixels = buffer;
        // Fills whole rows including the padding after the pixels: a pitch of 1920 and a height of
        // 480 write 921600 bytes. The rectangle is not clipped to the screen here, so the buffer
        // must hold pitch times height bytes.
        if (buffer != nullptr && width > 0 && height > 0 && pitch > 0)
            std::memset(buffer, g_recording_state.screen_byte, static_cast<size_t>(pitch) * static_cast<size_t>(height));
    }
    void flush(int32_t value) override { record(op_flush, {value}); }
    const uint8_t* texture_pixels(uint32_t handle) const override {
        auto it = textures_.find(handle);
        return it != textures_.end() ? it->second : nullptr;
    }

private:
    // The reference points into the shared call list and holds only until the next call is
    // recorded. The callers therefore add pixels, palette or vertices to it at once.
    static recorded_render_call& record(int32_t position, std::initializer_list<int64_t> args) {
        recorded_render_call c;
        c.position = position;
        c.args.assign(args);
        g_recording_state.calls.push_back(std::move(c));
        return g_recording_state.calls.back();
    }
    std::map<uint32_t, const uint8_t*> textures_;
};

}  // namespace

std::vector<int32_t> recording_render_state::positions() const {
    std::vector<int32_t> out;
    out.reserve(calls.size());
    for (const recorded_render_call& c : calls) out.push_back(c.position);
    return out;
}

recording_render_state& recording_render() { return g_recording_state; }

// The switch affects later listing and creation; a library that already exists keeps its back end.
void use_real_render_libraries() { g_recording = false; }
void use_recording_render_libraries() { g_recording = true; }

int32_t enum_render_libraries(const std::function<int32_t(const char*, const char*)>& callback) {
    if (g_recording) {
        int32_t listed = 0;
        for (const auto& [name, description] : g_recording_state.libraries) {
            // Counted before the callback runs, so a callback that stops at the first entry still
            // makes the result 1.
            ++listed;
            if (callback(name.c_str(), description.c_str()) == 0) break;
        }
        return listed > 0 ? 1 : 0;
    }
    if (!gl_render_available()) return 0;
    // With a single entry there is nothing to go on to, so the callback's answer is not looked at.
    callback(gl_library_name, gl_library_description);
    return 1;
}

std::unique_ptr<render_library> init_render_library(const char* name) {
    if (name == nullptr) return nullptr;
    // Only a name the list offers: never a path or a file of the caller's.
    if (g_recording) {
        // Noted before the prepared failure and the lookup, so refused names are listed too; a
        // null name is not.
        g_recording_state.init_names.emplace_back(name);
        if (g_recording_state.fail_init) return nullptr;
        for (const auto& entry : g_recording_state.libraries)
            if (entry.first == name) return std::make_unique<recording_library>();
        return nullptr;
    }
    if (std::strcmp(name, gl_library_name) != 0) return nullptr;
    return make_gl_render_library();
}

}  // namespace host
