#include "events/event_classes.h"

void register_event_classes() {
    register_flow_events();
    register_scene_events();
    register_item_events();
}
