#pragma once
// Each feature that needs sample data adds one generator file that registers
// itself with an order number; generators run in that order. Keep the pack
// writer last: it packs the folders the others wrote.
#include <filesystem>

struct sample_paths {
    std::filesystem::path text;  // hand-written text files of the sample set
    std::filesystem::path data;  // the data folder being written
};

using sample_generator = void (*)(const sample_paths&);

// Orders in use: 100 logos, 200 palette tables (read a logo's palette), 300 sounds, 305 the scripts' world sounds, 306 songs, 310 spoken lines,
// 320 fonts, 330 menu pictures, 335 the front end's pictures, 340 the test terrain's textures and palette,
// 345 the sample level's sky panorama, 350 the animated page background,
// 410 models, 420 the sample level, 430 fighters, 440 their moves, 450 the compass,
// 700 movies, 9999 packs.
struct sample_generator_registration {
    sample_generator_registration(int order, const char* name, sample_generator generator);
};

#define TALVANE_SAMPLE_GENERATOR(order, function)                                          \
    static const sample_generator_registration function##_registration{order, #function, \
                                                                       function}
