#include "game/game.h"

#include "platform/net_transport.h"

game* game_object = nullptr;

int32_t network_running() {
    return g_net_transport != nullptr && g_net_transport->has_session() &&
                   g_net_transport->session().poll_state() == 3
               ? 1
               : 0;
}
