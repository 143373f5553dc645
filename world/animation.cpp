// The .vue reader, the keyframe tracks and their playback on fixtures and
// actor limbs.
#include "world/animation.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "actors/actor.h"
#include "actors/fighter.h"
#include "actors/limb.h"
#include "base/errors.h"
#include "base/name_compare.h"
#include "base/token_file.h"
#include "world/entity.h"
#include "world/entity_names.h"
#include "world/fixture.h"

namespace {

// Rotations between the modelling package's axes and the world's: the file's
// corrections of the right and left sides, reset for every file read.
so3 right_correction{}, left_correction{};

// The result is cut at 511 characters. The format must hold exactly one %s, since the name is the
// single argument passed.
std::string formatted(const char* format, const char* name) {
    char text[512]{};
    std::snprintf(text, sizeof text, format, name);
    return text;
}

// Text longer than N - 1 characters is cut; the zero fill beforehand leaves the terminator that
// strncpy does not write in that case.
template <size_t N>
void copy_name(std::array<char, N>& out, const char* text) {
    out.fill('\0');
    std::strncpy(out.data(), text, N - 1);
}

so3 product(const so3& a, const so3& b) { return a.multiply(b); }
// The matrix is taken by value, so transposing it leaves the caller's own untouched. For a
// rotation the transpose is also the inverse, which is how it is used throughout.
so3 transposed(so3 r) { return r.transpose(); }

// Nine values given column by column.
so3 from_columns(const float* v) {
    so3 m{};
    m.set_elements(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    return m;
}

// x negated, y and z exchanged.
so3 axis_change() {
    // The matrix is symmetric and its own inverse, so applying it twice gives the vector back: (1,
    // 2, 3) becomes (-1, 3, 2), then (1, 2, 3) again.
    so3 s{};
    s.m = {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    return s;
}

// Slot 0 of each channel holds the plain position; slots 1 to 4 hold the cubic made from it.
vec3 key_position(const animation_key& k) { return {k.channels[0][0], k.channels[1][0], k.channels[2][0]}; }

// Slots 1 to 4 keep their old values, so compute_track_cubics() has to run before value() reflects
// the new position.
void set_key_position(animation_key& k, const vec3& p) {
    k.channels[0][0] = p.x;
    k.channels[1][0] = p.y;
    k.channels[2][0] = p.z;
}

vec3 turned(const so3& r, const vec3& v) {
    vec3 out{};
    r.transform_vec(v, out);
    return out;
}

// The result points into the argument and lives no longer than it does. A name without a backslash
// comes back whole.
const char* after_backslash(const char* name) {
    const char* slash = std::strrchr(name, '\\');
    return slash == nullptr ? name : slash + 1;
}

bool ends_with_no_case(const char* text, const char* tail) {
    // The lengths are compared before they are subtracted: for a text shorter than the tail, n - m
    // would wrap round to a huge offset.
    const size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && equal_no_case(std::string_view(text + n - m, m), tail);
}

}  // namespace

// Evaluates the cubic from this key towards the next by Horner's scheme, u running from 0 at this
// key to 1 at the next. Slot 4 is the constant term, so u = 0 gives the key's own position.
float animation_key::value(int32_t channel, float u) const {
    const auto& c = channels[static_cast<size_t>(channel)];
    return ((c[1] * u + c[2]) * u + c[3]) * u + c[4];
}

// Fits one cubic per key and channel, covering the stretch up to the following key. It reads slot
// 0 of the neighbours and writes slots 1 to 4 of the key itself, so it can be run again whenever
// keys are added or moved.
void compute_track_cubics(animation_object& object) {
    const int32_t n = static_cast<int32_t>(object.keys.size());
    // Indexes past the end fall back to the last key. For the last key itself p1 then equals p0
    // and both slopes are 0, which leaves a constant.
    const auto key = [&](int32_t i) -> animation_key& {
        return *object.keys[static_cast<size_t>(i < n - 1 ? i : n - 1)];
    };
    // Keys of equal frames give no slope rather than a division by zero.
    const auto slope = [](float p0, float p1, int32_t f0, int32_t f1) {
        // The frame difference is taken in 64 bits because frames may lie near both ends of the
        // 32-bit range.
        return f1 == f0 ? 0.0f : (p1 - p0) / static_cast<float>(static_cast<int64_t>(f1) - f0);
    };
    for (int32_t i = 0; i < n; ++i) {
        animation_key& k = key(i);
        for (size_t ch = 0; ch < 3; ++ch) {
            float m0 = 0.0f, m1 = 0.0f;
            // m0 is the slope of the stretch arriving at this key; the first key has none before
            // it and starts at slope 0.
            if (i != 0 && i != n - 1) m0 = slope(key(i - 1).channels[ch][0], k.channels[ch][0], key(i - 1).frame, k.frame);
            // m1 is the slope of the stretch after the next key. It needs key i + 2, so the
            // stretch that ends on the last key arrives with slope 0.
            if (i < n - 2) m1 = slope(key(i + 1).channels[ch][0], key(i + 2).channels[ch][0], key(i + 1).frame, key(i + 2).frame);
            const float p0 = k.channels[ch][0], p1 = key(i + 1).channels[ch][0];
            // These coefficients make the cubic pass through p0 and p1 with slopes m0 and m1.
            // Positions 0, 10, 20, 40 on frames 0 to 3 give, for key 1, m0 = 10 and m1 = 20, hence
            // 10, -10, 10, 10: u = 0 yields 10, u = 0.5 yields 13.75 and u = 1 yields 20.
            k.channels[ch][1] = 2.0f * (p0 - p1) + m0 + m1;
            k.channels[ch][2] = 3.0f * (p1 - p0) - 2.0f * m0 - m1;
            k.channels[ch][3] = m0;
            k.channels[ch][4] = p0;
        }
    }
}

// Leaves the pose at frame f in current. Before the first key the first pose holds, after the last
// key the last one; a track without keys leaves current as it was.
void animation_object::evaluate(float f) {
    if (keys.empty()) return;
    size_t found = keys.size();
    // The first key at or after f is taken, so the keys must be in rising frame order.
    for (size_t i = 0; i < keys.size(); ++i)
        if (static_cast<float>(keys[i]->frame) >= f) {
            found = i;
            break;
        }
    if (found == keys.size()) {
        found = keys.size() - 1;
        f = static_cast<float>(keys[found]->frame);
    }
    animation_key* next = keys[found];
    // On an exact hit, or before the first key, both ends are the same key and u becomes 0. With
    // keys on frames 10 and 20, f = 15 gives prev 10, next 20 and u = 0.5.
    animation_key* prev = (static_cast<float>(next->frame) != f && found > 0) ? keys[found - 1] : next;
    const float u = next->frame == prev->frame
                        ? 0.0f
                        : (f - static_cast<float>(prev->frame)) /
                              static_cast<float>(static_cast<int64_t>(next->frame) - prev->frame);
    current.kind = kind;
    current.frame = static_cast<int32_t>(f);
    // The cubic belongs to the earlier key, so prev is evaluated. The result goes to slot 0, where
    // key_position() looks for it.
    for (int32_t ch = 0; ch < 3; ++ch) current.channels[static_cast<size_t>(ch)][0] = prev->value(ch, u);
    current.orientation = u != 0.0f ? so3(so3_interpolate(prev->orientation, next->orientation, u)) : prev->orientation;
    current_prev = prev;
    current_next = next;
    current_fraction = u;
}

// --- animation ---------------------------------------------------------------

animation::animation() = default;
animation::~animation() = default;

// Collects the keys per object in temporary vectors, then hands each vector to its object once the
// file is finished. objects must be empty on entry, because reading and objects are matched by
// index.
void animation::read_vue(const char* file) {
    // The corrections outlive the call, so without this reset a file lacking its own would inherit
    // those of the file read before.
    right_correction.set_identity();
    left_correction.set_identity();
    token_file in(-1);
    in.open(file);
    char word[token_file::line_size]{};
    in.next_token(word);
    if (!equal_no_case(word, "VERSION")) throw file_error(formatted("%s is not a valid format.", file));
    int32_t version = 0;
    in.read_int(version);
    const so3 s = axis_change();
    const so3 s_t = transposed(s);
    // Transform lines that come before the first obtiv line get this frame number.
    int32_t frame = -9999;
    std::vector<std::unique_ptr<std::vector<animation_key>>> reading;
    char line[token_file::line_size]{};
    while (in.read_line(line) != 0) {
        char keyword[32]{};
        if (std::sscanf(line, "%31s", keyword) != 1) continue;
        // The keyword is expected in the first column, as its length is counted from the start of
        // the line.
        char* rest = line + std::strlen(keyword);
        if (*rest == ' ') ++rest;
        float v[12]{};
        // Frames count from 0, so a highest obtiv of 99 gives a frame_count of 100. The number
        // also stamps the transform lines that follow.
        if (equal_no_case(keyword, "obtiv")) {
            // The last frame number keeps a frame after it.
            if (std::sscanf(rest, "%d", &frame) == 1 && frame < INT32_MAX && frame + 1 > frame_count)
                frame_count = frame + 1;
        } else if (equal_no_case(keyword, "rightxform") || equal_no_case(keyword, "leftxform")) {
            // Nine values are enough here: the last three are read but play no part in the
            // correction. A shorter line leaves the correction as it was.
            if (std::sscanf(rest, "%f %f %f %f %f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                            &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) < 9)
                continue;
            (keyword[0] == 'r' || keyword[0] == 'R' ? right_correction : left_correction) = from_columns(v);
        } else if (equal_no_case(keyword, "transform")) {
            // Quotes become blanks so that the scan below picks up the bare object name. A name
            // must not contain a blank, as %s stops there and the numbers would no longer line up.
            for (char* c = rest; *c != '\0'; ++c)
                if (*c == '"') *c = ' ';
            // The scan writes up to 79 characters and a terminator, so name_size must not fall
            // below 80.
            char object_name[animation_object::name_size]{};
            if (std::sscanf(rest, "%79s %f %f %f %f %f %f %f %f %f %f %f %f", object_name, &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) != 13)
                continue;
            // The corrections act in the file's axes, on either side of the file's matrix, and the
            // outer pair then changes axes. With identity corrections an identity in the file
            // stays an identity, since s times its transpose cancels.
            const so3 m = product(product(product(product(s, left_correction), from_columns(v)), right_correction), s_t);
            // The same axis change as s, with a scale of 60: a file position of (1, 2, 3) becomes
            // (-60, 180, 120). The corrections do not touch the position.
            vec3 t{60.0f * -v[9], 60.0f * v[11], 60.0f * v[10]};
            // Directories are dropped and a missing extension is filled in, so "dir\arm" becomes
            // "arm.OFF". bind_to_actor() later compares this name with the body names.
            std::string short_name = after_backslash(object_name);
            if (short_name.find('.') == std::string::npos) short_name += ".OFF";
            animation_object* object = nullptr;
            size_t index = 0;
            for (; index < objects.size(); ++index)
                if (equal_no_case(objects[index]->name.data(), short_name)) {
                    object = objects[index].get();
                    break;
                }
            // When the search fails, index equals the old size of objects, which is just the slot
            // the two push_back calls fill; reading[index] below is then the new track.
            if (object == nullptr) {
                objects.push_back(std::make_unique<animation_object>());
                object = objects.back().get();
                copy_name(object->name, short_name.c_str());
                object->kind = 1;
                object->owner = this;
                reading.push_back(std::make_unique<std::vector<animation_key>>());
                reading.back()->reserve(animation_object::key_capacity);
            }
            std::vector<animation_key>& keys = *reading[index];
            if (static_cast<int32_t>(keys.size()) >= animation_object::key_capacity)
                throw file_error(formatted("%s has too many keys.", file));
            // The lever keeps its frame-1 position from frame 2 on.
            if (equal_no_case(short_name, "96prtlvr.off") && frame >= 2 && keys.size() >= 2) t = key_position(keys[1]);
            animation_key k{};
            k.kind = 1;
            k.frame = frame;
            k.used = 1;
            k.orientation = m;
            set_key_position(k, t);
            keys.push_back(k);
        }
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        animation_object& o = *objects[i];
        // The keys move into shared storage so that share_from() can let several animations use
        // them. Pointers to them are taken after shrink_to_fit(), which may move the elements; the
        // vector must not be resized from then on.
        o.storage = std::make_shared<std::vector<animation_key>>(std::move(*reading[i]));
        o.storage->shrink_to_fit();
        o.keys.clear();
        // The two extra places are for the lead keys that bind_to_actor() inserts.
        o.keys.reserve(o.storage->size() + 2);
        for (animation_key& k : *o.storage) o.keys.push_back(&k);
        o.key_count = static_cast<int32_t>(o.keys.size());
    }
    kind = 1;
}

// Builds tracks that point at the source's keys without copying them; holding the same storage
// keeps those keys alive if the source is removed. With owns_data at 0, bind_to_actor() does not
// shift the shared frames again.
void animation::share_from(const animation& from) {
    owns_data = 0;
    source = const_cast<animation*>(&from);
    kind = from.kind;
    // A source that has been played counts its lead frames in frame_count; the lead frames are
    // taken off to get the recorded length.
    frame_count = from.frame_count - from.lead_frames;
    for (const auto& s : from.objects) {
        auto o = std::make_unique<animation_object>();
        o->name = s->name;
        o->kind = s->kind;
        o->storage = s->storage;
        o->owner = this;
        // A source bound to limbs holds its lead keys at both ends.
        const bool leads = s->driven_limb != nullptr && s->keys.size() >= 2;
        // The lead keys are members of the source's own object, not part of the storage, and would
        // dangle once it is gone. Of five pointers in a bound track, indexes 1 to 3 are taken.
        const size_t first = leads ? 1 : 0, last = leads ? s->keys.size() - 1 : s->keys.size();
        for (size_t i = first; i < last; ++i) o->keys.push_back(s->keys[i]);
        o->key_count = static_cast<int32_t>(o->keys.size());
        objects.push_back(std::move(o));
    }
}

void animation::load(const char* file, const char* animation_name, int32_t relative) {
    actor_relative = relative;
    copy_name(name, animation_name);
    copy_name(file_name, file);
    // The file name is already stored above, so if this animation is in the list the search can
    // find it; the test keeps it from sharing from itself. Shared keys already carry their cubics,
    // hence the early return.
    if (const animation* from = the_animation_list().find_file(file); from != nullptr && from != this) {
        share_from(*from);
        return;
    }
    owns_data = 1;
    if (ends_with_no_case(file, "VUE")) {
        read_vue(file);
    } else if (!ends_with_no_case(file, "LWS")) {
        throw file_error(formatted("%s is not a valid animation file.", file));
    }
    for (auto& o : objects) compute_track_cubics(*o);
    // TODO: the "diagfiles" size line of the animation statistics file.
}

// Ties tracks to the actor's limbs by body name; it has to come before play(). The result is 0 for
// a null actor or a full table and 1 otherwise, even when no track found a limb. The first actor
// bound is the one that leads the animation.
int32_t animation::bind_to_actor(actor* a) {
    if (a == nullptr || actor_count >= actor_capacity) return 0;
    actor_ids[static_cast<size_t>(actor_count)] = a->id;
    actors[static_cast<size_t>(actor_count)] = a;
    ++actor_count;
    bool any = false;
    for (auto& o : objects) {
        // A track already driving a limb is passed over, so a second actor gets the tracks the
        // first left free.
        if (o->driven_limb != nullptr || o->keys.empty()) continue;
        for (limb* l : a->limb_table) {
            if (l == nullptr) continue;
            for (const auto& b : l->bodies) {
                // Both names are compared without their directories and without regard to case.
                // The first matching body wins.
                if (b == nullptr || !equal_no_case(after_backslash(b->name.data()), o->name.data())) continue;
                o->body = b.get();
                o->driven_limb = l;
                break;
            }
            if (o->driven_limb != nullptr) break;
        }
        if (o->driven_limb == nullptr) continue;
        any = true;
        bound_to_limbs = 1;
        // Room for the lead keys; until the first play they repeat the ends.
        o->lead_in = *o->keys.front();
        o->lead_out = *o->keys.back();
        // The list now points into the animation_object itself, so the object must stay at its
        // address; objects holds it by unique_ptr for that.
        o->keys.insert(o->keys.begin(), &o->lead_in);
        o->keys.push_back(&o->lead_out);
        o->key_count += 2;
    }
    // Recorded keys move later by lead_in_frames, which frees the opening frames for the blend
    // from the present pose. The keys may be shared, so the shift is left to the animation that
    // owns them.
    if (owns_data != 0 && any) {
        const auto delay = [](animation_key& k) {
            if (k.frame <= INT32_MAX - lead_in_frames) k.frame += lead_in_frames;
        };
        for (auto& o : objects) {
            const size_t n = o->keys.size();
            if (o->driven_limb != nullptr) {
                // The first and last pointers are the lead keys and stay put. Writing i + 1 < n
                // rather than i < n - 1 avoids wrapping when n is 0.
                for (size_t i = 1; i + 1 < n; ++i) delay(*o->keys[i]);
            } else {
                // Tracks without a limb move too, which keeps fixtures in step with the actor.
                for (animation_key* k : o->keys) delay(*k);
            }
        }
    }
    return 1;
}

// Closes the gap in place and keeps the order, so when the leading actor leaves, the next one
// takes slot 0 and leads.
void animation::unbind_actor(const actor* a) {
    int32_t kept = 0;
    for (int32_t i = 0; i < actor_count; ++i) {
        if (actors[static_cast<size_t>(i)] == a) continue;
        actors[static_cast<size_t>(kept)] = actors[static_cast<size_t>(i)];
        actor_ids[static_cast<size_t>(kept)] = actor_ids[static_cast<size_t>(i)];
        ++kept;
    }
    if (kept == actor_count) return;
    actor_count = kept;
    // Freed slots are cleared so that no pointer to the departed actor remains in the table.
    for (size_t i = static_cast<size_t>(kept); i < actors.size(); ++i) actors[i] = nullptr;
    // Its limbs go with it.
    for (auto& o : objects)
        if (o->driven_limb != nullptr && o->driven_limb->actor == a) {
            // With body null as well, apply_object() still evaluates the track but writes to
            // nothing.
            o->driven_limb = nullptr;
            o->body = nullptr;
        }
    // finish() has nothing to add here, as its other work is on bound actors and none is left.
    if (actor_count == 0) playing = 0;
}

void animation::set_loop(int32_t first, int32_t last) {
    looping = 1;
    first_loop_frame = first;
    last_loop_frame = last;
}

void animation::set_origin(float x, float y, float z) { origin = anchor = {x, y, z}; }

// Origin and anchor move by the same amount, so the pivot of the turn keeps its place within the
// recording.
void animation::move_origin(float dx, float dy, float dz) {
    const vec3 d{dx, dy, dz};
    origin = origin + d;
    anchor = anchor + d;
}

// Places the recording in the world, takes over the bound actors and starts at frame 0. Fixtures
// come first, then the attached body, then the actors' pose, and the lead keys last, because they
// depend on all of these.
void animation::play() {
    // Lead frames of an earlier play are taken off first; otherwise each replay would lengthen the
    // animation.
    frame_count -= lead_frames;
    lead_frames = 0;
    bool first_fixture = true;
    for (auto& o : objects) {
        const int32_t id = intern_entity_name(o->name.data(), 0).index;
        if (id < 0 || entity_exists(id) == 0) continue;
        auto* f = dynamic_cast<fixture*>(find_entity(id));
        // At least two keys are needed because keys[1] is read below.
        if (f == nullptr || o->keys.size() < 2) continue;
        o->driven_fixture = f;
        o->body = f;
        if (!first_fixture) continue;
        first_fixture = false;
        const animation_key& second = *o->keys[1];
        // Chosen so that this key lands on the fixture where it stands now: a fixture at x = 500
        // and a key at x = 120 give an origin of 380.
        origin = f->polygonal_body::position - key_position(second);
        // Solved the same way for rotation: turn times the key's orientation gives the fixture's
        // present orientation. With the anchor on the fixture, turning leaves its position alone.
        turn = product(f->polygonal_body::orientation, transposed(second.orientation));
        anchor = f->polygonal_body::position;
        // Once a fixture has fixed the placement, the block further down must not overwrite it
        // with the actor's position.
        actor_relative = 0;
        // carry_offset shifts the limb tracks against the fixtures: update() and
        // reapply_to_limbs() add it to the origin for limbs, while fixtures get the plain origin.
        if (equal_no_case(name.data(), "kobold_switch_pull") && equal_no_case(o->name.data(), "96prtlvr.off")) {
            carry_offset = {0.0f, 21.6f, -69.0f};
        } else if (equal_no_case(name.data(), "k9_box_carry") || equal_no_case(name.data(), "k10_box_carry")) {
            carry_offset = {-52.5f, 52.5f, 0.0f};
            carry_box = 1;
        }
    }
    if (attached_body != nullptr) {
        // The start pose is recorded so that apply_object() can carry the animation along by
        // however far the body has moved and turned since.
        attached_start_position = attached_body->polygonal_body::position;
        attached_start_inverse = transposed(attached_body->polygonal_body::orientation);
        for (auto& o : objects)
            if (o->keys.size() >= 2)
                o->attached_offset = attached_start_position - (key_position(*o->keys[1]) + origin);
    }
    // This must precede playing = 1: on a replay the search would otherwise find this very
    // animation and stop it.
    if (actor_count > 0) the_animation_list().stop_for_actor(actors[0]);
    playing = 1;
    current_frame = 0;
    for (int32_t i = 0; i < actor_count; ++i) {
        actor* a = actors[static_cast<size_t>(i)];
        a->external_animation = 1;
        // TODO: the interaction word of the arm control for the interaction
        // animations.
        if (auto* f = dynamic_cast<fighter*>(a); f != nullptr) f->turn_arm_models(0);
        a->velocity = {};
        // The limbs are posed before add_lead_keys(), which reads their bodies as the starting
        // pose.
        a->pose_limbs();
    }
    if (actor_count == 0) return;
    actor* first = actors[0];
    if (actor_relative != 0 && !objects.empty() && objects.front()->keys.size() >= 2) {
        // In a track bound to a limb, keys[1] is the first recorded key, behind the lead-in. The
        // origin puts that key of the first object on the actor's position, and the turn brings in
        // the actor's heading.
        origin = first->position_ - key_position(*objects.front()->keys[1]);
        turn.set_y_rotation(-first->angles[0]);
        anchor = first->position_;
    }
    add_lead_keys();
}

// Fills the keys that blend from the present pose into the recording and out of it to the stored
// pose, then refits the cubics. It reads actors[0], so an actor must be bound, and origin, turn
// and anchor must be settled.
void animation::add_lead_keys() {
    lead_frames = lead_in_frames + lead_out_frames;
    if (frame_count > INT32_MAX - lead_frames) frame_count = INT32_MAX - lead_frames;
    frame_count += lead_frames;
    const so3 back = transposed(turn);
    // A get-up played on its fighter ends with the body at its standing
    // height over the floor: the root limb is lifted there and every limb
    // above it by as much, so each stays on its joint.
    const bool getup = ends_with_no_case(file_name.data(), "getup_f.vue") || ends_with_no_case(file_name.data(), "getup_b.vue");
    fighter* stander = getup && actor_relative != 0 ? dynamic_cast<fighter*>(actors[0]) : nullptr;
    float lift = 0.0f;
    bool lift_found = false;
    if (stander != nullptr) {
        // The height is in the recording's own coordinates. Floor 10, stand height 100 and origin
        // y 30 give 80; a root whose last key is at y 60 then has a lift of 20, and a limb ending
        // at y 90 goes to 110.
        const float standing = stander->floor_height() + stander->stand_height - origin.y;
        for (const auto& o : objects)
            if (o->driven_limb != nullptr && o->driven_limb->parent == nullptr && o->keys.size() >= 3) {
                lift = standing - key_position(*o->keys[o->keys.size() - 2]).y;
                lift_found = true;
                break;
            }
        // Without a root track there is nothing to measure from, so lift holds the height itself
        // and replaces y below instead of being added.
        if (!lift_found) lift = standing;
    }
    for (auto& o : objects) {
        const size_t n = o->keys.size();
        if (n < 2) continue;
        // Such a track has no lead keys of its own; its end keys copy their neighbours, so it
        // rests while the limbs blend.
        if (o->driven_limb == nullptr) {
            *o->keys[0] = *o->keys[1];
            *o->keys[n - 1] = *o->keys[n - 2];
        } else {
            limb& l = *o->driven_limb;
            animation_key in{};
            in.kind = o->kind;
            in.used = 1;
            in.frame = 0;
            if (l.body != nullptr) {
                // This and the position below undo the turn and offsets that apply_object() adds.
                // Without a turn, a limb at x = 310 with origin x 300 and no carry offset gets a
                // key at x = 10.
                in.orientation = product(back, l.body->orientation);
                vec3 p = anchor + turned(back, l.body->position - anchor);
                if (attached_body != nullptr) p = p - (attached_body->polygonal_body::position - attached_start_position);
                set_key_position(in, p - origin - carry_offset);
            }
            const animation_key& last = *o->keys[n - 2];
            animation_key out{};
            out.kind = o->kind;
            out.used = 1;
            // The lead-out is reached on the last frame before the end (the
            // keys of recorded motion fall on every frame, so this is the
            // recorded key count plus the lead frames, less one); a track
            // keyed sparsely still ends after its last key.
            out.frame = last.frame <= INT32_MAX - lead_out_frames ? last.frame + lead_out_frames : INT32_MAX;
            // The blend ends in the limb's stored orientation, while the position stays that of
            // the last recorded key.
            out.orientation = l.stored_orientation;
            vec3 p = key_position(last);
            if (stander != nullptr) {
                // TODO: limbs flagged as special keep the recorded height.
                p.y = lift_found ? p.y + lift : lift;
            }
            set_key_position(out, p);
            o->lead_in = in;
            o->lead_out = out;
            o->keys[0] = &o->lead_in;
            o->keys[n - 1] = &o->lead_out;
        }
        for (size_t i = 0; i + 1 < n; ++i) o->keys[i]->next = o->keys[i + 1];
        // The new end keys have empty coefficients and also change the slopes next to them, so the
        // whole track is refitted.
        compute_track_cubics(*o);
    }
}

// Poses one track at a frame, at most once until its applied flag is cleared. The parent goes
// first by recursion, so the parent chain must not form a loop. A severed limb is left alone.
void animation::apply_object(animation_object& o, int32_t frame, const vec3& at) {
    if (o.applied != 0) return;
    if (o.driven_limb != nullptr && o.driven_limb->severed != 0) return;
    if (o.parent != nullptr) apply_object(*o.parent, frame, at);
    if (kind != 0 && kind != 1) throw std::runtime_error("INVALID ANIMATION TYPE");
    o.evaluate(static_cast<float>(frame));
    so3 m = o.current.orientation;
    vec3 p = key_position(o.current);
    // Scaling comes before the offset is added, so it sizes the recorded motion and not the place
    // in the world. The leading actor's scale counts for fixtures too.
    if (actor_count > 0 && actors[0] != nullptr) p = p * actors[0]->scale;
    if (carry_box != 0 && equal_no_case(o.name.data(), "94BIGBOX.off")) {
        // Shifts the box so that its point at carry_offset stays put while the box rotates; an
        // unrotated box gives a shift of 0. update() reuses the value for another object.
        carry_position = turned(m, carry_offset * -1.0f) + carry_offset;
        p = p + carry_position;
    }
    p = p + at;
    // Applies the attached body's motion since play(): a rotation about its starting position,
    // then its displacement. A body that has not moved changes nothing.
    const auto follow = [&] {
        if (attached_body == nullptr) return;
        const so3 r = product(attached_body->polygonal_body::orientation, attached_start_inverse);
        const vec3& s = attached_start_position;
        m = product(r, m);
        p = s + turned(r, p - s) + (attached_body->polygonal_body::position - s);
    };
    const auto turn_about_anchor = [&] {
        m = product(turn, m);
        p = anchor + turned(turn, p - anchor);
    };
    // Rotations do not commute, so the order matters: an actor-relative recording is first turned
    // into place and then carried, the other kind is carried first.
    if (actor_relative != 0) {
        turn_about_anchor();
        follow();
    } else {
        follow();
        turn_about_anchor();
    }
    if (o.body != nullptr) {
        // The orientation is written before update_world() in both branches, so the update sees
        // the full new pose.
        o.body->orientation = m;
        if (o.driven_fixture != nullptr) {
            o.driven_fixture->set_position(p.x, p.y, p.z);
            o.driven_fixture->update_world();
        } else {
            o.body->position = p;
            o.body->update_world();
        }
    }
    o.applied = 1;
    // The limb keeps this pose through the tree's posing.
    if (o.driven_limb != nullptr) o.driven_limb->pose_locked = 1;
}

// Poses the limbs again at the current frame without advancing it. All flags are cleared before
// the second loop, since apply_object() recurses into parents and clearing as it went could apply
// one twice.
void animation::reapply_to_limbs() {
    if (playing == 0) return;
    for (auto& o : objects)
        if (o->driven_limb != nullptr) o->applied = 0;
    for (auto& o : objects)
        if (o->driven_limb != nullptr) apply_object(*o, current_frame, origin + carry_offset);
}

// Advances one frame, poses the tracks, then draws the leading actor along with its root limb. An
// actor-relative animation waits, frame unchanged, while that actor's state_word is 0.
void animation::update() {
    if (playing == 0) return;
    actor* first = actor_count > 0 ? actors[0] : nullptr;
    if (actor_relative != 0 && first != nullptr && first->state_word == 0) return;
    current_frame += 1;
    // Both loop bounds are played: with 10 and 20, frame 20 is shown and the next step returns to
    // 10.
    if (looping != 0 && current_frame > last_loop_frame) current_frame = first_loop_frame;
    for (auto& o : objects) o->applied = 0;
    for (auto& o : objects) {
        const bool in_room = o->driven_fixture != nullptr && o->driven_fixture->room() != nullptr;
        if (!in_room && o->driven_limb == nullptr) continue;
        apply_object(*o, current_frame, o->driven_limb != nullptr ? origin + carry_offset : origin);
        o->body_animated = current_frame < end_frame() ? 1 : 0;
    }
    // This waits until the tracks are done, because carry_position is worked out when the box is
    // posed.
    if (carry_box != 0) {
        for (auto& o : objects)
            if (equal_no_case(o->name.data(), "93BOXDOR.off") && o->body != nullptr) {
                o->body->position = o->body->position + carry_position;
                o->body->update_world();
            }
    }
    if (first != nullptr && kind == 1 && first->limb_tree != nullptr) {
        first->pose_limbs();
        if (auto* f = dynamic_cast<fighter*>(first); f != nullptr && first->limb_tree->body != nullptr) {
            const polygonal_body& root = *first->limb_tree->body;
            // The actor takes its orientation and place from the root limb, so it stands where the
            // recording has taken its body.
            first->orientation_ = root.orientation;
            f->place_at(root.position.x, root.position.y, root.position.z);
        }
        first->limb_tree->transform_tree();
    }
    // The end is tested after posing, so the final frame is still applied. A looping animation
    // does not end here.
    if (current_frame >= end_frame() && looping == 0) finish();
}

// Hands the actors back to their own control. The lead frames stay counted until the next play()
// removes them.
void animation::finish() {
    for (int32_t i = 0; i < actor_count; ++i) {
        actor* a = actors[static_cast<size_t>(i)];
        if (a == nullptr) continue;
        a->external_animation = 0;
        if (auto* f = dynamic_cast<fighter*>(a); f != nullptr) {
            f->turn_arm_models(1);
            f->reset_servos();
            // TODO: the heading from the orientation and a pending leap.
        }
    }
    playing = 0;
}

int32_t animation::is_interaction() const {
    static const char* const names[] = {
        "game_lv1\\herolevr.vue", "game_lv1\\incrate.vue",  "game_lv1\\outcrate.vue", "game_lv1\\klvr.vue",
        "game_lv1\\bbox-k0.vue",  "game_lv1\\bbox-k1.vue",  "game_lv2\\incrat2.vue",  "game_lv2\\outcrat2.vue",
        "game_lv2\\herolvr0.vue", "game_lv2\\herolvr1.vue", "game_lv8\\hrolvr8a.vue", "game_lv8\\hrolvr8b.vue",
        "game_lv8\\hrolvr8c.vue"};
    // The whole stored path has to match, folder included, though case does not matter.
    for (const char* n : names)
        if (equal_no_case(file_name.data(), n)) return 1;
    return 0;
}

// --- animation_list ----------------------------------------------------------

animation* animation_list::add(std::unique_ptr<animation> a, int32_t owner) {
    // The returned pointer stays valid as the list grows, because the entries hold pointers. An
    // owner of 0 marks the animation for purge_unowned().
    a->owner = owner;
    entries.push_back(std::move(a));
    return entries.back().get();
}

animation* animation_list::find(const char* text) const {
    for (const auto& a : entries)
        if (equal_no_case(a->name.data(), text)) return a.get();
    return nullptr;
}

animation* animation_list::find_file(const char* file) const {
    for (const auto& a : entries)
        if (equal_no_case(a->file_name.data(), file)) return a.get();
    return nullptr;
}

void animation_list::update_all() {
    // Indexing with a fresh size check keeps the loop valid if an update adds to the list.
    for (size_t i = 0; i < entries.size(); ++i) entries[i]->update();
}

void animation_list::remove(animation* a) {
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->get() == a) {
            // Animations that share its keys keep them (the storage is
            // shared) but no longer name it as their source.
            for (auto& other : entries)
                if (other->source == a) other->source = nullptr;
            // This destroys the animation, so the sources are cleared first. The iterator is
            // invalid afterwards, hence the return.
            entries.erase(it);
            return;
        }
}

void animation_list::purge_unowned() {
    // Going backwards, a removal shifts entries that have already been checked, so none is
    // skipped.
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i]->owner == 0) remove(entries[i].get());
}

// Looks from the newest entry back and compares the leading actor; one bound in a later slot is
// not found.
animation* animation_list::find_for_actor(const actor* a) const {
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i]->playing != 0 && entries[i]->actor_count > 0 && entries[i]->actors[0] == a)
            return entries[i].get();
    return nullptr;
}

// Clears playing without finish(), so the actor stays under external animation while play() takes
// it over. Each pass stops one animation, which ends the loop.
void animation_list::stop_for_actor(const actor* a) {
    while (animation* playing = find_for_actor(a)) playing->playing = 0;
}

// Goes through finish(), so the actors are released as at a normal end.
void animation_list::stop_all() {
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i]->playing != 0) entries[i]->finish();
}

animation_list& the_animation_list() {
    // Never destroyed: fighters that live in statics leave it at exit.
    static animation_list* const list = new animation_list;
    return *list;
}
