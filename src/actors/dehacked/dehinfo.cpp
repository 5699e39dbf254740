// The values DeHackEd Misc sections change.

#include "actors/dehacked/dehinfo.h"

const DehInfo DefaultDehInfo = {
	100, // StartHealth
	50,  // StartBullets
	100, // MaxHealth
	200, // MaxArmor
	1,   // GreenAC
	2,   // BlueAC
	200, // MaxSoulsphere
	100, // SoulsphereHealth
	200, // MegasphereHealth
	100, // GodHealth
	200, // CheatArmor
	2,   // CheatArmorClass
	200, // FullCheatArmor
	2,   // FullCheatArmorClass
	"PLAY",
	255,
	2. / 3,
	0,  // NoAutofreeze
	40, // BFGCells
};

DehInfo deh = DefaultDehInfo;

CVAR(Int, infighting, 0, CVF_SERVERINFO)
