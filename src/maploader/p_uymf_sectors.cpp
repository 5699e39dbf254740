// The "sector" block of a text map: the plain assignments, the plane
// equations, the lighting colormap, tags, and the special checked or
// translated by the namespace.

#include <algorithm>
#include <cmath>

#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_terrain.h"
#include "maploader/p_uymf.h"
#include "maploader/p_uymfkeytable.h"
#include "maploader/p_xlat.h"
#include "mapspecials/p_tags.h"
#include "textures/r_sky.h"
#include "video/v_colormaps.h"

namespace
{

// Each key kind picks one case of ParseSector's switch; where a comment names a value, the table
// entry's value field carries it, and for the plane kinds that value is FLOOR or CEILING, which
// ParseSector masks with 1 to pick the entry of sec->planes.
enum ESectorKey
{
	SECTOR_Id,
	SECTOR_Special,
	SECTOR_TexZ,          // value: the plane
	SECTOR_Lightlevel,
	SECTOR_Texture,       // value: the plane
	SECTOR_MoreIds,
	SECTOR_XOffset,       // value: the plane
	SECTOR_YOffset,
	SECTOR_XScale,
	SECTOR_YScale,
	SECTOR_Rotation,
	SECTOR_Light,
	SECTOR_LightAbsolute,
	SECTOR_Alpha,
	SECTOR_Renderstyle,
	SECTOR_Gravity,
	SECTOR_Lightcolor,
	SECTOR_Fadecolor,
	SECTOR_Desaturation,
	SECTOR_Fogdensity,
	SECTOR_SpecialColor,  // value: the colour's index
	SECTOR_SoundSequence,
	SECTOR_Flag,          // value: the bit of Flags
	SECTOR_MoreFlag,      // value: the bit of MoreFlags
	SECTOR_CeilingFlag,   // value: the bit of the ceiling part's flags
	SECTOR_FloorFlag,     // value: the bit of the floor part's flags
	SECTOR_OverlayType,   // value: the plane
	SECTOR_Damageamount,
	SECTOR_Damagetype,
	SECTOR_Damageinterval,
	SECTOR_Leakiness,
	SECTOR_Terrain,       // value: the plane
	SECTOR_GlowColor,     // value: the plane
	SECTOR_GlowHeight,    // value: the plane
	SECTOR_FloorPlane,    // value: the coefficient
	SECTOR_CeilingPlane,  // value: the coefficient
};

// One row of the key table: the key's name, the mask of namespaces that Accepts tests it against,
// the case it takes, and that case's value.
struct FSectorKey
{
	const char *name;
	uint32_t namespaces;
	ESectorKey key;
	uint32_t value;
};

// Short names so the plane rows of the table stay on one line.
constexpr uint32_t FLOOR = sector_t::floor, CEILING = sector_t::ceiling;

// Looked up through a FUYMFKeyTable built once, on the first ParseSector call; several names can
// share a kind and differ only in value.
const FSectorKey SectorKeys[] = {
	{"Id", NS_ALL, SECTOR_Id, 0},
	{"Special", NS_ALL, SECTOR_Special, 0},
	{"Heightfloor", NS_ALL, SECTOR_TexZ, FLOOR},
	{"Heightceiling", NS_ALL, SECTOR_TexZ, CEILING},
	{"Lightlevel", NS_ALL, SECTOR_Lightlevel, 0},
	{"Texturefloor", NS_ALL, SECTOR_Texture, FLOOR},
	{"Textureceiling", NS_ALL, SECTOR_Texture, CEILING},
	{"MoreIds", NS_EXT, SECTOR_MoreIds, 0},
	{"Xpanningfloor", NS_EXT, SECTOR_XOffset, FLOOR},
	{"Ypanningfloor", NS_EXT, SECTOR_YOffset, FLOOR},
	{"Xpanningceiling", NS_EXT, SECTOR_XOffset, CEILING},
	{"Ypanningceiling", NS_EXT, SECTOR_YOffset, CEILING},
	{"Xscalefloor", NS_EXT, SECTOR_XScale, FLOOR},
	{"Yscalefloor", NS_EXT, SECTOR_YScale, FLOOR},
	{"Xscaleceiling", NS_EXT, SECTOR_XScale, CEILING},
	{"Yscaleceiling", NS_EXT, SECTOR_YScale, CEILING},
	{"Rotationfloor", NS_EXT, SECTOR_Rotation, FLOOR},
	{"Rotationceiling", NS_EXT, SECTOR_Rotation, CEILING},
	{"Lightfloor", NS_EXT, SECTOR_Light, FLOOR},
	{"Lightceiling", NS_EXT, SECTOR_Light, CEILING},
	{"Lightfloorabsolute", NS_EXT, SECTOR_LightAbsolute, FLOOR},
	{"Lightceilingabsolute", NS_EXT, SECTOR_LightAbsolute, CEILING},
	{"Alphafloor", NS_EXT, SECTOR_Alpha, FLOOR},
	{"Alphaceiling", NS_EXT, SECTOR_Alpha, CEILING},
	{"Renderstylefloor", NS_EXT, SECTOR_Renderstyle, FLOOR},
	{"Renderstyleceiling", NS_EXT, SECTOR_Renderstyle, CEILING},
	{"Gravity", NS_EXT, SECTOR_Gravity, 0},
	{"Lightcolor", NS_EXT, SECTOR_Lightcolor, 0},
	{"Fadecolor", NS_EXT, SECTOR_Fadecolor, 0},
	{"Desaturation", NS_EXT, SECTOR_Desaturation, 0},
	{"fogdensity", NS_EXT, SECTOR_Fogdensity, 0},
	{"Color_Floor", NS_EXT, SECTOR_SpecialColor, 0},
	{"Color_Ceiling", NS_EXT, SECTOR_SpecialColor, 1},
	{"Color_Walltop", NS_EXT, SECTOR_SpecialColor, 2},
	{"Color_Wallbottom", NS_EXT, SECTOR_SpecialColor, 3},
	{"Color_Sprites", NS_EXT, SECTOR_SpecialColor, 4},
	{"SoundSequence", NS_EXT, SECTOR_SoundSequence, 0},
	{"Silent", NS_EXT, SECTOR_Flag, 0x1},
	{"Nofallingdamage", NS_EXT, SECTOR_Flag, 0x2},
	{"Dropactors", NS_EXT, SECTOR_Flag, SECF_FLOORDROP},
	{"NoRespawn", NS_EXT, SECTOR_Flag, SECF_NORESPAWN},
	{"damageterraineffect", NS_EXT, SECTOR_Flag, 0x80},
	{"damagehazard", NS_EXT, SECTOR_Flag, 0x400},
	{"Noattack", NS_EXT, SECTOR_Flag, 0x800},
	{"Waterzone", NS_EXT, SECTOR_MoreFlag, 0x20},
	{"hidden", NS_EXT, SECTOR_MoreFlag, 0x100},
	{"portal_ceil_blocksound", NS_EXT, SECTOR_CeilingFlag, 0x20},
	{"portal_ceil_disabled", NS_EXT, SECTOR_CeilingFlag, 0x40},
	{"portal_ceil_nopass", NS_EXT, SECTOR_CeilingFlag, 0x10},
	{"portal_ceil_norender", NS_EXT, SECTOR_CeilingFlag, 0x8},
	{"portal_floor_blocksound", NS_EXT, SECTOR_FloorFlag, 0x20},
	{"portal_floor_disabled", NS_EXT, SECTOR_FloorFlag, 0x40},
	{"portal_floor_nopass", NS_EXT, SECTOR_FloorFlag, 0x10},
	{"portal_floor_norender", NS_EXT, SECTOR_FloorFlag, 0x8},
	{"portal_ceil_overlaytype", NS_EXT, SECTOR_OverlayType, CEILING},
	{"portal_floor_overlaytype", NS_EXT, SECTOR_OverlayType, FLOOR},
	{"damageamount", NS_EXT, SECTOR_Damageamount, 0},
	{"damagetype", NS_EXT, SECTOR_Damagetype, 0},
	{"damageinterval", NS_EXT, SECTOR_Damageinterval, 0},
	{"leakiness", NS_EXT, SECTOR_Leakiness, 0},
	{"floorterrain", NS_EXT, SECTOR_Terrain, FLOOR},
	{"ceilingterrain", NS_EXT, SECTOR_Terrain, CEILING},
	{"floorglowcolor", NS_EXT, SECTOR_GlowColor, FLOOR},
	{"ceilingglowcolor", NS_EXT, SECTOR_GlowColor, CEILING},
	{"floorglowheight", NS_EXT, SECTOR_GlowHeight, FLOOR},
	{"ceilingglowheight", NS_EXT, SECTOR_GlowHeight, CEILING},
	{"floorplane_a", NS_EXT, SECTOR_FloorPlane, 0},
	{"floorplane_b", NS_EXT, SECTOR_FloorPlane, 1},
	{"floorplane_c", NS_EXT, SECTOR_FloorPlane, 2},
	{"floorplane_d", NS_EXT, SECTOR_FloorPlane, 3},
	{"ceilingplane_a", NS_EXT, SECTOR_CeilingPlane, 0},
	{"ceilingplane_b", NS_EXT, SECTOR_CeilingPlane, 1},
	{"ceilingplane_c", NS_EXT, SECTOR_CeilingPlane, 2},
	{"ceilingplane_d", NS_EXT, SECTOR_CeilingPlane, 3},
};

// Texture-part flag of an additive plane.
constexpr uint32_t PLANEF_ADDITIVE = 0x4;
// Texture-part flag set or cleared by the Lightfloorabsolute and Lightceilingabsolute keys.
constexpr uint32_t PLANEF_ABSLIGHTING = 0x1;
// The damage flags that mean nothing without damage.
constexpr uint32_t SECF_DAMAGEFLAGS = 0x780;
// The sector type that puts a sector under the outside fog.
constexpr int SECTOR_OUTSIDEFOG = 87;

// The Orsek game's sector types; the others become 0 in its namespace.
const struct
{
	// Both ends are inclusive.
	int first, last;
} OrsekSectorSpecials[] = {
	{0, 4}, {26, 27}, {40, 51},
};

// A linear scan of the ranges: 45 falls in {40, 51} and passes, 30 falls in none and fails.
bool IsOrsekSectorSpecial(int special)
{
	for (const auto &range : OrsekSectorSpecials)
	{
		if (special >= range.first && special <= range.last)
			return true;
	}
	return false;
}

// The four coefficients of a plane as the keys give them.
struct FPlaneKeys
{
	// Coefficients the keys leave out stay 0.
	double coefficients[4] = {};
	// Keys set one bit each, so e.g. a, b and c without d give 0x7.
	unsigned given = 0; // bit n: coefficient n was given

	// True only when all four bits are set; a plane with any coefficient missing is dropped whole,
	// not filled with zeros.
	bool Complete() const { return given == 0xF; }
};

// The plane of four given coefficients: the normal made unit length, d
// kept as given. A normal without height would put the plane at infinity
// everywhere; the flat plane stays then.
bool SetSlopedPlane(secplane_t &plane, const FPlaneKeys &keys)
{
	// Returning false makes ParseSector fall back to the flat plane at the sector's height.
	if (!keys.Complete())
		return false;
	DVector3 normal(keys.coefficients[0], keys.coefficients[1], keys.coefficients[2]);
	const double length = normal.Length();
	// A zero normal cannot be scaled to unit length; dividing would give NaN.
	if (length == 0)
		return false;
	// E.g. a=3, b=0, c=4 has length 5 and becomes (0.6, 0, 0.8), while d is passed on unchanged.
	normal /= length;
	if (normal.Z == 0)
		return false;
	plane.set(normal.X, normal.Y, normal.Z, keys.coefficients[3]);
	return true;
}

// Before the first key: the defaults every sector of a text map starts with.
void StartSector(sector_t *sec, int index, bool dropFloors)
{
	*sec = sector_t();
	// Both planes draw unscaled and opaque unless their keys say otherwise.
	for (sector_t::splane &plane : sec->planes)
	{
		plane.xScale = plane.yScale = 1.;
		plane.alpha = 1.;
	}
	sec->lightlevel = 160;
	// 0 under LEVEL_SNDSEQTOTALCTRL, otherwise -1; a SoundSequence key sets -1 either way.
	sec->seqType = (level.flags & LEVEL_SNDSEQTOTALCTRL) ? 0 : -1;
	sec->damageinterval = 32;
	for (uint32_t &color : sec->SpecialColors)
		color = 0xFFFFFFFF;
	// -1 is what P_FindTerrain returns for no terrain, so an unset plane matches a failed lookup.
	sec->terrainnum[sector_t::floor] = sec->terrainnum[sector_t::ceiling] = -1;
	sec->prevsec = sec->nextsec = -1;
	// index is the sector's position in the text, the same slot ParseText pushes it to.
	sec->sectornum = index;
	// Replaces every flag at once; a Dropactors key read later can still clear or set the bit.
	sec->Flags = dropFloors ? uint32_t(SECF_FLOORDROP) : 0u;
	sec->gravity = 1.;
	sec->ZoneNumber = 0xFFFF;
	sec->friction = 0.90625;
	sec->movefactor = 0.03125;
}

} // namespace

// Sets the defaults, applies each key as it comes, and keeps the values that depend on each other
// (extra IDs, the four colour keys, the plane coefficients) until "}" so they are applied once, in
// a fixed order.
void UYMFParser::ParseSector(sector_t *sec, int index)
{
	// Static: the table and the name are built on the first call and shared by every sector after.
	static const FUYMFKeyTable<FSectorKey> keys(SectorKeys);
	static const FName orsekName("Orsek");
	// -1: not given.
	int lightcolor = -1, fadecolor = -1, desaturation = -1, fogdensity = -1;
	FPlaneKeys floorkeys, ceilingkeys;
	FString moreids;

	StartSector(sec, index, dropFloors);
	sc.MustGetToken('{');
	while (!sc.CheckToken('}'))
	{
		FName key = ParseKey();
		const FSectorKey *entry = keys.Find(key);
		// A key not known, or not in this namespace, is kept as a user key only in the namespaces
		// that keep them and only if IsUserKeyName allows it; otherwise it is dropped without a
		// message.
		if (entry == nullptr || !Accepts(entry->namespaces))
		{
			if (KeepsUserKeys() && IsUserKeyName(key))
				AddUserKey(key, UYMF_Sector, index);
			continue;
		}
		// Taken for every key, but read only by the cases whose value is a plane.
		sector_t::splane &plane = sec->planes[entry->value & 1];
		switch (entry->key)
		{
		case SECTOR_Id:
			// Sectors are never removed or renumbered, so unlike a line's ID the tag goes straight
			// to its text index.
			tagManager.AddSectorTag(index, CheckInt(key));
			break;
		case SECTOR_Special:
			// The value is narrowed to 16 bits before any test; the Orsek test reads it unsigned,
			// so -1 becomes 65535, exceeds 140 and is cleared.
			sec->special = int16_t(CheckInt(key));
			if (translatedNs)
				sec->special = int16_t(P_TranslateSectorSpecial(sec->special));
			else if (nsName == orsekName && (uint16_t(sec->special) > 140 || !IsOrsekSectorSpecial(sec->special)))
				sec->special = 0;
			break;
		case SECTOR_TexZ:
			plane.TexZ = CheckFloat(key);
			break;
		case SECTOR_Lightlevel:
			// Clamped before narrowing, so 40000 becomes 32767 rather than wrapping.
			sec->lightlevel = int16_t(std::clamp(CheckInt(key), -32768, 32767));
			break;
		case SECTOR_Texture:
		{
			FString name = CheckString(key);
			SetTexture(sec, index, int(entry->value), name.GetChars(), missingTextures, false);
			break;
		}
		case SECTOR_MoreIds:
			moreids = CheckString(key);
			break;
		case SECTOR_XOffset:
			plane.xOffset = CheckFloat(key);
			break;
		case SECTOR_YOffset:
			plane.yOffset = CheckFloat(key);
			break;
		case SECTOR_XScale:
			plane.xScale = CheckFloat(key);
			break;
		case SECTOR_YScale:
			plane.yScale = CheckFloat(key);
			break;
		case SECTOR_Rotation:
			plane.Angle = CheckAngle(key);
			break;
		case SECTOR_Light:
			plane.Light = CheckInt(key);
			break;
		case SECTOR_LightAbsolute:
			UYMFSetBit(plane.Flags, PLANEF_ABSLIGHTING, CheckBool(key));
			break;
		case SECTOR_Alpha:
			plane.alpha = CheckFloat(key);
			break;
		case SECTOR_Renderstyle:
		{
			FString style = CheckString(key);
			if (style.CompareNoCase("translucent") == 0)
				plane.Flags &= ~PLANEF_ADDITIVE;
			else if (style.CompareNoCase("add") == 0)
				plane.Flags |= PLANEF_ADDITIVE;
			else if (entry->value == FLOOR)
				sc.ScriptMessage("Unknown value \"%s\" for 'renderstylefloor'\n", style.GetChars());
			else
				sc.ScriptMessage("Unknown value \"%s\" for 'renderstyleceiling'\n", style.GetChars());
			break;
		}
		case SECTOR_Gravity:
			sec->gravity = CheckFloat(key);
			break;
		case SECTOR_Lightcolor:
			lightcolor = CheckInt(key);
			break;
		case SECTOR_Fadecolor:
			fadecolor = CheckInt(key);
			break;
		case SECTOR_Desaturation:
			// A fraction scaled to a byte and truncated: 0.5 gives 127; no clamp is applied.
			desaturation = TruncToInt32(255 * CheckFloat(key));
			break;
		case SECTOR_Fogdensity:
			// At most 511, which the halving in SetSectorColormap brings to 255, one byte.
			fogdensity = std::clamp(CheckInt(key), 0, 511);
			break;
		case SECTOR_SpecialColor:
			// The top byte is forced to 0xFF, e.g. 0x804020 becomes 0xFF804020.
			sec->SpecialColors[entry->value] = uint32_t(CheckInt(key)) | 0xFF000000;
			break;
		case SECTOR_SoundSequence:
			// Resets seqType to -1 even where StartSector chose 0.
			sec->SeqName = CheckString(key).GetChars();
			sec->seqType = -1;
			break;
		case SECTOR_Flag:
			UYMFSetBit(sec->Flags, entry->value, CheckBool(key));
			break;
		case SECTOR_MoreFlag:
			UYMFSetBit(sec->MoreFlags, entry->value, CheckBool(key));
			break;
		case SECTOR_CeilingFlag:
			UYMFSetBit(sec->planes[sector_t::ceiling].Flags, entry->value, CheckBool(key));
			break;
		case SECTOR_FloorFlag:
			UYMFSetBit(sec->planes[sector_t::floor].Flags, entry->value, CheckBool(key));
			break;
		case SECTOR_OverlayType:
		{
			FString type = CheckString(key);
			if (type.CompareNoCase("translucent") == 0)
				plane.Flags &= ~PLANEF_ADDITIVE;
			else if (type.CompareNoCase("additive") == 0)
				plane.Flags |= PLANEF_ADDITIVE;
			break;
		}
		case SECTOR_Damageamount:
			sec->damageamount = CheckInt(key);
			break;
		case SECTOR_Damagetype:
			sec->damagetype = CheckString(key).GetChars();
			break;
		case SECTOR_Damageinterval:
			// At least 1, so 0 or a negative value becomes 1; the check at the end may still set
			// it to 0.
			sec->damageinterval = int16_t(std::max(CheckInt(key), 1));
			break;
		case SECTOR_Leakiness:
			sec->leakydamage = int16_t(CheckInt(key));
			break;
		case SECTOR_Terrain:
			// An unknown name, or "Null", stores -1.
			sec->terrainnum[entry->value] = P_FindTerrain(CheckString(key).GetChars());
			break;
		case SECTOR_GlowColor:
			plane.GlowColor = uint32_t(CheckInt(key));
			break;
		case SECTOR_GlowHeight:
			plane.GlowHeight = float(CheckFloat(key));
			break;
		case SECTOR_FloorPlane:
			// A coefficient given twice keeps its last value.
			floorkeys.coefficients[entry->value] = CheckFloat(key);
			floorkeys.given |= 1u << entry->value;
			break;
		case SECTOR_CeilingPlane:
			ceilingkeys.coefficients[entry->value] = CheckFloat(key);
			ceilingkeys.given |= 1u << entry->value;
			break;
		}
	}

	if (moreids.IsNotEmpty())
	{
		FScanner ids;
		// Reads numbers until the first token that is not one; zeros are skipped.
		ids.OpenString("tagstring", moreids);
		while (ids.CheckNumber())
		{
			if (ids.IntValue != 0)
				tagManager.AddSectorTag(index, ids.IntValue);
		}
	}
	// Without damage every damage setting is cleared, including an interval or leakiness the keys
	// gave.
	if (sec->damageamount == 0)
	{
		sec->Flags &= ~SECF_DAMAGEFLAGS;
		sec->damagetype = NAME_None;
		sec->damageinterval = 0;
		sec->leakydamage = 0;
	}
	// The flat floor faces up with d = -height: a floor at 64 becomes (0, 0, 1, -64); the ceiling
	// faces down with d = +height.
	if (!SetSlopedPlane(sec->floorplane, floorkeys))
		sec->floorplane.set(0, 0, 1, -sec->planes[sector_t::floor].TexZ);
	if (!SetSlopedPlane(sec->ceilingplane, ceilingkeys))
		sec->ceilingplane.set(0, 0, -1, sec->planes[sector_t::ceiling].TexZ);
	// Last, because the outside-fog test reads the final special and the ceiling texture.
	SetSectorColormap(sec, lightcolor, fadecolor, desaturation, fogdensity);
}

// Picks the light colour, fade colour, desaturation and fog density, each from its key or from the
// level, and asks GetSpecialLights for the colormap.
void UYMFParser::SetSectorColormap(sector_t *sec, int lightcolor, int fadecolor, int desaturation, int fogdensity)
{
	// 0xFF000000 counts as no outside fog, so no sector is fogged then.
	const uint32_t outsidefog = PalEntryValue(level.OutsideFog);
	const bool fogged = outsidefog != 0xFF000000
	    && (sec->GetTexture(sector_t::ceiling) == skyflatnum || (sec->special & 0xFF) == SECTOR_OUTSIDEFOG);
	// With no colour key at all the sector shares a cached colormap; ParseText clears both caches,
	// so each parse makes at most one of each.
	if (lightcolor == -1 && fadecolor == -1 && desaturation == -1 && fogdensity == -1)
	{
		// Most sectors share one of these two.
		if (fogged)
		{
			if (outsideFogColormap == nullptr)
				outsideFogColormap = GetSpecialLights(MakePalEntry(0xFFFFFF), level.OutsideFog, 0);
			sec->ColorMap = outsideFogColormap;
		}
		else
		{
			if (defaultColormap == nullptr)
				defaultColormap = GetSpecialLights(MakePalEntry(0xFFFFFF), level.FadeColor, NormalLight.Desaturation);
			sec->ColorMap = defaultColormap;
		}
		return;
	}
	// Without a Lightcolor key the light is white.
	const uint32_t light = lightcolor != -1 ? uint32_t(lightcolor) : 0xFFFFFF;
	uint32_t fade = uint32_t(fadecolor);
	if (fadecolor == -1)
		fade = fogged ? outsidefog : PalEntryValue(level.FadeColor);
	const int desaturate = desaturation != -1 ? desaturation : NormalLight.Desaturation;
	// Halved to fit a byte: 300 becomes 150, placed as the top byte of the fade entry; 0 when no
	// density was given.
	const uint32_t density = fogdensity != -1 ? uint32_t(fogdensity) >> 1 : 0;
	sec->ColorMap = GetSpecialLights(MakePalEntry(light), MakePalEntry(density << 24 | (fade & 0xFFFFFF)), desaturate);
}
