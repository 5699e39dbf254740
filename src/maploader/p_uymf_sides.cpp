// The "sidedef" block of a text map: the side record and its three texture
// names, which the driver resolves once the side has a line.

#include "maploader/p_uymf.h"
#include "maploader/p_uymfkeytable.h"

namespace
{

// The kinds of handling a side key can have; ParseSidedef switches on the kind, and the per-part
// and flag kinds take their part or bit from the table row's value.
enum ESideKey
{
	SIDE_Offsetx,
	SIDE_Offsety,
	SIDE_Texturetop,
	SIDE_Texturebottom,
	SIDE_Texturemiddle,
	SIDE_Sector,
	SIDE_PartXOffset, // value: the part
	SIDE_PartYOffset,
	SIDE_PartXScale,
	SIDE_PartYScale,
	SIDE_Light,
	SIDE_Flag,        // value: the flag
};

// One table row: the key's name as written in the text, the namespace bits that Accepts checks,
// the kind of handling, and the part index or flag bit where the kind needs one.
struct FSideKey
{
	const char *name;
	uint32_t namespaces;
	ESideKey key;
	uint32_t value;
};

// Several names share one kind and differ only by value. For example, "offsety_mid" is handled as
// SIDE_PartYOffset with side_t::mid, and "Nodecals" as SIDE_Flag with bit 0x2.
const FSideKey SideKeys[] = {
	{"Offsetx", NS_ALL, SIDE_Offsetx, 0},
	{"Offsety", NS_ALL, SIDE_Offsety, 0},
	{"Texturetop", NS_ALL, SIDE_Texturetop, 0},
	{"Texturebottom", NS_ALL, SIDE_Texturebottom, 0},
	{"Texturemiddle", NS_ALL, SIDE_Texturemiddle, 0},
	{"Sector", NS_ALL, SIDE_Sector, 0},
	{"offsetx_top", NS_EXT, SIDE_PartXOffset, side_t::top},
	{"offsety_top", NS_EXT, SIDE_PartYOffset, side_t::top},
	{"offsetx_mid", NS_EXT, SIDE_PartXOffset, side_t::mid},
	{"offsety_mid", NS_EXT, SIDE_PartYOffset, side_t::mid},
	{"offsetx_bottom", NS_EXT, SIDE_PartXOffset, side_t::bottom},
	{"offsety_bottom", NS_EXT, SIDE_PartYOffset, side_t::bottom},
	{"scalex_top", NS_EXT, SIDE_PartXScale, side_t::top},
	{"scaley_top", NS_EXT, SIDE_PartYScale, side_t::top},
	{"scalex_mid", NS_EXT, SIDE_PartXScale, side_t::mid},
	{"scaley_mid", NS_EXT, SIDE_PartYScale, side_t::mid},
	{"scalex_bottom", NS_EXT, SIDE_PartXScale, side_t::bottom},
	{"scaley_bottom", NS_EXT, SIDE_PartYScale, side_t::bottom},
	{"light", NS_EXT, SIDE_Light, 0},
	{"lightabsolute", NS_EXT, SIDE_Flag, 0x1},
	{"Nodecals", NS_EXT, SIDE_Flag, 0x2},
	{"nofakecontrast", NS_EXT, SIDE_Flag, 0x4},
	{"smoothlighting", NS_EXT, SIDE_Flag, 0x8},
	{"Clipmidtex", NS_EXT, SIDE_Flag, 0x10},
	{"Wrapmidtex", NS_EXT, SIDE_Flag, 0x20},
	{"lightfog", NS_EXT, SIDE_Flag, 0x80},
};

// A scale of 0 would make the texture infinitely wide: it means 1.
double PartScale(double scale)
{
	// Only an exact 0 is replaced. A negative or fractional scale passes through unchanged, so
	// scalex_top = 0 stores 1 and scalex_top = -2 stores -2.
	return scale == 0 ? 1. : scale;
}

} // namespace

void UYMFParser::ParseSidedef(side_t *sd, intmapsidedef_t *sdt, int index)
{
	// The table is built on the first call and reused by later calls; it indexes the rows by the
	// number of each key's name.
	static const FUYMFKeyTable<FSideKey> keys(SideKeys);
	// Added to every part's own offsets once the block ends.
	double xoffset = 0, yoffset = 0;

	*sd = side_t();
	// Every part's scale starts at 1, so a part that has no scale key is drawn unscaled.
	for (side_t::part &part : sd->textures)
		part.xScale = part.yScale = 1.;
	// User keys of this side are filed under this index, so it must be set before the loop.
	sd->Index = index;
	// A texture key that the block omits leaves "-" for the driver to resolve.
	sdt->toptexture = "-";
	sdt->midtexture = "-";
	sdt->bottomtexture = "-";

	sc.MustGetToken('{');
	while (!sc.CheckToken('}'))
	{
		FName key = ParseKey();
		const FSideKey *entry = keys.Find(key);
		// A key missing from the table, or one outside the current namespace, is dropped unless it
		// is a "user_" key and user keys are being kept.
		if (entry == nullptr || !Accepts(entry->namespaces))
		{
			if (KeepsUserKeys() && IsUserKeyName(key))
				AddUserKey(key, UYMF_Side, index);
			continue;
		}
		switch (entry->key)
		{
		case SIDE_Offsetx:
			// Offsetx is held in a local and added to each part after the block ends, so its order
			// against the per-part keys does not matter. For example, Offsetx = 8 with offsetx_mid
			// = 2.5 leaves the mid xOffset at 10.5 and the top and bottom xOffsets at 8.
			xoffset = CheckInt(key);
			break;
		case SIDE_Offsety:
			yoffset = CheckInt(key);
			break;
		case SIDE_Texturetop:
			sdt->toptexture = CheckString(key);
			break;
		case SIDE_Texturebottom:
			sdt->bottomtexture = CheckString(key);
			break;
		case SIDE_Texturemiddle:
			sdt->midtexture = CheckString(key);
			break;
		case SIDE_Sector:
			sd->sector = UYMFNumberRef<sector_t>(CheckInt(key));
			break;
		case SIDE_PartXOffset:
			// The entry's value chooses which of the three parts the offset goes to.
			sd->SetTextureXOffset(int(entry->value), CheckFloat(key));
			break;
		case SIDE_PartYOffset:
			sd->SetTextureYOffset(int(entry->value), CheckFloat(key));
			break;
		case SIDE_PartXScale:
			sd->SetTextureXScale(int(entry->value), PartScale(CheckFloat(key)));
			break;
		case SIDE_PartYScale:
			sd->SetTextureYScale(int(entry->value), PartScale(CheckFloat(key)));
			break;
		case SIDE_Light:
			// The light level is cut to 16 bits, so 70000 becomes 4464.
			sd->Light = int16_t(CheckInt(key));
			break;
		case SIDE_Flag:
			// A false value clears the bit, so when a flag key repeats, the later value wins.
			UYMFSetBit(sd->Flags, entry->value, CheckBool(key));
			break;
		}
	}
	// This runs after the closing brace so that Offsetx and Offsety apply on top of whatever the
	// per-part keys set.
	for (side_t::part &part : sd->textures)
	{
		part.xOffset += xoffset;
		part.yOffset += yoffset;
	}
}
