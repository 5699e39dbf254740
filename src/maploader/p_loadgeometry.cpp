// Binary map vertices, sectors and lines, in the Yelk and Orsek layouts.

#include <algorithm>
#include <climits>
#include <cstring>

#include "console/c_console.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "maploader/compatibility.h"
#include "maploader/maplumps.h"
#include "maploader/p_edata.h"
#include "maploader/p_lineindex.h"
#include "maploader/p_setup.h"
#include "maploader/p_xlat.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "textures/r_sky.h"
#include "video/v_colormaps.h"

namespace
{

// A vertex is two signed 16-bit coordinates.
constexpr int VERTEX_SIZE = 4;
// Two heights, two 8-byte flat names, then light, special and tag as shorts: 26 bytes.
constexpr int SECTOR_SIZE = 26;
// Seven 16-bit fields.
constexpr int YELK_LINE_SIZE = 14;
// Three 16-bit fields, a special byte, five argument bytes and two 16-bit sides.
constexpr int ORSEK_LINE_SIZE = 16;
// Marks a line side that has no sidedef.
constexpr uint16_t NO_SIDE = 0xFFFF;

// Flat lookups take any use type and allow overrides.
constexpr uint32_t FLAT_TEXTURE_LOOKUP = TEXLOOKUP_TryAny | TEXLOOKUP_Overridable;

// A LINEDEFS record of either layout; the Yelk layout fills special and tag,
// the Orsek one special and args.
struct FLineRecord
{
	uint16_t v1, v2;
	uint16_t flags;
	int16_t special;
	int16_t tag;
	uint8_t args[5];
	uint16_t sidenum[2];
};

FLineRecord DecodeYelkLine(const uint8_t *p)
{
	FLineRecord r = {};
	r.v1 = LumpUShort(p);
	r.v2 = LumpUShort(p + 2);
	r.flags = LumpUShort(p + 4);
	r.special = LumpShort(p + 6);
	r.tag = LumpShort(p + 8);
	r.sidenum[0] = LumpUShort(p + 10);
	r.sidenum[1] = LumpUShort(p + 12);
	return r;
}

FLineRecord DecodeOrsekLine(const uint8_t *p)
{
	FLineRecord r = {};
	r.v1 = LumpUShort(p);
	r.v2 = LumpUShort(p + 2);
	r.flags = LumpUShort(p + 4);
	// The Orsek special is one byte, so 0 to 255.
	r.special = p[6];
	for (int i = 0; i < 5; i++)
		r.args[i] = p[7 + i];
	r.sidenum[0] = LumpUShort(p + 12);
	r.sidenum[1] = LumpUShort(p + 14);
	return r;
}

// Reads the records, removes lines of zero length, patches missing first
// sides and counts the side references; linemap gets each kept line's
// record number. Vertex and sidedef numbers out of range end the load.
TArray<FLineRecord> CheckLines(MapData *map, int recordsize, FLineRecord (*decode)(const uint8_t *), int &sidesneeded)
{
	TArray<uint8_t> data = ReadMapLump(map, ML_LINEDEFS);
	// A trailing partial record is ignored.
	unsigned count = data.Size() / unsigned(recordsize);
	unsigned numvertexes = level.vertexes.Size();
	unsigned numsidedefs = unsigned(map->Size(ML_SIDEDEFS) / SIDEDEF_SIZE);

	TArray<FLineRecord> lines;
	linemap.Resize(count);
	sidesneeded = 0;
	for (unsigned record = 0; record < count; record++)
	{
		FLineRecord r = decode(&data[record * unsigned(recordsize)]);
		if (r.v1 >= numvertexes || r.v2 >= numvertexes)
		{
			I_Error("Line %d has invalid vertices: %d and/or %d.\nThe map only contains %u vertices.", int(record), r.v1, r.v2,
				numvertexes);
		}
		const vertex_t &a = level.vertexes[r.v1], &b = level.vertexes[r.v2];
		// Zero length means the same vertex number or the same coordinates; the line is skipped,
		// so later lines shift down and linemap keeps their record numbers.
		if (r.v1 == r.v2 || (a.x == b.x && a.y == b.y))
		{
			Printf("Removing 0-length line %d\n", int(record));
			ForceNodeBuild = true;
			continue;
		}
		if (r.sidenum[0] == NO_SIDE)
		{
			Printf("Line %d has no first side.\n", int(lines.Size()));
			// Sidedef 0 stands in; with no sidedefs at all the next check ends the load.
			r.sidenum[0] = 0;
		}
		// A sidedef number names a record of SIDEDEFS, which the side loader
		// reads directly.
		if (r.sidenum[0] >= numsidedefs || (r.sidenum[1] != NO_SIDE && r.sidenum[1] >= numsidedefs))
		{
			I_Error("Line %d has invalid sidedefs: %d and/or %d.\nThe map only contains %u sidedefs.", int(record),
				r.sidenum[0], r.sidenum[1], numsidedefs);
		}
		// One side per reference, so a sidedef shared by two lines becomes two sides. Example:
		// sides (0, 1) and (1, none) need 3.
		sidesneeded += r.sidenum[1] != NO_SIDE ? 2 : 1;
		linemap[lines.Size()] = int(record);
		lines.Push(r);
	}
	// Trimmed to the kept lines, as zero-length ones were skipped.
	linemap.Resize(lines.Size());
	return lines;
}

// Sides are numbered in line order, front before back, one per reference.
void P_SetSideNum(side_t **side, uint16_t sidenum)
{
	// sidecount starts at 0 from P_AllocateSides; sidetemp remembers which SIDEDEFS record each
	// side comes from, for P_LoadSideDefs2.
	if (sidenum == NO_SIDE)
	{
		*side = nullptr;
	}
	else if (unsigned(sidecount) < level.sides.Size())
	{
		sidetemp[sidecount].map = sidenum;
		*side = &level.sides[sidecount++];
	}
	else
	{
		I_Error("%d sidedefs is not enough\n", sidecount);
	}
}

// The parts of a line set the same way in both layouts, around the
// layout's own special and ID handling.
void SetLineGeometry(line_t *ld, const FLineRecord &r)
{
	// Vertices are set before P_AdjustLine, which derives dx, dy and the box from them.
	ld->v1 = &level.vertexes[r.v1];
	ld->v2 = &level.vertexes[r.v2];
	P_SetSideNum(&ld->sidedef[0], r.sidenum[0]);
	P_SetSideNum(&ld->sidedef[1], r.sidenum[1]);
	P_AdjustLine(ld);
}

void ApplyLevelLineFlags(line_t *ld)
{
	if (level.flags2 & LEVEL2_CLIPMIDTEX)
		ld->flags |= ML_CLIP_MIDTEX;
	if (level.flags2 & LEVEL2_WRAPMIDTEX)
		ld->flags |= ML_WRAP_MIDTEX;
	if (level.flags2 & LEVEL2_CHECKSWITCHRANGE)
		ld->flags |= ML_CHECKSWITCHRANGE;
}

void StartLines(unsigned count, int sidesneeded, MapData *map)
{
	level.lines.Clear();
	level.lines.Resize(count);
	// Passes the record count too, so P_AllocateSides can report records no line uses.
	P_AllocateSides(sidesneeded, int(map->Size(ML_SIDEDEFS) / SIDEDEF_SIZE));
	for (line_t &ld : level.lines)
	{
		ld.portalindex = UINT_MAX;
		ld.alpha = 1.;
	}
}

// The Orsek activation field, bits 10 to 12 of the flags.
uint32_t OrsekActivation(uint32_t flags)
{
	// The 3 bits pick one of 8 single-bit activations. Example: flags 0x0400 give 1 << 1 = 2.
	uint32_t activation = 1u << ((flags >> 10) & 7);
	if (activation == SPAC_AnyCross || activation == SPAC_Impact)
		activation = SPAC_Impact | SPAC_PCross;
	return activation;
}

} // namespace

void P_LoadVertexes(MapData *map)
{
	// A lump smaller than one record ends the load.
	if (map->Size(ML_VERTEXES) < VERTEX_SIZE)
		I_Error("Map has no vertices.\n");
	TArray<uint8_t> data = ReadMapLump(map, ML_VERTEXES);
	unsigned count = data.Size() / VERTEX_SIZE;
	level.vertexes.Clear();
	level.vertexes.Resize(count);
	vertexdatas.Clear();
	for (unsigned i = 0; i < count; i++)
	{
		level.vertexes[i].x = LumpShort(&data[i * VERTEX_SIZE]);
		level.vertexes[i].y = LumpShort(&data[i * VERTEX_SIZE + 2]);
	}
}

void SetTexture(sector_t *sector, int index, int position, const char *name, FMissingTextureTracker &track, bool truncate)
{
	static const char *const positionnames[] = {"floor", "ceiling"};
	char name8[9];
	if (truncate)
	{
		// Names come from fixed 8-byte fields with no terminator, so at most 8 bytes are copied
		// and a terminator added.
		strncpy(name8, name, 8);
		name8[8] = 0;
		name = name8;
	}
	FTextureID texture = TexMan.CheckForTexture(name, TEXUSE_Flat, FLAT_TEXTURE_LOOKUP);
	if (!texture.Exists())
	{
		// Counted per name; only the first MISSING_TEXTURE_MESSAGES misses are printed, and every
		// miss gets the default texture.
		if (++track[name].Count <= MISSING_TEXTURE_MESSAGES)
		{
			Printf("\034GUnknown %s texture '\034I%s\034G' in sector %d\n", positionnames[position], name, index);
		}
		texture = TexMan.DefaultTexture;
	}
	FTextureID old = sector->GetTexture(position);
	sector->SetTexture(position, texture);
	// Floor clipping is redone only when the floor texture really changes.
	if (position == sector_t::floor && !(old == texture))
		sector->AdjustFloorClip();
}

void P_LoadSectors(MapData *map, FMissingTextureTracker &missingtex)
{
	TArray<uint8_t> data = ReadMapLump(map, ML_SECTORS);
	unsigned count = data.Size() / SECTOR_SIZE;
	// Lines and things need a sector to stand in; the text map refuses the
	// same with the same words.
	if (count == 0)
		I_Error("Map has no sectors. \n");
	level.sectors.Clear();
	level.sectors.Resize(count);
	level.extsectors.Clear();
	level.extsectors.Resize(count);

	// Every sector shares one of two colormaps, each fetched once.
	FDynamicColormap *normalMap = nullptr, *fogMap = nullptr;
	// Outside fog applies only when its value differs from that constant.
	const bool hasOutsideFog = PalEntryValue(level.OutsideFog) != 0xFF000000;

	for (unsigned i = 0; i < count; i++)
	{
		const uint8_t *ms = &data[i * SECTOR_SIZE];
		sector_t *ss = &level.sectors[i];
		ss->e = &level.extsectors[i];
		// Without a behavior lump, sectors get SECF_FLOORDROP and their specials are translated.
		if (!map->behaviorPresent)
			ss->Flags |= SECF_FLOORDROP;

		double floorheight = LumpShort(ms), ceilingheight = LumpShort(ms + 2);
		ss->SetPlaneTexZ(sector_t::floor, floorheight);
		// The floor's normal points up with d = -height, the ceiling's down with d = height.
		// Example: a floor at 64 gives (0, 0, 1, -64).
		ss->floorplane.set(0, 0, 1, -floorheight);
		ss->SetPlaneTexZ(sector_t::ceiling, ceilingheight);
		ss->ceilingplane.set(0, 0, -1, ceilingheight);
		SetTexture(ss, int(i), sector_t::floor, reinterpret_cast<const char *>(ms + 4), missingtex, true);
		SetTexture(ss, int(i), sector_t::ceiling, reinterpret_cast<const char *>(ms + 12), missingtex, true);

		ss->lightlevel = LumpShort(ms + 20);
		int special = LumpShort(ms + 22);
		ss->special = int16_t(map->behaviorPresent ? special : P_TranslateSectorSpecial(special));
		// The tag is kept in tagManager by sector number, not in the sector.
		tagManager.AddSectorTag(int(i), LumpShort(ms + 24));

		ss->SeqName = NAME_None;
		ss->nextsec = -1;
		ss->prevsec = -1;
		for (uint32_t &color : ss->SpecialColors)
			color = 0xFFFFFFFF;
		ss->seqType = (level.flags & LEVEL_SNDSEQTOTALCTRL) ? 0 : -1;
		ss->ZoneNumber = 0xFFFF;
		ss->terrainnum[sector_t::floor] = ss->terrainnum[sector_t::ceiling] = -1;
		ss->thinglist = nullptr;
		ss->touching_thinglist = nullptr;
		ss->sectorportal_thinglist = nullptr;
		ss->touching_renderthings = nullptr;
		ss->heightsec = nullptr;
		for (sector_t::splane &plane : ss->planes)
		{
			plane.alpha = 1.;
			plane.xScale = 1.;
			plane.yScale = 1.;
		}
		ss->gravity = 1.;

		// Sky-ceiling sectors and those with that special's low byte take the outside fog.
		const bool fogged = hasOutsideFog
		    && (ss->GetTexture(sector_t::ceiling) == skyflatnum || (ss->special & 0xff) == 87);
		if (fogged)
		{
			// Each of the two colormaps is fetched at most once per load, when the first sector
			// needs it.
			if (fogMap == nullptr)
				fogMap = GetSpecialLights(MakePalEntry(0xffffff), level.OutsideFog, 0);
			ss->ColorMap = fogMap;
		}
		else
		{
			if (normalMap == nullptr)
				normalMap = GetSpecialLights(MakePalEntry(0xffffff), level.FadeColor, NormalLight.Desaturation);
			ss->ColorMap = normalMap;
		}

		ss->sectornum = int(i);
		ss->friction = 0.90625;
		ss->movefactor = 0.03125;
	}
}

// Example: v1 (10, 0), v2 (0, 5) give dx -10, dy 5 and a box of 0 to 10 by 0 to 5.
void P_AdjustLine(line_t *ld)
{
	const vertex_t *v1 = ld->v1, *v2 = ld->v2;
	ld->dx = v2->x - v1->x;
	ld->dy = v2->y - v1->y;
	ld->bbox[BOXLEFT] = std::min(v1->x, v2->x);
	ld->bbox[BOXRIGHT] = std::max(v1->x, v2->x);
	ld->bbox[BOXBOTTOM] = std::min(v1->y, v2->y);
	ld->bbox[BOXTOP] = std::max(v1->y, v2->y);
}

// Valid only for a line inside level.lines.
int LineIndex(const line_t *line)
{
	return int(line - level.lines.Data());
}

void P_AllocateSides(int count, int records)
{
	level.sides.Clear();
	level.sides.Resize(unsigned(count));
	sidetemp.Clear();
	// sidetemp has at least as many entries as there are vertices, even when fewer sides are
	// needed.
	sidetemp.Resize(std::max(unsigned(count), level.vertexes.Size()));
	for (int i = 0; i < count; i++)
		sidetemp[i] = {0, 0, -32768, -1, -1, -1, 0};
	if (records > count)
		Printf("Map has %d unused sidedefs\n", records - count);
	// P_SetSideNum numbers sides from 0 again.
	sidecount = 0;
}

void P_SetLineID(int i, line_t *ld)
{
	// Only Orsek maps carry line IDs in the arguments.
	if (level.maptype != MAPTYPE_ORSEK)
		return;
	int setid = -1;
	switch (ld->special)
	{
	case Polyobj_StartLine:
		setid = ld->args[3];
		break;
	case Polyobj_ExplicitLine:
		setid = ld->args[4];
		break;
	case Line_SetIdentification:
		if (level.flags2 & LEVEL2_OLDMAPDEFINITION)
		{
			setid = ld->args[0];
		}
		else
		{
			// Example: args[0] 5 and args[4] 2 give ID 517; args[1] goes into flag bits 16 and up,
			// and the special is cleared so the line does nothing when used.
			setid = ld->args[0] + 256 * ld->args[4];
			ld->flags |= uint32_t(ld->args[1]) << 16;
		}
		ld->special = 0;
		break;
	case Line_SetPortal:
		setid = ld->args[1];
		break;
	case Plane_Align:
		if (!(ib_compatflags & BCOMPATF_NOSLOPEID))
			setid = ld->args[2];
		break;
	case Static_Init:
		if (ld->args[1] == Init_SectorLink)
			setid = ld->args[0];
		break;
	case TranslucentLine:
		setid = ld->args[0];
		// Unlike Line_SetIdentification, the special stays, for P_FinishLoadingLineDef.
		ld->flags |= uint32_t(ld->args[3]) << 16;
		break;
	case Teleport_Line:
	case Scroll_Texture_Model:
		setid = ld->args[0];
		break;
	}
	if (setid != -1)
		tagManager.AddLineID(i, setid);
}

void P_SaveLineSpecial(line_t *ld)
{
	if (ld->sidedef[0] == nullptr)
		return;
	// Only the first side carries the special and args[0] to P_LoadSideDefs2, which gives them to
	// P_ProcessSideTextures.
	sideinit_t &init = sidetemp[unsigned(ld->sidedef[0] - level.sides.Data())];
	// Of Static_Init only the colour kind reads its side's names.
	if (ld->special == Static_Init && ld->args[1] != Init_Color)
		init.special = 0;
	else
		init.special = int16_t(ld->special);
	init.tag = int16_t(ld->args[0]);
}

void P_LoadLineDefs(MapData *map)
{
	int sidesneeded;
	TArray<FLineRecord> records = CheckLines(map, YELK_LINE_SIZE, DecodeYelkLine, sidesneeded);
	StartLines(records.Size(), sidesneeded, map);
	for (unsigned i = 0; i < records.Size(); i++)
	{
		const FLineRecord &r = records[i];
		line_t *ld = &level.lines[i];
		// The Yelk record is translated into the line's special, args and flags; the line's number
		// is passed as -1.
		maplinedef_t mld = {r.v1, r.v2, int16_t(r.flags), r.special, r.tag, {r.sidenum[0], r.sidenum[1]}};
		P_TranslateLineDef(ld, &mld, -1);
		// The ExtraData kinds of Static_Init use the tag as a record number.
		const bool extradata = ld->special == Static_Init && (ld->args[1] == Init_EDSector || ld->args[1] == Init_EDLine);
		if (!extradata)
			tagManager.AddLineID(int(i), r.tag);
		if (ld->special == Static_Init && ld->args[1] == Init_EDLine)
			ProcessEDLinedef(ld, r.tag);
		SetLineGeometry(ld, r);
		P_SaveLineSpecial(ld);
		ApplyLevelLineFlags(ld);
	}
}

void P_LoadLineDefs2(MapData *map)
{
	int sidesneeded;
	TArray<FLineRecord> records = CheckLines(map, ORSEK_LINE_SIZE, DecodeOrsekLine, sidesneeded);
	StartLines(records.Size(), sidesneeded, map);
	for (unsigned i = 0; i < records.Size(); i++)
	{
		const FLineRecord &r = records[i];
		line_t *ld = &level.lines[i];
		// Orsek arguments and special are used as stored, with no translation.
		for (int a = 0; a < 5; a++)
			ld->args[a] = r.args[a];
		ld->flags = r.flags;
		ld->special = r.special;
		SetLineGeometry(ld, r);
		// IDs are set after geometry and before the special is saved, since Line_SetIdentification
		// clears it.
		P_SetLineID(int(i), ld);
		P_SaveLineSpecial(ld);
		ApplyLevelLineFlags(ld);
		ld->activation = OrsekActivation(ld->flags);
		// Bits 10 to 12 held the activation just decoded and are cleared from the flags.
		ld->flags &= ~0x1C00u;
	}
}
