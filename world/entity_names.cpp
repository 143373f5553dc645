/*
 * Keeps a fixed-size table of entity names in which a name's position is its id. Interning
 * searches without regard to case and appends only on request, so "Door" and "door" share one id.
 * Names are not removed singly: a reset empties the table and enters the fixed names again, so ids
 * handed out before it no longer stand for their old names.
 */
#include "world/entity_names.h"

#include <cstring>

#include "base/global.h"

namespace {

constexpr int32_t entity_name_capacity = 1024;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_without_case(const char* a, const char* b) {
    // The loop stops at the end of the shorter string, so the final comparison holds only when
    // both have ended: "door" against "doors" compares '\0' with 's' and fails.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

}  // namespace

name_table::name_table(int32_t table_capacity) : capacity(table_capacity > 0 ? table_capacity : 0) {
    // Every slot exists from here on, because add assigns by index and does not grow the vector.
    names.resize(static_cast<size_t>(capacity));
    reset();
}

int32_t name_table::find(const char* name) const {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < count; ++i)
        if (same_without_case(names[static_cast<size_t>(i)].get(), name)) return i;
    return -1;
}

int32_t name_table::add(const char* name) {
    if (name == nullptr) name = "";
    // Ids are saved with the game and index this table: a level that needs
    // more names than it holds cannot be played or restored.
    if (count >= capacity) fatal_error("Too many entity names.");
    const size_t length = std::strlen(name);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), name, length + 1);
    names[static_cast<size_t>(count)] = std::move(copy);
    return count++;
}

const char* name_table::at(int32_t index) const {
    if (index < 0 || index >= count) return nullptr;
    return names[static_cast<size_t>(index)].get();
}

void name_table::reset() {
    for (auto& name : names) name.reset();
    // The count has to be 0 before the two adds, or "trigger" and "camera" would not land at 0 and
    // 1.
    count = 0;
    add("trigger");
    add("camera");
}

name_table& entity_names() {
    static name_table table(entity_name_capacity);
    return table;
}

const char* name_id::text(int32_t id) {
    if (id == -1) return "none";
    const char* name = entity_names().at(id);
    return name != nullptr ? name : "";
}

name_id intern_entity_name(const char* name, int32_t add) {
    if (name == nullptr || same_without_case(name, "none")) return name_id{};
    name_table& table = entity_names();
    const int32_t found = table.find(name);
    if (found >= 0 || add == 0) return name_id{found};
    return name_id{table.add(name)};
}

void free_entity_names() { entity_names().reset(); }
