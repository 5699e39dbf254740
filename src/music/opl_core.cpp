#include "music/opl_core.h"

int current_opl_core = 0;
