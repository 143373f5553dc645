/*
 * Fills a fighter's script tables from a token list named after its body path: a count, then pairs
 * of file and section tokens. Each accepted pair is loaded into a new script bound to the fighter,
 * and ownership passes to a table entry or to the AI brain. The ai, environment and projectile
 * tables fill upward from entry 0 by cursors local to the call, so a second read replaces entries
 * from the start. Room is checked before the load, and a refusal throws with the entries already
 * placed left as they are.
 */
#include "behaviour/scripts/move_script.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "actors/fighter.h"
#include "base/errors.h"
#include "base/name_compare.h"
#include "base/token_file.h"
#include "behaviour/brains/ai_brain.h"

namespace {

[[noreturn]] void refuse(const token_file& list, const std::string& what) {
    throw file_error(what + " in " + list.name.data());
}

// A decimal integer and nothing else.
bool read_decimal(const char* text, int32_t& out) {
    const char* p = text;
    if (*p == '-' || *p == '+') ++p;
    // At most nine digits may follow the sign, so the value stays within 999999999 and atoi cannot
    // overflow. A lone "-" is refused.
    if (*p == '\0' || std::strlen(p) > 9) return false;
    for (const char* c = p; *c != '\0'; ++c)
        if (std::isdigit(static_cast<unsigned char>(*c)) == 0) return false;
    out = std::atoi(text);
    return true;
}

// The script in a table entry is replaced (a list read again).
void place(fighter& f, move_script*& entry, std::unique_ptr<move_script> script) {
    // The fighter is moved off the old script before the delete, or current_script would point at
    // freed memory.
    if (entry != nullptr && f.current_script == entry) f.current_script = f.recording_script;
    delete entry;
    entry = script.release();
}

}  // namespace

void read_move_list(fighter* actor) {
    if (actor == nullptr) return;
    fighter& f = *actor;
    const std::string list_name = std::string(f.body_path.data()) + ".MVL";
    token_file list(-1);
    list.open(list_name.c_str());
    auto* ai = dynamic_cast<ai_brain*>(f.brain);
    const bool is_ai = f.brain != nullptr && f.brain->type == brain::ai_type;

    int32_t count = 0;
    list.read_int(count);
    int32_t next_ai = 0, next_environment = 0, next_projectile = 0;
    constexpr int32_t table_size = fighter::script_table_size;
    for (int32_t i = 0; i < count; ++i) {
        char file[token_file::line_size]{};
        char section[token_file::line_size]{};
        list.next_token(file);
        list.next_token(section);
        const auto load = [&] {
            auto script = std::make_unique<move_script>();
            script->load((std::string(f.directory.data()) + file).c_str(), &f);
            return script;
        };
        int32_t index = 0;
        if (equal_no_case(section, "maneuver")) {
            // Both tokens are already consumed, so skipping here keeps the next pair aligned and
            // the file is not loaded.
            if (!is_ai) continue;
            if (ai == nullptr || ai->maneuver_count >= ai_brain::maneuver_capacity)
                refuse(list, "More than " + std::to_string(ai_brain::maneuver_capacity) + " maneuver moves");
            ai->add_maneuver(load().release());
        } else if (equal_no_case(section, "ai")) {
            if (!is_ai) continue;
            if (next_ai >= table_size) refuse(list, "More than 32 ai moves");
            place(f, f.combat_scripts[static_cast<size_t>(next_ai++)], load());
        } else if (equal_no_case(section, "environment")) {
            if (next_environment >= table_size) refuse(list, "More than 32 environment moves");
            // Staying below script_name_size leaves room for the NUL that the fill supplies.
            if (std::strlen(file) >= fighter::script_name_size)
                refuse(list, std::string("Move name longer than 39 characters: ") + file);
            const auto at = static_cast<size_t>(next_environment++);
            place(f, f.objective_scripts[at], load());
            f.script_names[at].fill('\0');
            std::memcpy(f.script_names[at].data(), file, std::strlen(file));
        } else if (equal_no_case(section, "projectile")) {
            if (next_projectile >= table_size) refuse(list, "More than 32 projectile moves");
            place(f, f.extra_scripts[static_cast<size_t>(next_projectile++)], load());
        } else if (!is_ai) {
            // Numbers count only for fighters without an AI brain; an AI fighter passes over such
            // a section without loading it.
            if (!read_decimal(section, index)) refuse(list, std::string("Unknown move section: ") + section);
            if (index < 0 || index >= table_size) refuse(list, std::string("Move section out of range: ") + section);
            place(f, f.combat_scripts[static_cast<size_t>(index)], load());
        }
    }
    list.close();
}
