/*
 * Keeps the program-wide map from name ids to live entities in step with their lifetime, id
 * changes and save records. Construction, set_id and restore enter an entity only when its id is 0
 * or above, and the destructor takes it out again. The map holds plain pointers and owns nothing.
 * Scripts' lookups go through find_entity, which resolves ids 0 and 1 without the map.
 */
#include "world/entity.h"

#include <array>

#include "base/errors.h"
#include "base/mono_screen.h"
#include "behaviour/camera/camera.h"
#include "events/event_thread.h"
#include "world/entity_names.h"

std::map<int32_t, entity*>& entity_map() {
    // Built on the first call, so entities constructed during static initialisation can already
    // register.
    static std::map<int32_t, entity*> map;
    return map;
}

entity::entity() = default;

entity::entity(int32_t entity_id, uint32_t entity_flags) : id(entity_id), flags(entity_flags) {
    if (id >= 0) register_id();
}

entity::~entity() { unregister_id(); }

int32_t entity::reaches_through(scissor*) { return 0; }

const so3& entity::last_rotation() {
    static const so3 identity;
    return identity;
}

void entity::register_id() { entity_map().emplace(id, this); }

void entity::unregister_id() {
    // Two fixtures can carry one name; the second one's end must not take the
    // first one out of the map.
    auto& map = entity_map();
    const auto found = map.find(id);
    if (found != map.end() && found->second == this) map.erase(found);
}

void entity::set_id(int32_t new_id) {
    // Has to come before the id changes, because the map entry is looked up under the old id.
    unregister_id();
    id = new_id;
    if (id >= 0) register_id();
}

void entity::save(host::file_stream& stream) const {
    const auto value = static_cast<uint32_t>(id);
    // Lowest byte first, whatever the machine's byte order: id 300 is written as 44, 1, 0, 0, and
    // -1 as four bytes of 255, which restore turns back into -1 and leaves unregistered.
    const std::array<uint8_t, 4> bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                       static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.write(bytes.data(), bytes.size());
}

void entity::restore(host::file_stream& stream) {
    unregister_id();
    std::array<uint8_t, 4> bytes{};
    if (stream.read(bytes.data(), bytes.size()) != bytes.size()) throw file_error("Save file corrupt.");
    id = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    if (id >= 0) register_id();
}

entity* find_entity(int32_t id) {
    // Null when no event thread is running, without the message below.
    if (id == 0) return current_event_thread != nullptr ? current_event_thread->activator : nullptr;
    if (id == 1) return camera_object.body;
    const auto& map = entity_map();
    const auto found = map.find(id);
    if (found != map.end()) return found->second;
    g_mono.write("!!!: ").write("Can't find entity ").write(name_id::text(id)).write("\n");
    return nullptr;
}

int32_t entity_exists(int32_t id) { return entity_map().count(id) != 0 ? 1 : 0; }
