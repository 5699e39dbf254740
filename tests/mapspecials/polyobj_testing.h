#pragma once
// The fixture of the polyobject tests: maps with polyobjects written as
// records, loaded through level setup with nodes from the node builder, and
// solid shootable actors to put in their way.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "maploader/levelsetup_testing.h"
#include "maploader/p_bsp.h"
#include "mapspecials/po_actions.h"
#include "mapspecials/po_man.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/full_damage.h"
#include "support/sound_harness.h"

// Editor numbers of the polyobject things in these maps.
constexpr int16_t POLY_ANCHOR = 9300;
constexpr int16_t POLY_SPOT = 9301;
constexpr int16_t POLY_SPOT_CRUSH = 9302;
constexpr int16_t POLY_SPOT_HURT = 9303;

// A square room of the Orsek layout with the player's start in its
// south-west corner, and polyobject squares drawn in the void west of it.
struct PolyMap
{
	MapDesc map;
	int room = 0;

	explicit PolyMap(int16_t size = 1024)
	{
		map.orsek = true;
		room = map.AddRoom(0, 0, size, size, 0, 128);
		Thing(1, 32, 32);
	}

	// A square of one-sided lines facing out, counter-clockwise from its
	// south-west corner; each line gets the special and the args of the
	// list entry with its number (south, east, north, west), the first
	// entry repeating for lines beyond the list. Returns its first line.
	int Square(int16_t cx, int16_t cy, int16_t half, std::initializer_list<std::initializer_list<int>> specials)
	{
		const uint16_t first = uint16_t(map.vertices.size());
		map.vertices.push_back({int16_t(cx - half), int16_t(cy - half)});
		map.vertices.push_back({int16_t(cx + half), int16_t(cy - half)});
		map.vertices.push_back({int16_t(cx + half), int16_t(cy + half)});
		map.vertices.push_back({int16_t(cx - half), int16_t(cy + half)});
		const int firstLine = int(map.linedefs.size());
		for (uint16_t i = 0; i < 4; i++)
		{
			MapSidedef side;
			side.sector = int16_t(room);
			MapLinedef line;
			line.v1 = uint16_t(first + i);
			line.v2 = uint16_t(first + (i + 1) % 4);
			line.flags = 1;
			line.front = uint16_t(map.sidedefs.size());
			const auto *entry = specials.begin() + (i < specials.size() ? i : 0);
			if (specials.size() > 0)
			{
				int k = 0;
				for (int value : *entry)
				{
					if (k == 0)
						line.special = int16_t(value);
					else
						line.args[k - 1] = uint8_t(value);
					k++;
				}
			}
			map.sidedefs.push_back(side);
			map.linedefs.push_back(line);
		}
		return firstLine;
	}

	// A square polyobject with a start line (its south line).
	int StartLineSquare(int16_t cx, int16_t cy, int16_t half, int number, int mirror = 0, int sequence = 0)
	{
		return Square(cx, cy, half, {{1, number, mirror, sequence}, {0}, {0}, {0}});
	}

	void Thing(int16_t type, int16_t x, int16_t y, int16_t angle = 0)
	{
		MapThing thing;
		thing.x = x;
		thing.y = y;
		thing.type = type;
		thing.angle = angle;
		map.things.push_back(thing);
	}

	// The anchor at the drawing and the spot where it stands in play.
	void Place(int number, int16_t ax, int16_t ay, int16_t sx, int16_t sy, int16_t kind = POLY_SPOT)
	{
		Thing(POLY_ANCHOR, ax, ay, int16_t(number));
		Thing(kind, sx, sy, int16_t(number));
	}
};

class PolyobjTest : public LevelSetupTest
{
protected:
	void SetUp() override
	{
		LevelSetupTest::SetUp();
		EdNum(POLY_ANCHOR, nullptr, 11);
		EdNum(POLY_SPOT, nullptr, 12);
		EdNum(POLY_SPOT_CRUSH, nullptr, 13);
		EdNum(POLY_SPOT_HURT, nullptr, 14);
		Block = Shown("Block");
		Defaults(Block)->flags |= MF_SOLID | MF_SHOOTABLE;
		// Crushing polyobjects hurt it through the whole damage pipeline.
		TakeFullDamage(Block);
		Loot = Shown("Loot");
		// Script tests run before may have left virtuals of their own, since
		// freed, in the classes' slots: these bodies run the native ones.
		for (PClassActor *cls : {Pawn, Block, Loot})
			cls->VirtualTable.Clear();
		ForgetVirtualSlots();
	}

	void Load(const MapDesc &map)
	{
		LoadMap(map);
		P_SetupLevel("MAP01", 0);
	}

	// An actor of the level: it goes with the level, not with the fixture.
	static AActor *Put(PClassActor *cls, double x, double y)
	{
		return AActor::StaticSpawn(cls, DVector3(x, y, 0), NO_REPLACE, false);
	}

	static DVector2 VertexAt(const FPolyObj &po, unsigned i)
	{
		return DVector2(po.wallVertices[i]->x, po.wallVertices[i]->y);
	}

	// The polyobject links of the blockmap cell holding the point.
	static int LinksAt(const FPolyObj &po, double x, double y)
	{
		const int cx = int((x - bmaporgx) / 128), cy = int((y - bmaporgy) / 128);
		int count = 0;
		for (FPolyBlockLink *link = PolyBlockMap[cy * bmapwidth + cx]; link != nullptr; link = link->next)
			count += link->polyobj == &po;
		return count;
	}

	// The recorded calls of the service, arguments included.
	static std::vector<std::string> Recorded(const char *service)
	{
		std::vector<std::string> calls;
		for (const FString &call : HeardLog())
		{
			const std::string text = call.GetChars();
			if (text.rfind(std::string(service) + "(", 0) == 0)
				calls.push_back(text);
		}
		return calls;
	}

	PClassActor *Block = nullptr;
	PClassActor *Loot = nullptr;
};
