#pragma once
// Portraits of the characters: each character's fighter, loaded from its
// actor file, standing and drawn by the software rasterizer into the frame
// picture of its menu button, in the colours of the page now showing. A
// fighter is drawn once per size and kept for the run.
#include <array>
#include <cstdint>
#include <memory>

#include "render/bitmap.h"

class fighter;

// Draws character c's fighter inside the picture (a margin of the frame kept
// clear); nothing for "None", an index outside the lists, or a fighter that
// cannot be loaded.
void draw_fighter_portrait(int32_t character, bitmap_imp& picture);
// The same into each picture of a button's states.
void draw_fighter_portrait(int32_t character, std::array<bitmap_imp, 4>& pictures);
// Forgets the drawn fighters (tests that change the data set).
void forget_fighter_portraits();
// Character c's fighter as its portrait shows it: loaded from its files,
// standing on a floor at height 0 in its guard, sword in hand (not the
// outstretched arms of its loaded limbs); null for "None" or an index
// outside the lists. The loader's errors pass through.
std::unique_ptr<fighter> portrait_fighter(int32_t character);
