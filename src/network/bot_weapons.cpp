// How bots use their weapons: the built-in hints that tell them how close
// to fight with each weapon and what it fires, the choice to press attack,
// and the aim markers and test projectile that check a rocket's path.

#include <cmath>

#include "actors/info.h"
#include "combat/p_sight.h"
#include "core/cmath.h"
#include "core/m_random.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "network/b_bot.h"
#include "platform/d_ticcmd.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_checkposition.h"

namespace
{

FRandom pr_botdofire("BotDoFire");

// Bit 30 of the flags, EXPLOSIVE, and bit 28, BFG, have property names;
// bit 31 only comes from this table.
struct BotWeaponHint
{
	const char *type;
	int32_t movecombatdist; // 16.16 fixed point, map units
	// ORed into WeaponFlags, so repeating InitBotStuff adds nothing and never clears a flag the
	// class already had.
	uint32_t flags;
	const char *projectile;
};

constexpr uint32_t RocketLike = WIF_BOT_REACTION_SKIP | WIF_EXPLOSIVE;

constexpr BotWeaponHint BotWeaponHints[] = {
    {"Pistol", 25000000, 0, nullptr},
    {"Shotgun", 24000000, 0, nullptr},
    {"SuperShotgun", 15000000, 0, nullptr},
    {"Chaingun", 27000000, 0, nullptr},
    {"RocketLauncher", 18350080, RocketLike, "Rocket"},
    {"PlasmaRifle", 27000000, 0, "PlasmaBall"},
    {"BFG9000", 10000000, WIF_BOT_REACTION_SKIP | WIF_BFG, "BFGBall"},
    {"GoldWand", 25000000, 0, nullptr},
    {"GoldWandPowered", 25000000, 0, nullptr},
    {"Crossbow", 24000000, 0, "CrossbowFX1"},
    {"CrossbowPowered", 24000000, 0, "CrossbowFX2"},
    {"Blaster", 27000000, 0, nullptr},
    {"BlasterPowered", 27000000, 0, "BlasterFX1"},
    {"SkullRod", 27000000, 0, "HornRodFX1"},
    {"SkullRodPowered", 27000000, 0, "HornRodFX2"},
    {"PhoenixRod", 18350080, RocketLike, "PhoenixFX1"},
    {"Mace", 27000000, WIF_BOT_REACTION_SKIP, "MaceFX2"},
    {"MacePowered", 27000000, RocketLike, "MaceFX4"},
    {"FWeapHammer", 22000000, 0, "HammerMissile"},
    {"FWeapQuietus", 20000000, 0, "FSwordMissile"},
    {"CWeapStaff", 25000000, 0, "CStaffMissile"},
    {"CWeapFlane", 27000000, 0, "CFlameMissile"},
    {"MWeapWand", 25000000, 0, "MageWandMissile"},
    {"CWeapWraithverge", 22000000, 0, "HolyMissile"},
    {"MWeapFrost", 19000000, 0, "FrostMissile"},
    {"MWeapLightning", 23000000, 0, "LightningFloor"},
    {"MWeapBloodscourge", 20000000, 0, "MageStaffFX2"},
    {"CalvurCrossbow", 24000000, 0, "ElectricBolt"},
    {"CalvurCrossbow2", 24000000, 0, "PoisonBolt"},
    {"AssaultGun", 27000000, 0, nullptr},
    {"MiniMissileLauncher", 18350080, RocketLike, "MiniMissile"},
    {"FlameThrower", 24000000, 0, "FlameMissile"},
    {"Mauler", 15000000, 0, nullptr},
    {"Mauler2", 10000000, 0, "MaulerTorpedo"},
    {"CalvurGrenadeLauncher", 18350080, RocketLike, "HEGrenade"},
    {"CalvurGrenadeLauncher2", 18350080, RocketLike, "PhosphorousGrenade"},
};
static_assert(sizeof(BotWeaponHints) / sizeof(BotWeaponHints[0]) == 36);

// The missiles that bots see coming and dodge.
constexpr const char *BotWarningMissiles[] = {"PlasmaBall", "Ripper", "HornRodFX1"};

// Both the least launch-to-foe distance for a rocket and the distance a test trace must fly before
// a shot counts.
constexpr double SafeRocketDistance = 140;
// Compared with the separation after one tic of relative motion.
constexpr double MeleeRange = 256;
constexpr double RocketAngleTolerance = 12;
// When the swaying aim comes within this many degrees of the facing, the sway turns back.
constexpr double WobbleReversal = 4;
constexpr int RocketTimer = 9;
constexpr double TraceHeight = 32;
constexpr int DarkAimLight = 50;

// A class's default object; null for a class without one.
AActor *DefaultsOf(PClassActor *cls)
{
	return cls != nullptr ? reinterpret_cast<AActor *>(cls->DefaultInstance) : nullptr;
}

double WrappedDifference(DAngle a, DAngle b)
{
	// Normalized to within half a turn before the absolute value: 350 against 10 is 340,
	// normalized to -20, giving 20.
	return std::fabs((a - b).Normalized180().Degrees);
}

// The default speed of a projectile class as a divisor: a class of speed 0
// or less leads by nothing rather than by an infinite distance.
double LeadTime(double distance, PClassActor *projectile)
{
	const AActor *defaults = DefaultsOf(projectile);
	if (defaults == nullptr || !(defaults->Speed > 0))
		return 0;
	return distance / defaults->Speed;
}

} // namespace

void InitBotStuff()
{
	for (const BotWeaponHint &hint : BotWeaponHints)
	{
		PClassActor *cls = PClass::FindActor(hint.type);
		if (cls == nullptr || cls->FindParentClass(NAME_Weapon) == nullptr || cls->DefaultInstance == nullptr ||
		    !cls->InheritsFrom(RUNTIME_CLASS(AWeapon)))
		{
			continue;
		}
		auto *weapon = reinterpret_cast<AWeapon *>(cls->DefaultInstance);
		weapon->WeaponFlags |= hint.flags;
		// Fixed point to map units: 18350080 / 65536 is 280.
		weapon->MoveCombatDist = hint.movecombatdist / 65536.;
		// A null ProjectileType puts a weapon that is neither melee nor BFG in Dofire's hitscan
		// branch.
		weapon->ProjectileType = hint.projectile != nullptr ? PClass::FindActor(hint.projectile) : nullptr;
	}
	for (const char *name : BotWarningMissiles)
	{
		if (AActor *defaults = DefaultsOf(PClass::FindActor(name)))
			defaults->flags3 |= MF3_WARNBOT;
	}
}

void FCajunMaster::SetBodyAt(const DVector3 &pos, int hostnum)
{
	// Only host numbers 1 and 2 have markers. An existing marker is moved, otherwise one is
	// spawned; a missing class leaves it null.
	TGCPtr<AActor> *marker = hostnum == 1 ? &Body1 : hostnum == 2 ? &Body2 : nullptr;
	if (marker == nullptr)
		return;
	if (AActor *body = marker->Get())
	{
		body->SetOrigin(pos, false);
		return;
	}
	if (PClassActor *cls = PClass::FindActor("CajunBodyNode"))
		*marker = AActor::StaticSpawn(cls, pos, NO_REPLACE);
}

// Returns the distance covered, counting the step on which CleanAhead refused: at speed 20 a clear
// path gives 140 after seven steps, a block on the third gives 60. A missing class, failed spawn
// or non-positive speed gives 0.
double FCajunMaster::FakeFire(AActor *source, AActor *dest, ticcmd_t *cmd)
{
	PClassActor *cls = PClass::FindActor("CajunTrace");
	if (cls == nullptr)
		return 0;
	AActor *th = AActor::StaticSpawn(cls, source->pos + DVector3(0, 0, TraceHeight), NO_REPLACE);
	if (th == nullptr)
		return 0;
	th->target = source;

	const DVector3 toward = dest->PosRelative(source) - source->pos;
	const double length = toward.Length();
	// At zero length the velocity stays the zero vector instead of dividing by zero.
	th->Vel = length > 0 ? toward * (th->Speed / length) : toward;

	// A trace that does not move forward would never reach the safe
	// distance: it flies no step.
	double distance = 0;
	if (th->Speed > 0)
	{
		do
		{
			distance += th->Speed;
			th->SetOrigin(th->pos + th->Vel, true);
			if (!CleanAhead(th, th->pos.X, th->pos.Y, cmd))
				break;
		} while (distance < SafeRocketDistance);
	}
	th->Destroy();
	return distance;
}

DAngle DBot::FireRox(AActor *foe, ticcmd_t *cmd)
{
	PClassActor *rocket = PClass::FindActor("Rocket");
	if (rocket == nullptr)
		return DAngle(0.);
	AActor *pawn = player->mo;

	// Body2 marks the launch point: five tics of the pawn's horizontal velocity ahead, at half its
	// height.
	bglobal.SetBodyAt(pawn->pos + DVector3(pawn->Vel.X * 5, pawn->Vel.Y * 5, pawn->Height / 2), 2);
	AActor *launch = bglobal.Body2;
	if (launch == nullptr)
		return DAngle(0.);
	const double distance = launch->Distance2D(foe);
	// A zero angle means no shot; Dofire reads it so.
	if (distance < SafeRocketDistance)
		return DAngle(0.);

	// Lead time in tics plus 2: a distance of 399 with rocket speed 20 gives 20 + 2 = 22.
	const double t = LeadTime(distance + 1, rocket) + 2;
	const double aimx = foe->pos.X + foe->Vel.X * t;
	const double aimy = foe->pos.Y + foe->Vel.Y * t;
	// Body1 sits on the floor of the sector at the predicted point.
	const double floor = P_PointInSubsector(aimx, aimy)->sector->floorplane.ZatPoint(aimx, aimy);
	bglobal.SetBodyAt(DVector3(aimx, aimy, floor), 1);
	AActor *aim = bglobal.Body1;

	if (aim != nullptr && P_CheckSight(launch, aim, SIGHT_IGNOREINVISIBLE))
	{
		FCheckPosition tm;
		// The pawn must fit at the launch point and a trace from there must fly the safe distance
		// before the aimed shot is taken.
		if (bglobal.SafeCheckPosition(pawn, launch->pos.X, launch->pos.Y, tm) &&
		    bglobal.FakeFire(launch, aim, cmd) >= SafeRocketDistance)
		{
			return launch->AngleTo(aim);
		}
	}
	// Fallback: a trace from the pawn straight at the foe.
	if (P_CheckSight(launch, foe) && bglobal.FakeFire(pawn, foe, cmd) >= SafeRocketDistance)
		return pawn->AngleTo(foe);
	return DAngle(0.);
}

void DBot::Dofire(ticcmd_t *cmd)
{
	AActor *pawn = player->mo;
	AActor *foe = enemy;
	AWeapon *weapon = player->ReadyWeapon;
	if (foe == nullptr || !(foe->flags & MF_SHOOTABLE) || foe->health <= 0 || weapon == nullptr)
		return;

	// Hurt hard enough, the bot flinches and takes aim anew afterwards.
	if (player->damagecount > skill.isp)
	{
		firstshot = true;
		return;
	}

	if (firstshot && !(weapon->WeaponFlags & WIF_BOT_REACTION_SKIP))
		react = (101 - skill.reaction) / (pr_botdofire() % 3 + 3);
	firstshot = false;
	if (react != 0)
		return;

	const DVector3 there = foe->PosRelative(pawn);
	const DVector2 offset(there.X - pawn->pos.X, there.Y - pawn->pos.Y);
	const DVector2 closing(foe->Vel.X - pawn->Vel.X, foe->Vel.Y - pawn->Vel.Y);
	bool fire = false;

	// Weapon kinds are tested in order melee, BFG, projectile, hitscan, so a weapon with several
	// flags takes the first.
	if (weapon->WeaponFlags & WIF_MELEEWEAPON)
	{
		fire = (offset + closing).Length() <= MeleeRange;
	}
	else if (weapon->WeaponFlags & WIF_BFG)
	{
		// The draw is 0 to 199 and the bot goes on only when it is at most skill.reaction: a
		// reaction of 150 passes 151 times in 200.
		if (pr_botdofire() % 200 > skill.reaction)
			return;
		fire = Check_LOS(foe, DAngle(60.));
	}
	else if (weapon->ProjectileType != nullptr)
	{
		bool allowed = false;
		if (weapon->WeaponFlags & WIF_EXPLOSIVE)
		{
			const DAngle shot = FireRox(foe, cmd);
			if (shot.Degrees != 0)
			{
				angle = shot;
				if (WrappedDifference(shot, pawn->angle) < RocketAngleTolerance)
				{
					rocket = RocketTimer;
					allowed = true;
				}
			}
		}
		// The lead uses twice the foe's velocity over the flight time, and its angle replaces any
		// angle FireRox set; an allowed rocket still fires without line of sight.
		const double t = LeadTime(offset.Length(), weapon->ProjectileType);
		const DVector2 lead(foe->Vel.X * 2 * t, foe->Vel.Y * 2 * t);
		bglobal.SetBodyAt(foe->pos + DVector3(lead.X, lead.Y, 0), 1);
		angle = DAngle::FromRadians(c_atan2(offset.Y + lead.Y, offset.X + lead.X));
		fire = Check_LOS(foe, DAngle(60.)) || allowed;
	}
	else
	{
		angle = pawn->AngleTo(foe);
		// Shadow adds 10 to 34 and darkness 0 to 39 to the penalty.
		int penalty = 0;
		if (foe->flags & MF_SHADOW)
			penalty += pr_botdofire() % 25 + 10;
		if (foe->Sector->lightlevel < DarkAimLight)
			penalty += pr_botdofire() % 40;
		const int a = skill.aiming - penalty - player->damagecount;
		// Aiming 50 with no penalty or damage gives 30 - 3000 / 200 = 15 degrees; aiming 100 gives
		// 0, raised to 1; a of 0 or less gives 29.7.
		double m = a <= 0 ? 29.7 : 30 - a * 60 / 200.;
		if (m <= 0)
			m = 1;
		angle += DAngle(increase ? m : -m);
		if (WrappedDifference(angle, pawn->angle) < WobbleReversal)
			increase = !increase;
		// A narrower cone than the 60 degrees of the BFG and projectile branches.
		fire = Check_LOS(foe, DAngle(30.));
	}

	if (fire)
		cmd->ucmd.buttons |= BT_ATTACK;
}
