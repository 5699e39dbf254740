#include "platform/d_gameinfo.h"

bool nospriterename;
