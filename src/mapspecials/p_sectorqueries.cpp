// What a sector's surroundings look like to the movers, light effects and
// scripts: the planes, lights and textures of the sectors across its
// two-sided lines, and the extreme points of its own planes.

#include <cfloat>

#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "textures/textures.h"

namespace
{

// Stands for a missing height: the largest single-precision value.
constexpr double LargestFloat = FLT_MAX;

// Names which of a sector's two planes a helper works on; PlaneOf turns it into floorplane or
// ceilingplane and TexZOf into sector_t::floor or sector_t::ceiling, so each query below is
// written once for both planes.
enum class Plane
{
	Floor,
	Ceiling,
};

const secplane_t &PlaneOf(const sector_t *sector, Plane plane)
{
	return plane == Plane::Floor ? sector->floorplane : sector->ceilingplane;
}

double TexZOf(const sector_t *sector, Plane plane)
{
	return sector->GetPlaneTexZ(plane == Plane::Floor ? sector_t::floor : sector_t::ceiling);
}

// A sector without lines has no vertex to report: the caller falls back to
// the sector's centre spot.
double NoLines(const sector_t *sector, Plane plane, vertex_t **v)
{
	if (v != nullptr)
		*v = nullptr;
	// The height given back is the plane's texture height, TexZ, not a point on a sloped plane.
	return TexZOf(sector, plane);
}

// The extreme neighbour height: the lowest (lower) or the highest; the
// first met wins among equals. ownBound also asks for a height below the
// sector's own at the same vertex.
double SurroundingExtreme(const sector_t *sector, Plane plane, bool lower, bool ownBound, double start,
    vertex_t **v)
{
	if (sector->linecount == 0)
		return NoLines(sector, plane, v);
	double best = start;
	vertex_t *spot = sector->Lines[0]->v1;
	const secplane_t &own = PlaneOf(sector, plane);
	for (int i = 0; i < sector->linecount; i++)
	{
		line_t *line = sector->Lines[i];
		const sector_t *other = getNextSector(line, sector);
		if (other == nullptr)
			continue;
		// Both ends of every two-sided line are sampled, so a sloped neighbour counts by its
		// heights at those vertices and not by its lowest or highest point.
		for (vertex_t *vertex : {line->v1, line->v2})
		{
			const double h = PlaneOf(other, plane).ZatPoint(vertex->x, vertex->y);
			// The comparison is strict, so an equal height met later never replaces an earlier
			// one: looking for the lowest from 64 with neighbours at 32 and then 32 keeps the
			// first vertex.
			const bool better = lower ? h < best : h > best;
			// Example with ownBound on a flat floor at 0: neighbour floors at -16 and 8 give -16,
			// and the floor at 8 is never taken because it is not below the sector's own floor at
			// that vertex.
			if (better && (!ownBound || h < own.ZatPoint(vertex->x, vertex->y)))
			{
				best = h;
				spot = vertex;
			}
		}
	}
	if (v != nullptr)
		*v = spot;
	return best;
}

// The nearest neighbour height above (up) or below the sector's own at the
// same vertex, leaving out the neighbours linked to this plane.
double NextNeighbour(const sector_t *sector, Plane plane, bool up, vertex_t **v)
{
	if (sector->linecount == 0)
		return NoLines(sector, plane, v);
	const secplane_t &own = PlaneOf(sector, plane);
	vertex_t *spot = sector->Lines[0]->v1;
	double best = own.ZatPoint(spot->x, spot->y);
	double smallestDiff = LargestFloat;
	for (int i = 0; i < sector->linecount; i++)
	{
		line_t *line = sector->Lines[i];
		const sector_t *other = getNextSector(line, sector);
		if (other == nullptr || sector->IsLinked(other, plane == Plane::Ceiling))
			continue;
		for (vertex_t *vertex : {line->v1, line->v2})
		{
			const double ownh = own.ZatPoint(vertex->x, vertex->y);
			const double h = PlaneOf(other, plane).ZatPoint(vertex->x, vertex->y);
			// Example going up from an own floor at 0: neighbours at 24 and 64 give differences 24
			// and 64, so 24 wins; a neighbour at 0 or lower gives a difference of 0 or less and is
			// skipped.
			const double diff = up ? h - ownh : ownh - h;
			if (diff > 0 && diff < smallestDiff)
			{
				smallestDiff = diff;
				best = h;
				spot = vertex;
			}
		}
	}
	if (v != nullptr)
		*v = spot;
	return best;
}

// Gives the first neighbour, in line order, whose plane of that kind sits exactly at height at
// either end of the shared line. Equality is exact, with no tolerance, and the result is null when
// nothing matches.
sector_t *ModelSector(const sector_t *sector, Plane plane, double height)
{
	for (int i = 0; i < sector->linecount; i++)
	{
		line_t *line = sector->Lines[i];
		sector_t *other = getNextSector(line, sector);
		if (other == nullptr)
			continue;
		const secplane_t &p = PlaneOf(other, plane);
		if (p.ZatPoint(line->v1->x, line->v1->y) == height || p.ZatPoint(line->v2->x, line->v2->y) == height)
			return other;
	}
	return nullptr;
}

// The smallest scaled height of the wall part of either side of the
// two-sided lines; the plain height of texture 0 when none counts.
double ShortestAround(const sector_t *sector, int part)
{
	// With COMPATF_SHORTTEX set, texture index 0 counts as a real texture; otherwise it is skipped
	// just like a negative index.
	const bool zeroCounts = (i_compatflags & COMPATF_SHORTTEX) != 0;
	double shortest = LargestFloat;
	bool found = false;
	for (int i = 0; i < sector->linecount; i++)
	{
		const line_t *line = sector->Lines[i];
		if (!(line->flags & ML_TWOSIDED))
			continue;
		for (const side_t *side : line->sidedef)
		{
			if (side == nullptr)
				continue;
			const FTextureID id = side->GetTexture(part);
			if (id.GetIndex() < 0 || (id.GetIndex() == 0 && !zeroCounts))
				continue;
			const FTexture *tex = TexMan[id];
			if (tex == nullptr)
				continue;
			found = true;
			// Scaled heights are compared, so a texture 128 tall shown at scale 2 counts as 64.
			const double h = tex->GetScaledHeight();
			if (h < shortest)
				shortest = h;
		}
	}
	if (found)
		return shortest;
	// When no part counted, the unscaled Height of texture 0 comes back, or 0 if the texture
	// manager has no such texture.
	const FTexture *none = TexMan[FTextureID(0)];
	return none != nullptr ? none->Height : 0.;
}

// The highest (highest) or lowest point of one of the sector's planes.
double PlanePoint(const sector_t *sector, Plane plane, bool highest, vertex_t **v)
{
	const secplane_t &p = PlaneOf(sector, plane);
	// A flat plane has one height everywhere, so no vertex is searched: the height is read from D,
	// negated for floors, and the reported vertex is the first line's v1 or else the level's first
	// vertex.
	if (!p.isSlope())
	{
		if (v != nullptr)
		{
			if (sector->linecount > 0)
				*v = sector->Lines[0]->v1;
			else
				*v = level.vertexes.Size() > 0 ? &level.vertexes[0] : nullptr;
		}
		return plane == Plane::Floor ? -p.D : p.D;
	}
	// On a slope every line vertex is sampled. With no lines, spot stays null and the result stays
	// at plus or minus LargestFloat.
	double best = highest ? -LargestFloat : LargestFloat;
	vertex_t *spot = nullptr;
	for (int i = 0; i < sector->linecount; i++)
	{
		line_t *line = sector->Lines[i];
		for (vertex_t *vertex : {line->v1, line->v2})
		{
			const double h = p.ZatPoint(vertex->x, vertex->y);
			if (highest ? h > best : h < best)
			{
				best = h;
				spot = vertex;
			}
		}
	}
	if (v != nullptr)
		*v = spot;
	return best;
}

} // namespace

// Gives the sector on the far side of a two-sided line. It returns null for a one-sided line and
// also when both sides belong to the same sector.
sector_t *getNextSector(const line_t *line, const sector_t *sector)
{
	if (!(line->flags & ML_TWOSIDED))
		return nullptr;
	// If the front is not this sector, the front is returned without looking at the back.
	if (line->frontsector != sector)
		return line->frontsector;
	return line->backsector != sector ? line->backsector : nullptr;
}

double sector_t::FindLowestFloorSurrounding(vertex_t **v) const
{
	// The search starts at the sector's own floor height at the first vertex and accepts only
	// lower heights, so with no lower neighbour the sector's own floor height comes back.
	if (linecount == 0)
		return NoLines(this, Plane::Floor, v);
	const vertex_t *first = Lines[0]->v1;
	return SurroundingExtreme(this, Plane::Floor, true, true, floorplane.ZatPoint(first->x, first->y), v);
}

double sector_t::FindHighestFloorSurrounding(vertex_t **v) const
{
	// The search starts at -LargestFloat, so a sector whose lines are all one-sided gets -FLT_MAX
	// back.
	return SurroundingExtreme(this, Plane::Floor, false, false, -LargestFloat, v);
}

double sector_t::FindNextHighestFloor(vertex_t **v) const
{
	// The four Next searches differ only in plane and direction. Each finds the nearest step past
	// the plane's own height and leaves out the neighbours linked to that plane.
	return NextNeighbour(this, Plane::Floor, true, v);
}

double sector_t::FindNextLowestFloor(vertex_t **v) const
{
	return NextNeighbour(this, Plane::Floor, false, v);
}

double sector_t::FindNextLowestCeiling(vertex_t **v) const
{
	return NextNeighbour(this, Plane::Ceiling, false, v);
}

double sector_t::FindNextHighestCeiling(vertex_t **v) const
{
	return NextNeighbour(this, Plane::Ceiling, true, v);
}

double sector_t::FindLowestCeilingSurrounding(vertex_t **v) const
{
	// The search starts at LargestFloat, so without a two-sided neighbour FLT_MAX comes back.
	return SurroundingExtreme(this, Plane::Ceiling, true, false, LargestFloat, v);
}

double sector_t::FindHighestCeilingSurrounding(vertex_t **v) const
{
	return SurroundingExtreme(this, Plane::Ceiling, false, false, -LargestFloat, v);
}

int sector_t::FindMinSurroundingLight(int max) const
{
	// max is an upper bound: neighbours brighter than it never count, so when none is darker the
	// result is max itself.
	int minlight = max;
	for (int i = 0; i < linecount; i++)
	{
		const sector_t *other = getNextSector(Lines[i], this);
		if (other != nullptr && other->lightlevel < minlight)
			minlight = other->lightlevel;
	}
	return minlight;
}

sector_t *sector_t::NextSpecialSector(int type, const sector_t *prev) const
{
	// Only the single sector prev is skipped; the first other neighbour in line order with that
	// special is returned.
	for (int i = 0; i < linecount; i++)
	{
		sector_t *other = getNextSector(Lines[i], this);
		if (other != nullptr && other->special == type && other != prev)
			return other;
	}
	return nullptr;
}

sector_t *sector_t::FindModelFloorSector(double floordestheight) const
{
	return ModelSector(this, Plane::Floor, floordestheight);
}

sector_t *sector_t::FindModelCeilingSector(double floordestheight) const
{
	return ModelSector(this, Plane::Ceiling, floordestheight);
}

// The bottom part is the lower wall texture; FindShortestUpperAround does the same for the upper
// part.
double sector_t::FindShortestTextureAround() const
{
	return ShortestAround(this, side_t::bottom);
}

double sector_t::FindShortestUpperAround() const
{
	return ShortestAround(this, side_t::top);
}

double sector_t::FindHighestFloorPoint(vertex_t **v) const
{
	return PlanePoint(this, Plane::Floor, true, v);
}

double sector_t::FindLowestCeilingPoint(vertex_t **v) const
{
	return PlanePoint(this, Plane::Ceiling, false, v);
}

void sector_t::ClosestPoint(const DVector2 &pos, DVector2 &out) const
{
	// -1 marks that no point is held yet. With no lines, out stays at (0, 0).
	double bestDist = -1;
	out = DVector2(0., 0.);
	for (int i = 0; i < linecount; i++)
	{
		const line_t *line = Lines[i];
		const DVector2 v1(line->v1->x, line->v1->y);
		const DVector2 d(line->v2->x - v1.X, line->v2->y - v1.Y);
		const double len = d.X * d.X + d.Y * d.Y;
		DVector2 point = v1;
		if (len > 0)
		{
			// u projects pos onto the line as a fraction of its length. Example: a line from (0,0)
			// to (10,0) and pos (4,3) give len 100 and u = 40/100 = 0.4, so the point is (4,0) at
			// squared distance 9. If u is 0 or less the point stays at v1, and a line of zero
			// length also keeps v1.
			const double u = ((pos.X - v1.X) * d.X + (pos.Y - v1.Y) * d.Y) / len;
			if (u >= 1)
				point = DVector2(line->v2->x, line->v2->y);
			else if (u > 0)
				point = DVector2(v1.X + u * d.X, v1.Y + u * d.Y);
		}
		const double dx = pos.X - point.X, dy = pos.Y - point.Y;
		const double dist = dx * dx + dy * dy;
		// The comparison is strict, so among lines at equal distance the first one in the list
		// wins.
		if (bestDist < 0 || dist < bestDist)
		{
			bestDist = dist;
			out = point;
		}
	}
}
