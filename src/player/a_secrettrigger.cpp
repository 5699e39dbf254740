/*
 * Registers the secret-trigger actor class with the object type system.
 */
#include "player/a_secrettrigger.h"

IMPLEMENT_CLASS(ASecretTrigger, false, false)
