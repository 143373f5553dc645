/*
 * Builds the game of a melee match and, over a network, brings the machines into step before play.
 * update() walks the state counter: seeding, building, then either the game page or the exchange,
 * which exchange_step() carries on from call to call. The exchange sends a start-up record, four
 * move scripts and one set of control bindings; sent counts the items sent after the record, and
 * decoded[p] counts those received from player p, with -1 until the record arrives. The next item
 * goes out once no active player is behind. Giving up goes through leave_network_start(), which
 * drops the game and the session and returns to the arena page.
 */
#include "frontend/melee_loading_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "actors/actor.h"
#include "actors/cast.h"
#include "actors/fighter.h"
#include "base/config/game_config.h"
#include "base/data_file.h"
#include "base/errors.h"
#include "base/global.h"
#include "behaviour/brains/brain.h"
#include "behaviour/brains/net_player_brain.h"
#include "behaviour/brains/player_brain.h"
#include "behaviour/scripts/move_script.h"
#include "events/event.h"
#include "events/event_script.h"
#include "events/event_thread.h"
#include "frontend/arena_page.h"
#include "frontend/melee_setup.h"
#include "frontend/unbuilt_pages.h"
#include "game/game.h"
#include "game/net_messages.h"
#include "game/settings_table.h"
#include "host/clock.h"
#include "host/debug_output.h"
#include "host/files.h"
#include "render/font.h"
#include "render/palette_manager.h"
#include "ui/arrow_cursor.h"
#include "ui/message_queue.h"
#include "ui/text_box.h"

melee_loading_page g_melee_loading_page;
startup_record own_startup_record;
// Indexed by player slot. Slot 0 is also where a machine that is not the host finds the host's lag
// limit.
std::array<startup_record, 4> received_startup_records{};
front_end_run_options g_front_end_options;

namespace {

// Lowest byte first, whatever the machine's own byte order: 0x01020304 is stored as 04 03 02 01.
void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

int32_t get_int(const uint8_t* at) { return static_cast<int32_t>(get32(at)); }

// Byte 0 holds the message's whole size and byte 1 its kind, so n must fit in one byte. Bytes that
// no field fills, such as 2 and 3, go out as zero.
template <size_t n>
std::array<uint8_t, n> framed(uint8_t kind) {
    std::array<uint8_t, n> bytes{};
    bytes[0] = static_cast<uint8_t>(n);
    bytes[1] = kind;
    return bytes;
}

// The length is compared before the bytes are read, so a short or empty message is turned away
// without touching its contents.
bool frame_is(const uint8_t* bytes, size_t length, size_t size, uint8_t kind) {
    return bytes != nullptr && length == size && bytes[0] == size && bytes[1] == kind;
}

// The longest byte code that still fits in a receive buffer behind the record's header.
constexpr int32_t most_byte_code = static_cast<int32_t>(script_record_capacity - script_record_header);
constexpr float exchange_resend_seconds = 1.0f;

void debug_line(const char* text) { host::debug_output(text); }

}  // namespace

// The offsets are the wire format and must match from_bytes(). Sizes start at 12 and codes at 60,
// which leaves room for 12 packs; a larger capacity would run one table into the next.
std::array<uint8_t, startup_record::size> startup_record::to_bytes() const {
    auto b = framed<size>(startup_kind);
    put32(&b[4], program_size);
    put32(&b[8], pack_count);
    for (size_t i = 0; i < pack_capacity; ++i) {
        put32(&b[12 + 4 * i], pack_sizes[i]);
        put32(&b[60 + 4 * i], static_cast<uint32_t>(pack_codes[i]));
    }
    put32(&b[108], program_time);
    b[116] = gore_level;
    put32(&b[120], static_cast<uint32_t>(lag_limit));
    return b;
}

bool startup_record::from_bytes(const uint8_t* b, size_t length) {
    if (!frame_is(b, length, size, startup_kind)) return false;
    const uint32_t count = get32(&b[8]);
    // Checked before the first field is written, so a refused message leaves the record as it was.
    // The count later bounds loops over the pack arrays.
    if (count > static_cast<uint32_t>(pack_capacity)) return false;
    program_size = get32(&b[4]);
    pack_count = count;
    for (size_t i = 0; i < pack_capacity; ++i) {
        pack_sizes[i] = get32(&b[12 + 4 * i]);
        pack_codes[i] = get_int(&b[60 + 4 * i]);
    }
    program_time = get32(&b[108]);
    gore_level = b[116];
    lag_limit = get_int(&b[120]);
    return true;
}

std::array<uint8_t, player_setup_message::size> player_setup_message::to_bytes() const {
    auto b = framed<size>(player_setup_kind);
    put32(&b[4], static_cast<uint32_t>(slot));
    put32(&b[8], static_cast<uint32_t>(character));
    put32(&b[12], static_cast<uint32_t>(team));
    put32(&b[16], static_cast<uint32_t>(ready));
    std::memcpy(&b[20], name.data(), name.size());
    // A name that fills the whole array loses its last character here, so that the text on the
    // wire is terminated.
    b[20 + name.size() - 1] = 0;
    return b;
}

bool player_setup_message::from_bytes(const uint8_t* b, size_t length) {
    if (!frame_is(b, length, size, player_setup_kind)) return false;
    slot = get_int(&b[4]);
    character = get_int(&b[8]);
    team = get_int(&b[12]);
    ready = get_int(&b[16]);
    std::memcpy(name.data(), &b[20], name.size());
    // The receiver terminates the name itself and does not rely on the sender having done so.
    name.back() = '\0';
    return true;
}

std::array<uint8_t, melee_sync_message::size> melee_sync_message::to_bytes() const {
    auto b = framed<size>(melee_sync_kind);
    put32(&b[4], static_cast<uint32_t>(terrain));
    put32(&b[8], static_cast<uint32_t>(melee_index));
    return b;
}

// Terrain and melee index change together or, when the frame does not match, not at all.
bool melee_sync_message::from_bytes(const uint8_t* b, size_t length) {
    if (!frame_is(b, length, size, melee_sync_kind)) return false;
    terrain = get_int(&b[4]);
    melee_index = get_int(&b[8]);
    return true;
}

// Reads up to six characters before the dot as digits in base 26, the first one lowest, without
// regard to case. "ab.atd" gives 0 + 1 * 26 = 26. Names that agree in their first six characters
// share a code, and a trailing 'a' adds nothing.
int32_t pack_name_code(const char* file_name) {
    if (file_name == nullptr) return 0;
    uint32_t code = 0;
    uint32_t place = 1;
    for (int32_t i = 0; i < 6 && file_name[i] != '\0' && file_name[i] != '.'; ++i) {
        char c = file_name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Unsigned arithmetic wraps as the 32-bit sum of the original does.
        code += static_cast<uint32_t>(static_cast<int32_t>(c) - 'a') * place;
        place *= 26u;
    }
    return static_cast<int32_t>(code);
}

// Program size and gore level must be equal. Packs are matched by name code, and only those both
// sides have must agree in size: a pack of 500 bytes here and 501 there fails, while one that a
// single side has is passed over. The sound pack may differ. Program time and lag limit play no
// part.
bool startup_records_compatible(const startup_record& own, const startup_record& other) {
    if (own.program_size != other.program_size || own.gore_level != other.gore_level) return false;
    const int32_t sounds = pack_name_code("sounds.atd");
    const uint32_t own_count = std::min<uint32_t>(own.pack_count, startup_record::pack_capacity);
    const uint32_t other_count = std::min<uint32_t>(other.pack_count, startup_record::pack_capacity);
    for (uint32_t i = 0; i < own_count; ++i) {
        if (own.pack_codes[i] == sounds) continue;
        for (uint32_t j = 0; j < other_count; ++j)
            if (other.pack_codes[j] == own.pack_codes[i] && other.pack_sizes[j] != own.pack_sizes[i]) return false;
    }
    return true;
}

melee_loading_page::melee_loading_page() : page("mainmenu\\loadingm.bmp") {}

void melee_loading_page::open() {
    melee_setup_object.reset_stats();
    state = 0;
    g_arrow_cursor.set_visible(0);
    // -1 means that no start-up record has come from that player; 0 means that the record is in
    // and the first move script is awaited.
    decoded.fill(-1);
    sent = 0;
    for (auto& items : received_items) items.clear();
    page::open();
    if (g_net_transport != nullptr) {
        set_shared_menu_font(new plain_font("stencils\\velbonl", 6, 2));
        status_box = message_box::create("BlahBlahBlahBlahBlahBlahBlah\nBlah\nBlah\nBlah", this, 287, 118,
                                         window::temporary, colour_white, nullptr);
        // Replaces the filler text with the real player lines when a session exists.
        show_status();
    } else {
        status_box = message_box::create("Loading", this, 0, 273, window::temporary | window::centred,
                                         colour_yellow, nullptr);
        // Lowers the box by half its own height: one 40 high goes to y = 293.
        status_box->move_to(342, 273 + (status_box->y1 - status_box->y0) / 2);
    }
}

void melee_loading_page::close() {
    // The box was temporary: the page's leave deleted it.
    status_box = nullptr;
    g_arrow_cursor.set_visible(1);
}

// Writes one entry for each slot in play. This machine's own word follows state, while another
// player's turns to "Waiting" once the start-up record is in. Slots without a player are left out.
void melee_loading_page::show_status() {
    if (status_box == nullptr || g_net_transport == nullptr || !g_net_transport->has_session()) return;
    net_session& session = g_net_transport->session();
    std::string text;
    for (int32_t p = 0; p < 4; ++p) {
        const char* word = nullptr;
        if (p == session.local_player())
            word = state <= 1 ? "Loading" : "Waiting";
        else if (session.player_active(p) != 0)
            word = decoded[static_cast<size_t>(p)] == -1 ? "Loading" : "Waiting";
        if (word == nullptr) continue;
        text += std::string(melee_setup_object.player_name(p)) + ":\n" + word + "\n";
    }
    status_box->repaint();
    status_box->set_title(text.c_str());
    status_box->repaint();
}

void melee_loading_page::update() {
    switch (state) {
    case 0:
        // Fixed seeds make a local fight repeatable. A network match is seeded again in
        // start_exchange().
        if (g_front_end_options.norand != 0) {
            seed_safe_random(1763, 0);
            seed_safe_random(1763, 1);
            seed_runtime_rand(1);
        }
        state = 1;
        break;
    case 1:
        // Set before building, because build_game() ends with show_status(), which shows "Waiting"
        // for this player only from state 2 on.
        state = 2;
        try {
            build_game();
        } catch (const std::runtime_error& error) {
            // A terrain or fighter whose files are missing or broken: the
            // player goes back to the arena page and reads why.
            state = 3;
            fall_back(error.what(), 15);
        }
        break;
    case 2:
        // From state 3 on Escape is accepted, and further updates run the exchange.
        state = 3;
        if (g_net_transport == nullptr) {
            go_to(first_game_page());
            break;
        }
        start_exchange();
        break;
    default:
        try {
            // Damaged messages are thrown from deep inside the handling; catching them here ends
            // the start with the reason shown to the player.
            exchange_step();
        } catch (const connection_error& error) {
            fall_back(error.what(), 15);
        }
        break;
    }
}

int32_t melee_loading_page::typed_char(int32_t key) {
    // Escape gives up the start of a network match; a local fight is
    // built within a frame and takes no key.
    if (key != 27 || state < 3 || g_net_transport == nullptr) return 0;
    fall_back(exchange_left_text, 10);
    return 1;
}

// Runs in a fixed order: terrain, fighters, the terrain's script, the common melee script, then
// the start events. The new game belongs to game_object from the outset, so when a step throws,
// the fall back deletes the half-built game.
void melee_loading_page::build_game() {
    delete game_object;
    game_object = nullptr;
    auto* built = new game();
    game_object = built;
    const std::string scene = melee_list_text(g_melee_name_lists.terrain_files, melee_setup_object.terrain);
    // The player is told which terrain failed and why, not only a file name.
    std::string place = melee_list_text(g_melee_name_lists.terrains, melee_setup_object.terrain);
    if (place.empty()) place = scene.empty() ? "The terrain" : scene;
    const auto terrain_failed = [&place](const std::string& reason) {
        return file_error(place + " could not be loaded: " + reason);
    };
    try {
        built->load_terrain(scene.c_str());
    } catch (const std::runtime_error& error) {
        throw terrain_failed(error.what());
    }
    for (const int32_t camera : {2, 1, 0}) game_config_set_word(camera);
    built->free_for_all = 0;
    // With slot 0 empty the other slots get teams 1, 2 and 3, so no two of them fight on the same
    // side.
    if (melee_setup_object.character[0] == 0)
        for (int32_t s = 1; s < 4; ++s) melee_setup_object.team[static_cast<size_t>(s)] = s;
    const bool networked = g_net_transport != nullptr && g_net_transport->has_session();
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t character = melee_setup_object.character[static_cast<size_t>(i)];
        if (character == 0) continue;
        // In a local fight slot 0 is the player and the rest are computer fighters. Over a network
        // this depends on the machine: for local player 2, slot 2 is the hero, other active
        // players are remote, and characters without a player are computer fighters.
        int32_t brain_kind = i == 0 ? game::hero_mode : game::ai_mode;
        if (networked) {
            net_session& session = g_net_transport->session();
            if (i == session.local_player())
                brain_kind = game::hero_mode;
            else if (session.player_active(i) != 0)
                brain_kind = game::remote_mode;
            else
                brain_kind = game::ai_mode;
        }
        actor_placement placement;
        placement.flags.set_bit(actor_placement::at_start_position, 1);
        // Counts the actors added so far instead of using the slot, so empty slots leave no gap:
        // with no actors there beforehand, characters in slots 0 and 2 get start indices 0 and 1.
        placement.start_index = built->cast.count_actors();
        placement.flags.set_bit(actor_placement::use_number, 1);
        // The slot number stays with the fighter; the exchange later looks it up by player number
        // with find_actor().
        placement.number = i;
        placement.flags.set_bit(actor_placement::melee_colours, 1);
        // The character's folder names its actor file: "orc" for "orc\orc.act".
        const std::string base = melee_list_text(g_melee_name_lists.character_bases, character);
        if (base.empty()) throw file_error("No character " + std::to_string(character) + " in the character list");
        if (actor* fighter = built->add_actor(base.c_str(), brain_kind, &placement))
            fighter->team = melee_setup_object.team[static_cast<size_t>(i)];
    }
    // For a scene "pit" this gives "scenes\pit.evt", or "scenes\pitx.evt" with the alternate
    // script.
    const std::string script = "scenes\\" + scene + (melee_setup_object.alternate_script != 0 ? "x" : "") + ".evt";
    if (data_file_exists(script.c_str()) == 0) throw terrain_failed("its script " + script + " is missing.");
    try {
        load_event_script(script.c_str());
    } catch (const std::runtime_error& error) {
        throw terrain_failed(error.what());
    }
    load_event_script("scenes\\melee.evt");
    launch_event(intern_event_name("initialize"), nullptr);
    // Gives the threads of "initialize" a run before "startup" is launched.
    run_event_threads();
    launch_event(intern_event_name("startup"), nullptr);
    built->end_frame = demo_end_frame;
    if (demo_end_frame > 0) built->end_state = 2;
    // The end frame is used up by this match, so the next one does not stop there too.
    demo_end_frame = 0;
    melee_setup_object.last_man_standing = 1;
    show_status();
}

// Sends this machine's start-up record and prepares a receive buffer and a reader for each slot.
// The buffers must exist before the early records are handled, since those open the way for a
// player's move scripts.
void melee_loading_page::start_exchange() {
    startup_record& own = own_startup_record;
    own = startup_record{};
    const std::string& program = g_front_end_options.program_path;
    // A negative result from the file query becomes 0; cast directly it would turn into a huge
    // unsigned number.
    own.program_size = static_cast<uint32_t>(std::max<int64_t>(0, host::file_size(program)));
    own.program_time = static_cast<uint32_t>(std::max<int64_t>(0, host::file_time(program)));
    own.gore_level = static_cast<uint8_t>(game_config_object.gore_level);
    net_session& session = g_net_transport->session();
    const char* lag_setting = session.connection_kind() == 0 ? "Maximum IPX Lag" : "Maximum Netplay Lag";
    // The chosen row counts from 0, so the first choice means a limit of 2. The value is clamped
    // when it is used.
    own.lag_limit = setting_value::from_row(find_setting_row(lag_setting)).index + 2;
    for (const auto& [name, pack] : pack_map()) {
        if (own.pack_count >= static_cast<uint32_t>(startup_record::pack_capacity)) break;
        own.pack_sizes[own.pack_count] = static_cast<uint32_t>(pack->file_size);
        own.pack_codes[own.pack_count] = pack_name_code(name.c_str());
        ++own.pack_count;
    }
    seed_runtime_rand(1);
    seed_safe_random(1763, 0);
    // Generator 0 gets the same seed on each machine, while generator 1 differs by player: 1111
    // for player 0, 3333 for player 2.
    seed_safe_random(1111 * (session.local_player() + 1), 1);
    const auto bytes = own.to_bytes();
    g_net_transport->send(bytes.data(), flag_set());
    // Silence is measured from the sending of the record, not from the opening of the page.
    last_heard_ms = host::time_ms();
    for (size_t p = 0; p < 4; ++p) {
        received_scripts[p] = std::make_unique<std::array<uint8_t, script_record_capacity>>();
        // The reader writes into the script buffer without owning it, so it has to be replaced
        // whenever that buffer is released.
        readers[p].emplace(received_scripts[p]->data(), script_record_capacity);
    }
    // The records of players who started before this machine left the
    // arena page.
    for (size_t p = 0; p < 4 && (flags & page::leaving) == 0; ++p) {
        if (early_startups[p][0] == 0) continue;
        // Copied out and cleared first, so the record is handled once and stays intact if the fall
        // back wipes the early ones.
        const std::array<uint8_t, startup_record::size> record = early_startups[p];
        early_startups[p] = {};
        handle_exchange_message(record.data(), static_cast<int32_t>(record.size()), static_cast<int32_t>(p));
    }
}

// Stores a start-up record that arrives before this page runs the exchange. A later one from the
// same player replaces it. The size in byte 0 also marks the slot as filled, which
// start_exchange() tests.
void melee_loading_page::keep_early_startup(const uint8_t* message, int32_t length, int32_t player) {
    if (message == nullptr || player < 0 || player >= 4 || length != static_cast<int32_t>(startup_record::size) ||
        message[0] != startup_record::size || message[1] != startup_kind)
        return;
    std::memcpy(early_startups[static_cast<size_t>(player)].data(), message, startup_record::size);
}

// Called when a start is given up, so that records of one session do not turn up in the next.
void melee_loading_page::forget_early_startups() {
    for (auto& record : early_startups) record = {};
}

// With sent at 2, a player at decoded 1 holds the next item back. With sent at 0, a player still
// at -1 does, so the first script waits for the start-up records. Inactive slots are skipped, so
// someone who has left holds nobody up.
bool melee_loading_page::everyone_caught_up() const {
    net_session& session = g_net_transport->session();
    for (int32_t p = 0; p < 4; ++p)
        if (session.player_active(p) != 0 && decoded[static_cast<size_t>(p)] < sent) return false;
    return true;
}

void melee_loading_page::exchange_step() {
    if (g_net_transport == nullptr || !g_net_transport->has_session()) {
        fall_back("DirectPlay session lost.", 15);
        return;
    }
    std::array<uint8_t, net_max_packet> message{};
    int32_t player = -1;
    const int32_t length = g_net_transport->receive(message.data(), player, 0, exchange_resend_seconds);
    const uint32_t now = host::time_ms();
    if (length > 0) {
        // Any message counts as a sign of life, even one that the handling ignores.
        last_heard_ms = now;
        handle_exchange_message(message.data(), length, player);
    } else if (now - last_heard_ms > exchange_silence_limit_ms) {
        fall_back(exchange_silent_text, 15);
        return;
    }
    // The message just handled may have ended the session, and the lines below need it.
    if ((flags & page::leaving) != 0 || g_net_transport == nullptr) return;
    // A match needs someone to fight: when every other player has left
    // during the start, the start is given up instead of playing alone.
    if (g_net_transport->session().player_count() <= 1) {
        fall_back(exchange_deserted_text, 15);
        return;
    }
    // At most one item goes out in a step.
    if (everyone_caught_up()) send_next_item();
}

// Takes one message according to the kind in byte 1. Unknown kinds are ignored; damaged content
// throws connection_error. A fall back in here ends the network session, so callers must check for
// leaving before they use it again.
void melee_loading_page::handle_exchange_message(const uint8_t* message, int32_t length, int32_t player) {
    // The player number indexes the arrays of four below.
    if (player < 0 || player >= 4) return;
    const auto p = static_cast<size_t>(player);
    char line[80];
    switch (message[1]) {
    case 0:
        // A machine already in play: its first input waits for the start of
        // play here, which queues it.
        if (length == frame_input_size && game_object != nullptr && game_object->early_input[p] == 0) {
            std::memcpy(game_object->input_history[p].data(), message, static_cast<size_t>(frame_input_size));
            game_object->early_input[p] = 1;
        }
        break;
    case startup_kind: {
        // One record a player: a second one would start its items over, on
        // buffers already given up.
        if (decoded[p] != -1) break;
        startup_record record;
        if (!record.from_bytes(message, static_cast<size_t>(length)))
            throw connection_error("A player sent a damaged start-up record.");
        received_startup_records[p] = record;
        // Opens the way for this player's move scripts, which are dropped while the value is -1.
        decoded[p] = 0;
        show_status();
        if (g_packs_on == 0) fatal_error("Must use .ATD's for remote-play.");
        if (!startup_records_compatible(own_startup_record, record)) {
            fall_back("Incompatible versions.", 10);
            return;
        }
        std::snprintf(line, sizeof line, "Got startup info from %d\n", player);
        debug_line(line);
        break;
    }
    case 4:
        if (status_box != nullptr) {
            std::snprintf(line, sizeof line, "Setup done? from %d", player);
            status_box->set_title(line);
        }
        break;
    case leaving_kind:
        // Only the machine that leaves speaks for its own slot.
        if (length != player_leaving_size) break;
        melee_setup_object.player_left(player);
        if (game_object != nullptr) game_object->remove_player_fighter(player);
        show_status();
        break;
    case chat_kind:
        if (status_box != nullptr) {
            std::snprintf(line, sizeof line, "Chat from %d", player);
            status_box->set_title(line);
        }
        break;
    case net_kind_piece: {
        // Before its start-up record, or after its bindings, a player has
        // nothing to send.
        if (decoded[p] < 0 || decoded[p] >= 5 || !readers[p]) break;
        large_buffer_reader& reader = *readers[p];
        reader.add(message);
        // Tested before completeness, so an overfull reader ends the start instead of being waited
        // on.
        if (reader.bad()) throw connection_error("A player sent more than the start of play can hold.");
        if (!reader.complete()) break;
        std::snprintf(line, sizeof line, "Decoded %d from %d\n", decoded[p], player);
        debug_line(line);
        const uint8_t* data = decoded[p] < 4 ? received_scripts[p]->data() : nullptr;
        if (decoded[p] < 4) {
            const size_t got = reader.size();
            // The byte code's length stands at offset 84 of the header, so it is read only when a
            // whole header has arrived. The -1 for a shorter item fails the test below.
            const int32_t code_length = got >= script_record_header ? get_int(data + 84) : -1;
            // The negative test comes first, as a negative length cast to size_t would become
            // enormous. The last test refuses a record that claims more code than was received.
            if (code_length < 0 || code_length > most_byte_code ||
                script_record_header + static_cast<size_t>(code_length) > got)
                throw connection_error("A player sent a damaged move script.");
            const size_t record_length = script_record_header + static_cast<size_t>(code_length);
            received_items[p].emplace_back(data, data + record_length);
            // Items 0 to 3 are moves 3 to 6. The result is not needed: a fighter that refuses a
            // script keeps its own move and the exchange goes on.
            apply_move_script(player, decoded[p] + 3, data, record_length);
        } else if (decoded[p] == 4) {
            if (reader.size() != control_bindings_size)
                throw connection_error("A player sent damaged control bindings.");
            received_items[p].emplace_back(bindings_[p].begin(), bindings_[p].end());
            bind_control_bindings(player, bindings_[p].data(), reader.size());
        }
        // Counts the item even when it was not applied; otherwise everyone would wait for this
        // player.
        decoded[p] += 1;
        if (decoded[p] < 4) {
            readers[p].emplace(received_scripts[p]->data(), script_record_capacity);
        } else {
            // The fourth script is done, so its buffer is released and the reader is moved to the
            // bindings at once, as it still points into the freed memory.
            received_scripts[p].reset();
            readers[p].emplace(bindings_[p].data(), bindings_[p].size());
        }
        break;
    }
    default:
        break;
    }
}

// Items 0 to 3 are the move scripts and item 4 the control bindings. The call after those finds
// that the active players have sent theirs as well, and starts play.
void melee_loading_page::send_next_item() {
    if (sent < 4) {
        // The hero's custom moves, so that every machine moves its fighter
        // alike; a hero without them sends an empty record.
        std::vector<uint8_t> record(script_record_header, 0);
        const auto* hero = game_object != nullptr ? dynamic_cast<const fighter*>(game_object->cast.hero()) : nullptr;
        if (hero != nullptr && hero->move_scripts != nullptr) {
            // The same offset of 3 as on the receiving side, so item 0 is move 3 on both.
            record = hero->move_scripts[sent + 3].write_record();
            // A record larger than the receiver's buffer would end the start over there, so an
            // empty one goes out instead.
            if (record.size() > script_record_capacity) record.assign(script_record_header, 0);
        }
        g_net_transport->send_large(record.data(), static_cast<int32_t>(record.size()));
        char line[40];
        std::snprintf(line, sizeof line, "Sent script %d.\n", sent);
        debug_line(line);
        ++sent;
    } else if (sent == 4) {
        // Every machine drives this player's fighter with this player's own
        // controls. Without a fighter of ours the record is all empty
        // bindings: no other machine has a fighter in our slot to bind.
        std::array<uint8_t, control_bindings_size> bindings{};
        const actor* hero = game_object != nullptr
                                ? game_object->cast.find_actor(g_net_transport->session().local_player())
                                : nullptr;
        if (const auto* own = hero != nullptr ? dynamic_cast<const player_brain*>(hero->brain) : nullptr)
            encode_control_bindings(own->bindings, bindings.data());
        g_net_transport->send_large(bindings.data(), static_cast<int32_t>(bindings.size()));
        debug_line("Sent custom keys.\n");
        ++sent;
    } else {
        debug_line("Yeah Baby\n");
        if (game_object != nullptr) {
            // All machines take the limit from the host's record, so they play with the same lag
            // whatever their own setting.
            const startup_record& host_record = g_net_transport->session().is_host() != 0
                                                    ? own_startup_record
                                                    : received_startup_records[0];
            game_object->max_lag = lag_limit_of(host_record);
        }
        go_to(first_game_page());
    }
}

// The limit may come from another machine as a raw number; clamping it here brings it into the
// allowed range, and to the same value on each machine.
int32_t lag_limit_of(const startup_record& record) {
    return std::clamp(record.lag_limit, least_lag_limit, most_lag_limit);
}

// True only when the fighter took the move. A missing fighter, one without move scripts, or a
// number outside the range from 3 up to the script count gives false and changes nothing.
bool melee_loading_page::apply_move_script(int32_t player, int32_t number, const uint8_t* record, size_t size) {
    auto* remote = game_object != nullptr ? dynamic_cast<fighter*>(game_object->cast.find_actor(player)) : nullptr;
    // Only a remote player's fighter takes moves from the network.
    if (remote == nullptr || remote->move_scripts == nullptr || remote->brain == nullptr ||
        remote->brain->type != brain::network_type || number < 3 || number >= fighter::move_script_count)
        return false;
    if (remote->move_scripts[number].read_from_record(remote, record, size) != 0) return true;
    char line[96];
    std::snprintf(line, sizeof line, "Damaged move %d from %d: its fighter keeps its own.\n", number, player);
    debug_line(line);
    return false;
}

bool melee_loading_page::bind_control_bindings(int32_t player, const uint8_t* bytes, size_t size) {
    // Decoded into a local set first, so damaged bytes leave the fighter's bindings untouched.
    control_binding_set set;
    if (!decode_control_bindings(bytes, size, set)) {
        char line[96];
        std::snprintf(line, sizeof line, "Damaged control bindings from %d: its fighter keeps the default set.\n",
                      player);
        debug_line(line);
        return false;
    }
    const actor* fighter = game_object != nullptr ? game_object->cast.find_actor(player) : nullptr;
    auto* remote = fighter != nullptr ? dynamic_cast<net_player_brain*>(fighter->brain) : nullptr;
    // Never the hero's own brain, whatever slot a peer speaks for.
    if (remote != nullptr && remote->type == brain::network_type) remote->bindings = set;
    // Also true when there was no remote fighter to bind: the result tells only whether the bytes
    // could be decoded.
    return true;
}

void melee_loading_page::fall_back(const char* text, int32_t seconds) { leave_network_start(*this, text, seconds); }

// Gives up a start from whichever page is showing. The steps depend on their order: the local slot
// is asked for while the session still exists, and the name is copied out before the setup that
// holds it is replaced.
void leave_network_start(page& from, const char* text, int32_t seconds) {
    g_melee_loading_page.forget_early_startups();
    delete game_object;
    game_object = nullptr;
    std::array<char, 64> kept{};
    // Without a session the local player is slot 0.
    const int32_t local = g_net_transport != nullptr && g_net_transport->has_session()
                              ? g_net_transport->session().local_player()
                              : 0;
    // Keeps up to 63 characters of the name and cuts off the rest.
    std::snprintf(kept.data(), kept.size(), "%s", melee_setup_object.player_name(local));
    // The setup starts afresh with only the player's name carried over.
    melee_setup_object = melee_setup(kept.data());
    end_network();
    int32_t id = 0;
    g_message_queue.add(id, text, seconds, "");
    debug_line((std::string("Back to the arena: ") + text + "\n").c_str());
    from.go_to(&g_arena_page);
}
