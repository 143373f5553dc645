// The 3D rendering library on OpenGL 2.1 with framebuffer objects. Frames
// are drawn into a 640 x 480 framebuffer object (colour and 24-bit depth) and
// shown by stretching it over the window at flush, so reading the screen and
// the window's size never depend on each other. Textures stay 8-bit: a
// shader looks every texel up in a 256-entry palette texture, which makes a
// palette change cost one small upload and lets the colour key compare the
// colour a texel shows. Draws are gathered into one batch until the state
// changes.
#include "host/render3d_gl.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/debug_output.h"
#include "host/sdl_window.h"

namespace host {
namespace {

// Every entry is taken from the context: the process may also link a GL
// dispatch library whose symbols would reach another context.
struct gl_api {
// The pointer type comes from the header's own declaration; the leading :: reaches past the member
// of the same name to the global function.
#define GL_FN(name) decltype(&::name) name = nullptr
    GL_FN(glGetString);
    GL_FN(glGetError);
    GL_FN(glViewport);
    GL_FN(glClearColor);
    GL_FN(glClearDepth);
    GL_FN(glClear);
    GL_FN(glEnable);
    GL_FN(glDisable);
    GL_FN(glBlendFunc);
    GL_FN(glDepthFunc);
    GL_FN(glDepthMask);
    GL_FN(glGenTextures);
    GL_FN(glDeleteTextures);
    GL_FN(glBindTexture);
    GL_FN(glTexParameteri);
    GL_FN(glTexImage2D);
    GL_FN(glTexSubImage2D);
    GL_FN(glPixelStorei);
    GL_FN(glReadPixels);
    GL_FN(glDrawArrays);
    GL_FN(glFinish);
#undef GL_FN
// For these entries the pointer type is given by its name from glext.h.
#define GL_EXT(type, name) type name = nullptr
    GL_EXT(PFNGLACTIVETEXTUREPROC, glActiveTexture);
    GL_EXT(PFNGLCREATESHADERPROC, glCreateShader);
    GL_EXT(PFNGLSHADERSOURCEPROC, glShaderSource);
    GL_EXT(PFNGLCOMPILESHADERPROC, glCompileShader);
    GL_EXT(PFNGLGETSHADERIVPROC, glGetShaderiv);
    GL_EXT(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog);
    GL_EXT(PFNGLDELETESHADERPROC, glDeleteShader);
    GL_EXT(PFNGLCREATEPROGRAMPROC, glCreateProgram);
    GL_EXT(PFNGLATTACHSHADERPROC, glAttachShader);
    GL_EXT(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation);
    GL_EXT(PFNGLLINKPROGRAMPROC, glLinkProgram);
    GL_EXT(PFNGLGETPROGRAMIVPROC, glGetProgramiv);
    GL_EXT(PFNGLDELETEPROGRAMPROC, glDeleteProgram);
    GL_EXT(PFNGLUSEPROGRAMPROC, glUseProgram);
    GL_EXT(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation);
    GL_EXT(PFNGLUNIFORM1IPROC, glUniform1i);
    GL_EXT(PFNGLUNIFORM1FPROC, glUniform1f);
    GL_EXT(PFNGLUNIFORM3FPROC, glUniform3f);
    GL_EXT(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer);
    GL_EXT(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray);
    GL_EXT(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers);
    GL_EXT(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers);
    GL_EXT(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer);
    GL_EXT(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D);
    GL_EXT(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers);
    GL_EXT(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers);
    GL_EXT(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer);
    GL_EXT(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage);
    GL_EXT(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer);
    GL_EXT(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus);
    GL_EXT(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer);
#undef GL_EXT

    // False when an entry is missing (a context older than the back end needs).
    bool load() {
        // A missing entry does not stop the loop; it only turns the result to false. The context
        // must already exist, since the addresses are asked of it.
        bool ok = true;
        auto get = [&ok](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(SDL_GL_GetProcAddress(name));
            if (f == nullptr) ok = false;
        };
// One name serves both as the member to fill and, turned into a string, as the entry to look up,
// so the two cannot drift apart.
#define LOAD_GL_ENTRY(name) get(name, #name)
        LOAD_GL_ENTRY(glGetString); LOAD_GL_ENTRY(glGetError); LOAD_GL_ENTRY(glViewport); LOAD_GL_ENTRY(glClearColor);
        LOAD_GL_ENTRY(glClearDepth); LOAD_GL_ENTRY(glClear); LOAD_GL_ENTRY(glEnable); LOAD_GL_ENTRY(glDisable); LOAD_GL_ENTRY(glBlendFunc);
        LOAD_GL_ENTRY(glDepthFunc); LOAD_GL_ENTRY(glDepthMask); LOAD_GL_ENTRY(glGenTextures); LOAD_GL_ENTRY(glDeleteTextures);
        LOAD_GL_ENTRY(glBindTexture); LOAD_GL_ENTRY(glTexParameteri); LOAD_GL_ENTRY(glTexImage2D); LOAD_GL_ENTRY(glTexSubImage2D);
        LOAD_GL_ENTRY(glPixelStorei); LOAD_GL_ENTRY(glReadPixels); LOAD_GL_ENTRY(glDrawArrays); LOAD_GL_ENTRY(glFinish);
        LOAD_GL_ENTRY(glActiveTexture); LOAD_GL_ENTRY(glCreateShader); LOAD_GL_ENTRY(glShaderSource); LOAD_GL_ENTRY(glCompileShader);
        LOAD_GL_ENTRY(glGetShaderiv); LOAD_GL_ENTRY(glGetShaderInfoLog); LOAD_GL_ENTRY(glDeleteShader); LOAD_GL_ENTRY(glCreateProgram);
        LOAD_GL_ENTRY(glAttachShader); LOAD_GL_ENTRY(glBindAttribLocation); LOAD_GL_ENTRY(glLinkProgram); LOAD_GL_ENTRY(glGetProgramiv);
        LOAD_GL_ENTRY(glDeleteProgram); LOAD_GL_ENTRY(glUseProgram); LOAD_GL_ENTRY(glGetUniformLocation); LOAD_GL_ENTRY(glUniform1i);
        LOAD_GL_ENTRY(glUniform1f); LOAD_GL_ENTRY(glUniform3f); LOAD_GL_ENTRY(glVertexAttribPointer);
        LOAD_GL_ENTRY(glEnableVertexAttribArray); LOAD_GL_ENTRY(glGenFramebuffers); LOAD_GL_ENTRY(glDeleteFramebuffers);
        LOAD_GL_ENTRY(glBindFramebuffer); LOAD_GL_ENTRY(glFramebufferTexture2D); LOAD_GL_ENTRY(glGenRenderbuffers);
        LOAD_GL_ENTRY(glDeleteRenderbuffers); LOAD_GL_ENTRY(glBindRenderbuffer); LOAD_GL_ENTRY(glRenderbufferStorage);
        LOAD_GL_ENTRY(glFramebufferRenderbuffer); LOAD_GL_ENTRY(glCheckFramebufferStatus); LOAD_GL_ENTRY(glBlitFramebuffer);
#undef LOAD_GL_ENTRY
        return ok;
    }
};

// Positions arrive in clip space, already worked out by convert or by the bitmap corners, so there
// is no matrix here. The point size counts only because make_targets enables
// GL_PROGRAM_POINT_SIZE.
const char* const vertex_shader = R"(#version 120
attribute vec4 a_position;
attribute vec2 a_uv;
attribute vec4 a_colour;
varying vec2 v_uv;
varying vec4 v_colour;
void main() {
    gl_Position = a_position;
    gl_PointSize = 1.0;
    v_uv = a_uv;
    v_colour = a_colour;
}
)";

// A texel byte arrives as a fraction of 255 and is rounded back to its index: byte 7 reads as
// 7/255, becomes 7, and samples the palette at 7.5/256, the middle of entry 7. The key is compared
// with the palette colour to within half a step of 1/255, without alpha. A discarded texel writes
// neither colour nor depth. Without a texture the vertex colour is used alone.
const char* const fragment_shader = R"(#version 120
uniform sampler2D u_index;
uniform sampler2D u_palette;
uniform float u_textured;
uniform float u_key_on;
uniform vec3 u_key;
varying vec2 v_uv;
varying vec4 v_colour;
void main() {
    vec4 c = v_colour;
    if (u_textured > 0.5) {
        float i = floor(texture2D(u_index, v_uv).r * 255.0 + 0.5);
        vec4 t = texture2D(u_palette, vec2((i + 0.5) / 256.0, 0.5));
        if (u_key_on > 0.5 && all(lessThan(abs(t.rgb - u_key), vec3(0.5 / 255.0)))) discard;
        c *= t;
    }
    gl_FragColor = c;
}
)";

// These numbers tie the shader's attributes to the vertex layout: make_program binds them to the
// names before linking and submit uses them for the pointers.
constexpr GLuint attribute_position = 0;
constexpr GLuint attribute_uv = 1;
constexpr GLuint attribute_colour = 2;

// A vertex as GL takes it: clip coordinates, texture coordinates, RGBA bytes.
struct gl_vertex {
    // The default w of 1 leaves coordinates unchanged by the perspective division, which the
    // bitmap corners rely on.
    float x = 0, y = 0, z = 0, w = 1;
    float u = 0, v = 0;
    // Bytes in the order red, green, blue, alpha, the order in which submit hands them to GL.
    std::array<uint8_t, 4> rgba{};
};

// An id of 0 marks a free slot. The size is kept because a later upload brings only pixels; the
// pixel address is kept just to be handed back by texture_pixels.
struct gl_texture {
    GLuint id = 0;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = nullptr;
};

// SDL counts the starts of a subsystem, so each successful start must be matched by exactly one
// quit. The held flag records whether this object still owes one.
struct sdl_subsystem {
    bool held = false;
    bool start() {
        held = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        return held;
    }
    ~sdl_subsystem() {
        if (held) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// While the availability is probed, the reasons are kept for one line.
std::string* g_probe_reasons = nullptr;

// During the probe the texts are joined with "; " into the caller's string; at other times each
// goes out as a line of its own.
void report(const std::string& text) {
    if (g_probe_reasons != nullptr) {
        *g_probe_reasons += (g_probe_reasons->empty() ? "" : "; ") + text;
        return;
    }
    debug_output(("OpenGL: " + text + "\n").c_str());
}

std::set<std::string> loaded_modules() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // The main program is listed with an empty name and is skipped, since dlopen could not
            // find it by that.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            // Zero tells dl_iterate_phdr to go on to the next module.
            return 0;
        },
        &names);
    return names;
}

}  // namespace

// The GL driver (loaded by SDL with a GL window or context) stays for the
// process: the probe and the device opened after it share one load, and the
// driver's own blocks stay reachable to the end.
void keep_gl_driver_loaded() {
    // Only the first call does the work, so modules loaded after it are not pinned. It must
    // therefore come after the context has been created, as it does in start.
    static bool kept = false;
    if (kept) return;
    kept = true;
    // RTLD_NOLOAD finds only modules already in memory and RTLD_NODELETE makes them stay there.
    // This covers every named module loaded so far, not just the driver, and the handles are not
    // needed afterwards.
    for (const std::string& name : loaded_modules()) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

namespace {

// Declared ahead because the pointer to the window's owner is needed inside the class itself.
class gl_library;
// The library that draws the program's window, if one does.
gl_library* g_window_owner = nullptr;

// Polygons are converted and gathered in batch_, and are drawn with the state in force when
// flush_batch runs. Each change of key, blend mode, palette or texture must therefore flush first,
// or polygons already gathered would take on the new state. Code that binds another texture on
// unit 0 sets bound_ to 0, so that the next textured batch binds its own again.
class gl_library : public render_library {
public:
    ~gl_library() override { close_device(); }

    const char* device_name() override { return device_.c_str(); }

    int32_t open_device() override {
        // Opening an open device changes nothing and succeeds.
        if (context_ != nullptr) return 1;
        if (!start()) {
            // start may stop halfway with a window, the refresher or a context already in place;
            // close_device undoes whatever part exists.
            close_device();
            return 0;
        }
        return 1;
    }

    void close_device() override {
        if (context_ != nullptr && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            // SDL has stopped (an exit without the shut-down): the context
            // and windows went with it.
            context_ = nullptr;
            // The pointer is dropped so that the SDL_DestroyWindow below is not given a window
            // that is already gone.
            own_window_ = nullptr;
            // Keeps the subsystem object from quitting a video subsystem that no longer runs.
            if (video_) video_->held = false;
        }
        if (context_ != nullptr) {
            // GL names belong to a context, so this one must be current or the deletions would hit
            // names of another.
            make_current();
            for (gl_texture& t : textures_)
                if (t.id != 0) gl_.glDeleteTextures(1, &t.id);
            textures_.clear();
            GLuint own[] = {palette_texture_, bitmap_palette_texture_, bitmap_texture_, colour_texture_};
            // GL passes over names that are 0, so these four need no test of their own.
            gl_.glDeleteTextures(4, own);
            if (depth_buffer_ != 0) gl_.glDeleteRenderbuffers(1, &depth_buffer_);
            if (framebuffer_ != 0) gl_.glDeleteFramebuffers(1, &framebuffer_);
            if (program_ != 0) gl_.glDeleteProgram(program_);
            // The context is released from the window before it is deleted.
            SDL_GL_MakeCurrent(window_, nullptr);
            SDL_GL_DeleteContext(context_);
            context_ = nullptr;
            // Gives the program's window back to the video's renderer, undoing the
            // close_window_output in start. It waits until the context is gone, because the two
            // must not share the window.
            if (window_ == sdl_window()) open_window_output(window_);
        }
        // Tested apart from the context, since start takes ownership before it creates one. The
        // refresher must go too, or later repaints would still be directed here.
        if (g_window_owner == this) {
            g_window_owner = nullptr;
            set_window_refresher(nullptr);
        }
        if (own_window_ != nullptr) SDL_DestroyWindow(own_window_);
        own_window_ = nullptr;
        window_ = nullptr;
        palette_texture_ = bitmap_palette_texture_ = bitmap_texture_ = colour_texture_ = 0;
        depth_buffer_ = framebuffer_ = program_ = 0;
        batch_.clear();
        // Comes last because it may stop the video subsystem, which the context and the window
        // needed until now.
        video_.reset();
    }

    void initial_state(int32_t) override {}

    void color_key(int32_t on, uint32_t argb) override {
        // Setting the same key again costs nothing and leaves the batch whole. A key set before
        // the device is open is only stored; make_targets applies it.
        if (key_on_ == (on != 0) && key_ == argb) return;
        flush_batch();
        key_on_ = on != 0;
        key_ = argb;
        if (ready()) apply_key();
    }

    void texture_mode(int32_t) override {}

    void blend_mode(int32_t mode) override {
        // As with the key, a repeated mode does not break up the batch, and a mode set without a
        // context is applied when the device opens.
        if (mode == blend_) return;
        flush_batch();
        blend_ = mode;
        if (ready()) apply_blend();
    }

    void suspend() override {}
    void resume() override {}

    uint32_t create_texture(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t, int32_t,
                            int32_t) override {
        if (!ready() || pixels == nullptr) return 0;
        if (width < 1 || height < 1 || width > render_texture_max_size || height > render_texture_max_size ||
            pitch < width)
            return 0;
        // The batch must go out before unit 0 is bound to the new texture, because the batch may
        // rely on the one bound now.
        flush_batch();
        gl_texture t;
        t.width = width;
        t.height = height;
        gl_.glGenTextures(1, &t.id);
        gl_.glActiveTexture(GL_TEXTURE0);
        gl_.glBindTexture(GL_TEXTURE_2D, t.id);
        // Texture coordinates beyond 0..1 repeat the picture.
        set_sampling(GL_REPEAT);
        upload(pixels, width, height, pitch, true);
        t.pixels = pixels;
        bound_ = 0;
        // Handles are slot numbers from 1; a released slot is used again.
        for (size_t i = 0; i < textures_.size(); ++i)
            if (textures_[i].id == 0) {
                // After handles 1, 2 and 3 have been made and 2 released, the next texture gets
                // handle 2 again, so a caller must not keep using a released handle.
                textures_[i] = t;
                return static_cast<uint32_t>(i + 1);
            }
        textures_.push_back(t);
        return static_cast<uint32_t>(textures_.size());
    }

    void upload_texture(uint32_t handle, const uint8_t* pixels) override {
        gl_texture* t = find(handle);
        if (t == nullptr || pixels == nullptr) return;
        // Polygons gathered so far must still show the old texels.
        flush_batch();
        gl_.glActiveTexture(GL_TEXTURE0);
        gl_.glBindTexture(GL_TEXTURE_2D, t->id);
        // The new texels must have the size given at creation, with rows packed without padding,
        // since the width is passed as the pitch.
        upload(pixels, t->width, t->height, t->width, false);
        t->pixels = pixels;
        bound_ = 0;
    }

    void release_all_textures() override {
        // Gathered polygons may still need the textures that are about to go.
        flush_batch();
        if (ready())
            for (gl_texture& t : textures_)
                if (t.id != 0) gl_.glDeleteTextures(1, &t.id);
        // Dropping all slots makes the handles start at 1 again.
        textures_.clear();
        selected_ = 0;
        bound_ = 0;
    }

    void select_texture(uint32_t handle) override {
        if (handle == selected_) return;
        // flush_batch looks up selected_, so it must run while the old handle is still there.
        flush_batch();
        // An unknown or released handle selects no texture, and polygons are then drawn in their
        // vertex colours alone.
        selected_ = find(handle) != nullptr ? handle : 0;
    }

    void release_texture(uint32_t handle) override {
        gl_texture* t = find(handle);
        if (t == nullptr) return;
        // Drawn first, as the gathered polygons may use this very texture.
        flush_batch();
        gl_.glDeleteTextures(1, &t->id);
        *t = gl_texture{};
        if (selected_ == handle) selected_ = 0;
        bound_ = 0;
    }

    void set_palette(const uint32_t* argb) override {
        if (!ready() || argb == nullptr) return;
        flush_batch();
        // Unit 1 keeps this palette bound for good, so a change is just this upload. An entry
        // 0xFF112233 lies in little-endian memory as 33 22 11 FF, which is the blue, green, red,
        // alpha order that GL_BGRA with bytes reads.
        gl_.glActiveTexture(GL_TEXTURE1);
        gl_.glBindTexture(GL_TEXTURE_2D, palette_texture_);
        gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_BGRA, GL_UNSIGNED_BYTE, argb);
        // Unit 0 is made active again, the one used for the index textures.
        gl_.glActiveTexture(GL_TEXTURE0);
    }

    void draw_vertices(const render_vertex* vertices, int32_t count) override {
        if (!ready() || vertices == nullptr || count < 1) return;
        // Must come before any vertex is gathered: if the last frame has been shown, this clears
        // it away for the new one.
        begin_frame();
        const GLenum kind = count == 1 ? GL_POINTS : count == 2 ? GL_LINES : GL_TRIANGLES;
        // A batch goes out in one draw call and so can hold only one kind of primitive.
        if (kind != batch_kind_) flush_batch();
        batch_kind_ = kind;
        if (count < 3) {
            for (int32_t i = 0; i < count; ++i) batch_.push_back(convert(vertices[i]));
            return;
        }
        // The fan is split into separate triangles so that several polygons fit in one batch. Five
        // vertices 0 to 4 become 0-1-2, 0-2-3 and 0-3-4, nine vertices in all.
        const gl_vertex first = convert(vertices[0]);
        gl_vertex previous = convert(vertices[1]);
        for (int32_t i = 2; i < count; ++i) {
            const gl_vertex next = convert(vertices[i]);
            batch_.push_back(first);
            batch_.push_back(previous);
            batch_.push_back(next);
            previous = next;
        }
    }

    void draw_bitmap(const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                     int32_t, const uint32_t* argb) override {
        // An unscaled picture is the scaled case with equal source and target sizes.
        draw_bitmap_scaled(pixels, x, y, width, height, width, height, pitch, 0, argb);
    }

    void draw_bitmap_scaled(const uint8_t* pixels, int32_t x, int32_t y, int32_t target_width,
                            int32_t target_height, int32_t source_width, int32_t source_height, int32_t pitch,
                            int32_t, const uint32_t* argb) override {
        if (!ready() || pixels == nullptr || argb == nullptr) return;
        if (target_width < 1 || target_height < 1 || source_width < 1 || source_height < 1) return;
        // A bitmap beyond the limit is not drawn at all. The pitch is compared by its absolute
        // value, because rows may run upwards in memory.
        if (source_width > max_bitmap_size || source_height > max_bitmap_size || std::abs(pitch) < source_width)
            return;
        begin_frame();
        // Polygons gathered earlier must be drawn first so that the picture lies over them.
        flush_batch();
        // The bitmap's palette has unit 2 to itself, so the texture palette on unit 1 is not
        // disturbed.
        gl_.glActiveTexture(GL_TEXTURE2);
        gl_.glBindTexture(GL_TEXTURE_2D, bitmap_palette_texture_);
        gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_BGRA, GL_UNSIGNED_BYTE, argb);
        gl_.glActiveTexture(GL_TEXTURE0);
        gl_.glBindTexture(GL_TEXTURE_2D, bitmap_texture_);
        bound_ = 0;
        // Rows may run upwards (a negative pitch): gathered top row first.
        staging_.resize(static_cast<size_t>(source_width) * static_cast<size_t>(source_height));
        // pixels points at the top row whichever way the rows run: with a pitch of -640, row 2
        // starts 1280 bytes before it. The packed copy has no padding.
        for (int32_t row = 0; row < source_height; ++row)
            std::memcpy(staging_.data() + static_cast<size_t>(row) * static_cast<size_t>(source_width),
                        pixels + static_cast<ptrdiff_t>(row) * pitch, static_cast<size_t>(source_width));
        // The texture only grows, each side on its own: after a 100 x 50 picture, one of 60 x 80
        // makes it 100 x 80. Smaller pictures then use its top left part without a new allocation.
        if (source_width > bitmap_width_ || source_height > bitmap_height_) {
            bitmap_width_ = std::max(bitmap_width_, source_width);
            bitmap_height_ = std::max(bitmap_height_, source_height);
            gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, bitmap_width_, bitmap_height_, 0, GL_LUMINANCE,
                             GL_UNSIGNED_BYTE, nullptr);
        }
        gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, source_width, source_height, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                            staging_.data());
        // Only the filled part of the texture may be shown: a 60-wide picture in a 100-wide
        // texture ends at u = 0.6.
        const float u1 = static_cast<float>(source_width) / static_cast<float>(bitmap_width_);
        const float v1 = static_cast<float>(source_height) / static_cast<float>(bitmap_height_);
        // Turns screen pixels into clip coordinates with y pointing up: (0, 0) becomes (-1, 1) and
        // (320, 240) becomes (0, 0). White vertices leave the palette colours as they are.
        const auto corner = [](float px, float py, float u, float v) {
            gl_vertex g;
            g.x = px * 2.0f / render_screen_width - 1.0f;
            g.y = 1.0f - py * 2.0f / render_screen_height;
            g.z = -1.0f;
            g.u = u;
            g.v = v;
            g.rgba = {255, 255, 255, 255};
            return g;
        };
        const auto x0 = static_cast<float>(x), y0 = static_cast<float>(y);
        const auto x1 = static_cast<float>(x + target_width), y1 = static_cast<float>(y + target_height);
        // Two triangles sharing the diagonal from top left to bottom right. Their winding does not
        // matter, as culling is off.
        const std::array<gl_vertex, 6> quad{corner(x0, y0, 0, 0), corner(x0, y1, 0, v1), corner(x1, y1, u1, v1),
                                            corner(x0, y0, 0, 0), corner(x1, y1, u1, v1), corner(x1, y0, u1, 0)};
        // The picture covers what is there whatever the blend mode, and leaves no depth behind
        // that could hide later geometry.
        gl_.glDisable(GL_DEPTH_TEST);
        gl_.glDepthMask(GL_FALSE);
        // Points the shader's palette lookup at unit 2 for this one draw; it must go back to unit
        // 1 below, or textured polygons would take the bitmap's colours.
        gl_.glUniform1i(palette_uniform_, 2);
        gl_.glUniform1f(textured_uniform_, 1.0f);
        submit(quad.data(), 6, GL_TRIANGLES);
        gl_.glUniform1i(palette_uniform_, 1);
        // Brings back the depth settings of the current blend mode, switched off above.
        apply_blend();
    }

    void read_screen(uint8_t* buffer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch, int32_t,
                     int32_t) override {
        if (!ready() || buffer == nullptr) return;
        x = std::clamp(x, 0, render_screen_width);
        y = std::clamp(y, 0, render_screen_height);
        // The part beyond the right edge is cut off: x = 600 with a width of 100 reads 40 pixels.
        // The height is cut the same way.
        width = std::min(width, render_screen_width - x);
        height = std::min(height, render_screen_height - y);
        // A pixel takes three bytes, so a full row of 640 needs a pitch of at least 1920.
        if (width < 1 || height < 1 || pitch < 3 * width) return;
        // Polygons still waiting in the batch belong to the screen the caller wants to read.
        flush_batch();
        gl_.glFinish();
        gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        gl_.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Rows are read packed and then copied one by one, so the padding in the caller's buffer
        // stays untouched. For y = 10 and a height of 20, GL's first row is 480 - 10 - 20 = 450.
        std::vector<uint8_t> rows(static_cast<size_t>(3 * width) * static_cast<size_t>(height));
        // GL counts rows from the bottom: the first row read is the bottom row.
        gl_.glReadPixels(x, render_screen_height - y - height, width, height, GL_BGR, GL_UNSIGNED_BYTE, rows.data());
        for (int32_t row = 0; row < height; ++row)
            std::memcpy(buffer + static_cast<size_t>(row) * static_cast<size_t>(pitch),
                        rows.data() + static_cast<size_t>(row) * static_cast<size_t>(3 * width),
                        static_cast<size_t>(3 * width));
    }

    void flush(int32_t) override {
        if (!ready()) return;
        flush_batch();
        show_frame();
        // The frame stays until the next one begins: a window uncovered
        // between frames is shown it again.
        clear_due_ = true;
        // One error is fetched a frame, and only the first is reported for this object, so a
        // lasting error does not fill the output.
        const GLenum error = gl_.glGetError();
        if (error != GL_NO_ERROR && !error_reported_) {
            error_reported_ = true;
            report("error " + std::to_string(error) + " while drawing");
        }
    }

    // The frame drawn so far, stretched over the window and shown.
    void show_frame() {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        // A window without area gets no picture, but the bindings below are set all the same.
        if (w > 0 && h > 0) {
            // The frame keeps its shape: bars fill the rest of the window.
            int out_w = w, out_h = w * render_screen_height / render_screen_width;
            // A 1000 x 480 window would need 750 rows at full width, so the height decides
            // instead: the frame becomes 640 x 480 with bars of 180 pixels on the left and right.
            if (out_h > h) {
                out_h = h;
                out_w = h * render_screen_width / render_screen_height;
            }
            const int ox = (w - out_w) / 2, oy = (h - out_h) / 2;
            // The window is the target and the frame the source, so the two bindings differ during
            // the copy.
            gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
            gl_.glViewport(0, 0, w, h);
            gl_.glClearColor(0, 0, 0, 1);
            gl_.glClear(GL_COLOR_BUFFER_BIT);
            gl_.glBlitFramebuffer(0, 0, render_screen_width, render_screen_height, ox, oy, ox + out_w, oy + out_h,
                                  GL_COLOR_BUFFER_BIT, GL_NEAREST);
            SDL_GL_SwapWindow(window_);
        }
        // The other drawing code expects the frame as its target and a 640 x 480 viewport; without
        // this, the next polygons would land in the window.
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl_.glViewport(0, 0, render_screen_width, render_screen_height);
    }

    // The window's refresher while the library draws it.
    static void refresh_window() {
        // Shows only what has already been drawn: the batch is not flushed and the frame is not
        // ended, so a repaint in the middle of a frame does not disturb it.
        if (g_window_owner != nullptr && g_window_owner->ready()) g_window_owner->show_frame();
    }

    const uint8_t* texture_pixels(uint32_t handle) const override {
        if (handle == 0 || handle > textures_.size()) return nullptr;
        const gl_texture& t = textures_[handle - 1];
        return t.id != 0 ? t.pixels : nullptr;
    }

private:
    static constexpr int32_t max_bitmap_size = 2048;

    // The gate before GL calls: it answers whether a device is open and also makes its context
    // current, as other code in the process may have switched to another.
    bool ready() {
        if (context_ == nullptr) return false;
        make_current();
        return true;
    }

    void make_current() {
        // Asking first avoids a needless switch, since this runs on nearly every operation.
        if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    }

    // Null for 0, for a handle out of range and for a released slot. The pointer leads into
    // textures_, so it holds only until a texture is added or all are released.
    gl_texture* find(uint32_t handle) {
        if (handle == 0 || handle > textures_.size()) return nullptr;
        gl_texture& t = textures_[handle - 1];
        return t.id != 0 ? &t : nullptr;
    }

    // Builds the device in order: video, window, context, entry points, shaders, render targets.
    // On failure it reports the reason and leaves the clearing up to open_device.
    bool start() {
        video_ = std::make_unique<sdl_subsystem>();
        if (!video_->start()) {
            report(std::string("no video: ") + SDL_GetError());
            return false;
        }
        window_ = sdl_window();
        // SDL expects this flag on a window that is to carry a GL context.
        if (window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) == 0) {
            report("the window takes no GL context; drawing into a hidden window");
            window_ = nullptr;
        }
        if (window_ == nullptr) {
            // The window exists only to carry the context; frames go into the framebuffer object,
            // so reading the screen works although nothing is visible.
            own_window_ = SDL_CreateWindow("Talvane 3D", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                           render_screen_width, render_screen_height,
                                           SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (own_window_ == nullptr) {
                report(std::string("no window: ") + SDL_GetError());
                return false;
            }
            window_ = own_window_;
        } else {
            // The video's renderer would share the window: it rests while GL
            // draws, and the window's repaints come here.
            close_window_output();
            // Set before the context exists; if a later step fails, close_device takes both
            // settings back.
            g_window_owner = this;
            set_window_refresher(&gl_library::refresh_window);
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr) {
            report(std::string("no context: ") + SDL_GetError());
            // close_device reopens the window's output only when there was a context, so this case
            // has to do it here.
            if (window_ == sdl_window()) open_window_output(window_);
            return false;
        }
        keep_gl_driver_loaded();
        make_current();
        // Frames in the program's window wait for the display's refresh; a hidden window has
        // nothing to wait for.
        SDL_GL_SetSwapInterval(window_ == own_window_ ? 0 : 1);
        if (!gl_.load()) {
            report("the context lacks OpenGL 2.1 with framebuffer objects");
            return false;
        }
        // The string may be null, in which case a general name stands in for it.
        const auto* renderer = reinterpret_cast<const char*>(gl_.glGetString(GL_RENDERER));
        device_ = std::string("OpenGL ") + (renderer != nullptr ? renderer : "device");
        // The order matters: make_targets sets the colour key's uniforms, which needs the program
        // linked and in use.
        return make_program() && make_targets();
    }

    // Returns 0 when the source does not compile, after reporting the driver's log, cut to the 512
    // bytes of the buffer.
    GLuint compile(GLenum kind, const char* source) {
        const GLuint shader = gl_.glCreateShader(kind);
        gl_.glShaderSource(shader, 1, &source, nullptr);
        gl_.glCompileShader(shader);
        GLint ok = 0;
        gl_.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok == 0) {
            std::array<char, 512> log{};
            gl_.glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
            report(std::string("shader: ") + log.data());
            gl_.glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    bool make_program() {
        const GLuint vs = compile(GL_VERTEX_SHADER, vertex_shader);
        const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_shader);
        if (vs == 0 || fs == 0) return false;
        program_ = gl_.glCreateProgram();
        gl_.glAttachShader(program_, vs);
        gl_.glAttachShader(program_, fs);
        // Attribute numbers take effect at the next link, so these calls must come before
        // glLinkProgram.
        gl_.glBindAttribLocation(program_, attribute_position, "a_position");
        gl_.glBindAttribLocation(program_, attribute_uv, "a_uv");
        gl_.glBindAttribLocation(program_, attribute_colour, "a_colour");
        gl_.glLinkProgram(program_);
        // The shaders are attached, so GL only marks them and frees them together with the
        // program.
        gl_.glDeleteShader(vs);
        gl_.glDeleteShader(fs);
        GLint ok = 0;
        gl_.glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (ok == 0) {
            report("the shaders do not link");
            return false;
        }
        // The program stays in use from here on. The glUniform calls throughout the class act on
        // the program in use and depend on this.
        gl_.glUseProgram(program_);
        // Samplers hold texture unit numbers: indices come from unit 0 and the palette from unit
        // 1, except while a bitmap is drawn.
        gl_.glUniform1i(gl_.glGetUniformLocation(program_, "u_index"), 0);
        palette_uniform_ = gl_.glGetUniformLocation(program_, "u_palette");
        gl_.glUniform1i(palette_uniform_, 1);
        textured_uniform_ = gl_.glGetUniformLocation(program_, "u_textured");
        key_on_uniform_ = gl_.glGetUniformLocation(program_, "u_key_on");
        key_uniform_ = gl_.glGetUniformLocation(program_, "u_key");
        return true;
    }

    bool make_targets() {
        std::array<GLuint, 4> ids{};
        gl_.glGenTextures(4, ids.data());
        palette_texture_ = ids[0];
        bitmap_palette_texture_ = ids[1];
        bitmap_texture_ = ids[2];
        colour_texture_ = ids[3];
        // Both palettes start with every entry 0, alpha included, so textured polygons leave the
        // frame unchanged until set_palette has been called.
        const std::array<uint32_t, 256> black{};
        // Each palette stays bound to its own unit; drawing chooses between them by changing the
        // sampler instead of binding again.
        for (const auto& [unit, id] : {std::pair{GL_TEXTURE1, palette_texture_}, {GL_TEXTURE2, bitmap_palette_texture_}}) {
            gl_.glActiveTexture(unit);
            gl_.glBindTexture(GL_TEXTURE_2D, id);
            set_sampling(GL_CLAMP_TO_EDGE);
            gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, black.data());
        }
        gl_.glActiveTexture(GL_TEXTURE0);
        // Only the sampling is set here; draw_bitmap_scaled allocates the storage once it knows a
        // picture's size.
        gl_.glBindTexture(GL_TEXTURE_2D, bitmap_texture_);
        set_sampling(GL_CLAMP_TO_EDGE);
        gl_.glBindTexture(GL_TEXTURE_2D, colour_texture_);
        set_sampling(GL_CLAMP_TO_EDGE);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, render_screen_width, render_screen_height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        gl_.glGenRenderbuffers(1, &depth_buffer_);
        gl_.glBindRenderbuffer(GL_RENDERBUFFER, depth_buffer_);
        // The depth buffer has the same size as the colour texture, as both belong to one
        // framebuffer.
        gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, render_screen_width, render_screen_height);
        gl_.glGenFramebuffers(1, &framebuffer_);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_texture_, 0);
        gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_buffer_);
        if (gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            report("no framebuffer for the frame");
            return false;
        }
        // The colour texture was bound last. It must not stay on unit 0, where the shader could
        // sample the very texture being drawn to.
        gl_.glBindTexture(GL_TEXTURE_2D, 0);
        gl_.glViewport(0, 0, render_screen_width, render_screen_height);
        // Polygons show whichever way round their vertices run.
        gl_.glDisable(GL_CULL_FACE);
        gl_.glDisable(GL_DITHER);
        gl_.glEnable(GL_BLEND);
        // Blending is on in every mode; solid geometry is solid because its alpha is 255.
        gl_.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // At equal depth the later polygon wins. It also lets geometry at the farthest depth, 1,
        // pass against a cleared buffer.
        gl_.glDepthFunc(GL_LEQUAL);
        gl_.glEnable(GL_PROGRAM_POINT_SIZE);
        // The arrays stay enabled for good; submit only sets new pointers.
        gl_.glEnableVertexAttribArray(attribute_position);
        gl_.glEnableVertexAttribArray(attribute_uv);
        gl_.glEnableVertexAttribArray(attribute_colour);
        // Key and mode may have been set before the device was opened, so the stored values are
        // handed to GL now.
        apply_blend();
        apply_key();
        clear_frame();
        bound_ = 0;
        return true;
    }

    // Works on the texture bound to the active unit. Nearest sampling is essential: texels are
    // palette indices, and a mix of 10 and 20 would give 15, an unrelated colour. It also frees
    // the textures from needing mipmaps.
    void set_sampling(GLint wrap) {
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }

    void upload(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, bool create) {
        gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Lets GL step over the padding: with a width of 60 and a pitch of 64, four bytes are
        // skipped after each row.
        gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch);
        if (create)
            gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, pixels);
        else
            gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, pixels);
        // This setting belongs to the context. Left in place, it would make the palette and bitmap
        // uploads, which are packed, read from the wrong addresses.
        gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }

    // The first drawing after a shown frame starts the next one.
    void begin_frame() {
        // Clearing waits until something is drawn, so that a shown frame can still be read or
        // repainted in the meantime.
        if (!clear_due_) return;
        clear_due_ = false;
        flush_batch();
        clear_frame();
    }

    void clear_frame() {
        // glClear obeys the depth mask; with blend mode 0 or 2 in force the old depths would
        // otherwise survive. apply_blend then sets the mask for the mode again.
        gl_.glDepthMask(GL_TRUE);
        gl_.glClearColor(0, 0, 0, 1);
        gl_.glClearDepth(1.0);
        gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        apply_blend();
    }

    void apply_blend() {
        // 0: pictures over the frame; 1: solid geometry; 2: translucent
        // geometry, tested against the depth but not hiding what lies behind.
        if (blend_ == 0) {
            // With the depth test off GL writes no depth either; the mask is set as well so that
            // the state is explicit.
            gl_.glDisable(GL_DEPTH_TEST);
            gl_.glDepthMask(GL_FALSE);
        } else {
            gl_.glEnable(GL_DEPTH_TEST);
            gl_.glDepthMask(blend_ == 2 ? GL_FALSE : GL_TRUE);
        }
    }

    void apply_key() {
        gl_.glUniform1f(key_on_uniform_, key_on_ ? 1.0f : 0.0f);
        // The key's alpha byte is dropped: 0x00FF8000 becomes red 1, green 128/255 and blue 0.
        gl_.glUniform3f(key_uniform_, static_cast<float>((key_ >> 16) & 255) / 255.0f,
                        static_cast<float>((key_ >> 8) & 255) / 255.0f, static_cast<float>(key_ & 255) / 255.0f);
    }

    // Screen pixels to clip space with w = z, so that texture coordinates and
    // colours follow the perspective; depth 1 - rhw, nearest at rhw 1.
    static gl_vertex convert(const render_vertex& r) {
        gl_vertex g;
        // A vertex with a bad position or depth becomes the top left corner at the farthest depth,
        // so that no infinity or NaN reaches GL.
        const bool usable = std::isfinite(r.rhw) && r.rhw > 0.0f && std::isfinite(r.x) && std::isfinite(r.y);
        // Only rhw gives the depth; the vertex's z is not read. With rhw 0.5, w is 2 and the depth
        // 0.5.
        const float w = usable ? 1.0f / r.rhw : 1.0f;
        const float depth = usable ? std::clamp(1.0f - r.rhw, 0.0f, 1.0f) : 1.0f;
        const float x = usable ? r.x : 0.0f, y = usable ? r.y : 0.0f;
        // Multiplied by w because GL divides by it again: x = 480 with w = 2 gives (1.5 - 1) * 2 =
        // 1, which ends up at 0.5, three quarters across the screen.
        g.x = (x * 2.0f / render_screen_width - 1.0f) * w;
        g.y = (1.0f - y * 2.0f / render_screen_height) * w;
        g.z = (depth * 2.0f - 1.0f) * w;
        g.w = w;
        g.u = std::isfinite(r.u) ? r.u : 0.0f;
        g.v = std::isfinite(r.v) ? r.v : 0.0f;
        // ARGB is taken apart into RGBA bytes: 0x80FF4020 becomes 255, 64, 32, 128.
        g.rgba = {static_cast<uint8_t>(r.colour >> 16), static_cast<uint8_t>(r.colour >> 8),
                  static_cast<uint8_t>(r.colour), static_cast<uint8_t>(r.colour >> 24)};
        return g;
    }

    void flush_batch() {
        // Without a context the gathered vertices cannot be drawn and are dropped.
        if (batch_.empty() || !ready()) {
            batch_.clear();
            return;
        }
        gl_texture* t = find(selected_);
        // Binds only when unit 0 may hold something else; bound_ is 0 after other code has used
        // the unit.
        if (t != nullptr && bound_ != selected_) {
            gl_.glActiveTexture(GL_TEXTURE0);
            gl_.glBindTexture(GL_TEXTURE_2D, t->id);
            bound_ = selected_;
        }
        // Points and lines take their vertex colour even while a texture is selected. Set for
        // every batch, because a bitmap leaves the value at 1.
        gl_.glUniform1f(textured_uniform_, t != nullptr && batch_kind_ == GL_TRIANGLES ? 1.0f : 0.0f);
        submit(batch_.data(), static_cast<int32_t>(batch_.size()), batch_kind_);
        batch_.clear();
    }

    // The pointers lead into the caller's memory, which GL reads during glDrawArrays, so the
    // vertices may be discarded as soon as this returns.
    void submit(const gl_vertex* vertices, int32_t count, GLenum kind) {
        const auto* base = reinterpret_cast<const uint8_t*>(vertices);
        gl_.glVertexAttribPointer(attribute_position, 4, GL_FLOAT, GL_FALSE, sizeof(gl_vertex), base);
        gl_.glVertexAttribPointer(attribute_uv, 2, GL_FLOAT, GL_FALSE, sizeof(gl_vertex), base + offsetof(gl_vertex, u));
        // GL_TRUE scales the bytes from 0..255 to 0..1 for the shader.
        gl_.glVertexAttribPointer(attribute_colour, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(gl_vertex),
                                  base + offsetof(gl_vertex, rgba));
        gl_.glDrawArrays(kind, 0, count);
    }

    gl_api gl_;
    std::unique_ptr<sdl_subsystem> video_;
    // Either the program's window, which is only borrowed, or the same window as own_window_, the
    // one that close_device destroys.
    SDL_Window* window_ = nullptr;
    SDL_Window* own_window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string device_ = "OpenGL";
    GLuint program_ = 0;
    GLint palette_uniform_ = -1, textured_uniform_ = -1, key_on_uniform_ = -1, key_uniform_ = -1;
    GLuint palette_texture_ = 0, bitmap_palette_texture_ = 0, bitmap_texture_ = 0, colour_texture_ = 0;
    GLuint depth_buffer_ = 0, framebuffer_ = 0;
    int32_t bitmap_width_ = 0, bitmap_height_ = 0;
    // Handle n is at index n - 1; released slots stay as gaps, so the other handles keep their
    // places.
    std::vector<gl_texture> textures_;
    // The texture the caller has chosen; bound_ is the one known to be on unit 0, with 0 for
    // unknown. The two differ until a batch needs the texture.
    uint32_t selected_ = 0;
    uint32_t bound_ = 0;
    bool key_on_ = false;
    uint32_t key_ = 0;
    int32_t blend_ = 1;
    bool error_reported_ = false;
    // Set once a frame has been shown, and taken back by the first drawing after it.
    bool clear_due_ = false;
    std::vector<gl_vertex> batch_;
    GLenum batch_kind_ = GL_TRIANGLES;
    std::vector<uint8_t> staging_;
};

}  // namespace

bool gl_render_available() {
    // Probed once, at the first call; the answer then holds for the whole process.
    static const bool available = [] {
        // The dummy driver shows nothing and never has GL: nothing to say.
        sdl_subsystem video;
        // Declared before the probe and so released after it, which keeps video running throughout
        // the test.
        if (!video.start()) return false;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr && std::strcmp(driver, "dummy") == 0) return false;
        std::string reasons;
        g_probe_reasons = &reasons;
        gl_library probe;
        // A full opening, shaders and framebuffer included, so a driver that gives a context but
        // cannot run the back end counts as unavailable.
        const bool ok = probe.open_device() != 0;
        probe.close_device();
        // Must be reset before the report below, which would otherwise be added to the string, and
        // before the string goes out of scope.
        g_probe_reasons = nullptr;
        if (!ok) report("no context can be made (" + reasons + "); the software renderer draws");
        return ok;
    }();
    return available;
}

// The device is not open yet; until open_device succeeds, drawing calls do nothing and
// create_texture returns 0.
std::unique_ptr<render_library> make_gl_render_library() { return std::make_unique<gl_library>(); }

}  // namespace host

// In builds with the leak checker: LLVM, which Mesa's llvmpipe compiles its
// shaders with, keeps a few blocks of its own to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libLLVM\n"; }
