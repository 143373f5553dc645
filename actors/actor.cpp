/*
 * Carries an actor through its step and looks after the limb tree that makes up its body. A step
 * first settles motion, either from a fighter's script or from velocity and turn rates, then poses
 * the tree from the resulting position and orientation, and then steps the weapons and the room.
 * Loading builds the tree from two files read side by side and fills a table of raw pointers into
 * it, one row per limb name. Cutting or restoring a limb changes the links in the tree, so the
 * table and the mass figures are right again only after a refresh. Many of the body methods accept
 * an actor without a tree and then do nothing.
 */
#include "actors/actor.h"

#include <cmath>
#include <cstring>
#include <string>

#include "actors/fighter.h"
#include "actors/free_weapon.h"
#include "base/errors.h"
#include "base/global.h"
#include "base/name_compare.h"
#include "base/token_file.h"
#include "behaviour/brains/brain.h"
#include "behaviour/camera/camera.h"
#include "behaviour/scripts/move_script.h"
#include "events/script_position.h"
#include "platform/force_feedback.h"
#include "platform/positional_sound.h"
#include "platform/speech.h"
#include "render/texture.h"
#include "world/floor.h"
#include "world/polygonal_body.h"
#include "world/room.h"

float g_rate_per_second = 23.4f;
float g_base_gravity = 600.0f;
int32_t g_actor_shared_word = 0;
int32_t g_draw_first_actor_only = 0;

namespace {

// The services of the layer below that reach actors.
const bool g_actor_services = [] {
    // This runs during static initialisation, before any actor needs to exist: the functions are
    // only stored here and look at an actor when they are called.
    speech_actor_services speech;
    speech.entity_id = [](const actor& a) { return a.id; };
    speech.is_alive = [](const actor& a) { return a.is_alive(); };
    speech.is_hero_directory = [](const actor& a) { return a.is_hero_directory(); };
    speech.folder = [](const actor& a) { return static_cast<const char*>(a.directory.data()); };
    // Only a fighter has a voice, so for another kind of actor the cast fails and the caller gets
    // null.
    speech.voice = [](actor& a) -> sound_handle* {
        auto* f = dynamic_cast<fighter*>(&a);
        return f != nullptr ? &f->voice : nullptr;
    };
    speech.inverse_scale = [](const actor& a) { return a.inverse_scale(); };
    // The rate is handed over as a function, not a value, so a later change of the global is seen.
    speech.rate_per_second = [] { return g_rate_per_second; };
    set_speech_actor_services(speech);
    set_force_actor_orientation([](const actor& a) { return a.orientation_; });
    // Speech places an actor's voice relative to its entity.
    set_sound_position_resolver(&resolve_script_position);
    return true;
}();

bool is_ai_brain(const ::brain* b) { return b->type == brain::ai_type; }

// Rows of the limb-name table a chain walk may pass at most.
constexpr int32_t chain_walk_limit = limb_name_count;

// Text that does not fit is cut to N - 1 characters, so the terminator has room. Bytes after the
// terminator keep their former content.
template <size_t N>
void copy_text(std::array<char, N>& out, const std::string& text) {
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(out.data(), text.data(), length);
    out[length] = '\0';
}

[[noreturn]] void refuse(const token_file& file, const std::string& what) {
    throw file_error(what + " in " + file.name.data());
}

std::string token(token_file& file) {
    char text[token_file::line_size]{};
    file.next_token(text);
    return text;
}

// The value starts at 0, so a read that stores nothing counts as 0. build_limb refuses that as a
// number of bodies but accepts it as a number of children.
int32_t read_count(token_file& file) {
    int32_t value = 0;
    file.read_int(value);
    return value;
}

}  // namespace

// Inside a constructor the virtual call reaches actor::reset_state, not a subclass's override; a
// subclass has to run its own reset.
actor::actor() { reset_state(); }

actor::actor(float x, float y, float z, environment_reference* env, int32_t actor_number, int32_t name_id)
    : entity(name_id, 0) {
    orientation_.set(0, 0, 0);
    position_ = previous_position = {x, y, z};
    subclass_word = 0;
    subclass_float = 5.5f;
    environment = env;
    number = actor_number;
    reset_state();
}

// Only brain is deleted; brain_in_charge is a second pointer and is merely cleared, so it must not
// be the sole owner of anything.
actor::~actor() {
    default_pose.reset();
    delete brain;
    brain = nullptr;
    brain_in_charge = nullptr;
    limb_tree.reset();
    for (sample_ref& s : sounds) s.release();
}

void actor::reset_state() {
    velocity = {};
    angle_rates = {};
    reserved_flag = 0;
    first_update = 1;
    controllable = 1;
    external_animation = 0;
    active = 1;
    state_word = 0;
    reset_word = 0;
    scale = 1.0f;
}

void actor::prepare_limbs(const camera_view& camera) {
    if (limb_tree != nullptr) limb_tree->prepare_tree(camera);
}

void actor::draw(camera& view) {
    if (g_draw_first_actor_only != 0 && number != 0) return;
    prepare_limbs(view);
    draw_limbs();
}

// A script is asked part by part, and a nonzero answer means it has done that part itself, so the
// actor's own work for it is skipped. Without a script every part falls to the actor.
void actor::update() {
    // Saved before anything moves the actor, so that position_ minus previous_position is the
    // travel of this step.
    previous_position = position_;
    carried_this_step = {};
    (void)room();
    auto* f = dynamic_cast<fighter*>(this);
    // The script is fetched before the idle animation gets its turn, so a change that call makes
    // to current_script counts from the next step.
    move_script* script = f != nullptr ? f->current_script : nullptr;
    if (f != nullptr) f->maybe_play_idle_animation();
    if (script == nullptr || script->apply_group_32() == 0) physics_step();
    if (script == nullptr || script->apply_position_group() == 0)
        integrate_motion(0);
    else {
        // f is not null here, because a script is only ever taken from a fighter. The floor is
        // measured after the script has moved the body: a position of 100 over a floor at 40 gives
        // a body_height of 60.
        f->measure_floor_below();
        // The script holds the body: the leg spring takes it up from where
        // the script leaves it. A rate or height kept from before the script
        // throws the body into the air the step the script lets go.
        if (f->floor_height_ != no_floor) f->body_height = f->position_.y - f->floor_height_;
        f->height_rate = 0.0f;
    }
    // A script that sets the root transform also replaces the turn rates, the pose and its own
    // limb transforms for this step.
    if (script == nullptr || script->apply_root_transform() == 0) {
        update_state();
        update_pose();
        if (script != nullptr) script->apply_limb_transforms();
    }
    // Posing reads position_ and orientation_, so it waits until both are settled. The world
    // centres are refreshed after it and before the weapons take their step.
    pose_limbs();
    if (limb_tree != nullptr) limb_tree->update_world_centres();
    update_weapons();
    if (script != nullptr) script->call_frame_hook();
    // Cleared between the two hooks: the script's frame hook still sees 1 in the first step, while
    // post_move_step already sees 0.
    first_update = 0;
    if (f != nullptr) f->post_move_step();
    // The room comes last, after the calls above have had their chance to move the actor.
    update_room();
}

void actor::control_step() {
    // TODO: the fighter's loop-animation count lets the brain think under an
    // external animation, once the looping animations exist.
    if (brain == nullptr || controllable == 0 || external_animation != 0) return;
    // brain only decides whether the actor may think at all; the thinking is done by
    // brain_in_charge, and when that is null the step passes without it.
    if (brain_in_charge != nullptr) brain_in_charge->think();
}

// Velocity is per second and a step lasts 1 / g_rate_per_second: at 23.4 a velocity of 234 moves
// the actor 10 units. A nonzero skip leaves the position alone.
void actor::integrate_motion(int32_t skip) {
    if (skip != 0) return;
    position_ = position_ + velocity / g_rate_per_second;
}

void actor::update_state() {
    // Angles count 256 to the turn and are kept in 0 to 255. The second addition is for negative
    // sums, whose remainder is negative in C++: 5 - 10 gives -5, then 251, while 250 + 10 gives 4.
    for (size_t i = 0; i < angles.size(); ++i) angles[i] = ((angles[i] + angle_rates[i]) % 256 + 256) % 256;
    orientation_.set(angles[0], angles[1], angles[2]);
}

void actor::set_shared_word(int32_t value) { g_actor_shared_word = value; }

// The factor is relative to the present size, so calls multiply up: 2 and then 0.5 lead back to
// the start. It must not be 0, since inverse_scale divides by the product.
void actor::rescale(float factor) {
    scale *= factor;
    if (limb_tree != nullptr) limb_tree->rescale_tree(factor);
}

// --- Body -------------------------------------------------------------------

namespace {

// Holds borrowed pointers only: the directory is the actor's own array and the prefix belongs to
// the caller of load_body.
struct body_source {
    actor* owner;
    const char* directory;
    const char* prefix;
    int32_t colour;
};

// One limb of the act file with its material from the mas file, then its
// children, depth first; accumulated is the joint offset of the parent.
std::unique_ptr<limb> build_limb(token_file& act_file, token_file& mas_file, const body_source& source, limb* parent,
                                 const vec3& accumulated, int32_t& limbs_built) {
    constexpr int32_t tree_limb_capacity = actor::tree_limb_capacity;
    // The counter is shared by the whole recursion and checked before anything is read, so it
    // bounds the depth as well as the number of limbs.
    if (++limbs_built > tree_limb_capacity)
        refuse(act_file, "More than " + std::to_string(tree_limb_capacity) + " limbs");
    // A limb's record in the act file is the body count, the body names, the child count, three
    // offsets and the limb name, followed by the records of its children. The mas file gives one
    // token per limb in the same depth-first order, so both files must be read in step.
    const int32_t body_count = read_count(act_file);
    if (body_count < 1 || body_count > limb::body_capacity)
        refuse(act_file, "Limb with " + std::to_string(body_count) + " bodies (1 to 6)");
    std::array<std::string, limb::body_capacity> names{};
    for (int32_t i = 0; i < body_count; ++i) names[static_cast<size_t>(i)] = std::string(source.directory) + token(act_file);
    const int32_t child_count = read_count(act_file);
    if (child_count < 0 || child_count > limb::child_capacity)
        refuse(act_file, "Limb with " + std::to_string(child_count) + " children (0 to 8)");
    vec3 offset{};
    act_file.read_float(offset.x);
    act_file.read_float(offset.y);
    act_file.read_float(offset.z);
    const std::string name = token(act_file);
    const std::string material_name = token(mas_file);
    // Offsets add up from the root: a parent joint at (0, 10, 0) and an offset of (0, 5, 0) put
    // this joint at (0, 15, 0).
    const vec3 joint = accumulated + offset;
    std::array<const char*, limb::body_capacity> files{};
    // These pointers look into the strings of names, which must therefore stay unchanged until the
    // limb is constructed.
    for (int32_t i = 0; i < body_count; ++i) files[static_cast<size_t>(i)] = names[static_cast<size_t>(i)].c_str();
    // From version 4 on the bodies are given the accumulated joint as their offset; below that
    // they get zero.
    const vec3 body_offset = act_file.expected_version >= 4 ? joint : vec3{};
    auto made = std::make_unique<limb>(files.data(), body_count, source.prefix, source.directory,
                                       impact_material(material_name.c_str()), find_limb_name(name.c_str()), source.owner,
                                       body_offset.x, body_offset.y, body_offset.z, source.colour);
    // The last body is the selected one at the start. arm_control::load_weapon_slots insists on
    // this for a hand.
    made->select_body(body_count - 1);
    made->parent = parent;
    made->child_count = child_count;
    // offset may change later; loaded_offset keeps the file's value for restore_limb_tree.
    made->offset = made->loaded_offset = offset;
    made->local_orientation.set(0, 0, 0);
    for (int32_t i = 0; i < child_count; ++i)
        made->set_child(i, build_limb(act_file, mas_file, source, made.get(), joint, limbs_built));
    // The skin is bound once the children are attached, the order restore_limb_tree keeps too.
    made->bind_skin();
    if (made->body != nullptr) made->body->mark_bound_polygons();
    return made;
}

}  // namespace

// The act file is read on from where the caller left it: first the limb records, then seven sound
// stems. A null path counts as an empty one.
void actor::load_body(token_file& act_file, const char* path, const char* prefix, int32_t colour) {
    if (path == nullptr) path = "";
    const size_t length = std::strlen(path);
    if (length >= directory_size) refuse(act_file, "Actor path longer than 79 characters");
    const char* last = std::strrchr(path, '\\');
    // The folder includes its backslash: "the_hero\body" has it at index 8, so 9 characters are
    // taken. A path without a backslash gives an empty folder.
    const size_t folder_length = last != nullptr ? static_cast<size_t>(last - path) + 1 : 0;
    // The limbs keep the folder in 31 characters.
    if (folder_length >= limb::directory_size) refuse(act_file, "Actor folder longer than 31 characters");
    // Clearing the whole array first supplies the terminator, as the copy below brings none.
    directory = {};
    std::memcpy(directory.data(), path, folder_length);
    copy_text(body_path, path);
    const body_source source{this, directory.data(), prefix != nullptr ? prefix : "", colour};

    token_file mas_file(1);
    mas_file.open((std::string(path) + ".mas").c_str());
    int32_t limbs_built = 0;
    limb_tree = build_limb(act_file, mas_file, source, nullptr, vec3{}, limbs_built);
    mas_file.close();
    // The table still points into the former tree until this call. With 0 a body that lacks limbs
    // is accepted.
    rebuild_limb_table(0);

    // Four stems of several numbered sounds (3, 3, 2, 2), then three single ones.
    constexpr std::array<int32_t, 7> per_name{3, 3, 2, 2, 1, 1, 1};
    // The counts add up to the 13 slots of sounds, and next runs on across the stems: the first
    // fills slots 0 to 2, the second 3 to 5, and the last three stems fill 10, 11 and 12. A stem
    // "hit1" with count 3 loads hit1.wav, hit2.wav and hit3.wav.
    size_t next = 0;
    for (int32_t count : per_name) {
        std::string name = token(act_file) + ".wav";
        for (int32_t k = 0; k < count && next < sounds.size(); ++k, ++next) {
            sounds[next] = find_or_load_sample(name.c_str(), 0, 0);
            // The character before ".wav" counts up: "9" gives ":".
            if (name.size() > 4) ++name[name.size() - 5];
        }
    }

    // Loaded once so that the renderer holds it for wounds.
    const std::string gore = terrain_texture_path(directory.data(), "GORE.TXM");
    tmap* map = create_tmap(gore.c_str(), "misc\\pal172.col", {1.0f, 1.0f, 1.0f}, {}, 0, 1, 0);
    delete_tmap(map);
}

// Two passes are needed because a fraction can only be taken once the total is known: masses of 30
// and 10 give 0.75 and 0.25. Rows without a limb or body, and a body of no mass at all, get 0
// instead of a division by zero. The table does not own its limbs.
void actor::refresh_limb_table() {
    total_mass = 0.0f;
    for (int32_t row = 0; row < limb_slot_count; ++row) {
        limb* l = limb_tree != nullptr ? limb_tree->find_attached(row) : nullptr;
        limb_table[static_cast<size_t>(row)] = l;
        if (l != nullptr && l->body != nullptr) total_mass += l->body->mass;
    }
    for (size_t row = 0; row < limb_table.size(); ++row) {
        const limb* l = limb_table[row];
        mass_fractions[row] = l != nullptr && l->body != nullptr && total_mass != 0.0f ? l->body->mass / total_mass : 0.0f;
    }
}

void actor::rebuild_limb_table(int32_t required) {
    refresh_limb_table();
    if (required == 0) return;
    for (int32_t row = 0; row < 16; ++row)
        if (limb_table[static_cast<size_t>(row)] == nullptr)
            throw std::runtime_error(std::string("Couldn't find limb ") + limb_name(row));
}

// --- Severing ---------------------------------------------------------------

namespace {

// Unlinks the limb from its parent (the loaded link stays) and opens the
// wounds on both sides.
void cut_from_parent(limb* cut) {
    // The root has no parent, so for it nothing is unlinked and no wound is opened.
    limb* parent = cut->parent;
    if (parent == nullptr) return;
    for (limb*& child : parent->children)
        if (child == cut) child = nullptr;
    cut->open_wounds(parent);
}

}  // namespace

// The order matters: a held limb is let go while the table still lists it, and on_limb_severed
// runs while the cut limb still hangs on its parent. Only then is it unlinked and turned into a
// loose limb. Both ways out return -1.
int32_t actor::sever_limb(limb* cut, float vx, float vy, float vz, blood_spray* spray, int32_t colour) {
    if (cut == nullptr) return -1;
    const limb* held = limb_table[static_cast<size_t>(find_limb_name("HELD_LIMB_0"))];
    if (held != nullptr && held->is_in_chain(cut))
        if (auto* f = dynamic_cast<fighter*>(this)) f->release_held(0);
    cut->mark_severed();
    on_limb_severed(cut);
    cut_from_parent(cut);
    free_weapon* loose = free_weapon::make_loose_limb(cut, vx / 2.0f, vy / 2.0f, vz / 2.0f, room());
    if (loose != nullptr) loose->attach_spray(spray, colour);
    // Takes the lost subtree out of the table, the total mass and the fractions.
    refresh_limb_table();
    return -1;
}

// Unlike sever_limb this neither makes a fighter let go of a held limb nor gives speed or a spray,
// but the wounds are still opened by cut_from_parent.
void actor::sever_limb_quietly(limb* cut) {
    if (cut == nullptr) return;
    cut->mark_severed();
    on_limb_severed(cut);
    cut_from_parent(cut);
    free_weapon::from_limb(cut, 0u, {}, nullptr, -1);
    refresh_limb_table();
}

// Walks the links as they were loaded, not as they are now, and so reaches limbs that have been
// cut off. The limb table is not touched, so it shows the restored limbs only after the next
// refresh_limb_table.
void actor::restore_limb_tree(limb* l) {
    if (l == nullptr) return;
    l->local_orientation.set(0, 0, 0);
    l->severed = 0;
    l->offset = l->loaded_offset;
    for (size_t i = 0; i < l->children.size(); ++i) {
        limb* loaded = l->loaded_children[i].get();
        if (l->children[i] == loaded) continue;
        if (loaded != nullptr) {
            // A limb that was cut off may be in someone's hand or exist as a free weapon. Both
            // ties are ended before it is hung back, or it would be in two places at once.
            if (loaded->holder != nullptr) loaded->holder->release_held(1);
            free_weapon::delete_made_from(loaded);
        }
        l->children[i] = loaded;
        if (loaded != nullptr) loaded->parent = l;
    }
    for (auto& child : l->loaded_children)
        if (child != nullptr) restore_limb_tree(child.get());
    if (l->body != nullptr) l->body->hide_tagged_polygons();
    l->bind_skin();
}

int32_t actor::limb_chain_broken(int32_t slot) {
    if (slot < 0 || slot >= limb_slot_count) return 1;
    limb* l = limb_table[static_cast<size_t>(slot)];
    int32_t at = slot;
    // Duplicate ids could lead the walk in a circle: no chain is longer
    // than the table.
    for (int32_t step = 0; step < chain_walk_limit; ++step) {
        if (l == nullptr) return 1;
        // A destroyed limb breaks the chain as much as one at 1.0 or less.
        if (limb_destroyed(at) != 0 || limb_hp(at) <= 1.0f) return 1;
        if (l->parent == nullptr) return 0;
        at = l->parent->id;
        if (at < 0 || at >= limb_slot_count) return 1;
        // The walk goes by id through the table rather than along the parent pointer, so a parent
        // whose row is empty also counts as a break.
        l = limb_table[static_cast<size_t>(at)];
    }
    return 1;
}

// Picks one of z_limb0.wav to z_limb3.wav at random.
void actor::play_sever_sound() {
    const std::string name = "z_limb" + std::to_string(runtime_rand() % 4) + ".wav";
    const sample_ref sample = find_or_load_sample(name.c_str(), 0, 0);
    positional_sound sound(sample, sound_position{position_, -1}, near_curve);
    sound.play(32767, 0, inverse_scale(), 0);
}

// --- Limbs in the world -----------------------------------------------------

void actor::pose_limbs() {
    if (limb_tree != nullptr) limb_tree->pose_tree(position_.x, position_.y, position_.z, orientation_);
}

void actor::update_limb_transforms() {
    if (limb_tree != nullptr) limb_tree->transform_tree();
}

void actor::draw_limbs() {
    if (limb_tree != nullptr) limb_tree->draw_tree(this);
}

// Without a tree the box is inside out, the maximum far below the minimum, so joining it to
// another box by min and max leaves ordinary bounds as they are.
vec3& actor::bounds_max(vec3& out) const {
    if (limb_tree == nullptr) return out = {-999999.0f, -999999.0f, -999999.0f};
    return limb_tree->world_max_tree(out);
}

vec3& actor::bounds_min(vec3& out) const {
    if (limb_tree == nullptr) return out = {999999.0f, 999999.0f, 999999.0f};
    return limb_tree->world_min_tree(out);
}

void actor::fade_limbs_step() {
    if (limb_tree != nullptr) limb_tree->fade_step_tree();
}

void actor::touch_limb_textures() {
    if (limb_tree != nullptr) limb_tree->touch_textures_tree();
}

// The old room is told first, while room_ still names it. Null is allowed and takes the actor out
// of all rooms.
void actor::set_room(class room* r) {
    if (r == room()) return;
    if (room_ != nullptr) room_->remove_actor(this);
    room_ = r;
    if (room_ != nullptr) room_->add_actor(this);
    if (limb_tree != nullptr) limb_tree->set_room_tree(r);
}

// A bad slot or an empty row gives the actor's own orientation.
so3& actor::limb_world_orientation(so3& out, int32_t slot) const {
    out = orientation_;
    if (slot < 0 || slot >= limb_slot_count) return out;
    const limb* target = limb_table[static_cast<size_t>(slot)];
    if (target == nullptr) return out;
    // Root first: collect the chain, then multiply down it.
    std::array<const limb*, tree_limb_capacity> chain{};
    size_t n = 0;
    // The bound on n ends the walk even if the parent links should form a loop.
    for (const limb* l = target; l != nullptr && n < chain.size(); l = l->parent) chain[n++] = l;
    while (n > 0) {
        const so3 product = out.multiply(chain[--n]->local_orientation);
        out = product;
    }
    return out;
}

void actor::set_limb_orientation(int32_t slot, const so3& r) {
    if (slot < 0 || slot >= limb_slot_count || limb_table[static_cast<size_t>(slot)] == nullptr) return;
    limb_table[static_cast<size_t>(slot)]->local_orientation = r;
}

// limb_world_orientation multiplies parent by limb, so a rotation put in front acts in the
// parent's frame, while postmultiply_limb_orientation turns the limb about its own axes.
void actor::premultiply_limb_orientation(int32_t slot, const so3& r) {
    if (slot < 0 || slot >= limb_slot_count || limb_table[static_cast<size_t>(slot)] == nullptr) return;
    limb& l = *limb_table[static_cast<size_t>(slot)];
    l.local_orientation = r.multiply(l.local_orientation);
}

void actor::postmultiply_limb_orientation(int32_t slot, const so3& r) {
    if (slot < 0 || slot >= limb_slot_count || limb_table[static_cast<size_t>(slot)] == nullptr) return;
    limb& l = *limb_table[static_cast<size_t>(slot)];
    l.local_orientation = l.local_orientation.multiply(r);
}

// A limb with keep_orientation keeps its own rotation, yet its children are still reset. Severed
// limbs are not reached, as their link in children is null.
void actor::reset_limb_orientations(limb* l) {
    if (l == nullptr) return;
    if (l->keep_orientation == 0) l->local_orientation.set_identity();
    for (limb* child : l->children) reset_limb_orientations(child);
}

// --- Queries ----------------------------------------------------------------

vec3& actor::horizontal_offset_to(vec3& out, const actor& other) const {
    offset_to(out, other);
    out.y = 0.0f;
    return out;
}

float actor::distance_to(const actor& other) const {
    vec3 d{};
    return vec3::length(offset_to(d, other));
}

float actor::horizontal_distance_to(const actor& a, const actor& b) {
    const float dx = b.position_.x - a.position_.x;
    const float dz = b.position_.z - a.position_.z;
    return std::sqrt(dx * dx + dz * dz);
}

// An actor under a brain of another type than the AI one is a team of its own, known by its
// number; without a brain, or with an AI one, the team field counts.
int32_t actor::get_team() const {
    if (brain == nullptr || is_ai_brain(brain)) return team;
    return number;
}

int32_t actor::is_hero_directory() const {
    // Where a cast exists its answer decides and the hero field is ignored. The folder has to
    // match as well, including the backslash load_body keeps.
    const bool cast_answers = environment != nullptr && environment->cast != nullptr;
    const bool is_hero = cast_answers ? environment->get_hero() == this : hero != 0;
    return is_hero && equal_no_case(directory.data(), "the_hero\\") ? 1 : 0;
}
