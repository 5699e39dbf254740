// The built-in functions that read and change lines, sides, sectors,
// polyobjects and the level's skies.

#include <algorithm>
#include <cmath>

#include "acs/p_acsfuncs.h"
#include "core/name.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_terrain.h"
#include "maploader/p_uymfkeys.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/po_man.h"
#include "video/v_colormaps.h"

namespace
{

// Turns a script string handle into the name that the UYMF field getters take as a key; each field
// read in ACS_MapFunction passes its field argument through here.
FName FieldName(int32_t handle)
{
	return FName(FACSCall::TextOrEmpty(handle));
}

// The first line of the ID; for ID 0 the line that started the script.
// -1 when there is none.
int ScriptLine(const FACSCall &call, int id)
{
	// ID 0 means the line that activated the script. Its index is its offset from the start of
	// level.lines, so a line stored at &level.lines[12] gives 12.
	if (id == 0)
	{
		const line_t *line = call.Script->activationline;
		return line != nullptr ? int(line - &level.lines[0]) : -1;
	}
	// Otherwise the first line that matches the ID is used. Callers read a negative result as no
	// line.
	return FLineIdIterator(id).Next();
}

int LineSideIndex(const FACSCall &call, int id, int32_t side)
{
	// The unsigned cast also rejects negative sides, because -1 becomes a huge value. Only 0 and 1
	// can index sidedef.
	if (uint32_t(side) > 1)
		return -1;
	const int line = ScriptLine(call, id);
	if (line < 0)
		return -1;
	// Side keys are kept by the number the side had in the map's text.
	const side_t *sidedef = level.lines[line].sidedef[side];
	// A null sidedef yields -1, the same result as a missing line. The UYMF side getters then
	// receive -1 as the index.
	return sidedef != nullptr ? sidedef->Index : -1;
}

int PolyobjectSpot(int number, bool y)
{
	// An unknown polyobject number gives 0x7FFFFFFF, the largest int32. A known one gives its X or
	// Y position as 16.16 fixed point.
	const FPolyObj *poly = PO_GetPolyobj(number);
	if (poly == nullptr)
		return 0x7FFFFFFF;
	return FloatToFixed(y ? poly->position.Y : poly->position.X);
}

int SetLineActivation(const FACSCall &call)
{
	// With fewer than two arguments nothing happens. Otherwise every line matching the ID in
	// call[0] gets the activation bits in call[1], stored unsigned.
	if (call.Size() < 2)
		return 0;
	FLineIdIterator it(call[0]);
	for (int line; (line = it.Next()) >= 0;)
		level.lines[line].activation = uint32_t(call[1]);
	return 0;
}

int GetLineActivation(const FACSCall &call)
{
	if (call.Size() < 1)
		return 0;
	// Only the first matching line is read. No match returns 0, the same value as a line whose
	// activation is empty.
	const int line = FLineIdIterator(call[0]).Next();
	return line >= 0 ? int32_t(level.lines[line].activation) : 0;
}

int SetSectorDamage(const FACSCall &call)
{
	if (call.Size() < 2)
		return 0;
	// The later arguments are optional. The damage type defaults to NAME_None. The interval
	// defaults to 32 and is clamped to at least 1, so 0 or -5 becomes 1. Leakiness defaults to 0.
	const FName type = call.Size() >= 3 ? FName(FACSCall::TextOrEmpty(call[2])) : FName(NAME_None);
	const int interval = call.Size() >= 4 ? std::max(call[3], 1) : 32;
	const int leakiness = call.Size() >= 5 ? call[4] : 0;
	FSectorTagIterator it(call[0]);
	for (int index; (index = it.Next()) >= 0;)
	{
		sector_t &sector = level.sectors[index];
		sector.damageamount = call[1];
		sector.damagetype = type;
		// The interval and leakiness are stored in 16 bits, so only values within the int16_t
		// range are kept unchanged.
		sector.damageinterval = int16_t(interval);
		sector.leakydamage = int16_t(leakiness);
	}
	return 0;
}

int SetSectorTerrain(const FACSCall &call)
{
	// call[1] selects the terrainnum slot and must be 0 or 1; the unsigned cast turns away
	// negatives too. The terrain is looked up once and then written to every tagged sector.
	if (call.Size() < 3 || uint32_t(call[1]) > 1)
		return 0;
	const int terrain = P_FindTerrain(FName(FACSCall::TextOrEmpty(call[2])));
	FSectorTagIterator it(call[0]);
	for (int index; (index = it.Next()) >= 0;)
		level.sectors[index].terrainnum[call[1]] = terrain;
	return 0;
}

// A point along the line from its first vertex, moved to the right of
// its direction by the offset.
int LinePoint(const FACSCall &call, bool y)
{
	// Only the first line with the ID counts. The position and offset arguments are 16.16 fixed
	// point, so a position of 0x8000 (0.5) lands halfway along the line.
	const int index = FLineIdIterator(call[0]).Next();
	if (index < 0)
		return 0;
	const line_t &line = level.lines[index];
	const double position = call[1] / 65536.;
	const double offset = call[2] / 65536.;
	// Without an offset the point is v1 + position * (dx, dy). For example, v1 = (0,0), dx = 64,
	// dy = 0 and position 0.5 give x = 32.
	double value = y ? line.v1->y + position * line.dy : line.v1->x + position * line.dx;
	if (offset != 0)
	{
		// The shift uses the unit normal (dy, -dx) / length. With dx = 64, dy = 0 and offset 8, x
		// gains 0 and y gains -64/64*8 = -8. A line of zero length gets no shift.
		const double length = std::sqrt(line.dx * line.dx + line.dy * line.dy);
		if (length != 0)
			value += (y ? -line.dx : line.dy) / length * offset;
	}
	return FloatToFixed(value);
}

int SetSectorGlow(const FACSCall &call)
{
	// Any nonzero plane argument selects the ceiling.
	const int plane = call[1] == 0 ? sector_t::floor : sector_t::ceiling;
	// A first colour argument of -1 sets all 32 bits. Otherwise the low byte of each of call[2],
	// call[3] and call[4] is packed high to low, so 255, 128, 0 gives 0xFF8000.
	const uint32_t colour = call[2] == -1
	    ? 0xFFFFFFFFu
	    : uint32_t(call[2] & 255) << 16 | uint32_t(call[3] & 255) << 8 | uint32_t(call[4] & 255);
	FSectorTagIterator it(call[0]);
	for (int index; (index = it.Next()) >= 0;)
	{
		sector_t &sector = level.sectors[index];
		sector.planes[plane].GlowColor = colour;
		// The glow height is call[5] taken as a whole number, not as fixed point.
		sector.planes[plane].GlowHeight = float(call[5]);
	}
	return 0;
}

// Fog density lives in the alpha byte of the fade colour.
int SetFogDensity(const FACSCall &call)
{
	// The density argument is halved and then clamped to 0..255, so 100 gives 50, 1 gives 0 and
	// 600 gives 255.
	const int half = call[1] / 2;
	const uint8_t alpha = uint8_t(half < 1 ? 0 : std::min(half, 255));
	FSectorTagIterator it(call[0]);
	for (int index; (index = it.Next()) >= 0;)
	{
		sector_t &sector = level.sectors[index];
		const FDynamicColormap *map = sector.ColorMap;
		// A sector without a colormap starts from white light, a black fade and no desaturation.
		// Only the fade alpha changes from those values.
		PalEntry light = map != nullptr ? map->LightColor : PalEntry{0xFF, 0xFF, 0xFF, 0};
		PalEntry fade = map != nullptr ? map->FadeColor : PalEntry{0, 0, 0, 0};
		const int desaturation = map != nullptr ? map->Desaturation : 0;
		fade.a = alpha;
		// The sector's colormap is replaced with the one GetSpecialLights returns for the combined
		// values; the old map is only read.
		sector.ColorMap = GetSpecialLights(light, fade, desaturation);
	}
	return 0;
}

} // namespace

bool ACS_MapFunction(FACSCall &call, int funcIndex, int &result)
{
	// Every handled index sets result and returns true. Any other index returns false, so
	// CallFunction can try the next group of built-ins.
	switch (funcIndex)
	{
	// ScriptLine may return -1 here, and that value goes straight to the getter. Float fields come
	// back as 16.16 fixed point.
	case 1: result = GetUYMFInt(UYMF_Line, ScriptLine(call, call[0]), FieldName(call[1])); return true;
	case 2: result = FloatToFixed(GetUYMFFloat(UYMF_Line, ScriptLine(call, call[0]), FieldName(call[1]))); return true;
	case 5:
		// Sector fields are read from the first sector with the tag.
		result = GetUYMFInt(UYMF_Sector, FSectorTagIterator(call[0]).Next(), FieldName(call[1]));
		return true;
	case 6:
		result = FloatToFixed(GetUYMFFloat(UYMF_Sector, FSectorTagIterator(call[0]).Next(), FieldName(call[1])));
		return true;
	case 7: result = GetUYMFInt(UYMF_Side, LineSideIndex(call, call[0], call[1]), FieldName(call[2])); return true;
	case 8:
		result = FloatToFixed(GetUYMFFloat(UYMF_Side, LineSideIndex(call, call[0], call[1]), FieldName(call[2])));
		return true;
	case 18:
		// call[1] is a 16.16 speed converted to float. A sky number other than 1 or 2 changes
		// nothing, but the call still returns 1.
		if (call[0] == 1)
			level.Sky1Speed = float(call[1] / 65536.);
		else if (call[0] == 2)
			level.Sky2Speed = float(call[1] / 65536.);
		result = 1;
		return true;
	case 33: result = PolyobjectSpot(call[0], false); return true;
	case 34: result = PolyobjectSpot(call[0], true); return true;
	case 76: result = SetLineActivation(call); return true;
	case 77: result = GetLineActivation(call); return true;
	case 94: result = SetSectorDamage(call); return true;
	case 95: result = SetSectorTerrain(call); return true;
	case 300: result = LinePoint(call, false); return true;
	case 301: result = LinePoint(call, true); return true;
	case 400: result = SetSectorGlow(call); return true;
	case 401: result = SetFogDensity(call); return true;
	default: return false;
	}
}
