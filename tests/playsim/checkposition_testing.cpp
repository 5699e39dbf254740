// The registration record of the position tests' actor class, compiled
// once into every test program whose files read its header.

#include "checkposition_testing.h"

IMPLEMENT_CLASS(ATestSlammer, false, false)
