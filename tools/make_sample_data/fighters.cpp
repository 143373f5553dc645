// The sample set's eight fighters, each a body of sixteen limbs (.act
// version 4 with its .mas) of tapered six-sided limbs and shaped boxes,
// textured on the game's palette: "the_hero\" a knight in a steel
// breastplate over a red tunic, with brown hair and a longsword; "orc\"
// broader, green-skinned, in hide and rusted iron, with tusks and a cleaver;
// "orc_chief\" a bigger, tougher orc in dark iron and red cloth;
// "sellsword\" a lean swordsman in leather; "skeleton\" bones and rags;
// "kobold\" a small scaled creature with a short blade; "barbarian\" a big
// bearded man in furs with a greatsword; "dark_knight\" a black knight in
// plate and mail under a closed helm.
// Each has its stats (.sta), attributes (.ATT), a weapon file for every hand
// model (.WPN), its gore texture and its voice; "misc\default.att" and the
// palette file "misc\pal172.col" are shared.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/make_sample_data/game_palette.h"
#include "tools/make_sample_data/generators.h"
#include "tools/make_sample_data/procedural.h"
#include "tools/make_sample_data/textures.h"
#include "tools/writers/actor_writer.h"
#include "tools/writers/off_writer.h"
#include "tools/writers/vue_writer.h"
#include "tools/writers/wav_writer.h"

namespace {

using namespace sample;

constexpr float k_pi = 3.14159265f;
constexpr int32_t T = texture_side;

vec3 normalised(const vec3& v) {
    const float l = vec3::length(v);
    return l > 0.0f ? v / l : v;
}

vec3 cross(const vec3& a, const vec3& b) {
    vec3 out{};
    return vec3::cross(out, a, b);
}

// --- Models -------------------------------------------------------------------

// A ring of six points around a centre, across the direction d: half width
// w along the body's x (as far as d allows) and half depth t across it.
struct ring {
    std::array<vec3, 6> p{};
};

ring make_ring(const vec3& centre, const vec3& d, float w, float t) {
    const vec3 axis = normalised(d);
    vec3 u = vec3{1, 0, 0} - axis * vec3::dot(axis, vec3{1, 0, 0});
    if (vec3::length(u) < 0.2f) u = vec3{0, 0, 1} - axis * vec3::dot(axis, vec3{0, 0, 1});
    u = normalised(u);
    const vec3 v = normalised(cross(axis, u));
    ring r;
    for (int32_t i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * k_pi / 3.0f;
        // Two decimals, so that rings meant to meet meet exactly.
        vec3 q = centre + u * (w * std::cos(a)) + v * (t * std::sin(a));
        q = {std::round(q.x * 100.0f) / 100.0f, std::round(q.y * 100.0f) / 100.0f, std::round(q.z * 100.0f) / 100.0f};
        r.p[static_cast<size_t>(i)] = q;
    }
    return r;
}

struct model_face {
    std::string material;
    std::vector<int32_t> indices;
};

// A limb's model in the body frame: its textures are placed by material and
// projection axis over the model's own bounds, one repeat across the model.
class limb_model {
public:
    int32_t vertex(const vec3& v) {
        for (size_t i = 0; i < vertices.size(); ++i)
            if (vec3::length(vertices[i] - v) < 0.001f) return static_cast<int32_t>(i);
        vertices.push_back(v);
        return static_cast<int32_t>(vertices.size()) - 1;
    }
    void face(const std::string& material, std::vector<int32_t> indices) { faces.push_back({material, std::move(indices)}); }

    // Quads between two rings (wound outward when b lies along the ring's
    // direction from a), with end caps when asked.
    void prism(const ring& a, const ring& b, const std::string& material, bool cap_a = true, bool cap_b = true,
               const std::string& cap_material = "") {
        std::array<int32_t, 6> ia{}, ib{};
        for (size_t i = 0; i < 6; ++i) {
            ia[i] = vertex(a.p[i]);
            ib[i] = vertex(b.p[i]);
        }
        const vec3 ca = centre_of(a), cb = centre_of(b);
        for (size_t i = 0; i < 6; ++i) {
            const size_t j = (i + 1) % 6;
            std::vector<int32_t> q{ia[i], ib[i], ib[j], ia[j]};
            orient(q, (a.p[i] + a.p[j] + b.p[i] + b.p[j]) * 0.25f - (ca + cb) * 0.5f);
            face(material, q);
        }
        const std::string& cm = cap_material.empty() ? material : cap_material;
        if (cap_a) {
            std::vector<int32_t> c(ia.begin(), ia.end());
            orient(c, ca - cb);
            face(cm, c);
        }
        if (cap_b) {
            std::vector<int32_t> c(ib.begin(), ib.end());
            orient(c, cb - ca);
            face(cm, c);
        }
    }

    // A box of eight corners given low/high in y, each end a rectangle
    // (x0, x1, z0, z1): a tapered block.
    void block(float y0, float y1, const std::array<float, 4>& bottom, const std::array<float, 4>& top,
               const std::array<std::string, 6>& materials) {
        const auto c = [&](int32_t i) {
            const auto& r = (i & 2) ? top : bottom;
            return vertex({(i & 1) ? r[1] : r[0], (i & 2) ? y1 : y0, (i & 4) ? r[3] : r[2]});
        };
        const int32_t quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        // -x, +x, bottom, top, back (-z), front (+z).
        const vec3 outward[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        for (int32_t f = 0; f < 6; ++f) {
            std::vector<int32_t> q{c(quads[f][0]), c(quads[f][1]), c(quads[f][2]), c(quads[f][3])};
            orient(q, outward[f]);
            face(materials[static_cast<size_t>(f)], q);
        }
    }
    void box(const vec3& low, const vec3& high, const std::string& material) {
        block(low.y, high.y, {low.x, high.x, low.z, high.z}, {low.x, high.x, low.z, high.z},
              {material, material, material, material, material, material});
    }

    std::vector<vec3> vertices;
    std::vector<model_face> faces;

private:
    static vec3 centre_of(const ring& r) {
        vec3 c{};
        for (const vec3& p : r.p) c = c + p;
        return c / 6.0f;
    }
    // Reverses the corners when their normal points away from `out`.
    void orient(std::vector<int32_t>& q, const vec3& out) const {
        const vec3& a = vertices[static_cast<size_t>(q[0])];
        const vec3 n = cross(vertices[static_cast<size_t>(q[1])] - a, vertices[static_cast<size_t>(q[2])] - a);
        if (vec3::dot(n, out) < 0.0f) std::reverse(q.begin(), q.end());
    }
};

// The axis a face's texture is projected along: its normal's largest part.
int32_t face_axis(const limb_model& m, const model_face& f) {
    const vec3& a = m.vertices[static_cast<size_t>(f.indices[0])];
    const vec3 n = cross(m.vertices[static_cast<size_t>(f.indices[1])] - a, m.vertices[static_cast<size_t>(f.indices[2])] - a);
    const float x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
    if (x >= y && x >= z) return 0;
    return y >= z ? 1 : 2;
}

// The face picture covers the front of the head: its own placement.
struct face_placement {
    vec3 centre{};
    vec3 size{};
};

writers::typed_off typed_form(const limb_model& m, const std::string& title, const face_placement* face) {
    writers::typed_off file;
    file.version = 3;
    file.notes = title;
    file.notes_2 = "made by make_sample_data";
    file.types.push_back(writers::off_standard_type("body"));
    vec3 low = m.vertices.front(), high = m.vertices.front();
    for (const vec3& v : m.vertices) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    const vec3 centre = (low + high) * 0.5f;
    const float extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z}) + 2.0f;
    static const char* const axis_names[3] = {"x", "y", "z"};
    std::map<std::string, bool> made;
    std::vector<std::string> surface_of;
    for (const model_face& f : m.faces) {
        const int32_t axis = f.material == "face" ? 2 : face_axis(m, f);
        const std::string surface = f.material + "_" + axis_names[axis];
        surface_of.push_back(surface);
        if (!made.emplace(surface, true).second) continue;
        writers::off_surface_text s;
        s.name = surface;
        s.texture_image = f.material + ".bmp";
        s.texture_flags = axis == 0 ? 1u : axis == 1 ? 2u : 0u;
        const bool on_face = f.material == "face" && face != nullptr;
        const vec3 c = on_face ? face->centre : centre;
        s.texture_size = on_face ? face->size : vec3{extent, extent, extent};
        // The file's frame mirrors x.
        s.texture_centre = {-c.x, c.y, c.z};
        s.extra = "DIFF c0";
        file.surfaces.push_back(s);
    }
    for (const vec3& v : m.vertices) file.add_world_vertex(v);
    for (size_t i = 0; i < m.faces.size(); ++i) file.add_world_face("body", surface_of[i], m.faces[i].indices);
    return file;
}

// --- The two designs -----------------------------------------------------------

// The faces painted on the front of the head.
enum class face_style { knight, rogue, barbarian, orc, skull, kobold, helm };

// One picture a design's models name: how it is painted, on which ramps.
enum class paint_kind { skin, cloth, leather, plate, hair, bone, ribs, scales, fur, mail };
struct texture_spec {
    std::string name;
    paint_kind kind = paint_kind::cloth;
    ramp_id ramp = grey;
    float tone = 0.5f;
    uint32_t seed = 1;
    float rust = 0.0f;            // plate only: the share of rust patches
    std::vector<ramp_id> ramps;   // the ramps the picture is matched to
};

// The blade in the sword hand, in the hand's frame.
struct blade_design {
    std::string name = "longsword";
    float length = 86.0f, width = 2.8f;
    float end_width = 0.6f;     // at the blade's end, as a share of its width
    float point = 12.0f;        // the point beyond the end
    float guard = 11.0f;        // half width of the crossguard
    float mass = 3.0f;
    int32_t double_sided = 1;
    std::array<float, 3> damage{1.0f, 1.0f, 0.2f};
};

struct design {
    std::string folder;       // "the_hero"
    std::string prefix;       // model and sound names
    float width = 1.0f;       // of shoulders, chest and hips
    float bulk = 1.0f;        // of limbs
    float height = 1.0f;      // of the whole body
    float hunch = 0.0f;       // the head forward
    std::string legs, boots, chest, belt, arms, bracers, pauldrons, hair;
    // The look: a broad jaw and brow, the face, the skin, the pictures of
    // the outfit, the hilt and blade, and the colour of wounds.
    bool brute_head = false;
    face_style face = face_style::knight;
    texture_spec skin{"skin", paint_kind::skin, sample::skin, 0.6f, 2u, 0.0f, {sample::skin}};
    std::vector<texture_spec> outfit;
    ramp_id hilt = gold;
    ramp_id blade_ramp = steel;
    float blade_tone = 0.6f;
    ramp_id gore = blood;
    blade_design blade;
};

// The joints of the body frame (waist joint at the origin, y up, facing +z,
// the right side at +x).
struct skeleton {
    vec3 hip_r, knee_r, ankle_r, hip_l, knee_l, ankle_l;
    vec3 torso, neck, head;
    vec3 shoulder_r, elbow_r, wrist_r, shoulder_l, elbow_l, wrist_l;
    float sole = 0.0f;
};

skeleton skeleton_of(const design& d) {
    const float h = d.height, w = d.width;
    skeleton s;
    s.hip_r = {9.0f * w, -4.0f * h, 0.0f};
    s.knee_r = {10.0f * w, -47.0f * h, 2.0f};
    s.ankle_r = {10.5f * w, -89.0f * h, -1.0f};
    s.hip_l = {-s.hip_r.x, s.hip_r.y, s.hip_r.z};
    s.knee_l = {-s.knee_r.x, s.knee_r.y, s.knee_r.z};
    s.ankle_l = {-s.ankle_r.x, s.ankle_r.y, s.ankle_r.z};
    s.sole = -97.0f * h;
    s.torso = {0.0f, 8.0f * h, 0.0f};
    s.neck = {0.0f, 56.0f * h, 1.0f + d.hunch};
    s.head = {0.0f, 63.0f * h, 2.0f + 2.0f * d.hunch};
    // The arm solver poses an arm whose joints lie along the limb's x axis:
    // the right arm's along -x, the left arm's along +x. The arms are
    // modelled so (straight out across the chest, never seen at rest), with
    // the lengths of an arm hanging at the side.
    s.shoulder_r = {21.0f * w, 50.0f * h, 0.0f};
    s.shoulder_l = {-21.0f * w, 50.0f * h, 0.0f};
    // The arm solver reaches with one pair of lengths for both arms: the
    // left arm is the right one's mirror.
    const float upper_r = vec3::length(vec3{5.0f * w, -25.0f * h, -2.0f});
    const float fore_r = vec3::length(vec3{-2.0f * w, -13.0f * h, 22.0f});
    const float upper_l = upper_r;
    const float fore_l = fore_r;
    s.elbow_r = s.shoulder_r - vec3{upper_r, 0.0f, 0.0f};
    s.wrist_r = s.elbow_r - vec3{fore_r, 0.0f, 0.0f};
    s.elbow_l = s.shoulder_l + vec3{upper_l, 0.0f, 0.0f};
    s.wrist_l = s.elbow_l + vec3{fore_l, 0.0f, 0.0f};
    return s;
}

struct built_limb {
    std::string name;
    vec3 joint;
    std::vector<std::string> models;
    std::string material;
};

class fighter_builder {
public:
    fighter_builder(const design& d, const std::filesystem::path& folder) : d_(d), s_(skeleton_of(d)), folder_(folder) {}

    void save(const std::string& model, const limb_model& m, const face_placement* face = nullptr) {
        const std::string name = d_.prefix + "_" + model + ".off";
        if (!typed_form(m, d_.folder + " " + model, face).save(folder_ / name))
            throw std::runtime_error("cannot write " + name);
    }
    std::string model_name(const std::string& model) const { return d_.prefix + "_" + model + ".off"; }

    // A limb between two joints as a six-sided prism whose end rings are
    // shared with the limbs on either side.
    ring joint_ring(const vec3& at, const vec3& before, const vec3& after, float w, float t) const {
        return make_ring(at, normalised(at - before) + normalised(after - at), w * d_.bulk, t * d_.bulk);
    }

    void legs() {
        for (int32_t side = 0; side < 2; ++side) {
            const bool r = side == 0;
            const vec3 hip = r ? s_.hip_r : s_.hip_l, knee = r ? s_.knee_r : s_.knee_l, ankle = r ? s_.ankle_r : s_.ankle_l;
            const vec3 top = hip + vec3{0, 6, 0};
            const ring at_hip = make_ring(top, hip - knee, 8.5f * d_.bulk, 8.0f * d_.bulk);
            const ring at_knee = joint_ring(knee, hip, ankle, 6.0f, 6.5f);
            const ring at_ankle = joint_ring(ankle, knee, ankle + vec3{0, -5, 0}, 4.6f, 4.6f);
            const std::string side_name = r ? "r" : "l";
            limb_model thigh;
            thigh.prism(at_hip, at_knee, d_.legs);
            save("thigh_" + side_name, thigh);
            limb_model shin;
            const ring calf = make_ring((knee + ankle) * 0.5f + vec3{0, 6, -1}, knee - ankle, 6.2f * d_.bulk, 6.6f * d_.bulk);
            shin.prism(at_knee, calf, d_.boots, true, false);
            shin.prism(calf, at_ankle, d_.boots, false, true);
            // The boot's turned-down cuff.
            save("shin_" + side_name, shin);
            limb_model foot;
            const float x = ankle.x, y0 = s_.sole, y1 = ankle.y + 2.0f;
            const float half = 5.2f * d_.bulk;
            foot.block(y0, y1, {x - half, x + half, ankle.z - 6.0f, ankle.z + 16.0f * d_.bulk},
                       {x - half + 1.0f, x + half - 1.0f, ankle.z - 5.0f, ankle.z + 6.0f},
                       {d_.boots, d_.boots, d_.boots, d_.boots, d_.boots, d_.boots});
            save("foot_" + side_name, foot);
        }
    }

    void waist() {
        const float w = d_.width;
        limb_model m;
        // Hips under a belt, the belt's buckle plate in front.
        m.block(-8.0f * d_.height, 8.0f * d_.height, {-15.0f * w, 15.0f * w, -9.0f, 9.0f},
                {-14.0f * w, 14.0f * w, -8.5f, 8.5f}, {d_.belt, d_.belt, d_.legs, d_.belt, d_.belt, d_.belt});
        m.block(-16.0f * d_.height, -7.0f * d_.height, {-9.0f * w, 9.0f * w, 8.6f, 10.0f},
                {-8.0f * w, 8.0f * w, 8.6f, 10.0f}, {d_.legs, d_.legs, d_.legs, d_.legs, d_.legs, d_.legs});
        save("waist", m);
    }

    void torso() {
        const float w = d_.width, h = d_.height;
        limb_model m;
        const ring low = make_ring({0, 8.0f * h, 0}, {0, 1, 0}, 14.0f * w, 9.0f);
        const ring chest = make_ring({0, 36.0f * h, 1.5f}, {0, 1, 0}, 19.5f * w, 11.5f);
        const ring top = make_ring({0, 54.0f * h, 0.5f}, {0, 1, 0}, 15.0f * w, 8.5f);
        m.prism(low, chest, d_.chest, true, false);
        m.prism(chest, top, d_.chest, false, true);
        // Shoulder guards over the arms' roots.
        for (const float side : {1.0f, -1.0f}) {
            const float x0 = side > 0 ? 14.0f * w : -27.0f * w, x1 = side > 0 ? 27.0f * w : -14.0f * w;
            m.block(44.0f * h, 57.0f * h, {x0, x1, -8.5f, 8.5f}, {x0 + side * 3.0f, x1 - side * 4.0f, -6.5f, 6.5f},
                    {d_.pauldrons, d_.pauldrons, d_.pauldrons, d_.pauldrons, d_.pauldrons, d_.pauldrons});
        }
        save("torso", m);
    }

    void neck_and_head() {
        const bool orc = d_.brute_head;
        const float h = d_.height, w = d_.width;
        limb_model neck;
        neck.prism(make_ring(s_.neck + vec3{0, -3, 0}, {0, 1, 0}, 5.5f * d_.bulk, 5.5f * d_.bulk),
                   make_ring(s_.head + vec3{0, 2, -1}, {0, 1, 0}, 5.0f * d_.bulk, 5.0f * d_.bulk), "skin");
        save("neck", neck);
        limb_model head;
        const vec3 c = s_.head;
        const float jaw = orc ? 8.5f * w : 6.5f;
        const float crown = orc ? 9.5f * w : 8.5f;
        const float base = c.y - 1.0f, top = c.y + 24.0f * h;
        const std::string sides = d_.hair, back = d_.hair;
        head.block(base, top, {c.x - jaw, c.x + jaw, c.z - 8.0f, c.z + (orc ? 9.0f : 7.5f)},
                   {c.x - crown, c.x + crown, c.z - 10.0f, c.z + 8.5f},
                   {sides, sides, "skin", d_.hair, back, "face"});
        // The nose; for the orc a heavy brow ridge.
        const float nz = c.z + 8.0f;
        head.block(c.y + 8.0f * h, c.y + 14.0f * h, {c.x - 1.6f, c.x + 1.6f, nz - 1.0f, nz + 2.5f},
                   {c.x - 1.0f, c.x + 1.0f, nz - 1.0f, nz + 0.8f}, {"skin", "skin", "skin", "skin", "skin", "skin"});
        if (orc)
            head.block(c.y + 15.0f * h, c.y + 17.5f * h, {c.x - crown, c.x + crown, nz - 1.0f, nz + 2.0f},
                       {c.x - crown, c.x + crown, nz - 1.0f, nz + 1.0f}, {"skin", "skin", "skin", "skin", "skin", "skin"});
        face_placement face{{c.x, (base + top) * 0.5f, c.z}, {2.0f * crown + 0.5f, top - base + 0.5f, 2.0f * crown}};
        save("head", head, &face);
    }

    void arm(bool right, bool sword) {
        const vec3 shoulder = right ? s_.shoulder_r : s_.shoulder_l, elbow = right ? s_.elbow_r : s_.elbow_l,
                   wrist = right ? s_.wrist_r : s_.wrist_l;
        const std::string side = right ? "r" : "l";
        const ring at_shoulder = make_ring(shoulder + vec3{0, 3, 0}, shoulder - elbow, 6.5f * d_.bulk, 6.5f * d_.bulk);
        const ring at_elbow = joint_ring(elbow, shoulder, wrist, 5.0f, 5.0f);
        const vec3 fist_dir = normalised(wrist - elbow);
        const ring at_wrist = joint_ring(wrist, elbow, wrist + fist_dir, 3.8f, 3.4f);
        limb_model bicep;
        bicep.prism(at_shoulder, at_elbow, d_.arms);
        save("bicep_" + side, bicep);
        limb_model forearm;
        const ring cuff = make_ring(elbow + (wrist - elbow) * 0.35f, wrist - elbow, 5.6f * d_.bulk, 5.4f * d_.bulk);
        forearm.prism(at_elbow, cuff, d_.arms, true, false);
        forearm.prism(cuff, at_wrist, d_.bracers, false, true);
        save("forearm_" + side, forearm);
        limb_model hand;
        const ring knuckles = make_ring(wrist + fist_dir * 8.0f, fist_dir, 4.2f * d_.bulk, 3.6f * d_.bulk);
        hand.prism(at_wrist, knuckles, "skin");
        save("hand_" + side, hand);
        if (!sword) return;
        // The same hand closed on a grip, the blade rising forward from it.
        limb_model armed = hand;
        const vec3 grip = wrist + fist_dir * 5.0f;
        // In the hand's frame: at the guard this rises up and forward.
        const vec3 up{-1.0f, 0.0f, 0.0f};
        const blade_design& bd = d_.blade;
        const float blade_length = bd.length;
        const float blade_width = bd.width;
        armed.prism(make_ring(grip - up * 7.0f, up, 1.6f, 1.6f), make_ring(grip + up * 6.0f, up, 1.4f, 1.4f), "grip");
        const vec3 guard = grip + up * 6.0f;
        armed.prism(make_ring(guard, up, bd.guard, 2.0f), make_ring(guard + up * 2.5f, up, bd.guard, 2.0f), "gold");
        const vec3 root = guard + up * 2.5f;
        const vec3 end = root + up * blade_length;
        armed.prism(make_ring(root, up, blade_width, 0.8f), make_ring(end, up, blade_width * bd.end_width, 0.5f),
                    "blade", true, false);
        // The point.
        const ring last = make_ring(end, up, blade_width * bd.end_width, 0.5f);
        const int32_t tip = armed.vertex(end + up * bd.point);
        for (size_t i = 0; i < 6; ++i) {
            std::vector<int32_t> t{armed.vertex(last.p[i]), armed.vertex(last.p[(i + 1) % 6]), tip};
            const vec3& a = armed.vertices[static_cast<size_t>(t[0])];
            const vec3 n = cross(armed.vertices[static_cast<size_t>(t[1])] - a, armed.vertices[static_cast<size_t>(t[2])] - a);
            if (vec3::dot(n, (last.p[i] + last.p[(i + 1) % 6]) * 0.5f - end) < 0.0f) std::swap(t[0], t[1]);
            armed.face("blade", t);
        }
        save("sword_hand_" + side, armed);
        // Tip, blade tip and base in the hand's frame (relative to the wrist).
        sword_tip = end + up * bd.point - wrist;
        sword_edge = end - wrist;
        sword_base = grip - up * 7.0f - wrist;
    }

    // The limb tree, depth first, with each limb's joint offset from its parent.
    writers::act_file body() const {
        const auto limb = [&](const std::string& name, const vec3& joint, const vec3& parent,
                              std::vector<std::string> models, const std::string& material,
                              std::vector<writers::act_limb> children) {
            writers::act_limb l;
            l.name = name;
            l.offset = joint - parent;
            for (const std::string& m : models) l.bodies.push_back(model_name(m));
            l.material = material;
            l.children = std::move(children);
            return l;
        };
        const vec3 origin{};
        const auto leg = [&](bool r) {
            const std::string s = r ? "r" : "l", side = r ? "RIGHT_" : "LEFT_";
            const vec3 hip = r ? s_.hip_r : s_.hip_l, knee = r ? s_.knee_r : s_.knee_l, ankle = r ? s_.ankle_r : s_.ankle_l;
            return limb(side + "THIGH", hip, origin, {"thigh_" + s}, "flesh",
                        {limb(side + "SHIN", knee, hip, {"shin_" + s}, "flesh",
                              {limb(side + "FOOT", ankle, knee, {"foot_" + s}, "flesh", {})})});
        };
        const auto arm = [&](bool r) {
            const std::string s = r ? "r" : "l", side = r ? "RIGHT_" : "LEFT_";
            const vec3 shoulder = r ? s_.shoulder_r : s_.shoulder_l, elbow = r ? s_.elbow_r : s_.elbow_l,
                       wrist = r ? s_.wrist_r : s_.wrist_l;
            std::vector<std::string> hands{"hand_" + s};
            if (r) hands.push_back("sword_hand_" + s);
            return limb(side + "BICEP", shoulder, s_.torso, {"bicep_" + s}, "flesh",
                        {limb(side + "FOREARM", elbow, shoulder, {"forearm_" + s}, "armor",
                              {limb(side + "HAND", wrist, elbow, hands, r ? "sword" : "flesh", {})})});
        };
        writers::act_file a;
        a.root = limb("WAIST", origin, origin, {"waist"}, "flesh",
                      {leg(true), leg(false),
                       limb("TORSO", s_.torso, origin, {"torso"}, "armor",
                            {arm(true), arm(false),
                             limb("NECK", s_.neck, s_.torso, {"neck"}, "flesh",
                                  {limb("HEAD", s_.head, s_.neck, {"head"}, "bone", {})})})});
        const std::string& p = d_.prefix;
        a.sounds = {p + "_cry1", p + "_hurt1", p + "_die1", p + "_grunt1", p + "_step1", p + "_splash1", p + "_swim1"};
        return a;
    }

    // The height of the waist joint over the soles.
    float hip_height() const { return -s_.sole; }

    vec3 sword_tip{}, sword_edge{}, sword_base{};

private:
    const design& d_;
    skeleton s_;
    std::filesystem::path folder_;
};

// --- Textures -----------------------------------------------------------------

template <typename F>
ramp_picture paint(F&& f) {
    ramp_picture p(T, T);
    for (int32_t y = 0; y < T; ++y)
        for (int32_t x = 0; x < T; ++x) f(static_cast<float>(x), static_cast<float>(y), x, y, p.at(x, y));
    return p;
}

// Skin with a soft mottling.
ramp_picture skin_texture(ramp_id ramp, float tone, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t, int32_t, texel& t) {
        t = {ramp, tone + 0.12f * (fbm(fx, fy, T, 4, 3, seed) - 0.5f)};
    });
}

// Woven cloth: a fine twill over a slow variation.
ramp_picture cloth_texture(ramp_id ramp, float tone, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float twill = ((x + y) % 4 < 2) ? 0.05f : -0.05f;
        t = {ramp, tone + twill + 0.16f * (fbm(fx, fy, T, 4, 3, seed) - 0.5f)};
    });
}

// Leather: grain, a darker edge and a row of stitches.
ramp_picture leather_texture(ramp_id ramp, float tone, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t x, int32_t y, texel& t) {
        float v = tone + 0.2f * (fbm(fx, fy, T, 8, 3, seed) - 0.5f);
        if (y % 32 < 2) v -= 0.18f;
        if (y % 32 == 5 && x % 6 < 3) v += 0.22f;
        t = {ramp, v};
    });
}

// Plate armour: broad plates with bright bevels, dark seams and rivets.
ramp_picture plate_texture(ramp_id ramp, float tone, float rust, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const int32_t py = y % 21;
        float v = tone + 0.1f * (value_noise(fx, fy, T, 4, 4, seed) - 0.5f) + 0.2f * (0.5f - fy / T);
        if (py == 0) v -= 0.35f;
        if (py == 1) v += 0.25f;
        if (py == 20) v -= 0.15f;
        if (py == 3 && x % 10 == 4) v += 0.35f;
        texel out{ramp, v};
        if (rust > 0.0f && fbm(fx, fy, T, 8, 3, seed + 1) > 1.0f - rust) out = {mahogany, 0.35f + 0.2f * (hash01(x, y, seed) - 0.5f)};
        t = out;
    });
}

// Hair in strands falling down the picture.
ramp_picture hair_texture(ramp_id ramp, float tone, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t, int32_t, texel& t) {
        const float strands = value_noise(fx, fy, T, 32, 2, seed);
        t = {ramp, tone + 0.35f * (strands - 0.5f) + 0.08f * (fbm(fx, fy, T, 4, 2, seed + 3) - 0.5f)};
    });
}

// Polished steel with a dark fuller down the middle, or dull iron.
ramp_picture blade_texture(ramp_id ramp, float tone, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t x, int32_t, texel& t) {
        const float across = std::fabs(static_cast<float>(x) - 31.5f) / 32.0f;
        float v = tone + 0.25f * (1.0f - across) + 0.06f * (value_noise(fx, fy, T, 16, 2, seed) - 0.5f);
        if (across < 0.08f) v -= 0.3f;
        t = {ramp, v};
    });
}

// Bare bone, pale and smooth, with a few fine cracks.
ramp_picture bone_texture(ramp_id ramp, float tone, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t, int32_t, texel& t) {
        const cell_distance c = cells(fx, fy, T, 5, seed);
        float v = tone + 0.1f * (fbm(fx, fy, T, 4, 3, seed + 1) - 0.5f);
        if (c.f2 - c.f1 < 0.9f && hash01(static_cast<int32_t>(c.id * 97.0f), 1, seed) < 0.5f) v -= 0.3f;
        t = {ramp, v};
    });
}

// A ribcage: curved bars of bone over the dark between them, a breastbone
// down the middle.
ramp_picture ribs_texture(ramp_id ramp, float tone, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float cx = std::fabs(static_cast<float>(x) - 31.5f);
        const int32_t row = (y + static_cast<int32_t>(cx * cx / 90.0f)) % 11;
        float v = tone + 0.08f * (fbm(fx, fy, T, 4, 3, seed) - 0.5f);
        if (cx < 3.5f) v += 0.05f;
        else if (row >= 7) v = 0.06f;
        else v += row == 0 ? 0.12f : row >= 5 ? -0.15f : 0.0f;
        t = {ramp, v};
    });
}

// Scales: small plates, each its own shade, their edges dark.
ramp_picture scales_texture(ramp_id ramp, float tone, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t, int32_t, texel& t) {
        const cell_distance c = cells(fx, fy * 1.3f, T, 20, seed);
        float v = tone + 0.14f * (c.id - 0.5f) - 0.08f * std::min(1.0f, c.f1 / 3.0f);
        if (c.f2 - c.f1 < 0.8f) v -= 0.14f;
        t = {ramp, v};
    });
}

// Fur: tufts of hair falling in clumps, darker at their roots.
ramp_picture fur_texture(ramp_id ramp, float tone, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t, int32_t, texel& t) {
        const float strands = value_noise(fx, fy, T, 40, 4, seed);
        const float clump = std::fmod(fy + 10.0f * value_noise(fx, 0.0f, T, 6, 1, seed + 1), 16.0f) / 16.0f;
        t = {ramp, tone + 0.3f * (strands - 0.5f) + 0.2f * (clump - 0.5f)};
    });
}

// Chain mail: rows of small rings, each lit at its top.
ramp_picture mail_texture(ramp_id ramp, float tone, uint32_t seed) {
    return paint([=](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const int32_t rx = (x + (y / 3 % 2) * 2) % 4, ry = y % 3;
        float v = tone + 0.06f * (value_noise(fx, fy, T, 8, 8, seed) - 0.5f);
        if (rx == 0 || ry == 2) v -= 0.18f;
        else if (ry == 0) v += 0.16f;
        t = {ramp, v};
    });
}

ramp_picture painted(const texture_spec& look) {
    switch (look.kind) {
    case paint_kind::skin: return skin_texture(look.ramp, look.tone, look.seed);
    case paint_kind::cloth: return cloth_texture(look.ramp, look.tone, look.seed);
    case paint_kind::leather: return leather_texture(look.ramp, look.tone, look.seed);
    case paint_kind::plate: return plate_texture(look.ramp, look.tone, look.rust, look.seed);
    case paint_kind::hair: return hair_texture(look.ramp, look.tone, look.seed);
    case paint_kind::bone: return bone_texture(look.ramp, look.tone, look.seed);
    case paint_kind::ribs: return ribs_texture(look.ramp, look.tone, look.seed);
    case paint_kind::scales: return scales_texture(look.ramp, look.tone, look.seed);
    case paint_kind::fur: return fur_texture(look.ramp, look.tone, look.seed);
    case paint_kind::mail: return mail_texture(look.ramp, look.tone, look.seed);
    }
    return skin_texture(look.ramp, look.tone, look.seed);
}

// A face on the front of the head: brows, eyes, nose shading, mouth. The
// knight's with brown hair, blue eyes and a short beard; the rogue's dark
// haired and clean shaven with a scar; the barbarian's with a black beard
// and a band of blue paint over the eyes; the orc's with a heavy brow, red
// eyes and tusks.
ramp_picture living_face(const design& d) {
    const bool orc = d.face == face_style::orc;
    const bool knight = d.face == face_style::knight;
    const bool barbarian = d.face == face_style::barbarian;
    const ramp_id skin_ramp = d.skin.ramp;
    const ramp_id hair_ramp = orc ? slate : knight ? leather : slate;
    const float hair_tone = orc || knight ? 0.35f : 0.14f;
    const texel iris = orc ? texel{blood, 0.25f} : knight ? texel{water, 0.3f} : barbarian ? texel{water, 0.5f} : texel{leather, 0.3f};
    const float tone = d.skin.tone;
    return paint([=](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float cx = static_cast<float>(x) - 31.5f;
        float v = tone + 0.08f * (fbm(fx, fy, T, 4, 3, orc ? 61u : 41u) - 0.5f);
        // Darker toward the sides of the face.
        v -= 0.18f * std::fabs(cx) / 32.0f;
        texel out{skin_ramp, v};
        // The hairline (the hero's fringe), or the orc's dark crown.
        if (y < (orc ? 6 : 12) - static_cast<int32_t>(3.0f * std::cos(cx / 9.0f))) out = {hair_ramp, hair_tone + 0.2f * (hash01(x, 0, 5) - 0.5f)};
        // Brows.
        const int32_t brow_y = orc ? 20 : 22;
        // The barbarian's war paint, across both eyes.
        if (barbarian && y >= brow_y + 2 && y <= brow_y + 10 && std::fabs(cx) < 24.0f) out = {water, 0.35f};
        for (const float side : {-1.0f, 1.0f}) {
            const float ex = cx - side * 11.0f;
            if (std::fabs(ex) < 8.0f && y >= brow_y - 2 && y <= brow_y + (orc ? 2 : 0) + static_cast<int32_t>(side * ex * 0.15f))
                out = {hair_ramp, 0.2f};
            // Eyes: white (the orc's red) with a dark pupil.
            const float ey = static_cast<float>(y) - (brow_y + 6.0f);
            const float r2 = ex * ex / 25.0f + ey * ey / 5.0f;
            if (r2 < 1.0f) {
                out = orc ? texel{fire, 0.75f} : texel{grey, 0.92f};
                if (ex * ex + ey * ey < 4.5f) out = iris;
            } else if (r2 < 1.6f && !(barbarian && std::fabs(cx) < 24.0f)) {
                out = {skin_ramp, v - 0.2f};
            }
        }
        // The nose's shadow and nostrils.
        if (std::fabs(cx) < 3.0f && y > 30 && y < 42) out = {skin_ramp, v - 0.08f - 0.02f * (y - 30)};
        if (std::fabs(std::fabs(cx) - 2.5f) < 1.2f && y >= 41 && y <= 42) out = {skin_ramp, 0.2f};
        // The rogue's scar down the left cheek.
        if (d.face == face_style::rogue && y > 26 && y < 46 && std::fabs(cx - 13.0f - 0.25f * static_cast<float>(y - 26)) < 0.8f)
            out = {skin_ramp, v - 0.22f};
        // The mouth.
        const float my = orc ? 49.0f : 50.0f;
        if (std::fabs(cx) < (orc ? 12.0f : 8.0f) && std::fabs(static_cast<float>(y) - my - 0.01f * cx * cx) < 1.1f)
            out = orc ? texel{blood, 0.2f} : texel{mahogany, 0.3f};
        if (!orc && std::fabs(cx) < 6.0f && y == 52) out = {skin_ramp, v - 0.12f};
        // Tusks rising from the lower lip.
        if (orc)
            for (const float side : {-1.0f, 1.0f}) {
                const float tx = cx - side * 8.0f;
                if (std::fabs(tx) < 1.8f - 0.3f * (52.0f - static_cast<float>(y)) * 0.3f && y > 42 && y < 52) out = {grey, 0.9f};
            }
        // The hero's short beard along the jaw; the barbarian's full one
        // from the cheeks down, around his mouth.
        if (knight && y > 54 && hash01(x, y, 17) < 0.5f) out = {mahogany, 0.3f};
        if (barbarian && y > 40 - static_cast<int32_t>(std::fabs(cx) * 0.25f) && !(y > 46 && y < 53 && std::fabs(cx) < 8.0f) &&
            std::fabs(cx) > (y < 46 ? 9.0f : 0.0f))
            out = {slate, 0.12f + 0.12f * hash01(x, y, 19)};
        t = out;
    });
}

// A skull: bone with hollow eyes, the nose's hole and bared teeth.
ramp_picture skull_face(const design& d) {
    const ramp_id bone = d.skin.ramp;
    return paint([=](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float cx = static_cast<float>(x) - 31.5f;
        float v = d.skin.tone + 0.08f * (fbm(fx, fy, T, 4, 3, 43u) - 0.5f) - 0.15f * std::fabs(cx) / 32.0f;
        texel out{bone, v};
        for (const float side : {-1.0f, 1.0f}) {
            const float ex = cx - side * 11.0f, ey = static_cast<float>(y) - 27.0f;
            const float r2 = ex * ex / 49.0f + ey * ey / 36.0f;
            if (r2 < 1.0f) out = {grey, 0.04f + 0.1f * r2};
            else if (r2 < 1.35f) out = {bone, v - 0.2f};
        }
        if (y >= 35 && y <= 42 && std::fabs(cx) < static_cast<float>(y - 34) * 0.45f) out = {grey, 0.05f};
        if (y >= 47 && y <= 53 && std::fabs(cx) < 12.0f) out = (x % 3 == 0 || y == 50) ? texel{grey, 0.15f} : texel{bone, v + 0.1f};
        // A crack from the crown over the right brow.
        if (y < 20 && std::fabs(cx + 6.0f + 2.0f * std::sin(static_cast<float>(y) * 0.6f)) < 0.7f) out = {grey, 0.2f};
        t = out;
    });
}

// A kobold's snouted face: scales, yellow slit eyes under a scaly brow,
// nostrils and a wide mouth with small fangs.
ramp_picture kobold_face(const design& d) {
    const ramp_id scales = d.skin.ramp;
    return paint([=](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float cx = static_cast<float>(x) - 31.5f;
        const cell_distance c = cells(fx, fy * 1.3f, T, 20, 47u);
        float v = d.skin.tone + 0.12f * (c.id - 0.5f) - 0.15f * std::fabs(cx) / 32.0f;
        if (c.f2 - c.f1 < 0.8f) v -= 0.12f;
        texel out{scales, v};
        for (const float side : {-1.0f, 1.0f}) {
            const float ex = cx - side * 12.0f, ey = static_cast<float>(y) - 26.0f;
            if (std::fabs(ex) < 8.0f && y >= 19 && y <= 21) out = {scales, 0.2f};
            if (ex * ex / 36.0f + ey * ey / 12.0f < 1.0f) out = std::fabs(ex) < 1.0f ? texel{grey, 0.05f} : texel{fire, 0.85f};
        }
        if (std::fabs(std::fabs(cx) - 3.5f) < 1.3f && y >= 39 && y <= 41) out = {grey, 0.08f};
        if (std::fabs(cx) < 15.0f && std::fabs(static_cast<float>(y) - 48.0f + 0.02f * cx * cx) < 1.0f) out = {blood, 0.15f};
        for (const float side : {-1.0f, 1.0f})
            if (std::fabs(cx - side * 7.0f) < 1.0f && y > 48 && y < 52) out = {grey, 0.9f};
        t = out;
    });
}

// A closed helm: blackened steel with a visor slit, two red points of eyes
// behind it and breathing holes below.
ramp_picture helm_face(const design& d) {
    return paint([=](float fx, float fy, int32_t x, int32_t y, texel& t) {
        const float cx = static_cast<float>(x) - 31.5f;
        float v = 0.22f + 0.22f * (1.0f - std::fabs(cx) / 32.0f) + 0.05f * (value_noise(fx, fy, T, 4, 4, 49u) - 0.5f);
        if (std::fabs(cx) < 1.5f) v += 0.15f;
        texel out{slate, v};
        if (y >= 23 && y <= 28 && std::fabs(cx) < 23.0f) {
            out = {grey, 0.03f};
            for (const float side : {-1.0f, 1.0f})
                if (std::hypot(cx - side * 9.0f, static_cast<float>(y) - 25.5f) < 1.8f) out = {blood, 0.95f};
        }
        if (y >= 38 && y <= 50 && std::fabs(cx) < 10.0f && x % 5 == 1 && y % 4 == 2) out = {grey, 0.05f};
        if ((y == 4 || y == 59) && x % 8 == 3) out = {d.hilt, 0.8f};
        t = out;
    });
}

ramp_picture face_texture(const design& d) {
    switch (d.face) {
    case face_style::skull: return skull_face(d);
    case face_style::kobold: return kobold_face(d);
    case face_style::helm: return helm_face(d);
    default: return living_face(d);
    }
}

// Blood and torn flesh for wounds; for a body of bones, splintered bone.
ramp_picture gore_texture(const design& d) {
    const bool flesh = d.gore == blood;
    const uint32_t seed = d.face == face_style::orc ? 91u : 71u;
    return paint([=](float fx, float fy, int32_t, int32_t, texel& t) {
        const float n = fbm(fx, fy, T, 8, 4, seed);
        t = {d.gore, 0.15f + 0.6f * n};
        if (flesh && n > 0.7f) t = {skin, 0.4f};
    });
}

void write_picture(const std::filesystem::path& folder, const char* name, const ramp_picture& p, std::vector<ramp_id> ramps) {
    write_texture(folder / name, p, ramps);
}

// --- Voices -------------------------------------------------------------------

// A voiced cry: a glottal pulse train through two vowel resonances, its
// pitch sliding, with breath noise, so that it sounds like a throat.
std::vector<int16_t> cry(double f0, double f1, double seconds, double formant1, double formant2, uint32_t seed) {
    constexpr double rate = 22050.0;
    const auto n = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> out(n);
    double phase = 0.0, y1a = 0, y2a = 0, y1b = 0, y2b = 0;
    const auto coefficients = [](double f, double bandwidth, double& a1, double& a2) {
        const double r = std::exp(-k_pi * bandwidth / rate);
        a1 = 2.0 * r * std::cos(2.0 * k_pi * f / rate);
        a2 = -r * r;
    };
    double a1a = 0, a2a = 0, a1b = 0, a2b = 0;
    coefficients(formant1, 110.0, a1a, a2a);
    coefficients(formant2, 160.0, a1b, a2b);
    uint32_t noise = seed * 2654435761u + 1u;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double f = f0 + (f1 - f0) * t + 6.0 * std::sin(2.0 * k_pi * 5.5 * t * seconds);
        phase += f / rate;
        if (phase >= 1.0) phase -= 1.0;
        noise = noise * 1664525u + 1013904223u;
        const double breath = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.35;
        const double pulse = (phase < 0.4 ? std::sin(k_pi * phase / 0.4) : 0.0) + breath;
        const double a = pulse + a1a * y1a + a2a * y2a;
        y2a = y1a;
        y1a = a;
        const double b = pulse + a1b * y1b + a2b * y2b;
        y2b = y1b;
        y1b = b;
        const double envelope = std::min(1.0, t * 12.0) * std::pow(1.0 - t, 1.5);
        const double s = (a * 0.05 + b * 0.03) * envelope;
        out[i] = static_cast<int16_t>(std::clamp(s, -1.0, 1.0) * 26000.0);
    }
    return out;
}

// Without a DC offset, faded to silence at its end and at a steady level.
std::vector<int16_t> finished(const std::vector<int16_t>& raw) {
    std::vector<double> v(raw.begin(), raw.end());
    if (v.empty()) return raw;
    double mean = 0.0;
    for (double x : v) mean += x;
    mean /= static_cast<double>(v.size());
    for (double& x : v) x -= mean;
    const size_t fade = std::min<size_t>(v.size(), 220);
    for (size_t i = 0; i < fade; ++i) v[v.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    double peak = 1.0;
    for (double x : v) peak = std::max(peak, std::fabs(x));
    for (double& x : v) x *= 22000.0 / peak;
    // What the fade left of an offset goes under a window that keeps both
    // ends at rest.
    double rest = 0.0, weight = 0.0;
    const double n = static_cast<double>(v.size());
    std::vector<double> window(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2.0 * k_pi * static_cast<double>(i) / n);
        rest += v[i];
        weight += window[i];
    }
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(v[i] - rest / weight * window[i]), -32000L, 32000L));
    return out;
}

void save_wav(const std::filesystem::path& path, const std::vector<int16_t>& raw) {
    writers::wav_layout layout;
    for (int16_t s : finished(raw)) {
        layout.data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xff));
        layout.data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    const std::vector<uint8_t> bytes = writers::build_wav(layout);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The thirteen sounds of a body's seven stems: cries, pain, death, effort,
// then a footstep, a splash and a swim stroke.
void write_voice(const std::filesystem::path& sounds, const std::string& p, double pitch, double f1, double f2) {
    const auto named = [&](const std::string& stem, int32_t k) { return sounds / (p + "_" + stem + std::to_string(k) + ".wav"); };
    for (int32_t k = 1; k <= 3; ++k) {
        save_wav(named("cry", k), cry(pitch * (1.1 + 0.08 * k), pitch * 0.9, 0.35 + 0.05 * k, f1 * 1.1, f2, 10u + static_cast<uint32_t>(k)));
        save_wav(named("hurt", k), cry(pitch * 1.4, pitch * 0.8, 0.25 + 0.04 * k, f1 * 0.9, f2 * 1.2, 20u + static_cast<uint32_t>(k)));
    }
    for (int32_t k = 1; k <= 2; ++k) {
        save_wav(named("die", k), cry(pitch * 1.2, pitch * 0.45, 0.9 + 0.2 * k, f1, f2 * 0.9, 30u + static_cast<uint32_t>(k)));
        save_wav(named("grunt", k), cry(pitch * 0.9, pitch * 1.0, 0.22, f1 * 0.8, f2 * 0.8, 40u + static_cast<uint32_t>(k)));
    }
    save_wav(named("step", 1), cry(60.0, 50.0, 0.08, 180.0, 400.0, 51u));
    save_wav(named("splash", 1), cry(90.0, 40.0, 0.4, 900.0, 2600.0, 52u));
    save_wav(named("swim", 1), cry(70.0, 55.0, 0.3, 500.0, 1800.0, 53u));
}

// --- Files --------------------------------------------------------------------

struct stats_design {
    std::string name;
    float hit_points, mass;
    int32_t ai_code;
    float armour_body, armour_limbs;
};

// The fighter's own animations: getting up from lying face down and face
// up, and dying crushed or burnt. They drive the waist (the root: the whole
// body follows) and bend the torso; the frames run at 18 a second. Key
// orientations are whole-body ones: the torso's carries the waist's turn.
// Heights are the waist body's above the floor. The torso body sits on its
// joint above the waist, turned with the waist.
struct body_key {
    int frame;
    float pitch, roll, height, torso_bend;
};

std::array<float, 9> product(const std::array<float, 9>& a, const std::array<float, 9>& b) {
    std::array<float, 9> out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 3; ++i)
                out[static_cast<size_t>(r * 3 + c)] += a[static_cast<size_t>(r * 3 + i)] * b[static_cast<size_t>(i * 3 + c)];
    return out;
}

// The designed keys eased into one key a frame: the lead-out back to the
// standing pose is timed from the key count, as in recorded motion.
std::vector<body_key> every_frame(const std::vector<body_key>& keys) {
    std::vector<body_key> out;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const body_key& a = keys[i];
        const body_key& b = keys[i + 1];
        for (int f = a.frame; f < b.frame; ++f) {
            const float t = static_cast<float>(f - a.frame) / static_cast<float>(b.frame - a.frame);
            const float u = t * t * (3.0f - 2.0f * t);
            const auto mix = [u](float x, float y) { return x + (y - x) * u; };
            out.push_back({f, mix(a.pitch, b.pitch), mix(a.roll, b.roll), mix(a.height, b.height),
                           mix(a.torso_bend, b.torso_bend)});
        }
    }
    if (!keys.empty()) out.push_back(keys.back());
    return out;
}

void write_body_animation(const std::filesystem::path& path, const std::string& prefix, const vec3& torso_joint,
                          const std::vector<body_key>& keys) {
    std::vector<writers::vue_frame> frames;
    for (const body_key& k : every_frame(keys)) {
        const std::array<float, 9> pitch = writers::vue_rotation(0, k.pitch);
        const std::array<float, 9> roll = writers::vue_rotation(2, k.roll);
        const std::array<float, 9> waist = product(roll, pitch);
        const std::array<float, 3> j{torso_joint.x, torso_joint.y, torso_joint.z};
        std::array<float, 3> torso{0.0f, k.height, 0.0f};
        for (size_t r = 0; r < 3; ++r)
            for (size_t c = 0; c < 3; ++c) torso[r] += waist[r * 3 + c] * j[c];
        frames.push_back({k.frame,
                          {{prefix + "_waist.off", waist, {0.0f, k.height, 0.0f}},
                           {prefix + "_torso.off", product(waist, writers::vue_rotation(0, k.torso_bend)), torso}}});
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << writers::vue_text(frames);
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_fighter_animations(const std::filesystem::path& folder, const std::string& prefix, const vec3& torso,
                              float tall) {
    constexpr float quarter = 1.5707964f;
    // The get-ups end nearly upright, the legs a little bent: the lead-out
    // to the standing height then has a few units left to rise.
    // Face down: push up on the arms, a knee under the body, stand.
    write_body_animation(folder / "getup_f.vue", prefix, torso,
                         {{0, quarter, 0.0f, 12.0f, 0.0f},
                          {6, 0.9f * quarter, 0.05f, 22.0f, -0.3f},
                          {14, 0.45f * quarter, -0.05f, 42.0f * tall, 0.5f},
                          {22, 0.1f * quarter, 0.0f, 72.0f * tall, 0.2f},
                          {28, 0.0f, 0.0f, 90.0f * tall, 0.0f}});
    // Face up: sit up, roll onto a knee, stand.
    write_body_animation(folder / "getup_b.vue", prefix, torso,
                         {{0, -quarter, 0.0f, 10.0f, 0.0f},
                          {8, -0.5f * quarter, 0.0f, 18.0f, 0.6f},
                          {16, 0.2f * quarter, 0.1f, 38.0f * tall, 0.4f},
                          {24, 0.05f * quarter, 0.0f, 70.0f * tall, 0.1f},
                          {30, 0.0f, 0.0f, 90.0f * tall, 0.0f}});
    // Crushed: knocked flat in a few frames.
    write_body_animation(folder / "crshdeth.vue", prefix, torso,
                         {{0, 0.0f, 0.0f, 70.0f, 0.0f},
                          {3, 0.3f * quarter, 0.1f, 45.0f, 0.6f},
                          {7, 0.95f * quarter, 0.0f, 8.0f, 0.2f},
                          {10, quarter, 0.0f, 6.0f, 0.0f}});
    // Burnt: writhing on the feet, then down on the back.
    write_body_animation(folder / "firedeth.vue", prefix, torso,
                         {{0, 0.0f, 0.0f, 70.0f, 0.0f},
                          {6, 0.1f, 0.25f, 68.0f, 0.5f},
                          {12, -0.1f, -0.25f, 66.0f, 0.7f},
                          {18, 0.15f, 0.2f, 60.0f, 0.9f},
                          {26, -0.6f * quarter, -0.1f, 30.0f, 0.4f},
                          {34, -quarter, 0.0f, 10.0f, 0.0f}});
}

void write_fighter(const std::filesystem::path& data, const design& d, const stats_design& st,
                   const std::vector<writers::att_line>& attributes, double pitch, double f1, double f2) {
    const std::filesystem::path folder = data / d.folder;
    std::filesystem::create_directories(folder);
    fighter_builder b(d, folder);
    b.legs();
    b.waist();
    b.torso();
    b.neck_and_head();
    b.arm(true, true);
    b.arm(false, false);
    const writers::act_file body = b.body();
    if (!body.save(folder / d.folder)) throw std::runtime_error("cannot write the body of " + d.folder);

    writers::sta_file stats;
    stats.name = st.name;
    stats.hit_points = st.hit_points;
    stats.right_handed = 1.0f;
    stats.mass = st.mass;
    stats.ai_info_code = st.ai_code;
    // Slots 0 to 15: the waist and torso armoured, the head and neck weakest,
    // hands and feet the ones that come off first.
    const float hp = st.hit_points;
    const std::array<float, 16> share{0.5f, 0.35f, 0.3f, 0.2f, 0.35f, 0.3f, 0.2f, 0.6f,
                                      0.3f, 0.25f, 0.15f, 0.3f, 0.25f, 0.15f, 0.2f, 0.3f};
    for (int32_t slot = 0; slot < 16; ++slot) {
        const bool core = slot == 0 || slot == 7;
        stats.limbs.push_back({core ? st.armour_body : st.armour_limbs, hp * share[static_cast<size_t>(slot)],
                               core ? 0 : 1});
    }
    if (!stats.save(folder / (d.folder + ".sta"))) throw std::runtime_error("cannot write the stats of " + d.folder);
    writers::att_file att;
    att.lines = attributes;
    att.lines.push_back({"JUMP_HEIGHT", "=", b.hip_height() + 20.0f});
    att.lines.push_back({"STAND_HEIGHT", "=", b.hip_height()});
    att.lines.push_back({"CROUCH_HEIGHT", "=", b.hip_height() * 0.7f});
    att.lines.push_back({"TUCK_HEIGHT", "=", b.hip_height() * 0.5f});
    if (!att.save(folder / (d.folder + ".ATT"))) throw std::runtime_error("cannot write the attributes of " + d.folder);

    // A weapon file for each hand model: fists for the empty hands.
    writers::wpn_file fist;
    fist.name = "fist";
    fist.type = 3;
    fist.mass = 1.0f;
    fist.double_sided = 0;
    fist.edged = 0;
    fist.damage_factors = {0.3f, 0.0f, 0.5f};
    // The knuckles, along the hand's x axis (-x on the right, +x on the left).
    for (const float side : {-1.0f, 1.0f}) {
        fist.weapon_tip = fist.blade_tip = {side * 9.0f, 0.0f, 0.0f};
        const std::string hand = side < 0.0f ? "hand_r" : "hand_l";
        if (!fist.save(folder / (d.prefix + "_" + hand + ".WPN"))) throw std::runtime_error("cannot write a fist");
    }
    writers::wpn_file sword;
    sword.name = d.blade.name;
    sword.type = 0;
    sword.mass = d.blade.mass;
    sword.weapon_tip = b.sword_tip;
    sword.blade_tip = b.sword_edge;
    sword.base_point = b.sword_base;
    sword.dist_to_blade_base = 0.15f;
    sword.double_sided = d.blade.double_sided;
    sword.damage_factors = d.blade.damage;
    sword.directory = d.folder;
    sword.color_file = "misc\\pal172.col";
    sword.rigid_file = d.prefix + "_sword_hand_r.off";
    if (!sword.save(folder / (d.prefix + "_sword_hand_r.WPN"))) throw std::runtime_error("cannot write a sword");

    // Textures.
    write_picture(folder, "skin", painted(d.skin), d.skin.ramps);
    write_picture(folder, "face", face_texture(d), {d.skin.ramp, mahogany, leather, slate, grey, fire, blood, water});
    write_picture(folder, "grip", leather_texture(leather, 0.35f, 7u), {leather});
    write_picture(folder, "gold", plate_texture(d.hilt, 0.6f, 0.0f, 8u), {d.hilt});
    write_picture(folder, "blade", blade_texture(d.blade_ramp, d.blade_tone, 9u), {d.blade_ramp});
    for (const texture_spec& look : d.outfit) write_picture(folder, look.name.c_str(), painted(look), look.ramps);
    write_txm_texture(folder / "GORE.TXM", gore_texture(d), {d.gore, skin});
    write_voice(data / "sounds", d.prefix, pitch, f1, f2);
    write_fighter_animations(folder, d.prefix, skeleton_of(d).torso, d.height);
}

// The game's palette as a palette file: 256 entries of 6-bit red, green, blue.
void write_palette_file(const std::filesystem::path& path) {
    const std::array<uint8_t, 768> palette = game_palette6();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(palette.data()), static_cast<std::streamsize>(palette.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// --- Fighting stats: hit points, mass, AI code, armour of body and limbs ---
// A clean cut at full swing takes some 60 to 120 hit points off before the
// armour: the hit points let a fight last many exchanges, and the armour
// shrugs off glancing touches. The hero and the sellsword step aside and
// strike at their own reach (code 1100); the orc keeps its reach and circles
// (1000); the chief presses in, its steps may end in front of its foe (2100).
const stats_design hero_stats{"Sir Aldric", 700.0f, 80.0f, 1100, 26.0f, 14.0f};
const stats_design orc_stats{"Grishnak the Orc", 820.0f, 110.0f, 1000, 22.0f, 16.0f};
const stats_design chief_stats{"Urzog the Orc Chieftain", 1000.0f, 135.0f, 2100, 30.0f, 20.0f};
const stats_design sellsword_stats{"Kestrel the Sellsword", 600.0f, 70.0f, 1100, 18.0f, 10.0f};
// The skeleton and the kobold are light and quick but break easily; the
// barbarian has the most hit points and presses in (2100); the black
// knight's plate turns more than any other armour.
const stats_design skeleton_stats{"Rattlebones the Skeleton", 480.0f, 55.0f, 1000, 12.0f, 8.0f};
const stats_design kobold_stats{"Skrit the Kobold", 420.0f, 45.0f, 1100, 10.0f, 6.0f};
const stats_design barbarian_stats{"Hrothgar the Barbarian", 950.0f, 112.0f, 2100, 14.0f, 9.0f};
const stats_design black_knight_stats{"Malgrim the Black Knight", 850.0f, 100.0f, 1100, 34.0f, 22.0f};

void write_sample_fighters(const sample_paths& paths) {
    write_palette_file(paths.data / "misc" / "pal172.col");
    // What every fighter starts from; the loader's defaults and the
    // fighter's own file come after it.
    writers::att_file defaults;
    defaults.lines = {{"SPEED", "=", 160.0f},           {"RUN_SPEED_MULT", "=", 1.8f},    {"BACK_SPEED_MULT", "=", 0.5f},
                      {"SIDE_SPEED_MULT", "=", 0.6f},   {"ROT_RADIUS", "=", 30.0f},       {"FACING_VEL_RATIO", "=", 0.1f},
                      {"JUMP_STRENGTH", "=", 300.0f},   {"QUICKNESS", "=", 1.0f},         {"ROTATIONAL_QUICKNESS", "=", 1.0f},
                      {"DECEL_QUICKNESS_BOOST", "=", 1.5f}, {"MAX_FOOT_SPAN", "=", 40.0f}, {"MIN_FOOT_SPAN", "=", 10.0f},
                      {"BLEEDS", "=", 1.0f},            {"BLOOD_COLOR_RED", "=", 50.0f},  {"BLOOD_COLOR_GREEN", "=", 0.0f},
                      {"BLOOD_COLOR_BLUE", "=", 0.0f},  {"CAN_SWIM", "=", 1.0f},          {"SWIM_DEPTH", "=", 60.0f},
                      {"TREAD_WATER_TIME", "=", 10.0f}, {"THROWING_ACCURACY", "=", 0.8f}, {"SIZE", "=", 1.0f},
                      {"GAIT_BOUNCE", "=", 1.0f},       {"GAIT_LATERAL_SWAY", "=", 1.0f}, {"GAIT_ARM_SWING_SCALE", "=", 1.0f},
                      {"GAIT_FOOT_LIFT_PCT", "=", 0.3f}, {"STANCE_INTERFOOT_PCT", "=", 0.5f}, {"STANCE_HUNCH_ANGLE", "=", 6.0f},
                      {"ELASTICITY", "=", 0.4f},        {"TIME_DOWN", "=", 1.0f},         {"TIME_RISING", "=", 1.0f},
                      // The fighting stance is this much lower than standing.
                      {"STANCE_CROUCH", "=", 6.0f},
                      // The body capsule as measured; water slows a body and
                      // lifts one that launches out of it.
                      {"BODY_CAPSULE_BASE_Y_ADJUST", "=", 0.0f}, {"BODY_CAPSULE_END_Y_ADJUST", "=", 0.0f},
                      {"WATER_NATIVE", "=", 0.0f},       {"WATER_LAUNCH_STRENGTH", "=", 30.0f},
                      // Keywords no loader default covers: left out they keep
                      // the loader's unset mark (7777), which puts the stance
                      // point far ahead of the feet and switches the flags on.
                      {"STANCE_INTRAFOOT_Z", "=", 0.0f}, {"STANCE_BODY_THETA", "=", 0.0f}, {"STANCE_SWAY", "=", 0.0f},
                      {"PRE_JUMP_HUNCH", "=", 0.0f},     {"DEFAULT_STANCE", "=", 0.0f},    {"TWO_FISTED", "=", 0.0f},
                      {"STATIC_WRIST_AIMING", "=", 0.0f}, {"PEACEFUL", "=", 0.0f},      {"USE_OLD_RESIZING", "=", 0.0f}};
    if (!defaults.save(paths.data / "misc" / "default.att")) throw std::runtime_error("cannot write misc/default.att");

    design hero;
    hero.folder = "the_hero";
    hero.prefix = "hero";
    hero.legs = "tunic";
    hero.boots = "boots";
    hero.chest = "plate";
    hero.belt = "belt";
    hero.arms = "tunic";
    hero.bracers = "boots";
    hero.pauldrons = "plate";
    hero.hair = "hair";
    hero.outfit = {{"tunic", paint_kind::cloth, blood, 0.5f, 21u, 0.0f, {blood}},
                   {"plate", paint_kind::plate, steel, 0.6f, 22u, 0.0f, {steel}},
                   {"boots", paint_kind::leather, leather, 0.45f, 23u, 0.0f, {leather}},
                   {"belt", paint_kind::leather, mahogany, 0.4f, 24u, 0.0f, {mahogany}},
                   {"hair", paint_kind::hair, leather, 0.3f, 25u, 0.0f, {leather}}};
    write_fighter(paths.data, hero, hero_stats,
                  {{"QUICKNESS", "*", 1.2f}, {"SPEED", "*", 1.1f}, {"STANCE_DEFAULT_OFFSET_X", "=", 6.0f},
                   {"STANCE_DEFAULT_OFFSET_Z", "=", 4.0f}, {"BLOOD_COLOR_RED", "=", 55.0f}},
                  150.0, 650.0, 1100.0);

    design orc;
    orc.folder = "orc";
    orc.prefix = "orc";
    orc.width = 1.22f;
    orc.bulk = 1.3f;
    orc.height = 1.04f;
    orc.hunch = 4.0f;
    orc.legs = "hide";
    orc.boots = "wraps";
    orc.chest = "iron";
    orc.belt = "hide";
    orc.arms = "skin";
    orc.bracers = "hide";
    orc.pauldrons = "iron";
    orc.hair = "crown";
    orc.brute_head = true;
    orc.face = face_style::orc;
    orc.skin = {"skin", paint_kind::skin, moss, 0.5f, 3u, 0.0f, {moss}};
    orc.outfit = {{"hide", paint_kind::leather, earth, 0.45f, 11u, 0.0f, {earth}},
                  {"iron", paint_kind::plate, slate, 0.5f, 12u, 0.35f, {slate, mahogany}},
                  {"wraps", paint_kind::cloth, earth, 0.6f, 13u, 0.0f, {earth}},
                  {"crown", paint_kind::hair, slate, 0.3f, 14u, 0.0f, {slate}}};
    orc.hilt = slate;
    orc.blade_ramp = slate;
    orc.blade_tone = 0.45f;
    orc.gore = moss;
    orc.blade = {"cleaver", 70.0f, 5.5f, 1.3f, 4.0f, 7.0f, 4.0f, 0, {0.6f, 1.4f, 0.4f}};
    write_fighter(paths.data, orc, orc_stats,
                  {{"SPEED", "*", 0.85f}, {"RIGHT_ARM_STRENGTH", "*", 1.4f}, {"STANCE_DEFAULT_OFFSET_X", "=", 8.0f},
                   {"STANCE_DEFAULT_OFFSET_Z", "=", 2.0f}, {"BLOOD_COLOR_RED", "=", 10.0f}, {"BLOOD_COLOR_GREEN", "=", 40.0f},
                   {"CAN_SWIM", "=", 0.0f}},
                  95.0, 500.0, 900.0);

    // The second opponent: an orc chieftain, taller and broader than his
    // warriors, slower and tougher, with an AI that presses its attacks and
    // never side-steps (code 2100); he wears dark iron over red cloth and a
    // brown hide, and his cleaver has a gilded guard.
    design chief = orc;
    chief.folder = "orc_chief";
    chief.width = 1.34f;
    chief.bulk = 1.45f;
    chief.height = 1.12f;
    chief.hunch = 2.0f;
    chief.outfit = {{"hide", paint_kind::leather, mahogany, 0.35f, 11u, 0.0f, {mahogany}},
                    {"iron", paint_kind::plate, slate, 0.4f, 12u, 0.1f, {slate, mahogany}},
                    {"wraps", paint_kind::cloth, blood, 0.35f, 13u, 0.0f, {blood}},
                    {"crown", paint_kind::hair, slate, 0.18f, 14u, 0.0f, {slate}}};
    chief.hilt = gold;
    write_fighter(paths.data, chief, chief_stats,
                  {{"SPEED", "*", 0.75f}, {"QUICKNESS", "*", 0.85f}, {"RIGHT_ARM_STRENGTH", "*", 1.7f},
                   {"STANCE_DEFAULT_OFFSET_X", "=", 9.0f}, {"STANCE_DEFAULT_OFFSET_Z", "=", 2.0f},
                   {"BLOOD_COLOR_RED", "=", 10.0f}, {"BLOOD_COLOR_GREEN", "=", 40.0f}, {"CAN_SWIM", "=", 0.0f}},
                  95.0, 500.0, 900.0);

    // A sellsword: lean and a little shorter than the knight, in a dark
    // leather jerkin with bare arms and steel bracers, black haired and
    // scarred, with the knight's sword and moves.
    design sellsword;
    sellsword.folder = "sellsword";
    sellsword.prefix = "sell";
    sellsword.width = 0.92f;
    sellsword.bulk = 0.9f;
    sellsword.height = 0.97f;
    sellsword.hunch = 1.0f;
    sellsword.legs = "boots";
    sellsword.boots = "belt";
    sellsword.chest = "belt";
    sellsword.belt = "boots";
    sellsword.arms = "skin";
    sellsword.bracers = "plate";
    sellsword.pauldrons = "belt";
    sellsword.hair = "hair";
    sellsword.face = face_style::rogue;
    sellsword.skin = {"skin", paint_kind::skin, skin, 0.55f, 2u, 0.0f, {skin}};
    sellsword.outfit = {{"plate", paint_kind::plate, steel, 0.55f, 22u, 0.0f, {steel}},
                        {"boots", paint_kind::leather, leather, 0.35f, 23u, 0.0f, {leather}},
                        {"belt", paint_kind::leather, mahogany, 0.32f, 24u, 0.0f, {mahogany}},
                        {"hair", paint_kind::hair, slate, 0.12f, 25u, 0.0f, {slate}}};
    write_fighter(paths.data, sellsword, sellsword_stats,
                  {{"QUICKNESS", "*", 1.3f}, {"SPEED", "*", 1.15f}, {"STANCE_DEFAULT_OFFSET_X", "=", 5.0f},
                   {"STANCE_DEFAULT_OFFSET_Z", "=", 4.0f}, {"BLOOD_COLOR_RED", "=", 55.0f}},
                  170.0, 700.0, 1200.0);

    // A skeleton: bones and a ribcage under rags and a rusted pauldron,
    // light and quick, bloodless, with a notched sword.
    design skeleton;
    skeleton.folder = "skeleton";
    skeleton.prefix = "skel";
    skeleton.width = 0.86f;
    skeleton.bulk = 0.62f;
    skeleton.hunch = 2.5f;
    skeleton.legs = "rags";
    skeleton.boots = "skin";
    skeleton.chest = "ribs";
    skeleton.belt = "rags";
    skeleton.arms = "skin";
    skeleton.bracers = "skin";
    skeleton.pauldrons = "iron";
    skeleton.hair = "skin";
    skeleton.face = face_style::skull;
    skeleton.skin = {"skin", paint_kind::bone, grey, 0.78f, 31u, 0.0f, {grey}};
    skeleton.outfit = {{"rags", paint_kind::cloth, earth, 0.22f, 32u, 0.0f, {earth}},
                       {"ribs", paint_kind::ribs, grey, 0.75f, 33u, 0.0f, {grey}},
                       {"iron", paint_kind::plate, slate, 0.35f, 34u, 0.5f, {slate, mahogany}}};
    skeleton.hilt = slate;
    skeleton.blade_ramp = slate;
    skeleton.blade_tone = 0.5f;
    skeleton.gore = grey;
    skeleton.blade = {"rustblade", 78.0f, 2.6f, 0.6f, 10.0f, 8.0f, 2.5f, 1, {0.9f, 1.0f, 0.2f}};
    write_fighter(paths.data, skeleton, skeleton_stats,
                  {{"QUICKNESS", "*", 1.2f}, {"STANCE_DEFAULT_OFFSET_X", "=", 6.0f}, {"STANCE_DEFAULT_OFFSET_Z", "=", 3.0f},
                   {"BLEEDS", "=", 0.0f}, {"CAN_SWIM", "=", 0.0f}},
                  110.0, 380.0, 700.0);

    // A kobold: small and hunched, rust-red scales, a leather harness and
    // loincloth, the quickest on its feet, with a short blade.
    design kobold;
    kobold.folder = "kobold";
    kobold.prefix = "kobo";
    kobold.width = 0.88f;
    kobold.bulk = 0.85f;
    kobold.height = 0.8f;
    kobold.hunch = 3.0f;
    kobold.legs = "loin";
    kobold.boots = "skin";
    kobold.chest = "skin";
    kobold.belt = "loin";
    kobold.arms = "skin";
    kobold.bracers = "harness";
    kobold.pauldrons = "harness";
    kobold.hair = "skin";
    kobold.face = face_style::kobold;
    kobold.skin = {"skin", paint_kind::scales, mahogany, 0.5f, 41u, 0.0f, {mahogany}};
    kobold.outfit = {{"loin", paint_kind::leather, earth, 0.4f, 42u, 0.0f, {earth}},
                     {"harness", paint_kind::leather, leather, 0.3f, 43u, 0.0f, {leather}}};
    kobold.hilt = wood;
    kobold.blade_tone = 0.5f;
    kobold.blade = {"shortsword", 54.0f, 2.4f, 0.6f, 9.0f, 6.0f, 1.8f, 1, {0.9f, 1.0f, 0.3f}};
    write_fighter(paths.data, kobold, kobold_stats,
                  {{"QUICKNESS", "*", 1.45f}, {"SPEED", "*", 1.25f}, {"STANCE_DEFAULT_OFFSET_X", "=", 4.0f},
                   {"STANCE_DEFAULT_OFFSET_Z", "=", 3.0f}, {"BLOOD_COLOR_RED", "=", 45.0f}},
                  250.0, 820.0, 1700.0);

    // A barbarian: the biggest of the men, bare-chested in furs, black
    // bearded and war-painted, with a greatsword and the strongest arm.
    design barbarian;
    barbarian.folder = "barbarian";
    barbarian.prefix = "barb";
    barbarian.width = 1.2f;
    barbarian.bulk = 1.25f;
    barbarian.height = 1.08f;
    barbarian.hunch = 1.0f;
    barbarian.legs = "fur";
    barbarian.boots = "fur";
    barbarian.chest = "skin";
    barbarian.belt = "belt";
    barbarian.arms = "skin";
    barbarian.bracers = "belt";
    barbarian.pauldrons = "fur";
    barbarian.hair = "hair";
    barbarian.face = face_style::barbarian;
    barbarian.skin = {"skin", paint_kind::skin, skin, 0.5f, 51u, 0.0f, {skin}};
    barbarian.outfit = {{"fur", paint_kind::fur, earth, 0.4f, 52u, 0.0f, {earth}},
                        {"belt", paint_kind::leather, mahogany, 0.3f, 53u, 0.0f, {mahogany}},
                        {"hair", paint_kind::hair, slate, 0.12f, 54u, 0.0f, {slate}}};
    barbarian.hilt = steel;
    barbarian.blade_tone = 0.55f;
    barbarian.blade = {"greatsword", 98.0f, 3.6f, 0.55f, 12.0f, 13.0f, 4.2f, 1, {1.2f, 1.1f, 0.3f}};
    write_fighter(paths.data, barbarian, barbarian_stats,
                  {{"RIGHT_ARM_STRENGTH", "*", 1.6f}, {"STANCE_DEFAULT_OFFSET_X", "=", 8.0f},
                   {"STANCE_DEFAULT_OFFSET_Z", "=", 3.0f}, {"BLOOD_COLOR_RED", "=", 55.0f}},
                  100.0, 560.0, 950.0);

    // A black knight: tall, in blackened plate over chain mail, a crimson
    // sash, a closed helm whose eyes glow red, the best armoured of all.
    design black_knight;
    black_knight.folder = "dark_knight";
    black_knight.prefix = "dark";
    black_knight.width = 1.08f;
    black_knight.bulk = 1.08f;
    black_knight.height = 1.05f;
    black_knight.legs = "mail";
    black_knight.boots = "black";
    black_knight.chest = "black";
    black_knight.belt = "sash";
    black_knight.arms = "mail";
    black_knight.bracers = "black";
    black_knight.pauldrons = "black";
    black_knight.hair = "black";
    black_knight.face = face_style::helm;
    // Gauntlets and gorget: no skin shows.
    black_knight.skin = {"skin", paint_kind::plate, slate, 0.3f, 61u, 0.0f, {slate}};
    black_knight.outfit = {{"mail", paint_kind::mail, slate, 0.38f, 62u, 0.0f, {slate}},
                           {"black", paint_kind::plate, slate, 0.26f, 63u, 0.0f, {slate}},
                           {"sash", paint_kind::cloth, blood, 0.3f, 64u, 0.0f, {blood}}};
    black_knight.blade_ramp = slate;
    black_knight.blade_tone = 0.55f;
    black_knight.blade = {"blackblade", 90.0f, 3.0f, 0.6f, 12.0f, 12.0f, 3.4f, 1, {1.1f, 1.0f, 0.2f}};
    write_fighter(paths.data, black_knight, black_knight_stats,
                  {{"SPEED", "*", 0.9f}, {"QUICKNESS", "*", 1.05f}, {"RIGHT_ARM_STRENGTH", "*", 1.2f},
                   {"STANCE_DEFAULT_OFFSET_X", "=", 7.0f}, {"STANCE_DEFAULT_OFFSET_Z", "=", 4.0f},
                   {"BLOOD_COLOR_RED", "=", 45.0f}},
                  80.0, 430.0, 780.0);
}

TALVANE_SAMPLE_GENERATOR(430, write_sample_fighters);
