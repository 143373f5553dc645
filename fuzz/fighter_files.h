#pragma once
// What the fighter readers' targets share: a scratch data root with one box
// model, the gore texture and the impact sound list, a body file of three
// limbs, and the fatal stops the readers may reach (a wrong header, an
// unknown material) turned into an exception so that a run goes on.
#include <string>

#include "actors/fighter.h"
#include "base/data_file.h"
#include "base/global.h"
#include "base/token_file.h"
#include "fuzz/fuzz_support.h"
#include "tools/writers/actor_writer.h"
#include "tools/writers/off_writer.h"
#include "tools/writers/txm_writer.h"

namespace fuzz {

struct fatal_stop_reached {};

inline void throw_instead_of_stopping() { throw fatal_stop_reached{}; }

inline void write_text(const char* name, const std::string& text) {
    write_scratch_file(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A three-limb body "b" (WAIST, TORSO, HEAD) of the box model "m.off".
inline writers::act_file small_body() {
    writers::act_file body;
    body.root.bodies = {"m.off"};
    body.root.name = "WAIST";
    writers::act_limb torso;
    torso.bodies = {"m.off", "m.off"};
    torso.offset = {0, 10, 0};
    torso.name = "TORSO";
    writers::act_limb head;
    head.bodies = {"m.off"};
    head.offset = {0, 10, 0};
    head.name = "HEAD";
    head.material = "bone";
    torso.children.push_back(head);
    body.root.children.push_back(torso);
    return body;
}

inline void prepare_fighter_files() {
    static const bool ready = [] {
        set_data_root_only((scratch_folder() + "/").c_str());
        g_packs_on = 0;
        set_fatal_closing_hook(fatal_closing_step::release_keyboard, throw_instead_of_stopping);
        writers::typed_off box;
        box.surfaces.emplace_back();
        box.surfaces.back().name = "s";
        box.types.push_back(writers::off_standard_type("solid"));
        const int32_t a = box.add_world_vertex({-5, 0, -5}), b = box.add_world_vertex({5, 0, -5}),
                      c = box.add_world_vertex({5, 10, -5}), d = box.add_world_vertex({0, 5, 5});
        box.add_world_face("solid", "s", {a, b, c});
        box.add_world_face("solid", "s", {a, c, d});
        box.add_world_face("solid", "s", {b, d, c});
        box.add_world_face("solid", "s", {a, d, b});
        write_text("m.off", box.text());
        writers::txm_texture gore;
        gore.width = gore.height = 8;
        gore.frames.push_back(std::vector<uint8_t>(85, 40));
        writers::write_txm_file(scratch_folder() + "/GORE.TXM", gore);
        std::string list = "lst 1\n";
        for (int i = 0; i < 54; ++i) list += "none\n";
        std::filesystem::create_directories(scratch_folder() + "/sounds");
        write_text("sounds/sounds.lst", list);
        const writers::act_file body = small_body();
        write_text("b.act", body.text());
        write_text("b.mas", body.mas_text());
        return true;
    }();
    (void)ready;
}

// The fighter of body "b", made once for the process.
inline fighter& small_fighter() {
    static fighter* body = [] {
        prepare_fighter_files();
        token_file act(-1);
        act.open("b.act");
        char word[token_file::line_size]{};
        for (int i = 0; i < 4; ++i) act.next_token(word);
        auto* f = new fighter;
        f->load_body(act, "b", "", 0);
        return f;
    }();
    return *body;
}

}  // namespace fuzz
