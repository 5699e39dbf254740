// The actor code's random generators, constructed at program load in this
// order.

#include "playsim/actor_random.h"

// Each generator is defined only here and declared extern in actor_random.h, so every file that
// includes the header draws from these same objects; the string is the stream's name, which need
// not match the variable, as pr_botspawnmobj is named BotSpawnActor.
FRandom pr_explodemissile("ExplodeMissile");
FRandom pr_bounce("Bounce");
FRandom pr_reflect("Reflect");
FRandom pr_nightmarerespawn("NightmareRespawn");
FRandom pr_botspawnmobj("BotSpawnActor");
FRandom pr_spawnmapthing("SpawnMapThing");
FRandom pr_spawnpuff("SpawnPuff");
FRandom pr_spawnblood("SpawnBlood");
FRandom pr_splatter("BloodSplatter");
FRandom pr_takedamage("TakeDamage");
FRandom pr_splat("FAxeSplatter");
FRandom pr_ripperblood("RipperBlood");
FRandom pr_chunk("Chunk");
FRandom pr_checkmissilespawn("CheckMissileSpawn");
FRandom pr_spawnmissile("SpawnMissile");
FRandom pr_missiledamage("MissileDamage");
FRandom pr_multiclasschoice("MultiClassChoice");
FRandom pr_rockettrail("RocketTrail");
FRandom pr_uniquetid("UniqueTID");
FRandom pr_spawnmobj("SpawnActor");
FRandom pr_restore("RestorePos");
