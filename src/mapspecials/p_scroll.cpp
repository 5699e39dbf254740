/*
 * Scroller thinkers move one target each tic: the texture offsets of chosen parts of a wall side,
 * the offsets of a floor or ceiling plane, or a carry amount. The carry amount is added to
 * level.sectorScrolls, and the actors touching that sector are marked MF8_CARRYPENDING. The speed
 * is the stored dx and dy, scaled each tic by how far a control sector's summed floor and ceiling
 * heights moved, and kept as a running velocity when acceleration is on. The two full constructors
 * take the interpolations of what will move, or register a carry sector with level.AddScroller,
 * and OnDestroy releases those interpolations. P_SpawnScrollers builds scrollers from line
 * specials at level start, and SetWallScroller and SetScroller retune or add them by line ID or
 * sector tag at run time.
 */
#include "mapspecials/p_scroll.h"

#include <cmath>
#include <utility>

#include "console/c_console.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "objects/serializer.h"
#include "playsim/actor.h"
#include "playsim/p_secnodes.h"
#include "swrenderer/view/r_interpolate.h"

IMPLEMENT_CLASS(DScroller, false, true)
IMPLEMENT_POINTERS_START(DScroller)
IMPLEMENT_POINTER(m_Interpolations[0])
IMPLEMENT_POINTER(m_Interpolations[1])
IMPLEMENT_POINTER(m_Interpolations[2])
IMPLEMENT_POINTERS_END

namespace
{

int SideIndexOf(const side_t *side)
{
	return int(side - &level.sides[0]);
}

// A middle texture that is solid for actors stays put on a two-sided line:
// scrolling it would move what actors stand on out from under them.
bool MiddlePartScrolls(const side_t *side)
{
	const line_t *line = side->linedef;
	return line == nullptr || line->backsector == nullptr || !(line->flags & ML_3DMIDTEX);
}

// The control sector's floor plus ceiling height at its centre spot.
double ControlHeight(const sector_t *control)
{
	// Tick scrolls by changes in this sum. Floor 0 and ceiling 128 give 128, and raising both by 8
	// gives 144, a change of 16. Lowering the floor by 8 while raising the ceiling by 8 leaves the
	// sum unchanged, so nothing scrolls.
	const DVector2 &spot = control->centerspot;
	return control->floorplane.ZatPoint(spot.X, spot.Y) + control->ceilingplane.ZatPoint(spot.X, spot.Y);
}

sector_t *ScrollSectorAt(int index)
{
	// The unsigned cast turns a negative index, such as the -1 meaning no control sector, into a
	// huge value that fails the size check. Null comes back instead of a read before the array.
	return unsigned(index) < level.sectors.Size() ? &level.sectors[unsigned(index)] : nullptr;
}

void ScrollPlane(sector_t::splane &plane, double dx, double dy)
{
	// The plane's angle plus its base angle turns the movement, and with a total of 0 the deltas
	// add unchanged. Otherwise they are rotated: where the cosine is 0 and the sine 1, dx 1 and dy
	// 0 leave xOffset alone and lower yOffset by 1.
	const double angle = plane.Angle + plane.baseAngle;
	if (angle == 0)
	{
		plane.xOffset += dx;
		plane.yOffset += dy;
		return;
	}
	const DAngle a(angle);
	const double c = a.Cos(), s = a.Sin();
	plane.xOffset += -dx * c + dy * s;
	plane.yOffset += -dx * s - dy * c;
}

} // namespace

DScroller::DScroller(EScroll type, double dx, double dy, int control, int affectee, int accel, EScrollPos scrollpos)
    : DThinker(STAT_SCROLLER), m_Type(type), m_dx(dx), m_dy(dy), m_Affectee(affectee), m_Control(control),
      m_Accel(accel), m_Parts(scrollpos)
{
	// Seeding the last height with the present one makes the first Tick see only movement since
	// creation. Left at 0, the first tic would scroll by the whole summed height.
	if (const sector_t *controlSector = ScrollSectorAt(control))
		m_LastHeight = ControlHeight(controlSector);
	TakeInterpolations();
}

// m_dx becomes the negated part of the given speed along the line, and m_dy the part across it.
// The line must have a front side, since SideIndexOf reads sidedef[0].
DScroller::DScroller(double dx, double dy, const line_t *l, int control, int accel, EScrollPos scrollpos)
    : DThinker(STAT_SCROLLER), m_Type(sc_side), m_Affectee(SideIndexOf(l->sidedef[0])), m_Control(control),
      m_Accel(accel), m_Parts(scrollpos)
{
	double m = std::fabs(l->dx), n = std::fabs(l->dy);
	if (n > m)
		std::swap(m, n);
	// A line whose two ends meet has no direction: it scrolls nothing,
	// rather than adding 0 / 0 to the offsets every tic.
	if (m > 0)
	{
		// d is the line's length. For a line with dx 3 and dy 4, m is 4 and n is 3, atan2 gives
		// about 36.87 degrees, the sine of 126.87 degrees is 0.8, and 4 / 0.8 is 5.
		const double d = m / DAngle(std::atan2(n, m) * (180.0 / PI) + 90.0).Sin();
		// For a line running along x with dx 64 and dy 0, d is 64, so m_dx becomes -dx and m_dy
		// stays dy.
		m_dx = -(dy * l->dy + dx * l->dx) / d;
		m_dy = -(dx * l->dy - dy * l->dx) / d;
	}
	if (const sector_t *controlSector = ScrollSectorAt(control))
		m_LastHeight = ControlHeight(controlSector);
	TakeInterpolations();
}

// Each wall part in m_Parts gets its own slot: 0 top, 1 middle, 2 bottom. Floor and ceiling use
// slot 0. A carry scroller takes no interpolation but registers its sector, and OnDestroy releases
// exactly these slots.
void DScroller::TakeInterpolations()
{
	switch (m_Type)
	{
	case sc_side:
		if (side_t *side = GetWall())
		{
			// Decals would slide off the texture they were placed on.
			side->Flags |= WALLF_NOAUTODECALS;
			if (m_Parts & scw_top)
				m_Interpolations[0] = side->SetInterpolation(side_t::top);
			if ((m_Parts & scw_mid) && MiddlePartScrolls(side))
				m_Interpolations[1] = side->SetInterpolation(side_t::mid);
			if (m_Parts & scw_bottom)
				m_Interpolations[2] = side->SetInterpolation(side_t::bottom);
		}
		break;
	case sc_floor:
		if (sector_t *sector = GetSector())
			m_Interpolations[0] = sector->SetInterpolation(SLOT_FloorScroll, false);
		break;
	case sc_ceiling:
		if (sector_t *sector = GetSector())
			m_Interpolations[0] = sector->SetInterpolation(SLOT_CeilingScroll, false);
		break;
	case sc_carry:
		level.AddScroller(m_Affectee);
		break;
	}
}

side_t *DScroller::GetWall() const
{
	if (m_Type != sc_side || unsigned(m_Affectee) >= level.sides.Size())
		return nullptr;
	return &level.sides[unsigned(m_Affectee)];
}

sector_t *DScroller::GetSector() const
{
	return m_Type == sc_side ? nullptr : ScrollSectorAt(m_Affectee);
}

bool DScroller::AffectsWall(const side_t *wall) const
{
	// The type test keeps a floor, ceiling or carry scroller, whose GetWall is null, from matching
	// a null wall. For a wall scroller the match is by pointer.
	return m_Type == sc_side && GetWall() == wall;
}

void DScroller::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	int type = m_Type, parts = m_Parts;
	::Serialize(arc, "type", type, static_cast<int *>(nullptr));
	::Serialize(arc, "dx", m_dx, static_cast<double *>(nullptr));
	::Serialize(arc, "dy", m_dy, static_cast<double *>(nullptr));
	::Serialize(arc, "affectee", m_Affectee, static_cast<int *>(nullptr));
	::Serialize(arc, "control", m_Control, static_cast<int *>(nullptr));
	::Serialize(arc, "lastheight", m_LastHeight, static_cast<double *>(nullptr));
	::Serialize(arc, "vdx", m_vdx, static_cast<double *>(nullptr));
	::Serialize(arc, "vdy", m_vdy, static_cast<double *>(nullptr));
	::Serialize(arc, "accel", m_Accel, static_cast<int *>(nullptr));
	::Serialize(arc, "parts", parts, static_cast<int *>(nullptr));
	::Serialize(arc, "interpolations", m_Interpolations, static_cast<TGCPtr<DInterpolation>(*)[3]>(nullptr));
	if (arc.isReading())
	{
		// A kind from outside the four scrolls nothing; a wall part outside
		// the three is never looked at.
		m_Type = type >= sc_side && type <= sc_carry ? EScroll(type) : sc_side;
		// A saved type of 7, say, loads as sc_side with affectee -1, which GetWall rejects, so the
		// scroller moves nothing.
		if (type != m_Type)
			m_Affectee = -1;
		// A saved parts value of 9 keeps only bit 1, the top.
		m_Parts = EScrollPos(parts & scw_all);
		// A loaded scroller is built by the default constructor and never runs TakeInterpolations,
		// so the carry registration is redone here.
		if (m_Type == sc_carry)
			level.AddScroller(m_Affectee);
	}
}

void DScroller::OnDestroy()
{
	for (TGCPtr<DInterpolation> &interpolation : m_Interpolations)
	{
		if (DInterpolation *interp = interpolation.Get())
			interp->DelRef();
		interpolation = nullptr;
	}
	Super::OnDestroy();
}

void DScroller::Tick()
{
	double dx = m_dx, dy = m_dy;
	if (m_Control != -1)
	{
		if (const sector_t *control = ScrollSectorAt(m_Control))
		{
			const double height = ControlHeight(control);
			// A rate of 0.5 with a control that rose by 16 moves 8 this tic; a control that did
			// not move gives 0.
			const double delta = height - m_LastHeight;
			m_LastHeight = height;
			dx *= delta;
			dy *= delta;
		}
	}
	// The tic's amount adds onto the velocity kept from earlier tics. Rate 0.5 with the control
	// rising 16 once gives 8 that tic, and since m_vdx stays 8, the target keeps moving 8 per tic
	// after the control stops.
	if (m_Accel)
	{
		m_vdx = dx += m_vdx;
		m_vdy = dy += m_vdy;
	}
	if (dx == 0 && dy == 0)
		return;

	switch (m_Type)
	{
	case sc_side:
		if (side_t *side = GetWall())
		{
			if (m_Parts & scw_top)
			{
				side->textures[side_t::top].xOffset += dx;
				side->textures[side_t::top].yOffset += dy;
			}
			if ((m_Parts & scw_mid) && MiddlePartScrolls(side))
			{
				side->textures[side_t::mid].xOffset += dx;
				side->textures[side_t::mid].yOffset += dy;
			}
			if (m_Parts & scw_bottom)
			{
				side->textures[side_t::bottom].xOffset += dx;
				side->textures[side_t::bottom].yOffset += dy;
			}
		}
		break;
	case sc_floor:
		if (sector_t *sector = GetSector())
			ScrollPlane(sector->planes[sector_t::floor], dx, dy);
		break;
	case sc_ceiling:
		if (sector_t *sector = GetSector())
			ScrollPlane(sector->planes[sector_t::ceiling], dx, dy);
		break;
	case sc_carry:
		// The affectee must index both level.sectors and level.sectorScrolls. The amount adds into
		// that sector's entry, and every actor on its touching list is flagged.
		if (sector_t *sector = GetSector(); sector != nullptr && unsigned(m_Affectee) < level.sectorScrolls.Size())
		{
			level.sectorScrolls[unsigned(m_Affectee)] += DVector2(dx, dy);
			for (msecnode_t *node = sector->touching_thinglist; node != nullptr; node = node->ownernext)
				node->thing->flags8 |= MF8_CARRYPENDING;
		}
		break;
	}
}

void P_CreateScroller(EScroll type, double dx, double dy, int control, int affectee, int accel, EScrollPos scrollpos)
{
	new DScroller(type, dx, dy, control, affectee, accel, scrollpos);
}

void SetWallScroller(int id, int sidechoice, double dx, double dy, EScrollPos parts)
{
	parts = EScrollPos(parts & scw_all);
	if (parts == 0 || unsigned(sidechoice) > 1)
		return;

	// The scrollers of exactly these parts on the chosen side of a line
	// with the ID.
	auto matches = [&](const DScroller *scroller) {
		const side_t *wall = scroller->GetWall();
		if (wall == nullptr || scroller->GetScrollParts() != parts || wall->linedef == nullptr)
			return false;
		const line_t *line = wall->linedef;
		return tagManager.LineHasID(line, id) && line->sidedef[sidechoice] == wall;
	};

	TArray<const side_t *> updated;
	FThinkerIterator it(RUNTIME_CLASS(DScroller), STAT_SCROLLER);
	for (DThinker *thinker; (thinker = it.Next()) != nullptr;)
	{
		auto *scroller = static_cast<DScroller *>(thinker);
		if (!matches(scroller))
			continue;
		// A speed of 0 destroys every matching scroller and, below, creates none.
		if (dx == 0 && dy == 0)
		{
			scroller->Destroy();
			continue;
		}
		scroller->SetRate(dx, dy);
		updated.Push(scroller->GetWall());
	}
	if (dx == 0 && dy == 0)
		return;

	FLineIdIterator lines(id);
	for (int linenum; (linenum = lines.Next()) >= 0;)
	{
		const side_t *side = level.lines[unsigned(linenum)].sidedef[sidechoice];
		if (side == nullptr)
			continue;
		bool found = false;
		for (const side_t *done : updated)
			found = found || done == side;
		if (!found)
			new DScroller(sc_side, dx, dy, -1, SideIndexOf(side), 0, parts);
	}
}

void SetScroller(int tag, EScroll type, double dx, double dy)
{
	if (type == sc_side)
		return;
	int changed = 0;
	FThinkerIterator it(RUNTIME_CLASS(DScroller), STAT_SCROLLER);
	for (DThinker *thinker; (thinker = it.Next()) != nullptr;)
	{
		auto *scroller = static_cast<DScroller *>(thinker);
		if (scroller->IsType(type) && scroller->GetSector() != nullptr &&
		    tagManager.SectorHasTag(scroller->m_Affectee, tag))
		{
			changed++;
			scroller->SetRate(dx, dy);
		}
	}
	// If any scroller of the kind was retuned, no tagged sector gets a new one, even one that had
	// none. A speed of 0 only sets existing ones to 0.
	if (changed > 0 || (dx == 0 && dy == 0))
		return;
	FSectorTagIterator sectors(tag);
	for (int secnum; (secnum = sectors.Next()) >= 0;)
		new DScroller(type, dx, dy, -1, secnum, 0);
}

namespace
{

// A map carries all five arguments; the ones a special does not read from
// a map line should be 0, and a map that sets them was likely made for
// another special.
void ReportExtraArguments(int linenum, const line_t &line, int special)
{
	// Nothing is checked for an unknown special or one reading all five arguments. With map_args
	// 2, arguments 3 to 5, counted from 1 as the message prints them, must be 0.
	const FLineSpecial *spec = P_GetLineSpecialInfo(special);
	if (spec == nullptr || spec->map_args > 4)
		return;
	for (unsigned arg = spec->map_args; arg < 5; arg++)
	{
		if (line.args[arg] != 0)
			Printf("Line %d (type %d:%s), arg %u is %d (should be 0)\n", linenum, special, spec->name, arg + 1,
			    line.args[arg]);
	}
}

EScrollPos ScrollPartsOf(int arg)
{
	// 3 gives top and middle; 0, a negative value or anything above 7 gives all three.
	return arg > 0 && arg <= scw_all ? EScrollPos(arg) : scw_all;
}

struct ScrollLineDrive
{
	int control = -1;
	int accel = 0;
	double dx = 0, dy = 0;
};

// Control and acceleration of the model, floor and ceiling scroll lines,
// and their speed: from the line's own direction or from two arguments
// around 128.
ScrollLineDrive DriveOf(const line_t &line, int special)
{
	ScrollLineDrive drive;
	// Bit 1 or bit 2 of argument 1 makes the front sector the control, and bit 2 also turns on
	// acceleration. A line without a front sector gets no control.
	if (line.args[1] & 3)
	{
		drive.control = line.frontsector != nullptr ? line.frontsector->sectornum : -1;
		drive.accel = (line.args[1] & 2) ? 1 : 0;
	}
	if (special == Scroll_Texture_Model || (line.args[1] & 4))
	{
		drive.dx = line.dx / 32;
		drive.dy = line.dy / 32;
	}
	else
	{
		// In 64 bits: the arguments are any 32-bit value.
		drive.dx = double(int64_t(line.args[3]) - 128) / 32;
		drive.dy = double(int64_t(line.args[4]) - 128) / 32;
	}
	return drive;
}

void FrontSideScroller(const line_t &line, double dx, double dy, EScrollPos parts)
{
	if (line.sidedef[0] != nullptr)
		new DScroller(sc_side, dx, dy, -1, SideIndexOf(line.sidedef[0]), 0, parts);
}

// One plane or carry scroller for every sector with the tag, and for the
// front sector of every copy line of the tag whose argument 1 has the bit.
void TaggedSectorScrollers(EScroll type, int tag, double dx, double dy, const ScrollLineDrive &drive,
    const TArray<int> &copyLines, int copyBit)
{
	FSectorTagIterator sectors(tag);
	for (int secnum; (secnum = sectors.Next()) >= 0;)
		new DScroller(type, dx, dy, drive.control, secnum, drive.accel);
	for (int linenum : copyLines)
	{
		const line_t &copy = level.lines[unsigned(linenum)];
		// Bit 1 of a copy line's argument 1 joins ceiling scrolls, 2 floor scrolls and 4 carry, by
		// the bits the callers pass.
		if (copy.args[0] == tag && (copy.args[1] & copyBit) && copy.frontsector != nullptr)
			new DScroller(type, dx, dy, drive.control, copy.frontsector->sectornum, drive.accel);
	}
}

} // namespace

// Copy lines are gathered before any scroll line is read, since a copy line can come after the
// scroll line it joins. Their special is cleared so the second pass treats them as plain lines.
void P_SpawnScrollers()
{
	// Copy lines add the sectors they face to a scroll line's tag; one whose
	// sector carries the tag already would only double its scroller.
	TArray<int> copyLines;
	for (unsigned i = 0; i < level.lines.Size(); i++)
	{
		line_t &line = level.lines[i];
		if (line.special != Sector_CopyScroller)
			continue;
		if (line.frontsector == nullptr || !tagManager.SectorHasTag(line.frontsector, line.args[0]))
			copyLines.Push(int(i));
		line.special = 0;
	}

	for (unsigned i = 0; i < level.lines.Size(); i++)
	{
		line_t &line = level.lines[i];
		// The special is cleared first. The four single-direction wall specials and unknown
		// specials put it back, while Both, Model, Floor, Ceiling and Offsets leave the line with
		// none.
		const int special = line.special;
		ReportExtraArguments(int(i), line, special);
		line.special = 0;

		ScrollLineDrive drive;
		if (special >= Scroll_Texture_Model && special <= Scroll_Ceiling)
			drive = DriveOf(line, special);

		switch (special)
		{
		case Scroll_Texture_Left:
			FrontSideScroller(line, line.args[0] / 64., 0, ScrollPartsOf(line.args[1]));
			line.special = special;
			break;
		case Scroll_Texture_Right:
			FrontSideScroller(line, -(line.args[0] / 64.), 0, ScrollPartsOf(line.args[1]));
			line.special = special;
			break;
		case Scroll_Texture_Up:
			FrontSideScroller(line, 0, line.args[0] / 64., ScrollPartsOf(line.args[1]));
			line.special = special;
			break;
		case Scroll_Texture_Down:
			FrontSideScroller(line, 0, -(line.args[0] / 64.), ScrollPartsOf(line.args[1]));
			line.special = special;
			break;
		case Scroll_Texture_Both:
			// This applies only when argument 0 is 0. Speeds are differences of argument pairs
			// over 64: arguments 1 and 2 of 128 and 64 give dx 1, and arguments 4 and 3 of 0 and
			// 64 give dy -1.
			if (line.args[0] == 0)
			{
				FrontSideScroller(line, double(int64_t(line.args[1]) - line.args[2]) / 64,
				    double(int64_t(line.args[4]) - line.args[3]) / 64, scw_all);
			}
			break;
		case Scroll_Texture_Model: {
			FLineIdIterator lines(line.args[0]);
			for (int linenum; (linenum = lines.Next()) >= 0;)
			{
				const line_t &target = level.lines[unsigned(linenum)];
				if (unsigned(linenum) != i && target.sidedef[0] != nullptr)
					new DScroller(drive.dx, drive.dy, &target, drive.control, drive.accel);
			}
			break;
		}
		case Scroll_Floor:
			// Argument 2 picks what moves: 0 or a negative value moves the floor texture only, 1
			// the carry only, and 2 or more both. The floor's x speed is negated; the carry's is
			// not.
			if (line.args[2] != 1)
				TaggedSectorScrollers(sc_floor, line.args[0], -drive.dx, drive.dy, drive, copyLines, 2);
			if (line.args[2] > 0)
				TaggedSectorScrollers(sc_carry, line.args[0], drive.dx, drive.dy, drive, copyLines, 4);
			break;
		case Scroll_Ceiling:
			TaggedSectorScrollers(sc_ceiling, line.args[0], -drive.dx, drive.dy, drive, copyLines, 1);
			break;
		case Scroll_Texture_Offsets:
			if (const side_t *side = line.sidedef[0])
			{
				// The speed comes from the front side's middle offsets at level start, with x
				// negated: xOffset 2 and yOffset 1 give dx -2 and dy 1. Argument 0 picks the
				// parts.
				FrontSideScroller(line, -side->textures[side_t::mid].xOffset, side->textures[side_t::mid].yOffset,
				    ScrollPartsOf(line.args[0]));
			}
			break;
		default:
			line.special = special;
			break;
		}
	}
}
