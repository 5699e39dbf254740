// The registration records of the game command tests' actor classes,
// compiled once into every test program whose files read their header.

#include "gamecmds_testing.h"

IMPLEMENT_CLASS(ATestMonster, false, false)
IMPLEMENT_CLASS(ATestMedikit, false, false)
IMPLEMENT_CLASS(ATestClip, false, false)
IMPLEMENT_CLASS(ATestShell, false, false)
IMPLEMENT_CLASS(ATestPistol, false, false)
IMPLEMENT_CLASS(DTestPlain, false, false)
