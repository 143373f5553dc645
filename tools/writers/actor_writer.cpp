/*
 * Turns in-memory descriptions of a fighter's body, stats, attributes and weapon into line-based
 * text and saves it. Each text function builds a whole file in a string stream, and the matching
 * save passes that string to one shared helper, so the text can be had without touching the disk.
 * The body and its materials come from two separate walks of the same limb tree, parent before
 * children, and the nth material belongs to the nth limb only while both walks keep that order.
 */
#include "tools/writers/actor_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace writers {

namespace {

// Six significant digits without trailing zeros: 70.0f gives "70", 0.2f gives "0.2", and 1234567
// gives "1.23457e+06".
std::string number(float value) {
    char text[64]{};
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string point(const vec3& v) { return number(v.x) + " " + number(v.y) + " " + number(v.z); }

void limb_text(const act_limb& l, std::ostringstream& out) {
    out << l.bodies.size() << "\n";
    for (const std::string& b : l.bodies) out << b << "\n";
    // The override changes only the number: with two children and a field of 5 the line says 5,
    // yet two limbs still follow.
    out << l.child_count_field.value_or(static_cast<int32_t>(l.children.size())) << "\n";
    out << point(l.offset) << "\n" << l.name << "\n";
    for (const act_limb& c : l.children) limb_text(c, out);
}

void materials(const act_limb& l, std::ostringstream& out) {
    out << l.material << "\n";
    for (const act_limb& c : l.children) materials(c, out);
}

bool save_text(const std::filesystem::path& path, const std::string& text) {
    // A failure to create the folder is not reported by itself; the file then fails to open and
    // the stream tests false. Binary mode keeps each "\n" a single byte on Windows too.
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

}  // namespace

// The root counts itself, so a root with two childless limbs gives 3.
int32_t act_limb_count(const act_limb& root) {
    int32_t n = 1;
    for (const act_limb& c : root.children) n += act_limb_count(c);
    return n;
}

std::string act_file::text() const {
    std::ostringstream out;
    out << "act " << version << "\n# leading words\n";
    for (const std::string& w : leading) out << w << "\n";
    out << "# limbs: bodies, models, children, joint offset, name\n";
    limb_text(root, out);
    out << "# sounds\n";
    for (const std::string& s : sounds) out << s << "\n";
    return out.str();
}

std::string act_file::mas_text() const {
    std::ostringstream out;
    out << "mas 1\n";
    materials(root, out);
    return out.str();
}

bool act_file::save(const std::filesystem::path& path) const {
    // The extensions are appended to the string, so a dot in the name survives: "guard.v2" becomes
    // "guard.v2.act". When the .act fails, the .mas is not attempted.
    return save_text(path.string() + ".act", text()) && save_text(path.string() + ".mas", mas_text());
}

std::string sta_file::text() const {
    std::ostringstream out;
    out << "sta 1\n" << name << "\n" << number(hit_points) << "\n" << number(right_handed) << "\n" << number(mass)
        << "\n" << ai_info_code << "\n# armour, hit points, severable per limb\n";
    for (const sta_limb& l : limbs) out << number(l.armour) << " " << number(l.hit_points) << " " << l.severable << "\n";
    return out.str();
}

bool sta_file::save(const std::filesystem::path& path) const { return save_text(path, text()); }

std::string att_file::text() const {
    std::ostringstream out;
    out << "ATT 1\n";
    for (const att_line& l : lines) out << l.name << " " << l.op << " " << number(l.value) << "\n";
    if (end) out << "EOF\n";
    return out.str();
}

bool att_file::save(const std::filesystem::path& path) const { return save_text(path, text()); }

std::string wpn_file::text() const {
    std::ostringstream out;
    // Two points follow the blade tip heading: the base point has no heading of its own.
    out << "WPN 2\n# Weapon Data File\n# name\n" << name << "\n# type\n" << type << "\n# mass\n" << number(mass)
        << "\n# weapon tip vector\n" << point(weapon_tip) << "\n# blade tip vector\n" << point(blade_tip)
        << "\n" << point(base_point) << "\n# dist to blade base\n" << number(dist_to_blade_base)
        << "\n# default mode\n" << default_mode << "\n# double sided\n" << double_sided << "\n# two handed\n"
        << two_handed << "\n# edged\n" << edged << "\n# thrust, chop, and bash damage factors\n"
        << number(damage_factors[0]) << " " << number(damage_factors[1]) << " " << number(damage_factors[2])
        << "\n# directory\n" << directory << "\n# color file\n" << color_file << "\n# rigid file\n" << rigid_file
        << "\n";
    return out.str();
}

bool wpn_file::save(const std::filesystem::path& path) const { return save_text(path, text()); }

}  // namespace writers
