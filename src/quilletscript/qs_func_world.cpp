// The sector built-ins: heights, movers, textures, light and colour of the
// sectors a tag selects, and doors; the line flags and blocking; the music
// change.

#include <algorithm>
#include <cmath>

#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_ceiling.h"
#include "mapspecials/p_doors.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_tags.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_lightlevel.h"
#include "quilletscript/qs_parser.h"
#include "quilletscript/qs_sectorselect.h"
#include "quilletscript/qs_thinker.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

namespace
{

// Gives the first sector index a tag selects, or a negative value when none is selected.
int FirstSelected(int tag)
{
	FSectorSelection selection(tag);
	return selection.Next();
}

// Takes the plane's height at the sector's centre point, so a sloped plane still gives one value.
double PlaneHeightAtCentre(const sector_t &sec, const secplane_t &plane)
{
	return plane.ZatPoint(sec.centerspot.X, sec.centerspot.Y);
}

// Converts to 16.16 fixed point with truncation: 64.5 becomes 4227072.
int32_t SectorFixed(double value)
{
	return TruncToInt32(value * 65536.);
}

} // namespace

// Reads the first selected sector's plane height, or moves each free plane
// of the selection there in one step.
void FParser::PlaneHeight(bool ceiling)
{
	CheckArgs(1);
	const int tag = intvalue(ArgValues[0]);
	if (ArgCount == 1)
	{
		// With one argument, the height is read from the first selected sector only.
		const int first = FirstSelected(tag);
		if (first < 0)
			script_error("sector not found with tagnum %i\n", tag);
		const sector_t &sec = level.sectors[unsigned(first)];
		ReturnValue.SetFixed(SectorFixed(PlaneHeightAtCentre(sec, ceiling ? sec.ceilingplane : sec.floorplane)));
		return;
	}
	const double dest = floatvalue(ArgValues[1]);
	// A nonzero third argument passes crush 10; otherwise -1 is passed.
	const int crush = ArgCount > 2 && intvalue(ArgValues[2]) != 0 ? 10 : -1;
	bool crushed = false;
	FSectorSelection selection(tag);
	for (int i = selection.Next(); i >= 0; i = selection.Next())
	{
		sector_t &sec = level.sectors[unsigned(i)];
		secplane_t &plane = ceiling ? sec.ceilingplane : sec.floorplane;
		// A plane that a mover owns is left to it.
		if ((ceiling ? sec.ceilingdata : sec.floordata).Get() != nullptr)
			continue;
		const double current = PlaneHeightAtCentre(sec, plane);
		// The destination height is converted through PointToDist at the centre, matching how the
		// current height is measured.
		const double target = plane.PointToDist(sec.centerspot.X, sec.centerspot.Y, dest);
		const int direction = dest > current ? 1 : -1;
		// Speed equals the whole distance, so the plane arrives in one move: going from 0 to 64
		// gives speed 64 and direction 1.
		const double speed = std::abs(dest - current);
		const PlaneMoveResult result = ceiling ? sec.MoveCeiling(speed, target, crush, direction, false)
		                                       : sec.MoveFloor(speed, target, crush, direction, false);
		if (result == PlaneMoveResult::Crushed)
			crushed = true;
	}
	// Returns 0 if any sector reported being crushed, and 1.0 in fixed point otherwise.
	ReturnValue.SetFixed(crushed ? 0 : 65536);
}

void FParser::PlaneTexture(bool ceiling)
{
	CheckArgs(1);
	const int tag = intvalue(ArgValues[0]);
	const int first = FirstSelected(tag);
	if (first < 0)
		script_error("sector not found with tagnum %i\n", tag);
	const int pos = ceiling ? sector_t::ceiling : sector_t::floor;
	if (ArgCount > 1)
	{
		// A non-string argument gives an empty texture name.
		const FString name = ArgValues[1].type == SV_STRING ? ArgValues[1].string : FString();
		const FTextureID picnum = TexMan.GetTexture(name.GetChars(), TEXUSE_Flat, 2);
		FSectorSelection selection(tag);
		for (int i = selection.Next(); i >= 0; i = selection.Next())
		{
			sector_t &sec = level.sectors[unsigned(i)];
			// Sectors that already use the texture are skipped, so AdjustFloorClip runs only on a
			// real change.
			if (sec.GetTexture(pos) == picnum)
				continue;
			sec.SetTexture(pos, picnum);
			if (!ceiling)
				sec.AdjustFloorClip();
		}
	}
	// The result is always the first sector's texture after any change. An invalid id, or a lookup
	// that finds no texture, gives an empty string.
	const FTextureID current = level.sectors[unsigned(first)].GetTexture(pos);
	FString name;
	if (current.isValid())
	{
		if (const FTexture *tex = TexMan[current])
			name = tex->Name;
	}
	ReturnValue.SetString(name);
}

void FParser::SF_FloorHeight()
{
	PlaneHeight(false);
}

void FParser::SF_CeilingHeight()
{
	PlaneHeight(true);
}

void FParser::SF_FloorTexture()
{
	PlaneTexture(false);
}

void FParser::SF_CeilingTexture()
{
	PlaneTexture(true);
}

void FParser::SF_MoveFloor()
{
	CheckArgs(2);
	const int tag = intvalue(ArgValues[0]);
	const int height = intvalue(ArgValues[1]);
	// Speed defaults to 1 and crush to -1.
	const double speed = ArgCount > 2 ? floatvalue(ArgValues[2]) : 1.;
	const int crush = ArgCount > 3 ? intvalue(ArgValues[3]) : -1;
	FSectorSelection selection(tag);
	for (int i = selection.Next(); i >= 0; i = selection.Next())
		P_CreateFloor(&level.sectors[unsigned(i)], DFloor::floorMoveToValue, nullptr, speed, height, crush, 0, false, false);
}

void FParser::SF_MoveCeiling()
{
	CheckArgs(2);
	const int tag = intvalue(ArgValues[0]);
	const int height = intvalue(ArgValues[1]);
	const double speed = ArgCount > 2 ? floatvalue(ArgValues[2]) : 1.;
	const int crush = ArgCount > 3 ? intvalue(ArgValues[3]) : -1;
	// silent defaults to 1 and is passed with 4 ORed in.
	const int silent = ArgCount > 4 ? intvalue(ArgValues[4]) : 1;
	FSectorSelection selection(tag);
	for (int i = selection.Next(); i >= 0; i = selection.Next())
	{
		// The tag is passed to P_CreateCeiling as well as used for the selection.
		P_CreateCeiling(&level.sectors[unsigned(i)], DCeiling::ceilMoveToValue, nullptr, tag, speed,
		    speed, height, crush, silent | 4, 0, 0);
	}
}

void FParser::SF_LightLevel()
{
	CheckArgs(1);
	// When no sector is selected, the result is 0 and no new level is applied.
	const int first = FirstSelected(intvalue(ArgValues[0]));
	if (first < 0)
	{
		ReturnValue.SetInt(0);
		return;
	}
	if (ArgCount > 1)
	{
		// Clamped to int16_t's range before the cast, so 40000 becomes 32767.
		const int light = std::clamp(intvalue(ArgValues[1]), -32768, 32767);
		// A fresh selection, so every sector is walked from the start.
		FSectorSelection selection(intvalue(ArgValues[0]));
		for (int i = selection.Next(); i >= 0; i = selection.Next())
			level.sectors[unsigned(i)].lightlevel = int16_t(light);
	}
	ReturnValue.SetInt(level.sectors[unsigned(first)].lightlevel);
}

void FParser::SF_FadeLight()
{
	CheckArgs(2);
	const int tag = intvalue(ArgValues[0]);
	// Level and speed are masked to 0 to 255, so 300 becomes 44.
	const int destlevel = intvalue(ArgValues[1]) & 255;
	const int speed = ArgCount > 2 ? intvalue(ArgValues[2]) & 255 : 1;
	// The plain tag search: a negative tag selects nothing here.
	FSectorTagIterator it(tag);
	for (int i = it.Next(); i >= 0; i = it.Next())
	{
		sector_t &sec = level.sectors[unsigned(i)];
		// A sector that already has lighting data keeps it; only the others get a new DLightLevel.
		if (sec.lightingdata.Get() == nullptr)
			new DLightLevel(&sec, destlevel, speed);
	}
}

void FParser::SF_SetColor()
{
	CheckArgs(2);
	const int tag = intvalue(ArgValues[0]);
	// Nothing happens when the tag selects no sector.
	if (FirstSelected(tag) < 0)
		return;
	int red, green, blue;
	// Two or three arguments read one packed 0xRRGGBB value, and any third argument is ignored.
	// Four arguments give separate components. For example, 0x204080 gives red 32, green 64 and
	// blue 128.
	if (ArgCount < 4)
	{
		const uint32_t colour = uint32_t(intvalue(ArgValues[1]));
		red = int((colour >> 16) & 255);
		green = int((colour >> 8) & 255);
		blue = int(colour & 255);
	}
	else
	{
		red = intvalue(ArgValues[1]) & 255;
		green = intvalue(ArgValues[2]) & 255;
		blue = intvalue(ArgValues[3]) & 255;
	}
	// The initializer lists blue, green, red, then 0.
	const PalEntry colour{uint8_t(blue), uint8_t(green), uint8_t(red), 0};
	const uint32_t rgb = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
	DQuilletThinker *thinker = DQuilletThinker::ActiveThinker;
	const bool material = thinker != nullptr && thinker->setcolormaterial;
	// Grey is the component mean weighted two thirds plus a third of 255. Red 30, green 60, blue
	// 90 give (60*2+255)/3 = 125.
	const int grey = ((red + green + blue) / 3 * 2 + 255) / 3;
	FSectorSelection selection(tag);
	for (int i = selection.Next(); i >= 0; i = selection.Next())
	{
		sector_t &sec = level.sectors[unsigned(i)];
		if (material)
		{
			// Entries 0 to 3 of SpecialColors get the colour, and entry 4 gets the grey value with
			// its top byte set to 0xFF.
			for (int part = 0; part < 4; part++)
				sec.SpecialColors[part] = rgb;
			sec.SpecialColors[4] = 0xFF000000u | uint32_t(grey) << 16 | uint32_t(grey) << 8 | uint32_t(grey);
		}
		else
		{
			// The sector's existing fade colour is kept. A sector without a colormap uses a
			// default-constructed PalEntry.
			const PalEntry fade = sec.ColorMap != nullptr ? sec.ColorMap->FadeColor : PalEntry{};
			sec.ColorMap = GetSpecialLights(colour, fade, 0);
		}
	}
}

// Doors run at the standard speed unless the script asks for faster ones;
// the fastest a legacy door goes is 254.
void FParser::SF_OpenDoor()
{
	CheckArgs(1);
	const int tag = intvalue(ArgValues[0]);
	// Tag 0 is ignored.
	if (tag == 0)
		return;
	const int wait = ArgCount > 1 ? intvalue(ArgValues[1]) : 0;
	// The wait is scaled by 35/100 in 64-bit arithmetic, so large waits do not overflow the
	// product: 200 gives 70.
	const int delay = int(int64_t(wait) * 35 / 100);
	int speed = 2;
	if (ArgCount > 2)
	{
		const int asked = intvalue(ArgValues[2]);
		// Speeds of 2 or more are doubled, and anything above 126 gives 254: 50 gives 100. A speed
		// of 0 or 1 keeps the default 2.
		if (asked > 1)
			speed = asked > 126 ? 254 : asked * 2;
	}
	// A delay of 0 picks doorOpen; any other delay picks doorRaise with that delay.
	EV_DoDoor(delay == 0 ? DDoor::doorOpen : DDoor::doorRaise, nullptr, nullptr, tag, speed, delay, 0, 0, false, 0);
}

void FParser::SF_CloseDoor()
{
	CheckArgs(1);
	const int tag = intvalue(ArgValues[0]);
	if (tag == 0)
		return;
	int speed = 2;
	if (ArgCount > 1)
	{
		const int asked = intvalue(ArgValues[1]);
		// Uses the same scaling as opendoor: 2 or more is doubled, and above 126 gives 254.
		if (asked >= 2)
			speed = asked > 126 ? 254 : asked * 2;
	}
	EV_DoDoor(DDoor::doorClose, nullptr, nullptr, tag, speed, 0, 0, 0, false, 0);
}

void FParser::SF_ChangeMusic()
{
	CheckArgs(1);
	QS_ChangeMusic(stringvalue(ArgValues[0]).GetChars());
}

void FParser::SF_LineFlag()
{
	CheckArgs(2);
	// The unsigned cast makes a negative line number fail the same bounds check.
	const unsigned index = unsigned(intvalue(ArgValues[0]));
	if (index >= level.lines.Size())
		script_error("LineFlag: Invalid line number.\n");
	const unsigned flagnum = unsigned(intvalue(ArgValues[1]));
	// Flags 0 to 8 and 15 are accepted; for example, flag 4 tests bit value 16.
	if (flagnum > 8 && flagnum != 15)
		script_error("LineFlag: Invalid flag number.\n");
	line_t &line = level.lines[index];
	const uint32_t bit = 1u << flagnum;
	if (ArgCount > 2)
	{
		// The bit is always cleared first, then set again only when the third argument is nonzero.
		line.flags &= ~bit;
		if (intvalue(ArgValues[2]) != 0)
			line.flags |= bit;
	}
	// Returns the masked bit's value, not 1: flag 3 set gives 8.
	ReturnValue.SetInt(int(line.flags & bit));
}

void FParser::SF_SetLineBlocking()
{
	CheckArgs(2);
	// mode indexes this table. On every line the tag selects, both bits are cleared before the
	// entry is ORed in, so mode 0 leaves neither bit set.
	static const uint32_t blocking[] = {0, 0x0001, 0x8000};
	const unsigned mode = unsigned(intvalue(ArgValues[1]));
	// Modes above 2, including negative ones through the unsigned cast, do nothing.
	if (mode > 2)
		return;
	FLineIdIterator it(intvalue(ArgValues[0]));
	for (int i = it.Next(); i >= 0; i = it.Next())
	{
		line_t &line = level.lines[unsigned(i)];
		line.flags = (line.flags & ~uint32_t(0x0001 | 0x8000)) | blocking[mode];
	}
}

void FParser::SF_SetLineMonsterBlocking()
{
	CheckArgs(2);
	// Any nonzero second argument sets the bit on every line the tag selects; zero clears it.
	const bool on = intvalue(ArgValues[1]) != 0;
	FLineIdIterator it(intvalue(ArgValues[0]));
	for (int i = it.Next(); i >= 0; i = it.Next())
	{
		line_t &line = level.lines[unsigned(i)];
		if (on)
			line.flags |= 0x0002;
		else
			line.flags &= ~uint32_t(0x0002);
	}
}
