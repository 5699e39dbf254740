// Damage and death.

#include "core/m_random.h"

FRandom pr_damagemobj("ActorTakeDamage");
