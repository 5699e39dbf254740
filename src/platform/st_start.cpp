#include "platform/st_start.h"

FStartupInfo YelkStartupInfo;
