// One translation unit, so that the streams are constructed at program load
// in this order.

#include "actors/actions/actionrandom.h"

FRandom pr_camissile("CustomActorfire");
FRandom pr_cabullet("CustomBullet");
FRandom pr_cajump("CustomJump");
FRandom pr_cwbullet("CustomWpBullet");
FRandom pr_cwjump("CustomWpJump");
FRandom pr_cwpunch("CustomWpPunch");
FRandom pr_grenade("ThrowGrenade");
FRandom pr_crailgun("CustomRailgun");
FRandom pr_spawndebris("SpawnDebris");
FRandom pr_spawnitemex("SpawnItemEx");
FRandom pr_burst("Burst");
FRandom pr_monsterrefire("MonsterRefire");
FRandom pr_teleport("A_Teleport");
FRandom pr_bfgselfdamage("BFGSelfDamage");
FRandom pr_seekermissile("SeekerMissile");
