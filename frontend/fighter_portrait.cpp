#include "frontend/fighter_portrait.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/token_file.h"
#include "frontend/melee_setup.h"
#include "host/debug_output.h"
#include "platform/pixel_buffer.h"
#include "platform/screen.h"
#include "render/camera_view.h"
#include "render/frame_buffer.h"
#include "render/palette_manager.h"
#include "render/rasterizer.h"
#include "render/render_library.h"
#include "render/vertex_bank.h"

namespace {

// The frame of a portrait picture that the fighter leaves alone, and the
// strip at its foot that holds the name plate.
constexpr int32_t frame_margin = 7;
constexpr int32_t frame_foot = 24;
// The fighter turned a little from the viewer, in 256ths of a turn.
constexpr int32_t portrait_heading = 204;
// Pose steps for the joints to reach the guard from the loaded pose.
constexpr int32_t guard_steps = 24;

struct drawn_fighter {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // the game palette's entries, 0 where nothing was drawn
    std::array<uint8_t, 768> palette{};  // the game palette, 6-bit
};

using portrait_key = std::tuple<int32_t, int32_t, int32_t>;
std::map<portrait_key, std::shared_ptr<const drawn_fighter>>& cache() {
    static std::map<portrait_key, std::shared_ptr<const drawn_fighter>> drawn;
    return drawn;
}

std::unique_ptr<fighter> load_fighter(const std::string& file) {
    std::string path = file;
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('\\', dot) == std::string::npos) path.resize(dot);
    token_file act(-1);
    act.open((path + ".act").c_str());
    char word[token_file::line_size]{};
    for (int i = 0; i < 4; ++i) act.next_token(word);
    auto f = std::make_unique<fighter>(0.0f, 0.0f, 0.0f, nullptr, 0, -1);
    f->reset_state();
    f->load_body(act, path.c_str(), "", 0);
    f->load_weapon_models();
    f->read_stats((path + ".sta").c_str());
    f->load(0, 0);
    act.close();
    f->mirror_arm_pose(1);
    return f;
}

// The fighter in its guard, as it stands before a fight: its servos at
// their centres, the pose run until the joints have settled there.
void take_guard(fighter& f) {
    // Standing on a floor at 0: the legs reach down to it.
    f.floor_height_ = 0.0f;
    f.position_.y = f.stand_height;
    f.reset_servos();
    for (int32_t step = 0; step < guard_steps; ++step) f.update_pose();
}

// Everything the drawing borrows, put back when it ends however it ends.
class borrowed_renderer {
public:
    borrowed_renderer(int32_t w, int32_t h) {
        saved_buffer_ = std::move(g_screen.pixel_buffer);
        auto made = std::make_unique<memory_bitmap>(w, h, 1);
        frame_ = made.get();
        g_screen.pixel_buffer = std::move(made);
        saved_view_ = {view_left, view_right, view_top, view_bottom, view_centre_x, view_centre_y};
        saved_scale_ = game_config_object.view_scale;
        saved_pixels_ = frame_buffer_object.pixels;
        saved_depth_ = {frame_buffer_object.depth_width, frame_buffer_object.depth_height};
        saved_camera_ = render_camera;
        saved_palette_ = std::make_unique<palette_manager>(palette_manager_object);
        // The portrait is a picture of the page: drawn by the software
        // rasterizer into its own frame even when the 3D library shows the page.
        saved_3d_ = render_3d_on;
        render_3d_on = 0;
        view_left = 0;
        view_right = w - 1;
        view_top = 0;
        view_bottom = h - 1;
        view_centre_x = w / 2;
        view_centre_y = h / 2;
        if (vertex_bank_object.screen_capacity == 0) vertex_bank_object.allocate(8192);
        frame_buffer_object.pixels = frame_->pixels;
        frame_buffer_object.set_depth_size(w, h);
        render_camera = &camera_;
    }
    ~borrowed_renderer() {
        render_camera = saved_camera_;
        frame_buffer_object.pixels = saved_pixels_;
        if (saved_depth_[0] > 0 && saved_depth_[1] > 0) frame_buffer_object.set_depth_size(saved_depth_[0], saved_depth_[1]);
        g_screen.pixel_buffer = std::move(saved_buffer_);
        view_left = saved_view_[0];
        view_right = saved_view_[1];
        view_top = saved_view_[2];
        view_bottom = saved_view_[3];
        view_centre_x = saved_view_[4];
        view_centre_y = saved_view_[5];
        game_config_object.view_scale = saved_scale_;
        palette_manager_object = *saved_palette_;
        set_blend_tables(palette_manager_object.shade_table[0].data(), palette_manager_object.highlight_table[0].data());
        render_3d_on = saved_3d_;
        init_rasterizer();
    }
    borrowed_renderer(const borrowed_renderer&) = delete;
    borrowed_renderer& operator=(const borrowed_renderer&) = delete;

    memory_bitmap* frame_ = nullptr;
    camera_view camera_{};

private:
    std::unique_ptr<pixel_buffer> saved_buffer_;
    std::array<int32_t, 6> saved_view_{};
    float saved_scale_ = 1.0f;
    uint8_t* saved_pixels_ = nullptr;
    std::array<int32_t, 2> saved_depth_{};
    camera_view* saved_camera_ = nullptr;
    std::unique_ptr<palette_manager> saved_palette_;
    int32_t saved_3d_ = 0;
};

// The fighter in a w x h frame: the whole body, as large as fits.
std::shared_ptr<const drawn_fighter> draw_fighter(int32_t character, int32_t w, int32_t h) {
    std::array<uint8_t, 768> game_palette{};
    {
        data_file_ref palette_file;
        palette_file.open("misc\\pal172.col", 0);
        if (palette_file.read(game_palette.data(), game_palette.size()) != game_palette.size()) return nullptr;
    }
    std::unique_ptr<fighter> body = portrait_fighter(character);
    if (body == nullptr) return nullptr;
    borrowed_renderer r(w, h);
    palette_manager_object.base.entries = game_palette;
    palette_manager_object.build_shade_tables();
    set_blend_tables(palette_manager_object.shade_table[0].data(), palette_manager_object.highlight_table[0].data());
    raster_depth_tested = 1;
    set_raster_light_level(1.0f);
    body->angles = {portrait_heading, 0, 0};
    body->update_state();
    // Two passes: the first finds how tall the body stands on the screen,
    // the second frames it.
    float scale = 0.25f;
    float look_y = 90.0f;
    auto drawn = std::make_shared<drawn_fighter>();
    for (int pass = 0; pass < 2; ++pass) {
        game_config_object.view_scale = scale;
        r.camera_.rotation.set(0, 0, 0);
        r.camera_.position = {0.0f, look_y, 600.0f};
        init_rasterizer();
        std::fill(r.frame_->pixels, r.frame_->pixels + static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        frame_buffer_object.next_frame_depth();
        begin_raster_frame();
        vertex_bank_object.reset();
        body->pose_limbs();
        body->update_limb_transforms();
        body->prepare_limbs(r.camera_);
        body->draw_limbs();
        int32_t top = h, bottom = -1;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (r.frame_->pixels[static_cast<size_t>(y) * static_cast<size_t>(r.frame_->pitch) + static_cast<size_t>(x)] != 0) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (bottom < top) return nullptr;
        if (pass == 0) {
            // Pixels to world units at this scale, around the look point.
            const float drawn_height = static_cast<float>(bottom - top + 1);
            const float wanted = static_cast<float>(h) * 0.94f;
            const float middle = (static_cast<float>(top + bottom) * 0.5f - static_cast<float>(h) * 0.5f);
            const float units_per_pixel = 600.0f / (200.0f * scale);
            look_y -= middle * units_per_pixel;
            scale *= wanted / drawn_height;
        }
    }
    drawn->width = w;
    drawn->height = h;
    drawn->palette = game_palette;
    drawn->pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(r.frame_->pixels + static_cast<size_t>(y) * static_cast<size_t>(r.frame_->pitch), w,
                    drawn->pixels.begin() + static_cast<ptrdiff_t>(y) * w);
    return drawn;
}

std::shared_ptr<const drawn_fighter> fighter_of(int32_t character, int32_t w, int32_t h) {
    const portrait_key key{character, w, h};
    auto& drawn = cache();
    if (auto it = drawn.find(key); it != drawn.end()) return it->second;
    std::shared_ptr<const drawn_fighter> made;
    try {
        made = draw_fighter(character, w, h);
    } catch (const std::exception& error) {
        // A fighter that cannot be loaded leaves its frame as it is.
        host::debug_output((std::string("!!!: no portrait: ") + error.what() + "\n").c_str());
    }
    drawn.emplace(key, made);
    return made;
}

}  // namespace

void draw_fighter_portrait(int32_t character, bitmap_imp& picture) {
    const int32_t w = picture.width() - 2 * frame_margin;
    const int32_t h = picture.height() - frame_margin - frame_foot;
    if (w <= 0 || h <= 0 || picture.pixels == nullptr || picture.bit_count() != 8) return;
    const std::shared_ptr<const drawn_fighter> drawn = fighter_of(character, w, h);
    if (drawn == nullptr) return;
    // The colours of the game's palette in those of the page now showing.
    std::array<uint8_t, 256> to_page{};
    const rgb_palette& page = palette_manager_object.base;
    for (int32_t i = 1; i < 256; ++i)
        to_page[static_cast<size_t>(i)] = static_cast<uint8_t>(
            page.nearest_color(drawn->palette[static_cast<size_t>(3 * i)], drawn->palette[static_cast<size_t>(3 * i + 1)],
                               drawn->palette[static_cast<size_t>(3 * i + 2)], true));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t c = drawn->pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            if (c == 0) continue;
            picture.pixels[static_cast<size_t>(y + frame_margin) * static_cast<size_t>(picture.stride) +
                           static_cast<size_t>(x + frame_margin)] = to_page[c];
        }
}

void draw_fighter_portrait(int32_t character, std::array<bitmap_imp, 4>& pictures) {
    for (bitmap_imp& p : pictures) draw_fighter_portrait(character, p);
}

void forget_fighter_portraits() { cache().clear(); }

std::unique_ptr<fighter> portrait_fighter(int32_t character) {
    const char* file = melee_list_text(g_melee_name_lists.character_files, character);
    if (character <= 0 || file[0] == '\0') return nullptr;
    std::unique_ptr<fighter> f = load_fighter(file);
    take_guard(*f);
    return f;
}
