/*
 * Stores the chosen type and the feature bits derived from it; type 10 is kept as 7 with bits 4, 8
 * and 32.
 */
#include "base/config/game_mode.h"

void game_mode::set(int32_t new_type) {
    type = new_type;
    switch (new_type) {
        case 0: features = 56; break;
        case 3: features = 9; break;
        case 4:
        case 5:
        case 6: features = 1; break;
        case 7: features = 12; break;
        case 8: features = 60; break;
        case 10:
            type = 7;
            features = 44;
            break;
        default: features = 0; break;
    }
}
