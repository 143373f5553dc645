#pragma once
// The interned entity names: every name that a level file, the cast or a
// script gives a world object becomes a small index once, so that later
// look-ups are integer searches. Index 0 is always "trigger" (the entity that
// started the running script thread) and index 1 "camera" (the camera's body).
#include <cstdint>
#include <memory>
#include <vector>

class name_table {
public:
    explicit name_table(int32_t capacity);
    name_table(const name_table&) = delete;
    name_table& operator=(const name_table&) = delete;

    // The first index whose name equals the text without regard to case; -1.
    int32_t find(const char* name) const;
    // Appends a copy at index count; a full table is a fatal stop.
    int32_t add(const char* name);
    // The name at the index, or null outside 0..count-1.
    const char* at(int32_t index) const;
    // Frees every name and enters the two fixed names again.
    void reset();

    int32_t capacity = 0;
    int32_t count = 0;
    std::vector<std::unique_ptr<char[]>> names;
};

// The program's table of entity names (capacity 1024). Built on first use, so
// that static objects that name themselves (the camera's body) find it ready.
name_table& entity_names();

struct name_id {
    int32_t index = -1;

    const char* text() const { return text(index); }
    // "none" for -1 (the name that interns to it), "" for an index that no
    // name holds.
    static const char* text(int32_t id);
};

// "none" in any case gives -1. Otherwise the first equal name's index; with
// no match, add 0 gives -1 and add 1 appends the name.
name_id intern_entity_name(const char* name, int32_t add);
void free_entity_names();
