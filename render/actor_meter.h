#pragma once
// Heads-up displays drawn over the 3D view after the rooms: overlays, kept
// in one list and drawn each frame, of which the actor meter is the one in
// use (a fighter's health bar, and a blue bar while it treads water).
#include <cstdint>

#include "base/rect.h"

class actor;

class overlay {
public:
    static constexpr int32_t list_capacity = 40;

    // Empty, not shown.
    overlay();
    // Shown on that rectangle.
    explicit overlay(const rect& r);
    virtual ~overlay();
    overlay(const overlay&) = delete;
    overlay& operator=(const overlay&) = delete;

    virtual void draw() {}
    void show() { visible = 1; }
    void hide() { visible = 0; }
    void set_rect(const rect& r) { area = r; }

    rect area{};
    int32_t visible = 0;

private:
    void enter_list();
};

// Every shown overlay in list order, once per frame.
void draw_overlays();
int32_t overlay_count();

// The four corner panels a meter is placed on.
rect corner_panel(int32_t corner);

class actor_meter : public overlay {
public:
    // The cast makes one per fighter it loads.
    actor_meter(::actor* shown, int32_t corner);

    // The health bar floating above the fighter.
    // TODO: the shared meter textures and sprites, the bar and its placement
    // above the fighter come with the overlays.
    void draw() override {}
    virtual ::actor* get_actor() { return target_actor; }
    // The treading-water bar of the hero.
    // TODO: with the overlays.
    void draw_tread() {}

    ::actor* target_actor = nullptr;
};
