// Legacy scripts acting on the sectors and lines of a loaded level:
// selection by tag and by index, heights read and set, movers, light levels
// and their fades, doors, line flags and blocking.

#include <gtest/gtest.h>

#include <string>

#include "gameflow/g_level.h"
#include "mapspecials/p_ceiling.h"
#include "mapspecials/p_doors.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_lights.h"
#include "mapspecials/sector_level_testing.h"
#include "quilletscript/qs_lightlevel.h"
#include "quilletscript/qs_run_testing.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

namespace
{

// A row of three sectors: 0 untagged, 1 tagged 5, 2 tagged 5 and 7, with
// light levels 100, 120 and 140.
class QsSectorTest : public QsRunTestOn<SectorLevelTest>
{
protected:
	void SetUp() override
	{
		QsRunTestOn<SectorLevelTest>::SetUp();
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 1;
		Load(desc);
		Grid->MarkTwoSided();
		for (int i = 0; i < 3; i++)
		{
			Sec[i] = Grid->Cell(i, 0);
			Sec[i]->lightlevel = int16_t(100 + 20 * i);
		}
		tagManager.AddSectorTag(Sec[1]->sectornum, 5);
		tagManager.AddSectorTag(Sec[2]->sectornum, 5);
		tagManager.AddSectorTag(Sec[2]->sectornum, 7);
		tagManager.HashTags();
	}
	void TearDown() override
	{
		// The actors go before the movers and effects that may hold them.
		for (AActor *actor : Made)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->Destroy();
		}
		Made.clear();
		DThinker::DestroyAllThinkers();
		QsRunTestOn<SectorLevelTest>::TearDown();
	}

	// A fresh script thinker, so that the next text may declare its
	// variables anew.
	void Restart()
	{
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		Thinker = new DQuilletThinker;
	}

	std::string Lights() const
	{
		return std::to_string(Sec[0]->lightlevel) + " " + std::to_string(Sec[1]->lightlevel) + " " +
		       std::to_string(Sec[2]->lightlevel);
	}
	static double FloorAt(const sector_t *sec)
	{
		return sec->floorplane.ZatPoint(sec->centerspot.X, sec->centerspot.Y);
	}
	static double CeilingAt(const sector_t *sec)
	{
		return sec->ceilingplane.ZatPoint(sec->centerspot.X, sec->centerspot.Y);
	}

	sector_t *Sec[3] = {};
};

} // namespace

TEST_F(QsSectorTest, LightLevelSelectsSectorsByTagOrIndex)
{
	struct Case
	{
		const char *name;
		const char *text;
		std::string result;
		std::string lights;
		std::string printed = "";
	};
	const Case cases[] = {
	    {"tagged sectors read the first", "r = lightlevel(5);", "120", "100 120 140"},
	    {"tagged sectors set", "r = lightlevel(5, 200);", "200", "100 200 200"},
	    {"tag 0 selects the untagged", "r = lightlevel(0, 30);", "30", "30 120 140"},
	    {"a negative tag names an index", "r = lightlevel(-2);", "140", "100 120 140"},
	    {"index form sets that one only", "r = lightlevel(-1, 7);", "7", "100 7 140"},
	    {"-32768 is sector 0", "r = lightlevel(-32768, 9);", "9", "9 120 140"},
	    {"an index past the count is none", "r = lightlevel(-3, 9);", "0", "100 120 140"},
	    {"a tag of nothing changes nothing", "r = lightlevel(9, 9);", "0", "100 120 140"},
	    {"levels are clamped high", "r = lightlevel(7, 99999);", "32767", "100 120 32767"},
	    {"levels are clamped low", "r = lightlevel(7, -99999);", "-32768", "100 120 -32768"},
	    {"a missing tag is the script's error", "r = lightlevel();", "0", "100 120 140",
	        "Script -1, line 0: Insufficient parameters for 'lightlevel'\n\n"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		for (int i = 0; i < 3; i++)
			Sec[i]->lightlevel = int16_t(100 + 20 * i);
		Restart();
		const std::string text = std::string("int r; ") + c.text;
		EXPECT_EQ(Start(text.c_str()), c.printed);
		EXPECT_EQ(Var("r"), c.result);
		EXPECT_EQ(Lights(), c.lights);
	}
}

TEST_F(QsSectorTest, LightLevelThinkerStepsTowardItsDestination)
{
	Sec[0]->lightlevel = 100;
	auto *up = new DLightLevel(Sec[0], 160, 16);
	EXPECT_EQ(Sec[0]->lightingdata.Get(), up);
	std::string seen;
	for (int i = 0; i < 5 && !(up->ObjFlags & ObjDestroyed); i++)
	{
		up->Tick();
		seen += std::to_string(Sec[0]->lightlevel) + " ";
	}
	EXPECT_EQ(seen, "116 132 148 160 ");
	EXPECT_TRUE(up->ObjFlags & ObjDestroyed);
	// The sector's light is free again.
	EXPECT_EQ(Sec[0]->lightingdata.Get(), nullptr);

	// Down, ending exactly on the level.
	Sec[1]->lightlevel = 200;
	auto *down = new DLightLevel(Sec[1], 150, 20);
	seen.clear();
	for (int i = 0; i < 5 && !(down->ObjFlags & ObjDestroyed); i++)
	{
		down->Tick();
		seen += std::to_string(Sec[1]->lightlevel) + " ";
	}
	EXPECT_EQ(seen, "180 160 150 ");

	// Speed 0 stands still and never ends away from its destination...
	Sec[2]->lightlevel = 90;
	auto *still = new DLightLevel(Sec[2], 200, 0);
	for (int i = 0; i < 3; i++)
		still->Tick();
	EXPECT_EQ(Sec[2]->lightlevel, 90);
	EXPECT_FALSE(still->ObjFlags & ObjDestroyed);
	// ...and ends on the tick the level already is there.
	Sec[2]->lightlevel = 200;
	still->Tick();
	EXPECT_TRUE(still->ObjFlags & ObjDestroyed);
	EXPECT_EQ(Sec[2]->lightingdata.Get(), nullptr);

	// The destination and speed are bytes.
	auto *wrapped = new DLightLevel(Sec[0], 300, 260);
	EXPECT_EQ(wrapped->destlevel, 44);
	EXPECT_EQ(wrapped->speed, 4);
	wrapped->Destroy();
	EXPECT_EQ(Sec[0]->lightingdata.Get(), nullptr);
}

TEST_F(QsSectorTest, FadeLightStartsOneFadePerFreeSectorOfThePlainTag)
{
	// Sector 2's light is taken by another effect.
	auto *other = new DLighting(Sec[2]);
	Sec[2]->lightingdata = other;
	EXPECT_EQ(Start("fadelight(5, 104, 3); fadelight(-1, 10);"), "");
	auto *fade = dynamic_cast<DLightLevel *>(Sec[1]->lightingdata.Get());
	ASSERT_NE(fade, nullptr);
	EXPECT_EQ(fade->destlevel, 104);
	EXPECT_EQ(fade->speed, 3);
	EXPECT_EQ(Sec[2]->lightingdata.Get(), other);
	// The negative tag is no index here: sector 1 keeps its first fade,
	// and sector 0 gets none.
	EXPECT_EQ(Sec[0]->lightingdata.Get(), nullptr);
	// The default speed is 1, and the level wraps to a byte.
	other->Destroy();
	EXPECT_EQ(Start("fadelight(7, 356);"), "");
	fade = dynamic_cast<DLightLevel *>(Sec[2]->lightingdata.Get());
	ASSERT_NE(fade, nullptr);
	EXPECT_EQ(fade->destlevel, 100);
	EXPECT_EQ(fade->speed, 1);
	fade->Tick();
	EXPECT_EQ(Sec[2]->lightlevel, 139);
}

TEST_F(QsSectorTest, FloorAndCeilingHeightsReadAndMoveAtOnce)
{
	EXPECT_EQ(Start("fixed f, c; f = floorheight(5); c = ceilingheight(-2);"), "");
	EXPECT_EQ(Var("f"), "fixed 0");
	EXPECT_EQ(Var("c"), "fixed " + std::to_string(128 * 65536));
	// A tag no sector has: the read is the script's error.
	EXPECT_EQ(Start("floorheight(9);"), "Script -1, line 0: sector not found with tagnum 9\n\n");
	EXPECT_EQ(Start("ceilheight(-3);"), "Script -1, line 0: sector not found with tagnum -3\n\n");

	// Sector 2's floor has a mover: it is left alone, and the result is
	// still 1.0.
	ASSERT_TRUE(P_CreateFloor(Sec[2], DFloor::floorRaiseByValue, nullptr, 1, 64, -1, 0, false, false));
	Restart();
	EXPECT_EQ(Start("fixed r; r = floorheight(5, 24);"), "");
	EXPECT_EQ(Var("r"), "fixed 65536");
	EXPECT_EQ(FloorAt(Sec[1]), 24.);
	EXPECT_EQ(FloorAt(Sec[2]), 0.);
	EXPECT_EQ(FloorAt(Sec[0]), 0.);
	// Down again, and the ceiling.
	EXPECT_EQ(Start("floorheight(-1, 8.5); ceilheight(0, 96);"), "");
	EXPECT_EQ(FloorAt(Sec[1]), 8.5);
	EXPECT_EQ(CeilingAt(Sec[0]), 96.);
	EXPECT_EQ(CeilingAt(Sec[1]), 128.);
}

TEST_F(QsSectorTest, APlaneSetOntoASolidActorIsPutBack)
{
	// A solid actor that nothing moves stands in sector 0. The ceiling set
	// down onto it in one step is put back; that step is the last one, so
	// it counts as arrived, not crushed.
	Blocker(Grid->CenterX(0), Grid->CenterY(0));
	EXPECT_EQ(Start("fixed r; r = ceilheight(0, 10);"), "");
	EXPECT_EQ(Var("r"), "fixed 65536");
	EXPECT_EQ(CeilingAt(Sec[0]), 128.);
	// The sectors without it move.
	Restart();
	EXPECT_EQ(Start("fixed r; r = ceilheight(5, 10, 1);"), "");
	EXPECT_EQ(CeilingAt(Sec[1]), 10.);
	EXPECT_EQ(CeilingAt(Sec[2]), 10.);
}

TEST_F(QsSectorTest, MoveFloorAndCeilingStartMovers)
{
	EXPECT_EQ(Start("movefloor(5, 32, 4); moveceil(0, 64, 2);"), "");
	auto *floor1 = dynamic_cast<DFloor *>(Sec[1]->floordata.Get());
	auto *floor2 = dynamic_cast<DFloor *>(Sec[2]->floordata.Get());
	ASSERT_NE(floor1, nullptr);
	ASSERT_NE(floor2, nullptr);
	EXPECT_EQ(Sec[0]->floordata.Get(), nullptr);
	auto *ceiling = dynamic_cast<DCeiling *>(Sec[0]->ceilingdata.Get());
	ASSERT_NE(ceiling, nullptr);
	// Run the movers to their ends.
	for (int i = 0; i < 40; i++)
	{
		if (DSectorEffect *e = Sec[1]->floordata.Get())
			e->Tick();
		if (DSectorEffect *e = Sec[2]->floordata.Get())
			e->Tick();
		if (DSectorEffect *e = Sec[0]->ceilingdata.Get())
			e->Tick();
	}
	EXPECT_EQ(FloorAt(Sec[1]), 32.);
	EXPECT_EQ(FloorAt(Sec[2]), 32.);
	EXPECT_EQ(CeilingAt(Sec[0]), 64.);
	EXPECT_EQ(Sec[1]->floordata.Get(), nullptr);
	EXPECT_EQ(Sec[0]->ceilingdata.Get(), nullptr);
}

TEST_F(QsSectorTest, DoorsOpenAndCloseByTag)
{
	struct Case
	{
		const char *name;
		const char *text;
		bool started;
		int type;
		double speed;
		int delay;
	};
	const Case cases[] = {
	    {"open and stay", "opendoor(5);", true, DDoor::doorOpen, 2, 0},
	    {"a wait of one hundredth is no wait", "opendoor(5, 1);", true, DDoor::doorOpen, 2, 0},
	    {"open, wait, close", "opendoor(5, 300, 4);", true, DDoor::doorRaise, 8, 105},
	    {"the fastest door", "opendoor(5, 0, 127);", true, DDoor::doorOpen, 254, 0},
	    {"speed 1 is the standard", "opendoor(5, 0, 1);", true, DDoor::doorOpen, 2, 0},
	    {"tag 0 is nothing", "opendoor(0);", false, 0, 0, 0},
	    {"close at twice the speed", "closedoor(5, 3);", true, DDoor::doorClose, 6, 0},
	    {"close at the fastest", "closedoor(5, 200);", true, DDoor::doorClose, 254, 0},
	    {"close below 2 is the standard", "closedoor(5, 1);", true, DDoor::doorClose, 2, 0},
	    {"close tag 0 is nothing", "closedoor(0);", false, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Start(c.text), "");
		auto *door = dynamic_cast<DDoor *>(Sec[1]->ceilingdata.Get());
		if (!c.started)
		{
			EXPECT_EQ(door, nullptr);
			continue;
		}
		ASSERT_NE(door, nullptr);
		EXPECT_EQ(door->type, c.type);
		EXPECT_EQ(door->speed, c.speed);
		EXPECT_EQ(door->topwait, c.delay);
		door->Destroy();
	}
}

TEST_F(QsSectorTest, LineFlagsAndBlockingByIndexAndId)
{
	line_t *between = Grid->Between(Sec[0], Sec[1]);
	line_t *other = Grid->Between(Sec[1], Sec[2]);
	ASSERT_NE(between, nullptr);
	ASSERT_NE(other, nullptr);
	const int index = int(between - &level.lines[0]);
	tagManager.AddLineID(index, 12);
	tagManager.HashTags();
	between->flags = 0;
	other->flags = 0;
	const std::string text = "int a, b, c, d; a = lineflag(" + std::to_string(index) + ", 8, 1); b = lineflag(" +
	                         std::to_string(index) + ", 8); c = lineflag(" + std::to_string(index) +
	                         ", 15, 1); d = lineflag(" + std::to_string(index) + ", 8, 0);";
	EXPECT_EQ(Start(text.c_str()), "");
	EXPECT_EQ(Var("a"), "256");
	EXPECT_EQ(Var("b"), "256");
	EXPECT_EQ(Var("c"), "32768");
	EXPECT_EQ(Var("d"), "0");
	EXPECT_EQ(between->flags, 0x8000u);
	// Flag 9 and lines past the end are the script's errors.
	const std::string bad = "lineflag(" + std::to_string(index) + ", 9);";
	EXPECT_EQ(Start(bad.c_str()), "Script -1, line 0: LineFlag: Invalid flag number.\n\n");
	const std::string past = "lineflag(" + std::to_string(level.lines.Size()) + ", 0);";
	EXPECT_EQ(Start(past.c_str()), "Script -1, line 0: LineFlag: Invalid line number.\n\n");
	EXPECT_EQ(Start("lineflag(-1, 0);"), "Script -1, line 0: LineFlag: Invalid line number.\n\n");

	// Blocking modes by line ID; other lines and unknown modes are left.
	struct Case
	{
		const char *text;
		uint32_t flags;
	};
	const Case cases[] = {
	    {"setlineblocking(12, 1);", 0x0001},
	    {"setlineblocking(12, 2);", 0x8000},
	    {"setlineblocking(12, 3);", 0x8000},
	    {"setlineblocking(12, -1);", 0x8000},
	    {"setlineblocking(12, 0);", 0},
	    {"setlinemnblock(12, 1);", 0x0002},
	    {"setlineblocking(12, 1);", 0x0003},
	    {"setlinemnblock(12, 0);", 0x0001},
	    {"setlineblocking(99, 2);", 0x0001},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(Start(c.text), "");
		EXPECT_EQ(between->flags, c.flags);
		EXPECT_EQ(other->flags, 0u);
	}
}

TEST_F(QsSectorTest, ColoursWithAndWithoutTheMaterialOption)
{
	// 0x102030 as one number, and red, green and blue cut to bytes.
	EXPECT_EQ(Start("setcolor(5, 1056816); setcolor(-32768, 255, 256, 511); setcolor(9, 1);"), "");
	ASSERT_NE(Sec[1]->ColorMap, nullptr);
	EXPECT_EQ(PalEntryValue(Sec[1]->ColorMap->LightColor) & 0xFFFFFF, 0x102030u);
	EXPECT_EQ(Sec[2]->ColorMap, Sec[1]->ColorMap);
	ASSERT_NE(Sec[0]->ColorMap, nullptr);
	EXPECT_EQ(PalEntryValue(Sec[0]->ColorMap->LightColor) & 0xFFFFFF, 0xFF00FFu);

	// With the map's colour-material option the special colours take it,
	// and the sprites a grey of its brightness.
	Restart();
	Thinker->setcolormaterial = true;
	FDynamicColormap *before = Sec[2]->ColorMap;
	EXPECT_EQ(Start("setcolor(7, 30, 60, 90);"), "");
	for (int part = 0; part < 4; part++)
		EXPECT_EQ(Sec[2]->SpecialColors[part], 0x1E3C5Au) << part;
	EXPECT_EQ(Sec[2]->SpecialColors[4], 0xFF7D7D7Du);
	EXPECT_EQ(Sec[2]->ColorMap, before);
}

TEST_F(QsSectorTest, FlatTexturesReadAndSet)
{
	const FTextureID flat = TexMan.AddTexture(new FTestTexture("QSFLAT", TEXUSE_Flat, 64, 64));
	EXPECT_EQ(Start("string f, c; f = floortexture(5, \"QSFLAT\"); c = ceilingtexture(0, \"QSFLAT\");"), "");
	EXPECT_EQ(Var("f"), "'QSFLAT'");
	EXPECT_EQ(Var("c"), "'QSFLAT'");
	EXPECT_EQ(Sec[1]->GetTexture(sector_t::floor), flat);
	EXPECT_EQ(Sec[2]->GetTexture(sector_t::floor), flat);
	EXPECT_EQ(Sec[0]->GetTexture(sector_t::ceiling), flat);
	EXPECT_NE(Sec[0]->GetTexture(sector_t::floor), flat);
	// A tag of nothing is the script's error, even with a name.
	EXPECT_EQ(Start("floortexture(9, \"QSFLAT\");"), "Script -1, line 0: sector not found with tagnum 9\n\n");
}
