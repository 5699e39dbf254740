#pragma once
// The fixture of the 3D floor tests: a level loaded through the map loader
// with a tagged target room and control rooms standing apart, each control
// room's first line carrying the special that makes its floor.

#include <string>
#include <vector>

#include "maploader/levelsetup_testing.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_tags.h"
#include "playsim/actor_virtual.h"

// One control room: its floor and ceiling are the 3D floor's surfaces, its
// first line the control line.
struct ControlRoom
{
	int16_t floor = 64, ceiling = 96;
	int special = 160;
	uint8_t args[5] = {1, 1, 0, 255, 0};
	std::string top = "-";
	// Raw UYMF keys for the control line, for values past a byte.
	std::vector<std::string> lineKeys;
	int16_t light = 100;
};

class ThreeDFloorLevelTest : public LevelSetupTest
{
protected:
	void SetUp() override
	{
		LevelSetupTest::SetUp();
		// Script tests run before may have left virtuals of their own, since
		// freed, in the player class's slots: its body runs the native ones.
		Pawn->VirtualTable.Clear();
		ForgetVirtualSlots();
		gennodes = true;
	}
	void TearDown() override
	{
		tagManager.Reset();
		LevelSetupTest::TearDown();
	}

	// The target (sector 0, tag 1, floor 0, ceiling 256) spans 0..256 with
	// the player 1 start in its middle; control room i is sector i + 1.
	// Extra target rooms (tag 1 too) follow the control rooms.
	static MapDesc FloorMap(const std::vector<ControlRoom> &controls, int extraTargets = 0)
	{
		MapDesc map;
		map.AddRoom(0, 0, 256, 256, 0, 256);
		map.sectors[0].tag = 1;
		map.sectors[0].light = 200;
		for (size_t i = 0; i < controls.size(); i++)
		{
			const ControlRoom &c = controls[i];
			const int16_t x = int16_t(512 + 96 * int(i % 64));
			const int16_t y = int16_t(96 * int(i / 64));
			const int sec = map.AddRoom(x, y, int16_t(x + 64), int16_t(y + 64), c.floor, c.ceiling);
			map.sectors[sec].light = c.light;
			MapLinedef &line = map.linedefs[4 * sec];
			line.special = int16_t(c.special);
			for (int a = 0; a < 5; a++)
				line.args[a] = c.args[a];
			map.sidedefs[line.front].top = c.top;
		}
		for (int i = 0; i < extraTargets; i++)
		{
			const int sec = map.AddRoom(int16_t(-512 - 128 * i), 0, int16_t(-448 - 128 * i), 64, 0, 256);
			map.sectors[sec].tag = 1;
		}
		MapThing start;
		start.x = 128;
		start.y = 128;
		start.type = 1;
		start.flags = 0x7 | 0x700;
		map.things.push_back(start);
		map.orsek = true;
		return map;
	}

	// Loads the map as UYMF text, whose arguments are full integers.
	void LoadText(const MapDesc &map, const std::vector<ControlRoom> &controls)
	{
		TextMapOptions options;
		options.ns = "Quorvane";
		for (size_t i = 0; i < controls.size(); i++)
			if (!controls[i].lineKeys.empty())
				options.extra[{"linedef", int(4 * (i + 1))}] = controls[i].lineKeys;
		LoadFiles({TextMapWad("MAP01", map, options)});
		P_SetupLevel("MAP01", 0);
	}

	void Load(const std::vector<ControlRoom> &controls, int extraTargets = 0)
	{
		LoadText(FloorMap(controls, extraTargets), controls);
	}

	static TArray<F3DFloor *> &FloorsOf(int sector) { return level.sectors[sector].e->XFloor.ffloors; }
	static TArray<lightentry_t> &LightsOf(int sector) { return level.sectors[sector].e->XFloor.lightlist; }
	static sector_t *Sec(int sector) { return &level.sectors[sector]; }
};
