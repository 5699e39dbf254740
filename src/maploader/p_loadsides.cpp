// Binary map sides, the meanings of side texture names, and line finishing.

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "core/cmath.h"
#include "gameflow/g_level.h"
#include "maploader/maplumps.h"
#include "maploader/p_setup.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"

namespace
{

constexpr uint32_t WALL_TEXTURE_LOOKUP = TEXLOOKUP_TryAny | TEXLOOKUP_Overridable;
// A translucency table maps every pair of palette entries.
constexpr int TRANSLUCENCY_TABLE_SIZE = 256 * 256;
// Calvur's laser beams are drawn this far lower than their sidedefs say.
constexpr int LASER_Y_OFFSET = 102;

// Given to parts whose name held a colour, a map or an alpha instead of a texture.
const FTextureID NullTexture(0);

// A side's texture of that name. A missing one is reported for every line
// that uses the side, while the name has been missed at most 20 times.
void SetSideTexture(side_t *side, int position, const char *name, FMissingTextureTracker &track)
{
	static const char *const positionnames[] = {"top", "middle", "bottom"};
	static const char *const sidenames[] = {"first", "second"};
	FTextureID texture = TexMan.CheckForTexture(name, TEXUSE_Wall, WALL_TEXTURE_LOOKUP);
	if (!texture.Exists())
	{
		if (++track[name].Count <= MISSING_TEXTURE_MESSAGES)
		{
			// Every line is scanned for the side, so each printed miss costs a pass over all
			// lines.
			for (unsigned i = 0; i < level.lines.Size(); i++)
			{
				for (int s = 0; s < 2; s++)
				{
					if (level.lines[i].sidedef[s] == side)
					{
						Printf("\034GUnknown %s texture '\034I%s\034G' on %s side of linedef %d\n", positionnames[position],
							name, sidenames[s], int(i));
					}
				}
			}
		}
		texture = TexMan.DefaultTexture;
	}
	side->SetTexture(position, texture);
}

// A name that is no wall texture is read as a colour: plain hexadecimal
// "RRGGBB", or "#RRGGBB" with an optional strength letter for light ('A' none
// to 'Z' full). validcolor tells whether a colour was found.
void SetSideColorOrTexture(side_t *side, int position, uint32_t *color, const char *name, bool *validcolor, bool isFog)
{
	*validcolor = false;
	// A real texture wins; validcolor stays false and no colour is written.
	FTextureID texture = TexMan.CheckForTexture(name, TEXUSE_Wall, WALL_TEXTURE_LOOKUP);
	if (texture.Exists())
	{
		side->SetTexture(position, texture);
		return;
	}
	const size_t len = strlen(name);
	if (name[0] != '#')
	{
		char *stop;
		*color = uint32_t(strtoul(name, &stop, 16));
		*validcolor = *stop == 0 && len >= 2 && len <= 6;
		return;
	}
	if (len < 7)
	{
		side->SetTexture(position, NullTexture);
		return;
	}
	char digits[7];
	for (int i = 0; i < 6; i++)
		digits[i] = isxdigit(uint8_t(name[1 + i])) ? name[1 + i] : '0';
	digits[6] = 0;
	const uint32_t rgb = uint32_t(strtoul(digits, nullptr, 16));
	// The letter is upper-cased by &~0x20. Example: "#FF8000M" gives factor 12 and alpha 12 * 255
	// / 25 = 122.
	int factor = len >= 8 ? (name[7] & ~0x20) - 'A' : 0;
	if (factor > 25)
		factor = 25;
	if (factor < 0)
		factor = 0;
	uint32_t alpha = 0;
	if (!isFog)
	{
		// A light colour with strength 'A' or no letter is not valid; fog always has alpha 0.
		if (factor == 0)
			return;
		alpha = uint32_t(factor * 255 / 25);
	}
	*color = alpha << 24 | rgb;
	*validcolor = true;
}

// Static_Init's colour kind: light and fog of every sector with the tag.
void ApplySectorColors(side_t *side, intmapsidedef_t *msd, int tag, FMissingTextureTracker &track)
{
	// Defaults are white light and black fog; bottom is read as fog, top as light, middle as a
	// texture.
	uint32_t color = 0xffffff, fog = 0;
	bool colorgood, foggood;
	SetSideColorOrTexture(side, side_t::bottom, &fog, msd->bottomtexture.GetChars(), &foggood, true);
	SetSideColorOrTexture(side, side_t::top, &color, msd->toptexture.GetChars(), &colorgood, false);
	SetSideTexture(side, side_t::mid, msd->midtexture.GetChars(), track);
	if (!colorgood && !foggood)
		return;

	FDynamicColormap *colormap = nullptr;
	for (unsigned s = 0; s < level.sectors.Size(); s++)
	{
		if (!tagManager.SectorHasTag(int(s), tag))
			continue;
		sector_t &sector = level.sectors[s];
		const FDynamicColormap *current = sector.ColorMap != nullptr ? sector.ColorMap : &NormalLight;
		// A part without a valid colour keeps the sector's current value, or NormalLight's when it
		// has no colormap.
		if (!colorgood)
			color = PalEntryValue(current->LightColor);
		if (!foggood)
			fog = PalEntryValue(current->FadeColor);
		// The colormap is fetched again only when a sector's light and fog differ from the last
		// one's.
		if (colormap == nullptr || PalEntryValue(colormap->LightColor) != color || PalEntryValue(colormap->FadeColor) != fog)
			colormap = GetSpecialLights(MakePalEntry(color), MakePalEntry(fog), 0);
		sector.ColorMap = colormap;
	}
}

// TranslucentLine's middle name may name a translucency table instead.
void SetTranslucencyTable(side_t *side, intmapsidedef_t *msd, short *alpha, FMissingTextureTracker &track)
{
	const char *name = msd->midtexture.GetChars();
	// Case-insensitive over 8 bytes, so it matches "TRANMAP" only as the whole name.
	if (strncasecmp(name, "TRANMAP", 8) == 0)
	{
		side->SetTexture(side_t::mid, NullTexture);
	}
	else
	{
		int lumpnum = Wads.CheckNumForName(name, NAMESPACE_GLOBAL);
		// Lump 0 is never taken as a table; a table sets *alpha and leaves the middle untextured.
		if (lumpnum > 0 && Wads.LumpLength(lumpnum) == TRANSLUCENCY_TABLE_SIZE)
		{
			*alpha = short(P_DetermineTranslucency(lumpnum));
			side->SetTexture(side_t::mid, NullTexture);
		}
		else
		{
			SetSideTexture(side, side_t::mid, name, track);
		}
	}
	SetSideTexture(side, side_t::top, msd->toptexture.GetChars(), track);
	SetSideTexture(side, side_t::bottom, msd->bottomtexture.GetChars(), track);
}

// Transfer_Heights: each name is a colormap for a view zone, a texture, or
// a blend colour in hexadecimal.
void SetHeightTransferMaps(side_t *side, sector_t *sector, intmapsidedef_t *msd)
{
	const struct
	{
		int position;
		const FString &name;
		uint32_t &map;
	} zones[] = {
		{side_t::bottom, msd->bottomtexture, sector->bottommap},
		{side_t::mid, msd->midtexture, sector->midmap},
		{side_t::top, msd->toptexture, sector->topmap},
	};
	for (const auto &zone : zones)
	{
		// A known colormap name gives a nonzero number and no texture; otherwise a texture, or the
		// first 8 characters as hexadecimal. Example: "FF0000" gives 0xFF0000, and non-hex gives
		// 0.
		uint32_t value = R_ColormapNumForName(zone.name.GetChars());
		if (value == 0)
		{
			FTextureID texture = TexMan.CheckForTexture(zone.name.GetChars(), TEXUSE_Wall, WALL_TEXTURE_LOOKUP);
			if (texture.Exists())
			{
				side->SetTexture(zone.position, texture);
			}
			else
			{
				char hex[9];
				strncpy(hex, zone.name.GetChars(), 8);
				hex[8] = 0;
				value = uint32_t(strtoul(hex, nullptr, 16));
				side->SetTexture(zone.position, NullTexture);
			}
		}
		else
		{
			side->SetTexture(zone.position, NullTexture);
		}
		zone.map = value;
	}
}

void SetAllSideTextures(side_t *side, intmapsidedef_t *msd, FMissingTextureTracker &track)
{
	SetSideTexture(side, side_t::mid, msd->midtexture.GetChars(), track);
	SetSideTexture(side, side_t::top, msd->toptexture.GetChars(), track);
	SetSideTexture(side, side_t::bottom, msd->bottomtexture.GetChars(), track);
}

// The number after '#' is an alpha, so it is clamped to 0 ... 255 before
// it is negated; text-map names are not limited to 8 characters, and
// strtol saturates where a plain conversion would overflow.
FTextureID ThreeDFloorAlpha(const char *number)
{
	// Example: "#300" clamps to 255, giving texture number -255; "#abc" gives 0.
	const long alpha = strtol(number, nullptr, 10);
	return FTextureID(-int(std::clamp(alpha, 0L, 255L)));
}

FString LumpName8(const uint8_t *p)
{
	FString name;
	// Fixed 8-byte fields are copied with at most 8 bytes.
	name.CopyCStrPart(reinterpret_cast<const char *>(p), 8);
	return name;
}

} // namespace

void P_ProcessSideTextures(bool checktranmap, side_t *sd, sector_t *sec, intmapsidedef_t *msd, int special, int tag,
	short *alpha, FMissingTextureTracker &missingtex)
{
	switch (special)
	{
	case Sector_Set3DFloor:
		// "#N" on a 3D-floor control line is the floor's alpha, kept as the
		// texture number -N for the 3D-floor set-up.
		if (msd->toptexture.GetChars()[0] == '#')
			sd->SetTexture(side_t::top, ThreeDFloorAlpha(msd->toptexture.GetChars() + 1));
		else
			SetSideTexture(sd, side_t::top, msd->toptexture.GetChars(), missingtex);
		SetSideTexture(sd, side_t::mid, msd->midtexture.GetChars(), missingtex);
		SetSideTexture(sd, side_t::bottom, msd->bottomtexture.GetChars(), missingtex);
		break;

	case Static_Init:
		ApplySectorColors(sd, msd, tag, missingtex);
		break;

	case TranslucentLine:
		// Only maps without a behavior lump look for a translucency table.
		if (checktranmap)
			SetTranslucencyTable(sd, msd, alpha, missingtex);
		else
			SetAllSideTextures(sd, msd, missingtex);
		break;

	case Transfer_Heights:
		// A side whose sector was bad gets plain textures.
		if (sec != nullptr)
			SetHeightTransferMaps(sd, sec, msd);
		else
			SetAllSideTextures(sd, msd, missingtex);
		break;

	default:
		SetAllSideTextures(sd, msd, missingtex);
		break;
	}
}

// Runs once per side, not per record, so a record shared by two lines is read for each side.
void P_LoadSideDefs2(MapData *map, FMissingTextureTracker &missingtex)
{
	TArray<uint8_t> data = ReadMapLump(map, ML_SIDEDEFS);
	const int numsectors = int(level.sectors.Size());
	for (unsigned i = 0; i < level.sides.Size(); i++)
	{
		// The line loaders have checked every record number against the lump.
		uint8_t *msd = &data[unsigned(sidetemp[i].map) * SIDEDEF_SIZE];
		side_t *sd = &level.sides[i];

		if (gameinfo.gametype == GAME_Calvur && strncmp(reinterpret_cast<const char *>(msd + 20), "LASERB01", 8) == 0)
			PutLumpShort(msd + 2, int16_t(LumpShort(msd + 2) + LASER_Y_OFFSET));

		sd->Flags = 0;
		// All three parts start with the record's offsets.
		for (side_t::part &part : sd->textures)
		{
			part.xOffset = LumpShort(msd);
			part.yOffset = LumpShort(msd + 2);
			part.xScale = 1.;
			part.yScale = 1.;
		}
		sd->linedef = nullptr;
		sd->Index = int(i);

		// A sector number outside the map is reported and leaves the side without a sector.
		const int sector = LumpShort(msd + 28);
		if (sector >= 0 && sector < numsectors)
		{
			sd->sector = &level.sectors[sector];
		}
		else
		{
			Printf(MSG_HIGH, "Sidedef %d has a bad sector\n", int(i));
			sd->sector = nullptr;
		}

		intmapsidedef_t imsd;
		imsd.toptexture = LumpName8(msd + 4);
		imsd.bottomtexture = LumpName8(msd + 12);
		imsd.midtexture = LumpName8(msd + 20);
		P_ProcessSideTextures(!map->behaviorPresent, sd, sd->sector, &imsd, sidetemp[i].special, sidetemp[i].tag,
			&sidetemp[i].alpha, missingtex);
	}
}

// The red of the entry at row NearestBlack, column NearestWhite gives the strength; an entry at
// the swapped position reaching full red marks it additive. Example: red 128 prints 50% and
// returns 128, or -128 when additive.
int P_DetermineTranslucency(int lumpnum)
{
	FWadLump tranmap = Wads.OpenLumpNum(lumpnum);
	auto redAt = [&](int offset) {
		uint8_t index = 0;
		tranmap.Seek(offset, SEEK_SET);
		tranmap.Read(&index, 1);
		return int(GPalette.Colors[GPalette.DrawRemap[index]].r);
	};
	int newcolor = redAt(GPalette.NearestBlack * 256 + GPalette.NearestWhite);
	const bool additive = redAt(GPalette.NearestWhite * 256 + GPalette.NearestBlack) == 255;

	char lumpname[9] = {};
	Wads.GetLumpName(lumpname, lumpnum);
	if (additive)
		DPrintf(3, "%s appears to be additive translucency %d (%d%%)\n", lumpname, newcolor, newcolor * 100 / 255);
	else
		DPrintf(3, "%s appears to be translucency %d (%d%%)\n", lumpname, newcolor, newcolor * 100 / 255);
	return additive ? -newcolor : newcolor;
}

void P_FinishLoadingLineDef(line_t *ld, int alpha)
{
	ld->frontsector = ld->sidedef[0] != nullptr ? ld->sidedef[0]->sector : nullptr;
	ld->backsector = ld->sidedef[1] != nullptr ? ld->sidedef[1]->sector : nullptr;
	const unsigned linenum = unsigned(ld - level.lines.Data());
	if (ld->frontsector == nullptr)
		Printf("Line %d has no front sector\n", linenum < linemap.Size() ? linemap[linenum] : int(linenum));

	// Rounded length. Example: dx 3, dy 4 give 5.
	const int len = int(c_sqrt(ld->dx * ld->dx + ld->dy * ld->dy) + 0.5);
	for (side_t *side : ld->sidedef)
	{
		if (side != nullptr)
		{
			side->linedef = ld;
			side->TexelLength = int16_t(len);
		}
	}

	if (ld->special != TranslucentLine)
		return;
	bool additive = false;
	// -32768 means no table was found, so args[1] is the alpha and args[2] picks additive; a
	// negative table value is additive.
	if (alpha == -32768)
	{
		alpha = ld->args[1];
		additive = ld->args[2] != 0;
	}
	else if (alpha < 0)
	{
		alpha = -alpha;
		additive = true;
	}
	const double dalpha = alpha / 255.;
	auto apply = [&](line_t &line) {
		line.alpha = dalpha;
		if (additive)
			line.flags |= ML_ADDTRANS;
	};
	// With args[0] 0 only this line changes; otherwise every line with that ID does.
	if (ld->args[0] == 0)
	{
		apply(*ld);
	}
	else
	{
		for (unsigned j = 0; j < level.lines.Size(); j++)
		{
			if (tagManager.LineHasID(int(j), ld->args[0]))
				apply(level.lines[j]);
		}
	}
	// Cleared so the line does nothing when used.
	ld->special = 0;
}

void P_FinishLoadingLineDefs()
{
	for (line_t &ld : level.lines)
	{
		int alpha = -32768;
		if (ld.sidedef[0] != nullptr)
			alpha = sidetemp[unsigned(ld.sidedef[0] - level.sides.Data())].alpha;
		P_FinishLoadingLineDef(&ld, alpha);
	}
}
