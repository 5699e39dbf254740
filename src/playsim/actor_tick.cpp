// The actor's tick: everything that happens to one actor in one tic, in a
// fixed order. Demos and network games replay only while every machine
// makes the same random draws and movement calls in the same order, so the
// order of the steps below is part of the game's behaviour.

#include <cmath>

#include "actors/info.h"
#include "combat/p_effects.h"
#include "combat/p_interaction.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/cmath.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/portal.h"
#include "network/b_bot.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/actor_virtual.h"
#include "playsim/p_explodemissile.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_playerlanded.h"
#include "playsim/p_secnodes.h"
#include "playsim/p_spawnmapthing.h"
#include "playsim/p_thingspecial.h"
#include "playsim/p_xymovement.h"
#include "playsim/p_zmovement.h"

// True only for an actor with a player whose cheats include CHEAT_PREDICTING. Tick stops before
// poison and the state countdown while this holds, and CheckBumpSpecial does not let such a player
// fire a bump special.
bool Predicting(const AActor *actor)
{
	return actor->player != nullptr && (actor->player->cheats & CHEAT_PREDICTING);
}

// True when the actor is its player's current body (player->mo); an actor that still points at a
// player but is no longer its mo gives false.
bool OwnBody(const AActor *mo)
{
	return mo->player != nullptr && mo->player->mo == mo;
}

namespace
{

// Two thirds of the steep limit: such a slope holds when a flat floor is in
// reach.
constexpr double ALMOSTSTEEP = 0.4714152018229167;
// Factor applied to Vel.Z each tic while MF4_VFRICTION is set. A vertical speed of 1 needs 15
// multiplications to fall under 0.25, and is zeroed on the tic after that.
constexpr double VFRICTION_FACTOR = 0.90625;
// Alpha step per tic of the visibility pulse; a full sweep between 0.25 and 1 (0.75) takes 24
// tics.
constexpr double VISIBILITY_PULSE = 1 / 32.;
// Per-tic alpha steps of stealth fading: from 0 to 1 takes about 17.5 tics, and from 1 down takes
// 1.5/35 per tic.
constexpr double STEALTH_FADE_IN = 2. / 35;
constexpr double STEALTH_FADE_OUT = 1.5 / 35;
// Height tolerance in CarryVector: an actor no more than this above the floor counts as standing
// on it.
constexpr double CARRY_ON_FLOOR = 1 / 65536.;
// Tics per second; after a bump special fires, it cannot fire again for this many tics.
constexpr int TICRATE = 35;

// Activation bits of things with bump specials.
constexpr int THINGSPEC_MonsterTrigger = 8;
// Compared with onmo->activationtype, together with MF_MISSILE on the bumper, in CheckBumpSpecial.
constexpr int THINGSPEC_MissileTrigger = 16;

// The render style bit that forces full opacity.
constexpr uint32_t STYLEF_Alpha1 = 0x02;

// Slot of the script DoEffect declaration; RunInventoryEffects runs each item's script override
// found through it.
FVirtualSlot DoEffectSlot = {"DoEffect"};

// Tick checks this after every step that can remove the actor (movement, poison damage), so
// nothing runs on a destroyed actor.
bool Destroyed(const AActor *actor)
{
	return (actor->ObjFlags & ObjDestroyed) != 0;
}

// Freeze test for MF5_NOINTERACTION actors. Unlike TimeFrozen, it makes no exception for players
// or time freezers.
bool Frozen()
{
	return bglobal.Freeze || (level.flags2 & LEVEL2_FROZEN);
}

// Walks the inventory chain and stops at the first item whose Owner is not self. Only items whose
// class has a script override of DoEffect do anything here.
void RunInventoryEffects(AActor *self)
{
	for (AInventory *item = self->Inv; item != nullptr && item->Owner == self; item = item->Inv)
	{
		if (VMFunction *func = FindScriptOverride(item, RUNTIME_CLASS(AInventory), DoEffectSlot))
			CallOverride(func, item);
	}
}

// Whether time stands still for the actor this tic.
bool TimeFrozen(AActor *self)
{
	// Exempt actors return before the boss cube counter below, so they never get the extra count.
	if (self->flags5 & MF5_NOTIMEFREEZE)
		return false;
	// Boss cubes keep counting while frozen, so that their flight stays in
	// step with the spawner.
	if (self->flags6 & MF6_BOSSCUBE)
		self->special2++;
	// The bot freeze stops everything except players without a Bot, so bots freeze too.
	if (bglobal.Freeze && !(self->player != nullptr && self->player->Bot == nullptr))
		return true;
	// The level freeze spares only players whose timefreezer is nonzero.
	if ((level.flags2 & LEVEL2_FROZEN) && !(self->player != nullptr && self->player->timefreezer != 0))
		return true;
	return false;
}

// Null when the class is missing or is not an actor class, in which case no trail spawns and no
// error is raised.
PClassActor *TrailClass(const char *name)
{
	PClass *cls = PClass::FindClass(name);
	if (cls == nullptr || !cls->InheritsFrom(RUNTIME_CLASS(AActor)))
		return nullptr;
	return static_cast<PClassActor *>(cls);
}

// Both trail kinds share smokecounter: a rocket trail spawns on every 4th call and a grenade trail
// on every 8th.
void SpawnSmokeTrails(AActor *self)
{
	AActor *trail = nullptr;
	if (self->effects & FX_ROCKETTRAIL)
	{
		// The counter runs 1, 2, 3 (return), and at 4 it resets and spawns.
		if (++self->smokecounter != 4)
			return;
		self->smokecounter = 0;
		// The smoke goes where the actor was one tic's movement ago: each velocity component is
		// subtracted from the position.
		const DVector2 at = P_GetOffsetPosition(self->pos.X, self->pos.Y, -self->Vel.X, -self->Vel.Y);
		if (PClassActor *cls = TrailClass("RocketSmokeTrail"))
			trail = AActor::StaticSpawn(cls, DVector3(at.X, at.Y, self->pos.Z - self->Vel.Z), ALLOW_REPLACE);
	}
	else if (self->effects & FX_GRENADETRAIL)
	{
		if (++self->smokecounter != 8)
			return;
		self->smokecounter = 0;
		const DAngle moveangle = DAngle::FromRadians(c_atan2(self->Vel.Y, self->Vel.X));
		// Both random draws happen even when the trail class is missing, so the random sequence
		// does not depend on it.
		const int r1 = pr_rockettrail();
		const int r2 = pr_rockettrail();
		// Two radii behind along the direction of movement, plus r/64 of jitter per axis. The
		// height is two thirds of the actor's height, lowered by Height*Vel.Z/8, so a rising
		// grenade puffs lower.
		const DVector3 offset(-moveangle.Cos() * self->radius * 2 + r1 / 64.,
		    -moveangle.Sin() * self->radius * 2 + r2 / 64.,
		    self->Height * 2 / 3 - self->Height * self->Vel.Z / 8);
		if (PClassActor *cls = TrailClass("GrenadeSmokeTrail"))
			trail = AActor::StaticSpawn(cls, self->pos + offset, ALLOW_REPLACE);
	}
	if (trail == nullptr)
		return;
	// Shortens the puff's first state by 0 to 3 tics, but never below 1 tic.
	trail->tics -= pr_rockettrail() & 3;
	if (trail->tics < 1)
		trail->tics = 1;
	// The trail is spawned and makes its random draw whatever the setting; only its visibility
	// depends on bit 2.
	if (!(cl_rockettrails & 2))
		trail->renderflags |= RF_INVISIBLE;
}

// The pulse bounces alpha between 0.25 and 1. Stealth moves alpha toward 1 or StealthAlpha,
// depending on the sign of visdir, and sets visdir to 0 once the end is reached, so fading then
// stops until visdir is changed again.
void PulseAlpha(AActor *self)
{
	if (self->effects & FX_VISIBILITYPULSE)
	{
		// visdir 0 counts as falling for the pulse.
		if (self->visdir > 0)
		{
			self->Alpha += VISIBILITY_PULSE;
			if (self->Alpha >= 1.)
			{
				self->Alpha = 1.;
				self->visdir = -1;
			}
		}
		else
		{
			self->Alpha -= VISIBILITY_PULSE;
			if (self->Alpha <= 0.25)
			{
				self->Alpha = 0.25;
				self->visdir = 1;
			}
		}
	}
	else if (self->flags & MF_STEALTH)
	{
		// Clears the forced-opacity bit so that the faded Alpha is actually drawn.
		self->RenderStyle.Flags &= ~STYLEF_Alpha1;
		if (self->visdir > 0)
		{
			self->Alpha += STEALTH_FADE_IN;
			if (self->Alpha > 1.)
			{
				self->Alpha = 1.;
				self->visdir = 0;
			}
		}
		else if (self->visdir < 0)
		{
			self->Alpha -= STEALTH_FADE_OUT;
			if (self->Alpha < self->StealthAlpha)
			{
				self->Alpha = self->StealthAlpha;
				self->visdir = 0;
			}
		}
	}
}

// The currents of the sector specials that push players.
DVector2 SpecialCurrent(const sector_t *sec)
{
	static const int8_t steps[24][2] = {
	    {0, 1}, {0, 2}, {0, 4}, {-1, 0}, {-2, 0}, {-4, 0}, {0, -1}, {0, -2},
	    {0, -4}, {1, 0}, {2, 0}, {4, 0}, {1, 1}, {2, 2}, {4, 4}, {-1, 1},
	    {-2, 2}, {-4, 4}, {-1, -1}, {-2, -2}, {-4, -4}, {1, -1}, {2, -2}, {4, -4},
	};
	// The older speeds, indexed by step + 4.
	static const int oldspeeds[9] = {-25, 0, -10, -5, 0, 5, 10, 0, 25};
	static const int directions[4] = {6, 9, 1, 4};
	static const int speeds[5] = {5, 10, 25, 30, 35};

	// Read once per call, so every branch below sees the same setting.
	const bool sorle = (i_compatflags & COMPATF_SORLESCROLL) != 0;
	const int special = sec->special;
	DVector2 current(0., 0.);
	if (special >= 201 && special <= 224)
	{
		// For example, special 203 takes steps[2] = {0,4}: normally X -= 0 and Y += 4*0.5 = 2;
		// with the flag, Y += oldspeeds[8]/3 = 25/3.
		const int8_t *step = steps[special - 201];
		if (sorle)
		{
			current.X -= oldspeeds[step[0] + 4] / 3.;
			current.Y += oldspeeds[step[1] + 4] / 3.;
		}
		else
		{
			current.X -= step[0] * 0.5;
			current.Y += step[1] * 0.5;
		}
	}
	else if (special >= 225 && special <= 244)
	{
		// For example, special 230: k = 5, dir = directions[1] = 9, speed = speeds[0]/3 = 5/3; 9&3
		// = 1 gives X factor 0, and 9>>2&3 = 2 gives Y factor +1, so the result is (0, 5/3).
		const int k = special - 225;
		const int dir = directions[k / 5];
		double speed = speeds[k % 5] / 3.;
		// The first five instead get 2^(k+15)/65536 = 2^(k-1): 0.5 for k = 0, up to 8 for k = 4.
		if (k < 5 && !sorle)
			speed = double(1 << (k + 15)) / 65536;
		current.X += ((dir & 3) - 1) * speed;
		current.Y += ((dir >> 2 & 3) - 1) * speed;
	}
	else if (special == 84)
	{
		current.X += sorle ? 28 / 3. : 4;
	}
	else if (special == 118)
	{
		// For example, tag 123 gives 23: speed (23%10)/1.5 = 2 and angle (23/10)*45 = 90 degrees,
		// so the current is (0, 2).
		const int tag = tagManager.GetFirstSectorTag(sec) - 100;
		const double speed = (tag % 10) / 1.5;
		const DAngle direction(double((tag / 10) * 45));
		current.X += direction.Cos() * speed;
		current.Y += direction.Sin() * speed;
	}
	return current;
}

// The carry of scrolling floors and currents this tic.
DVector2 CarryVector(AActor *self)
{
	DVector2 carry(0., 0.);
	// Runs for every player, but for any other actor only when it is marked carry-pending and the
	// level has sector scrolls.
	if (!(((self->flags8 & MF8_CARRYPENDING) && level.sectorScrolls.Size() != 0) || self->player != nullptr))
		return carry;
	if (self->flags & (MF_NOCLIP | MF_NOSECTOR))
		return carry;
	self->flags8 &= ~MF8_CARRYPENDING;

	int countx = 0, county = 0;
	for (msecnode_t *node = self->touchingSectors; node != nullptr; node = node->thingnext)
	{
		sector_t *sec = node->owner;
		DVector2 scroll;
		// The unsigned cast also sends a negative sectornum out of range. Sectors outside the
		// scroll array still count for players, whose currents may apply; other actors skip them.
		if (unsigned(sec->sectornum) < level.sectorScrolls.Size())
			scroll = level.sectorScrolls[unsigned(sec->sectornum)];
		else if (self->player != nullptr)
			scroll = DVector2(0., 0.);
		else
			continue;
		if (self->player != nullptr)
			scroll += SpecialCurrent(sec);
		if (scroll.X == 0 && scroll.Y == 0)
			continue;

		sector_t *heightsec = sec->GetHeightSec();
		// Non-gravity actors are carried only in sectors with a height sector.
		if ((self->flags & MF_NOGRAVITY) && heightsec == nullptr)
			continue;
		const DVector3 pos = self->PosRelative(sec);
		const double floorheight = sec->floorplane.ZatPoint(pos.X, pos.Y);
		if (self->pos.Z > floorheight + CARRY_ON_FLOOR)
		{
			// Floating above the floor: carried only when under the
			// transferred water.
			if (heightsec == nullptr)
				continue;
			const double waterheight = heightsec->floorplane.ZatPoint(pos.X, pos.Y);
			// An actor above the floor is left alone only when the transferred water surface lies
			// above the floor and the actor is at or above that surface.
			if (waterheight > floorheight && self->pos.Z >= waterheight)
				continue;
		}
		carry += scroll;
		// For example, two sectors scrolling X by 2 and 4 give carry.X = 6 and countx = 2, and the
		// averaging below turns that into 3.
		if (scroll.X != 0)
			countx++;
		if (scroll.Y != 0)
			county++;
	}
	// Several carrying sectors average instead of adding up, except for
	// monsters where the older behaviour is asked for.
	if (self->player != nullptr || !(i_compatflags & COMPATF_BOOMSCROLL))
	{
		if (countx > 1)
			carry.X /= countx;
		if (county > 1)
			carry.Y /= county;
	}
	return carry;
}

// Each tic, pushes a solid, gravity-bound actor that stands on a floor steeper than STEEPSLOPE by
// the horizontal part of the floor's normal.
void SlideDownSteepSlope(AActor *self)
{
	if (!(self->flags & MF_SOLID) || (self->flags & (MF_NOCLIP | MF_NOGRAVITY | MF_NOBLOCKMAP)))
		return;
	// Only for an actor that is not rising and sits exactly at floorz.
	if (self->Vel.Z > 0 || self->pos.Z != self->floorz)
		return;
	const secplane_t plane = P_FindFloorPlane(self->floorsector, DVector3(self->pos.X, self->pos.Y, self->floorz));
	if (!(plane.normal.Z < STEEPSLOPE))
		return;
	const DVector3 onfloor = self->PosRelative(self->floorsector);
	// If the steep plane is higher than floorz at the actor's spot, it is not the floor the actor
	// stands on.
	if (plane.ZatPoint(onfloor.X, onfloor.Y) > self->floorz)
		return;
	// On a plane only moderately steep (normal.Z above ALMOSTSTEEP), the actor holds when, for
	// some touching sector with a non-steep floor, the steep plane there lies within MaxStepHeight
	// below the actor.
	if (plane.normal.Z > ALMOSTSTEEP)
	{
		for (msecnode_t *node = self->touchingSectors; node != nullptr; node = node->thingnext)
		{
			sector_t *sec = node->owner;
			if (sec->floorplane.normal.Z < STEEPSLOPE)
				continue;
			const DVector3 pos = self->PosRelative(sec);
			if (plane.ZatPoint(pos.X, pos.Y) >= self->pos.Z - self->MaxStepHeight)
				return;
		}
	}
	// Vel is increased, not replaced, so the push builds up over tics while the actor stays on the
	// slope.
	self->Vel.X += plane.normal.X;
	self->Vel.Y += plane.normal.Y;
}

// A player fires onmo's bump special unless predicting. A monster or missile fires it only when
// onmo's activation bits allow. For example, a special that fires at maptime 100 sets lastbump to
// 135 and can fire again at 136.
void CheckBumpSpecial(AActor *self, AActor *onmo)
{
	if (!(onmo->flags6 & MF6_BUMPSPECIAL) || level.maptime <= onmo->lastbump)
		return;
	if ((self->player != nullptr && !Predicting(self)) ||
	    ((onmo->activationtype & THINGSPEC_MonsterTrigger) && (self->flags3 & MF3_ISMONSTER)) ||
	    ((onmo->activationtype & THINGSPEC_MissileTrigger) && (self->flags & MF_MISSILE)))
	{
		if (P_ActivateThingSpecial(onmo, self, false))
			onmo->lastbump = level.maptime + TICRATE;
	}
}

// Standing on, or landing on, the actor onmo.
void StandOnActor(AActor *self, AActor *onmo)
{
	player_t *player = self->player;
	// Counts as a landing only when falling faster than one tic of gravity (level gravity times
	// sector gravity times 0.01).
	if (player != nullptr && self->Vel.Z < -(level.gravity * self->Sector->gravity * 0.01) &&
	    !(self->flags & MF_NOGRAVITY))
		P_PlayerLanded(self, onmo);
	const double top = onmo->pos.Z + onmo->Height;
	// Steps up onto onmo's top when it is within MaxStepHeight. The player's own view drops by the
	// step and then rises back: for example, a step of 16 with a view height of 41 gives
	// viewheight 25 and deltaview (41 + 0 - 25)/8 = 2.
	if (top - self->pos.Z <= self->MaxStepHeight)
	{
		if (player != nullptr && player->mo == self)
		{
			player->viewheight -= top - self->pos.Z;
			const double deltaview = (player->mo->ViewHeight + player->crouchviewdelta - player->viewheight) / 8;
			if (deltaview > player->deltaviewheight)
				player->deltaviewheight = deltaview;
		}
		self->pos.Z = top;
	}
	// Runs after the step-up, whether or not it happened.
	CheckBumpSpecial(self, onmo);
	// An actor allowed to bounce off actors, while it moves vertically, bounces instead of
	// resting. A missile that fails to bounce explodes against onmo.
	if (self->Vel.Z != 0 && (self->bounceflags & BOUNCE_ALLOWBOUNCEONACTORS))
	{
		if (!P_BounceActor(self, onmo, true) && (self->flags & MF_MISSILE))
			P_ExplodeMissile(self, nullptr, onmo);
	}
	else
	{
		self->flags2 |= MF2_ONMOBJ;
		self->Vel.Z = 0;
		self->Crash();
	}
}

// An actor at rest on its floor, with nothing blocking it, only gets Crash.
void MoveVertically(AActor *self, double oldfloorz)
{
	if (self->Vel.Z == 0 && self->BlockingMobj == nullptr && self->pos.Z == self->floorz)
	{
		self->Crash();
		return;
	}
	// Actors that can't pass over others, and every actor under COMPATF_NOPASSOVER, use plain z
	// movement without the onmobj check.
	if ((!(self->flags2 & MF2_CANPASS) && !(self->flags & MF_SPECIAL)) || (i_compatflags & COMPATF_NOPASSOVER))
	{
		P_ZMovement(self, oldfloorz);
		return;
	}
	AActor *onmo = P_CheckOnmobj(self);
	if (onmo == nullptr)
	{
		P_ZMovement(self, oldfloorz);
		self->flags2 &= ~MF2_ONMOBJ;
		return;
	}
	StandOnActor(self, onmo);
}

// Damage falls on tics where level.time is a multiple of the period (35 when unset), so the timing
// follows the level clock rather than when the poison started. When the duration runs out, the
// damage is cleared too.
void TakePoison(AActor *self)
{
	if (self->PoisonDurationReceived == 0)
		return;
	const int period = self->PoisonPeriodReceived != 0 ? self->PoisonPeriodReceived : 35;
	if (level.time % period != 0)
		return;
	const FName type = self->PoisonDamageTypeReceived != NAME_None ? self->PoisonDamageTypeReceived : FName(NAME_Poison);
	P_DamageMobj(self, nullptr, self->Poisoner, self->PoisonDamageReceived, type, 0);
	if (--self->PoisonDurationReceived == 0)
		self->PoisonDamageReceived = 0;
}

// MF5_ALWAYSRESPAWN skips the skill and limit checks. After that, movecount must reach the skill's
// respawn time, and tries happen only on tics where level.time is a multiple of 32, with a random
// draw of 4 or less. The draw is made only on those tics.
void NightmareRespawn(AActor *self)
{
	const int respawntime = G_SkillProperty(SKILLP_Respawn);
	if (!(self->flags5 & MF5_ALWAYSRESPAWN))
	{
		if (respawntime == 0 || !(self->flags3 & MF3_ISMONSTER) || (self->flags2 & MF2_DORMANT) ||
		    (self->flags5 & MF5_NEVERRESPAWN))
			return;
		const int limit = G_SkillProperty(SKILLP_RespawnLimit);
		if (limit > 0 && self->skillrespawncount >= limit)
			return;
	}
	self->movecount = int16_t(self->movecount + 1);
	if (self->movecount < respawntime || (level.time & 31) != 0)
		return;
	if (pr_nightmarerespawn() > 4)
		return;
	P_NightmareRespawn(self);
}

// The state countdown, with nightmare respawning of monsters at rest.
void CountDown(AActor *self)
{
	// An actor without a state is destroyed here instead of counting down.
	if (self->curstate == nullptr)
	{
		self->Destroy();
		return;
	}
	if (!self->CheckNoDelay())
		return;
	self->UpdateRenderSectorList();
	// tics -1 means the state never ends, so it goes straight to the respawn check.
	if (self->tics != -1)
	{
		// Changing state when the count reaches 0 may fail, and then nothing more runs for the
		// actor.
		if (--self->tics <= 0 && !self->SetState(self->curstate->NextState))
			return;
		// The respawn check runs only in a state that never ends or one flagged bCanRaise; other
		// finite states return here.
		if (self->tics != -1 && !(self->curstate->FlagBits & FState::bCanRaise))
			return;
	}
	NightmareRespawn(self);
}

// Moves by velocity with no collision, gravity or friction. A motionless actor that is already
// NOBLOCKMAP is not relinked at all.
void MoveWithoutInteraction(AActor *self)
{
	if (self->Vel.X == 0 && self->Vel.Y == 0 && self->Vel.Z == 0 && (self->flags & MF_NOBLOCKMAP))
		return;
	FLinkContext ctx;
	self->UnlinkFromWorld(&ctx);
	// Set before relinking, so the actor stays out of the blockmap from now on.
	self->flags |= MF_NOBLOCKMAP;
	const DVector2 at = P_GetOffsetPosition(self->pos.X, self->pos.Y, self->Vel.X, self->Vel.Y);
	self->pos = DVector3(at.X, at.Y, self->pos.Z + self->Vel.Z);
	self->CheckPortalTransition(false);
	self->LinkToWorld(&ctx);
}

} // namespace

void AActor::Tick()
{
	// An actor without a state is reported to the console and destroyed.
	if (curstate == nullptr)
	{
		Printf("Actor of type %s at (%f,%f) left without a state\n", GetClass()->TypeIdent.GetChars(), pos.X, pos.Y);
		Destroy();
		return;
	}

	// Saved before any step can move the actor, so they hold where it was at the end of the
	// previous tic.
	Prev = pos;
	PrevAngles = DRotator{pitch, angle, roll};
	PrevPortalGroup = Sector != nullptr ? Sector->PortalGroup : 0;

	// Such actors skip inventory effects, trails, carrying, collision and poison: only the freeze
	// check, plain movement and the state countdown run.
	if (flags5 & MF5_NOINTERACTION)
	{
		if (!(flags5 & MF5_NOTIMEFREEZE) && Frozen())
		{
			// Boss cubes keep counting while frozen, as they do in TimeFrozen.
			if (flags6 & MF6_BOSSCUBE)
				special2++;
			return;
		}
		MoveWithoutInteraction(this);
		// CarryVector never runs for these actors, so the pending mark is dropped here.
		flags8 &= ~MF8_CARRYPENDING;
		CountDown(this);
		return;
	}

	// Inventory effects run before the unmorphed and freeze checks, so they still run while time
	// is frozen.
	RunInventoryEffects(this);
	if (flags & MF_UNMORPHED)
		return;
	if (TimeFrozen(this))
		return;

	SpawnSmokeTrails(this);

	// Vertical friction applies only to living actors; once the speed is small, the actor stops
	// and the flag is cleared.
	if ((flags4 & MF4_VFRICTION) && health > 0)
	{
		if (std::fabs(Vel.Z) < 0.25)
		{
			flags4 &= ~MF4_VFRICTION;
			Vel.Z = 0;
		}
		else
		{
			Vel.Z *= VFRICTION_FACTOR;
		}
	}

	PulseAlpha(this);

	// Bot code looks at pickups, missiles and monsters only while bots exist and no demo is
	// playing.
	if (bglobal.BotCount > 0 && !demoplayback &&
	    ((flags & (MF_SPECIAL | MF_MISSILE)) || (flags3 & MF3_ISMONSTER)))
		bglobal.BotTick(this);

	// Worked out before the slope push and the horizontal move, then handed to P_XYMovement.
	const DVector2 carry = CarryVector(this);
	SlideDownSteepSlope(this);

	// A damaging missile at rest gets a speed of 1/65536 along its angle, so its horizontal speed
	// is never exactly zero.
	if ((flags & MF_MISSILE) && Vel.X == 0 && Vel.Y == 0 && (Damage != 0 || DamageFunction != nullptr))
		VelFromAngle(1 / 65536.);

	// Cleared so that MoveVertically's rest test sees only what this tic's horizontal move sets.
	BlockingMobj = nullptr;
	// The floor height returned is the one before the move, and z movement needs it.
	const double oldfloorz = P_XYMovement(this, carry);
	if (Destroyed(this))
		return;

	// Stopping horizontally ends the blasted state, and a touchy actor that is not sentient
	// becomes armed.
	if (Vel.X == 0 && Vel.Y == 0)
	{
		flags2 &= ~MF2_BLASTED;
		if ((flags6 & MF6_TOUCHY) && !IsSentient())
			flags6 |= MF6_ARMED;
	}

	MoveVertically(this, oldfloorz);
	if (Destroyed(this))
		return;

	CheckPortalTransition(true);
	UpdateWaterLevel(true);
	// A predicting player stops here: no poison and no state countdown.
	if (Predicting(this))
		return;

	// Poison runs before the countdown and can destroy the actor, hence the check before
	// CountDown.
	TakePoison(this);
	if (Destroyed(this))
		return;
	CountDown(this);
}
