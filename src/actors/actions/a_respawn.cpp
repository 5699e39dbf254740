// Bringing an actor back at its spawn spot with its class's defaults.

#include "actors/actions/actionargs.h"
#include "gameflow/g_level.h"
#include "mapspecials/p_teleport.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"

namespace
{

enum
{
	RSF_FOG = 0x1,
	RSF_KEEPTARGET = 0x2,
	RSF_TELEFRAG = 0x4,
};

// Bits the respawned actor keeps from before: which side it fights on,
// and in flags3 and flags4 what the map or a script gave it.
constexpr uint32_t KeptFlags3 = 0x80 | 0x80000000u;
constexpr uint32_t KeptFlags4 = 0x1;

uint32_t Keep(uint32_t fresh, uint32_t old, uint32_t kept)
{
	return (fresh & ~kept) | (old & kept);
}

// Whether the spawn spot takes the actor: claimed by telefragging, or
// tested against other actors only.
bool ClaimSpot(AActor *self, int flags)
{
	if (flags & RSF_TELEFRAG)
		return P_TeleportMove(self, self->pos, true, false);
	return P_CheckPosition(self, self->pos.XY(), true);
}

} // namespace

// A_Respawn(int flags)
int AActor_A_Respawn(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int flags = args.Int(0);
	const auto *defs = reinterpret_cast<const AActor *>(self->GetClass()->DefaultInstance);
	const DVector3 oldpos = self->pos;

	self->flags |= MF_SOLID;
	self->Height = defs->Height;
	self->radius = defs->radius;
	self->RestoreSpecialPosition();
	if (!ClaimSpot(self, flags))
	{
		self->flags &= ~MF_SOLID;
		return 0;
	}

	self->health = defs->health;
	if (flags & RSF_KEEPTARGET)
	{
		// Reading a destroyed link clears it.
		if (self->target.Get() == self)
			self->target = nullptr;
		if (self->lastenemy.Get() == self)
			self->lastenemy = nullptr;
	}
	else
	{
		self->target = nullptr;
		self->lastenemy = nullptr;
		self->LastHeard = nullptr;
	}

	self->flags = Keep(defs->flags, self->flags, MF_FRIENDLY);
	self->flags2 = defs->flags2;
	self->flags3 = Keep(defs->flags3, self->flags3, KeptFlags3);
	self->flags4 = Keep(defs->flags4, self->flags4, KeptFlags4);
	self->flags5 = defs->flags5;
	self->flags6 = defs->flags6;
	self->flags7 = defs->flags7;
	self->flags8 = defs->flags8;
	if (!self->SetState(self->SpawnState))
		return 0; // a class without a spawn state leaves nothing to respawn
	self->renderflags &= ~RF_INVISIBLE;

	if (flags & RSF_FOG)
	{
		P_SpawnTeleportFog(self, oldpos, true, true);
		P_SpawnTeleportFog(self, self->pos, false, true);
	}
	if ((self->flags & MF_COUNTKILL) && !(self->flags & MF_FRIENDLY))
		level.total_monsters++;
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_Respawn);
