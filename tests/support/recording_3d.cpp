#include "tests/support/recording_3d.h"

#include <memory>

#include "base/registry_key.h"
#include "host/choice_dialog.h"
#include "host/message_box.h"
#include "host/registry_store.h"
#include "host/render3d.h"
#include "host/window.h"
#include "render/render_library.h"

namespace test_support {

recording_3d::recording_3d() {
    host::set_registry_store(std::make_unique<host::memory_registry_store>());
    host::use_recording_render_libraries();
    host::recording_render() = host::recording_render_state{};
    host::use_memory_choice_dialogs(true);
    host::memory_choice_dialog_state() = host::memory_choice_dialogs{};
    host::use_memory_message_boxes(true);
    host::memory_message_box_state() = host::memory_message_boxes{};
    host::use_memory_window(true);
    host::memory_window_state() = host::memory_window{};
    reset_render_library();
}

recording_3d::~recording_3d() {
    // Reset while the recording libraries are still in place, before the real ones return.
    reset_render_library();
    host::use_real_render_libraries();
    host::use_memory_choice_dialogs(false);
    host::use_memory_message_boxes(false);
    host::use_memory_window(false);
}

bool recording_3d::open() {
    user_registry().set_string("RL_DLL_NAME", "Recorder");
    if (choose_render_library() != 1 || open_render_device() != 1) return false;
    // Drops the calls made by choosing and opening, so a test sees just its own.
    host::recording_render().calls.clear();
    return true;
}

}  // namespace test_support
