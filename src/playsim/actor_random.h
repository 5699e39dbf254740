#pragma once
// The random generators of the actor code. Each name is one stream in the
// program, so the files of the play simulation share these objects.

#include "core/m_random.h"

extern FRandom pr_explodemissile;
extern FRandom pr_bounce;
extern FRandom pr_reflect;
extern FRandom pr_nightmarerespawn;
extern FRandom pr_botspawnmobj;
extern FRandom pr_spawnmapthing;
extern FRandom pr_spawnpuff;
extern FRandom pr_spawnblood;
extern FRandom pr_splatter;
extern FRandom pr_takedamage;
extern FRandom pr_splat;
extern FRandom pr_ripperblood;
extern FRandom pr_chunk;
extern FRandom pr_checkmissilespawn;
extern FRandom pr_spawnmissile;
extern FRandom pr_missiledamage;
extern FRandom pr_multiclasschoice;
extern FRandom pr_rockettrail;
extern FRandom pr_uniquetid;
extern FRandom pr_spawnmobj;
extern FRandom pr_restore;
