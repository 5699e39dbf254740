// What movement asks about the 3D floors of the sectors an actor touches:
// how they narrow a line opening, which floor plane is under a point, the
// next solid floor above or below, landing on or bumping into a floor whose
// control sector has actions, and a player standing on a special floor.

#include <cmath>

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_spec.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_lineopening.h"

namespace
{

// Sector action activations of a floor hit and a ceiling hit.
constexpr int SECSPAC_HitFloor = 4;
constexpr int SECSPAC_HitCeiling = 8;

bool IsSolid3DFloor(const F3DFloor *rover)
{
	return (rover->flags & (F3D_EXISTS | F3D_SOLID)) == (F3D_EXISTS | F3D_SOLID);
}

// The terrain of the model's plane that the floor's top surface is.
int TopTerrain(const F3DFloor *rover)
{
	return rover->model->GetTerrain(rover->top.isCeiling ? sector_t::ceiling : sector_t::floor);
}

// A plane facing down stands as a floor plane once turned over whole.
secplane_t AsFloorPlane(const secplane_t &plane)
{
	secplane_t result = plane;
	if (result.normal.Z < 0)
	{
		result.normal = -result.normal;
		result.D = -result.D;
		result.negiC = -result.negiC;
	}
	return result;
}

// The first solid floor of the actor's sector whose top (bottom) is at z
// runs its control sector's actions.
bool Check3DHit(AActor *mo, double z, bool ceiling)
{
	if (mo->player != nullptr && (mo->player->cheats & CHEAT_PREDICTING))
		return false;
	if (mo->Sector == nullptr || mo->Sector->e == nullptr)
		return false;
	for (F3DFloor *rover : mo->Sector->e->XFloor.ffloors)
	{
		if (!IsSolid3DFloor(rover))
			continue;
		TGCPtr<AActor> &actions = rover->model->SecActTarget;
		if (actions == nullptr)
		{
			// A destroyed chain is forgotten.
			if (actions.ForceGet() != nullptr)
				actions = nullptr;
			continue;
		}
		const secplane_t *plane = ceiling ? rover->bottom.plane : rover->top.plane;
		if (std::fabs(z - plane->ZatPoint(mo->pos.X, mo->pos.Y)) < 1. / 65536)
		{
			rover->model->TriggerSectorActions(mo, ceiling ? SECSPAC_HitCeiling : SECSPAC_HitFloor);
			return true;
		}
	}
	return false;
}

} // namespace

void P_LineOpening_XFloors(FLineOpening &open, AActor *thing, const line_t *linedef, double x, double y,
    bool restrict)
{
	sector_t *sides[2] = {linedef->frontsector, linedef->backsector};
	// A one-sided line has no opening to narrow.
	if (thing == nullptr || sides[0] == nullptr || sides[1] == nullptr)
		return;
	if (!P_Has3DFloors(sides[0]) && !P_Has3DFloors(sides[1]))
		return;

	double lowestCeiling = open.top;
	double highestFloor = open.bottom;
	double lowestFloor[2] = {sides[0]->floorplane.ZatPoint(x, y), sides[1]->floorplane.ZatPoint(x, y)};
	const secplane_t *highestPlane[2] = {&open.frontfloorplane, &open.backfloorplane};
	bool planeFound[2] = {false, false};
	FTextureID ceilingPic, floorPic;
	int floorTerrain = -1;
	sector_t *topSector = nullptr, *bottomSector = nullptr;
	const double feet = thing->pos.Z;
	const double head = thing->pos.Z + thing->Height;

	for (int j = 0; j < 2; j++)
	{
		if (!P_Has3DFloors(sides[j]))
			continue;
		for (F3DFloor *rover : sides[j]->e->XFloor.ffloors)
		{
			if (!IsSolid3DFloor(rover))
				continue;
			const double bot = rover->bottom.plane->ZatPoint(x, y);
			const double top = rover->top.plane->ZatPoint(x, y);
			const double mid = (bot + top) / 2;
			const double toFeet = std::fabs(feet - mid);
			const double toHead = std::fabs(head - mid);
			// Nearer the head: the actor passes under it.
			if (bot < lowestCeiling && toFeet > toHead)
			{
				lowestCeiling = bot;
				ceilingPic = *rover->bottom.texture;
				topSector = sides[j];
			}
			// Nearer the feet (or as near): the actor stands on it.
			if (toFeet <= toHead && (!restrict || feet >= top))
			{
				if (top > highestFloor)
				{
					highestFloor = top;
					floorPic = *rover->top.texture;
					floorTerrain = TopTerrain(rover);
					bottomSector = sides[j];
				}
				if (top > highestPlane[j]->ZatPoint(x, y))
				{
					highestPlane[j] = rover->top.plane;
					planeFound[j] = true;
				}
			}
			if (top > lowestFloor[j] && top <= feet + thing->MaxStepHeight)
				lowestFloor[j] = top;
		}
	}

	if (highestFloor > open.bottom)
	{
		open.bottom = highestFloor;
		open.floorpic = floorPic;
		open.floorterrain = floorTerrain;
		open.bottomsector = bottomSector;
	}
	if (planeFound[0])
		open.frontfloorplane = AsFloorPlane(*highestPlane[0]);
	if (planeFound[1])
		open.backfloorplane = AsFloorPlane(*highestPlane[1]);
	if (lowestCeiling < open.top)
	{
		open.top = lowestCeiling;
		open.ceilingpic = ceilingPic;
		open.topsector = topSector;
	}
	open.lowestfloor = std::min(lowestFloor[0], lowestFloor[1]);
}

secplane_t P_FindFloorPlane(sector_t *sector, const DVector3 &pos)
{
	secplane_t result = sector->floorplane;
	if (sector->e == nullptr)
		return result;
	for (F3DFloor *rover : sector->e->XFloor.ffloors)
	{
		if (IsSolid3DFloor(rover) && rover->top.plane->ZatPoint(pos.X, pos.Y) == pos.Z)
			return AsFloorPlane(*rover->top.plane);
	}
	return result;
}

int P_Find3DFloor(sector_t *sector, const DVector3 &pos, bool above, bool floor, double &cmpz)
{
	if (sector == nullptr)
		sector = P_PointInSubsector(pos.X, pos.Y)->sector;
	cmpz = sector->ceilingplane.ZatPoint(pos.X, pos.Y);
	if (pos.Z >= cmpz)
		return -1;
	cmpz = sector->floorplane.ZatPoint(pos.X, pos.Y);
	if (pos.Z <= cmpz)
		return -1;
	if (sector->e == nullptr)
		return -1;
	const TArray<F3DFloor *> &ffloors = sector->e->XFloor.ffloors;
	for (unsigned i = 0; i < ffloors.Size(); i++)
	{
		const F3DFloor *rover = ffloors[i];
		if (!IsSolid3DFloor(rover))
			continue;
		if (above)
		{
			if (floor && pos.Z >= (cmpz = rover->top.plane->ZatPoint(pos.X, pos.Y)))
				return int(i) - 1;
			if (pos.Z >= (cmpz = rover->bottom.plane->ZatPoint(pos.X, pos.Y)))
				return int(i) - 1;
		}
		else
		{
			if (!floor && pos.Z <= (cmpz = rover->bottom.plane->ZatPoint(pos.X, pos.Y)))
				return int(i);
			if (pos.Z <= (cmpz = rover->top.plane->ZatPoint(pos.X, pos.Y)))
				return int(i);
		}
	}
	return -1;
}

bool P_CheckFor3DFloorHit(AActor *mo, double z)
{
	return Check3DHit(mo, z, false);
}

bool P_CheckFor3DCeilingHit(AActor *mo, double z)
{
	return Check3DHit(mo, z, true);
}

void P_PlayerOnSpecial3DFloor(player_t *player)
{
	AActor *mo = player->mo;
	if (mo == nullptr || mo->Sector == nullptr || mo->Sector->e == nullptr)
		return;
	for (F3DFloor *rover : mo->Sector->e->XFloor.ffloors)
	{
		if (!(rover->flags & F3D_EXISTS) || (rover->flags & F3D_TARGETFLOOR))
			continue;
		const double top = rover->top.plane->ZatPoint(mo->pos.X, mo->pos.Y);
		if (rover->flags & F3D_SOLID)
		{
			if (mo->pos.Z != top)
				continue;
		}
		else
		{
			const double bottom = rover->bottom.plane->ZatPoint(mo->pos.X, mo->pos.Y);
			if (mo->pos.Z > top || bottom > mo->pos.Z + mo->Height)
				continue;
		}
		P_PlayerInSpecialSector(player, rover->model);
		P_PlayerOnSpecialFlat(player, TopTerrain(rover));
		return;
	}
}
