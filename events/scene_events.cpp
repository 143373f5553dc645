// Events that act on the game as a whole: the camera's intelligence, and the
// end of the level (another scene, leaving play, or the restore menu).
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/config/game_mode.h"
#include "base/name_string.h"
#include "behaviour/camera/camera.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/script_log.h"
#include "frontend/credits_page.h"
#include "frontend/loading_page.h"
#include "frontend/tavmenus.h"
#include "frontend/unbuilt_pages.h"
#include "game/game.h"
#include "ui/page.h"

namespace {

// Game types whose levels may lead to other scenes (clear in network play).
constexpr int32_t scene_changes_feature = 8;

void copy_text(std::array<char, 260>& field, const std::string& text) {
    const std::size_t n = std::min(text.size(), field.size() - 1);
    if (n > 0) std::memcpy(field.data(), text.data(), n);
    field[n] = '\0';
}

// The name, or the beginning of the name, of an intelligence: the first one
// whose name begins with the text (an empty text is the first of all).
class camera_set_intelligence_event : public registered_event<camera_set_intelligence_event> {
public:
    using registered_event::registered_event;
    camera_set_intelligence_event(int32_t event_id, event* next_event, uint32_t event_flags,
                                  const event_parameters& p)
        : registered_event(event_id, next_event, event_flags) {
        const char* wanted = p[0].get_string();
        const std::size_t n = std::strlen(wanted);
        for (int32_t i = 0; i < camera_intelligence_count; ++i) {
            if (std::strncmp(wanted, get_camera_intelligence_name(i), n) == 0) {
                index = i;
                return;
            }
        }
        raise_event_parsing_error("camera_event: invalid camera intelligence name");
    }

    void run() override {
        script_log << "camera_set_intelligence: " << get_camera_intelligence_name(index) << "\n";
        camera_object.set_intelligence(index, game_object != nullptr ? &game_object->reference : nullptr);
        finish(false);
    }

    int32_t index = 0;
};

class load_scene_event : public registered_event<load_scene_event> {
public:
    using registered_event::registered_event;
    load_scene_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags), scene(p[0].get_string()) {
        if (p[1].kind == event_parameter::none) return;
        const std::string second = p[1].get_string();
        if (second.find(".bmp") != std::string::npos) {
            picture = second;
            return;
        }
        caption = second;
        if (p[2].kind != event_parameter::none) picture = p[2].get_string();
    }

    void run() override {
        script_log << "load_scene: " << scene << "\n";
        copy_text(quest_loading_page.background_override, picture);
        int32_t caption_flag = 0;
        if (!caption.empty()) {
            copy_text(level_caption, caption);
            caption_flag = 1;
        }
        // A scene change on one machine of a match would part it from the
        // others: whatever the game type says, a running network game only
        // ends.
        const bool changes_allowed = (game_mode::features & scene_changes_feature) != 0 && network_running() == 0;
        if (changes_allowed && scene != "terminus") {
            if (scene == "end_quest") {
                // After play the loading page shows the final score sheet,
                // then the credits roll and lead to the main menu.
                first_game_page()->next = &quest_loading_page;
                quest_loading_page.next = &g_credits_page;
                g_credits_page.next = &g_main_menu_page;
                quest_loading_page.scene_name[0] = '\0';
                quest_loading_page.restore_flag = 0;
                request({1, caption_flag}, "");
            } else if (scene == "restore_menu") {
                post_page_message(name_string("Death Restore", 0));
            } else {
                request({3, caption_flag}, scene);
            }
        } else {
            request({1, caption_flag}, "");
        }
        finish(false);
    }

    std::string scene;
    std::string caption;
    std::string picture;

private:
    static void request(stop_request what, const std::string& name) {
        if (game_object != nullptr) game_object->request_stop(what, name.c_str());
    }
};

}  // namespace

void register_scene_events() {
    static const camera_set_intelligence_event camera_set_intelligence_prototype("camera_set_intelligence");
    static const load_scene_event load_scene_prototype("load_scene");
}
