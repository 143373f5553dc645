/*
 * Keeps a picture as raw BMP header bytes plus a pixel block, loads and saves it, and draws into
 * it. Width, height and depth are decoded from the header on each request, while stride and clip
 * are separate fields that must be brought in line whenever the size changes. pixels is the
 * pointer that drawing uses; it normally views storage_, but it can also view foreign memory or a
 * block that a derived class holds. The readers turn the bottom-up rows of a BMP so that row 0 is
 * the top one. Most drawing is bounded by clip alone, so clip must stay inside the picture.
 */
#include "render/bitmap.h"

#include "base/bmp_format.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/errors.h"
#include "render/bitmap_file.h"
#include "render/targa.h"

// At -1 it equals no pixel byte, so the keyed loops of blit and copy_from then copy every pixel.
int32_t g_key_colour = 0;

namespace {

constexpr size_t k_width_at = 18;
constexpr size_t k_height_at = 22;
constexpr size_t k_bits_at = 28;
constexpr size_t k_file_size_at = 2;
constexpr size_t k_offset_at = 10;
// The colour table has 256 entries of 4 bytes, and 54 + 1024 = 1078 is k_header_size, so the whole
// table lies inside the header array.
constexpr size_t k_table_at = 54;
// Larger pictures than this are taken as a damaged header.
constexpr int32_t k_max_side = 8192;

// Put together from single bytes because fields such as the width at 18 are not aligned, and so
// that the byte order of the host does not matter.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::array<uint8_t, bitmap_imp::k_header_size> template_header() { return make_bmp8_header(0, 0); }

// Replaces the first %s only, by plain text, so a percent sign in a file name has no effect. A
// null name becomes an empty one.
std::string format_name(const char* pattern, const char* name) {
    std::string text(pattern);
    auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name != nullptr ? name : "");
    return text;
}

// The checks of a header before any of it is believed: an 8-bit uncompressed
// picture of sane size with its rows after the colour table.
bool header_is_sane(const std::array<uint8_t, bitmap_imp::k_header_size>& h) {
    // Read as signed, so a negative height, the mark of a top-down BMP, is refused by ht > 0. The
    // side limit keeps the product of both at 8192 * 8192 = 67108864 or less, which fits 32 bits.
    const auto w = static_cast<int32_t>(get32(&h[k_width_at]));
    const auto ht = static_cast<int32_t>(get32(&h[k_height_at]));
    return h[0] == 'B' && h[1] == 'M' && get32(&h[14]) == 40 && get16(&h[k_bits_at]) == 8 &&
           get32(&h[30]) == 0 && w > 0 && ht > 0 && w <= k_max_side && ht <= k_max_side &&
           get32(&h[k_offset_at]) >= bitmap_imp::k_header_size;
}

clipped_copy clip_blit(const rect& clip, const bitmap_imp& source, int32_t x, int32_t y,
                       int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1) {
    // Reading past the source would run off its block: keep inside it.
    clipped_copy c = clip_copy(clip, x, y, sx0, sy0, std::min(sx1, source.width()), std::min(sy1, source.height()));
    // The callers test only their own pixels; a source without any gives zero rows here, so their
    // loops do not run.
    if (source.pixels == nullptr || c.empty()) c.columns = c.rows = 0;
    return c;
}

int32_t bytes_of(const bitmap_imp& b) { return std::max(1, b.bit_count() / 8); }

}  // namespace

bitmap_imp::bitmap_imp() : header(template_header()) { reset_clip(); }

bitmap_imp::bitmap_imp(int32_t width, int32_t height, int32_t transparent_index,
                       int32_t bytes_per_pixel)
    : header(template_header()), transparent(transparent_index) {
    set_size(width, height);
    put16(&header[k_bits_at], static_cast<uint16_t>(8 * bytes_per_pixel));
    stride = width * bytes_per_pixel;
    const size_t size = static_cast<size_t>(std::max(0, height)) * static_cast<size_t>(std::max(0, stride));
    // make_unique zeroes the block, so the picture starts out filled with 0. Rows are not padded:
    // 5 pixels of 2 bytes give a stride of 10.
    storage_ = std::make_unique<uint8_t[]>(size);
    pixels = storage_.get();
    reset_clip();
}

bitmap_imp::bitmap_imp(const char* name, int32_t transparent_index)
    : header(template_header()), transparent(transparent_index) {
    reset_clip();
    // No palette is passed, so a .tga throws here and only .bm? files can be loaded this way.
    open(name, nullptr);
}

// storage_ stays empty, so the memory must outlive this picture and its copies. The depth comes
// from the pitch: 640 bytes for 320 pixels gives 16 bits. With a negative pitch, foreign must
// point at the top row, as row y is found at pixels + stride * y.
bitmap_imp::bitmap_imp(uint8_t* foreign, int32_t width, int32_t height, int32_t pitch)
    : header(template_header()), pixels(foreign), owns_pixels(0), stride(pitch) {
    set_size(width, height);
    const int32_t per_pixel = width != 0 ? pitch / width : 0;
    put16(&header[k_bits_at], static_cast<uint16_t>((per_pixel < 0 ? -per_pixel : per_pixel) * 8));
    reset_clip();
}

bitmap_imp::bitmap_imp(const bitmap_imp& other)
    : header(other.header),
      transparent(other.transparent),
      owns_pixels(other.owns_pixels),
      stride(other.stride),
      clip(other.clip),
      recolour_index(other.recolour_index) {
    if (other.owns_pixels == 0) {
        pixels = other.pixels;
    } else if (other.pixels != nullptr) {
        // Copies what pixels points at rather than storage_, which is how an animbmp gets its
        // current frame copied although frames owns that block.
        const size_t size = static_cast<size_t>(std::max(0, other.height())) * static_cast<size_t>(std::abs(other.stride));
        if (size > 0) {
            storage_ = std::make_unique<uint8_t[]>(size);
            std::memcpy(storage_.get(), other.pixels, size);
            pixels = storage_.get();
        }
    }
}

bitmap_imp& bitmap_imp::operator=(const bitmap_imp& other) {
    if (this == &other) return *this;
    free_pixels();
    bitmap_imp copy(other);
    header = copy.header;
    transparent = copy.transparent;
    owns_pixels = copy.owns_pixels;
    stride = copy.stride;
    clip = copy.clip;
    recolour_index = copy.recolour_index;
    // Moving the owner leaves the bytes where they are, so the pointer taken from copy in the next
    // step is still good.
    storage_ = std::move(copy.storage_);
    pixels = copy.pixels;
    copy.pixels = nullptr;
    return *this;
}

bitmap_imp::~bitmap_imp() = default;

// For foreign memory this only drops the pointer. owns_pixels keeps its value, so the readers set
// it to 1 themselves.
void bitmap_imp::free_pixels() {
    storage_.reset();
    pixels = nullptr;
}

int32_t bitmap_imp::width() const { return static_cast<int32_t>(get32(&header[k_width_at])); }
int32_t bitmap_imp::height() const { return static_cast<int32_t>(get32(&header[k_height_at])); }
int32_t bitmap_imp::bit_count() const { return get16(&header[k_bits_at]); }

// Changes the header only. Stride, clip and block stay as they were, and the caller has to set
// them to match.
void bitmap_imp::set_size(int32_t w, int32_t h) {
    put32(&header[k_width_at], static_cast<uint32_t>(w));
    put32(&header[k_height_at], static_cast<uint32_t>(h));
}

// Size, stride and clip survive, which lets animbmp put the block in its frames and point pixels
// back at it. A picture that wraps foreign memory gives back null.
std::unique_ptr<uint8_t[]> bitmap_imp::release_pixels() {
    pixels = nullptr;
    return std::move(storage_);
}

void bitmap_imp::adopt_pixels(std::unique_ptr<uint8_t[]> block) {
    storage_ = std::move(block);
    pixels = storage_.get();
    owns_pixels = 1;
}

void bitmap_imp::open(const char* name, const rgb_palette* palette) {
    const std::string full = name != nullptr ? name : "";
    if (g_diag_files != 0) list_opened_bitmap(full.c_str());
    const size_t slash = full.find_last_of("\\/:");
    const size_t dot = full.find_last_of('.');
    std::string ext = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                          ? std::string()
                          : full.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Three letters are compared, so the mip files .bm2 to .bm4 pass as well as .bmp.
    if (ext.compare(0, 3, ".bm") == 0) {
        std::vector<uint8_t> bytes = read_bitmap_file(full.c_str());
        read_bmp_bytes(bytes.data(), bytes.size(), full.c_str());
        return;
    }
    if (ext == ".tga") {
        // Without a palette there is nothing to match true colours to.
        if (palette == nullptr)
            throw file_error(format_name("bitmap_imp::open(): no palette to match %s", full.c_str()));
        targa_image image;
        image.read(full.c_str());
        const int32_t w = image.width();
        const int32_t h = image.height();
        // The image is matched into a block of its own before the header and the old pixels are
        // touched, so a throw up to here leaves the picture as it was.
        auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(w) * static_cast<size_t>(h));
        image.to_palette(block.get(), *palette, false);
        header = template_header();
        set_size(w, h);
        free_pixels();
        storage_ = std::move(block);
        pixels = storage_.get();
        owns_pixels = 1;
        stride = w;
        reset_clip();
        return;
    }
    throw file_error(format_name("bitmap_imp::open(): unsupported file type: %s", full.c_str()));
}

void bitmap_imp::read_bmp_bytes(const uint8_t* bytes, size_t size, const char* name) {
    std::array<uint8_t, k_header_size> h{};
    if (bytes == nullptr || size < k_header_size)
        throw file_error(format_name("bitmap_imp::open(): truncated BMP file %s", name));
    std::memcpy(h.data(), bytes, k_header_size);
    if (!header_is_sane(h))
        throw file_error(format_name("bitmap_imp::open(): not an 8-bit uncompressed BMP: %s", name));
    const auto w = static_cast<int32_t>(get32(&h[k_width_at]));
    const auto ht = static_cast<int32_t>(get32(&h[k_height_at]));
    // Rows in the file are padded to 4 bytes: width 5 takes 8. For 5 by 3 pixels, a stated file
    // size of 1078 + 15 = 1093 means unpadded rows and brings this back to 5.
    size_t row = (static_cast<size_t>(w) + 3) / 4 * 4;
    // Some writers leave odd-width rows unpadded and say so in the file size.
    if (w % 4 != 0 && get32(&h[k_file_size_at]) == 1078u + static_cast<uint32_t>(w) * static_cast<uint32_t>(ht))
        row = static_cast<size_t>(w);
    const size_t offset = get32(&h[k_offset_at]);
    // The first test keeps size - offset from wrapping below zero. Dividing instead of multiplying
    // cannot overflow: 3 rows of 8 bytes with only 23 present give 23 / 8 = 2, which is too few.
    if (offset > size || (size - offset) / row < static_cast<size_t>(ht))
        throw file_error(format_name("bitmap_imp::open(): truncated BMP file %s", name));
    header = h;
    free_pixels();
    storage_ = std::make_unique<uint8_t[]>(static_cast<size_t>(w) * static_cast<size_t>(ht));
    pixels = storage_.get();
    owns_pixels = 1;
    // File row 0 is the bottom one and goes to row ht - 1. Padding is left behind, so the stride
    // is the plain width, unlike in read_bmp.
    for (int32_t i = 0; i < ht; ++i)
        std::memcpy(pixels + static_cast<size_t>(ht - 1 - i) * static_cast<size_t>(w),
                    bytes + offset + row * static_cast<size_t>(i), static_cast<size_t>(w));
    stride = w;
    reset_clip();
}

// Reads from the current position without seeking, taking the rows straight after the header, and
// leaves the file just behind the picture. A short row throws when the new header and a partly
// filled block are already in place; animbmp::read drops that block.
void bitmap_imp::read_bmp(std::FILE* file) {
    std::array<uint8_t, k_header_size> h{};
    if (file == nullptr || std::fread(h.data(), 1, k_header_size, file) != k_header_size)
        throw file_error("Bitmap file read error");
    // A save file is outside input too: a header we cannot size is a read error.
    if (!header_is_sane(h)) throw file_error("Bitmap file read error");
    header = h;
    free_pixels();
    const int32_t w = width();
    const int32_t ht = height();
    stride = (w + 3) / 4 * 4;
    storage_ = std::make_unique<uint8_t[]>(static_cast<size_t>(ht) * static_cast<size_t>(stride));
    pixels = storage_.get();
    owns_pixels = 1;
    for (int32_t i = 0; i < ht; ++i) {
        uint8_t* to = pixels + static_cast<size_t>(ht - 1 - i) * static_cast<size_t>(stride);
        if (std::fread(to, 1, static_cast<size_t>(stride), file) != static_cast<size_t>(stride))
            throw file_error("Bitmap file read error");
    }
    reset_clip();
}

bool bitmap_imp::write_bmp(std::FILE* file, const rgb_palette& palette) const {
    // The palette goes into a copy of the header, so the picture's own colour table stays as it
    // was loaded.
    bmp8_header h = header;
    set_bmp8_colours(h, palette.data());
    return write_bmp8(file, h, pixels, static_cast<size_t>(std::abs(stride)), height(), stride);
}

bool bitmap_imp::save(const char* name, const rgb_palette& palette) const {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) return false;
    const bool written = write_bmp(file, palette);
    // fclose comes first in the condition so that the file is closed even after a failed write.
    // Its own result counts too, since buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// The source's transparent field is only a switch here: below 0 whole rows are copied, otherwise
// the pixels equal to g_key_colour are left out, whatever index transparent holds. The depth of
// the destination is used to address both pictures, so the two must agree.
void bitmap_imp::blit(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx0, int32_t sy0,
                      int32_t sx1, int32_t sy1) {
    if (pixels == nullptr) return;
    const clipped_copy c = clip_blit(clip, source, x, y, sx0, sy0, sx1, sy1);
    const int32_t bpp = bytes_of(*this);
    for (int32_t j = 0; j < c.rows; ++j) {
        uint8_t* d = pixels + static_cast<ptrdiff_t>(stride) * (c.y + j) + c.x * bpp;
        const uint8_t* s = source.pixels + static_cast<ptrdiff_t>(source.stride) * (c.sy + j) + c.sx * bpp;
        if (source.transparent < 0) {
            std::memcpy(d, s, static_cast<size_t>(c.columns) * static_cast<size_t>(bpp));
        } else {
            for (int32_t i = 0; i < c.columns; ++i)
                if (s[i] != g_key_colour) d[i] = s[i];
        }
    }
}

void bitmap_imp::blit_recoloured(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx0,
                                 int32_t sy0, int32_t sx1, int32_t sy1, int32_t colour) {
    if (pixels == nullptr) return;
    const clipped_copy c = clip_blit(clip, source, x, y, sx0, sy0, sx1, sy1);
    for (int32_t j = 0; j < c.rows; ++j) {
        uint8_t* d = pixels + static_cast<ptrdiff_t>(stride) * (c.y + j) + c.x;
        const uint8_t* s = source.pixels + static_cast<ptrdiff_t>(source.stride) * (c.sy + j) + c.sx;
        for (int32_t i = 0; i < c.columns; ++i) {
            // Here the source's own index decides, and -1 matches no pixel. This test comes first,
            // so an index that is both transparent and recolour_index is not drawn.
            if (s[i] == source.transparent) continue;
            d[i] = s[i] == source.recolour_index ? static_cast<uint8_t>(colour) : s[i];
        }
    }
}

// Translates in place within the overlap of area and clip. Any byte can serve as an index, so the
// table needs 256 entries.
void bitmap_imp::remap_rect(const rect& area, const uint8_t* table) {
    if (pixels == nullptr || table == nullptr) return;
    const int32_t x0 = std::max(area.x0, clip.x0), y0 = std::max(area.y0, clip.y0);
    const int32_t x1 = std::min(area.x1, clip.x1), y1 = std::min(area.y1, clip.y1);
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* d = pixels + static_cast<ptrdiff_t>(stride) * y;
        for (int32_t x = x0; x < x1; ++x) d[x] = table[d[x]];
    }
}

// The source acts as a mask and its colours are not copied: where it is not transparent, a
// destination pixel of 40 becomes table[40].
void bitmap_imp::blit_remapped(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx0,
                               int32_t sy0, int32_t sx1, int32_t sy1, const uint8_t* table) {
    if (pixels == nullptr || table == nullptr) return;
    const clipped_copy c = clip_blit(clip, source, x, y, sx0, sy0, sx1, sy1);
    for (int32_t j = 0; j < c.rows; ++j) {
        uint8_t* d = pixels + static_cast<ptrdiff_t>(stride) * (c.y + j) + c.x;
        const uint8_t* s = source.pixels + static_cast<ptrdiff_t>(source.stride) * (c.sy + j) + c.sx;
        for (int32_t i = 0; i < c.columns; ++i)
            if (s[i] != source.transparent) d[i] = table[d[i]];
    }
}

void bitmap_imp::draw(const bitmap_imp& source, int32_t x, int32_t y, int32_t sx, int32_t sy) {
    blit(source, x, y, sx, sy, source.width(), source.height());
}

void bitmap_imp::copy_from(const bitmap_imp& source, int32_t x, int32_t y, int32_t step) {
    // A step below 1 is refused because the counts below divide by it.
    if (pixels == nullptr || source.pixels == nullptr || step < 1) return;
    int32_t skip_x = 0, skip_y = 0;
    if (x < 0) {
        skip_x = -x;
        x = 0;
    }
    if (y < 0) {
        skip_y = -y;
        y = 0;
    }
    // Bounded by the picture, not by clip. Step 2 takes every second pixel, so a source 64 wide
    // gives 32 columns; at x = 300 in a picture 320 wide only 20 fit. A negative count simply runs
    // no loop.
    const int32_t columns = std::min(width() - x, (source.width() - skip_x) / step);
    const int32_t rows = std::min(height() - y, (source.height() - skip_y) / step);
    for (int32_t j = 0; j < rows; ++j) {
        uint8_t* d = pixels + static_cast<ptrdiff_t>(stride) * (y + j) + x;
        const uint8_t* s = source.pixels + static_cast<ptrdiff_t>(source.stride) * (skip_y + j * step) + skip_x;
        for (int32_t i = 0; i < columns; ++i) {
            const uint8_t v = s[i * step];
            if (v != g_key_colour) d[i] = v;
        }
    }
}

// x1 and y1 are exclusive. After clipping x1 can lie left of x0; the length is then held at 0, as
// a negative one would turn into a huge size_t.
void bitmap_imp::fill_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
    if (pixels == nullptr) return;
    x0 = std::max(x0, clip.x0);
    y0 = std::max(y0, clip.y0);
    x1 = std::min(x1, clip.x1);
    y1 = std::min(y1, clip.y1);
    for (int32_t y = y0; y < y1; ++y)
        std::memset(pixels + static_cast<ptrdiff_t>(stride) * y + x0, colour, static_cast<size_t>(std::max(0, x1 - x0)));
}

void bitmap_imp::draw_hline(int32_t x0, int32_t x1, int32_t y, int32_t colour) {
    if (y < clip.y0 || y >= clip.y1) return;
    fill_rect(x0, y, x1, y + 1, colour);
}

void bitmap_imp::draw_vline(int32_t x, int32_t y0, int32_t y1, int32_t colour) {
    if (x < clip.x0 || x >= clip.x1) return;
    fill_rect(x, y0, x + 1, y1, colour);
}

// The far edges lie one inside the exclusive corner: 0, 0, 10, 5 draws row 4 and column 9. Each
// edge is clipped separately, so a frame partly outside shows only its visible sides.
void bitmap_imp::draw_frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
    draw_hline(x0, x1, y0, colour);
    draw_hline(x0, x1, y1 - 1, colour);
    draw_vline(x0, y0, y1, colour);
    draw_vline(x1 - 1, y0, y1, colour);
}

uint32_t bitmap_imp::get_palette_entry(int32_t i) const {
    if (i < 0 || i > 255) return 0;
    const uint8_t* e = &header[k_table_at + 4 * static_cast<size_t>(i)];
    // The table stores blue, green, red: the bytes 0x10, 0x20, 0x30 give 0x102030, with red
    // lowest.
    return uint32_t{e[2]} | (uint32_t{e[1]} << 8) | (uint32_t{e[0]} << 16);
}

void bitmap_imp::set_clip(const rect& area) {
    rect out;
    rect_intersect(out, clip, area);
    clip = out;
}

// Has to follow each change of size: fill_rect and remap_rect check against clip alone, and an
// old, larger one would let them write past the block.
void bitmap_imp::reset_clip() { clip = rect{0, 0, width(), height()}; }
