// The line-of-sight check. Each trace walks the blockmap cells from the eye
// toward the target, collects the lines that cross it and narrows a cone of
// slopes (height above the eye per unit of trace fraction) at each one,
// nearest first; plane and line portals on the way queue follow-up traces in
// the groups behind them.

#include "combat/p_sight.h"

#include <cassert>
#include <cmath>
#include <ctime>

#include "core/m_random.h"
#include "core/numconv.h"
#include "core/stats.h"
#include "core/tarray.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/po_man.h"
#include "mapspecials/portal.h"
#include "network/b_bot.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"
#include "playsim/p_traverse.h"
#include "swrenderer/view/r_viewpoint.h"

#ifdef THYRREL_TEST_HOOKS
FSightTestHooks SightTestHooks;
#endif

namespace
{

// The largest single-precision value: a plane that is open through its portal.
constexpr double kSightOpenHeight = 3.4028234663852886e38;
// An intercept fraction that is out of the running.
constexpr double kSightFracDone = 2147483647.;
// Bounds of the block walk and of the follow-up traces of one check.
constexpr int kSightMaxBlocks = 1000;
constexpr unsigned kSightMaxTasks = 1000;

// While bglobal.Thinking is set, the invisibility roll draws from pr_botchecksight instead, so bot
// thinking never advances pr_checksight.
FRandom pr_checksight("CheckSight");
FRandom pr_botchecksight("BotCheckSight");

// The work lists live for the process; checks clear them, never free them.
struct SightLists
{
	TArray<intercept_t> intercepts;
	TArray<SightTask> tasks;

	// Clear right after Reserve leaves both lists empty while the room set aside stays allocated,
	// which P_SightListCapacity reports.
	SightLists()
	{
		intercepts.Reserve(128);
		intercepts.Clear();
		tasks.Reserve(32);
		tasks.Clear();
	}
};
// Built on first use, so the lists exist before any check needs them.
SightLists &Lists()
{
	static SightLists lists;
	return lists;
}

// The statistics of the current tic, in the order the reset names them.
struct SightCounters
{
	// rejectHits counts checks ruled out by the reject matrix; earlyOuts counts traces ended by a
	// line during the block walk; fullTraversals counts traces that reached intercept traversal;
	// linesCollected counts pushed intercepts; cornerCrossings counts diagonal steps; lostTraces
	// counts walks where neither intercept fit the cell.
	int rejectHits = 0;
	int earlyOuts = 0;
	int fullTraversals = 0;
	int linesCollected = 0;
	int cornerCrossings = 0;
	int lostTraces = 0;
};
SightCounters Counters;
double SightTicSeconds = 0; // this tic's time in checks
double SightMaxSeconds = 0; // the slowest tic since the level began

#ifdef THYRREL_TEST_HOOKS
bool SightCheckRunning = false;
#endif

double SightClockSeconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A plane portal lets sight through when it is linked and neither blocked,
// disabled nor obstructed, nor closed to sight.
bool PlanePassesSight(const sector_t *sector, int plane)
{
	// Equality means that, of the masked bits, PLANEF_LINKED is the only one set.
	return (sector->planes[plane].Flags & 0x1d8) == PLANEF_LINKED;
}

const TArray<F3DFloor *> &FloorsOf(const sector_t *sector)
{
	return sector->e->XFloor.ffloors;
}

// One-sided lines, lines without ML_TWOSIDED and ML_BLOCKSIGHT lines always block. A two-sided
// line without ML_BLOCKEVERYTHING never does. A block-everything line blocks unless
// SIGHT_PASTSCRIPTBLOCKALL is given, and then it passes either with SIGHT_PASTANYBLOCKALL or when
// it is the impact special below.
bool LineBlocksSight(const line_t *ld, int flags)
{
	if (ld->backsector == nullptr || !(ld->flags & ML_TWOSIDED) || (ld->flags & ML_BLOCKSIGHT))
		return true;
	if (!(ld->flags & ML_BLOCKEVERYTHING))
		return false;
	if (!(flags & SIGHT_PASTSCRIPTBLOCKALL))
		return true;
	if (flags & SIGHT_PASTANYBLOCKALL)
		return false;
	// An args[1] of 0 matches any level; any other value must equal level.levelnum.
	const bool runsThisMapsScript = (ld->activation & SPAC_Impact) && (ld->special == 80 || ld->special == 226) &&
	                                (ld->args[1] == 0 || ld->args[1] == level.levelnum);
	return !runsThisMapsScript;
}

// The vertical gap at one crossing point of a line.
struct SightOpening
{
	// The lower of the two ceilings and the higher of the two floors at the crossing point; range
	// is 1 only when bottom is strictly below top.
	double top;
	double bottom;
	int range;
	int portalFlags; // 1 front ceiling, 2 back ceiling, 4 front floor, 8 back floor pass sight
};

// A plane that passes sight through a connecting portal yields ±kSightOpenHeight, so it never
// limits the gap. Example: front ceiling 128, back ceiling 96, floors 0 and 24 give top 96, bottom
// 24, range 1.
void P_SightOpening(SightOpening &open, const line_t *ld, double x, double y)
{
	open.portalFlags = 0;
	const sector_t *front = ld->frontsector;
	const sector_t *back = ld->backsector;
	const bool connects = (ld->flags & ML_PORTALCONNECT) != 0;
	if (back == nullptr)
	{
		if (connects)
		{
			if (PlanePassesSight(front, sector_t::ceiling))
				open.portalFlags |= 1;
			if (PlanePassesSight(front, sector_t::floor))
				open.portalFlags |= 4;
		}
		// No heights: a one-sided line with a linked line portal leaves the
		// cone as it arrived.
		open.top = kSightOpenHeight;
		open.bottom = -kSightOpenHeight;
		open.range = 0;
		return;
	}
	auto height = [&](const sector_t *sec, int plane, int bit) {
		if (connects && PlanePassesSight(sec, plane))
		{
			open.portalFlags |= bit;
			return plane == sector_t::ceiling ? kSightOpenHeight : -kSightOpenHeight;
		}
		return plane == sector_t::ceiling ? sec->ceilingplane.ZatPoint(x, y) : sec->floorplane.ZatPoint(x, y);
	};
	const double fc = height(front, sector_t::ceiling, 1);
	const double bc = height(back, sector_t::ceiling, 2);
	const double ff = height(front, sector_t::floor, 4);
	const double bf = height(back, sector_t::floor, 8);
	open.top = fc < bc ? fc : bc;
	open.bottom = ff > bf ? ff : bf;
	open.range = open.bottom < open.top;
}

// An out-of-range portalindex means the line has no portal.
bool HasLinkedLinePortal(const line_t *ld)
{
	return ld->portalindex < linePortals.Size() && linePortals[ld->portalindex].mType == LinePortalLinked;
}

// Any portal type in range yields its destination, not only linked ones.
const line_t *LinePortalDestination(const line_t *ld)
{
	return ld->portalindex < linePortals.Size() ? linePortals[ld->portalindex].mDestination : nullptr;
}

// 1 when the point lies on the line's back side.
int SightPointSide(const DVector3 &p, const line_t *ld)
{
	// Sign of the cross product of the line with the vector from v1; a point within EQUAL_EPSILON
	// of the line counts as front (0).
	return (p.Y - ld->v1->y) * ld->dx + (ld->v1->x - p.X) * ld->dy > EQUAL_EPSILON;
}

// One trace of a check, in one portal group.
class SightCheck
{
public:
	// The eye sits at three quarters of the looker's height. The target lies at trace fraction 1,
	// so its top and bottom minus the eye height are the first cone slopes. Example: looker at Z
	// 0, height 56 gives eye 42; a target at Z 0, height 56 gives upper 14, lower -42.
	SightCheck(AActor *looker, AActor *target, int flags, int group, int direction, double startfrac,
	    sector_t *startsector)
	    : target(target), flags(flags), portalDir(direction), portalGroup(group), startFrac(startfrac),
	      lastSector(startsector)
	{
		eye = looker->PosRelative(group);
		eye.Z += looker->Height * 0.75;
		const DVector3 end = target->PosRelative(group);
		endPoint = DVector2(end.X, end.Y);
		upperSlope = target->pos.Z + target->Height - eye.Z;
		lowerSlope = target->pos.Z - eye.Z;
		prevTopZ = prevBottomZ = eye.Z;
		// The trace spans eye to target in this group's coordinates; fraction 0 is the eye and 1
		// is the target.
		trace = {eye.X, eye.Y, endPoint.X - eye.X, endPoint.Y - eye.Y};
	}

	// A follow-up trace resumes with the cone its queueing trace had at the portal, not the
	// target's full height.
	void SetCone(double upper, double lower)
	{
		upperSlope = upper;
		lowerSlope = lower;
	}

	bool P_SightPathTraverse();

private:
	// seeThrough starts as F3D_SEETHROUGH, so from open space only opaque floors qualify. Once the
	// eye is found inside an opaque floor it becomes 0, and then only see-through floors qualify.
	// Non-solid floors drop out under SIGHT_IGNOREFAKEFLOORS.
	bool Qualifies(const F3DFloor *ff) const
	{
		return (ff->flags & F3D_EXISTS) && (ff->flags & F3D_SEETHROUGH) != seeThrough &&
		       ((ff->flags & F3D_SOLID) || !(flags & SIGHT_IGNOREFAKEFLOORS));
	}
	// Tasks go into one list shared by every trace of the check, each carrying the cone as it
	// stands now.
	void AddTask(double frac, int direction, int group)
	{
		Lists().tasks.Push(SightTask{frac, upperSlope, lowerSlope, direction, group});
	}
	void FindSeeThroughRegion(bool &ceilingAllowed, bool &floorAllowed);
	bool P_SightBlockLinesIterator(int x, int y);
	bool P_SightCheckLine(line_t *ld);
	bool P_SightTraverseIntercepts();
	bool PTR_SightTraverse(const intercept_t &in);
	bool CrossFloorsAtLine(const line_t *li, double frac, const DVector2 &at, int eyeSide);
	bool AnyQualifyingOverlap(const sector_t *sec, const DVector2 &at, double bottom, double top) const;

	AActor *target;
	int flags;
	// -1 for the first trace; a follow-up keeps the direction it was queued with, 1 up through a
	// ceiling and 0 down through a floor, and never queues the opposite plane.
	int portalDir;
	int portalGroup;
	// Intercepts before this fraction belong to the trace that queued this one and are skipped.
	double startFrac;
	// Null once a line without 3D floors has been crossed, which skips the target-sector floor
	// test at the end.
	sector_t *lastSector;
	DVector3 eye;
	DVector2 endPoint;
	// Cone edge heights at the last crossing, used to find 3D floor faces passed between
	// crossings.
	double prevTopZ = 0, prevBottomZ = 0;
	double upperSlope = 0, lowerSlope = 0;
	divline_t trace = {};
	// Set once a walked cell holds linked portals; from then on blocking lines are collected
	// instead of ending the walk.
	bool portalSeen = false;
	uint32_t seeThrough = F3D_SEETHROUGH;
};

// Any floor whose top is above the eye bars the ceiling portal, and any floor whose bottom is at
// or below the eye bars the floor portal. The first floor that holds the eye sets seeThrough and
// stops the scan.
void SightCheck::FindSeeThroughRegion(bool &ceilingAllowed, bool &floorAllowed)
{
	for (const F3DFloor *ff : FloorsOf(lastSector))
	{
		if (!(ff->flags & F3D_EXISTS))
			continue;
		if ((flags & SIGHT_IGNOREFAKEFLOORS) && !(ff->flags & F3D_SOLID))
			continue;
		const double bottom = ff->bottom.plane->ZatPoint(eye.X, eye.Y);
		const double top = ff->top.plane->ZatPoint(eye.X, eye.Y);
		const bool belowTop = top > eye.Z;
		const bool aboveBottom = eye.Z >= bottom;
		if (belowTop)
			ceilingAllowed = false;
		if (aboveBottom)
			floorAllowed = false;
		if (belowTop && aboveBottom)
		{
			seeThrough = ff->flags & F3D_SEETHROUGH;
			break;
		}
	}
}

bool SightCheck::P_SightPathTraverse()
{
	// A new validcount lets this trace recheck lines and polyobjects marked by earlier traces of
	// the same check.
	ValidCountNext();
	Lists().intercepts.Clear();

	const DVector2 s(eye.X + startFrac * trace.dx, eye.Y + startFrac * trace.dy);
	const DVector2 &e = endPoint;
	if (lastSector == nullptr)
		lastSector = P_PointInSubsector(s.X, s.Y)->sector;

	bool ceilingAllowed = true, floorAllowed = true;
	FindSeeThroughRegion(ceilingAllowed, floorAllowed);
	if (portalDir != 0 && ceilingAllowed && PlanePassesSight(lastSector, sector_t::ceiling))
		AddTask(0, 1, lastSector->GetOppositePortalGroup(sector_t::ceiling));
	if (portalDir != 1 && floorAllowed && PlanePassesSight(lastSector, sector_t::floor))
		AddTask(0, 0, lastSector->GetOppositePortalGroup(sector_t::floor));

	// Positions in blockmap cells of 128 units. Example: bmaporgx + 300 gives 2.34, so the walk
	// starts in column 2.
	const double xt1 = (s.X - bmaporgx) / 128.;
	const double yt1 = (s.Y - bmaporgy) / 128.;
	const double xt2 = (e.X - bmaporgx) / 128.;
	const double yt2 = (e.Y - bmaporgy) / 128.;
	int mapx = FloorToInt32(xt1), mapy = FloorToInt32(yt1);
	const int mapex = FloorToInt32(xt2), mapey = FloorToInt32(yt2);

	int mapxstep, mapystep;
	double partialx, partialy, xstep, ystep;
	// partialx is the part of the cell left before the next column boundary, and ystep is the
	// change in y per column crossed.
	if (mapex > mapx)
	{
		mapxstep = 1;
		partialx = 1 - xt1 + mapx;
		ystep = (yt2 - yt1) / std::fabs(xt2 - xt1);
	}
	else if (mapex < mapx)
	{
		mapxstep = -1;
		partialx = xt1 - mapx;
		ystep = (yt2 - yt1) / std::fabs(xt2 - xt1);
	}
	else
	{
		mapxstep = 0;
		partialx = 1;
		// With no column steps, 256 cells puts yintercept out of reach, so the walk only ever
		// steps in y.
		ystep = 256;
	}
	double yintercept = yt1 + partialx * ystep;

	if (mapey > mapy)
	{
		mapystep = 1;
		partialy = 1 - yt1 + mapy;
		xstep = (xt2 - xt1) / std::fabs(yt2 - yt1);
	}
	else if (mapey < mapy)
	{
		mapystep = -1;
		partialy = yt1 - mapy;
		xstep = (xt2 - xt1) / std::fabs(yt2 - yt1);
	}
	else
	{
		mapystep = 0;
		partialy = 1;
		xstep = 256;
	}
	double xintercept = xt1 + partialy * xstep;

	// A trace at exactly 45 degrees through a cell corner must meet both
	// intercepts there, or the walk would lose it.
	if (std::fabs(xstep) == 1 && std::fabs(ystep) == 1)
	{
		if (ystep < 0)
			partialx = 1 - partialx;
		if (xstep < 0)
			partialy = 1 - partialy;
		if (partialx == partialy)
		{
			xintercept = xt1;
			yintercept = yt1;
		}
	}

	auto outside = [](int x, int y) { return x < 0 || x >= bmapwidth || y < 0 || y >= bmapheight; };
	// A start outside the blockmap collects no lines, so the traversal finds nothing and the trace
	// reports not seen.
	if (outside(mapx, mapy))
	{
		Counters.fullTraversals++;
		P_SightTraverseIntercepts();
		return false;
	}

	for (int count = 0; count < kSightMaxBlocks; count++)
	{
		if (!P_SightBlockLinesIterator(mapx, mapy))
		{
			Counters.earlyOuts++;
			return false;
		}
		// Both steps zero means the end cell has just been scanned.
		if ((mapxstep | mapystep) == 0)
			break;
		// If the next horizontal boundary is crossed while still in this column, the walk steps in
		// y, and the reverse steps in x.
		const bool yMatches = FloorToInt32(yintercept) == mapy;
		const bool xMatches = FloorToInt32(xintercept) == mapx;
		if (xMatches && !yMatches)
		{
			xintercept += xstep;
			mapy += mapystep;
			if (mapy == mapey)
				mapystep = 0;
		}
		else if (yMatches && !xMatches)
		{
			yintercept += ystep;
			mapx += mapxstep;
			if (mapx == mapex)
				mapxstep = 0;
		}
		else if (xMatches && yMatches)
		{
			Counters.cornerCrossings++;
			// Both side cells of the corner are scanned before the diagonal step, since a line may
			// pass through either of them.
			if (!P_SightBlockLinesIterator(mapx + mapxstep, mapy) || !P_SightBlockLinesIterator(mapx, mapy + mapystep))
			{
				Counters.earlyOuts++;
				return false;
			}
			xintercept += xstep;
			yintercept += ystep;
			mapx += mapxstep;
			mapy += mapystep;
			if (mapx == mapex)
				mapxstep = 0;
			if (mapy == mapey)
				mapystep = 0;
		}
		else
		{
			// Neither intercept lies in the current cell, so the trace ends unseen.
			Counters.lostTraces++;
			return false;
		}
		// Once the walk leaves the blockmap, the lines already collected are traversed.
		if (outside(mapx, mapy))
			break;
	}

	Counters.fullTraversals++;
	const bool seen = P_SightTraverseIntercepts();
	// A trace in another group than the target's only collects portal tasks.
	return seen && target->Sector->PortalGroup == portalGroup;
}

bool SightCheck::P_SightBlockLinesIterator(int x, int y)
{
	// Cells off the blockmap hold nothing and pass.
	if (x < 0 || x >= bmapwidth || y < 0 || y >= bmapheight)
		return true;
	const int index = y * bmapwidth + x;
	if (!portalSeen)
	{
		const FPortalCell *cell = PortalBlockmap.Cell(x, y);
		portalSeen = cell != nullptr && cell->hasLinkedPortals;
	}
	if (PolyBlockMap != nullptr)
	{
		FPolyBlockLink *link = PolyBlockMap[index];
		// While linked polyobject portals exist, any polyobject in the cell sets portalSeen.
		if (link != nullptr && PortalBlockmap.anyLinkedPolyPortals)
			portalSeen = true;
		for (; link != nullptr; link = link->next)
		{
			FPolyObj *po = link->polyobj;
			if (po == nullptr || po->validcount == validcount)
				continue;
			po->validcount = validcount;
			for (line_t *ld : po->wallLines)
			{
				if (!P_SightCheckLine(ld))
					return false;
			}
		}
	}
	// The entry at blockmap[index] is skipped, and the list ends at -1.
	for (const int32_t *list = blockmaplump + blockmap[index] + 1; *list != -1; list++)
	{
		if (!P_SightCheckLine(&level.lines[unsigned(*list)]))
			return false;
	}
	return true;
}

bool SightCheck::P_SightCheckLine(line_t *ld)
{
	// A line listed in several cells is tested once per trace.
	if (ld->validcount == validcount)
		return true;
	ld->validcount = validcount;

	// The trace crosses only if the line's ends lie on opposite sides of the trace and the eye and
	// target lie on opposite sides of the line; lines before startFrac are dropped later by
	// fraction.
	if (P_PointOnDivlineSide(ld->v1->x, ld->v1->y, &trace) == P_PointOnDivlineSide(ld->v2->x, ld->v2->y, &trace))
		return true;
	const divline_t dl = P_LineDivline(ld);
	if (P_PointOnDivlineSide(trace.x, trace.y, &dl) == P_PointOnDivlineSide(trace.x + trace.dx, trace.y + trace.dy, &dl))
		return true;

	// Away from portals a closed line ends the trace at once; near them the
	// line may still hide a portal that a follow-up trace must see.
	if (!portalSeen && LineBlocksSight(ld, flags))
		return false;

	Counters.linesCollected++;
	intercept_t in = {};
	in.isLine = true;
	in.d.line = ld;
	Lists().intercepts.Push(in);
	return true;
}

// Fractions are computed for every collected line, and those before startFrac are marked done.
// Each pass then handles the nearest remaining intercept, with ties going to the earlier one in
// the list, and marks it done.
bool SightCheck::P_SightTraverseIntercepts()
{
	TArray<intercept_t> &intercepts = Lists().intercepts;
	unsigned counted = 0;
	for (intercept_t &in : intercepts)
	{
		const divline_t dl = P_LineDivline(in.d.line);
		in.fraction = P_InterceptVector(&trace, &dl);
		if (in.fraction < startFrac)
			in.fraction = kSightFracDone;
		else
			counted++;
	}

	while (counted-- > 0)
	{
		double nearest = kSightFracDone;
		intercept_t *next = nullptr;
		for (intercept_t &in : intercepts)
		{
			if (in.fraction < nearest)
			{
				nearest = in.fraction;
				next = &in;
			}
		}
		if (next == nullptr)
			break;
		if (!PTR_SightTraverse(*next))
			return false;
		next->fraction = kSightFracDone;
	}

	// In the target's own sector a 3D floor between the cone's edges at the
	// last crossing and at the target hides it.
	if (lastSector == target->Sector && FloorsOf(lastSector).Size() > 0)
	{
		// Cone edge heights at the target, fraction 1.
		const double topZ = eye.Z + upperSlope;
		const double bottomZ = eye.Z + lowerSlope;
		for (const F3DFloor *ff : FloorsOf(lastSector))
		{
			if (!Qualifies(ff))
				continue;
			const double b = ff->bottom.plane->ZatPoint(endPoint.X, endPoint.Y);
			const double t = ff->top.plane->ZatPoint(endPoint.X, endPoint.Y);
			// A floor bottom that is at or above both previous edges but below both edges at the
			// target means the cone rose into it. Example: previous edges 60 and 40, target edges
			// 100 and 80, bottom 64 hides the target. The top test is the same going down.
			if (b >= prevTopZ && b < topZ && b >= prevBottomZ && b < bottomZ)
				return false;
			if (t <= prevBottomZ && t > bottomZ && t <= prevTopZ && t > topZ)
				return false;
		}
	}
	return true;
}

bool SightCheck::PTR_SightTraverse(const intercept_t &in)
{
	const line_t *li = in.d.line;
	const double frac = in.fraction;
	// With COMPATF_TRACE, a line with the same sector on both sides is passed untouched.
	if ((i_compatflags & COMPATF_TRACE) && li->frontsector == li->backsector)
		return true;

	const DVector2 at(trace.x + trace.dx * frac, trace.y + trace.dy * frac);
	SightOpening open;
	P_SightOpening(open, li, at.X, at.Y);
	// A blocking line closes the gap, but its portals are still looked at below.
	if (LineBlocksSight(li, flags))
	{
		open.range = 0;
		open.bottom = open.top;
	}
	if (open.range == 0 && open.portalFlags == 0 && !HasLinkedLinePortal(li))
		return false;
	// A crossing at the eye passes without narrowing, avoiding a division by zero.
	if (frac == 0)
		return true;

	// The open-plane markers carry no height: they never narrow the cone.
	if (open.bottom > -kSightOpenHeight && open.bottom < kSightOpenHeight)
	{
		// Example: eye 42 and bottom 24 at fraction 0.5 give slope (24 - 42) / 0.5 = -36, which
		// becomes lowerSlope if it is higher.
		const double slope = (open.bottom - eye.Z) / frac;
		if (slope > lowerSlope)
			lowerSlope = slope;
	}
	if (open.top < kSightOpenHeight && open.top > -kSightOpenHeight)
	{
		const double slope = (open.top - eye.Z) / frac;
		if (slope < upperSlope)
			upperSlope = slope;
	}

	int eyeSide = -1;
	if (open.portalFlags != 0)
	{
		// When the eye is on the back side, the front and back bits are swapped, so bits 2 and 8
		// always mean the far side. Example: front ceiling only (1) becomes 2 and queues a ceiling
		// task beyond. A plane task is queued only when the far plane passes and the near one does
		// not.
		eyeSide = SightPointSide(eye, li);
		const sector_t *beyond;
		int pf = open.portalFlags;
		if (eyeSide == 0)
			beyond = li->backsector;
		else
		{
			if (li->backsector == nullptr)
				return false;
			beyond = li->frontsector;
			pf = ((pf & 1) << 1) | ((pf & 2) >> 1) | ((pf & 4) << 1) | ((pf & 8) >> 1);
		}
		if (portalDir != 0 && (pf & 3) == 2)
			AddTask(frac, 1, beyond->GetOppositePortalGroup(sector_t::ceiling));
		if (portalDir != 1 && (pf & 12) == 8)
			AddTask(frac, 0, beyond->GetOppositePortalGroup(sector_t::floor));
	}

	// The trace stops at any line with a portal destination; a task carries on from there in the
	// destination group.
	if (const line_t *dest = LinePortalDestination(li))
	{
		AddTask(frac, portalDir, dest->frontsector->PortalGroup);
		return false;
	}

	if (upperSlope <= lowerSlope || open.range == 0)
		return false;

	const bool frontFloors = FloorsOf(li->frontsector).Size() > 0;
	const bool backFloors = li->backsector != nullptr && FloorsOf(li->backsector).Size() > 0;
	if (frontFloors || backFloors)
	{
		if (eyeSide < 0)
			eyeSide = SightPointSide(eye, li);
		if (!CrossFloorsAtLine(li, frac, at, eyeSide))
			return false;
		// Past the line, the trace stands in the sector on the side away from the eye.
		lastSector = eyeSide == 0 ? li->backsector : li->frontsector;
	}
	else
		lastSector = nullptr;

	// These edge heights are kept for the next crossing's floor tests.
	prevTopZ = eye.Z + upperSlope * frac;
	prevBottomZ = eye.Z + lowerSlope * frac;
	return true;
}

// True when a qualifying floor in sec overlaps the height range, bounds included; a null sector
// has none.
bool SightCheck::AnyQualifyingOverlap(const sector_t *sec, const DVector2 &at, double bottom, double top) const
{
	if (sec == nullptr)
		return false;
	for (const F3DFloor *ff : FloorsOf(sec))
	{
		if (!Qualifies(ff))
			continue;
		const double b = ff->bottom.plane->ZatPoint(at.X, at.Y);
		const double t = ff->top.plane->ZatPoint(at.X, at.Y);
		if (b <= top && t >= bottom)
			return true;
	}
	return false;
}

// Each qualifying floor on either side becomes a slope range at the crossing. One that covers the
// upper edge hides the target when it also covers the lower edge; otherwise it lowers upperSlope
// to its bottom. Example: cone 10 to -20 and a floor spanning 0 to 15 leave 0 to -20. A floor over
// the lower edge raises lowerSlope to its top.
bool SightCheck::CrossFloorsAtLine(const line_t *li, double frac, const DVector2 &at, int eyeSide)
{
	for (int i = 1; i <= 2; i++)
	{
		const sector_t *sec = i == 1 ? li->frontsector : li->backsector;
		const sector_t *other = i == 1 ? li->backsector : li->frontsector;
		if (sec == nullptr)
			continue;
		const double topZ = eye.Z + upperSlope * frac;
		const double bottomZ = eye.Z + lowerSlope * frac;
		for (const F3DFloor *ff : FloorsOf(sec))
		{
			if (!Qualifies(ff))
				continue;
			const double b = ff->bottom.plane->ZatPoint(at.X, at.Y);
			const double t = ff->top.plane->ZatPoint(at.X, at.Y);
			const double hi = (t - eye.Z) / frac;
			const double lo = (b - eye.Z) / frac;
			if (hi >= upperSlope)
			{
				if (lo <= lowerSlope)
					return false;
				if (lo < upperSlope)
					upperSlope = lo;
			}
			else if (lo > lowerSlope)
			{
				// Inside the cone without cutting an edge: it hides only
				// where a floor on the other side closes the gap beside it.
				if (AnyQualifyingOverlap(other, at, b, t))
					return false;
			}
			else if (hi > lowerSlope)
				lowerSlope = hi;

			// In the sector the trace came through, a floor face crossed since the last line also
			// cuts the cone.
			if (sec == lastSector && eyeSide == i - 1)
			{
				if (prevTopZ <= b && topZ > t)
					upperSlope = lo;
				if (prevBottomZ >= t && bottomZ < t)
					lowerSlope = hi;
			}
			if (upperSlope <= lowerSlope)
				return false;
		}
	}
	return true;
}

// Uses the looker's height sector. The looker wholly below its fake floor cannot see a target at
// or above it, and likewise above the fake ceiling; callers test both ways round.
bool TargetHiddenByFakeFloor(AActor *looker, AActor *target)
{
	const sector_t *hs = looker->Sector->GetHeightSec();
	if (hs == nullptr)
		return false;
	const double lookerFloor = hs->floorplane.ZatPoint(looker->pos.X, looker->pos.Y);
	const double targetFloor = hs->floorplane.ZatPoint(target->pos.X, target->pos.Y);
	const double lookerCeiling = hs->ceilingplane.ZatPoint(looker->pos.X, looker->pos.Y);
	const double targetCeiling = hs->ceilingplane.ZatPoint(target->pos.X, target->pos.Y);
	return (looker->pos.Z + looker->Height <= lookerFloor && target->pos.Z >= targetFloor) ||
	       (looker->pos.Z >= lookerCeiling && target->pos.Z + target->Height <= targetCeiling);
}

// Cheap tests run first: reject matrix, invisibility roll, fake floors, then the traces.
bool CheckSightStages(AActor *looker, AActor *target, int flags)
{
	// An actor outside the level sees nothing and is seen by nothing.
	if (looker == nullptr || target == nullptr || looker->Sector == nullptr || target->Sector == nullptr)
		return false;

	if (rejectmatrix != nullptr)
	{
		// Bit index is looker sector times sector count plus target sector. Example: 10 sectors,
		// looker 3, target 7 give 37, which is byte 4, bit 5.
		const uint64_t p = uint64_t(unsigned(looker->Sector->sectornum)) * level.sectors.Size() +
		                   unsigned(target->Sector->sectornum);
		if (rejectmatrix[p >> 3] & (1 << (p & 7)))
		{
			Counters.rejectHits++;
			return false;
		}
	}

	if (!(flags & SIGHT_IGNOREINVISIBLE) &&
	    ((target->renderflags & RF_INVISIBLE) || !target->RenderStyle.IsVisible(target->Alpha)))
	{
		const int roll = bglobal.Thinking ? pr_botchecksight() : pr_checksight();
		// A roll above 50 hides an invisible target; a lower roll lets the check go on.
		if (roll > 50)
			return false;
	}

	if (!(flags & SIGHT_IGNOREFAKEFLOORS))
	{
		if (TargetHiddenByFakeFloor(looker, target) || TargetHiddenByFakeFloor(target, looker))
			return false;
	}

	ValidCountNext();
	TArray<SightTask> &tasks = Lists().tasks;
	tasks.Clear();

	sector_t *eyeSector = nullptr;
	// The eye's sector is found through portals at eye height; direction -1 lets the first trace
	// queue both planes.
	looker->GetPortalTransition(looker->Height * 0.75, &eyeSector);
	SightCheck first(looker, target, flags, eyeSector->PortalGroup, -1, 0, eyeSector);
	if (first.P_SightPathTraverse())
		return true;

	const DVector3 targetHere = target->PosRelative(looker->Sector->PortalGroup);
	const double distance = DVector2(targetHere.X - looker->pos.X, targetHere.Y - looker->pos.Y).Length();
	// Traces append tasks; a ring of line and plane portals would append
	// one for every task run, so the walk is bounded like the block walk.
	for (unsigned i = 0; i < tasks.Size() && i < kSightMaxTasks; i++)
	{
		// Each follow-up starts a little past its portal: 1/distance of the trace, about one map
		// unit. Example: a distance of 512 adds about 0.00195.
		tasks[i].frac += 1 / distance;
		// Copied out first, since the trace pushes to the same array.
		const SightTask task = tasks[i];
		SightCheck follow(looker, target, flags, task.portalGroup, task.direction, task.frac, nullptr);
		follow.SetCone(task.upperSlope, task.lowerSlope);
		if (follow.P_SightPathTraverse())
			return true;
	}
	return false;
}

class Stat_sight : public FStat
{
public:
	Stat_sight() : FStat("sight") {}

	FString GetStats() override
	{
		FString out;
		// Tic time and maximum in milliseconds, then lines collected, reject hits, early outs,
		// full traversals, corner crossings and lost traces.
		out.Format("%04.1f ms (%04.1f max), %5d %2d%4d%4d%4d%4d\n", SightTicSeconds * 1000, SightMaxSeconds * 1000,
		    Counters.linesCollected, Counters.rejectHits, Counters.earlyOuts, Counters.fullTraversals,
		    Counters.cornerCrossings, Counters.lostTraces);
		return out;
	}
};

Stat_sight StaticStat_sight;

} // namespace

bool P_CheckSight(AActor *looker, AActor *target, int flags)
{
#ifdef THYRREL_TEST_HOOKS
	// Line specials must not run a check from inside one.
	assert(!SightCheckRunning);
	SightCheckRunning = true;
#endif
	// Subtracting the clock before and adding it after adds the elapsed time. Example: 10.002 then
	// 10.005 adds 0.003.
	SightTicSeconds -= SightClockSeconds();
	const bool seen = CheckSightStages(looker, target, flags);
	SightTicSeconds += SightClockSeconds();
#ifdef THYRREL_TEST_HOOKS
	SightCheckRunning = false;
	if (SightTestHooks.Observer != nullptr)
		SightTestHooks.Observer(looker, target, flags, seen);
#endif
	return seen;
}

void P_ResetSightCounters(bool full)
{
#ifdef THYRREL_TEST_HOOKS
	if (SightTestHooks.ResetObserver != nullptr)
		SightTestHooks.ResetObserver(full);
#endif
	// A full reset clears the maximum before this tic is folded in, so the maximum ends as this
	// tic's time.
	if (full)
		SightMaxSeconds = 0;
	if (SightTicSeconds > SightMaxSeconds)
		SightMaxSeconds = SightTicSeconds;
	SightTicSeconds = 0;
	Counters = SightCounters();
}

unsigned P_SightListCapacity()
{
	// The sum of the allocated sizes, not the counts in use.
	return Lists().intercepts.Max() + Lists().tasks.Max();
}

#ifdef THYRREL_TEST_HOOKS
unsigned P_SightTaskCount()
{
	return Lists().tasks.Size();
}
#endif

// CheckSight(Actor target, int flags = 0): whether the calling actor sees
// the target.
ACTOR_NATIVE(CheckSight)
{
	AActor *self = a.Self();
	// A null target is refused here; argument 2 gives the flags.
	AActor *target = a.ObjectNotNull<AActor>(1, "\"target\"");
	return NativeReturn(rets, numrets, P_CheckSight(self, target, a.Int(2)));
}
