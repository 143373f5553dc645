#pragma once
// Terrain files (.ter): the fixtures, trigger and scissor sets, sprite lists,
// light schemes, sky, start positions and zones of a level. Version 1 names
// each object's kind in a flags word; version 2 (exported from the modelling
// tool) gives each object an orientation, mirrors x and tells the kind from
// the model's file name. File units are 60 world units.
#include <cstdint>

class envir;

// Reads the file into the environment, which the caller has just cleared.
// A broken file throws file_error naming it.
void open_terrain(envir& world, const char* file_name, const char* colour_folder, const char* level_folder);

// The object kinds of version 2, from the lower-cased model path.
enum class terrain_object_kind : int32_t { fixture, trigger_set, scissor_set, light_set };
terrain_object_kind terrain_v2_kind(const char* model_path);

// Degrees of a version 2 angle to 256ths, normalised to [0, 360) first and
// truncated toward zero; the roll is negated after normalising.
int32_t terrain_angle(float degrees, bool negate);
