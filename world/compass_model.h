#pragma once
// The level's compass model: the body of "overlays\compass.off" that the
// renderer's compass places and draws.
#include <memory>

#include "render/compass.h"
#include "world/polygonal_body.h"

class compass_model : public compass_body {
public:
    explicit compass_model(std::unique_ptr<polygonal_body> model);

    void place(const vec3& position, const so3& orientation, const camera_view& camera) override;
    void draw_turned(const so3& rotation, const camera_view& camera) override;

    std::unique_ptr<polygonal_body> body;
};

// A compass on its model, read from the overlays folder; file_error when the
// model cannot be read.
// TODO: the terrain's environment makes one for each level and frees it with
// the level.
std::unique_ptr<compass> make_level_compass();
