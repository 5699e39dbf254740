// The registration records of the serializer tests' native classes,
// compiled once into every test program whose files read their header.

#include "serializer_testing.h"

IMPLEMENT_CLASS(DSerialThinker, false, true)
IMPLEMENT_POINTERS_START(DSerialThinker)
IMPLEMENT_POINTER(Other)
IMPLEMENT_POINTERS_END
int DSerialThinker::NoValue = 0;

IMPLEMENT_CLASS(DSerialNode, false, true)
IMPLEMENT_POINTERS_START(DSerialNode)
IMPLEMENT_POINTER(Link)
IMPLEMENT_POINTERS_END

IMPLEMENT_CLASS(DSerialBroken, false, false)
IMPLEMENT_CLASS(DSerialThrower, false, false)
