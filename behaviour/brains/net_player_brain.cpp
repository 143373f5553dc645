#include "behaviour/brains/net_player_brain.h"

net_player_brain::net_player_brain(::actor* driven) : player_brain(nullptr, nullptr, nullptr, driven) {
    last_packet[0] = '$';
}
