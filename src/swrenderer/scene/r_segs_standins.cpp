// Until walls are drawn, storing a wall range only notes it with the seg,
// and the rows of a plane along a wall are its projection, unclipped.

#include <algorithm>
#include <cmath>

#include "core/calltrace.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

// Seg number in the level, or -1 for a seg of a polyobject's tree.
long SegsStandInIndex(const seg_t *seg)
{
	if (seg == nullptr || segs == nullptr || seg < segs || seg >= segs + numsegs)
		return -1;
	return long(seg - segs);
}

int16_t SegsStandInRow(double row)
{
	return int16_t(std::clamp(std::nearbyint(row), -32768., 32767.));
}

} // namespace

void R_StoreWallRange(int start, int stop)
{
	CallTrace.Note("R_StoreWallRange %d %d seg %ld", start, stop, SegsStandInIndex(curline));
}

int R_CreateWallSegmentYSloped(int16_t *outbuf, const secplane_t &plane, const FWallCoords *wallc)
{
	double z1, z2;
	if (plane.normal.X == 0 && plane.normal.Y == 0)
	{
		z1 = z2 = plane.D * plane.negiC - ViewPos.Z;
	}
	else
	{
		const vertex_t *first = curline->v1, *second = curline->v2;
		if (MirrorFlags & 1)
			std::swap(first, second);
		z1 = plane.ZatPoint(first->x, first->y) - ViewPos.Z;
		z2 = plane.ZatPoint(second->x, second->y) - ViewPos.Z;
	}
	const double y1 = CenterY - z1 * InvZtoScale / wallc->leftDepth;
	const double y2 = CenterY - z2 * InvZtoScale / wallc->rightDepth;
	const int x0 = wallc->firstColumn, xe = wallc->endColumn;
	if (y1 < 0 && y2 < 0)
	{
		std::fill(outbuf + x0, outbuf + std::max(x0, xe), int16_t(0));
		return 3;
	}
	if (y1 > viewheight && y2 > viewheight)
	{
		std::fill(outbuf + x0, outbuf + std::max(x0, xe), int16_t(viewheight));
		return 12;
	}
	for (int x = x0; x < xe; x++)
	{
		const double t = (x - x0) * (1. / (xe - x0));
		outbuf[x] = SegsStandInRow(y1 * (1 - t) + y2 * t);
	}
	return 0;
}
