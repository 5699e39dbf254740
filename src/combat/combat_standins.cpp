// The answers of the test programs' settable damage.

#include "combat/combat_standins.h"

FCombatStandIn CombatStandIn;
