#include "actors/weapon.h"

int32_t g_squared_damage = 0;
