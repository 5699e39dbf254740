#pragma once
// The random streams of the action library. Scripts that name one of them
// draw from the same generator, and savegames keep their positions with
// every other stream.

#include "core/m_random.h"

extern FRandom pr_camissile;      // "CustomActorfire"
extern FRandom pr_cabullet;       // "CustomBullet"
extern FRandom pr_cajump;         // "CustomJump"
extern FRandom pr_cwbullet;       // "CustomWpBullet"
extern FRandom pr_cwjump;         // "CustomWpJump"
extern FRandom pr_cwpunch;        // "CustomWpPunch"
extern FRandom pr_grenade;        // "ThrowGrenade"
extern FRandom pr_crailgun;       // "CustomRailgun"
extern FRandom pr_spawndebris;    // "SpawnDebris"
extern FRandom pr_spawnitemex;    // "SpawnItemEx"
extern FRandom pr_burst;          // "Burst"
extern FRandom pr_monsterrefire;  // "MonsterRefire"
extern FRandom pr_teleport;       // "A_Teleport"
extern FRandom pr_bfgselfdamage;  // "BFGSelfDamage"
extern FRandom pr_seekermissile;  // "SeekerMissile"
