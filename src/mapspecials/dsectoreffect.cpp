#include "mapspecials/dsectoreffect.h"

IMPLEMENT_CLASS(DSectorEffect, false, false)
