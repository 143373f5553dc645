/*
 * Loads animations as sets of equally sized frames and picks the one the base picture shows as
 * time passes. The frames vector owns the blocks while the base class's pixels only points into
 * one of them, so a change to frames or current_frame must be followed by show_current. The base
 * readers leave each loaded block in the base picture, and release_pixels moves it into frames.
 * After open has filled the frames, restart sets the direction and arms the clock; advance then
 * turns elapsed milliseconds into calls of step_frame.
 */
#include "render/animbmp.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "host/clock.h"
#include "render/bitmap_file.h"
#include "render/palette_manager.h"
#include "render/txm_file.h"

namespace {

// Frame names and the repeat word longer than this are a syntax error.
constexpr int k_word_size = 256;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The values of a .ban file, read one after another the way a formatted
// read of the file would: white space and '/' comments before each value are
// skipped, then the value's pattern is matched.
class ban_reader {
public:
    // Only a reference to the name is kept, for the error texts, so the name must outlive the
    // reader.
    ban_reader(std::string text, const std::string& name) : text_(std::move(text)), name_(name) {
        // A formatted read sees a NUL as the end of the text.
        text_.resize(std::strlen(text_.c_str()));
    }

    // A blank in a pattern matches any run of white space, even none, so "nframes=4" is accepted.
    // %i also takes other bases: 0x10 gives 16 and 010 gives 8. The destination keeps its old
    // value when scan throws.
    void read_int(const char* pattern, int32_t& destination) {
        int value = 0;
        scan(pattern, &value);
        destination = value;
    }

    // A word of at most k_word_size - 1 characters.
    std::string read_word(const char* pattern) {
        char word[k_word_size]{};
        scan(pattern, word);
        // The bounded pattern stopped inside a longer word.
        if (pos_ > 0 && pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])))
            fail("syntax error");
        return word;
    }

    [[noreturn]] void fail(const char* reason) const {
        throw file_error(std::string("animbmp::open(): ") + reason + " in " + name_);
    }

private:
    // Runs only before a value, so a '/' inside a word belongs to it: "art/pic" is one name. In
    // "rate = 15/ fast" the number ends at 15 and the rest is skipped before the next value.
    void skip_blanks_and_comments() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == '/') {
                const size_t end = text_.find('\n', pos_);
                pos_ = end == std::string::npos ? text_.size() : end + 1;
            } else {
                break;
            }
        }
    }

    template <typename T>
    void scan(const char* pattern, T* destination) {
        skip_blanks_and_comments();
        const std::string format = std::string(pattern) + "%n";
        // sscanf does not count %n in its result, so a remaining -1 shows that the scan never got
        // that far.
        int consumed = -1;
        const int result = std::sscanf(text_.c_str() + pos_, format.c_str(), destination, &consumed);
        // EOF means that the text ran out before the value; 0 means that a literal or the value
        // itself did not match.
        if (result != 1 || consumed < 0) fail(result == EOF ? "unexpected EOF" : "syntax error");
        pos_ += static_cast<size_t>(consumed);
        // Every value must be followed by something, a line end at least.
        if (pos_ >= text_.size()) fail("unexpected EOF");
    }

    std::string text_;
    const std::string& name_;
    size_t pos_ = 0;
};

}  // namespace

animbmp::animbmp() = default;

animbmp::animbmp(const char* file_name, int32_t transparent_index, int32_t mip_level)
    : name(file_name != nullptr ? file_name : "") {
    // Set before open, because the trcol of a .ban replaces it; for a .bmp or .tga the argument
    // stands.
    transparent = transparent_index;
    open(mip_level);
    restart(1);
}

animbmp::animbmp(int32_t width, int32_t height, int32_t transparent_index, int32_t bytes_per_pixel)
    : bitmap_imp(width, height, transparent_index, bytes_per_pixel) {
    frames.push_back(release_pixels());
    frame_count = 1;
    show_current();
}

animbmp::animbmp(const animbmp& other)
    : bitmap_imp(other),
      rate(other.rate),
      repeat(other.repeat),
      animating(other.animating),
      step(other.step),
      name(other.name),
      frame_count(other.frame_count),
      current_frame(other.current_frame),
      clock_reset(other.clock_reset),
      time_left(other.time_left),
      last_time(other.last_time) {
    // The picture copy made the current frame's block already.
    std::unique_ptr<uint8_t[]> current = release_pixels();
    const size_t bytes = other.frame_bytes();
    frames.resize(other.frames.size());
    for (size_t i = 0; i < other.frames.size(); ++i) {
        if (!other.frames[i]) continue;
        // The move leaves current null, so the base's block is handed out once at most; the other
        // frames get copies of their own.
        if (current && other.frames[i].get() == other.pixels) {
            frames[i] = std::move(current);
        } else {
            frames[i] = std::make_unique<uint8_t[]>(bytes);
            std::memcpy(frames[i].get(), other.frames[i].get(), bytes);
        }
    }
    show_current();
}

animbmp& animbmp::operator=(const animbmp& other) {
    if (this == &other) return *this;
    // The copy is complete before anything here is freed, so a failed allocation in it leaves this
    // animation as it was.
    animbmp copy(other);
    free_frames();
    bitmap_imp::operator=(static_cast<const bitmap_imp&>(copy));
    // The assignment copied the current frame once more; the copy's own
    // frames are taken instead.
    release_pixels();
    rate = copy.rate;
    repeat = copy.repeat;
    animating = copy.animating;
    step = copy.step;
    name = copy.name;
    frame_count = copy.frame_count;
    current_frame = copy.current_frame;
    clock_reset = copy.clock_reset;
    time_left = copy.time_left;
    last_time = copy.last_time;
    frames = std::move(copy.frames);
    copy.pixels = nullptr;
    show_current();
    return *this;
}

animbmp::~animbmp() { pixels = nullptr; }

void animbmp::free_frames() {
    pixels = nullptr;
    frames.clear();
}

void animbmp::show_current() {
    // restart(-1) without frames makes current_frame -1. That and an empty vector give null
    // pixels, which the drawing methods of bitmap_imp test for.
    const bool held = current_frame >= 0 && static_cast<size_t>(current_frame) < frames.size();
    pixels = held ? frames[static_cast<size_t>(current_frame)].get() : nullptr;
}

size_t animbmp::frame_bytes() const {
    return static_cast<size_t>(std::max(0, height())) * static_cast<size_t>(std::abs(stride));
}

void animbmp::reopen(const char* file_name, int32_t mip_level) {
    free_frames();
    name = file_name != nullptr ? file_name : "";
    transparent = -1;
    open(mip_level);
    restart(1);
}

void animbmp::read(std::FILE* file) {
    free_frames();
    frame_count = 0;
    try {
        read_bmp(file);
    } catch (...) {
        // read_bmp can throw with a half-filled block in the base picture, which is dropped here.
        release_pixels();
        throw;
    }
    frames.push_back(release_pixels());
    frame_count = 1;
    current_frame = 0;
    show_current();
}

// Starts no timing, so the name constructor and reopen both call restart afterwards. The mip level
// matters only for the frames of a .ban. A throw from anywhere in the body ends in the handler
// below, which empties the animation.
void animbmp::open(int32_t mip_level) {
    mip_level = std::clamp(mip_level, 0, 3);
    try {
        data_file_ref file;
        file.open(name.c_str(), 0);
        const size_t slash = name.find_last_of("\\/");
        std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
        // A drive prefix is cut off: "c:\art\sky.ban" gives the folder "\art\", which goes before
        // each frame name.
        if (folder.size() >= 2 && folder[1] == ':') folder.erase(0, 2);
        const size_t dot = name.find_last_of('.');
        const std::string written_ext =
            dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : name.substr(dot);
        const std::string ext = lower(written_ext);
        free_frames();
        frame_count = 0;
        current_frame = 0;
        if (ext == ".ban") {
            std::string text(static_cast<size_t>(std::max(0, file.size())), '\0');
            text.resize(file.read(text.data(), text.size()));
            file.release();
            ban_reader reader(std::move(text), name);
            int32_t count = 0;
            reader.read_int("nframes = %i", count);
            if (count < 1) reader.fail("syntax error");
            reader.read_int("trcol = %i", transparent);
            reader.read_int("rate = %i", rate);
            // 1000 / rate paces the frames: it must be a whole millisecond or more.
            if (rate < 1 || rate > max_rate) reader.fail("syntax error");
            const std::string word = reader.read_word("repeat = %255s");
            repeat = (word[0] == 't' || word[0] == 'T') ? 1 : 0;
            // The count comes from the file, so at most 64 places are reserved up front; the
            // vector grows as frames are really found.
            frames.reserve(static_cast<size_t>(std::min(count, 64)));
            for (int32_t i = 0; i < count; ++i) {
                const std::string frame = folder + reader.read_word("%255s");
                const std::string txm_name = frame + ".txm";
                if (data_file_exists(txm_name.c_str()) != 0) {
                    int32_t w = 0, h = 0;
                    const std::vector<uint8_t> texels = read_txm_level(txm_name.c_str(), mip_level, w, h);
                    auto block = std::make_unique<uint8_t[]>(texels.size());
                    std::memcpy(block.get(), texels.data(), texels.size());
                    if (!frames.empty() && (w != width() || h != height()))
                        reader.fail("frames of different sizes");
                    // Until here the header held the size of the frame before, so it may be
                    // overwritten only after the comparison.
                    set_size(w, h);
                    stride = w;
                    frames.push_back(std::move(block));
                } else {
                    std::string bmp_name = frame + ".bmp";
                    // The last letter tells the levels apart: level 0 is x.bmp, level 1 x.bm2 and
                    // level 3 x.bm4. bitmap_imp::open reads them all as BMP.
                    if (mip_level > 0) bmp_name.back() = static_cast<char>('1' + mip_level);
                    if (data_file_exists(bmp_name.c_str()) == 0) throw file_error("Bummer:  couldn't open " + bmp_name);
                    const int32_t w = width(), h = height();
                    bitmap_imp::open(bmp_name.c_str(), &palette_manager_object.base);
                    if (!frames.empty() && (w != width() || h != height())) reader.fail("frames of different sizes");
                    frames.push_back(release_pixels());
                }
                frame_count = static_cast<int32_t>(frames.size());
            }
        } else if (ext == ".bmp" || ext == ".tga") {
            file.release();
            bitmap_imp::open(name.c_str(), &palette_manager_object.base);
            frames.push_back(release_pixels());
            frame_count = 1;
        } else {
            throw file_error("animbmp::open(): unsupported file type '" + written_ext + "'");
        }
        current_frame = 0;
        show_current();
        reset_clip();
    } catch (...) {
        release_pixels();
        free_frames();
        frame_count = 0;
        current_frame = 0;
        animating = 0;
        throw;
    }
}

void animbmp::restart(int32_t direction) {
    current_frame = direction < 0 ? frame_count - 1 : 0;
    show_current();
    time_left = 0;
    last_time = 0;
    animating = frame_count >= 2 ? 1 : 0;
    step = direction;
    clock_reset = 1;
}

int32_t animbmp::advance() {
    if (animating == 0 || rate <= 0) return 0;
    const uint32_t now = host::time_ms();
    // The first call after a restart only starts the clock, so the first frame lasts a whole
    // interval from this call, 333 ms at rate 3, however long ago the restart was.
    if (clock_reset != 0) {
        clock_reset = 0;
        time_left = 1000 / rate;
        last_time = static_cast<int32_t>(now);
        return 1;
    }
    // The clock wraps like a 32-bit counter: the difference does not.
    const auto elapsed = static_cast<int32_t>(now - static_cast<uint32_t>(last_time));
    last_time = static_cast<int32_t>(now);
    const int64_t interval = std::max(1, 1000 / rate);
    int64_t left = int64_t{time_left} - elapsed;
    const bool catch_up = game_config_object.real_time != 0;
    // A negative left is time owed, and the division rounds up. At rate 10, with 100 ms left and
    // 350 gone, left is -250: 3 steps bring it to 50. The capture by reference makes each call use
    // the current left.
    auto steps_to_catch_up = [&] { return (-left + interval - 1) / interval; };
    // A repeating animation is back where it was after every frame_count
    // steps: whole rounds beyond the first are left out.
    if (left < 0 && catch_up && repeat != 0 && frame_count > 0) {
        const int64_t steps = steps_to_catch_up();
        // With 4 frames and 11 steps owed, (11 - 4) / 4 * 4 = 4 steps are dropped. The remaining 7
        // end on the same frame, as 11 and 7 both leave 3 over.
        if (steps > 2 * int64_t{frame_count}) left += (steps - frame_count) / frame_count * frame_count * interval;
    }
    int32_t result = 0;
    while (left < 0) {
        left += interval;
        if (step_frame() != 0) {
            result = 1;
            // Without real_time a call shows one new frame at most; the time still owed stays in
            // left for later calls.
            if (!catch_up) break;
        } else if (repeat == 0) {
            // Resting at an end: no further step can move it.
            if (left < 0) left += steps_to_catch_up() * interval;
            break;
        }
    }
    time_left = static_cast<int32_t>(std::max<int64_t>(left, INT32_MIN));
    return result;
}

// Overshooting goes to the opposite end, not round by modulo: with 5 frames and a step of 3, frame
// 3 leads to 6 and so to 0. Without repeat the position is held at the end and 0 comes back, which
// tells advance to stop stepping.
int32_t animbmp::step_frame() {
    if (frame_count <= 0 || frames.empty()) return 0;
    const int32_t last = frame_count - 1;
    current_frame += step;
    int32_t result = 1;
    if (repeat != 0) {
        if (current_frame < 0)
            current_frame = last;
        else if (current_frame > last)
            current_frame = 0;
    } else if (current_frame < 0) {
        current_frame = 0;
        result = 0;
    } else if (current_frame > last) {
        current_frame = last;
        result = 0;
    }
    show_current();
    return result;
}

// Without frames a forward animation is not finished, since 0 - 0 is not 1; a single frame is
// finished from the start.
bool animbmp::is_finished() const {
    if (step < 0) return current_frame == 0;
    return frame_count - current_frame == 1;
}
