// The corpse raising of a raiser's chase: a corpse just ahead of it in its
// walking direction, with room to stand up, comes back to life on its side.

#include <cmath>

#include "actors/info.h"
#include "actors/states.h"
#include "combat/p_enemy.h"
#include "maploader/compatibility.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"
#include "video/r_renderstyle.h"
#include "video/r_translate.h"

namespace
{

constexpr double kRaiseProbeRadius = 32;
constexpr double kRaiseProbeHeightMargin = 64;

// A corpse standing on another 3D floor than the raiser is out of its
// reach, even when the two are close on the map.
bool OnAnother3DFloor(AActor *self, AActor *corpse)
{
	sector_t *vilesec = self->Sector;
	sector_t *corpsec = corpse->Sector;
	sector_t *testsec = nullptr;
	if (P_Has3DFloors(vilesec))
		testsec = vilesec;
	else if (corpsec != vilesec && P_Has3DFloors(corpsec))
		testsec = corpsec;
	if (testsec == nullptr)
		return false;
	double corpsez = 0, vilez = 0;
	const int corpsefloor = P_Find3DFloor(testsec, corpse->pos, false, true, corpsez);
	const int vilefloor = P_Find3DFloor(testsec, self->pos, false, true, vilez);
	if (corpsefloor == vilefloor)
		return false;
	return vilesec == corpsec || std::fabs(corpsez - self->pos.Z) > self->Height;
}

// Whether the corpse, standing up at its full height, would fit where it
// lies; it is left as it was.
bool CorpseHasRoom(AActor *corpse)
{
	corpse->Vel.X = corpse->Vel.Y = 0;
	const uint32_t flags = corpse->flags;
	const double radius = corpse->radius;
	const double height = corpse->Height;
	corpse->flags |= MF_SOLID;
	corpse->Height = GetDefaultByType(corpse->GetClass())->Height;
	const bool fits = P_CheckPosition(corpse, corpse->pos.XY());
	corpse->flags = flags;
	corpse->radius = radius;
	corpse->Height = height;
	return fits;
}

FState *HealStateOf(AActor *self, bool usevilestates)
{
	if (FState *heal = self->FindState(FName("Heal")))
		return heal;
	if (!usevilestates)
		return nullptr;
	PClassActor *stock = dyn_cast<PClassActor>(PClass::FindClass("Dodadoza"));
	if (stock == nullptr || stock->DefaultInstance == nullptr)
		return nullptr;
	return GetDefaultByType(stock)->FindState(FName("Heal"));
}

void TurnToCorpse(AActor *self, AActor *corpse)
{
	AActor *old = self->target;
	self->target = corpse;
	A_FaceTarget(self);
	if (self->flags & MF_FRIENDLY)
	{
		// A friend does not go back to fighting the one it brought back.
		if (self->lastenemy == old || self->lastenemy == corpse)
			self->lastenemy = nullptr;
		if (old == corpse)
			old = nullptr;
	}
	self->target = old;
}

void RaiseCorpse(AActor *self, AActor *corpse, FState *raisestate)
{
	AActor *info = GetDefaultByType(corpse->GetClass());
	if ((corpse->Translation >> 16) == TRANSLATION_Blood)
		corpse->Translation = info->Translation;
	if (ib_compatflags & BCOMPATF_VILEGHOSTS)
	{
		corpse->Height *= 4;
		// A crushed corpse comes back as a ghost.
		if (corpse->Height == 0)
		{
			if (corpse->Alpha > 0.5)
				corpse->Alpha /= 2;
			if (corpse->RenderStyle == LegacyRenderStyles[STYLE_Normal])
				corpse->RenderStyle = LegacyRenderStyles[STYLE_Translucent];
		}
	}
	else
	{
		corpse->Height = info->Height;
		corpse->radius = info->radius;
	}
	corpse->Revive();
	corpse->CopyFriendliness(self, false, true);
	corpse->SetState(raisestate);
}

} // namespace

bool P_FindCorpseToRaise(AActor *self, bool usevilestates)
{
	if (self->movedir >= DI_NODIR)
		return false;
	const double speed = std::fabs(self->Speed);
	const double probex = self->pos.X + speed * xspeed[self->movedir];
	const double probey = self->pos.Y + speed * yspeed[self->movedir];

	FPortalGroupArray check;
	FMultiBlockThingsIterator it(check, probex, probey, self->pos.Z - kRaiseProbeHeightMargin,
	    self->Height + 2 * kRaiseProbeHeightMargin, kRaiseProbeRadius, false, self->Sector);
	FMultiBlockThingsIterator::CheckResult cres;
	while (it.Next(&cres))
	{
		AActor *corpse = cres.thing;
		FState *raisestate = corpse->GetRaiseState();
		if (raisestate == nullptr)
			continue;
		const double maxdist = GetDefaultByType(corpse->GetClass())->radius + self->radius;
		if (std::fabs(corpse->pos.X - cres.Position.X) > maxdist || std::fabs(corpse->pos.Y - cres.Position.Y) > maxdist)
			continue;
		if (corpse->Sector->PortalGroup != self->Sector->PortalGroup)
		{
			if (!P_CheckSight(self, corpse))
				continue;
		}
		else if (OnAnother3DFloor(self, corpse))
			continue;
		if (!CorpseHasRoom(corpse))
			continue;

		TurnToCorpse(self, corpse);
		if (FState *heal = HealStateOf(self, usevilestates))
			self->SetState(heal);
		S_Sound(corpse, CHAN_BODY, FSoundID("vile/raise"), 1, ATTN_IDLE);
		RaiseCorpse(self, corpse, raisestate);
		return true;
	}
	return false;
}
