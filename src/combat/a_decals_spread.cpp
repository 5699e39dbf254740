// Spreading: a decal wider than its wall is continued onto the walls beside
// it, each continuation placed where the decal's origin lies on the
// straight continuation of that wall, so only the overhang shows there.

#include <algorithm>
#include <cmath>

#include "combat/a_decals.h"
#include "combat/a_decalsides.h"
#include "combat/decallib.h"
#include "core/tarray.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"

namespace
{

// State of one spread; the seen sides are emptied after each direction.
TArray<side_t *> SpreadSeenSides;
DBaseDecal *SpreadSourceDecal;
const FDecalTemplate *SpreadSourceTemplate;
double SpreadWidth, SpreadLeftPart, SpreadRightPart, SpreadHeight;

bool SpreadHasSeen(const side_t *wall)
{
	for (const side_t *seen : SpreadSeenSides)
	{
		if (seen == wall)
			return true;
	}
	return false;
}

side_t *SpreadOtherSide(const side_t *wall)
{
	return wall->linedef->sidedef[DecalIsFrontSide(wall) ? 1 : 0];
}

// A neighbour index that names no side of the level ends the walk as -1
// does.
side_t *SpreadNeighbour(int32_t index)
{
	return index >= 0 && unsigned(index) < level.sides.Size() ? &level.sides[unsigned(index)] : nullptr;
}

// The direction from the side's left end to its right end.
DVector2 SpreadDirection(const side_t *wall)
{
	const vertex_t *l = DecalLeftVertex(wall);
	const vertex_t *r = DecalRightVertex(wall);
	return DVector2(r->x - l->x, r->y - l->y);
}

} // namespace

void DBaseDecal::Spread(const FDecalTemplate *tpl, side_t *wall, double x, double y, double z, F3DFloor *ffloor)
{
	const FTexture *tex = TexMan[PicNum];
	if (!PicNum.isValid() || tex == nullptr)
		return;
	const vertex_t *left = DecalLeftVertex(wall);
	const double r = std::hypot(left->x - x, left->y - y);

	SpreadWidth = ScaleX * tex->Width;
	SpreadLeftPart = ScaleX * tex->OffsetX;
	SpreadRightPart = SpreadWidth - SpreadLeftPart;
	SpreadSourceDecal = this;
	SpreadSourceTemplate = tpl;
	SpreadHeight = z;

	SpreadLeft(r - SpreadLeftPart, DecalLeftVertex(wall), wall, ffloor);
	SpreadSeenSides.Clear();
	SpreadRight(r + SpreadRightPart, wall, SpreadDirection(wall).Length(), ffloor);
	SpreadSeenSides.Clear();
}

// Besides the sides already covered, a side of no length ends the walk: it
// moves the covered interval nowhere, and a ring of them never ends.
void DBaseDecal::SpreadLeft(double r, vertex_t *v1, side_t *feelwall, F3DFloor *ffloor)
{
	SpreadSeenSides.Push(feelwall);
	while (r < 0)
	{
		side_t *next = SpreadNeighbour(feelwall->LeftNeighbour);
		if (next == nullptr || next->linedef == nullptr || SpreadHasSeen(next))
			break;
		const DVector2 dir = SpreadDirection(next);
		const double len = dir.Length();
		if (len == 0)
			break;
		feelwall = next;
		const double sx = v1->x, sy = v1->y;
		v1 = DecalLeftVertex(feelwall);
		const double t = r + SpreadLeftPart;
		SpreadSourceDecal->CloneSelf(SpreadSourceTemplate, sx + dir.X * t / len, sy + dir.Y * t / len, SpreadHeight,
		    feelwall, ffloor);
		SpreadSeenSides.Push(feelwall);
		side_t *other = SpreadOtherSide(feelwall);
		if (other != nullptr && other->LeftNeighbour != -1 && !SpreadHasSeen(other))
			SpreadLeft(r, DecalLeftVertex(other), other, ffloor);
		r += len;
	}
}

void DBaseDecal::SpreadRight(double r, side_t *feelwall, double wallsize, F3DFloor *ffloor)
{
	SpreadSeenSides.Push(feelwall);
	while (r > wallsize)
	{
		side_t *next = SpreadNeighbour(feelwall->RightNeighbour);
		if (next == nullptr || next->linedef == nullptr || SpreadHasSeen(next))
			break;
		const DVector2 dir = SpreadDirection(next);
		const double len = dir.Length();
		if (len == 0)
			break;
		feelwall = next;
		side_t *other = SpreadOtherSide(feelwall);
		if (other != nullptr && other->RightNeighbour != -1 && !SpreadHasSeen(other))
			SpreadRight(r, other, wallsize, ffloor);
		const vertex_t *v = DecalLeftVertex(feelwall);
		const double q = wallsize - r + SpreadRightPart;
		SpreadSourceDecal->CloneSelf(SpreadSourceTemplate, v->x - dir.X * q / len, v->y - dir.Y * q / len,
		    SpreadHeight, feelwall, ffloor);
		r = SpreadRightPart - q;
		wallsize = len;
		SpreadSeenSides.Push(feelwall);
	}
}
