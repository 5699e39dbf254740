#pragma once
// Values and one-line helpers that the movement, missile and attack code
// share. Some values belong to tables of later subsystems (sound channels,
// line specials); the play code needs them before those
// subsystems, and keeps one copy of them here.

#include <cstdint>

#include "core/cmath.h"
#include "maploader/p_bsp.h"
#include "playsim/actor.h"
#include "playsim/p_traverse.h"

// Sector flags of transferred heights.
constexpr uint16_t SECMF_FAKEFLOORONLY = 0x2, SECMF_UNDERWATER = 0x20;
// Sound channels and the attenuation of idle sounds.
constexpr int CHAN_VOICE = 2, CHAN_BODY = 4;
constexpr float ATTN_IDLE = 1.001f;
// The line special that makes a horizon: a missile meeting it vanishes.
constexpr int Line_Horizon = 9;
// A floor normal's Z below this is too steep to stand on.
constexpr double STEEPSLOPE = 0.707122802734375;
constexpr double RadToDeg = 57.29577951308232;
constexpr double ORIG_FRICTION = 0.90625;
constexpr double FRICTION_FLY = 0.91796875;
constexpr int TELEFRAG_DAMAGE = 1000000;
// Below this vertical speed an auto-off bouncer stops bouncing.
constexpr double AutoOffSpeed = 3;
// Every bit that makes an actor bounce; cleared together when it stops.
constexpr uint16_t BOUNCE_TypeBits = BOUNCE_BOUNCEONWALLS | BOUNCE_BOUNCEONFLOORS | BOUNCE_BOUNCEONCEILINGS |
                                     BOUNCE_ALLOWBOUNCEONACTORS | BOUNCE_BOUNCEAUTOOFF | BOUNCE_BOUNCELIKEVALTRIN |
                                     BOUNCE_MBFBOUNCER;

inline double Top(const AActor *actor)
{
	return actor->pos.Z + actor->Height;
}

// Whether this movement is a client's prediction, which must change nothing
// but the predicted actor.
bool Predicting(const AActor *actor);

// Whether the actor is the body its player plays, not a voodoo doll.
bool OwnBody(const AActor *mo);

inline DAngle VectorAngle(double x, double y)
{
	return DAngle(c_atan2(y, x) * (180. / PI));
}

// Where a traced line meets the intercept.
inline DVector2 HitPoint(const FPathTraverse &it, const intercept_t *in)
{
	const divline_t &trace = it.Trace();
	return DVector2(trace.x + trace.dx * in->fraction, trace.y + trace.dy * in->fraction);
}

inline sector_t *SectorAt(const DVector3 &pos)
{
	return P_PointInSubsector(pos.X, pos.Y)->sector;
}

inline bool HasFlag(const AActor *defaults, uint32_t AActor::*word, uint32_t bit)
{
	return defaults != nullptr && (defaults->*word & bit) != 0;
}

// The class's FastSpeed property, or -1 when it has none.
double FastSpeedOf(PClassActor *type);

// Whether the actor counts toward the level's kills: friends never do.
inline bool CountsAsKill(const AActor *actor)
{
	return (actor->flags & (MF_COUNTKILL | MF_FRIENDLY)) == MF_COUNTKILL;
}
