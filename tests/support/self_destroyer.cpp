/*
 * Registers the self-destroying actor class with the class system for spawning.
 */
#include "support/self_destroyer.h"

IMPLEMENT_CLASS(ASelfDestroyer, false, false)
