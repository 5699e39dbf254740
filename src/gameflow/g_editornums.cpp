// The editor numbers of map things.

#include "gameflow/g_editornums.h"

TMap<int, FYelkEdEntry> YelkEdMap;
