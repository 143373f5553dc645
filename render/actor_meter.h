#pragma once
// Heads-up drawings over the 3D view, drawn after the rooms: overlays kept
// in one list and drawn each frame, of which the actor meter is the one in
// use: a small health bar floating above a fighter, and a blue bar above the
// hero while it treads water.
#include <cstdint>
#include <memory>

#include "base/math/vec3.h"
#include "base/rect.h"

class actor;
class sprite;
struct tmap;

class overlay {
public:
    static constexpr int32_t list_capacity = 40;

    // Empty area, not visible. Every overlay enters the overlay list; a
    // full list leaves it out (it is then never drawn).
    overlay();
    // Visible on that area.
    explicit overlay(const rect& r);
    // Leaves the list, which closes the gap.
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

// Once per frame render: every visible overlay, in list order.
void draw_overlays();
// Overlays in the list.
int32_t overlay_count();

// The four corner panels a meter is placed on: their top-left corners
// (5, 5), (263, 5), (5, 155) and (263, 155), the other corner (0, 0); an
// empty rectangle for any other number.
rect corner_panel(int32_t corner);

// What a meter reads of the fighter it shows. The renderer cannot name the
// actors, so each meter holds one of these, made by the actors for a fighter.
class meter_target {
public:
    virtual ~meter_target() = default;

    virtual ::actor* get_actor() const = 0;
    // Listed in the cast of the level being played.
    virtual int32_t in_cast() const = 0;
    virtual int32_t is_alive() const = 0;
    virtual int32_t is_hero() const = 0;
    // The game's setting that shows every fighter's meter, not only the hero's.
    virtual int32_t every_meter_shown() const = 0;
    // Driven by an AI brain (kind 3) that has an objective.
    virtual int32_t follows_objective() const = 0;
    // The remaining health of its damage record: now and at most.
    virtual void health(float& current, float& maximum) const = 0;
    // The bars float 0.6 of this above the position (for a fighter its full
    // height, which puts them just over its head).
    virtual float height() const = 0;
    virtual vec3 position() const = 0;
    virtual int32_t treading() const = 0;
    // 0 to 1: how long it can still tread water.
    virtual float tread_fraction() const = 0;
};

class actor_meter : public overlay {
public:
    // Meters share this many bars, so up to this many differ in one frame.
    static constexpr int32_t sprite_count = 6;
    static constexpr int32_t texture_width = 16;
    static constexpr int32_t texture_height = 8;
    // Pixels of bar in each of its rows.
    static constexpr int32_t bar_length = 14;
    // World units.
    static constexpr float sprite_width = 36.0f;
    static constexpr float sprite_height = 3.0f;

    // Visible on corner panel `corner`, showing what the target reads of its
    // fighter; the first meter makes the shared bars.
    actor_meter(std::unique_ptr<meter_target> target, int32_t corner);
    // The cast makes one per fighter it loads. Defined with the actors
    // (actors/fighter_overlays.cpp), which know what a meter reads of them.
    actor_meter(::actor* shown, int32_t corner);
    // The last meter releases the shared bars.
    ~actor_meter() override;

    // The health bar above the fighter, while it lives in the cast and is
    // the hero (or every meter is shown), unless an AI objective drives it.
    void draw() override;
    virtual ::actor* get_actor() { return target_actor; }
    // The blue bar above the health bar while the fighter treads water.
    void draw_tread();

    ::actor* target_actor = nullptr;
    // What the meter reads of it.
    std::unique_ptr<meter_target> target;

private:
    enum class bar_look { tread, hero, other };
    // The next shared bar, filled to the fraction and drawn that far above
    // the fighter.
    void draw_bar(float fraction, int32_t fill_colour, float raise, bar_look look);
};

// The bar of a meter texture: the first trunc(f x 14) pixels of rows 1 to 6
// (from column 1) in the fill colour, the rest of the 14 in colour_red; the
// fraction is taken into 0 to 1 first.
void set_meter_bar(tmap& texture, float fraction, int32_t fill_colour);

// The shared bars while a meter exists (tests): the sprites in turn and the
// index of the next.
int32_t meter_count();
sprite* meter_sprite(int32_t i);
int32_t next_meter_sprite();
