// Solid middle textures: where they stand, how they narrow a line opening,
// and the lines of them that move with a control sector's plane.

#include "mapspecials/p_3dmidtex.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gameflow/g_level.h"
#include "maploader/p_lineindex.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "objects/serializer.h"
#include "mapspecials/p_tags.h"
#include "playsim/actor.h"
#include "playsim/p_changesector.h"
#include "playsim/p_lineopening.h"
#include "textures/textures.h"

namespace
{

// Line flag that makes P_GetMidTexturePosition measure the texture up from the higher floor
// instead of down from the lower ceiling.
constexpr uint32_t ML_DONTPEGBOTTOM = 0x10;
// Line flag that makes P_LineOpening_3dMidtex return false at once for missiles and MBF bouncers,
// before the opening is touched.
constexpr uint32_t ML_3DMIDTEX_IMPASS = 0x10000000;

// Dereferences sector->e, so it may only be called for a sector that has its extra data.
extsector_t::midtex::plane &Attachments(sector_t *sector, bool ceiling)
{
	return ceiling ? sector->e->Midtex.Ceiling : sector->e->Midtex.Floor;
}

// Attached lines get both their front and back sectors dereferenced and moved, so one-sided lines
// are excluded.
bool CanAttach(const line_t *line)
{
	return line->frontsector != nullptr && line->backsector != nullptr && (line->flags & ML_3DMIDTEX);
}

} // namespace

// Merges new lines into the sector's floor or ceiling attachments. With tag 0, every line with
// lineid is taken. With both set, only lines of the tagged sectors that carry lineid are taken.
// With a tag but lineid 0, nothing is added, but the lists are still rebuilt.
void P_Attach3dMidtexLinesToSector(sector_t *sector, int lineid, int tag, bool ceiling)
{
	if (lineid == 0 && tag == 0)
		return;
	extsector_t::midtex::plane &attached = Attachments(sector, ceiling);

	// The arrays are rebuilt from the marks so that they stay in index
	// order and hold nothing twice.
	std::vector<bool> lines(level.lines.Size()), sectors(level.sectors.Size());
	for (line_t *line : attached.AttachedLines)
		lines[LineIndex(line)] = true;
	for (sector_t *sec : attached.AttachedSectors)
		sectors[sec->sectornum] = true;
	attached.AttachedLines.Clear();
	attached.AttachedSectors.Clear();

	if (tag == 0)
	{
		FLineIdIterator it(lineid);
		for (int line; (line = it.Next()) >= 0;)
		{
			if (CanAttach(&level.lines[line]))
				lines[line] = true;
		}
	}
	else if (lineid != 0)
	{
		// A line bordering two tagged sectors is visited twice; marking it absorbs the duplicate.
		FSectorTagIterator it(tag);
		for (int sec; (sec = it.Next()) >= 0;)
		{
			const sector_t &tagged = level.sectors[sec];
			for (int i = 0; i < tagged.linecount; i++)
			{
				line_t *line = tagged.Lines[i];
				if (CanAttach(line) && tagManager.LineHasID(line, lineid))
					lines[LineIndex(line)] = true;
			}
		}
	}

	// Both sectors of each attached line join the sector list, so P_Scroll3dMidtex moves things
	// standing on either side.
	for (unsigned i = 0; i < level.lines.Size(); i++)
	{
		if (!lines[i])
			continue;
		line_t *line = &level.lines[i];
		attached.AttachedLines.Push(line);
		sectors[line->frontsector->sectornum] = true;
		sectors[line->backsector->sectornum] = true;
	}
	for (unsigned i = 0; i < level.sectors.Size(); i++)
	{
		if (sectors[i])
			attached.AttachedSectors.Push(&level.sectors[i]);
	}
}

// Shifts the middle texture of both sides of every attached line by move, then lets P_ChangeSector
// push or crush in each attached sector. Returns true only when no sector reported a block.
bool P_Scroll3dMidtex(sector_t *sector, int crush, double move, bool ceiling, bool instant)
{
	extsector_t::midtex::plane &attached = Attachments(sector, ceiling);
	for (line_t *line : attached.AttachedLines)
	{
		for (side_t *side : line->sidedef)
			side->textures[side_t::mid].yOffset += move;
	}
	bool blocked = false;
	for (sector_t *sec : attached.AttachedSectors)
		blocked |= P_ChangeSector(sec, crush, move, 2, true, instant);
	return !blocked;
}

void P_Start3dMidtexInterpolations(TArray<DInterpolation *> &list, sector_t *sector, bool ceiling)
{
	for (line_t *line : Attachments(sector, ceiling).AttachedLines)
	{
		list.Push(line->sidedef[0]->SetInterpolation(side_t::mid));
		list.Push(line->sidedef[1]->SetInterpolation(side_t::mid));
	}
}

// Gives the world z of the top and bottom of a side's middle texture. Example: a texture 64 high
// with a scale of 2 is 32 high. Its y offset 16, without world panning, becomes 8. Unpegged under
// ceilings at 128 and 96, the top is 8+96=104 and the bottom is 72.
bool P_GetMidTexturePosition(const line_t *line, int sideno, double *ptextop, double *ptexbot)
{
	if (line->sidedef[0] == nullptr || line->sidedef[1] == nullptr)
		return false;
	const side_t *side = line->sidedef[sideno];
	const FTextureID texnum = side->GetTexture(side_t::mid);
	if (texnum.GetIndex() < 1 || texnum.GetIndex() >= TexMan.NumTextures())
		return false;
	FTexture *tex = TexMan(texnum);
	if (tex == nullptr)
		return false;

	const double scale = std::fabs(side->textures[side_t::mid].yScale) * tex->ScaleY;
	// A script may scale a middle texture to nothing; it then has no extent
	// to stand on, rather than an infinite one.
	if (scale == 0)
		return false;
	const double height = tex->Height / scale;
	double offset = side->textures[side_t::mid].yOffset;
	// Without world panning the offset is in texels; a scale of exactly 1 needs no division.
	if (scale != 1 && !tex->WorldPanning)
		offset /= scale;

	if (line->flags & ML_DONTPEGBOTTOM)
	{
		*ptexbot = offset + std::max(line->frontsector->planes[sector_t::floor].TexZ,
		                        line->backsector->planes[sector_t::floor].TexZ);
		*ptextop = *ptexbot + height;
	}
	else
	{
		*ptextop = offset + std::min(line->frontsector->planes[sector_t::ceiling].TexZ,
		                        line->backsector->planes[sector_t::ceiling].TexZ);
		*ptexbot = *ptextop - height;
	}
	return true;
}

// Only the front side's texture is measured. A texture whose centre is above the actor's centre
// can only lower the top. Otherwise it can raise the bottom. The result is whether the feet are
// within step height of the texture top, even when restrict kept the bottom unchanged.
bool P_LineOpening_3dMidtex(AActor *thing, const line_t *linedef, FLineOpening &open, bool restrict)
{
	if ((linedef->flags & ML_3DMIDTEX_IMPASS) &&
	    ((thing->flags & MF_MISSILE) || (thing->bounceflags & BOUNCE_MBFBOUNCER)))
		return false;

	// Cleared first so it is true only when this texture became the bottom.
	open.abovemidtex = false;
	double tt, tb;
	if (!P_GetMidTexturePosition(linedef, 0, &tt, &tb))
		return false;

	const FTextureID midtex = linedef->sidedef[0]->GetTexture(side_t::mid);
	if ((tt + tb) / 2 > thing->pos.Z + thing->Height / 2)
	{
		if (tb < open.top)
		{
			open.top = tb;
			open.ceilingpic = midtex;
		}
		return false;
	}

	if (tt > open.bottom && (!restrict || thing->pos.Z >= tt))
	{
		open.bottom = tt;
		open.abovemidtex = true;
		open.floorpic = midtex;
		open.floorterrain = TerrainTypes[midtex];
		// A level plane at height tt, facing up, stands for both sides.
		open.frontfloorplane.set(0, 0, 1, -tt);
		open.backfloorplane.set(0, 0, 1, -tt);
	}
	return std::fabs(thing->pos.Z - tt) <= thing->MaxStepHeight;
}

void P_Serialize3dMidtexAttachments(FSerializer &arc, sector_t &sector)
{
	if (sector.e == nullptr)
		return;
	extsector_t::midtex &midtex = sector.e->Midtex;
	using Lines = TArray<line_t *>;
	using Sectors = TArray<sector_t *>;
	::Serialize(arc, "midtexf_lines", midtex.Floor.AttachedLines, static_cast<Lines *>(nullptr));
	::Serialize(arc, "midtexf_sectors", midtex.Floor.AttachedSectors, static_cast<Sectors *>(nullptr));
	::Serialize(arc, "midtexc_lines", midtex.Ceiling.AttachedLines, static_cast<Lines *>(nullptr));
	::Serialize(arc, "midtexc_sectors", midtex.Ceiling.AttachedSectors, static_cast<Sectors *>(nullptr));
	// Checked only after reading, when saved pointers may not have resolved.
	if (arc.isReading())
	{
		// The plane movers walk these lists without checking, and scroll
		// both sides of every line.
		auto unattachable = [](const line_t *line) {
			return line == nullptr || line->sidedef[0] == nullptr || line->sidedef[1] == nullptr;
		};
		DropUnresolvedEntries(midtex.Floor.AttachedLines, "midtexf_lines", unattachable);
		DropUnresolvedEntries(midtex.Floor.AttachedSectors, "midtexf_sectors");
		DropUnresolvedEntries(midtex.Ceiling.AttachedLines, "midtexc_lines", unattachable);
		DropUnresolvedEntries(midtex.Ceiling.AttachedSectors, "midtexc_sectors");
	}
}
