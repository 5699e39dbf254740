// The path traverser: a cell walk along the segment that collects every
// crossing before the first is handed out.

#include "playsim/p_traverse.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/numconv.h"
#include "gameflow/d_dmflags.h"
#include "maploader/p_blockmap.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "swrenderer/view/r_viewpoint.h"

static_assert(sizeof(intercept_t) == 24, "a double, two flags and a pointer");

FInterceptStore FPathTraverse::intercepts;

divline_t P_LineDivline(const line_t *line)
{
	return {line->v1->x, line->v1->y, line->dx, line->dy};
}

double P_InterceptVector(const divline_t *v2, const divline_t *v1)
{
	const double den = v1->dy * v2->dx - v1->dx * v2->dy;
	if (den == 0)
		return 0;
	const double num = (v1->x - v2->x) * v1->dy + (v2->y - v1->y) * v1->dx;
	return num / den;
}

int P_AproxDistance(int dx, int dy)
{
	dx = std::abs(dx);
	dy = std::abs(dy);
	return dx + dy - ((dx < dy ? dx : dy) >> 1);
}

FPathTraverse::~FPathTraverse()
{
	intercepts.Clamp(interceptIndex);
}

void FPathTraverse::AddLineIntercepts(int bx, int by)
{
	// The traversal's one validcount keeps a line met in two cells single.
	FBlockLinesIterator it(bx, by, bx, by, true);
	while (line_t *ld = it.Next())
	{
		const int s1 = P_PointOnDivlineSide(ld->v1->x, ld->v1->y, &trace);
		const int s2 = P_PointOnDivlineSide(ld->v2->x, ld->v2->y, &trace);
		if (s1 == s2)
			continue;
		const divline_t dl = P_LineDivline(ld);
		const double frac = P_InterceptVector(&trace, &dl);
		if (frac < startFrac || frac > 1.)
			continue;
		intercept_t in;
		in.fraction = frac;
		in.isLine = true;
		in.done = false;
		in.d.line = ld;
		intercepts.Push(in);
	}
}

namespace
{

void PushThing(AActor *thing, double frac)
{
	intercept_t in;
	in.fraction = frac;
	in.isLine = false;
	in.done = false;
	in.d.thing = thing;
	FPathTraverse::intercepts.Push(in);
}

// The edge of the box across from this one.
divline_t OppositeEdge(divline_t edge, int which, double r)
{
	switch (which)
	{
	case 0: edge.y -= 2 * r; break;
	case 1: edge.x -= 2 * r; break;
	case 2: edge.y += 2 * r; break;
	default: edge.x += 2 * r; break;
	}
	return edge;
}

// The walk along one axis: its direction in cells, the part of the first
// cell left to cross, and how far the other axis moves per cell crossed.
void AxisStep(double t1, int map, int mapend, double along, double across, int &mapstep, double &partial,
    double &otherstep)
{
	if (mapend == map)
	{
		mapstep = 0;
		partial = 1;
		otherstep = 256;
		return;
	}
	mapstep = mapend > map ? 1 : -1;
	partial = mapstep > 0 ? 1 - t1 + map : t1 - map;
	otherstep = across / std::fabs(along);
}

} // namespace

void FPathTraverse::AddThingIntercepts(int bx, int by, FBlockThingsIterator &it, bool compatible)
{
	it.SwitchBlock(bx, by);
	while (AActor *thing = it.Next(compatible))
	{
		const double x = thing->pos.X, y = thing->pos.Y, r = thing->radius;
		if (compatible)
		{
			// The old test: the box's diagonal across the trace.
			divline_t diag;
			if (trace.dx * trace.dy > 0)
				diag = {x - r, y + r, 2 * r, -2 * r};
			else
				diag = {x - r, y - r, 2 * r, 2 * r};
			const int s1 = P_PointOnDivlineSide(diag.x, diag.y, &trace);
			const int s2 = P_PointOnDivlineSide(diag.x + diag.dx, diag.y + diag.dy, &trace);
			if (s1 == s2)
				continue;
			const double frac = P_InterceptVector(&trace, &diag);
			if (frac >= startFrac)
				PushThing(thing, frac);
			continue;
		}

		// The edges that face the trace's start, top, right, bottom, left.
		int numfronts = 0;
		bool added = false;
		for (int i = 0; i < 4 && !added; i++)
		{
			divline_t edge;
			switch (i)
			{
			case 0:
				if (trace.y < y + r)
					continue;
				edge = {x + r, y + r, -2 * r, 0};
				break;
			case 1:
				if (trace.x < x + r)
					continue;
				edge = {x + r, y - r, 0, 2 * r};
				break;
			case 2:
				if (trace.y > y - r)
					continue;
				edge = {x - r, y - r, 2 * r, 0};
				break;
			default:
				if (trace.x > x - r)
					continue;
				edge = {x - r, y + r, 0, -2 * r};
				break;
			}
			numfronts++;
			if (P_PointOnDivlineSide(edge.x, edge.y, &trace) ==
			    P_PointOnDivlineSide(edge.x + edge.dx, edge.y + edge.dy, &trace))
				continue;
			const double frac = P_InterceptVector(&trace, &edge);
			if (frac < startFrac)
			{
				// A trace resumed inside the box still meets the actor,
				// at the fraction where it would have entered.
				if (startFrac <= 0)
					continue;
				const divline_t far = OppositeEdge(edge, i, r);
				if (P_InterceptVector(&trace, &far) < startFrac)
					continue;
			}
			PushThing(thing, frac);
			added = true;
		}
		if (numfronts == 0)
			PushThing(thing, 0);
	}
}

void FPathTraverse::init(double x1, double y1, double x2, double y2, int flags, double startfrac)
{
	if (flags & TRAVERSE_DELTA)
	{
		x2 += x1;
		y2 += y1;
	}
	ValidCountNext();
	interceptIndex = intercepts.Size();
	trace = {x1, y1, x2 - x1, y2 - y1};
	startFrac = startfrac;
	if (startfrac > 0)
	{
		x1 += trace.dx * startfrac;
		y1 += trace.dy * startfrac;
	}
	const bool compatible = (flags & TRAVERSE_COMPAT) && (i_compatflags & COMPATF_HITSCAN);

	// In cell units; unlike the box walks the cells round toward -infinity.
	const double xt1 = (x1 - bmaporgx) / 128., yt1 = (y1 - bmaporgy) / 128.;
	const double xt2 = (x2 - bmaporgx) / 128., yt2 = (y2 - bmaporgy) / 128.;
	// Scripts choose the ends, so a cell number can lie anywhere; it
	// saturates instead of overflowing, and cells off the grid hold nothing.
	int mapx = FloorToInt32Saturated(xt1), mapy = FloorToInt32Saturated(yt1);
	const int mapex = FloorToInt32Saturated(xt2), mapey = FloorToInt32Saturated(yt2);

	int mapxstep, mapystep;
	double partialx, partialy, xstep, ystep;
	AxisStep(xt1, mapx, mapex, x2 - x1, y2 - y1, mapxstep, partialx, ystep);
	AxisStep(yt1, mapy, mapey, y2 - y1, x2 - x1, mapystep, partialy, xstep);
	double yintercept = yt1 + partialx * ystep;
	double xintercept = xt1 + partialy * xstep;

	// An exact diagonal meets the cell corners themselves; aligning both
	// intercepts makes the walk see the corner instead of missing it by a
	// rounding.
	if (std::fabs(xstep) == 1. && std::fabs(ystep) == 1.)
	{
		if (ystep < 0)
			partialx = 1. - partialx;
		if (xstep < 0)
			partialy = 1. - partialy;
		if (partialx == partialy)
		{
			xintercept = xt1;
			yintercept = yt1;
		}
	}

	FBlockThingsIterator btit;
	for (int count = 0; count < 1000; count++)
	{
		if (flags & TRAVERSE_LINES)
			AddLineIntercepts(mapx, mapy);
		if (flags & TRAVERSE_THINGS)
			AddThingIntercepts(mapx, mapy, btit, compatible);
		if (mapxstep == 0 && mapystep == 0)
			break;

		const int which = (std::floor(yintercept) == mapy ? 2 : 0) | (std::floor(xintercept) == mapx ? 1 : 0);
		switch (which)
		{
		case 0:
			// Neither intercept is in this cell: rounding lost the way.
			count = 1000;
			break;
		case 1:
			xintercept += xstep;
			mapy += mapystep;
			if (mapy == mapey)
				mapystep = 0;
			break;
		case 2:
			yintercept += ystep;
			mapx += mapxstep;
			if (mapx == mapex)
				mapxstep = 0;
			break;
		case 3:
			// Through a corner: the two cells beside it count too.
			if (compatible)
			{
				count = 1000;
				break;
			}
			if (flags & TRAVERSE_LINES)
			{
				AddLineIntercepts(mapx + mapxstep, mapy);
				AddLineIntercepts(mapx, mapy + mapystep);
			}
			if (flags & TRAVERSE_THINGS)
			{
				AddThingIntercepts(mapx + mapxstep, mapy, btit, compatible);
				AddThingIntercepts(mapx, mapy + mapystep, btit, compatible);
			}
			xintercept += xstep;
			yintercept += ystep;
			mapx += mapxstep;
			mapy += mapystep;
			if (mapx == mapex)
				mapxstep = 0;
			if (mapy == mapey)
				mapystep = 0;
			break;
		}
	}
}

intercept_t *FPathTraverse::Next()
{
	intercept_t *in = nullptr;
	double dist = std::numeric_limits<double>::infinity();
	const unsigned end = intercepts.Size();
	for (unsigned i = interceptIndex; i < end; i++)
	{
		intercept_t &scan = intercepts[i];
		if (!scan.done && scan.fraction < dist)
		{
			dist = scan.fraction;
			in = &scan;
		}
	}
	if (in == nullptr || dist > 1.)
		return nullptr;
	in->done = true;
	return in;
}

int FPathTraverse::PortalRelocate(intercept_t *in, int flags, DVector3 *optpos)
{
	if (!in->isLine)
		return 0;
	line_t *line = in->d.line;
	if (line->portalindex >= linePortals.Size())
		return 0;
	const FLinePortal &portal = linePortals[line->portalindex];
	if (!(portal.mFlags & PortalFlagPassable))
		return 0;
	const divline_t dl = P_LineDivline(line);
	if (P_PointOnDivlineSide(trace.x, trace.y, &dl) == 1)
		return 0;

	double hitx = trace.x, hity = trace.y;
	double endx = trace.x + trace.dx, endy = trace.y + trace.dy;
	P_TranslatePortalXY(line, hitx, hity);
	P_TranslatePortalXY(line, endx, endy);
	if (optpos != nullptr)
	{
		P_TranslatePortalXY(line, optpos->X, optpos->Y);
		P_TranslatePortalZ(line, optpos->Z);
	}
	// The entry is overwritten by the new walk: take what is needed first.
	const double frac = in->fraction + EQUAL_EPSILON;
	const int type = portal.mType;
	intercepts.Clamp(interceptIndex);
	init(hitx, hity, endx, endy, flags, frac);
	return type == LinePortalLinked ? 1 : -1;
}

void FPathTraverse::PortalRelocate(const DVector2 &displacement, int flags, double hitfrac)
{
	const double x1 = trace.x + displacement.X, y1 = trace.y + displacement.Y;
	const double x2 = x1 + trace.dx, y2 = y1 + trace.dy;
	intercepts.Clamp(interceptIndex);
	init(x1, y1, x2, y2, flags, hitfrac);
}
