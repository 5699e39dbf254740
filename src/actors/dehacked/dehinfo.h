#pragma once
// The player and item values that DeHackEd Misc sections change, read by
// the play simulation, cheats, bots and the renderer from the start.

#include <cstdint>

#include "console/c_cvars.h"

struct DehInfo
{
	int StartHealth;
	int StartBullets;
	int MaxHealth;
	int MaxArmor;
	int GreenAC;
	int BlueAC;
	int MaxSoulsphere;
	int SoulsphereHealth;
	int MegasphereHealth;
	int GodHealth;
	int CheatArmor;
	int CheatArmorClass;
	int FullCheatArmor;
	int FullCheatArmorClass;
	char PlayerSprite[5];
	uint8_t ExplosionStyle; // legacy render style of exploding missiles; 255 none set
	double ExplosionAlpha;
	int NoAutofreeze;
	int BFGCells;
};

// The values a game starts with, before any patch.
extern const DehInfo DefaultDehInfo;
extern DehInfo deh;

// 1 monsters fight each other, -1 they ignore each other, 0 the game's rule.
EXTERN_CVAR(Int, infighting)
