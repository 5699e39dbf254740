/*
 * Defines the base game's filter name, which start-up fills in later.
 */
#include "platform/d_lumpfilter.h"

FString LumpFilterIWAD;
