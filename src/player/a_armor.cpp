/*
 * Implements the armour class declared in a_armor.h, with no code of its own.
 */
#include "player/a_armor.h"

IMPLEMENT_CLASS(ABasicArmor, false, false)
