// Staircases and donuts: the walk from step to step through the map, the
// links and locks of the chain, and the pillar with its ring.

#include "mapspecials/p_stairs.h"

#include "core/numconv.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_tags.h"
#include "swrenderer/view/r_viewpoint.h"

namespace
{

double StairCentreFloor(const sector_t *sec)
{
	return sec->floorplane.ZatPoint(sec->centerspot.X, sec->centerspot.Y);
}

struct StairWalk
{
	int direction;
	double stairstep;
	double speed;
	int delay;
	int reset;
	int persteptime;
	bool igntxt;
	int usespecials;
	bool compat;
};

// The next step from sec along the sector specials 26 and 27, or null when
// the staircase ends. Every candidate adds its height, taken or not; a
// sector met twice ends the staircase, since a ring of busy or locked
// sectors would otherwise be walked for ever.
sector_t *StairNextBySpecial(sector_t *&sec, sector_t *&prev, double &height, const StairWalk &walk, int stamp)
{
	for (;;)
	{
		sector_t *tsec = sec->NextSpecialSector(sec->special == 26 ? 27 : 26, prev);
		if (tsec == nullptr || tsec->validcount == stamp)
			return nullptr;
		tsec->validcount = stamp;
		height += walk.stairstep;
		if (!tsec->PlaneMoving(sector_t::floor) && tsec->stairlock == 0)
			return tsec;
		prev = sec;
		sec = tsec;
	}
}

// The next step across a two-sided line that faces out of sec, with the
// first step's floor texture unless the texture is ignored. In
// compatibility mode a candidate adds its height before it is found busy
// or locked, which leaves a gap.
sector_t *StairNextByLine(sector_t *sec, double &height, const StairWalk &walk, FTextureID texture)
{
	for (int i = 0; i < sec->linecount; i++)
	{
		line_t *line = sec->Lines[i];
		if (!(line->flags & ML_TWOSIDED) || line->frontsector != sec)
			continue;
		sector_t *tsec = line->backsector;
		if (tsec == nullptr)
			continue;
		if (!walk.igntxt && !(tsec->GetTexture(sector_t::floor) == texture))
			continue;
		if (walk.compat)
			height += walk.stairstep;
		if (tsec->PlaneMoving(sector_t::floor) || tsec->stairlock != 0)
			continue;
		if (!walk.compat)
			height += walk.stairstep;
		return tsec;
	}
	return nullptr;
}

DFloor *StairStepFloor(sector_t *sec, const StairWalk &walk)
{
	DFloor *floor = new DFloor(sec);
	floor->type = DFloor::buildStair;
	floor->direction = walk.direction;
	floor->delay = walk.delay;
	floor->pausetime = 0;
	floor->steptime = floor->persteptime = walk.persteptime;
	floor->instant = false;
	floor->orgdist = sec->floorplane.D;
	floor->resetcount = walk.reset;
	return floor;
}

// One staircase from its first sector; the sector of its last step.
sector_t *StairBuild(sector_t *sec, const StairWalk &walk)
{
	const int stamp = ValidCountNext();
	sec->validcount = stamp;
	sector_t *first = sec;

	DFloor *floor = StairStepFloor(sec, walk);
	floor->crush = (walk.usespecials & stairCrush) ? 10 : -1;
	floor->crushmode = true;
	floor->speed = walk.speed;
	double height = StairCentreFloor(sec) + walk.stairstep;
	floor->floordestdist = sec->floorplane.PointToDist(sec->centerspot.X, sec->centerspot.Y, height);
	const FTextureID texture = sec->GetTexture(sector_t::floor);

	sector_t *prev = nullptr;
	for (;;)
	{
		sector_t *tsec = (walk.usespecials & stairUseSpecials) ? StairNextBySpecial(sec, prev, height, walk, stamp)
		                                                       : StairNextByLine(sec, height, walk, texture);
		if (tsec == nullptr)
			break;

		sec->nextsec = tsec->sectornum;
		tsec->prevsec = sec->sectornum;
		tsec->nextsec = -1;
		tsec->stairlock = -2;
		prev = sec;
		sec = tsec;

		floor = StairStepFloor(sec, walk);
		floor->StartFloorSound();
		floor->floordestdist = sec->floorplane.PointToDist(0., 0., height);
		// A sync step rises at a speed in proportion to its rise; with no
		// step height there is nothing to rise, and a step arrives at once.
		if ((walk.usespecials & stairSync) && walk.stairstep != 0)
			floor->speed = walk.speed * (height - StairCentreFloor(sec)) / walk.stairstep;
		else
			floor->speed = walk.speed;
		floor->crush = (!(walk.usespecials & stairUseSpecials) && walk.speed == 4) ? 10 : -1;
		floor->crushmode = false;
	}
	first->prevsec = -1;
	return sec;
}

} // namespace

bool EV_BuildStairs(int tag, int type, line_t *line, double stairsize, double speed, int delay, int reset,
    int igntxt, int usespecials)
{
	if (speed == 0)
		return false;

	StairWalk walk;
	walk.direction = type == buildUp ? 1 : -1;
	walk.stairstep = type == buildUp ? stairsize : -stairsize;
	walk.speed = speed;
	walk.delay = delay;
	walk.reset = reset;
	walk.persteptime = TruncToInt32(stairsize / speed);
	walk.igntxt = igntxt != 0;
	walk.usespecials = usespecials;
	walk.compat = (i_compatflags & COMPATF_STAIRS) != 0;

	bool rtn = false;
	FSectorTagIterator it(tag, line);
	const bool compatOrder = walk.compat && tag != 0;
	for (int secnum = -1; (secnum = it.NextCompat(compatOrder, secnum)) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		if (sec->PlaneMoving(sector_t::floor) || sec->stairlock != 0)
			continue;
		secnum = StairBuild(sec, walk)->sectornum;
		rtn = true;
	}
	return rtn;
}

namespace
{

// The sector across the pillar's first line, when it may become a ring.
sector_t *DonutRing(sector_t *s1)
{
	if (s1->linecount <= 0)
		return nullptr;
	line_t *line = s1->Lines[0];
	if (!(line->flags & ML_TWOSIDED))
		return nullptr;
	sector_t *s2 = line->frontsector != s1 ? line->frontsector : line->backsector;
	if (s2 == nullptr || s2 == s1 || s2->PlaneMoving(sector_t::floor))
		return nullptr;
	return s2;
}

// The sector outside the ring: behind its first two-sided line that does
// not lead back to the pillar. A two-sided line without a back sector
// leads nowhere and is passed over.
sector_t *DonutOuter(const sector_t *s2, const sector_t *s1)
{
	for (int i = 0; i < s2->linecount; i++)
	{
		const line_t *check = s2->Lines[i];
		if (!(check->flags & ML_TWOSIDED) || check->backsector == nullptr || check->backsector == s1)
			continue;
		return check->backsector;
	}
	return nullptr;
}

} // namespace

bool EV_DoDonut(int tag, line_t *line, double pillarspeed, double slimespeed)
{
	bool rtn = false;
	FSectorTagIterator it(tag, line);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *s1 = &level.sectors[secnum];
		if (s1->PlaneMoving(sector_t::floor))
			continue;
		rtn = true;
		sector_t *s2 = DonutRing(s1);
		if (s2 == nullptr)
			continue;
		sector_t *s3 = DonutOuter(s2, s1);
		if (s3 == nullptr)
			continue;

		vertex_t *spot = s3->linecount > 0 ? s3->Lines[0]->v1 : nullptr;
		const double height = s3->FindHighestFloorPoint(&spot);
		const double x = spot != nullptr ? spot->x : 0., y = spot != nullptr ? spot->y : 0.;

		DFloor *ring = new DFloor(s2);
		ring->type = DFloor::donutRaise;
		ring->crush = -1;
		ring->crushmode = false;
		ring->instant = false;
		ring->direction = 1;
		ring->speed = slimespeed;
		ring->texture = s3->GetTexture(sector_t::floor);
		ring->newspecial = secspecial_t();
		ring->floordestdist = s2->floorplane.PointToDist(x, y, height);
		ring->StartFloorSound();

		DFloor *pillar = new DFloor(s1);
		pillar->type = DFloor::floorLowerToNearest;
		pillar->crush = -1;
		pillar->crushmode = false;
		pillar->instant = false;
		pillar->direction = -1;
		pillar->speed = pillarspeed;
		pillar->floordestdist = s1->floorplane.PointToDist(x, y, height);
		pillar->StartFloorSound();
	}
	return rtn;
}
