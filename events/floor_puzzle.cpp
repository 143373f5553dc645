// The floor puzzle: a grid of tile fixtures whose pictures and polygon
// flags step through a repeating pattern (a lit floor, a trap whose safe
// tiles move). The pattern file is read while the script loads; a thread in
// the statement steps the floor for as long as it lives.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/token_file.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/fixture_event.h"
#include "render/polygon.h"
#include "render/texture.h"
#include "world/entity.h"
#include "world/entity_names.h"
#include "world/fixture.h"

namespace {

constexpr int32_t kind_capacity = 8;
constexpr int32_t frame_capacity = 32;
constexpr int32_t side_capacity = 16;
// Sizes the saved flags and maps of a cell; the refusal in find_tile spells the 8 out, so change
// both together.
constexpr int32_t tile_polygon_capacity = 8;
constexpr std::size_t file_name_limit = 259;
// Frames of play a second times the global scale.
constexpr float steps_per_second = 23.4f;

class floor_puzzle_event : public registered_event<floor_puzzle_event> {
public:
    using registered_event::registered_event;
    floor_puzzle_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          file_name(bounded_string(p[0], file_name_limit, "floor_puzzle", "file name")) {
        // A constructor that throws gets no destructor call, so the maps loaded up to the error
        // have to be released here.
        try {
            read_pattern();
        } catch (...) {
            release_maps();
            throw;
        }
    }

    ~floor_puzzle_event() override {
        // The tiles get their own pictures and flags back before the maps
        // they show go; a tile whose fixture has gone is left alone.
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c) {
                const cell& k = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                if (k.tile == nullptr || fixture_of_entity(k.tile_id) != k.tile) continue;
                for (std::size_t i = 0; i < k.tile->polygons.size(); ++i) {
                    k.tile->polygons[i].tmap = k.maps[i];
                    k.tile->polygons[i].flags = k.flags[i];
                }
            }
        release_maps();
    }

    // Never finishes, so its thread stays in it. With step_frames 11 the ticks 0, 11 and 22 move
    // on: frame goes from -1 to 0, 1, 2, and with 3 frames back to 0 at tick 33. Both counters
    // belong to the event, so two threads in it would step the floor twice as fast.
    void run() override {
        if (tick % step_frames == 0) {
            if (++frame >= frames) frame = 0;
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t c = 0; c < columns; ++c) show(r, c);
        }
        ++tick;
    }

private:
    // One place of the grid, with the flags and maps its tile had at load, by polygon index. A
    // null tile is a gap.
    struct cell {
        fixture* tile = nullptr;
        int32_t tile_id = -1;
        std::array<uint32_t, tile_polygon_capacity> flags{};
        std::array<::tmap*, tile_polygon_capacity> maps{};
    };

    [[noreturn]] void refuse(const std::string& why) const {
        raise_event_parsing_error("floor_puzzle: " + file_name + ": " + why);
    }

    // The caller passes the capacity of the array the count will index, so a count that gets
    // through keeps the later loops in bounds.
    int32_t read_count(token_file& file, const char* what, int32_t most) const {
        int32_t n = 0;
        if (file.read_int(n) == 0) refuse(std::string("no ") + what + ".");
        if (n < 1 || n > most) refuse(std::string("the ") + what + " must be 1 to " + std::to_string(most) + ".");
        return n;
    }

    // Reads in file order: four counts (columns before rows), base name, step time, a texture per
    // kind, hex flags per kind, then one token per row for each frame. Tiles are looked up last
    // and only recorded, so a refused file leaves the floor as it was.
    void read_pattern() {
        token_file file(1);
        file.open(file_name.c_str());
        kinds = read_count(file, "number of tile kinds", kind_capacity);
        frames = read_count(file, "number of frames", frame_capacity);
        columns = read_count(file, "number of columns", side_capacity);
        rows = read_count(file, "number of rows", side_capacity);
        char token[token_file::line_size]{};
        file.next_token(token);
        base_name = token;
        if (file.read_float(step_seconds) == 0) refuse("no step time.");
        // The test below is negated so that a NaN is refused too, and its upper limit is the
        // largest float below 2^31, which keeps the cast to int32_t defined.
        const float frames_a_step = step_seconds * steps_per_second;
        // A step of no frames would divide the ticks by zero.
        if (!(frames_a_step >= 1.0f) || frames_a_step > 2147483520.0f) refuse("a step must last 1/23.4 s or more.");
        // The fraction is dropped: 0.5 s gives 11.7 and so 11 ticks.
        step_frames = static_cast<int32_t>(frames_a_step);
        for (int32_t k = 0; k < kinds; ++k) {
            file.next_token(token);
            ::tmap* map = create_tmap_from_texture(token, "");
            if (map == nullptr) refuse(std::string("no texture map for ") + token + ".");
            // Stored at once, so that release_maps finds it if a later token is refused.
            maps[static_cast<std::size_t>(k)] = map;
        }
        for (int32_t k = 0; k < kinds; ++k) file.read_hex(kind_flags[static_cast<std::size_t>(k)]);
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t r = 0; r < rows; ++r) {
                file.next_token(token);
                const std::string row = token;
                if (static_cast<int32_t>(row.size()) < columns)
                    refuse("row " + std::to_string(r) + " of frame " + std::to_string(f) + " is too short.");
                for (int32_t c = 0; c < columns; ++c) {
                    // With 3 kinds '2' gives 2 and passes, while '3' gives 3 and '/' gives -1,
                    // both refused; what is stored can index maps and kind_flags unchecked.
                    const int32_t kind = row[static_cast<std::size_t>(c)] - '0';
                    if (kind < 0 || kind >= kinds)
                        refuse("row " + std::to_string(r) + " of frame " + std::to_string(f) + " names no tile kind.");
                    patterns[static_cast<std::size_t>(f)][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                        static_cast<uint8_t>(kind);
                }
            }
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c) find_tile(r, c);
        file.close();
        tick = 0;
        frame = -1;
    }

    // Row 2, column 3 of base name "tile" looks for "tile23.OFF".
    void find_tile(int32_t r, int32_t c) {
        char name[file_name_limit + 32];
        std::snprintf(name, sizeof name, "%s%d%d.OFF", base_name.c_str(), r, c);
        const int32_t id = intern_entity_name(name, 0).index;
        fixture* tile = fixture_of_entity(id);
        // A missing tile is no error: the cell stays empty, and show and the destructor pass over
        // it.
        if (tile == nullptr) return;
        if (tile->polygons.size() > static_cast<std::size_t>(tile_polygon_capacity))
            refuse(std::string("the tile ") + name + " has more than 8 polygons.");
        cell& k = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        k.tile = tile;
        k.tile_id = id;
        for (std::size_t i = 0; i < tile->polygons.size(); ++i) {
            k.flags[i] = tile->polygons[i].flags;
            k.maps[i] = tile->polygons[i].tmap;
        }
    }

    void show(int32_t r, int32_t c) {
        const cell& k = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        if (k.tile == nullptr) return;
        const auto kind = static_cast<std::size_t>(
            patterns[static_cast<std::size_t>(frame)][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        for (std::size_t i = 0; i < k.tile->polygons.size(); ++i) {
            polygon& p = k.tile->polygons[i];
            p.tmap = maps[kind];
            // Built from the flags saved at load, not the current ones, so a kind's bits go with
            // the next frame: saved 1 with kind flags 4 gives 5, then with 2 gives 3.
            p.flags = kind_flags[kind] | k.flags[i];
        }
    }

    // Skips null slots and nulls released ones, so it works after a partial load.
    void release_maps() {
        for (::tmap*& map : maps) {
            if (map != nullptr) delete_tmap(map);
            map = nullptr;
        }
    }

    std::string file_name;
    float step_seconds = 0.0f;
    int32_t step_frames = 1;
    std::string base_name;
    std::array<::tmap*, kind_capacity> maps{};
    std::array<uint32_t, kind_capacity> kind_flags{};
    int32_t kinds = 0;
    int32_t frames = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    std::array<std::array<std::array<uint8_t, side_capacity>, side_capacity>, frame_capacity> patterns{};
    std::array<std::array<cell, side_capacity>, side_capacity> cells{};

public:
    int32_t tick = 0;
    int32_t frame = -1;
};

}  // namespace

// The prototype has only its keyword: rows stays 0 and the maps null, so its destruction touches
// no tile.
void register_floor_puzzle_event() { static const floor_puzzle_event floor_puzzle_prototype("floor_puzzle"); }
