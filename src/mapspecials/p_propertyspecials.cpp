// The sector and line property specials. They walk the sectors with a tag or
// the lines with an ID and write the fields themselves; arguments in
// hundredths (panning, scale) add to a whole-unit argument, and the stored
// damage fields are 16 bits wide, so larger values wrap as they are stored.

#include "mapspecials/p_propertyspecials.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <unordered_set>

#include "console/c_console.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_linkedsectors.h"
#include "mapspecials/p_sectors.h"
#include "mapspecials/p_tags.h"

namespace
{

#define PROPERTY_HANDLER(name) \
	int LS_##name([[maybe_unused]] line_t *ln, [[maybe_unused]] AActor *it, bool, [[maybe_unused]] int arg0, \
	    [[maybe_unused]] int arg1, [[maybe_unused]] int arg2, [[maybe_unused]] int arg3, [[maybe_unused]] int arg4)

// Runs fn on every sector with the tag; whether there was one.
template<class Fn>
bool ForEachTaggedSector(int tag, Fn &&fn)
{
	bool found = false;
	FSectorTagIterator itr(tag);
	for (int s = itr.Next(); s >= 0; s = itr.Next())
	{
		fn(level.sectors[s]);
		found = true;
	}
	return found;
}

// Runs fn on every line with the ID.
template<class Fn>
void ForEachIdentifiedLine(int id, Fn &&fn)
{
	FLineIdIterator itr(id);
	for (int l = itr.Next(); l >= 0; l = itr.Next())
		fn(level.lines[l], l);
}

// The alpha of a translucency argument on the 0 to 255 scale.
double PropertyAlphaOfArg(int arg)
{
	if (arg <= 0)
		return 0;
	if (arg > 254)
		return 1;
	return arg / 255.;
}

// A whole part and a part in hundredths, as the panning and scale
// specials give them.
double PropertyHundredths(int whole, int hundredths)
{
	return whole + hundredths / 100.;
}

// The texture offset and scale specials leave an axis alone with this value.
constexpr int kTextureArgNoChange = 0x7FFF0000;

// Bits of the texture part selection of the side setters.
constexpr int kTexturePartBits[3] = {1, 2, 4}; // by side_t::top, mid, bottom
constexpr int kTextureArgAdd = 8;

// Whether the side argument names a side a line can have: the front (0)
// or the back (1).
bool TextureSideArgValid(int side)
{
	return side == 0 || side == 1;
}

// The blocking bits of Line_SetBlocking's arguments, bit by bit, as line
// flags.
constexpr uint32_t kBlockingFlagOfBit[] = {
    ML_BLOCKING,
    ML_BLOCKMONSTERS,
    ML_BLOCK_PLAYERS,
    ML_BLOCK_FLOATERS,
    ML_BLOCKPROJECTILE,
    ML_BLOCKEVERYTHING,
    ML_RAILING,
    0x2000000, // blocks use
    ML_BLOCKSIGHT,
    0x8000000, // blocks hitscans
    ML_SOUNDBLOCK,
};

uint32_t BlockingArgToLineFlags(int arg)
{
	uint32_t flags = 0;
	for (size_t bit = 0; bit < std::size(kBlockingFlagOfBit); bit++)
	{
		if (arg & (1 << bit))
			flags |= kBlockingFlagOfBit[bit];
	}
	return flags;
}

// The plane flag that makes a plane's translucency additive.
constexpr uint32_t kPlaneAdditiveFlag = 4;

// The lines whose unknown translucency type was already reported.
std::unordered_set<int> TranslucentLineReported;

void SetPlaneScale2(int tag, int pos, int xarg, int yarg)
{
	ForEachTaggedSector(tag, [&](sector_t &sec) {
		if (xarg != 0)
			sec.planes[pos].xScale = 65536. / xarg;
		if (yarg != 0)
			sec.planes[pos].yScale = 65536. / yarg;
	});
}

void SetPlanePanning(int tag, int pos, int arg1, int arg2, int arg3, int arg4)
{
	const double xofs = PropertyHundredths(arg1, arg2);
	const double yofs = PropertyHundredths(arg3, arg4);
	ForEachTaggedSector(tag, [&](sector_t &sec) {
		sec.planes[pos].xOffset = xofs;
		sec.planes[pos].yOffset = yofs;
	});
}

void SetPlaneScale(int tag, int pos, int arg1, int arg2, int arg3, int arg4)
{
	const double xscale = PropertyHundredths(arg1, arg2);
	const double yscale = PropertyHundredths(arg3, arg4);
	ForEachTaggedSector(tag, [&](sector_t &sec) {
		if (xscale != 0)
			sec.planes[pos].xScale = 1 / xscale;
		if (yscale != 0)
			sec.planes[pos].yScale = 1 / yscale;
	});
}

// Writes one axis of the selected parts on the given side of the lines:
// set replaces, add combines the old value with the argument.
template<class Set, class Add>
void SetSideTextureAxis(int id, int side, int parts, int arg, Set &&set, Add &&add)
{
	if (arg == kTextureArgNoChange)
		return;
	ForEachIdentifiedLine(id, [&](line_t &line, int) {
		side_t *sd = line.sidedef[side];
		if (sd == nullptr)
			return;
		for (int part = 0; part < 3; part++)
		{
			if (!(parts & kTexturePartBits[part]))
				continue;
			if (parts & kTextureArgAdd)
				add(*sd, part, arg / 65536.);
			else
				set(*sd, part, arg / 65536.);
		}
	});
}

bool AlignFlats(int id, int side, int pos)
{
	bool aligned = false;
	ForEachIdentifiedLine(id, [&](line_t &, int index) { aligned |= P_AlignFlat(index, side, pos); });
	return aligned;
}

} // namespace

FName MODtoDamageType(int mod)
{
	switch (mod)
	{
	case 9: return NAME_BFGSplash;
	case 12: return NAME_Drowning;
	case 13: return NAME_Slime;
	case 14: return NAME_Fire;
	case 15: return NAME_Crush;
	case 16: return NAME_Telefrag;
	case 17: return NAME_Falling;
	case 18: return NAME_Suicide;
	case 20: return NAME_Exit;
	case 22: return NAME_Melee;
	case 23: return NAME_Railgun;
	case 24: return NAME_Ice;
	case 25: return NAME_Disintegrate;
	case 26: return NAME_Poison;
	case 27: return NAME_Electric;
	case 1000: return NAME_Massacre;
	default: return NAME_None;
	}
}

// Sector properties

PROPERTY_HANDLER(ClearForceField)
{
	return ForEachTaggedSector(arg0, [](sector_t &sec) { sec.RemoveForceField(); });
}

PROPERTY_HANDLER(Sector_SetLink)
{
	if (arg0 == 0)
		return false;
	FSectorTagIterator itr(arg0);
	const int control = itr.Next();
	if (control < 0)
		return false;
	return P_AddSectorLinks(&level.sectors[control], arg1, arg2, arg3);
}

PROPERTY_HANDLER(Sector_ChangeFlags)
{
	if (arg0 == 0)
		return false;
	// The two top bits are the secret markers, which only the level start
	// and the secret code may change.
	const uint32_t set = uint32_t(arg1) & 0x3FFFFFFF;
	const uint32_t clear = uint32_t(arg2) & 0x3FFFFFFF;
	return ForEachTaggedSector(arg0, [&](sector_t &sec) { sec.Flags = (sec.Flags | set) & ~clear; });
}

PROPERTY_HANDLER(Sector_SetTranslucent)
{
	if (arg0 == 0)
		return false;
	// Only the floor and the ceiling have a plane record to write.
	if (arg1 != sector_t::floor && arg1 != sector_t::ceiling)
		return true;
	const double alpha = PropertyAlphaOfArg(arg2);
	ForEachTaggedSector(arg0, [&](sector_t &sec) {
		sec.planes[arg1].alpha = alpha;
		if (arg3 != 0)
			sec.planes[arg1].Flags |= kPlaneAdditiveFlag;
		else
			sec.planes[arg1].Flags &= ~kPlaneAdditiveFlag;
	});
	return true;
}

PROPERTY_HANDLER(Sector_ChangeSound)
{
	if (arg0 == 0)
		return false;
	return ForEachTaggedSector(arg0, [&](sector_t &sec) { sec.seqType = int16_t(arg1); });
}

PROPERTY_HANDLER(Sector_SetCeilingScale2)
{
	SetPlaneScale2(arg0, sector_t::ceiling, arg1, arg2);
	return true;
}

PROPERTY_HANDLER(Sector_SetFloorScale2)
{
	SetPlaneScale2(arg0, sector_t::floor, arg1, arg2);
	return true;
}

PROPERTY_HANDLER(Sector_SetRotation)
{
	ForEachTaggedSector(arg0, [&](sector_t &sec) {
		sec.planes[sector_t::floor].Angle = arg1;
		sec.planes[sector_t::ceiling].Angle = arg2;
	});
	return true;
}

PROPERTY_HANDLER(Sector_SetCeilingPanning)
{
	SetPlanePanning(arg0, sector_t::ceiling, arg1, arg2, arg3, arg4);
	return true;
}

PROPERTY_HANDLER(Sector_SetFloorPanning)
{
	SetPlanePanning(arg0, sector_t::floor, arg1, arg2, arg3, arg4);
	return true;
}

PROPERTY_HANDLER(Sector_SetCeilingScale)
{
	SetPlaneScale(arg0, sector_t::ceiling, arg1, arg2, arg3, arg4);
	return true;
}

PROPERTY_HANDLER(Sector_SetFloorScale)
{
	SetPlaneScale(arg0, sector_t::floor, arg1, arg2, arg3, arg4);
	return true;
}

PROPERTY_HANDLER(Sector_SetColor)
{
	ForEachTaggedSector(arg0, [&](sector_t &sec) { sec.SetColor(arg1, arg2, arg3, arg4); });
	return true;
}

PROPERTY_HANDLER(Sector_SetFade)
{
	ForEachTaggedSector(arg0, [&](sector_t &sec) { sec.SetFade(arg1, arg2, arg3); });
	return true;
}

PROPERTY_HANDLER(Sector_SetDamage)
{
	int interval = arg3;
	int leak = arg4;
	if (interval <= 0)
	{
		leak = arg1 < 20 ? 0 : arg1 < 50 ? 5 : 256;
		interval = arg1 < 50 ? 32 : 1;
	}
	const FName type = MODtoDamageType(arg2);
	ForEachTaggedSector(arg0, [&](sector_t &sec) {
		// 16-bit fields: larger values wrap as they are stored.
		sec.damageamount = int16_t(arg1);
		sec.damagetype = type;
		sec.damageinterval = int16_t(interval);
		sec.leakydamage = int16_t(leak);
	});
	return true;
}

PROPERTY_HANDLER(Sector_SetGravity)
{
	const double gravity = arg1 + std::min(arg2, 99) * 0.01;
	ForEachTaggedSector(arg0, [&](sector_t &sec) { sec.gravity = gravity; });
	return true;
}

// Line properties

PROPERTY_HANDLER(Line_SetTextureOffset)
{
	if (arg0 == 0 || !TextureSideArgValid(arg3))
		return false;
	SetSideTextureAxis(
	    arg0, arg3, arg4, arg1, [](side_t &sd, int part, double v) { sd.SetTextureXOffset(part, v); },
	    [](side_t &sd, int part, double v) { sd.textures[part].xOffset += v; });
	SetSideTextureAxis(
	    arg0, arg3, arg4, arg2, [](side_t &sd, int part, double v) { sd.SetTextureYOffset(part, v); },
	    [](side_t &sd, int part, double v) { sd.textures[part].yOffset += v; });
	return true;
}

PROPERTY_HANDLER(Line_SetTextureScale)
{
	if (arg0 == 0 || !TextureSideArgValid(arg3))
		return false;
	// A scale set to 0 would make the texture infinitely large: it means 1.
	SetSideTextureAxis(
	    arg0, arg3, arg4, arg1, [](side_t &sd, int part, double v) { sd.SetTextureXScale(part, v == 0 ? 1 : v); },
	    [](side_t &sd, int part, double v) { sd.textures[part].xScale *= v; });
	SetSideTextureAxis(
	    arg0, arg3, arg4, arg2, [](side_t &sd, int part, double v) { sd.SetTextureYScale(part, v == 0 ? 1 : v); },
	    [](side_t &sd, int part, double v) { sd.textures[part].yScale *= v; });
	return true;
}

PROPERTY_HANDLER(Line_SetBlocking)
{
	if (arg0 == 0)
		return false;
	const uint32_t set = BlockingArgToLineFlags(arg1);
	const uint32_t clear = BlockingArgToLineFlags(arg2);
	ForEachIdentifiedLine(arg0, [&](line_t &line, int) { line.flags = (line.flags & ~clear) | set; });
	return true;
}

PROPERTY_HANDLER(Line_AlignCeiling)
{
	return AlignFlats(arg0, arg1 != 0, sector_t::ceiling);
}

PROPERTY_HANDLER(Line_AlignFloor)
{
	return AlignFlats(arg0, arg1 != 0, sector_t::floor);
}

PROPERTY_HANDLER(TranslucentLine)
{
	const double alpha = PropertyAlphaOfArg(arg1);
	ForEachIdentifiedLine(arg0, [&](line_t &line, int index) {
		line.alpha = alpha;
		if (arg2 == 0)
			line.flags &= ~ML_ADDTRANS;
		else if (arg2 == 1)
			line.flags |= ML_ADDTRANS;
		else if (TranslucentLineReported.insert(index).second)
			Printf("Unknown translucency type used with TranslucentLine\n");
	});
	return true;
}
