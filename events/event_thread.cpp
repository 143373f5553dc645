#include "events/event_thread.h"

event_thread* current_event_thread = nullptr;
