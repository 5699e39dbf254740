// 3D floors: their records made from the control lines at level start, the
// sorted and split list of each sector, its light bands and their colours.
// The floor and ceiling searches of a sector honour the floors in its list,
// and follow the stacked linked portals into the sectors beyond.

#include "mapspecials/p_3dfloors.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <utility>
#include <vector>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_sectors.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/p_tags.h"
#include "playsim/p_map.h"
#include "video/v_colormaps.h"

bool P_Has3DFloors(const sector_t *sector)
{
	return sector->e != nullptr && sector->e->XFloor.ffloors.Size() > 0;
}

namespace
{

// Only a 3D floor that is there and stops actors is stood on or bumped
// into.
bool StopsActors(const F3DFloor *rover)
{
	return (rover->flags & (F3D_EXISTS | F3D_SOLID)) == (F3D_EXISTS | F3D_SOLID);
}

} // namespace

namespace
{

void StoreResult(sector_t **resultsec, sector_t *sec, F3DFloor **resultffloor, F3DFloor *rover)
{
	if (resultsec != nullptr)
		*resultsec = sec;
	if (resultffloor != nullptr)
		*resultffloor = rover;
}

} // namespace

double sector_t::NextHighestCeilingAt(double x, double y, double bottomz, double topz, int flags, sector_t **resultsec,
    F3DFloor **resultffloor)
{
	sector_t *sec = this;
	// Each portal must lie above the one before, so a loop of portals ends.
	double limit = -FLT_MAX;
	while (true)
	{
		const double c = sec->ceilingplane.ZatPoint(x, y);
		if (sec->e != nullptr)
		{
			for (unsigned i = sec->e->XFloor.ffloors.Size(); i-- > 0;)
			{
				F3DFloor *rover = sec->e->XFloor.ffloors[i];
				if (!StopsActors(rover))
					continue;
				const double b = rover->bottom.plane->ZatPoint(x, y);
				if (!(b < c))
					continue;
				// A floor whose middle is nearer the top of the range than
				// its bottom lies above it.
				const double m = b + (rover->top.plane->ZatPoint(x, y) - b) / 2;
				if (std::fabs(bottomz - m) > std::fabs(topz - m))
				{
					StoreResult(resultsec, sec, resultffloor, rover);
					return b;
				}
			}
		}
		if ((flags & FLOORCEIL_NOPORTALS) || sec->PortalBlocksMovement(sector_t::ceiling) ||
		    limit >= sec->GetPortalPlaneZ(sector_t::ceiling))
		{
			StoreResult(resultsec, sec, resultffloor, nullptr);
			return c;
		}
		const DVector2 shift = sec->GetPortalDisplacement(sector_t::ceiling);
		x += shift.X;
		y += shift.Y;
		limit = sec->GetPortalPlaneZ(sector_t::ceiling);
		sec = P_PointInSubsector(x, y)->sector;
	}
}

double sector_t::NextLowestFloorAt(double x, double y, double z, int flags, double steph, sector_t **resultsec,
    F3DFloor **resultffloor)
{
	sector_t *sec = this;
	double limit = FLT_MAX;
	while (true)
	{
		const double f = sec->floorplane.ZatPoint(x, y);
		if (sec->e != nullptr)
		{
			for (F3DFloor *rover : sec->e->XFloor.ffloors)
			{
				if (!StopsActors(rover))
					continue;
				const double t = rover->top.plane->ZatPoint(x, y);
				bool below;
				if (flags & FLOORCEIL_3DLIMIT)
					below = f < t && z >= t;
				else
					below = t > f && (z >= t || (rover->bottom.plane->ZatPoint(x, y) < z && t < z + steph));
				if (below)
				{
					StoreResult(resultsec, sec, resultffloor, rover);
					return t;
				}
			}
		}
		if ((flags & FLOORCEIL_NOPORTALS) || sec->PortalBlocksMovement(sector_t::floor) ||
		    sec->GetPortalPlaneZ(sector_t::floor) >= limit)
		{
			StoreResult(resultsec, sec, resultffloor, nullptr);
			return f;
		}
		const DVector2 shift = sec->GetPortalDisplacement(sector_t::floor);
		x += shift.X;
		y += shift.Y;
		limit = sec->GetPortalPlaneZ(sector_t::floor);
		sec = P_PointInSubsector(x, y)->sector;
	}
}

namespace
{

// The control line specials that make 3D floors and the one that gives a
// content volume its contents.
constexpr int ExtraFloor_LightOnly = 50;
constexpr int Sector_SetContents = 161;

// The fade of each content number of a content volume, 1 to 9.
constexpr uint32_t ContentFades[9] = {
    0x80825032, 0x96FF5000, 0x9632FF32, 0x96001905, 0x96FF5000, 0x96A00A0A, 0x9680A080, 0x8080A080, 0x80004FA5,
};

// The render bits an invisible floor loses.
constexpr uint32_t F3D_VISIBLEBITS = F3D_DRAWSIDES | F3D_DRAWPLANES | F3D_BOTHFACES | F3D_INNERSIDES;

const FDynamicColormap *ColormapOf(const sector_t *sector)
{
	return sector->ColorMap != nullptr ? sector->ColorMap : &NormalLight;
}

uint32_t FadeOf(const sector_t *sector)
{
	return PalEntryValue(ColormapOf(sector)->FadeColor);
}

double HeightAtCenter(const secplane_t *plane, const sector_t *sector)
{
	return plane->ZatPoint(sector->centerspot.X, sector->centerspot.Y);
}

void SetPlaneRef(F3DFloor::planeref &ref, sector_t *model, int pos)
{
	ref.plane = pos == sector_t::ceiling ? &model->ceilingplane : &model->floorplane;
	ref.texture = &model->planes[pos].Texture;
	ref.model = model;
	ref.color = &model->SpecialColors[pos];
	ref.isCeiling = pos == sector_t::ceiling;
}

// One floor of control sector control inside target, with its inside copy
// when both faces are drawn. A control sector makes one floor (and its
// inside copy) in a target at most.
void Add3DFloorTo(sector_t *target, sector_t *control, line_t *master, uint32_t flags, int alpha)
{
	if (!(flags & F3D_INSIDE))
	{
		TArray<sector_t *> &attached = control->e->XFloor.attached;
		for (sector_t *sec : attached)
			if (sec == target)
				return;
		attached.Push(target);
	}

	auto *ffloor = new F3DFloor; // owned by the target's list
	ffloor->model = control;
	ffloor->target = target;
	if (flags & F3D_CEILINGBOTTOM)
		SetPlaneRef(ffloor->bottom, control, sector_t::ceiling);
	else
		SetPlaneRef(ffloor->bottom, control, sector_t::floor);
	if (flags & F3D_TARGETFLOOR)
	{
		SetPlaneRef(ffloor->top, control, sector_t::floor);
		ffloor->top.plane = &target->floorplane;
		ffloor->top.model = target;
		ffloor->topLightLevel = &target->lightlevel;
	}
	else
	{
		SetPlaneRef(ffloor->top, control, sector_t::ceiling);
		ffloor->topLightLevel = &control->lightlevel;
	}
	if (flags & F3D_UPSIDEDOWN)
	{
		std::swap(ffloor->top, ffloor->bottom);
		// A liquid seen from below reaches down to the target's floor.
		if (flags & F3D_LIQUID)
		{
			ffloor->bottom.plane = &target->floorplane;
			ffloor->bottom.model = target;
			ffloor->bottom.isCeiling = 0;
		}
	}
	ffloor->flags = flags;
	ffloor->master = master;
	ffloor->alpha = alpha;
	// Sloped surfaces are drawn by a renderer path that has no additive
	// translucency; the out-of-range alpha marks them. The inside copy keeps
	// the alpha it was given.
	if (!(flags & F3D_INSIDE) && (ffloor->top.plane->isSlope() || ffloor->bottom.plane->isSlope()))
	{
		ffloor->alpha = 65536;
		ffloor->flags &= ~F3D_ADDITIVE;
	}
	if (flags & F3D_INSIDE)
		std::swap(ffloor->top, ffloor->bottom);
	target->e->XFloor.ffloors.Push(ffloor);

	if (flags & F3D_BOTHFACES)
	{
		const uint32_t inside = (flags & (F3D_ADDITIVE | F3D_UPSIDEDOWN | F3D_TRANSLUCENT)) | F3D_INSIDE |
		    F3D_SHOTPASS | F3D_SEETHROUGH | F3D_NOLIGHT | F3D_DRAWPLANES | F3D_EXISTS;
		Add3DFloorTo(target, control, master, inside, alpha);
	}
}

// The alpha of a floor from its control line; a negative top texture id on
// the line's front side is an alpha the map loader kept from "#NNN".
void ApplyFloorAlpha(const line_t &line, uint32_t &flags, int &alpha)
{
	const int tex = line.sidedef[0]->GetTexture(side_t::top).GetIndex();
	if (alpha < 255 && tex < 0)
		alpha = -tex;
	else if (alpha < 1)
	{
		// Unseen, but it still shades.
		alpha = 0;
		flags &= ~F3D_VISIBLEBITS;
		return;
	}
	if (alpha < 255)
		flags |= F3D_TRANSLUCENT;
	else
		alpha = 255;
}

// The flags and alpha of a content volume, from the control sector's
// content line if it has one.
void ContentVolume(sector_t *control, uint32_t &flags, int &alpha)
{
	flags = F3D_EXISTS | F3D_SOLID | F3D_DRAWSIDES | F3D_DRAWPLANES | F3D_UPSIDEDOWN;
	alpha = 255;
	const line_t *contents = nullptr;
	for (int i = 0; i < control->linecount && contents == nullptr; i++)
	{
		const line_t *line = control->Lines[i];
		if (line->special == Sector_SetContents && line->frontsector == control)
			contents = line;
	}
	if (contents == nullptr)
		return;
	const int percent = std::clamp(contents->args[1], 0, 100);
	alpha = percent < 1 ? 0 : percent < 100 ? percent * 255 / 100 : 255;
	const int bits = contents->args[2];
	if (bits & 1)
		flags &= ~F3D_SOLID;
	if (bits & 2)
		flags |= F3D_SEETHROUGH;
	if (bits & 4)
		flags |= F3D_SHOTPASS;
	if (bits & 8)
		flags |= F3D_ADDITIVE;
	if (percent != 100)
		flags |= F3D_TRANSLUCENT;
	const int content = contents->args[0];
	if (content != 0)
	{
		flags |= F3D_LIQUID | F3D_BOTHFACES | F3D_INNERSIDES | F3D_FILLBELOW;
		// Content numbers past the table keep the control sector's colours.
		if (content >= 1 && content <= 9)
		{
			const FDynamicColormap *current = ColormapOf(control);
			control->ColorMap =
			    GetSpecialLights(current->LightColor, MakePalEntry(ContentFades[content - 1]), current->Desaturation);
		}
	}
}

// The flags of a plain 3D floor of the given kind; true when the alpha rule
// applies.
bool PlainFloorFlags(int kind, int param2, uint32_t &flags, int &alpha)
{
	if (kind == 4)
	{
		// A render patch: the target's own floor drawn again.
		flags = F3D_EXISTS | F3D_DRAWPLANES | F3D_NOLIGHT | F3D_FLIPPLANES | F3D_TARGETFLOOR;
		if (param2 & 1)
			flags |= F3D_SEETHROUGH;
		alpha = 255;
		return false;
	}
	static const uint32_t base[4] = {
	    0,
	    F3D_SOLID,
	    F3D_LIQUID | F3D_BOTHFACES | F3D_INNERSIDES | F3D_SEETHROUGH | F3D_SHOTPASS,
	    F3D_SEETHROUGH | F3D_SHOTPASS,
	};
	flags = base[kind & 3] | F3D_EXISTS | F3D_DRAWSIDES | F3D_DRAWPLANES;
	if (kind & 4)
		flags |= F3D_INNERSIDES | F3D_BOTHFACES;
	if (kind & 16)
		flags ^= F3D_SEETHROUGH;
	if (kind & 32)
		flags ^= F3D_SHOTPASS;
	if (param2 & 1)
		flags |= F3D_NOLIGHT;
	if (param2 & 2)
		flags |= F3D_LIGHTBELOW;
	if (param2 & 4)
		flags |= F3D_FOGVOLUME;
	if (param2 & 8)
		flags |= F3D_CEILINGBOTTOM;
	if (param2 & 16)
		flags |= F3D_SIDEUPPER;
	if (param2 & 32)
		flags |= F3D_SIDELOWER;
	if (param2 & 64)
		flags |= F3D_ADDITIVE | F3D_TRANSLUCENT;
	if ((param2 & 128) && !(flags & F3D_SOLID))
		flags |= F3D_FILLBELOW | F3D_SEETHROUGH | F3D_SHOTPASS;
	if (param2 & 512)
		flags |= F3D_WALLFOG;
	if (param2 & 1024)
		flags |= F3D_RESETLIGHT;
	return true;
}

void SpawnLightOnly(line_t &line)
{
	if (unsigned(line.args[1]) > 2)
		line.args[1] = 0;
	const int tag = line.args[0];
	if (tag == 0)
		return;
	FSectorTagIterator it(tag);
	for (int s; (s = it.Next()) >= 0;)
	{
		uint32_t flags = F3D_EXISTS | F3D_DRAWSIDES | F3D_DRAWPLANES | F3D_SEETHROUGH | F3D_SHOTPASS | F3D_WALLFOG;
		if (line.args[1] == 1)
			flags |= F3D_LIGHTBELOW;
		else if (line.args[1] == 2)
			flags |= F3D_RESETLIGHT;
		int alpha = 0;
		ApplyFloorAlpha(line, flags, alpha);
		Add3DFloorTo(&level.sectors[s], line.frontsector, &line, flags, alpha);
	}
}

void SpawnSet3DFloor(line_t &line, int lineindex)
{
	if (level.maptype == MAPTYPE_ORSEK)
	{
		// The binary format has one byte per argument: a line ID, or the
		// high byte of the tag, rides in the fifth.
		if (line.args[1] & 8)
			tagManager.AddLineID(lineindex, line.args[4]);
		else
		{
			line.args[0] = int(unsigned(line.args[0]) + 256u * unsigned(line.args[4]));
			line.args[4] = 0;
		}
	}
	const int tag = line.args[0];
	if (tag == 0)
		return;
	const int kind = line.args[1] & ~8;
	const int param2 = line.args[2];
	FSectorTagIterator it(tag);
	for (int s; (s = it.Next()) >= 0;)
	{
		uint32_t flags = 0;
		int alpha = line.args[3];
		if (kind == 0)
			ContentVolume(line.frontsector, flags, alpha);
		else if (PlainFloorFlags(kind, param2, flags, alpha))
			ApplyFloorAlpha(line, flags, alpha);
		Add3DFloorTo(&level.sectors[s], line.frontsector, &line, flags, alpha);
	}
}

} // namespace

void P_Spawn3DFloors()
{
	P_ObserveSetupStep("P_Spawn3DFloors");
	for (unsigned i = 0; i < level.lines.Size(); i++)
	{
		line_t &line = level.lines[i];
		if (line.special != ExtraFloor_LightOnly && line.special != Sector_Set3DFloor)
			continue;
		// A control line needs the control sector on its front side.
		if (line.sidedef[0] != nullptr && line.frontsector != nullptr && line.frontsector->e != nullptr)
		{
			if (line.special == ExtraFloor_LightOnly)
				SpawnLightOnly(line);
			else
				SpawnSet3DFloor(line, int(i));
			// The alpha kept in the top texture is no texture to draw.
			if (line.args[0] != 0 && line.sidedef[0]->GetTexture(side_t::top).GetIndex() < 1)
				line.sidedef[0]->SetTexture(side_t::top, FTextureID(0));
		}
		line.special = 0;
		for (int &arg : line.args)
			arg = 0;
	}
	for (sector_t &sec : level.sectors)
		P_Recalculate3DFloors(&sec);
}

namespace
{

// The sorting and splitting scratch, kept between calls so that a moving
// control plane allocates nothing.
std::vector<F3DFloor *> XFloorWork;

void SetSplit(F3DFloor *ffloor)
{
	ffloor->flags = (ffloor->flags | F3D_SPLIT) & ~F3D_EXISTS;
}

F3DFloor *DynamicCopy(const F3DFloor *of)
{
	auto *copy = new F3DFloor(*of); // owned by the target's list until the next recalculation
	copy->flags |= F3D_DYNAMIC;
	return copy;
}

// Orders the list by top height at the centre, highest first, and splits
// each non-solid floor where a solid one cuts it.
void SortAndSplit(sector_t *sector)
{
	TArray<F3DFloor *> &list = sector->e->XFloor.ffloors;
	std::vector<F3DFloor *> &work = XFloorWork;
	work.clear();
	for (F3DFloor *ffloor : list)
	{
		if (ffloor->flags & F3D_DYNAMIC)
			delete ffloor;
		else
		{
			if (ffloor->flags & F3D_SPLIT)
				ffloor->flags = (ffloor->flags & ~F3D_SPLIT) | F3D_EXISTS;
			work.push_back(ffloor);
		}
	}
	list.Clear();

	F3DFloor *solid = nullptr, *clipped = nullptr;
	double solidBottom = 0, clippedBottom = 0;
	while (!work.empty())
	{
		size_t best = 0;
		double height = HeightAtCenter(work[0]->top.plane, sector);
		for (size_t i = 1; i < work.size(); i++)
		{
			const double h = HeightAtCenter(work[i]->top.plane, sector);
			if (h > height)
			{
				height = h;
				best = i;
			}
		}
		F3DFloor *pick = work[best];
		work.erase(work.begin() + std::ptrdiff_t(best));
		const double bottom = HeightAtCenter(pick->bottom.plane, sector);

		if (pick->flags & F3D_INSIDE)
		{
			list.Push(pick);
			continue;
		}
		const bool nonSolid = (pick->flags & F3D_EXISTS) &&
		    ((pick->flags & (F3D_LIQUID | F3D_TRANSLUCENT)) || !(pick->flags & (F3D_DRAWSIDES | F3D_DRAWPLANES)));
		if (nonSolid)
		{
			if (solid != nullptr && solidBottom < height)
			{
				list.Push(pick);
				if (bottom > solidBottom)
					SetSplit(pick); // wholly inside the solid floor
				else
				{
					F3DFloor *below = DynamicCopy(pick);
					SetSplit(pick);
					below->top = solid->bottom;
					below->top.copied = true;
					list.Push(below);
					clipped = below;
					clippedBottom = bottom;
				}
			}
			else if (bottom > height)
			{
				// Upside down: only a surface at its top is left.
				F3DFloor *surface = DynamicCopy(pick);
				SetSplit(pick);
				surface->bottom = pick->top;
				surface->bottom.copied = true;
				list.Push(pick);
				list.Push(surface);
			}
			else
			{
				list.Push(pick);
				clipped = pick;
				clippedBottom = bottom;
			}
		}
		else if (clipped != nullptr && height > clippedBottom)
		{
			F3DFloor *above = DynamicCopy(clipped);
			SetSplit(clipped);
			above->bottom = pick->top;
			above->bottom.copied = true;
			list.Push(above);
			list.Push(pick);
			if (clippedBottom < bottom)
			{
				// The non-solid floor goes on below the solid one.
				F3DFloor *below = DynamicCopy(clipped);
				below->flags |= F3D_EXISTS;
				below->top = pick->bottom;
				below->top.copied = true;
				list.Push(below);
				clipped = below;
			}
			else
				clipped = nullptr;
			solid = pick;
			solidBottom = bottom;
		}
		else
		{
			if (solid == nullptr || solidBottom > bottom)
			{
				solid = pick;
				solidBottom = bottom;
			}
			list.Push(pick);
			clipped = nullptr;
		}
	}
}

// What lights a band: the level and colours in force below a surface.
struct BandLight
{
	int16_t *lightLevel;
	FDynamicColormap *colormap;
	uint32_t blend;
	F3DFloor *lightSource;
};

void BuildLightList(sector_t *sector)
{
	TArray<lightentry_t> &lights = sector->e->XFloor.lightlist;
	lights.Resize(1);
	lightentry_t &first = lights[0];
	first.plane = sector->ceilingplane;
	first.lightLevel = &sector->lightlevel;
	first.colormap = sector->ColorMap;
	first.blend = 0;
	first.flags = 0;
	first.lightSource = nullptr;
	first.caster = nullptr;
	BandLight reset = {first.lightLevel, first.colormap, 0, nullptr};
	const double ceilingZ = HeightAtCenter(&sector->ceilingplane, sector);
	const double floorZ = HeightAtCenter(&sector->floorplane, sector);

	for (F3DFloor *rover : sector->e->XFloor.ffloors)
	{
		if (!(rover->flags & F3D_EXISTS) || (rover->flags & F3D_NOLIGHT))
			continue;
		const double top = HeightAtCenter(rover->top.plane, sector);
		if (top < floorZ)
			break;
		const double bottom = HeightAtCenter(rover->bottom.plane, sector);
		if (top < ceilingZ)
		{
			lightentry_t band;
			band.plane = *rover->top.plane;
			band.lightLevel = rover->topLightLevel;
			band.colormap = rover->GetColormap();
			band.blend = rover->GetBlend();
			band.flags = rover->flags;
			band.lightSource = rover;
			band.caster = rover;
			lights.Push(band);
		}
		else if (bottom < ceilingZ)
		{
			// Straddling the ceiling: its light is the sector's top band.
			lightentry_t &top0 = lights[0];
			top0.lightLevel = rover->topLightLevel;
			top0.colormap = rover->GetColormap();
			top0.blend = rover->GetBlend();
			top0.flags = rover->flags;
			top0.lightSource = rover;
			top0.caster = rover;
		}
		if (!(rover->flags & (F3D_LIGHTBELOW | F3D_RESETLIGHT)))
		{
			const lightentry_t &last = lights.Last();
			reset = {last.lightLevel, last.colormap, last.blend, last.lightSource};
		}
		if (rover->flags & F3D_RESETLIGHT)
			reset = {&sector->lightlevel, sector->ColorMap, 0, nullptr};
		if ((rover->flags & F3D_LIGHTBELOW) && bottom > floorZ && bottom < ceilingZ)
		{
			lightentry_t band;
			band.plane = *rover->bottom.plane;
			band.lightLevel = reset.lightLevel;
			band.colormap = reset.colormap;
			band.blend = reset.blend;
			band.flags = rover->flags;
			band.lightSource = reset.lightSource;
			band.caster = rover;
			lights.Push(band);
		}
	}
}

} // namespace

void P_Recalculate3DFloors(sector_t *sector)
{
	if (sector->e == nullptr)
		return;
	if (sector->e->XFloor.ffloors.Size() >= 2)
		SortAndSplit(sector);
	if (sector->e->XFloor.ffloors.Size() == 0)
		return;
	BuildLightList(sector);
}

void P_RecalculateAttached3DFloors(sector_t *sector)
{
	if (sector->e == nullptr)
		return;
	for (sector_t *attached : sector->e->XFloor.attached)
		P_Recalculate3DFloors(attached);
	P_Recalculate3DFloors(sector);
}

FDynamicColormap *F3DFloor::GetColormap() const
{
	const FDynamicColormap *own = ColormapOf(model);
	const uint32_t targetFade = FadeOf(target);
	if ((targetFade == 0 && PalEntryValue(own->FadeColor) == 0) || (flags & (F3D_WALLFOG | F3D_FOGVOLUME)))
		return model->ColorMap;
	return GetSpecialLights(own->LightColor, MakePalEntry(targetFade), own->Desaturation);
}

uint32_t F3DFloor::GetBlend() const
{
	if (flags & F3D_WALLFOG)
		return 0;
	const uint32_t modelFade = FadeOf(model);
	return modelFade == FadeOf(target) ? 0 : modelFade;
}

void F3DFloor::UpdateColormap(FDynamicColormap *&map) const
{
	const FDynamicColormap *own = ColormapOf(model);
	const uint32_t targetFade = FadeOf(target);
	const uint32_t modelFade = PalEntryValue(own->FadeColor);
	if ((targetFade == 0 && modelFade == 0) || (flags & F3D_WALLFOG) || modelFade == targetFade)
	{
		map = model->ColorMap;
		return;
	}
	if (map != nullptr && PalEntryValue(map->LightColor) == PalEntryValue(own->LightColor) &&
	    PalEntryValue(map->FadeColor) == targetFade && map->Desaturation == own->Desaturation)
		return;
	map = GetSpecialLights(own->LightColor, MakePalEntry(targetFade), own->Desaturation);
}

void P_RecalculateLights(sector_t *sector)
{
	if (sector->e == nullptr)
		return;
	for (lightentry_t &band : sector->e->XFloor.lightlist)
	{
		if (band.lightSource == nullptr)
		{
			band.colormap = sector->ColorMap;
			band.blend = 0;
		}
		else
		{
			band.lightSource->UpdateColormap(band.colormap);
			band.blend = band.lightSource->GetBlend();
		}
	}
}

void P_RecalculateAttachedLights(sector_t *sector)
{
	if (sector->e == nullptr)
		return;
	for (sector_t *attached : sector->e->XFloor.attached)
		P_RecalculateLights(attached);
	P_RecalculateLights(sector);
}

lightentry_t *P_GetPlaneLight(sector_t *sector, const secplane_t *plane, bool underside)
{
	TArray<lightentry_t> &lights = sector->e->XFloor.lightlist;
	assert(lights.Size() > 0);
	double height = HeightAtCenter(plane, sector);
	if (underside)
		height -= 1. / 65536;
	for (unsigned i = 1; i < lights.Size(); i++)
		if (HeightAtCenter(&lights[i].plane, sector) <= height)
			return &lights[i - 1];
	return &lights.Last();
}

namespace
{

// The engine's own formatter, for the binary conversion the compiler's
// format check does not know.
void PrintfBinary(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	FString text;
	text.VFormat(format, args);
	va_end(args);
	Printf("%s", text.GetChars());
}

} // namespace

CCMD(dump3df)
{
	if (argv.argc() < 2)
		return;
	const int sec = int(strtol(argv[1], nullptr, 10));
	if (unsigned(sec) >= level.sectors.Size())
	{
		Printf("Sector %d does not exist.\n", sec);
		return;
	}
	sector_t *sector = &level.sectors[sec];
	if (sector->e == nullptr)
		return;
	const TArray<F3DFloor *> &ffloors = sector->e->XFloor.ffloors;
	for (unsigned i = 0; i < ffloors.Size(); i++)
	{
		const F3DFloor *rover = ffloors[i];
		PrintfBinary("FFloor %d @ top = %f (model = %d), bottom = %f (model = %d), flags = %B, alpha = %d %s %s\n",
		    int(i), HeightAtCenter(rover->top.plane, sector), rover->top.model->sectornum,
		    HeightAtCenter(rover->bottom.plane, sector), rover->bottom.model->sectornum, rover->flags, rover->alpha,
		    (rover->flags & F3D_EXISTS) ? "Exists" : "", (rover->flags & F3D_DYNAMIC) ? "Dynamic" : "");
	}
}
