// Music and speech from a level's script: a song that plays for as long as
// its thread lives, speakers (a named voice with its lines, placed at an
// entity) and the lines they say. A line waits for its turn by priority and
// holds its thread until it has been spoken, so a conversation is written as
// a sequence of statements.
#include <string>

#include "actors/actor.h"
#include "base/config/game_mode.h"
#include "base/name_compare.h"
#include "events/event.h"
#include "events/event_classes.h"
#include "events/script_log.h"
#include "game/game.h"
#include "platform/music.h"
#include "platform/speech.h"
#include "world/entity.h"

namespace {

constexpr int32_t music_feature = 16;
// Without it the hero's own lines show only their subtitles.
constexpr int32_t hero_speech_feature = 32;

// The speech set's fields hold names of 79 characters and files of 255: a
// longer text in a script is refused where it stands.
constexpr std::size_t name_limit = speech_name_size - 1;
constexpr std::size_t file_limit = 255;

// A speaker or line the set does not hold is the script's fault: the text
// the speech set would stop with, told with the statement's place.
void require_speaker(const std::string& speaker) {
    if (speech_set::find(speaker.c_str()) == nullptr) throw std::runtime_error("Bad speaker name: " + speaker);
}
void require_line(const std::string& speaker, const std::string& line) {
    require_speaker(speaker);
    if (speech_set::find(speaker.c_str())->find_line(line.c_str()) < 0)
        throw std::runtime_error("Bad line name: " + line);
}

// music(song [, repeat]): song number from 1 in the song list; repeat 1 (the
// default) plays it again and again. The thread stays until it is killed.
class music_event : public registered_event<music_event> {
public:
    using registered_event::registered_event;
    music_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          song(truncate_to_int(p[0].get_float())),
          repeat(p[1].kind == event_parameter::number ? truncate_to_int(p[1].get_float()) : 1) {}

    void enter() override {
        script_log << "music: " << song << "\n";
        if ((game_mode::features & music_feature) != 0) play_music_track(song, repeat);
    }
    void run() override {}
    // A later music statement's song plays on.
    void abort() override {
        if (g_music.current_song + 1 == song) stop_music();
    }

    int32_t song = 0;
    int32_t repeat = 1;
};

// add_speaker("name", "lines.lst", $entity): a speaker whose voice sounds
// from the entity (from nowhere in particular when it is no actor).
class add_speaker_event : public registered_event<add_speaker_event> {
public:
    using registered_event::registered_event;
    add_speaker_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          name(bounded_string(p[0], name_limit, "add_speaker", "speaker name")),
          file(bounded_string(p[1], file_limit, "add_speaker", "line list file name")),
          entity_id(p[2].get_entity()) {}
    ~add_speaker_event() override { drop(); }

    // Entered again (a restore starts "initialize" anew), the event lets its
    // first speaker go: it would stay in the speech set with an actor that
    // does not outlive the level.
    void enter() override {
        drop();
        speaker = load_speech(name.c_str(), file.c_str(), dynamic_cast<actor*>(find_entity(entity_id)), 0);
    }
    void run() override { finish(false); }

    std::string name;
    std::string file;
    int32_t entity_id = -1;
    speech_speaker* speaker = nullptr;

private:
    void drop() {
        if (speaker == nullptr) return;
        speaker->destroy();
        speaker = nullptr;
    }
};

// speaker_say("speaker", "line", priority): starts when the speaker is silent
// or says a line of lower priority, which it cuts off, and holds the thread
// until the line has been said.
class speaker_say_event : public registered_event<speaker_say_event> {
public:
    using registered_event::registered_event;
    speaker_say_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          speaker(bounded_string(p[0], name_limit, "speaker_say", "speaker name")),
          line(bounded_string(p[1], name_limit, "speaker_say", "line name")),
          priority(truncate_to_int(p[2].get_float())) {}

    void enter() override { started = 0; }
    void run() override {
        if (started == 0) {
            require_line(speaker, line);
            if (speech_set::is_speaker_busy(speaker.c_str()) >= priority) return;
            const bool hero = equal_no_case(speaker.c_str(), "hero");
            actor* who = hero && game_object != nullptr ? game_object->reference.get_hero() : nullptr;
            speech_set::stop_speaker(speaker.c_str());
            const int32_t subtitles_only = (game_mode::features & hero_speech_feature) == 0 && hero ? 1 : 0;
            speech_set::say(speaker.c_str(), line.c_str(), who, 0.0f, priority, subtitles_only);
            started = 1;
            return;
        }
        if (speech_set::is_speaking(speaker.c_str(), line.c_str()) != 0) return;
        finish(false);
    }

    std::string speaker;
    std::string line;
    int32_t priority = 0;
    int32_t started = 0;
};

class speaker_cancel_event : public registered_event<speaker_cancel_event> {
public:
    using registered_event::registered_event;
    speaker_cancel_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          speaker(bounded_string(p[0], name_limit, "speaker_cancel", "speaker name")),
          line(bounded_string(p[1], name_limit, "speaker_cancel", "line name")) {}

    void enter() override {
        require_speaker(speaker);
        speech_set::stop(speaker.c_str(), line.c_str());
    }
    void run() override { finish(false); }

    std::string speaker;
    std::string line;
};

class speaker_cancel_all_event : public registered_event<speaker_cancel_all_event> {
public:
    using registered_event::registered_event;
    speaker_cancel_all_event(int32_t event_id, event* next_event, uint32_t event_flags, const event_parameters& p)
        : registered_event(event_id, next_event, event_flags),
          speaker(bounded_string(p[0], name_limit, "speaker_cancel_all", "speaker name")) {}

    void enter() override {
        require_speaker(speaker);
        speech_set::stop_speaker(speaker.c_str());
    }
    void run() override { finish(false); }

    std::string speaker;
};

}  // namespace

void register_speech_events() {
    static const music_event music_prototype("music");
    static const add_speaker_event add_speaker_prototype("add_speaker");
    static const speaker_say_event speaker_say_prototype("speaker_say");
    static const speaker_cancel_event speaker_cancel_prototype("speaker_cancel");
    static const speaker_cancel_all_event speaker_cancel_all_prototype("speaker_cancel_all");
}
