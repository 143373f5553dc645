#include "behaviour/camera/camera.h"

camera camera_object;
