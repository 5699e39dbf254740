// The automap's lines: the clipper and line drawer every pass draws with,
// the colour each level line is drawn in, the grid and the outline of one
// subsector.

#include <cmath>
#include <cstdint>

#include "core/colormatcher.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/po_man.h"
#include "mapspecials/portal.h"
#include "player/a_keys.h"
#include "player/m_cheat.h"
#include "playsim/actor.h"
#include "screens/am_map.h"
#include "video/v_video.h"

namespace
{

// Outcodes of the clipper.
enum : int
{
	OC_LEFT = 1,
	OC_RIGHT = 2,
	OC_BOTTOM = 4,
	OC_TOP = 8,
};

// Line flags the map reads.
constexpr uint32_t LineFlagSecret = 0x20;
constexpr uint32_t LineFlagNotOnMap = 0x80;
constexpr uint32_t LineFlagMapped = 0x100;
// The activations a player sets off: crossing, use, impact, push, use
// passing through, any crossing and use from the back.
constexpr uint32_t PlayerActivations = 0x4DB;
// A sector action's activation bits (in its health) for use on the floor
// or on a wall.
constexpr int ActionUsed = 0x30;

int MapCode(double x, double y)
{
	int code = 0;
	if (y > view_y2)
		code |= OC_TOP;
	else if (y < view_y)
		code |= OC_BOTTOM;
	if (x < view_x)
		code |= OC_LEFT;
	else if (x > view_x2)
		code |= OC_RIGHT;
	return code;
}

int WindowCode(const fpoint_t &p)
{
	int code = 0;
	if (p.y < 0)
		code |= OC_TOP;
	else if (p.y >= win_h)
		code |= OC_BOTTOM;
	if (p.x < 0)
		code |= OC_LEFT;
	else if (p.x >= win_w)
		code |= OC_RIGHT;
	return code;
}

fpoint_t ToWindow(const mpoint_t &p)
{
	return {TruncToInt32(scale_mtof * (p.x - view_x)), TruncToInt32(win_h - scale_mtof * (p.y - view_y))};
}

// The cut of the window line with the window edge the code names, in
// 64-bit products with division truncating toward zero.
fpoint_t Cut(const fline_t &fl, int code)
{
	const int64_t ax = fl.a.x, ay = fl.a.y, bx = fl.b.x, by = fl.b.y;
	const int64_t dx = bx - ax, dy = ay - by;
	if (code & OC_TOP)
		return {int(ax + dx * ay / dy), 0};
	if (code & OC_BOTTOM)
		return {int(ax + dx * (ay - win_h) / dy), win_h - 1};
	if (code & OC_RIGHT)
		return {win_w - 1, int(ay + (by - ay) * (win_w - 1 - ax) / dx)};
	return {0, int(ay + (by - ay) * (-ax) / dx)};
}

AMColor MatchedLockColor(int rgb)
{
	return {ColorMatcher.Pick((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff), 0xff000000u | uint32_t(rgb)};
}

// The map line of a level line's ends, moved by the displacement and turned
// with the map.
mline_t MapLine(const vertex_t *v1, const vertex_t *v2, const DVector2 &offset)
{
	mline_t ml = {{v1->x + offset.X, v1->y + offset.Y}, {v2->x + offset.X, v2->y + offset.Y}};
	if (AM_Rotating())
	{
		AM_rotatePoint(&ml.a.x, &ml.a.y);
		AM_rotatePoint(&ml.b.x, &ml.b.y);
	}
	return ml;
}

bool IsTeleportSpecial(int special, const int *)
{
	return special == 39 || special == 70 || special == 71 || special == 215;
}

bool IsExitSpecial(int special, const int *)
{
	return special == 74 || special == 75 || special == 243 || special == 244;
}

bool IsLockSpecial(int special, const int *args)
{
	return special == 83 || special == 85 || special == 13 || (special == 14 && args[3] != 0) ||
	       (special == 202 && args[4] != 0) || (special == 158 && args[2] != 0);
}

bool IsTriggerSpecial(int special, const int *)
{
	const FLineSpecial *info = P_GetLineSpecialInfo(special);
	if (info == nullptr || info->max_args < 0)
		return false;
	// At 1 the doors are left out: they show as what they are.
	if (am_showtriggerlines == 1)
	{
		for (int door : {10, 11, 12, 14, 202, 249})
		{
			if (special == door)
				return false;
		}
	}
	return true;
}

// The portal group a line is drawn with: a polyobject's line takes the group
// of where it stands now.
int LineGroup(const line_t &line)
{
	if (line.sidedef[0] != nullptr && (line.sidedef[0]->Flags & WALLF_POLYOBJ))
	{
		const subsector_t *sub = P_PointInSubsector(line.v1->x + line.dx / 2, line.v1->y + line.dy / 2);
		if (sub != nullptr && sub->sector != nullptr)
			return sub->sector->PortalGroup;
	}
	return line.frontsector != nullptr ? line.frontsector->PortalGroup : 0;
}

// The 3D floors of a sector that show as an edge: existing ones that can be
// seen.
bool CountedFloor(const F3DFloor *floor)
{
	return (floor->flags & F3D_EXISTS) && floor->alpha != 0;
}

const TArray<F3DFloor *> *FloorsOf(const sector_t *sector)
{
	return sector != nullptr && sector->e != nullptr ? &sector->e->XFloor.ffloors : nullptr;
}

// The colour a line is drawn in, or false when it is not drawn: the first
// of the tests that matches.
bool ClassifyLine(line_t &line, AMColor &color)
{
	const AutomapColorSet &set = current_colorset;
	sector_t *front = line.frontsector, *back = line.backsector;

	if (set[AutomapColorSet::SecretSectorColor].isValid() && am_map_secrets != 0)
	{
		for (const sector_t *sector : {front, back})
		{
			if (sector == nullptr || !(sector->Flags & SECF_WASSECRET))
				continue;
			if (!(sector->Flags & SECF_SECRET))
			{
				color = set[AutomapColorSet::SecretSectorColor];
				return true;
			}
			if (am_map_secrets == 2 && !(line.flags & LineFlagSecret))
			{
				color = set[AutomapColorSet::UnexploredSecretColor];
				return true;
			}
		}
	}
	if (line.flags & LineFlagSecret)
	{
		// A secret door looks like a plain wall unless the cheat is on.
		color = am_cheat != 0 && back != nullptr ? set[AutomapColorSet::SecretWallColor]
		                                         : set[AutomapColorSet::WallColor];
		return true;
	}
	if (set[AutomapColorSet::IntraTeleportColor].isValid() && AM_isTeleportBoundary(line))
	{
		color = set[AutomapColorSet::IntraTeleportColor];
		return true;
	}
	if (set[AutomapColorSet::InterTeleportColor].isValid() && AM_isExitBoundary(line))
	{
		color = set[AutomapColorSet::InterTeleportColor];
		return true;
	}
	int lock = 0;
	if (AM_isLockBoundary(line, &lock))
	{
		const int rgb = set.showlocks ? P_GetMapColorForLock(lock) : -1;
		color = rgb >= 0 ? MatchedLockColor(rgb) : set[AutomapColorSet::LockedColor];
		return true;
	}
	if (am_showtriggerlines != 0 && set[AutomapColorSet::SpecialWallColor].isValid() && AM_isTriggerBoundary(line))
	{
		color = set[AutomapColorSet::SpecialWallColor];
		return true;
	}
	if (back == nullptr)
	{
		color = set[AutomapColorSet::WallColor];
		return true;
	}
	if (front->floorplane != back->floorplane)
	{
		color = set[AutomapColorSet::FDWallColor];
		return true;
	}
	if (front->ceilingplane != back->ceilingplane)
	{
		color = set[AutomapColorSet::CDWallColor];
		return true;
	}
	if (AM_Check3DFloors(&line))
	{
		color = set[AutomapColorSet::EFWallColor];
		return true;
	}
	if (am_cheat >= 1 && am_cheat <= 3)
	{
		color = set[AutomapColorSet::TSWallColor];
		return true;
	}
	return false;
}

} // namespace

//==========================================================================
//
// Clipping and drawing
//
//==========================================================================

bool AM_clipMline(mline_t *ml, fline_t *fl)
{
	if (MapCode(ml->a.x, ml->a.y) & MapCode(ml->b.x, ml->b.y))
		return false;

	fl->a = ToWindow(ml->a);
	fl->b = ToWindow(ml->b);
	int code1 = WindowCode(fl->a), code2 = WindowCode(fl->b);
	// Each endpoint is cut at most once on each axis; the bound only keeps
	// a damaged line from turning forever.
	for (int cuts = 0; (code1 | code2) != 0; cuts++)
	{
		if ((code1 & code2) != 0 || cuts == 8)
			return false;
		if (code1 != 0)
		{
			fl->a = Cut(*fl, code1);
			code1 = WindowCode(fl->a);
		}
		else
		{
			fl->b = Cut(*fl, code2);
			code2 = WindowCode(fl->b);
		}
	}
	return true;
}

void AM_drawMline(mline_t *ml, const AMColor &color)
{
	fline_t fl;
	if (AM_clipMline(ml, &fl))
		screen->DrawLine(win_x + fl.a.x, win_y + fl.a.y, win_x + fl.b.x, win_y + fl.b.y, color.Index, color.RGB);
}

//==========================================================================
//
// Specials behind a line
//
//==========================================================================

bool AM_checkSectorActions(sector_t *sector, bool (*test)(int, const int *), int *specialptr, const int **argsptr,
    bool useonly)
{
	TGCPtr<AActor> *link = &sector->SecActTarget;
	while (AActor *action = link->Get())
	{
		if (action->ObjFlags & ObjDestroyed)
		{
			*link = nullptr;
			return false;
		}
		if ((!useonly || (action->health & ActionUsed)) && !(action->flags & MF_FRIENDLY) &&
		    test(action->special, action->args))
		{
			if (specialptr != nullptr)
				*specialptr = action->special;
			if (argsptr != nullptr)
				*argsptr = action->args;
			return true;
		}
		link = &action->tracer;
	}
	return false;
}

bool AM_checkSpecialBoundary(line_t &line, bool (*test)(int, const int *), int *specialptr, const int **argsptr)
{
	if ((line.activation & PlayerActivations) && test(line.special, line.args))
	{
		if (specialptr != nullptr)
			*specialptr = line.special;
		if (argsptr != nullptr)
			*argsptr = line.args;
		return true;
	}
	// Actions in front are shown only when they work from this side: used,
	// or reached by crossing into the sector behind.
	if (line.frontsector != nullptr &&
	    AM_checkSectorActions(line.frontsector, test, specialptr, argsptr, line.backsector == nullptr))
		return true;
	return line.backsector != nullptr && AM_checkSectorActions(line.backsector, test, specialptr, argsptr, false);
}

bool AM_isTeleportBoundary(line_t &line)
{
	return AM_checkSpecialBoundary(line, IsTeleportSpecial);
}

bool AM_isExitBoundary(line_t &line)
{
	return AM_checkSpecialBoundary(line, IsExitSpecial);
}

bool AM_isTriggerBoundary(line_t &line)
{
	return AM_checkSpecialBoundary(line, IsTriggerSpecial);
}

bool AM_isLockBoundary(line_t &line, int *lockptr)
{
	if (line.locknumber != 0)
	{
		if (lockptr != nullptr)
			*lockptr = line.locknumber;
		return true;
	}
	int special = 0;
	const int *args = nullptr;
	if (!AM_checkSpecialBoundary(line, IsLockSpecial, &special, &args))
		return false;
	if (lockptr != nullptr)
	{
		if (special == 13 || special == 14)
			*lockptr = args[3];
		else if (special == 158)
			*lockptr = args[2];
		else
			*lockptr = args[4];
	}
	return true;
}

bool AM_Check3DFloors(line_t *line)
{
	const TArray<F3DFloor *> *front = FloorsOf(line->frontsector);
	const TArray<F3DFloor *> *back = FloorsOf(line->backsector);
	int frontcount = 0, backcount = 0;
	if (front != nullptr)
		for (const F3DFloor *floor : *front)
			frontcount += CountedFloor(floor);
	if (back != nullptr)
		for (const F3DFloor *floor : *back)
			backcount += CountedFloor(floor);
	if (frontcount != backcount)
		return true;
	if (frontcount == 0)
		return false;
	for (const F3DFloor *mine : *front)
	{
		if (!CountedFloor(mine))
			continue;
		bool matched = false;
		for (const F3DFloor *theirs : *back)
		{
			if (CountedFloor(theirs) && theirs->model == mine->model && theirs->flags == mine->flags)
			{
				matched = true;
				break;
			}
		}
		if (!matched)
			return true;
	}
	return false;
}

//==========================================================================
//
// The passes
//
//==========================================================================

void AM_drawWalls(bool allmap)
{
	const int groups = Displacements.dimension;
	const bool overlay = am_portaloverlay;
	const bool mayReveal = am_showallenabled && !CheckCheatmode(false);
	AMColor color;
	for (int pass = overlay ? groups - 1 : -1; pass >= -1; pass--)
	{
		if (pass == map_portal_group)
			continue;
		DVector2 offset(0., 0.);
		if (pass >= 0 && unsigned(map_portal_group) < unsigned(groups))
			offset = Displacements(pass, map_portal_group).offset;
		for (line_t &line : level.lines)
		{
			const int group = LineGroup(line);
			if (pass >= 0 ? group != pass : overlay && group != map_portal_group)
				continue;
			mline_t ml = MapLine(line.v1, line.v2, offset);

			if (am_cheat == 0)
			{
				if (!(line.flags & LineFlagMapped))
				{
					if (allmap && (!(line.flags & LineFlagNotOnMap) || mayReveal))
						AM_drawMline(&ml, current_colorset[AutomapColorSet::NotSeenColor]);
					continue;
				}
				if ((line.flags & LineFlagNotOnMap) && !mayReveal)
					continue;
			}
			else if (am_cheat >= 4 && (line.flags & LineFlagNotOnMap) && !mayReveal)
			{
				continue;
			}

			if (groups >= 1 && group != map_portal_group)
				AM_drawMline(&ml, current_colorset[AutomapColorSet::PortalColor]);
			else if (ClassifyLine(line, color))
				AM_drawMline(&ml, color);
		}
	}
}

void AM_drawGrid(const AMColor &color)
{
	constexpr double Spacing = 128;
	// The square of the view's diagonal, so that a turned view is covered.
	const double d = std::sqrt(view_w * view_w + view_h * view_h);
	const double left = view_x - (d - view_w) / 2;
	const double bottom = view_y - (d - view_h) / 2;
	auto draw = [&](mline_t ml) {
		if (AM_Rotating())
		{
			AM_rotatePoint(&ml.a.x, &ml.a.y);
			AM_rotatePoint(&ml.b.x, &ml.b.y);
		}
		AM_drawMline(&ml, color);
	};
	for (double x = bmaporgx + Spacing * std::ceil((left - bmaporgx) / Spacing); x < left + d; x += Spacing)
		draw({{x, bottom}, {x, bottom + d}});
	for (double y = bmaporgy + Spacing * std::ceil((bottom - bmaporgy) / Spacing); y < bottom + d; y += Spacing)
		draw({{left, y}, {left + d, y}});
}

void AM_drawSeg(seg_t *seg, const AMColor &color)
{
	mline_t ml = MapLine(seg->v1, seg->v2, DVector2(0., 0.));
	AM_drawMline(&ml, color);
}

void AM_drawPolySeg(FPolySeg *seg, const AMColor &color)
{
	mline_t ml = {{seg->v1.X, seg->v1.Y}, {seg->v2.X, seg->v2.Y}};
	if (AM_Rotating())
	{
		AM_rotatePoint(&ml.a.x, &ml.a.y);
		AM_rotatePoint(&ml.b.x, &ml.b.y);
	}
	AM_drawMline(&ml, color);
}

void AM_showSS()
{
	const int s = am_showsubsector;
	if (s < 0 || s >= numsubsectors)
		return;
	const AMColor yellow = {ColorMatcher.Pick(255, 255, 0), 0xffffff00u};
	const AMColor red = {ColorMatcher.Pick(255, 0, 0), 0xffff0000u};
	subsector_t *sub = &subsectors[s];
	for (uint32_t i = 0; i < sub->numsegs; i++)
		AM_drawSeg(&sub->firstseg[i], yellow);

	PO_LinkToSubsectors();
	for (int i = 0; i < po_NumPolyobjs; i++)
	{
		for (FPolyNode *piece = polyobjs[i].pieces; piece != nullptr; piece = piece->nextOfOwner)
		{
			if (piece->leaf != sub)
				continue;
			for (FPolySeg &seg : piece->segments)
				AM_drawPolySeg(&seg, red);
		}
	}
}
