#include "mapspecials/p_plats.h"

IMPLEMENT_CLASS(DPlat, false, false)
