#pragma once
// What the hitscan, the rail and the blood decals share: the height a shot
// starts at, the weapon in a shooter's hands and the decal a shooter leaves.

#include "console/c_cvars.h"
#include "core/m_random.h"
#include "core/vectors.h"

class AActor;
class AWeapon;
class FDecalBase;
class PClassActor;

// "LineAttack": the blood splatter chance of hitscans; "TraceBleed": the
// spread and chances of blood decals.
extern FRandom pr_lineattack;
extern FRandom pr_tracebleed;

EXTERN_CVAR(Bool, cl_bloodsplats)

// The ready weapon of a player shooter; null for others.
AWeapon *P_ShooterWeapon(AActor *shooter);
// The height a shot of the shooter starts at: its middle less its floor
// clip, raised by a player's attack offset (scaled by the crouch) or by 8.
double P_ShootZ(AActor *shooter);
// The unit direction of a shot along angle and pitch.
DVector3 P_ShotDirection(DAngle angle, DAngle pitch);
// The decal generator of a shot's decal "from" the actor: a player's ready
// weapon class's, else the actor's own; null for none.
const FDecalBase *P_DecalFrom(AActor *actor);
// The defaults of the puff class's replacement; null without a class.
AActor *P_PuffDefaults(PClassActor *pufftype);
// The point dist units back along the ray from pos: x and y through the
// linked line portals, z straight.
DVector3 P_BackAlongRay(const DVector3 &pos, const DVector3 &dir, double dist);
