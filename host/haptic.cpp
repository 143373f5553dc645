/*
 * Keeps the one force library the program uses and reads and writes 32-bit values inside its
 * effect blocks. The library is made on the first load, unless a recording one or none at all was
 * chosen before. The choice is held in a function-level static without a lock.
 */
#include "host/haptic.h"

namespace host {

std::unique_ptr<force_library> make_sdl_force_library();

namespace {

// A null library is a valid outcome, so made tells "none" apart from "not tried yet".
struct library_choice {
    bool made = false;
    std::unique_ptr<force_library> library;
};

library_choice& choice() {
    static library_choice state;
    return state;
}

}  // namespace

int32_t read_block_i32(const force_block& block, std::size_t at) {
    if (at + 4 > block.size()) return 0;
    // Lowest byte first on any machine: 0x10 0x27 0x00 0x00 reads as 10000.
    return static_cast<int32_t>(uint32_t{block[at]} | uint32_t{block[at + 1]} << 8 | uint32_t{block[at + 2]} << 16 |
                                uint32_t{block[at + 3]} << 24);
}

void write_block_i32(force_block& block, std::size_t at, int32_t value) {
    if (at + 4 > block.size()) return;
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) block[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t recording_force_library::init_system() {
    ++inits;
    return result;
}

int32_t recording_force_library::exit_system() {
    ++exits;
    return result;
}

int32_t recording_force_library::effect(force_block& block) {
    // Stored before the hit field is cleared, so the record shows the block as the caller passed
    // it.
    blocks.push_back(block);
    if (clear_hits) write_block_i32(block, force_hit_pending_at, 0);
    return result;
}

force_library* load_force_library() {
    library_choice& state = choice();
    if (!state.made) {
        // Set even if the result is null, so a failed attempt is not repeated.
        state.made = true;
        state.library = make_sdl_force_library();
    }
    return state.library.get();
}

recording_force_library& use_recording_force_library() {
    auto fresh = std::make_unique<recording_force_library>();
    recording_force_library& ref = *fresh;
    choice().made = true;
    choice().library = std::move(fresh);
    // The reference is valid only until another choice replaces this library.
    return ref;
}

void use_no_force_library() {
    choice().made = true;
    choice().library.reset();
}

void use_sdl_force_library() {
    choice().made = false;
    choice().library.reset();
}

}  // namespace host
