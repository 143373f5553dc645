#pragma once
// Loose objects in the level: thrown or dropped weapons, projectile bodies
// and severed limbs. Each is a moving object carrying a model limb that it
// poses where it flies, tumbling by its three spin rates; a severed limb
// streams blood from its stump until it comes to rest. Every free weapon is
// in one list, in creation order, and is stepped once a game step.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "base/math/vec3.h"
#include "world/moving_object.h"

class blood_spray;
class limb;
class room;
namespace host {
class file_stream;
}

class free_weapon : public moving_object {
public:
    static constexpr int32_t list_capacity = 1024;
    // Motion flag: set on loose limbs.
    static constexpr int32_t flag_loose_limb = 3;
    // The free weapon's own record, after the moving object's.
    static constexpr size_t record_size = 96;
    static constexpr size_t record_name_size = 32;

    // The object a restore fills: nothing carried, not attached, no spray.
    // Refused (std::length_error) when the list is full.
    free_weapon();
    ~free_weapon() override;
    free_weapon(const free_weapon&) = delete;
    free_weapon& operator=(const free_weapon&) = delete;

    // A free weapon at the limb's world place with that velocity; a null
    // room is found from the floor below. The limb is posed at once. The
    // limb stays owned where it was (a severed limb by its actor's tree)
    // unless owned is given. Null, and nothing changes, when the list is
    // full or there is no limb.
    static free_weapon* from_limb(limb* l, uint32_t motion_flags, const vec3& v, class room* r, int32_t entity_id,
                                  std::unique_ptr<limb> owned = nullptr);
    // A cut-off limb flying off in motion with a random tumble.
    static free_weapon* make_loose_limb(limb* l, float vx, float vy, float vz, class room* r);
    // Deletes every free weapon carrying the limb.
    static void delete_made_from(const limb* l);
    static void delete_all();
    // Once a game step: each object whose room was drawn in the last frame,
    // or that has no room.
    static void update_all();

    // The stream leaves the limb at its joint end: along the axis of the
    // body's bounds where their centre lies farthest out, pointing back.
    void attach_spray(blood_spray* s, int32_t colour);
    // The step; the contact word of the motion (bit 0: it bounced).
    int32_t update();
    int32_t is_attached() const { return relative != 0 ? 1 : 0; }

    void draw(camera& view) override;

    // Whether the game's save keeps this object: it carries a model, is no
    // projectile's body, is not in a fighter's hand, and its model and limb
    // names fit the record (a cut name would restore another file).
    bool is_saved() const;
    // The 96 bytes: model file name, limb name, material index, 8 zero
    // bytes, the stored script position. file_error when is_saved() is false.
    void save_record(std::span<uint8_t, record_size> out) const;
    // Rebuilds the model limb from the record's model file. A name without
    // its terminating zero, a model file that is not there, a material or a
    // relative flag out of range, or a place that is not a number throws
    // file_error "Save game corrupt." before anything changes.
    void restore_record(std::span<const uint8_t, record_size> in);
    // The moving-object record, then the free weapon's.
    void save(host::file_stream& stream, std::span<class room* const> rooms) const;
    // "Save game corrupt." on a short read of the free weapon's own bytes.
    void restore(host::file_stream& stream, std::span<class room* const> rooms);
    // The saved game's free-weapon section: a 32-bit count, then save() of
    // every listed object that is_saved(), in list order.
    static void save_all(host::file_stream& stream, std::span<class room* const> rooms);
    // Reads that section back into new objects, each limb's scale applied
    // again. A short count or one the list cannot take throws file_error
    // "Restore file corrupt."; a bad record stops with its own error, the
    // objects read so far kept.
    static void restore_all(host::file_stream& stream, std::span<class room* const> rooms);

    // The moving object's held word: set while parked (a projectile's body
    // between flights) or held; the object neither tumbles nor moves.
    int32_t sleeping() const { return two_words[0]; }
    void set_sleeping(int32_t v) { two_words[0] = v; }
    // Set by the projectile code on the bodies it flies: no tumble.
    int32_t spin_lock() const { return two_words[1]; }
    void set_spin_lock(int32_t v) { two_words[1] = v; }

    limb* model_limb = nullptr;
    blood_spray* spray = nullptr;
    int32_t blood_colour = 0;
    // In the limb's frame.
    vec3 spray_dir{};
    // Set while a fighter holds the object: it is not stepped.
    int32_t held = 0;
    int32_t kind = 0;
    // The stored script position: relative to the entity when relative is set.
    vec3 script_at{};
    int32_t relative = 0;
    int32_t ref_entity_id = -1;

    // Whether restore_record would take the free weapon's own 96 bytes: a
    // saved game is checked with this before anything in the level changes.
    static bool own_record_valid(std::span<const uint8_t, record_size> in);

private:
    void stream_blood();
    std::unique_ptr<limb> owned_limb_;
};

struct free_weapon_list {
    std::array<free_weapon*, free_weapon::list_capacity> entries{};
    int32_t count = 0;
};
extern free_weapon_list g_free_weapons;
