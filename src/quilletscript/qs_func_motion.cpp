// The object built-ins that move actors and attack with them: teleports,
// pushes, placing, the fit test, blasts and hitscans.

#include "mapspecials/p_teleport.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_map.h"
#include "quilletscript/qs_parser.h"

namespace
{

// The reach of a script's hitscan.
constexpr double LegacyAttackRange = 2048.;

} // namespace

// One argument: the trigger goes to the tag; two: the actor named first.
void FParser::TeleportObject(int flags)
{
	// When no actor is found, either because there is no trigger or because the argument names
	// none, the call does nothing.
	CheckArgs(1);
	AActor *mo;
	int tag;
	if (ArgCount == 1)
	{
		mo = Script->trigger;
		tag = intvalue(ArgValues[0]);
	}
	else
	{
		mo = actorvalue(ArgValues[0]);
		tag = intvalue(ArgValues[1]);
	}
	if (mo != nullptr)
		EV_Teleport(0, tag, nullptr, 0, mo, flags);
}

void FParser::SF_Teleport()
{
	// Both ends of the teleport show fog.
	TeleportObject(TELEPORT_DESTFOG | TELEPORT_SOURCEFOG);
}

void FParser::SF_SilentTeleport()
{
	// The destination's angle is not applied, and no fog flag is passed.
	TeleportObject(TELEPORT_KEEPANGLE);
}

void FParser::SF_PushThing()
{
	CheckArgs(3);
	AActor *mo = actorvalue(ArgValues[0]);
	if (mo == nullptr)
		return;
	const DAngle angle = DAngle(floatvalue(ArgValues[1]));
	const double force = floatvalue(ArgValues[2]);
	// The push adds to the velocity the actor already has. The angle is in degrees, so an angle of
	// 90 and a force of 10 add 10 to Vel.Y and about 0 to Vel.X.
	mo->Vel.X += angle.Cos() * force;
	mo->Vel.Y += angle.Sin() * force;
}

void FParser::SF_SetObjPosition()
{
	CheckArgs(2);
	AActor *mo = actorvalue(ArgValues[0]);
	if (mo == nullptr)
		return;
	const double x = floatvalue(ArgValues[1]);
	// A y or z that is left out keeps the actor's current value, so setobjposition(mo, 64) moves
	// the actor only along x.
	const double y = ArgCount > 2 ? floatvalue(ArgValues[2]) : mo->pos.Y;
	const double z = ArgCount > 3 ? floatvalue(ArgValues[3]) : mo->pos.Z;
	mo->SetOrigin(x, y, z, false);
}

void FParser::SF_TestLocation()
{
	AActor *mo = ObjectArgument(0);
	// With no argument the trigger is tested. A missing actor reads as 0, the same as a place
	// where it does not fit.
	ReturnValue.SetInt(mo != nullptr && P_TestMobjLocation(mo) ? 1 : 0);
}

void FParser::SF_RadiusAttack()
{
	CheckArgs(3);
	AActor *spot = actorvalue(ArgValues[0]);
	AActor *source = actorvalue(ArgValues[1]);
	const int damage = intvalue(ArgValues[2]);
	// Both actors must exist. RADF_HURTSOURCE means the source actor can also take damage from its
	// own blast.
	if (spot != nullptr && source != nullptr)
		P_RadiusAttack(spot, source, damage, damage, NAME_None, RADF_HURTSOURCE, 0);
}

void FParser::SF_LineAttack()
{
	CheckArgs(3);
	AActor *mo = actorvalue(ArgValues[0]);
	if (mo == nullptr)
		return;
	const DAngle angle = DAngle(floatvalue(ArgValues[1]));
	const int damage = intvalue(ArgValues[2]);
	// The aim runs first to find a vertical slope toward a target in that direction. The hitscan
	// is then fired along that slope over the same fixed range.
	const DAngle slope = P_AimLineAttack(mo, angle, LegacyAttackRange);
	P_LineAttack(mo, angle, LegacyAttackRange, slope, damage, NAME_Hitscan, NAME_BulletPuff);
}
