#include "behaviour/camera/camera.h"

camera camera_object;

int32_t camera::set_intelligence(int32_t index, environment_reference*) {
    if (index < 0 || index >= camera_intelligence_count) return -1;
    current_intelligence = index;
    return index;
}

const char* get_camera_intelligence_name(int32_t index) {
    static constexpr const char* names[camera_intelligence_count] = {"user", "fpv", "plom", "scout", "zanko"};
    return index >= 0 && index < camera_intelligence_count ? names[index] : nullptr;
}
