#include "actors/projectile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "actors/actor.h"
#include "base/errors.h"
#include "base/name_compare.h"
#include "base/token_file.h"

projectile_list g_projectiles{};

namespace {

bool ends_with_no_case(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && equal_no_case(std::string_view(s).substr(s.size() - n), tail);
}

std::string token(token_file& f) {
    char text[token_file::line_size]{};
    f.next_token(text);
    return text;
}

float read_float(token_file& f) {
    float v = 0.0f;
    f.read_float(v);
    return v;
}

// Seconds into steps, truncated; a value no step count can hold is refused.
int32_t frames_of(token_file& f, const char* name) {
    const double frames = static_cast<double>(read_float(f)) * g_frames_per_second;
    if (!(frames > -2147483648.0 && frames < 2147483648.0))
        throw file_error(std::string("Time out of range in ") + name);
    return static_cast<int32_t>(frames);
}

}  // namespace

projectile_file read_projectile_file(const char* name) {
    const std::string file = name != nullptr ? name : "";
    if (!ends_with_no_case(file, ".PRJ")) throw file_error(file + " is not a projectile.");
    token_file f(1);
    f.open(file.c_str());
    projectile_file p{};
    int32_t count = 0;
    f.read_int(count);
    p.image_count = count > 1 ? 2 : 1;
    for (int32_t i = 0; i < p.image_count; ++i) p.images[static_cast<size_t>(i)] = token(f);
    const std::string kind = token(f);
    static constexpr std::array<const char*, 3> kinds{"THROWN_OBJECT", "MAGIC_BULLET", "MAGIC_BOLT"};
    const auto k = std::find_if(kinds.begin(), kinds.end(), [&](const char* w) { return equal_no_case(kind, w); });
    if (k == kinds.end()) throw file_error("Unknown projectile type : " + kind + ".");
    p.type = static_cast<int32_t>(k - kinds.begin());
    p.model_kind = ends_with_no_case(p.images[0], "OFF") ? 0 : 1;
    if (p.model_kind == 1)
        for (int32_t i = 0; i < p.image_count; ++i) {
            auto& size = p.sprite_size[static_cast<size_t>(i)];
            size[0] = read_float(f);
            size[1] = read_float(f);
            read_float(f);
        }
    const std::string weapon = token(f);
    if (!equal_no_case(weapon, "none")) {
        if (p.model_kind == 1) throw file_error("Weapon " + weapon + " may only attach to OFF.");
        p.weapon = weapon;
    }
    p.speed = read_float(f);
    p.strike_damage = read_float(f);
    p.mass = read_float(f);
    p.lifetime_frames = frames_of(f, file.c_str());
    p.reload_frames = frames_of(f, file.c_str());
    p.min_range = read_float(f);
    p.ideal_range = read_float(f);
    p.range_tolerance = read_float(f);
    const std::string sound = token(f);
    if (!equal_no_case(sound, "none")) p.flight_sound = sound;
    f.close();
    return p;
}

projectile::projectile(const char* file_name, int32_t shots_given) : shots(shots_given) {
    if (g_projectiles.count >= list_capacity) throw std::runtime_error("Too many projectiles.");
    // The file is read before the projectile joins the list: a bad one
    // leaves no entry behind.
    const projectile_file p = read_projectile_file(file_name);
    type = p.type;
    model_kind = p.model_kind;
    speed = p.speed;
    strike_damage = p.strike_damage;
    mass = p.mass;
    lifetime_frames = p.lifetime_frames;
    reload_frames = p.reload_frames;
    min_range = p.min_range;
    ideal_range = p.ideal_range;
    range_tolerance = p.range_tolerance;
    g_projectiles.entries[static_cast<size_t>(g_projectiles.count++)] = this;
    deactivate();
    trail_scale = 1.0f;
    flight_sound_started = 0;
}

projectile::~projectile() {
    auto& e = g_projectiles.entries;
    const auto end = e.begin() + g_projectiles.count;
    const auto it = std::find(e.begin(), end, this);
    if (it == end) return;
    std::move(it + 1, end, it);
    e[static_cast<size_t>(--g_projectiles.count)] = nullptr;
}

void projectile::delete_all() {
    while (g_projectiles.count > 0) delete g_projectiles.entries[static_cast<size_t>(g_projectiles.count - 1)];
}

bool projectile::uses_body(const moving_object* object) {
    if (object == nullptr) return false;
    for (int32_t i = 0; i < g_projectiles.count; ++i) {
        const projectile& p = *g_projectiles.entries[static_cast<size_t>(i)];
        if (p.body == object || p.trail == object) return true;
    }
    return false;
}

void projectile::activate(room* r) {
    flight_sound_started = 0;
    active = 1;
    age = 0;
    launched = 0;
    hit_countdown = 0;
    rooms_fixed = 1;
    bolt_length = 0.0f;
    struck = 0;
    in_room = r;
    position = velocity = {};
    frozen = 1;
    in_motion = 1;
    last_move_result = 0;
    trail_scale = 1.0f;
}

void projectile::deactivate() {
    active = 0;
    in_room = nullptr;
    frozen = 1;
}

void projectile::launch(const vec3& v) {
    flight_sound_started = 1;
    const float l = vec3::length(v);
    // The projectile's own speed is added along the throw.
    velocity = l > 0.1f ? v * ((speed + l) / l) : v;
    frozen = 0;
    launched = 1;
    struck = 0;
}

vec3& projectile::get_motion(vec3& out) const {
    // TODO: a bolt's motion runs along its model's y axis.
    return out = velocity;
}

float projectile::get_speed() const {
    vec3 m{};
    return type == projectile_file::thrown_object ? vec3::length(get_motion(m)) : speed;
}

int32_t projectile::predict_segment(capsule& out) const {
    vec3 m{};
    get_motion(m);
    out.p0 = position;
    out.p1 = type == projectile_file::magic_bolt ? position + vec3{0.0f, bolt_length, 0.0f}
                                                 : position - m / static_cast<float>(g_frames_per_second);
    out.radius = 20.0f;
    return 1;
}

void projectile::update_all() {
    for (int32_t i = 0; i < g_projectiles.count; ++i) {
        projectile& p = *g_projectiles.entries[static_cast<size_t>(i)];
        if (p.active == 0) continue;
        ++p.age;
        p.bolt_length = p.type == projectile_file::magic_bolt ? 60.0f : 0.0f;
        if (p.lifetime_frames < p.age || p.in_motion == 0) p.deactivate();
        if (p.type != projectile_file::thrown_object && p.last_move_result != 0) p.deactivate();
        if (p.hit_countdown != 0 && --p.hit_countdown == 0) p.deactivate();
    }
}

void projectile::set_ignored(actor* a, int32_t add) {
    const auto end = ignored.begin() + ignored_count;
    if (add != 0) {
        if (ignored_count < ignored_capacity) ignored[static_cast<size_t>(ignored_count++)] = a;
        return;
    }
    const auto it = std::find(ignored.begin(), end, a);
    if (it == end) return;
    std::move(it + 1, end, it);
    ignored[static_cast<size_t>(--ignored_count)] = nullptr;
}

int32_t projectile::ignores_actor(const actor* a) const {
    return std::find(ignored.begin(), ignored.begin() + ignored_count, a) != ignored.begin() + ignored_count ? 1 : 0;
}
