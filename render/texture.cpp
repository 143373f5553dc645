/*
 * Reads picture files into textures of four levels, full size down to an eighth of each side, and
 * gives tmaps pointers into them. The centre is tmap::load: it looks in texture_cache by name,
 * otherwise reads the picture and hands it to the cache, then takes frame 0, halves a newly read
 * picture when wanted and creates the render texture, in that order. Tmaps hold raw pointers into
 * a texture's blocks, so replacing blocks must be followed by take_frame. Created tmaps go on the
 * tmap lists, through which animate_textures steps them and free_all_textures detaches them before
 * freeing the cached textures.
 */
#include "render/texture.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/mono_screen.h"
#include "base/name_compare.h"
#include "base/token_file.h"
#include "host/process.h"
#include "platform/screen.h"
#include "render/animbmp.h"
#include "render/bitmap.h"
#include "render/bitmap_file.h"
#include "render/iff.h"
#include "render/palette_manager.h"
#include "render/render_library.h"
#include "render/shadow.h"
#include "render/targa.h"
#include "render/txm_file.h"

// Owns the textures that tmap::load reads, found again by name without regard to case. A texture
// made by create_empty_tmap stays out of it and belongs to its tmap.
static_array<texture*> texture_cache(texture_cache_capacity);
static_array<tmap*> tmap_list(tmap_list_capacity);
// The tmaps of tmap_list whose texture had a non-zero animation_kind when they were added;
// animate_textures and set_texture_scroll walk this list.
static_array<tmap*> animated_tmap_list(animated_tmap_list_capacity);

namespace {

// The cache owns its textures: what is still loaded at exit goes with it
// (destroyed before the lists above, which it walks).
struct texture_cache_release {
    ~texture_cache_release() { free_all_textures(); }
} release_at_exit;

}  // namespace

namespace {

constexpr const char* k_reader = "texture";
// 18 steps of play a second.
constexpr int32_t k_ticks_per_second = 18;
// The record's own bytes, counted into every texture's size in the log.
constexpr int32_t k_record_bytes = 748;
constexpr size_t k_page_bytes = 4096;

// Borrowed from the caller of set_texture_log and not freed here; while it is null,
// log_new_texture writes nothing and the total stands still.
token_file* texture_log = nullptr;
int64_t texture_log_total = 0;

// The lower bound of 1 keeps a small side from vanishing: 4 at level 3 would be 4 >> 3 = 0, and
// counts as 1.
int32_t halved(int32_t size, int32_t level) { return std::max(size >> level, 1); }

size_t level_texels(int32_t width, int32_t height, int32_t level) {
    return static_cast<size_t>(halved(width, level)) * static_cast<size_t>(halved(height, level));
}

// v & (v - 1) clears the lowest set bit, so it is 0 for a power of two: 64 & 63 = 0, but 96 & 95 =
// 64. At least 8 means level 3, an eighth of the side, still has a whole texel.
bool is_texture_side(int32_t v) { return v >= 8 && (v & (v - 1)) == 0; }

void check_size(int32_t width, int32_t height, const std::string& name) {
    if (!is_texture_side(width) || !is_texture_side(height))
        throw picture_error(k_reader, "size not a power of two of at least 8", name.c_str());
}

// Refused here because allocate_frames would clamp the count without a word, leaving the texture
// with a different number of frames from its file.
void check_frames(int32_t frames, const std::string& name) {
    if (frames < 1 || frames > texture::max_frames) throw picture_error(k_reader, "frame count outside 1..32", name.c_str());
}

// The name up to its extension (the last dot after the last folder).
std::string without_extension(const std::string& name) {
    // A dot in a folder name must not count: "art.1\wall" has its last dot before the last slash
    // and comes back whole, while "art\wall.txm" gives "art\wall".
    const size_t slash = name.find_last_of("\\/");
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

bool exists(const std::string& name) { return data_file_exists(name.c_str()) != 0; }

texture* find_cached(const std::string& name) {
    for (texture* t : texture_cache)
        if (t != nullptr && equal_no_case(t->name.data(), name)) return t;
    return nullptr;
}

// Searches from the end, closes the gap by moving later entries down one place, and stops after
// one match. The order of the rest is kept, but their indices drop by one.
void remove_from(static_array<tmap*>& list, const tmap* map) {
    for (int32_t i = list.count() - 1; i >= 0; --i) {
        if (list[i] != map) continue;
        for (int32_t j = i + 1; j < list.count(); ++j) list[j - 1] = list[j];
        list.remove_last();
        return;
    }
}

// The callers test tmap_list.full() before they load anything, so a full list is met before a
// texture has been read. The texture must already be set here, since its animation_kind decides on
// the second list.
void add_to_lists(tmap* map) {
    tmap_list.add(map);
    // A full animated list leaves the tmap showing its first frame.
    if (map->texture != nullptr && map->texture->animation_kind != 0) animated_tmap_list.add(map);
}

// Frees without looking at reference_count, so no tmap that is still in use may point at the
// texture. The render handle goes first, while the record that holds it still exists.
void free_texture(texture* t) {
    if (t == nullptr) return;
    if (t->render_handle != 0) release_render_texture(t->render_handle);
    t->render_handle = 0;
    delete t;
}

// Level k+1 from level k of 8-bit texels: the texel at (2x, 2y) at full
// brightness.
void point_sample(const uint8_t* from, int32_t from_width, uint8_t* to, int32_t to_width, int32_t to_height,
                  const std::array<uint8_t, 256>& full) {
    for (int32_t y = 0; y < to_height; ++y)
        for (int32_t x = 0; x < to_width; ++x)
            to[static_cast<size_t>(y) * static_cast<size_t>(to_width) + static_cast<size_t>(x)] =
                full[from[static_cast<size_t>(2 * y) * static_cast<size_t>(from_width) + static_cast<size_t>(2 * x)]];
}

// The same for 16-bit texels, taken as they are.
void point_sample16(const uint8_t* from, int32_t from_width, uint8_t* to, int32_t to_width, int32_t to_height) {
    for (int32_t y = 0; y < to_height; ++y)
        for (int32_t x = 0; x < to_width; ++x)
            std::memcpy(to + 2 * (static_cast<size_t>(y) * static_cast<size_t>(to_width) + static_cast<size_t>(x)),
                        from + 2 * (static_cast<size_t>(2 * y) * static_cast<size_t>(from_width) + static_cast<size_t>(2 * x)),
                        2);
}

// Builds each level from the one above by averaging 2x2 blocks of palette indices, so level 0 of
// frame f must be filled first. An 8x8 picture goes to 4x4, 2x2 and 1x1. Sides of at least 8 keep
// the source of the last step at least 2 wide and 2 high, so the right and lower neighbours exist.
void average_levels(texture& t, int32_t f) {
    const palette_manager& pm = palette_manager_object;
    for (int32_t k = 0; k < 3; ++k) {
        const uint8_t* from = t.levels[static_cast<size_t>(k)][static_cast<size_t>(f)];
        uint8_t* to = t.levels[static_cast<size_t>(k + 1)][static_cast<size_t>(f)];
        const int32_t fw = t.level_width(k), tw = t.level_width(k + 1), th = t.level_height(k + 1);
        for (int32_t y = 0; y < th; ++y)
            for (int32_t x = 0; x < tw; ++x) {
                const uint8_t* a = from + static_cast<size_t>(2 * y) * static_cast<size_t>(fw) + static_cast<size_t>(2 * x);
                // One source row further down; a[0], a[1], b[0] and b[1] are the four texels of
                // the block.
                const uint8_t* b = a + fw;
                to[static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)] =
                    static_cast<uint8_t>(pm.average_colour(a[0], a[1], b[0], b[1], true));
            }
    }
}

// The cheap counterpart of average_levels: it keeps one texel in four and maps it through row 31
// of the shade table at every step, so level 3 has been through that row three times.
void sample_levels(texture& t, int32_t f) {
    const std::array<uint8_t, 256>& full = palette_manager_object.shade_table[31];
    for (int32_t k = 0; k < 3; ++k)
        point_sample(t.levels[static_cast<size_t>(k)][static_cast<size_t>(f)], t.level_width(k),
                     t.levels[static_cast<size_t>(k + 1)][static_cast<size_t>(f)], t.level_width(k + 1),
                     t.level_height(k + 1), full);
}

// The reduced levels of a .bmp or .iff from name.bm2 to name.bm4, each of
// exactly its level's size; empty when any is missing or of another size.
std::vector<std::vector<uint8_t>> read_level_files(const std::string& base, int32_t width, int32_t height) {
    std::vector<std::vector<uint8_t>> out;
    // A missing .bm2 is taken as "no level files" without a message. Once it exists, a wrong size
    // in any of the three is reported and drops them all.
    if (!exists(base + ".bm2")) return out;
    try {
        for (int32_t k = 1; k <= 3; ++k) {
            const std::string level_name = base + ".bm" + std::to_string(k + 1);
            bitmap_imp picture;
            picture.open(level_name.c_str(), nullptr);
            if (picture.width() != (width >> k) || picture.height() != (height >> k) || picture.pixels == nullptr) {
                g_mono.write("!!!: ").write(level_name.c_str()).write(" is not of its level's size\n");
                // Levels already read are thrown away too: read_texture indexes all three whenever
                // the result is not empty, so a partial set must not leave here.
                return {};
            }
            out.emplace_back(picture.pixels, picture.pixels + level_texels(width, height, k));
        }
    } catch (const file_error&) {
        // Levels that cannot be read are computed instead.
        return {};
    }
    return out;
}

// The reduced variants of an animated bitmap, or empty when any of them
// fails or does not match the full-size frames.
std::vector<std::unique_ptr<animbmp>> open_reduced_animations(const std::string& name, const animbmp& full) {
    // All three or none, for the same reason as the level files: read_texture takes frame f from
    // each of them, so the frame counts must agree as well as the sizes.
    std::vector<std::unique_ptr<animbmp>> out;
    try {
        for (int32_t m = 1; m <= 3; ++m) {
            auto level = std::make_unique<animbmp>(name.c_str(), -1, m);
            if (level->width() != (full.width() >> m) || level->height() != (full.height() >> m) ||
                level->frame_count != full.frame_count)
                return {};
            out.push_back(std::move(level));
        }
    } catch (const file_error&) {
        return {};
    }
    return out;
}

// Writes out the levels of an antialiased texture beside its source. The texels must still be
// 8-bit indices, so read_texture calls this before widening. Files that exist are left as they
// are, which also keeps the source .bmp from being overwritten.
void write_level_files(const texture& t) {
    const std::string base = without_extension(t.name.data());
    const rgb_palette& palette = palette_manager_object.base;
    for (int32_t f = 0; f < t.frame_count; ++f) {
        std::string frame_base = base;
        // With several frames the frame number joins the name: "flag.ban" with two frames gives
        // flag00.bmp, flag00.bm2 to flag00.bm4, then flag01.bmp and so on. A single frame keeps
        // the plain name.
        if (t.frame_count > 1) {
            char number[16]{};
            std::snprintf(number, sizeof number, "%02d", f);
            frame_base += number;
        }
        for (int32_t k = 0; k < 4; ++k) {
            const std::string name = frame_base + (k == 0 ? std::string(".bmp") : ".bm" + std::to_string(k + 1));
            if (exists(name)) continue;
            // exists() is asked with the data name, but saving needs a full path, hence the root
            // in front and forward slashes.
            std::string path = g_data_root + name;
            std::replace(path.begin(), path.end(), '\\', '/');
            const bitmap_imp picture(t.levels[static_cast<size_t>(k)][static_cast<size_t>(f)], t.level_width(k),
                                     t.level_height(k), t.level_width(k));
            picture.save(path.c_str(), palette);
        }
    }
}

void log_new_texture(const texture& t) {
    if (g_diag_files == 0 || texture_log == nullptr) return;
    // An 8x8 block takes 64 + 16 + 4 + 1 = 85 texels over the four levels. A 64x64 picture of one
    // frame and one byte per texel gives 85 * 8 * 8 + 748 = 6188. The size is taken before
    // tmap::load may halve the texture, and the total is not lowered when textures are freed.
    const int64_t size = int64_t{85} * (t.width / 8) * (t.height / 8) * t.frame_count * t.texel_size + k_record_bytes;
    texture_log_total += size;
    char line[160]{};
    std::snprintf(line, sizeof line, "new texture.  size: %lld  total size: %lld name: %s", static_cast<long long>(size),
                  static_cast<long long>(texture_log_total), t.name.data());
    texture_log->write_line(line);
}

// The 8-bit picture widened to 16-bit texels through the palette manager's
// 16-bit colours, every level into its own place.
std::unique_ptr<texture> widened(const texture& t) {
    auto wide = std::make_unique<texture>();
    wide->name = t.name;
    // Allocating first sets the sizes and places the levels at two bytes per texel; the source
    // keeps its own blocks, so the two never overlap.
    wide->allocate_frames(t.frame_count, t.width, t.height, 2);
    const std::array<uint16_t, 256>& colour16 = palette_manager_object.colour16;
    for (int32_t f = 0; f < t.frame_count; ++f)
        for (int32_t k = 0; k < 4; ++k) {
            const uint8_t* from = t.levels[static_cast<size_t>(k)][static_cast<size_t>(f)];
            uint8_t* to = wide->levels[static_cast<size_t>(k)][static_cast<size_t>(f)];
            const size_t n = t.level_size(k);
            for (size_t i = 0; i < n; ++i) std::memcpy(to + 2 * i, &colour16[from[i]], 2);
        }
    // The new record starts from defaults, so whatever was found out from the 8-bit texels or the
    // file has to be carried over by hand. The representative colour in particular cannot be
    // computed again from 16-bit texels. A new field of this kind needs a line here.
    wide->transparent = t.transparent;
    wide->has_levels = t.has_levels;
    wide->animation_kind = t.animation_kind;
    wide->rate = t.rate;
    wide->frame_step = t.frame_step;
    wide->representative_colour = t.representative_colour;
    return wide;
}

// A true-colour Targa as a 16-bit texture of one frame.
std::unique_ptr<texture> read_targa_texture(const std::string& name, const std::string& targa_name) {
    targa_image image;
    image.read(targa_name.c_str());
    check_size(image.width(), image.height(), targa_name);
    auto t = std::make_unique<texture>();
    std::snprintf(t->name.data(), t->name.size(), "%s", name.c_str());
    t->allocate_frames(1, image.width(), image.height(), 2);
    // The conversion goes through a vector of uint16_t because the texture's blocks are plain
    // bytes.
    std::vector<uint16_t> rgb(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
    image.to_rgb555(rgb.data());
    std::memcpy(t->levels[0][0], rgb.data(), rgb.size() * 2);
    // Each pass reads the level the previous one wrote, so k must rise.
    for (int32_t k = 0; k < 3; ++k)
        point_sample16(t->levels[static_cast<size_t>(k)][0], t->level_width(k), t->levels[static_cast<size_t>(k + 1)][0],
                       t->level_width(k + 1), t->level_height(k + 1));
    t->has_levels = 1;
    t->reference_count = 1;
    return t;
}

// Reads the picture behind `name` in the order .ban, .txm, .bmp, .iff, with
// its reduced levels, as 8-bit texels (then widened in 16-bit colour).
std::unique_ptr<texture> read_texture(const std::string& name, int32_t texel_size) {
    auto t = std::make_unique<texture>();
    std::snprintf(t->name.data(), t->name.size(), "%s", name.c_str());
    const std::string base = without_extension(name);
    const std::string ban_name = base + ".ban";
    const std::string txm_name = base + ".txm";

    std::unique_ptr<animbmp> animation;
    std::vector<std::unique_ptr<animbmp>> reduced_animations;
    bitmap_imp bmp;
    iff_image iff;
    txm_file txm;
    enum class source { ban, txm, bmp, iff } from = source::txm;
    texture_description d;
    if (exists(ban_name)) {
        from = source::ban;
        animation = std::make_unique<animbmp>(ban_name.c_str(), -1, 0);
        d.width = animation->width();
        d.height = animation->height();
        d.frame_count = animation->frame_count;
        // Kind 4 is the timed animation of tmap::animate, which uses the rate and step taken from
        // the file below.
        d.animation_kind = 4;
        check_size(d.width, d.height, ban_name);
        check_frames(d.frame_count, ban_name);
        t->rate = animation->rate;
        t->frame_step = animation->step;
        reduced_animations = open_reduced_animations(ban_name, *animation);
    } else if (!exists(txm_name) && exists(base + ".bmp")) {
        from = source::bmp;
        const std::string bmp_name = base + ".bmp";
        bmp.open(bmp_name.c_str(), nullptr);
        d.width = bmp.width();
        d.height = bmp.height();
        d.frame_count = 1;
        check_size(d.width, d.height, bmp_name);
    } else if (!exists(txm_name) && exists(base + ".iff")) {
        from = source::iff;
        const std::string iff_name = base + ".iff";
        iff.read(iff_name.c_str());
        d.width = iff.width;
        d.height = iff.height;
        d.frame_count = 1;
        check_size(d.width, d.height, iff_name);
    } else {
        // Also reached when none of the four files exists, so a missing picture is met by txm.open
        // under its .txm name.
        if (g_diag_files != 0) list_opened_bitmap(txm_name.c_str());
        txm.open(txm_name.c_str());
        d = txm.description;
    }
    t->transparent = d.transparent;
    t->animation_kind = d.animation_kind;
    t->reference_count = 1;
    t->allocate_frames(d.frame_count, d.width, d.height, 1);

    // Antialiasing wins over every stored level: reduced levels from a .txm are read and then
    // overwritten, and .bm2 to .bm4 files are not even opened.
    const bool antialias = game_config_object.antialias_mips != 0;
    if (antialias) g_mono.write("Texture: ").write(name.c_str()).write(": Anti-aliasing all mip levels\n");
    std::vector<std::vector<uint8_t>> level_files;
    if (!antialias && (from == source::bmp || from == source::iff)) level_files = read_level_files(base, d.width, d.height);

    // Level 0 holds width x height bytes here, one per texel, since the texture was allocated with
    // a texel size of 1 whatever the caller asked for.
    const size_t texels0 = t->level_size(0);
    for (int32_t f = 0; f < t->frame_count; ++f) {
        const auto fi = static_cast<size_t>(f);
        uint8_t* level0 = t->levels[0][fi];
        bool reduced_done = false;
        switch (from) {
        case source::ban:
            std::memcpy(level0, animation->frames[fi].get(), texels0);
            break;
        case source::bmp:
            std::memcpy(level0, bmp.pixels, texels0);
            break;
        case source::iff:
            iff.copy_pixels(level0);
            break;
        case source::txm:
            txm.read_level(level0, 0);
            // Without stored levels in the file, reduced_done stays false and the levels are
            // computed below.
            if (d.levels != 0) {
                for (int32_t k = 1; k < 4; ++k) txm.read_level(t->levels[static_cast<size_t>(k)][fi], k);
                reduced_done = true;
            }
            break;
        }
        // The first source that applies fills levels 1 to 3: averaging, the .txm's own levels, the
        // .bm files, the reduced animations, and at last point sampling of level 0.
        if (antialias) {
            average_levels(*t, f);
        } else if (reduced_done) {
        } else if (!level_files.empty()) {
            for (int32_t k = 1; k < 4; ++k) {
                const std::vector<uint8_t>& level = level_files[static_cast<size_t>(k - 1)];
                std::memcpy(t->levels[static_cast<size_t>(k)][fi], level.data(), level.size());
            }
        } else if (!reduced_animations.empty()) {
            for (int32_t k = 1; k < 4; ++k)
                std::memcpy(t->levels[static_cast<size_t>(k)][fi], reduced_animations[static_cast<size_t>(k - 1)]->frames[fi].get(),
                            t->level_size(k));
        } else {
            sample_levels(*t, f);
        }
    }
    t->compute_representative_colour();
    const uint8_t* frame0 = t->levels[0][0];
    // Replaces the value from the description: the texture counts as transparent when index 0
    // occurs anywhere in level 0 of its first frame. Later frames are not searched.
    t->transparent = std::find(frame0, frame0 + texels0, uint8_t{0}) != frame0 + texels0 ? 1 : 0;
    if (antialias) write_level_files(*t);
    t->has_levels = 1;
    // Must follow everything that reads palette indices. widened returns a complete new texture
    // before the assignment frees the 8-bit one it was made from.
    if (texel_size == 2) t = widened(*t);
    t->reference_count = 1;
    log_new_texture(*t);
    return t;
}

// Any one reason is enough: the low-memory setting, physical memory under the threshold, or 3D
// rendering on while render_3dfx is 0.
bool halving_wanted() {
    return game_config_object.low_memory != 0 || texture_physical_memory() < texture_memory_threshold ||
           (render_3d_on != 0 && render_3dfx == 0);
}

}  // namespace

uint64_t texture_physical_memory() {
    // A configured amount overrides the host's figure; 0 means ask the host.
    if (game_config_object.physical_memory != 0) return game_config_object.physical_memory;
    return host::total_physical_memory();
}

// A new log starts its total from zero; null switches the logging off.
void set_texture_log(token_file* log) {
    texture_log = log;
    texture_log_total = 0;
}

// Level sizes and offsets follow from these fields, so place_levels has to run again for textures
// that already have blocks. The divided sizes are not held at 1: a width of 4 gives width8 = 0,
// though level_size still counts one texel there.
void texture::set_sizes(int32_t new_width, int32_t new_height) {
    width = std::max(new_width, 1);
    height = std::max(new_height, 1);
    width2 = width / 2;
    height2 = height / 2;
    width4 = width / 4;
    height4 = height / 4;
    width8 = width / 8;
    height8 = height / 8;
}

size_t texture::level_size(int32_t level) const { return level_texels(width, height, level); }

size_t texture::block_bytes() const {
    // Sized exactly rather than as 85/64 of level 0, so sizes below 8 still fit.
    size_t texels = 0;
    // A 4x4 picture needs 16 + 4 + 1 + 1 = 22 texels, where 85/64 of 16 would give only 21.
    for (int32_t k = 0; k < 4; ++k) texels += level_size(k);
    return texels * static_cast<size_t>(texel_size) + block_padding;
}

// Lays the four levels one after another in the frame's block, level 0 first. The sizes,
// texel_size and block must be set before the call. A frame without a block gets four null
// pointers.
void texture::place_levels(int32_t f) {
    const auto fi = static_cast<size_t>(f);
    uint8_t* at = blocks[fi].get();
    for (int32_t k = 0; k < 4; ++k) {
        levels[static_cast<size_t>(k)][fi] = at;
        if (at != nullptr) at += level_size(k) * static_cast<size_t>(texel_size);
    }
}

// Drops all earlier blocks, so pointers taken from the old ones are dead afterwards. The new
// blocks are zero-filled, and any texel size other than 2 becomes 1.
void texture::allocate_frames(int32_t count, int32_t new_width, int32_t new_height, int32_t new_texel_size) {
    count = std::clamp(count, 1, max_frames);
    set_sizes(new_width, new_height);
    texel_size = new_texel_size == 2 ? 2 : 1;
    frame_count = count;
    const size_t bytes = block_bytes();
    // Runs over all max_frames so that frames beyond the new count lose their old block and have
    // null levels.
    for (int32_t f = 0; f < max_frames; ++f) {
        const auto fi = static_cast<size_t>(f);
        blocks[fi].reset();
        if (f < count) blocks[fi] = std::make_unique<uint8_t[]>(bytes);
        place_levels(f);
    }
    has_levels = 1;
}

// Picks the most frequent index in level 3 of the first frame, the smallest picture to count.
// Index 0 is left out, equal counts go to the lower index, and a picture of nothing but 0, or one
// of 16-bit texels, gives 1.
void texture::compute_representative_colour() {
    std::array<int32_t, 256> counts{};
    const uint8_t* level3 = levels[3][0];
    if (level3 != nullptr && texel_size == 1) {
        const size_t n = level_size(3);
        for (size_t i = 0; i < n; ++i) ++counts[level3[i]];
    }
    int32_t best = 1;
    for (int32_t c = 2; c < 256; ++c) {
        if (counts[static_cast<size_t>(c)] > counts[static_cast<size_t>(best)]) best = c;
    }
    representative_colour = best;
}

uint32_t texture::create_render_texture() {
    // The handle is made once, from level 0 of the first frame at the present size, so a halving
    // has to come before it. The leading :: selects the free function instead of this method.
    if (render_3d_on != 0 && render_handle == 0) render_handle = ::create_render_texture(levels[0][0], width, height);
    return render_handle;
}

// Finds or reads the texture called name_in and binds this tmap to its first frame. A null name is
// treated as empty. The palette name and level count are accepted but unused. Errors from the
// readers pass through, and at that point the tmap has not yet taken a texture.
void tmap::load(const char* name_in, const char*, int32_t, int32_t colour) {
    const std::string name = name_in != nullptr ? name_in : "";
    if (name.size() >= static_cast<size_t>(texture::name_size))
        throw picture_error(k_reader, "name longer than 60 characters", name.c_str());
    texel_size = colour_mode_16 != 0 ? 2 : 1;
    ::texture* cached = find_cached(name);
    // Inside tmap the member named texture hides the type, hence ::texture.
    std::unique_ptr<::texture> made;
    bool new_texture = false;
    // In 16-bit colour a Targa beside the picture is preferred: "wall.bmp" looks for "wall.tga".
    // The texture keeps the requested name, so the next load of "wall.bmp" finds it in the cache.
    if (cached == nullptr && colour_mode_16 != 0 && name.size() >= 3) {
        const std::string targa_name = name.substr(0, name.size() - 3) + "tga";
        if (exists(targa_name)) made = read_targa_texture(name, targa_name);
    }
    if (cached == nullptr && !made) {
        made = read_texture(name, texel_size);
        // Marks pictures from read_texture only; a Targa or a cached texture is not halved below.
        new_texture = true;
    }
    if (made) {
        // Tested while `made` still owns the texture, so the throw frees it; after release() the
        // cache is the owner.
        if (texture_cache.full()) throw picture_error(k_reader, "too many textures loading", name.c_str());
        cached = made.get();
        texture_cache.add(made.release());
    } else {
        // A texture just read already counts 1 for this tmap; only a cache hit adds to it.
        ++cached->reference_count;
    }
    texture = cached;
    // Taken from the texture instead of the colour mode, because a cached one keeps the texel size
    // it was read with.
    texel_size = cached->texel_size;
    rate = cached->rate;
    frame_step = cached->frame_step;
    take_frame(0);
    // Before the render texture is created, so that one gets the reduced size. Limiting it to a
    // new texture keeps a cached one from shrinking at each load.
    if (new_texture && halving_wanted()) halve();
    cached->create_render_texture();
    // At a rate of 6 a frame lasts 18 / 6 = 3 ticks. A rate above 18 gives 0, and tmap::animate
    // then moves on at every call.
    if (rate > 0) ticks_per_frame = k_ticks_per_second / rate;
    // Kept on the shared texture, where texture_color_variant reads it to tell which colour the
    // source has.
    cached->colour_variant = colour;
}

// Brings any frame number into range and refreshes the pointers of all four levels: with 4 frames,
// 5 becomes 1 and -1 becomes 3. Without a texture nothing changes.
void tmap::take_frame(int32_t f) {
    if (texture == nullptr || texture->frame_count <= 0) return;
    const int32_t count = texture->frame_count;
    f %= count;
    if (f < 0) f += count;
    current_frame = f;
    for (size_t k = 0; k < 4; ++k) level_pixels[k] = texture->levels[k][static_cast<size_t>(f)];
    current_pixels = level_pixels[0];
}

// Coordinates wrap in both directions, so the picture repeats: at width 64, u = -1 reads column
// 63. The result is an index or a 16-bit colour depending on texel_size, and 0 without pixels.
int32_t tmap::texel(int32_t u, int32_t v) const {
    if (texture == nullptr || current_pixels == nullptr) return 0;
    const int32_t w = texture->width;
    const int32_t h = texture->height;
    // A remainder in place of repeated additions: the same texel, in one step.
    u %= w;
    if (u < 0) u += w;
    v %= h;
    if (v < 0) v += h;
    const size_t i = static_cast<size_t>(v) * static_cast<size_t>(w) + static_cast<size_t>(u);
    if (texel_size == 2) return current_pixels[2 * i] | (current_pixels[2 * i + 1] << 8);
    return current_pixels[i];
}

// Stores the number alone, which may be out of range; the pixel pointers still show the old frame
// until take_frame runs, as it does at the end of animate.
void tmap::select_image(int32_t n) { current_frame = n; }

// Treats frames 0 and 1 as one ring and moves their texels in place, so every tmap sharing the
// texture sees the change. It needs a texture with at least two frames, which animate has tested.
// Levels 2 and 3 are left alone.
void tmap::scroll(int32_t amount) {
    ::texture& t = *texture;
    const auto ts = static_cast<size_t>(t.texel_size);
    const int32_t level_count = t.has_levels != 0 ? 2 : 1;
    std::vector<uint8_t> strip;
    for (int32_t k = 0; k < level_count; ++k) {
        // Each run is level_height texels in sequence and there are level_width of them; on a
        // square picture a run is one row. Run r of frame 1 continues run r of frame 0.
        const int32_t runs = t.level_width(k);
        const auto run = static_cast<size_t>(t.level_height(k));
        const auto ki = static_cast<size_t>(k);
        const size_t length = 2 * run;
        // Level 1 moves half as far.
        int64_t shift = (amount >> k) % static_cast<int64_t>(length);
        // C++ remainders keep the sign, so a backward move becomes a forward one: with runs of 64
        // the ring is 128 long and -4 turns into 124. For an amount of 4, level 0 moves 4 and
        // level 1 moves 2.
        if (shift < 0) shift += static_cast<int64_t>(length);
        if (shift == 0) continue;
        strip.resize(length * ts);
        for (int32_t r = 0; r < runs; ++r) {
            uint8_t* a = t.levels[ki][0] + static_cast<size_t>(r) * run * ts;
            uint8_t* b = t.levels[ki][1] + static_cast<size_t>(r) * run * ts;
            std::memcpy(strip.data(), a, run * ts);
            std::memcpy(strip.data() + run * ts, b, run * ts);
            // Forward: every texel moves toward the end, the last ones enter at the start.
            std::rotate(strip.begin(), strip.begin() + static_cast<std::ptrdiff_t>((length - static_cast<size_t>(shift)) * ts),
                        strip.end());
            std::memcpy(a, strip.data(), run * ts);
            std::memcpy(b, strip.data() + run * ts, run * ts);
        }
    }
}

// One tick of play for this tmap. The cases may push current_frame past either end, because
// take_frame at the bottom wraps it.
void tmap::animate() {
    if (texture == nullptr || texture->frame_count <= 1) return;
    switch (texture->animation_kind) {
    case 1:
        // The counter flips between 0 and 1, so the frame advances at every second call.
        animation_counter = animation_counter == 0 ? 1 : 0;
        if (animation_counter == 0) ++current_frame;
        break;
    case 2:
        // Here the counter is the distance still to scroll, set by set_texture_scroll and worked
        // off 4 at a time: 10 goes to 6, then 2, and stays there.
        if (animation_counter >= 4) {
            scroll(4);
            animation_counter -= 4;
        } else if (animation_counter <= -4) {
            scroll(-4);
            animation_counter += 4;
        }
        break;
    case 3:
        ++current_frame;
        break;
    case 4:
        ++animation_counter;
        // A rate of 0 or less holds the picture on its present frame.
        if (rate > 0 && animation_counter >= ticks_per_frame) {
            animation_counter = 0;
            current_frame += frame_step;
        }
        break;
    default:
        break;
    }
    take_frame(current_frame);
}

// Clears one texel in each group of `step`, one place further along each time, which gives a
// slanting pattern: start 0 and step 4 clear texels 0, 5, 10, 15, 16 and so on. It changes level 0
// of the current frame, in the shared texture. A tail shorter than `step` is left as it is.
void tmap::perforate(int32_t start, int32_t step) {
    if (texture == nullptr || current_pixels == nullptr || step <= 0) return;
    const size_t count = static_cast<size_t>(texture->width) * static_cast<size_t>(texture->height);
    const size_t n = count / static_cast<size_t>(step);
    const auto ts = static_cast<size_t>(texel_size);
    // A start beyond the step would reach past the level's end.
    int32_t p = ((start % step) + step) % step;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = k * static_cast<size_t>(step) + static_cast<size_t>(p);
        if (i < count) std::memset(current_pixels + i * ts, 0, ts);
        p = (p + 1) % step;
    }
    texture->transparent = 1;
}

// Drops level 0 and moves the others up, so a 64x64 picture becomes 32x32 and each frame goes from
// 5440 texels to 1360. Only this tmap's pointers are refreshed, so call it before another tmap
// shares the texture, as load does.
void tmap::halve() {
    if (texture == nullptr) return;
    ::texture& t = *texture;
    // Below 16 a side would fall under the least texture side of 8.
    if (t.width < 16 || t.height < 16) return;
    const int32_t w = t.width, h = t.height;
    const auto ts = static_cast<size_t>(t.texel_size);
    ::texture reduced;
    // texel_size and the sizes have to be set before block_bytes and place_levels, which compute
    // from them.
    reduced.texel_size = t.texel_size;
    reduced.set_sizes(w / 2, h / 2);
    const size_t bytes = reduced.block_bytes();
    for (int32_t f = 0; f < t.frame_count; ++f) {
        const auto fi = static_cast<size_t>(f);
        auto block = std::make_unique<uint8_t[]>(bytes);
        reduced.blocks[fi] = std::move(block);
        reduced.place_levels(f);
        for (int32_t k = 0; k < 3; ++k)
            std::memcpy(reduced.levels[static_cast<size_t>(k)][fi], t.levels[static_cast<size_t>(k + 1)][fi],
                        reduced.level_size(k) * ts);
        // No smaller level exists to move up, so the new level 3 is sampled from the old one at
        // (2x, 2y).
        const int32_t old_width3 = t.level_width(3);
        const int32_t new_width3 = reduced.level_width(3), new_height3 = reduced.level_height(3);
        for (int32_t y = 0; y < new_height3; ++y)
            for (int32_t x = 0; x < new_width3; ++x)
                std::memcpy(reduced.levels[3][fi] + (static_cast<size_t>(y) * static_cast<size_t>(new_width3) + static_cast<size_t>(x)) * ts,
                            t.levels[3][fi] + (static_cast<size_t>(2 * y) * static_cast<size_t>(old_width3) + static_cast<size_t>(2 * x)) * ts,
                            ts);
    }
    // Only after all frames are copied, since the old blocks were the source. From here until
    // place_levels runs, t.levels still points into freed blocks.
    for (int32_t f = 0; f < t.frame_count; ++f) {
        const auto fi = static_cast<size_t>(f);
        t.blocks[fi] = std::move(reduced.blocks[fi]);
    }
    t.set_sizes(w / 2, h / 2);
    for (int32_t f = 0; f < t.frame_count; ++f) t.place_levels(f);
    take_frame(0);
}

// Sends level 0 of the current frame to the existing render texture, needed after texels were
// changed in place. Without a render handle it does nothing and the counter stays.
void tmap::upload_pixels() {
    if (texture == nullptr || texture->render_handle == 0 || current_pixels == nullptr) return;
    upload_render_texture(texture->render_handle, current_pixels);
    ++render_texture_reuploads;
}

void tmap::touch_pages() const {
    if (texture == nullptr || current_pixels == nullptr) return;
    const size_t bytes = texture->level_size(0) * static_cast<size_t>(texel_size);
    uint32_t sum = 0;
    // Reads one byte every 4096 so that the system brings the memory in before it is drawn from;
    // volatile keeps the compiler from dropping reads whose sum is unused.
    for (size_t at = 0; at < bytes; at += k_page_bytes) sum += static_cast<const volatile uint8_t*>(current_pixels)[at];
    (void)sum;
}

tmap* create_empty_tmap(int32_t width, int32_t height, int32_t tag) {
    (void)tag;
    if (tmap_list.full()) return nullptr;
    // Not put in texture_cache: owns_texture below makes delete_tmap free it. Its texels start as
    // zeros, which fits the transparent flag, and its sides need not be powers of two.
    auto* made = new ::texture{};
    made->allocate_frames(1, width, height, 1);
    made->transparent = 1;
    made->reference_count = 1;
    made->create_render_texture();
    auto* map = new tmap{};
    map->texture = made;
    map->owns_texture = 1;
    map->take_frame(0);
    tmap_list.add(map);
    return map;
}

tmap* create_tmap(const char* name, const char* palette_name, const vec3& extent, const vec3& origin, int32_t axis,
                  int32_t levels, int32_t colour) {
    // Tested before loading, so a full list costs no file reading. Until release(), the unique_ptr
    // frees the tmap if load throws.
    if (tmap_list.full()) return nullptr;
    auto map = std::make_unique<tmap>();
    map->load(name, palette_name, levels, colour);
    map->extent = extent;
    map->origin = {-origin.x, origin.y, origin.z};
    map->axis = axis;
    // Read after load because a halving there changes them: a picture reduced from 128 to 64 wide
    // doubles its ratio below.
    const float width = static_cast<float>(map->texture->width);
    const float height = static_cast<float>(map->texture->height);
    float a = 0.0f, b = 0.0f;
    // Chooses the two extents across the axis, the first against the texture's width and the
    // second against its height. Any other axis leaves both at 0, and so the scale.
    switch (axis) {
    case 0:
        a = extent.z;
        b = extent.y;
        break;
    case 1:
        a = extent.x;
        b = extent.z;
        break;
    case 2:
        a = extent.x;
        b = extent.y;
        break;
    default:
        break;
    }
    // The more stretched direction decides: with axis 2, an extent of 128 by 64 on a 64x64 texture
    // gives max(2, 1) / 60, about 0.033.
    map->level_scale = std::max(a / width, b / height) / 60.0f;
    tmap* made = map.release();
    add_to_lists(made);
    return made;
}

// Leaves extent, origin, axis and scale at their defaults; colour 0 marks the texture as a plain
// one.
tmap* create_tmap_from_texture(const char* name, const char* palette_name) {
    if (tmap_list.full()) return nullptr;
    auto map = std::make_unique<tmap>();
    map->load(name, palette_name, 1, 0);
    tmap* made = map.release();
    add_to_lists(made);
    return made;
}

// Gives new_tmap, or a new one when it is null, the placement of `source` and the same picture in
// another colour. If that colour has no file, or the source already has it, the tmap shares the
// source's texture. Returns null without a source or with a full tmap_list.
tmap* texture_color_variant(tmap* new_tmap, const tmap* source, int32_t colour) {
    if (source == nullptr || tmap_list.full()) return nullptr;
    // Holds only a tmap made here, so a throwing load deletes that one and leaves the caller's
    // new_tmap alone.
    std::unique_ptr<tmap> owned(new_tmap != nullptr ? nullptr : new tmap{});
    tmap* map = new_tmap != nullptr ? new_tmap : owned.get();
    map->detail_threshold = source->detail_threshold;
    map->extent = source->extent;
    map->origin = source->origin;
    map->axis = source->axis;
    map->level_scale = source->level_scale;
    bool loaded = false;
    if (source->texture != nullptr && source->texture->colour_variant != colour) {
        const std::string name = source->texture->name.data();
        // "art\wall.txm" in colour 3 splits into "art" and "\wall.txm" and becomes
        // "art\color3\wall.bmp". From there, colour 5 first goes up from "art\color3" to "art" and
        // gives "art\color5\wall.bmp". A name without a folder gives "color3\wall.bmp".
        const size_t last = name.find_last_of('\\');
        std::string folder = last == std::string::npos ? std::string() : name.substr(0, last);
        const std::string file = last == std::string::npos ? "\\" + name : name.substr(last);
        // A variant lives one folder further down than its plain texture.
        if (source->texture->colour_variant != 0) {
            const size_t up = folder.find_last_of('\\');
            folder = up == std::string::npos ? std::string() : folder.substr(0, up);
        }
        std::string variant = (folder.empty() ? std::string() : folder + "\\") + "color" + std::to_string(colour) + file;
        if (variant.size() >= 4 && equal_no_case(variant.substr(variant.size() - 4), ".txm"))
            variant.replace(variant.size() - 4, 4, ".bmp");
        // Asked first because load would throw or fail on a missing picture, where sharing the
        // source is wanted instead.
        if (exists(variant)) {
            map->load(variant.c_str(), "", 1, colour);
            loaded = true;
        }
    }
    if (!loaded) {
        // The frame state is copied along with the texture, so the new tmap starts on the source's
        // current frame. owns_texture is not copied, which leaves the freeing to the present
        // owner.
        map->texture = source->texture;
        map->texel_size = source->texel_size;
        map->rate = source->rate;
        map->frame_step = source->frame_step;
        map->ticks_per_frame = source->ticks_per_frame;
        map->current_frame = source->current_frame;
        map->current_pixels = source->current_pixels;
        map->level_pixels = source->level_pixels;
        if (map->texture != nullptr) ++map->texture->reference_count;
    }
    owned.release();
    add_to_lists(map);
    return map;
}

// Leaves both lists before the memory goes, so no walk meets a dead pointer. A cached texture
// stays in texture_cache for later loads, until free_all_textures.
void delete_tmap(tmap* map) {
    if (map == nullptr) return;
    remove_from(tmap_list, map);
    remove_from(animated_tmap_list, map);
    if (map->owns_texture != 0) free_texture(map->texture);
    delete map;
}

// Returns null outside the list. An index is good only until a tmap is deleted, since remove_from
// moves the later ones down.
tmap* get_tmap(int32_t index) {
    if (index < 0 || index >= tmap_list.count()) return nullptr;
    return tmap_list[index];
}

// Frees the cached textures whatever their reference counts. The tmaps stay alive without a
// texture, so code that uses them afterwards has to expect null, as most tmap methods do; textures
// owned by a tmap are not in the cache and are not deleted here.
void free_all_textures() {
    for (int32_t i = texture_cache.count() - 1; i >= 0; --i) {
        texture* t = texture_cache[i];
        // Detaching comes before free_texture, so no listed tmap is left with pointers into
        // deleted blocks.
        for (tmap* map : tmap_list) {
            if (map == nullptr || map->texture != t) continue;
            map->texture = nullptr;
            map->current_pixels = nullptr;
            map->level_pixels = {};
        }
        free_texture(t);
        texture_cache[i] = nullptr;
    }
    texture_cache.clear();
    release_shadow_textures();
    if (render_3d_on != 0) release_all_render_textures();
}

// Meant to be called 18 times a second, the rate from which ticks_per_frame is worked out.
void animate_textures() {
    for (tmap* map : animated_tmap_list)
        if (map != nullptr) map->animate();
}

// Replaces any distance still waiting instead of adding to it. The texels move in later calls of
// animate, and amounts from -3 to 3 move nothing.
void set_texture_scroll(int32_t amount) {
    for (tmap* map : animated_tmap_list)
        if (map != nullptr && map->texture != nullptr && map->texture->animation_kind == 2) map->animation_counter = amount;
}
