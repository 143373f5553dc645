/*
 * Loads 24-bit TARGA pictures, plain or run-length packed, into one block with the top row first,
 * and converts that block to palette indexes or 5-5-5 words. Reading checks and unpacks into local
 * storage and replaces the held header and pixels only at the end. Width and height are not stored
 * separately: they are decoded from the held header, so header, row_bytes and pixels must change
 * together.
 */
#include "render/targa.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/global.h"
#include "base/profiler.h"
#include "render/bitmap_file.h"
#include "render/palette.h"

namespace {

constexpr const char* k_reader = "targa_image::read()";
constexpr int32_t k_bytes_per_pixel = 3;
// Descriptor bit 5: the first row in the file is the top row.
constexpr uint8_t k_top_left_origin = 0x20;

// Sixteen-bit header fields have their low byte first: bytes 0x80, 0x02 make 640.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, int32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Where pixel k of the file's pixel stream lands in the held picture (top row
// first): the stream runs row by row from the bottom unless the descriptor
// says the top comes first.
class row_order {
public:
    row_order(int32_t width, int32_t height, bool top_first)
        : width_(width), height_(height), top_first_(top_first) {}
    // In a 4 by 3 picture stored bottom row first, pixel 1 belongs to held row 2, giving (2 * 4 +
    // 1) * 3 = 27; with the top row first it gives 3. The width must not be zero, so read skips
    // this for an empty picture.
    size_t offset(size_t k) const {
        const auto w = static_cast<size_t>(width_);
        const size_t row = k / w;
        const size_t held = top_first_ ? row : static_cast<size_t>(height_) - 1 - row;
        return (held * w + k % w) * k_bytes_per_pixel;
    }

private:
    int32_t width_, height_;
    bool top_first_;
};

}  // namespace

targa_image::targa_image(const targa_image& other)
    : name(other.name), header(other.header), row_bytes(other.row_bytes) {
    // The size comes from the header just copied. A source without pixels gives a copy without
    // pixels.
    const size_t size = static_cast<size_t>(height()) * static_cast<size_t>(row_bytes);
    if (other.pixels) {
        pixels = std::make_unique<uint8_t[]>(size);
        std::memcpy(pixels.get(), other.pixels.get(), size);
    }
}

targa_image& targa_image::operator=(const targa_image& other) {
    if (this != &other) {
        // The full copy is made before any member changes, so a failed allocation leaves this
        // picture as it was.
        targa_image copy(other);
        name = copy.name;
        header = copy.header;
        row_bytes = copy.row_bytes;
        pixels = std::move(copy.pixels);
    }
    return *this;
}

int32_t targa_image::width() const { return get16(&header[width_at]); }
int32_t targa_image::height() const { return get16(&header[height_at]); }

void targa_image::read(const char* file_name) {
    const std::string full = file_name != nullptr ? file_name : "";
    // strncpy adds no terminator when it cuts a long name; the zero fill and the spared last byte
    // provide one. The untruncated name is used for opening the file and for messages.
    name.fill('\0');
    std::strncpy(name.data(), full.c_str(), name.size() - 1);

    const std::vector<uint8_t> bytes = read_bitmap_file(full.c_str());
    // Must precede the header copy, which would otherwise read beyond a short file.
    if (bytes.size() < header_size) throw picture_error(k_reader, "truncated file", full.c_str());
    std::array<uint8_t, header_size> h{};
    std::memcpy(h.data(), bytes.data(), header_size);
    // Type 2 is plain true colour and type 10 its run-length form. Other types end in fatal_error,
    // while damaged files throw picture_error.
    const uint8_t type = h[image_type_at];
    if (type != 2 && type != 10)
        fatal_error(picture_text("(%s) Currently only true-color TARGAs are supported.", full.c_str()).c_str());
    if (h[bits_at] != 24) throw picture_error(k_reader, "not 24 bits per pixel", full.c_str());
    // An image id and a colour map are of no use to a true-colour picture:
    // they are passed over.
    size_t at = header_size + h[id_length_at];
    if (h[colour_map_type_at] > 1) throw picture_error(k_reader, "unknown colour map type", full.c_str());
    // Entry sizes are given in bits and rounded up to bytes: 256 entries of 15 bits take 256 * 2 =
    // 512 bytes.
    if (h[colour_map_type_at] == 1)
        at += static_cast<size_t>(get16(&h[colour_map_length_at])) * ((h[colour_map_entry_size_at] + 7u) / 8u);
    // Checked before the subtraction for available, which is unsigned and would wrap to a huge
    // number.
    if (at > bytes.size()) throw picture_error(k_reader, "truncated file", full.c_str());

    const int32_t w = get16(&h[width_at]);
    const int32_t ht = get16(&h[height_at]);
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(ht);
    const size_t available = bytes.size() - at;
    // The data can hold no more pixels than this: a plain picture 3 bytes a
    // pixel, a run-length one at best 128 pixels in a 4-byte packet.
    if ((type == 2 && available / k_bytes_per_pixel < count) || (type == 10 && available / 4 * 128 < count))
        throw picture_error(k_reader, "truncated file", full.c_str());

    // Allocated only once the file has proved long enough for the size in its header. A packed 640
    // by 480 picture, for instance, needs at least 307200 / 128 * 4 = 9600 bytes.
    auto block = std::make_unique<uint8_t[]>(count * k_bytes_per_pixel);
    const row_order order(w, ht, (h[descriptor_at] & k_top_left_origin) != 0);
    const uint8_t* data = bytes.data() + at;
    if (count == 0) {
        // Nothing to place.
    } else if (type == 2) {
        // Only the order of rows can differ, never the order within one, so each row is copied
        // whole.
        for (int32_t row = 0; row < ht; ++row)
            std::memcpy(block.get() + order.offset(static_cast<size_t>(row) * static_cast<size_t>(w)),
                        data + static_cast<size_t>(row) * static_cast<size_t>(w) * k_bytes_per_pixel,
                        static_cast<size_t>(w) * k_bytes_per_pixel);
    } else {
        // Packets run on from one row into the next, as most writers make
        // them; one that would pass the last pixel is refused.
        size_t k = 0, in = 0;
        // k counts pixels placed and in counts bytes used. Neither passes its limit, so the
        // unsigned subtractions below cannot wrap.
        while (k < count) {
            if (in >= available) throw picture_error(k_reader, "truncated file", full.c_str());
            const uint8_t packet = data[in++];
            // The low seven bits hold the length less one and the high bit marks a repeat: 0x83 is
            // one colour for 4 pixels, 0x03 is 4 separate colours.
            const size_t run = (packet & 0x7Fu) + 1u;
            if (run > count - k) throw picture_error(k_reader, "run-length data past the picture", full.c_str());
            const bool repeated = (packet & 0x80u) != 0;
            // A repeat is followed by a single colour of 3 bytes, a literal packet by 3 bytes for
            // each pixel.
            const size_t needed = repeated ? k_bytes_per_pixel : run * k_bytes_per_pixel;
            if (available - in < needed) throw picture_error(k_reader, "truncated file", full.c_str());
            for (size_t i = 0; i < run; ++i, ++k) {
                const uint8_t* from = data + in + (repeated ? 0 : i * k_bytes_per_pixel);
                // The offset is worked out for every pixel because a packet may cross into another
                // row, which need not be the next one in memory.
                std::memcpy(block.get() + order.offset(k), from, k_bytes_per_pixel);
            }
            in += needed;
        }
    }
    // From here nothing can throw, so a failed read keeps the former header and pixels, although
    // name has already changed.
    header = h;
    row_bytes = w * k_bytes_per_pixel;
    pixels = std::move(block);
}

// Gives a black picture, since make_unique zeroes the array.
void targa_image::create(int32_t w, int32_t ht) {
    header.fill(0);
    header[image_type_at] = 2;
    header[bits_at] = 24;
    put16(&header[width_at], w);
    put16(&header[height_at], ht);
    // Uses the width read back from the header, not w: the field holds 16 bits, and the block must
    // agree with what width() and height() report later.
    row_bytes = width() * k_bytes_per_pixel;
    pixels = std::make_unique<uint8_t[]>(static_cast<size_t>(height()) * static_cast<size_t>(row_bytes));
}

bool targa_image::write(const char* file_name) const {
    std::FILE* file = file_name != nullptr ? std::fopen(file_name, "wb") : nullptr;
    if (file == nullptr) return false;
    // The header as held, but always the plain form that follows it.
    std::array<uint8_t, header_size> out = header;
    out[id_length_at] = 0;
    out[colour_map_type_at] = 0;
    out[image_type_at] = 2;
    out[descriptor_at] = 0;
    bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    const size_t size = static_cast<size_t>(height()) * static_cast<size_t>(row_bytes);
    if (written && size > 0 && pixels) written = std::fwrite(pixels.get(), 1, size, file) == size;
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its result counts too, since buffered data may only fail when flushed.
    return std::fclose(file) == 0 && written;
}

// The caller provides width times height bytes in out. The cache lives for one call, so it cannot
// outlast a change of palette or skip0.
void targa_image::to_palette(uint8_t* out, const rgb_palette& palette, bool skip0) const {
    if (out == nullptr || !pixels) return;
    add_profile_mark("targa", 185);
    // Neighbouring pixels repeat colours: remember the last few matches.
    constexpr size_t k_cache_size = 4096;
    // Real keys run from 0 to 262143, so -1 marks an unused slot.
    std::vector<int32_t> cache_key(k_cache_size, -1);
    std::vector<uint8_t> cache_value(k_cache_size, 0);
    const size_t count = static_cast<size_t>(width()) * static_cast<size_t>(height());
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels.get() + 3 * i;
        // Components are reduced from 8 bits to 6, and the palette search is given values from 0
        // to 63. Blue comes first in memory.
        const int32_t b = p[0] >> 2, g = p[1] >> 2, r = p[2] >> 2;
        const int32_t key = (r << 12) | (g << 6) | b;
        // Folds the 18-bit key to 12 bits: pure red, 63 << 12 = 258048, lands in slot 2016.
        // Colours sharing a slot replace each other, and since the whole key is compared this
        // costs only a repeated search.
        const size_t slot = static_cast<size_t>((key ^ (key >> 7)) & (k_cache_size - 1));
        if (cache_key[slot] != key) {
            cache_key[slot] = key;
            cache_value[slot] = static_cast<uint8_t>(palette.nearest_color(static_cast<float>(r), static_cast<float>(g),
                                                                           static_cast<float>(b), skip0));
        }
        out[i] = cache_value[slot];
    }
    add_profile_mark("targa", 197);
}

void targa_image::to_rgb555(uint16_t* out) const {
    if (out == nullptr || !pixels) return;
    const size_t count = static_cast<size_t>(width()) * static_cast<size_t>(height());
    for (size_t i = 0; i < count; ++i) {
        // Pixels are taken as one run of 3 bytes each, which relies on rows having no padding.
        const uint8_t* p = pixels.get() + 3 * i;
        // Keeps the top 5 bits of each component and leaves bit 15 clear. Blue 0, green 128, red
        // 255 gives 31 * 1024 + 16 * 32 = 32256.
        out[i] = static_cast<uint16_t>(((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3));
    }
}
