/*
 * Writes a complete fighter made of boxes to a data root and loads it back through the game's own
 * readers, so tests need no real models. One table of joints and box corners feeds both the model
 * files and the limb tree, which keeps the two in agreement. The files must be written before
 * load_box_fighter can read them; stand_box_fighter goes further and leaves a fighter placed,
 * posed and ready to be hit. The fixtures reset the body registry on both sides of a test.
 */
#include "tests/support/fighter_fixture.h"

#include <map>

#include "actors/fighter.h"
#include "actors/weapon.h"
#include "base/data_file.h"
#include "base/token_file.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/move_writer.h"
#include "tools/writers/off_writer.h"
#include "tools/writers/txm_writer.h"
#include "world/polygonal_body.h"

namespace test_support {

namespace {

// All three vectors are in the body frame, not relative to the parent limb; limb_of turns the
// joints into offsets. A limb's box reaches from its joint towards the next one, so neighbouring
// boxes meet.
struct box_limb {
    const char* name;
    vec3 joint;  // in the body frame
    vec3 low, high;
};

// The body frame: the waist joint at the origin, y up, facing +z, right +x.
const std::map<std::string, box_limb>& box_limbs() {
    static const std::map<std::string, box_limb> limbs = {
        {"WAIST", {"WAIST", {0, 0, 0}, {-14, -10, -8}, {14, 10, 8}}},
        {"RIGHT_THIGH", {"RIGHT_THIGH", {8, -10, 0}, {2, -50, -6}, {14, -10, 6}}},
        {"RIGHT_SHIN", {"RIGHT_SHIN", {8, -50, 0}, {2, -90, -6}, {14, -50, 6}}},
        {"RIGHT_FOOT", {"RIGHT_FOOT", {8, -90, 0}, {2, -96, -6}, {14, -90, 16}}},
        {"LEFT_THIGH", {"LEFT_THIGH", {-8, -10, 0}, {-14, -50, -6}, {-2, -10, 6}}},
        {"LEFT_SHIN", {"LEFT_SHIN", {-8, -50, 0}, {-14, -90, -6}, {-2, -50, 6}}},
        {"LEFT_FOOT", {"LEFT_FOOT", {-8, -90, 0}, {-14, -96, -6}, {-2, -90, 16}}},
        {"TORSO", {"TORSO", {0, 10, 0}, {-18, 10, -9}, {18, 55, 9}}},
        {"RIGHT_BICEP", {"RIGHT_BICEP", {24, 50, 0}, {18, 20, -4}, {26, 55, 4}}},
        {"RIGHT_FOREARM", {"RIGHT_FOREARM", {22, 20, 0}, {18, -8, -4}, {26, 20, 4}}},
        {"RIGHT_HAND", {"RIGHT_HAND", {22, -8, 0}, {18, -18, -4}, {26, -8, 4}}},
        {"LEFT_BICEP", {"LEFT_BICEP", {-24, 50, 0}, {-26, 20, -4}, {-18, 55, 4}}},
        {"LEFT_FOREARM", {"LEFT_FOREARM", {-22, 20, 0}, {-26, -8, -4}, {-18, 20, 4}}},
        {"LEFT_HAND", {"LEFT_HAND", {-22, -8, 0}, {-26, -18, -4}, {-18, -8, 4}}},
        {"NECK", {"NECK", {0, 55, 0}, {-5, 55, -5}, {5, 62, 5}}},
        {"HEAD", {"HEAD", {0, 62, 0}, {-10, 62, -10}, {10, 84, 10}}},
    };
    return limbs;
}

// A closed box with one surface and one face type. Low must be below high on each axis, or the
// faces turn inside out.
writers::typed_off box_model(const vec3& low, const vec3& high) {
    writers::typed_off m;
    writers::off_surface_text s;
    s.name = "skin";
    m.surfaces.push_back(s);
    m.types.push_back(writers::off_standard_type("solid"));
    std::array<int32_t, 8> v{};
    // Bits 0, 1 and 2 of the corner number choose high x, y and z: corner 5 is high x, low y, high
    // z. The face lists below depend on this numbering.
    for (int32_t i = 0; i < 8; ++i)
        v[static_cast<size_t>(i)] =
            m.add_world_vertex({(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z});
    const auto face = [&](int a, int b, int c, int d) {
        m.add_world_face("solid", "skin",
                         {v[static_cast<size_t>(a)], v[static_cast<size_t>(b)], v[static_cast<size_t>(c)],
                          v[static_cast<size_t>(d)]});
    };
    // The corners of each face run so that the right-hand rule gives an outward normal: 0, 4, 6
    // goes along +z and then +y, which points to -x, the side this face is on.
    face(0, 4, 6, 2);
    face(1, 3, 7, 5);
    face(0, 1, 5, 4);
    face(2, 6, 7, 3);
    face(0, 2, 3, 1);
    face(4, 5, 7, 6);
    return m;
}

writers::act_limb limb_of(const std::string& name, const vec3& parent_joint, std::vector<writers::act_limb> children) {
    const box_limb& b = box_limbs().at(name);
    writers::act_limb l;
    l.bodies = {name + ".off"};
    // The limb tree wants each joint relative to its parent's: the right shin at (8, -50, 0) under
    // the thigh at (8, -10, 0) gets (0, -40, 0).
    l.offset = b.joint - parent_joint;
    l.name = name;
    l.material = name == "HEAD" ? "bone" : "flesh";
    l.children = std::move(children);
    return l;
}

}  // namespace

// Built from the waist outwards, each limb being given the joint of the limb it hangs from. The
// order of the waist's children, right leg, left leg, torso, matters to the lookup of the sword
// hand at the end.
writers::act_file box_fighter_body() {
    const auto joint = [](const char* name) { return box_limbs().at(name).joint; };
    const auto leg = [&](const std::string& side) {
        return limb_of(side + "_THIGH", joint("WAIST"),
                       {limb_of(side + "_SHIN", joint((side + "_THIGH").c_str()),
                                {limb_of(side + "_FOOT", joint((side + "_SHIN").c_str()), {})})});
    };
    const auto arm = [&](const std::string& side) {
        return limb_of(side + "_BICEP", joint("TORSO"),
                       {limb_of(side + "_FOREARM", joint((side + "_BICEP").c_str()),
                                {limb_of(side + "_HAND", joint((side + "_FOREARM").c_str()), {})})});
    };
    writers::act_file body;
    body.root = limb_of("WAIST", {}, {leg("RIGHT"), leg("LEFT"),
                                      limb_of("TORSO", joint("WAIST"),
                                              {arm("RIGHT"), arm("LEFT"),
                                               limb_of("NECK", joint("TORSO"), {limb_of("HEAD", joint("NECK"), {})})})});
    // The sword hand: found depth first under TORSO, RIGHT_BICEP, RIGHT_FOREARM.
    writers::act_limb& hand = body.root.children[2].children[0].children[0].children[0];
    // Added after RIGHT_HAND.off, so the limb has the bare hand as its first body and the sword
    // hand as its second.
    hand.bodies.push_back("sword_hand.off");
    return body;
}

writers::sta_file box_fighter_stats() {
    writers::sta_file stats;
    stats.name = "Box Fighter";
    stats.hit_points = 120.0f;
    stats.mass = 80.0f;
    stats.ai_info_code = 1000;
    // Values that differ by slot let a test see which line a limb got: slot 3 is 3, 35 and 1.
    for (int32_t slot = 0; slot < 16; ++slot)
        stats.limbs.push_back({static_cast<float>(slot), 10.0f * static_cast<float>(slot) + 5.0f, slot % 2});
    return stats;
}

void write_box_fighter(const std::filesystem::path& data_root, const std::string& folder,
                       const writers::act_file& body, const writers::sta_file& stats,
                       const writers::att_file& attributes) {
    const std::filesystem::path dir = data_root / folder;
    for (const auto& [name, b] : box_limbs()) box_model(b.low, b.high).save(dir / (name + ".off"));
    // The hand with a blade along +z.
    writers::typed_off sword = box_model(box_limbs().at("RIGHT_HAND").low, box_limbs().at("RIGHT_HAND").high);
    const writers::typed_off blade = box_model({21, -14, 4}, {23, -12, 70});
    // The blade's eight corners again, in the order box_model numbers them, so that the blade's
    // face indices stay valid after a plain shift.
    for (const vec3& v : {vec3{21, -14, 4}, vec3{23, -14, 4}, vec3{21, -12, 4}, vec3{23, -12, 4}, vec3{21, -14, 70},
                          vec3{23, -14, 70}, vec3{21, -12, 70}, vec3{23, -12, 70}})
        sword.add_world_vertex(v);
    for (const auto& f : blade.faces) {
        auto g = f;
        // The hand already holds vertices 0 to 7, so the blade's vertex 5 becomes 13 in the joined
        // model.
        for (int32_t& i : g.indices) i += 8;
        sword.faces.push_back(g);
    }
    sword.save(dir / "sword_hand.off");
    // A weapon record for each hand model: fists, and the sword.
    writers::wpn_file fist;
    fist.name = "fist";
    fist.type = 3;
    fist.mass = 1.0f;
    // Measured from the hand's joint at y = -8, this is y = -18, the lower end of the hand's box,
    // on either side.
    fist.weapon_tip = fist.blade_tip = {0, -10, 0};
    for (const char* hand : {"RIGHT_HAND", "LEFT_HAND"}) fist.save(dir / (std::string(hand) + ".WPN"));
    writers::wpn_file sword_record;
    // Also measured from the joint, (22, -8, 0): the tip comes to (22, -13, 70), the middle of the
    // blade's far end, and the base point to (22, -13, 4), the middle of its near end.
    sword_record.weapon_tip = {0, -5, 70};
    sword_record.blade_tip = {0, -5, 60};
    sword_record.base_point = {0, -5, 4};
    sword_record.save(dir / "sword_hand.WPN");
    body.save(dir / folder);
    stats.save(dir / (folder + ".sta"));
    attributes.save(dir / (folder + ".ATT"));
    // An empty move list: the fighter plays only the moves its load adds.
    write_file(dir / (folder + ".MVL"), "MVL 1\n0\n");
    writers::txm_texture gore;
    gore.width = gore.height = 8;
    // Room for the 8 by 8 picture and its halved sizes, 4 by 4, 2 by 2 and 1 by 1: 85 texels, all
    // of one colour.
    gore.frames.push_back(std::vector<uint8_t>(64 + 16 + 4 + 1, 40));
    writers::write_txm_file(dir / "GORE.TXM", gore);
    // The sound list and the default attributes lie outside the fighter's folder, so a second
    // fighter in the same root writes the same two files again.
    std::string list = "lst 1\n";
    for (int32_t i = 0; i < 54; ++i) list += "none\n";
    write_file(data_root / "sounds" / "sounds.lst", list);
    writers::att_file defaults;
    defaults.lines = {{"SPEED", "=", 200.0f}, {"RUN_SPEED_MULT", "=", 1.5f}, {"RACE", "=", 2.0f},
                      {"HEAD_SPEED", "=", 3.0f}, {"IMMORTAL", "=", 1.0f}, {"STANCE_CROUCH", "=", 5.0f}};
    defaults.save(data_root / "misc" / "default.att");
}

// The three attribute lines cover one operator each, multiply, add and set, and one name is in
// lower case.
void write_box_fighter(const std::filesystem::path& data_root, const std::string& folder) {
    writers::att_file attributes;
    attributes.lines = {{"speed", "*", 1.5f}, {"MASS", "+", -10.0f}, {"STANCE_DEFAULT_OFFSET_X", "=", 4.0f}};
    write_box_fighter(data_root, folder, box_fighter_body(), box_fighter_stats(), attributes);
}

// The shortest useful script: one channel entry, one frame, then the end.
void write_short_move(const std::filesystem::path& path) {
    writers::move_file m;
    m.code = writers::move_code().channel(15, 1).end_frame().end_script().bytes;
    std::filesystem::create_directories(path.parent_path());
    m.save(path);
}

void body_data_test::SetUp() {
    data_set_test::SetUp();
    // Must follow the base SetUp, which switches packs on; the loose files are then what the
    // loaders read.
    g_packs_on = 0;
    reset_polygonal_body_registry();
}

void body_data_test::TearDown() {
    reset_polygonal_body_registry();
    data_set_test::TearDown();
}

void box_fighter_test::SetUp() {
    body_data_test::SetUp();
    write_box_fighter(data_, "box");
    f_ = load_box_fighter("box");
}

void box_fighter_test::TearDown() {
    // The fighter goes while the registry its bodies came from is still as it was; the base
    // TearDown resets it next.
    f_.reset();
    body_data_test::TearDown();
}

// Stops after the body and the stats. A test that needs the rest of the fighter calls load itself
// or uses stand_box_fighter.
std::unique_ptr<fighter> load_box_fighter(const std::string& folder) {
    const std::string path = folder + "\\" + folder;
    token_file act(-1);
    act.open((path + ".act").c_str());
    char word[token_file::line_size]{};
    for (int i = 0; i < 4; ++i) act.next_token(word);
    auto f = std::make_unique<fighter>();
    f->reset_state();
    f->load_body(act, path.c_str(), "", 0);
    f->read_stats((path + ".sta").c_str());
    act.close();
    return f;
}

// The number doubles as the team, so fighters with different numbers are on different sides. The
// position is set before the limbs are posed, since the body positions read afterwards depend on
// it.
std::unique_ptr<fighter> stand_box_fighter(const std::string& folder, int32_t number, const vec3& at) {
    std::unique_ptr<fighter> f = load_box_fighter(folder);
    f->load(0, 0);
    f->number = number;
    f->team = number;
    f->position_ = at;
    f->pose_limbs();
    f->update_limb_transforms();
    for (limb* l : f->limb_table)
        if (l != nullptr && l->body != nullptr) l->previous_position = l->body->position;
    f->strike_reach = 150.0f;
    // The default attribute file written above sets IMMORTAL to 1; it is cleared here so that the
    // fighter can be hurt.
    f->attributes->value(IMMORTAL) = 0.0f;
    f->arm_controls[0].mode = 0;
    return f;
}

void set_blade_sweep(weapon& w, const vec3& a, const vec3& b, const vec3& c) {
    // Both sweeps get the same triangle, and the plane is computed only once all three corners are
    // in.
    for (blade_triangle* t : {&w.sweep, &w.edge_sweep}) {
        t->vertices[0].model = a;
        t->vertices[1].model = b;
        t->vertices[2].model = c;
        t->compute_plane();
    }
}

// Each entry is a quoted name and four zero lines, and "EOF" closes the list: a count of 2 gives
// "line0" and "line1", a count of 0 just the header and the end mark.
std::string silent_speech_list(int32_t count) {
    std::string text = "lst 1\n";
    for (int32_t i = 0; i < count; ++i) text += "\"line" + std::to_string(i) + "\"\n0\n0\n0\n0\n";
    return text + "\"EOF\"\n";
}

}  // namespace test_support
