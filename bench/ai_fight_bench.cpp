// AI against AI in the courtyard of the sample level. BM_ai_fights plays 200
// seeded fights of the hero against the orc (even fights) and the orc chief
// (odd ones), each to a death or the time limit, each from its own seeded
// spread about the level's start positions, and prints the mean length, the
// wins of each side (also of the fights that kept out of the pool), how many
// fights differ, and every fight that left a fighter in a wall, sunk into the
// floor or out of the world (those count as failures); beside them the
// highest a body rose over its floor, the most a flying body's drawn point
// moved in one step beyond its flight's travel, the strikes thrown, the mean distance
// between the two when a strike starts, how far the sword tip moves against
// the body during a strike, and the clashes; then, for each side against
// each opponent, the blows it landed and the hit points they took, its
// strikes, and the steps it spent down (fallen, in flight or getting up),
// pressed against the world (pushed back by a wall), standing idle (no
// script, no stride, no turn, its foe out of reach) or in water, and its
// deaths with hit points left. AI_FIGHT_TRACE=<fight> prints that fight step
// by step, AI_FIGHT_LIST every fight's end, and AI_FIGHT_FIXED_START plays
// every fight from the level's own start positions. BM_ai_step times one
// play step of 8 AI fighters fighting in two teams, in µs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actors/blood_spray.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "actors/weapon.h"
#include "base/config/run_flags.h"
#include "base/global.h"
#include "behaviour/ai/ai_match.h"
#include "behaviour/brains/ai_brain.h"
#include "behaviour/brains/brain.h"
#include "behaviour/scripts/move_script.h"
#include "bench/sample_data.h"
#include "game/game.h"
#include "host/registry_store.h"
#include "render/sprite.h"
#include "render/water.h"
#include "tools/writers/ter_writer.h"
#include "world/floor.h"
#include "world/level_env.h"
#include "world/room.h"
#include "world/terrain_file.h"

namespace {

namespace level = writers::sample_level;
const std::string folder = std::string(level::folder) + "\\";
constexpr int32_t fight_count = 200;
// Two minutes of play.
constexpr int32_t time_limit_steps = 18 * 120;

bool sample_data_present() {
    static const bool present = [] {
        if (bench_support::use_sample_data(level::folder)) return true;
        std::fprintf(stderr, "ai_fight_bench: no generated sample data beside the program\n");
        return false;
    }();
    return present;
}

struct loaded_level {
    environment_reference reference{0, nullptr};
    envir world;
    cast fighters;
};

void load(loaded_level& l) {
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
    l.reference.world = &l.world;
    l.reference.cast = &l.fighters;
    g_environment_reference = &l.reference;
    build_water_wave_table();
    delete_all_sprites();
    l.world.clear();
    // The crate's pieces find their pictures in the level's folder, as in play.
    current_terrain_folder = folder;
    open_terrain(l.world, (folder + level::terrain).c_str(), folder.c_str(), folder.c_str());
    for (const level::water_placement& w : level::waters())
        l.world.add_water((folder + w.model).c_str(), "", folder.c_str(), w.position.x, w.position.y, w.position.z);
    for (const auto& [fixture, room_name] : level::fixture_rooms())
        l.world.find_or_add_room(room_name.c_str())->add_fixture_public(l.world.get_fixture(fixture.c_str(), 0));
    l.world.prepare_rooms();
}

// Up to this far from its start position on each of x and z a fighter
// begins a fight, drawn from the fight's seed. Both AIs choose by chance only
// now and then, and from the very same start most seeds played the very same
// fight: 200 seeds gave some 80 different fights, and one rounding in the
// motion code flipped a score of them at once.
constexpr float start_spread = 48.0f;

// A draw in [-1, 1] from a splitmix64 stream of its own, so that the spread
// leaves the game's generators alone.
float spread_draw(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(static_cast<double>(z >> 11) / static_cast<double>(1ull << 52) - 1.0);
}

fighter* load_fighter(loaded_level& l, const char* name, int32_t start, int32_t team) {
    cast_placement p;
    p.flags.set_bit(cast_placement::at_start_position, 1);
    p.start_index = start;
    fighter* f = l.fighters.load(name, brain::ai_type, &l.reference, p);
    f->snap_to_floor();
    f->team = team;
    return f;
}

// What one side did in a fight (or summed over fights).
struct side_figures {
    int32_t blows = 0;
    double damage = 0.0;
    int32_t strikes = 0;
    int32_t down_steps = 0;
    int32_t pressed_steps = 0;
    int32_t idle_steps = 0;
    int32_t water_steps = 0;
    // Fights in which it went into water.
    int32_t wet_fights = 0;
    // Died with hit points above 0 (a fall, a lost head or legs).
    int32_t deaths_with_hp = 0;
    // Of those, the ones that lost both legs.
    int32_t deaths_legless = 0;

    void add(const side_figures& o) {
        blows += o.blows;
        damage += o.damage;
        strikes += o.strikes;
        down_steps += o.down_steps;
        pressed_steps += o.pressed_steps;
        idle_steps += o.idle_steps;
        water_steps += o.water_steps;
        wet_fights += o.wet_fights;
        deaths_with_hp += o.deaths_with_hp;
        deaths_legless += o.deaths_legless;
    }
};

// The fight AI_FIGHT_TRACE names, or -1.
int32_t traced_fight() {
    const char* v = std::getenv("AI_FIGHT_TRACE");
    return v != nullptr && *v != '\0' ? std::atoi(v) : -1;
}

struct fight_result {
    int32_t steps = 0;
    // -1 a draw at the time limit, else the side that survived.
    int32_t winner = -1;
    int32_t hits = 0;
    int32_t misplaced_side = -1;
    int32_t misplacement = 0;
    int32_t strikes = 0;
    int32_t clashes = 0;
    // Summed over the strikes.
    double strike_distance = 0.0;
    double tip_travel = 0.0;
    // The highest either body's position rose over the floor under it.
    float highest = 0.0f;
    // The most a flying body's drawn point (position plus view offset) moved
    // in one step beyond the travel of its velocity: the limbs turning about
    // the centre of mass move it a little, a snap of the body's turn far.
    float flight_jump = 0.0f;
    // The steps in which it moved more than 10 so.
    int32_t flight_jumps = 0;
    // Per side (0 the hero, 1 the opponent).
    std::array<side_figures, 2> side{};
    float hp_left[2] = {0.0f, 0.0f};
    // Where each side began.
    vec3 start[2]{};
    // The fighters' state as the fight ended: equal in two fights that went
    // the same way.
    uint32_t end_state = 0;
};

// The sword tip of the first arm block, in the fighter's own frame.
vec3 local_tip(const fighter& f) {
    const weapon* w = f.arm_controls[0].current_weapon;
    if (w == nullptr) return {};
    so3 inverse = f.orientation_;
    inverse.transpose();
    vec3 out{};
    inverse.transform_vec(w->tip_world - f.position_, out);
    return out;
}

// What one side's strikes did, watched step by step.
struct strike_watch {
    int32_t last_stamp = 0;
    bool striking = false;
    int32_t frame = 0;
    vec3 start_tip{};
    float travel = 0.0f;

    void step(const fighter& f, const ai_brain& b, fight_result& r, side_figures& own) {
        if (b.clash_stamp != last_stamp) {
            last_stamp = b.clash_stamp;
            ++r.clashes;
        }
        const move_script* s = f.current_script;
        const bool now = b.state == combat_state::wait_for_attack_script && s != nullptr && s->is_active() != 0;
        // A script that starts again in the step the last one ended runs
        // from its first frame once more.
        if (now && (!striking || s->frame < frame)) {
            if (striking) r.tip_travel += travel;
            ++r.strikes;
            ++own.strikes;
            r.strike_distance += b.distance;
            start_tip = local_tip(f);
            travel = 0.0f;
        } else if (now) {
            travel = std::max(travel, vec3::length(local_tip(f) - start_tip));
        } else if (striking) {
            r.tip_travel += travel;
        }
        striking = now;
        frame = now ? s->frame : 0;
    }
};

// Down: fallen, lying or getting up (the legs do not hold the body).
bool is_down(const fighter& f) { return f.leg_stance == 0 && f.on_rope == 0; }

const char* state_name(const ai_brain* b) {
    if (b == nullptr || b->state < 0 || b->state >= combat_state::count) return "-";
    return ai_combat_state_names[static_cast<size_t>(b->state)];
}

// One line a step: for each side its hit points, place, heading, combat
// state, script frame, whether down or in flight, the world's push, its own
// floor and the highest floor under it, how deep in water, and its
// misplacement.
void trace_step(int32_t step, fighter* const side[2], const float distance) {
    std::printf("%4d d %6.1f", step, static_cast<double>(distance));
    for (int32_t i = 0; i < 2; ++i) {
        fighter& f = *side[i];
        const vec3& p = f.position_;
        const move_script* s = f.current_script;
        environment_reference* env = f.environment;
        const float under = env != nullptr ? env->floor_height(p.x, p.y + f.full_height, p.z, 0, nullptr) : no_floor;
        std::printf(" | %s hp %6.1f at %7.1f %7.1f %7.1f h %5.1f %-24s %s%3d%s%s push %4.1f floor %6.1f under %6.1f"
                    " wet %4.2f m %d",
                    i == 0 ? "H" : "O", static_cast<double>(f.attributes->hit_points), static_cast<double>(p.x),
                    static_cast<double>(p.y), static_cast<double>(p.z), static_cast<double>(f.travel_heading),
                    state_name(dynamic_cast<const ai_brain*>(f.brain)), s != nullptr && s->is_active() != 0 ? "s" : "-",
                    s != nullptr ? s->frame : 0, is_down(f) ? " DOWN" : "", f.airborne != 0 ? " AIR" : "",
                    static_cast<double>(vec3::length(f.body_push)), static_cast<double>(f.floor_height()),
                    static_cast<double>(under), static_cast<double>(f.submersion), fighter_misplacement(f));
    }
    std::printf("\n");
}

fight_result play_fight(loaded_level& l, uint32_t seed, const char* opponent, bool trace) {
    g_blood_sprays.clear();
    l.fighters.clear();
    g_frame_counter = 0;
    seed_runtime_rand(seed);
    fighter* side[2] = {load_fighter(l, "the_hero", 0, 0), load_fighter(l, opponent, 1, 1)};
    uint64_t spread = seed;
    const float reach = std::getenv("AI_FIGHT_FIXED_START") != nullptr ? 0.0f : start_spread;
    fight_result r;
    for (int32_t i = 0; i < 2; ++i) {
        fighter* f = side[i];
        const float dx = reach * spread_draw(spread), dz = reach * spread_draw(spread);
        f->teleport(f->position_.x + dx, f->position_.y, f->position_.z + dz);
        f->snap_to_floor();
        r.start[i] = f->position_;
    }
    float hp[2] = {side[0]->hit_points(), side[1]->hit_points()};
    std::array<strike_watch, 2> watch{};
    vec3 last[2] = {side[0]->position_, side[1]->position_};
    vec3 last_drawn[2]{}, last_velocity[2] = {side[0]->velocity, side[1]->velocity};
    int32_t last_airborne[2] = {side[0]->airborne, side[1]->airborne};
    for (int32_t i = 0; i < 2; ++i) side[i]->get_view_position(last_drawn[i]);
    float last_heading[2] = {side[0]->travel_heading, side[1]->travel_heading};
    while (r.steps < time_limit_steps && living_fighters(l.fighters) == 2) {
        step_cast_fighters(l.fighters);
        ++r.steps;
        const float distance = vec3::length(side[1]->position_ - side[0]->position_);
        for (int32_t i = 0; i < 2; ++i) {
            side_figures& own = r.side[static_cast<size_t>(i)];
            side_figures& foe = r.side[static_cast<size_t>(1 - i)];
            const float now = side[i]->hit_points();
            if (now < hp[i]) {
                ++r.hits;
                ++foe.blows;
                foe.damage += static_cast<double>(hp[i] - now);
            }
            hp[i] = now;
            const auto* b = dynamic_cast<const ai_brain*>(side[i]->brain);
            if (b != nullptr) watch[static_cast<size_t>(i)].step(*side[i], *b, r, own);
            const move_script* s = side[i]->current_script;
            const bool scripted = s != nullptr && s->is_active() != 0;
            vec3 stride = side[i]->position_ - last[i];
            stride.y = 0.0f;
            last[i] = side[i]->position_;
            vec3 drawn{};
            side[i]->get_view_position(drawn);
            if (last_airborne[i] != 0 && side[i]->airborne != 0) {
                const float jump =
                    vec3::length(drawn - last_drawn[i]) - vec3::length(last_velocity[i]) / g_rate_per_second;
                r.flight_jump = std::max(r.flight_jump, jump);
                if (jump > 10.0f) ++r.flight_jumps;
            }
            last_drawn[i] = drawn;
            last_velocity[i] = side[i]->velocity;
            last_airborne[i] = side[i]->airborne;
            const bool turned = std::fabs(side[i]->travel_heading - last_heading[i]) > 0.05f;
            last_heading[i] = side[i]->travel_heading;
            if (side[i]->submersion > 0.0f) {
                if (own.water_steps == 0) own.wet_fights = 1;
                ++own.water_steps;
            }
            if (is_down(*side[i])) {
                ++own.down_steps;
            } else {
                if (vec3::length(side[i]->body_push) > 0.5f) ++own.pressed_steps;
                const bool out_of_reach = b != nullptr && distance > b->preferred_distance + 30.0f;
                if (!scripted && !turned && vec3::length(stride) < 0.25f && out_of_reach) ++own.idle_steps;
            }
            if (side[i]->floor_height() != no_floor)
                r.highest = std::max(r.highest, side[i]->position_.y - side[i]->floor_height());
            const int32_t m = fighter_misplacement(*side[i]);
            if (m != 0 && r.misplacement == 0) {
                r.misplacement = m;
                r.misplaced_side = i;
            }
        }
        if (trace) trace_step(r.steps, side, distance);
        if (r.misplacement != 0) break;
    }
    if (living_fighters(l.fighters) == 1) r.winner = side[0]->is_alive() != 0 ? 0 : 1;
    for (int32_t i = 0; i < 2; ++i)
        if (side[i]->is_alive() == 0 && side[i]->hit_points() > 0.0f) {
            ++r.side[static_cast<size_t>(i)].deaths_with_hp;
            if (side[i]->feet_count == 0) ++r.side[static_cast<size_t>(i)].deaths_legless;
        }
    for (int32_t i = 0; i < 2; ++i) r.hp_left[i] = side[i]->hit_points();
    r.end_state = fighters_state_hash(l.fighters);
    return r;
}

void BM_ai_fights(benchmark::State& state) {
    if (!sample_data_present()) {
        state.SkipWithError("no sample data");
        return;
    }
    loaded_level l;
    load(l);
    for (auto _ : state) {
        int64_t steps = 0, hits = 0, strikes = 0, clashes = 0;
        double strike_distance = 0.0, tip_travel = 0.0;
        float highest = 0.0f;
        int32_t highest_fight = -1;
        float flight_jump = 0.0f;
        int32_t flight_jump_fight = -1;
        int32_t flight_jumps = 0;
        int32_t wins[2] = {0, 0}, draws = 0, failures = 0;
        // Per opponent (orc, chief): hero wins, opponent wins.
        int32_t by_opponent[2][2] = {{0, 0}, {0, 0}};
        // The same, of the fights in which neither side went into water.
        int32_t dry_by_opponent[2][2] = {{0, 0}, {0, 0}};
        // Per opponent (orc, chief), per side (hero, opponent).
        std::array<std::array<side_figures, 2>, 2> figures{};
        const int32_t trace = traced_fight();
        std::set<uint32_t> endings;
        for (int32_t i = 0; i < fight_count; ++i) {
            const uint32_t seed = 1001001u + 7919u * static_cast<uint32_t>(i);
            const int32_t chief = i % 2;
            const fight_result r = play_fight(l, seed, chief != 0 ? "orc_chief" : "orc", i == trace);
            if (r.misplacement == 0 && r.winner >= 0) {
                ++by_opponent[chief][r.winner];
                if (r.side[0].wet_fights + r.side[1].wet_fights == 0) ++dry_by_opponent[chief][r.winner];
            }
            for (size_t k = 0; k < 2; ++k) figures[static_cast<size_t>(chief)][k].add(r.side[k]);
            endings.insert(r.end_state);
            if (std::getenv("AI_FIGHT_LIST") != nullptr)
                std::printf("fight %3d %-5s winner %2d steps %4d hits %3d hp %6.1f %6.1f from %6.1f %6.1f and "
                            "%6.1f %6.1f wet %d %d\n",
                            i, chief != 0 ? "chief" : "orc", r.winner, r.steps, r.hits,
                            static_cast<double>(r.hp_left[0]), static_cast<double>(r.hp_left[1]),
                            static_cast<double>(r.start[0].x), static_cast<double>(r.start[0].z),
                            static_cast<double>(r.start[1].x),
                            static_cast<double>(r.start[1].z), r.side[0].wet_fights, r.side[1].wet_fights);
            if (i == trace)
                std::printf("fight %d (seed %u) against the %s: %s after %d steps\n", i, seed,
                            chief != 0 ? "chief" : "orc",
                            r.winner < 0 ? "no winner" : r.winner == 0 ? "the hero won" : "the opponent won", r.steps);
            steps += r.steps;
            hits += r.hits;
            strikes += r.strikes;
            clashes += r.clashes;
            strike_distance += r.strike_distance;
            tip_travel += r.tip_travel;
            if (r.highest > highest) {
                highest = r.highest;
                highest_fight = i;
            }
            flight_jumps += r.flight_jumps;
            if (r.flight_jump > flight_jump) {
                flight_jump = r.flight_jump;
                flight_jump_fight = i;
            }
            if (r.misplacement != 0) {
                ++failures;
                std::printf("fight %d (seed %u): side %d %s after %d steps\n", i, seed, r.misplaced_side,
                            r.misplacement == 1   ? "out of the world"
                            : r.misplacement == 2 ? "stuck in a wall"
                                                  : "sunk into the floor", r.steps);
            } else if (r.winner < 0) {
                ++draws;
            } else {
                ++wins[r.winner];
            }
        }
        std::printf("%d fights: mean length %.1f steps (%.1f s), hero wins %d, orcs win %d, time limit %d, "
                    "hits per fight %.2f, failures %d\n",
                    fight_count, static_cast<double>(steps) / fight_count,
                    static_cast<double>(steps) / fight_count / 18.0, wins[0], wins[1], draws,
                    static_cast<double>(hits) / fight_count, failures);
        std::printf("against the orc: hero %d, orc %d; against the chief: hero %d, chief %d\n", by_opponent[0][0],
                    by_opponent[0][1], by_opponent[1][0], by_opponent[1][1]);
        std::printf("of the fights that kept out of the water: against the orc: hero %d, orc %d; against the chief: "
                    "hero %d, chief %d\n",
                    dry_by_opponent[0][0], dry_by_opponent[0][1], dry_by_opponent[1][0], dry_by_opponent[1][1]);
        // Two standard errors of a side's wins out of its 100 fights, at
        // the worst (even) odds: a shift smaller than this is chance.
        const double half = fight_count / 2.0;
        std::printf("different fights %zu of %d; a side's wins against one opponent vary by chance by some %.0f\n",
                    endings.size(), fight_count, 2.0 * std::sqrt(half * 0.25));
        const double per_strike = strikes > 0 ? 1.0 / static_cast<double>(strikes) : 0.0;
        std::printf("strikes per fight %.1f, distance at a strike's start %.1f, sword tip travel in a strike %.1f, "
                    "clashes per fight %.2f\n",
                    static_cast<double>(strikes) / fight_count, strike_distance * per_strike, tip_travel * per_strike,
                    static_cast<double>(clashes) / fight_count);
        std::printf("highest a body rose over its floor %.1f (fight %d)\n", static_cast<double>(highest), highest_fight);
        std::printf("most a flying body's drawn point moved in a step beyond its flight's travel %.1f (fight %d), "
                    "steps it moved more than 10 so %d\n",
                    static_cast<double>(flight_jump), flight_jump_fight, flight_jumps);
        // 100 fights against each opponent: the figures are per fight.
        constexpr double per_fight = 2.0 / fight_count;
        for (size_t o = 0; o < 2; ++o)
            for (size_t k = 0; k < 2; ++k) {
                const side_figures& f = figures[o][k];
                std::printf("%-5s %-5s: blows %5.2f (%5.1f hp each), strikes %5.1f, steps down %5.1f, pressed %5.1f, "
                            "idle %5.1f, in water %5.1f (in %d fights), deaths with hit points left %d (%d legless)\n",
                            o == 0 ? "orc" : "chief", k == 0 ? "hero" : o == 0 ? "orc" : "chief", f.blows * per_fight,
                            f.blows > 0 ? f.damage / f.blows : 0.0, f.strikes * per_fight, f.down_steps * per_fight,
                            f.pressed_steps * per_fight, f.idle_steps * per_fight, f.water_steps * per_fight,
                            f.wet_fights, f.deaths_with_hp, f.deaths_legless);
            }
        state.counters["failures"] = failures;
        state.counters["hero_wins"] = wins[0];
        state.counters["orc_wins"] = wins[1];
    }
    g_blood_sprays.clear();
    l.fighters.clear();
    delete_all_sprites();
}
BENCHMARK(BM_ai_fights)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ai_step(benchmark::State& state) {
    if (!sample_data_present()) {
        state.SkipWithError("no sample data");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    loaded_level l;
    load(l);
    seed_runtime_rand(1227u);
    g_frame_counter = 0;
    for (int32_t i = 0; i < n; ++i) {
        fighter* f = load_fighter(l, i % 2 == 0 ? "the_hero" : "orc", i % 4, i % 2);
        // Spread along the court so that the pairs meet.
        f->teleport(-450.0f + 120.0f * static_cast<float>(i), f->position_.y, i % 2 == 0 ? -150.0f : 150.0f);
        f->snap_to_floor();
        // Nobody dies, so that every step fights.
        f->attributes->value(IMMORTAL) = 1.0f;
    }
    for (auto _ : state) step_cast_fighters(l.fighters);
    g_blood_sprays.clear();
    l.fighters.clear();
    delete_all_sprites();
}
BENCHMARK(BM_ai_step)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
