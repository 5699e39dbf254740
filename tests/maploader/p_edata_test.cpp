// ExtraData: the lump's records as the reader takes them, applied to the
// things, lines and sectors of a binary map loaded by level setup, and the
// map definition keys that name the lump and the extra ACS module.

#include <memory>
#include <string>

#include "core/i_error.h"
#include "gameflow/g_mapinfo.h"
#include "maploader/levelsetup_testing.h"
#include "maploader/mapdata.h"
#include "maploader/mapthing.h"
#include "maploader/p_edata.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "support/command_line.h"
#include "writers/acs_assembler.h"
#include "video/v_colormaps.h"

namespace
{

constexpr int ED_THING = 9000; // the editor number that names a thing record
constexpr int ED_LINE = 300;   // line type: Static_Init(tag, 254)
constexpr int ED_SECTOR = 301; // line type: Static_Init(tag, 253)
constexpr int SPECIAL_EDTHING = 25;

// Binary line flags 0x1 to 0x100 keep their values, as in the fixture's
// own translator.
std::string ExtraDataTranslatorBase()
{
	std::string text;
	for (int bit = 0; bit <= 8; bit++)
		text += "lineflag " + std::to_string(bit) + " = " + std::to_string(1 << bit) + ";\n";
	return text;
}

// Those line flags, line type 1 as a repeatable use door, and the
// two ExtraData kinds of Static_Init.
std::string EDTranslator()
{
	return ExtraDataTranslatorBase() + "1 = 3, Door_Raise (tag, 16, 150)\n"
	    + std::to_string(ED_LINE) + " = 0, Static_Init (tag, 254)\n"
	    + std::to_string(ED_SECTOR) + " = 0, Static_Init (tag, 253)\n";
}

class ExtraDataTest : public LevelSetupTest
{
protected:
	void SetUp() override
	{
		LevelSetupTest::SetUp();
		Forget();
		gameinfo.translator = "EDXLAT";
		EdNum(ED_THING, nullptr, SPECIAL_EDTHING);
		Info.GetOptData<FEDOptions>("EData")->EDName = "EDLUMP";
		level.info = &Info;
	}

	void TearDown() override
	{
		level.info = nullptr;
		Forget();
		LevelSetupTest::TearDown();
	}

	// The records belong to the map name they were read for: reading for a
	// name no map has empties them, so the next read starts afresh.
	static void Forget()
	{
		level_info_t *info = level.info;
		const FString name = level.MapName;
		level.info = nullptr;
		level.MapName = "-";
		InitED();
		level.info = info;
		level.MapName = name;
	}

	// The map, the lump "EDLUMP" of that text and the translator in one
	// file, plus the extra lumps given.
	void LoadWithED(const MapDesc &map, const std::string &text, const char *mapname = "MAP01",
	    const std::vector<std::pair<std::string, std::string>> &extra = {})
	{
		WadBuilder wad;
		wad.Lump("EDXLAT", TextBytes(EDTranslator()));
		wad.Lump("EDLUMP", TextBytes(text));
		for (const auto &lump : extra)
			wad.Lump(lump.first, TextBytes(lump.second));
		map.AddTo(wad, mapname);
		LoadFiles({wad.Build()});
	}

	// Reads the text as the ExtraData of a fresh map name; the script error
	// it raises, empty for none.
	std::string Read(const std::string &text)
	{
		LoadWithED(FirstTestMap(), text);
		// Line types translate through the map's translator, as in a load.
		P_LoadTranslator("EDXLAT");
		level.MapName = "READ" + FString(std::to_string(Reads++).c_str());
		try
		{
			InitED();
		}
		catch (const CRecoverableError &error)
		{
			return error.GetMessage();
		}
		return "";
	}

	// Loads the map's things as the binary loader converts them.
	void LoadThings(const MapDesc &map, const std::string &text)
	{
		LoadWithED(map, text);
		level.MapName = "MAP01";
		std::unique_ptr<MapData> data(P_OpenMapData("MAP01", false));
		ASSERT_NE(data, nullptr);
		P_LoadThings(data.get());
	}

	level_info_t Info;
	int Reads = 0;
};

// The two rooms, with a thing naming each record number given.
MapDesc ThingMap(std::initializer_list<int> records)
{
	MapDesc map = TwoRoomMap();
	for (int record : records)
	{
		MapThing thing;
		thing.x = 64;
		thing.y = 64;
		thing.type = ED_THING;
		thing.flags = int16_t(record);
		map.things.push_back(thing);
	}
	return map;
}

const EDLinedef &LineRecord(int number)
{
	const EDLinedef *rec = EDLinedefRecords.CheckKey(number);
	EXPECT_NE(rec, nullptr) << number;
	static const EDLinedef none;
	return rec != nullptr ? *rec : none;
}

const EDSector &SectorRecord(int number)
{
	const EDSector *rec = EDSectorRecords.CheckKey(number);
	EXPECT_NE(rec, nullptr) << number;
	static const EDSector none;
	return rec != nullptr ? *rec : none;
}

} // namespace

// --- Reading ----------------------------------------------------------------

TEST_F(ExtraDataTest, ScriptErrorsNameWhatWasWrong)
{
	const struct Case
	{
		const char *text;
		const char *message;
	} cases[] = {
		{"thing { recordnum = 1 }", "Unknown keyword 'thing'"},
		{"linedef { bogus = 1 }", "Unknown property 'bogus'"},
		{"mapthing { recordnum = 1 angle = 90 }", "Unknown property 'angle'"},
		{"linedef { extflags = PLAYER|JUMP }", "Unknown option 'JUMP'"},
		{"mapthing { options = \"EASY, SOMETIMES\" }", "Unknown option 'SOMETIMES'"},
		{"sector { flags.other = SECRET }", "Invalid property  'flags.other'"},
		{"sector { damageflags.often = ENDLEVEL }", "Invalid property  'flags.often'"},
		{"sector { portalflags.wall = NOPASS }", "Unknown portal type 'wall'"},
		{"mapthing { type = NoSuchClass }", "Unknown type 'NoSuchClass'"},
		{"mapthing { type = \"Any:NoSuchClass\" }", "Unknown type 'NoSuchClass'"},
	};
	for (const Case &c : cases)
	{
		const std::string error = Read(c.text);
		EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
		EXPECT_NE(error.find("EDLUMP"), std::string::npos) << error;
	}
}

TEST_F(ExtraDataTest, ALinedefNeedsOneArgAndAMapthingNone)
{
	EXPECT_NE(Read("linedef { recordnum = 1 args = {} }"), "");
	EXPECT_EQ(Read("mapthing { recordnum = 1 args = {} }"), "");
	ASSERT_NE(EDMapthingRecords.CheckKey(1), nullptr);
	for (int arg : EDMapthingRecords.CheckKey(1)->args)
		EXPECT_EQ(arg, 0);
}

TEST_F(ExtraDataTest, ArgsPastTheFifthAreReadAndDropped)
{
	ASSERT_EQ(Read("linedef { recordnum = 1 args = { 1, 2, 3, 4, 5, 6, 7 } alpha = 0.25 }\n"
	               "mapthing { recordnum = 2 args = { 10 20 30 40 50 60 70 } height = 8 }"),
	    "");
	const EDLinedef &line = LineRecord(1);
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(line.args[i], i + 1);
	// The list ended where it should: the next property was read.
	EXPECT_EQ(line.alpha, 0.25);
	const EDMapthing *thing = EDMapthingRecords.CheckKey(2);
	ASSERT_NE(thing, nullptr);
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(thing->args[i], 10 * (i + 1));
	EXPECT_EQ(thing->height, 8);
}

TEST_F(ExtraDataTest, ExtFlagsBuildActivationFromWhoAndHow)
{
	const struct Case
	{
		const char *value;
		uint32_t activation;
		uint32_t flags;
	} cases[] = {
		{"PLAYER|USE|REPEAT", SPAC_Use, 0x200},
		{"PLAYER|MONSTER|CROSS", SPAC_Cross | SPAC_MCross, 0},
		{"\"PLAYER, MONSTER+CROSS\"", SPAC_Cross | SPAC_MCross, 0},
		{"MISSILE|CROSS", SPAC_PCross, 0},
		{"MONSTER|USE", 0x100, 0},
		{"PLAYER|PUSH", SPAC_Push, 0},
		// A set without its partner gives no activation at all.
		{"PLAYER", 0, 0},
		{"IMPACT", SPAC_Impact, 0},
		{"IMPACT|PLAYER|USE", SPAC_Impact | SPAC_Use, 0},
		{"1SONLY|ADDITIVE|BLOCKALL", 0, 0x800000 | 0x400 | 0x8000},
		{"zoneboundary|clipmidtex", 0, 0x10000 | 0x80000},
	};
	for (const Case &c : cases)
	{
		ASSERT_EQ(Read(std::string("linedef { recordnum = 4 extflags = ") + c.value + " }"), "") << c.value;
		EXPECT_EQ(LineRecord(4).activation, c.activation) << c.value;
		EXPECT_EQ(LineRecord(4).flags, c.flags) << c.value;
	}
}

TEST_F(ExtraDataTest, SpecialsByNumberNameAndLineType)
{
	ASSERT_EQ(Read("linedef { recordnum = 1 special = -70 }\n"
	               "linedef { recordnum = 2 special = Door_Raise }\n"
	               "linedef { recordnum = 3 special = No_Such_Special }\n"
	               "linedef { recordnum = 4 special = 1 tag = 5 extflags = MONSTER|CROSS|BLOCKALL }\n"
	               "linedef { recordnum = 5 special = 1 tag = 5 args = { 9 } }\n"
	               "linedef { recordnum = 6 special = 0 }\n"),
	    "");
	EXPECT_EQ(LineRecord(1).special, 70);
	EXPECT_EQ(LineRecord(2).special, 12);
	EXPECT_EQ(LineRecord(3).special, 0);
	// Line type 1 through the translator: its special, activation, repeat
	// bit and args; the record's activation goes, its other flags stay.
	const EDLinedef &translated = LineRecord(4);
	EXPECT_EQ(translated.special, 12);
	EXPECT_EQ(translated.activation, uint32_t(SPAC_Use));
	EXPECT_EQ(translated.flags, 0x200u | 0x8000u);
	const int doorargs[5] = {5, 16, 150, 0, 0};
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(translated.args[i], doorargs[i]) << i;
	// Given args stay.
	EXPECT_EQ(LineRecord(5).special, 12);
	const int given[5] = {9, 0, 0, 0, 0};
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(LineRecord(5).args[i], given[i]) << i;
	EXPECT_EQ(LineRecord(6).special, 0);
}

TEST_F(ExtraDataTest, ALaterRecordReplacesOneOfTheSameNumber)
{
	ASSERT_EQ(Read("linedef { recordnum = 3 special = -1 }\nlinedef { recordnum = 3 special = -2 }\n"
	               "sector { damage = 4 }"),
	    "");
	EXPECT_EQ(LineRecord(3).special, 2);
	EXPECT_EQ(EDLinedefRecords.CountUsed(), 1u);
	// A record without a number is record 0.
	EXPECT_EQ(SectorRecord(0).damageamount, 4);
}

TEST_F(ExtraDataTest, OverlayAlphaReadsPercentOrEighthBitValues)
{
	const struct Case
	{
		const char *text;
		double floor, ceiling;
	} cases[] = {
		{"overlayalpha.floor = 50 %", 0.5, 1},
		{"overlayalpha.floor = 51", 51 / 255., 1},
		{"overlayalpha.ceiling = 128", 1, 128 / 255.},
		// The ceiling's number counts by its integer part.
		{"overlayalpha.ceiling = 63.9%", 1, 0.63},
		{"overlayalpha.ceiling = -2.5", 1, -2 / 255.},
	};
	for (const Case &c : cases)
	{
		ASSERT_EQ(Read(std::string("sector { recordnum = 1 ") + c.text + " }"), "") << c.text;
		EXPECT_DOUBLE_EQ(SectorRecord(1).Overlayalpha[sector_t::floor], c.floor) << c.text;
		EXPECT_DOUBLE_EQ(SectorRecord(1).Overlayalpha[sector_t::ceiling], c.ceiling) << c.text;
	}
}

TEST_F(ExtraDataTest, AColormapNameGivesItsBlendColour)
{
	// Two loaded colormaps, the second of which is reddish.
	const TArray<FakeCmap> saved = fakecmaps;
	fakecmaps.Clear();
	fakecmaps.Push({{'C', 'O', 'L', 'O', 'R', 'M', 'A', 'P'}, MakePalEntry(0xFF000000), -1});
	fakecmaps.Push({{'R', 'E', 'D', 'M', 'A', 'P'}, MakePalEntry(0xFFC02010), -1});
	ASSERT_EQ(Read("sector { recordnum = 1 colormapmid = REDMAP }\n"
	               "sector { recordnum = 2 colormapmid = WATERMAP }\n"
	               "sector { recordnum = 3 colormapmid = NOSUCHMAP colormaptop = ANY colormapbottom = \"ANY\" }\n"),
	    "");
	fakecmaps = saved;
	// The colour is the blend's red, green and blue, not its alpha.
	EXPECT_TRUE(SectorRecord(1).colorSet);
	EXPECT_EQ(SectorRecord(1).color, 0xC02010u);
	EXPECT_TRUE(SectorRecord(2).colorSet);
	EXPECT_EQ(SectorRecord(2).color, 0x004FA5u);
	EXPECT_FALSE(SectorRecord(3).colorSet);
}

// --- Reading once per map, and where the lump comes from -------------------

TEST_F(ExtraDataTest, TheLumpIsReadOncePerMapNameIgnoringCase)
{
	ASSERT_EQ(Read("sector { recordnum = 1 damage = 5 }"), "");
	// The records stay for the same name, whatever the definition says now.
	Info.GetOptData<FEDOptions>("EData")->EDName = "NOLUMP";
	level.MapName.ToLower();
	InitED();
	EXPECT_EQ(SectorRecord(1).damageamount, 5);
	// Another name reads again; a missing lump is silent and leaves none.
	level.MapName = "OTHER";
	PrintCapture capture;
	InitED();
	EXPECT_EQ(EDSectorRecords.CountUsed(), 0u);
	EXPECT_EQ(capture.Text(), "");
}

TEST_F(ExtraDataTest, AMapWithoutExtraDataReadsNothing)
{
	LoadWithED(FirstTestMap(), "sector { recordnum = 1 damage = 5 }");
	level.info = nullptr;
	level.MapName = "NOINFO";
	InitED();
	EXPECT_EQ(EDSectorRecords.CountUsed(), 0u);
	Info.OptionalData.Clear();
	level.info = &Info;
	level.MapName = "NOEDATA";
	InitED();
	EXPECT_EQ(EDSectorRecords.CountUsed(), 0u);
}

TEST_F(ExtraDataTest, TheCommandLineLumpAppliesToEveryMap)
{
	LoadWithED(FirstTestMap(), "sector { recordnum = 1 damage = 5 }", "MAP01", {{"EDCMD", "sector { recordnum = 1 damage = 9 }"}});
	DArgs *saved = Args;
	// A collected object: destroyed at the end and freed by the collector,
	// never deleted while the collector still lists it.
	DArgs *args = NewArgs({"thyrrel", "-edf", "EDCMD"});
	Args = args;
	level.MapName = "MAP05";
	InitED();
	const int withInfo = SectorRecord(1).damageamount;
	level.info = nullptr;
	level.MapName = "MAP06";
	InitED();
	const int withoutInfo = SectorRecord(1).damageamount;
	Args = saved;
	args->Destroy();
	EXPECT_EQ(withInfo, 9);
	EXPECT_EQ(withoutInfo, 9);
}

// --- Lines through the loader -------------------------------------------------

TEST_F(ExtraDataTest, LoadedLinesTakeTheirRecords)
{
	MapDesc map = TwoRoomMap();
	map.linedefs[0].special = ED_LINE;
	map.linedefs[0].tag = 1;
	map.linedefs[1].special = ED_LINE;
	map.linedefs[1].tag = 2;
	map.linedefs[2].special = ED_LINE;
	map.linedefs[2].tag = 77;
	LoadWithED(map, "linedef { recordnum = 1 id = 7 special = Door_Raise extflags = PLAYER|USE|REPEAT"
	                " args = { 3, 16, 150 } alpha = 0.5 }\n"
	                "linedef { recordnum = 2 special = 1 tag = 9 id = 4 }\n");
	PrintCapture capture;
	P_SetupLevel("MAP01", 0);
	const line_t &first = level.lines[0];
	EXPECT_EQ(first.special, 12);
	EXPECT_EQ(first.activation, uint32_t(SPAC_Use));
	EXPECT_EQ(first.flags & 0x200, 0x200u);
	EXPECT_EQ(first.alpha, 0.5);
	EXPECT_EQ(first.args[2], 150);
	// Tag 0 takes the id; the binary tag named the record and is no ID.
	EXPECT_TRUE(tagManager.LineHasID(0, 7));
	EXPECT_FALSE(tagManager.LineHasID(0, 1));
	// The line type's door with the record's tag; the id is not the tag.
	const line_t &second = level.lines[1];
	EXPECT_EQ(second.special, 12);
	EXPECT_EQ(second.args[0], 9);
	EXPECT_TRUE(tagManager.LineHasID(1, 9));
	EXPECT_FALSE(tagManager.LineHasID(1, 4));
	// No record: a message and no special.
	EXPECT_EQ(level.lines[2].special, 0);
	EXPECT_EQ(capture.Count("EDF Linedef record 77 not found\n"), 1) << capture.Text();
}

TEST_F(ExtraDataTest, ARecordReplacesOnlyItsOwnLineFlags)
{
	LoadWithED(TwoRoomMap(), "linedef { recordnum = 1 extflags = ZONEBOUNDARY }\nlinedef { recordnum = 2 }\n");
	P_SetupLevel("MAP01", 0);
	line_t &line = level.lines[3];
	const uint32_t replaced = 0x200 | 0x400 | 0x8000 | 0x10000 | 0x80000 | 0x800000;
	line.flags = replaced | ML_BLOCKING | ML_RAILING;
	ProcessEDLinedef(&line, 2);
	EXPECT_EQ(line.flags, uint32_t(ML_BLOCKING | ML_RAILING));
	line.flags = ML_BLOCKING;
	ProcessEDLinedef(&line, 1);
	EXPECT_EQ(line.flags, uint32_t(ML_BLOCKING) | 0x10000u);
	// A record with no alpha is opaque.
	EXPECT_EQ(line.alpha, 1.0);
}

// --- Things through the loader ------------------------------------------------

TEST_F(ExtraDataTest, LoadedThingsTakeTheirRecords)
{
	PClassActor *target = Shown("EDTarget");
	EdNum(3001, target);
	EdNum(5, target);
	PClassActor *unplaced = Shown("EDUnplaced");
	const std::string name = target->TypeIdent.GetChars();
	LoadThings(ThingMap({1, 2, 3, 4, 99}),
	    "mapthing { recordnum = 1 tid = 12 type = 3001 height = 24.5 options = NOTDM|AMBUSH args = { 1 2 3 } }\n"
	    "mapthing { recordnum = 2 type = " + name + " options = \"EASY HARD FRIEND\" }\n"
	    "mapthing { recordnum = 3 type = \"Any:" + name + "\" options = NOTSINGLE|NOTCOOP|DORMANT }\n"
	    "mapthing { recordnum = 4 type = 7 type = " + unplaced->TypeIdent.GetChars() + " }\n");
	ASSERT_EQ(MapThingsConverted.Size(), 6u);
	const FMapThing &first = MapThingsConverted[1];
	EXPECT_EQ(first.id, 12);
	EXPECT_EQ(first.type, 3001);
	EXPECT_EQ(first.edentry, YelkEdMap.CheckKey(3001));
	EXPECT_EQ(first.pos.Z, 24.5);
	EXPECT_EQ(first.pos.X, 64);
	EXPECT_EQ(first.flags, 0x308u);
	EXPECT_EQ(first.skillmask, 0);
	EXPECT_EQ(first.args[0], 1);
	EXPECT_EQ(first.args[2], 3);
	EXPECT_EQ(first.args[3], 0);
	// A class name becomes its lowest editor number.
	const FMapThing &second = MapThingsConverted[2];
	EXPECT_EQ(second.type, 5);
	EXPECT_EQ(second.skillmask, 0x1B);
	EXPECT_EQ(second.flags, 0x700u | MTF_FRIENDLY);
	EXPECT_EQ(MapThingsConverted[3].type, 5);
	EXPECT_EQ(MapThingsConverted[3].flags, uint32_t(MTF_DEATHMATCH | MTF_DORMANT));
	// A class without an editor number leaves the type as it was.
	EXPECT_EQ(MapThingsConverted[4].type, 7);
	EXPECT_EQ(MapThingsConverted[4].edentry, nullptr);
	EXPECT_EQ(MapThingsConverted[5].type, 0);
}

TEST_F(ExtraDataTest, AMissingThingRecordIsReported)
{
	PrintCapture capture;
	LoadThings(ThingMap({99}), "mapthing { recordnum = 1 type = 1 }");
	ASSERT_EQ(MapThingsConverted.Size(), 2u);
	EXPECT_EQ(MapThingsConverted[1].type, 0);
	EXPECT_EQ(capture.Count("EDF Mapthing record 99 not found\n"), 1) << capture.Text();
}

TEST_F(ExtraDataTest, AThingRecordPlacesItsActorInAFullLoad)
{
	PClassActor *target = Shown("EDTarget");
	EdNum(3001, target);
	// A record without skill options would be on no skill.
	LoadWithED(ThingMap({1}), "mapthing { recordnum = 1 tid = 12 type = 3001 height = 16 options = NORMAL }");
	P_SetupLevel("MAP01", 0);
	FThinkerIterator it(target);
	AActor *actor = static_cast<AActor *>(it.Next());
	ASSERT_NE(actor, nullptr);
	EXPECT_EQ(actor->tid, 12);
	EXPECT_EQ(actor->pos.Z, 16);
	EXPECT_EQ(it.Next(), nullptr);
}

// --- Sectors --------------------------------------------------------------------

TEST_F(ExtraDataTest, MarkerLinesGiveTheirFrontSectorsRecords)
{
	MapDesc map = TwoRoomMap();
	// Two markers for sector 0: the later line's record counts.
	map.linedefs[0].special = ED_SECTOR;
	map.linedefs[0].tag = 1;
	map.linedefs[2].special = ED_SECTOR;
	map.linedefs[2].tag = 2;
	map.linedefs[4].special = ED_SECTOR;
	map.linedefs[4].tag = 9;
	LoadWithED(map, "sector { recordnum = 1 damage = 10 }\nsector { recordnum = 2 damage = 20 damagemask = 32"
	                " damagemod = Fire flags = SECRET flooroffsetx = 8 ceilingangle = 45 }\n");
	PrintCapture capture;
	P_SetupLevel("MAP01", 0);
	const sector_t &sec = level.sectors[0];
	EXPECT_EQ(sec.damageamount, 20);
	EXPECT_EQ(sec.damageinterval, 32);
	EXPECT_EQ(sec.damagetype, FName("Fire"));
	EXPECT_EQ(sec.Flags & 0xC0000000, 0xC0000000u);
	EXPECT_EQ(sec.planes[sector_t::floor].xOffset, 8);
	EXPECT_EQ(sec.planes[sector_t::ceiling].Angle, 45);
	EXPECT_EQ(level.lines[0].special, 0);
	EXPECT_EQ(level.lines[2].special, 0);
	EXPECT_EQ(level.lines[4].special, 0);
	EXPECT_EQ(capture.Count("EDF Sector record 9 not found\n"), 1) << capture.Text();
	EXPECT_EQ(capture.Count("EDF Sector record"), 1) << capture.Text();
}

TEST_F(ExtraDataTest, WithoutSectorRecordsMarkersStay)
{
	MapDesc map = TwoRoomMap();
	map.linedefs[0].special = ED_SECTOR;
	map.linedefs[0].tag = 1;
	LoadWithED(map, "linedef { recordnum = 1 }");
	P_SetupLevel("MAP01", 0);
	EXPECT_EQ(level.lines[0].special, int(Static_Init));
	EXPECT_EQ(level.lines[0].args[1], int(Init_EDSector));
}

TEST_F(ExtraDataTest, SectorRecordsReplaceTheirFlagsAndLeak)
{
	const struct Case
	{
		const char *record;
		uint32_t flags;
		int16_t leak;
		uint32_t wantFlags;
		int16_t wantLeak;
	} cases[] = {
		// "flags" replaces its own bits only.
		{"flags = FRICTION", 0x1 | 0x4 | 0x40000000, 0, 0x4 | 0x10, 0},
		{"flags = \"SECRET KILLMOVESOUND\"", 0x1 | 0x20 | 0x8, 0, 0xC0000000 | 0x40 | 0x8, 0},
		{"flags.add = PUSH", 0x1 | 0x4, 0, 0x1 | 0x4 | 0x20, 0},
		{"flags.remove = KILLSOUND", 0x1 | 0x4, 0, 0x4, 0},
		// "damageflags" replaces 0x780 and the leak.
		{"damageflags = ENDLEVEL", 0x4 | 0x100 | 0x80 | 0x400, 256, 0x4 | 0x200, 0},
		{"damageflags = LEAKYSUIT", 0x100, 256, 0, 5},
		{"damageflags = IGNORESUIT|TERRAINHIT", 0, 0, 0x80, 256},
		{"damageflags = \"LEAKYSUIT IGNORESUIT\"", 0, 0, 0, 256},
		{"damageflags.add = LEAKYSUIT", 0x100, 0, 0x100, 5},
		{"damageflags.add = ENDGODMODE", 0x200, 5, 0x300, 5},
		{"damageflags.remove = IGNORESUIT", 0x200, 256, 0x200, 0},
		{"damageflags.remove = ENDLEVEL", 0x300, 5, 0x100, 5},
		// Without damage flags the leak is only made whole.
		{"damage = 1", 0x200, 300, 0x200, 256},
		{"damage = 1", 0, 7, 0, 5},
		{"damage = 1", 0, 4, 0, 0},
	};
	std::string text;
	for (size_t i = 0; i < std::size(cases); i++)
		text += "sector { recordnum = " + std::to_string(i + 1) + " " + cases[i].record + " }\n";
	LoadWithED(TwoRoomMap(), text);
	P_SetupLevel("MAP01", 0);
	sector_t &sec = level.sectors[1];
	for (size_t i = 0; i < std::size(cases); i++)
	{
		const Case &c = cases[i];
		sec.Flags = c.flags;
		sec.leakydamage = c.leak;
		ProcessEDSector(&sec, int(i + 1));
		EXPECT_EQ(sec.Flags, c.wantFlags) << c.record << " from " << c.flags;
		EXPECT_EQ(sec.leakydamage, c.wantLeak) << c.record << " from " << c.leak;
	}
}

TEST_F(ExtraDataTest, ASectorRecordSetsDamageTerrainAndPlanesEvenWhenAbsent)
{
	LoadWithED(TwoRoomMap(), "sector { recordnum = 1 flags.add = PUSH }\n"
	                         "sector { recordnum = 2 overlayalpha.floor = 50 % overlayalpha.ceiling = 128"
	                         " portalflags.floor = NOPASS|BLOCKSOUND portalflags.ceiling = \"OVERLAY, DISABLED\""
	                         " flooroffsety = 3 ceilingoffsetx = -4 ceilingoffsety = 5 floorangle = 90 }\n");
	PrintCapture capture;
	P_SetupLevel("MAP01", 0);
	sector_t &sec = level.sectors[1];
	sec.damageamount = 10;
	sec.damageinterval = 32;
	sec.damagetype = "Fire";
	sec.terrainnum[0] = sec.terrainnum[1] = 3;
	sec.planes[0].xOffset = 7;
	sec.planes[0].alpha = 0.25;
	sec.planes[0].Flags = 0x7C | 0x100 | 0x1;
	sec.planes[1].Flags = 0x8;
	ProcessEDSector(&sec, 1);
	EXPECT_EQ(sec.damageamount, 0);
	EXPECT_EQ(sec.damageinterval, 0);
	EXPECT_EQ(sec.damagetype, FName());
	EXPECT_EQ(sec.terrainnum[0], -1);
	EXPECT_EQ(sec.terrainnum[1], -1);
	EXPECT_EQ(sec.planes[0].xOffset, 0);
	EXPECT_EQ(sec.planes[0].alpha, 1);
	EXPECT_EQ(sec.planes[0].Flags, 0x101u);
	EXPECT_EQ(sec.planes[1].Flags, 0u);

	ProcessEDSector(&sec, 2);
	EXPECT_EQ(sec.planes[0].alpha, 0.5);
	EXPECT_DOUBLE_EQ(sec.planes[1].alpha, 128 / 255.);
	EXPECT_EQ(sec.planes[0].Flags, 0x101u | 0x10u | 0x20u);
	EXPECT_EQ(sec.planes[1].Flags, 0x40u);
	EXPECT_EQ(sec.planes[0].yOffset, 3);
	EXPECT_EQ(sec.planes[0].Angle, 90);
	EXPECT_EQ(sec.planes[1].xOffset, -4);
	EXPECT_EQ(sec.planes[1].yOffset, 5);

	ProcessEDSector(&sec, 3);
	EXPECT_EQ(capture.Count("EDF Sector record 3 not found\n"), 1) << capture.Text();
}

TEST_F(ExtraDataTest, AColormapRecordLightsTheSectorInItsColour)
{
	MapDesc map = TwoRoomMap();
	map.linedefs[4].special = ED_SECTOR;
	map.linedefs[4].tag = 1;
	map.linedefs[0].special = ED_SECTOR;
	map.linedefs[0].tag = 2;
	LoadWithED(map, "sector { recordnum = 1 colormapmid = WATERMAP }\nsector { recordnum = 2 colormapmid = NOSUCHMAP }");
	P_SetupLevel("MAP01", 0);
	const FDynamicColormap *lit = level.sectors[1].ColorMap;
	ASSERT_NE(lit, nullptr);
	// Not black: the water blend's own colour, undesaturated.
	EXPECT_EQ(PalEntryValue(lit->LightColor) & 0xFFFFFF, 0x004FA5u);
	EXPECT_EQ(lit->Desaturation, 0);
	// A name that is no colormap leaves the light alone.
	const FDynamicColormap *plain = level.sectors[0].ColorMap;
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(PalEntryValue(plain->LightColor) & 0xFFFFFF, 0xFFFFFFu);
}

// --- The extra ACS module -------------------------------------------------------

// A module of one script, as the text of a lump.
static std::string ModuleText(int script)
{
	const Bytes bytes = AcsAssembler(AcsAssembler::Header::Enhanced).Script(script).Build();
	return std::string(bytes.begin(), bytes.end());
}

TEST_F(ExtraDataTest, TheNamedACSLumpLoadsAfterTheDefaultModules)
{
	Info.GetOptData<FEDOptions>("EData")->acsName = "EDACS";
	LoadWithED(FirstTestMap(), "", "MAP01",
	    {{"EDACS", ModuleText(2)}, {"A_START", ""}, {"DEFLIB", ModuleText(1)}, {"A_END", ""}, {"LOADACS", "DEFLIB"}});
	ASSERT_GE(Wads.CheckNumForName("EDACS"), 0);
	P_SetupLevel("MAP01", 0);
	ASSERT_EQ(FBehavior::StaticModules.Size(), 2u);
	EXPECT_STREQ(FBehavior::StaticModules[0]->ModuleName, "DEFLIB");
	EXPECT_STREQ(FBehavior::StaticModules[1]->ModuleName, "EDACS");
	EXPECT_EQ(FBehavior::StaticModules[1]->SourceLump, Wads.CheckNumForName("EDACS"));
}

TEST_F(ExtraDataTest, NoACSModuleWithoutALumpOfThatName)
{
	const struct Case
	{
		const char *acsName;
		bool withInfo;
	} cases[] = {{"NOLUMP", true}, {"", true}, {"EDACS", false}};
	for (const Case &c : cases)
	{
		Info.GetOptData<FEDOptions>("EData")->acsName = c.acsName;
		LoadWithED(FirstTestMap(), "", "MAP01", {{"EDACS", ModuleText(1)}});
		level.info = c.withInfo ? &Info : nullptr;
		P_SetupLevel("MAP01", 0);
		EXPECT_EQ(FBehavior::StaticModules.Size(), 0u) << c.acsName;
	}
}

// --- Map definition keys --------------------------------------------------------

namespace
{

// Reads "key = value" pairs of the new format through the keys' records.
std::string ReadMapOptions(const char *text, level_info_t &info, EMapinfoFormat format = FormatNew)
{
	FMapInfoParser parser;
	parser.format = format;
	parser.sc.OpenString("MAPINFO", text);
	parser.sc.SetCMode(true);
	try
	{
		while (parser.sc.GetString())
		{
			const FMapOptionRecord *record = FindMapOptionRecord(parser.sc.TokenText);
			if (record == nullptr)
				return std::string("no record for ") + parser.sc.TokenText;
			record->handler(parser, &info);
		}
	}
	catch (const CRecoverableError &error)
	{
		return error.GetMessage();
	}
	return "";
}

} // namespace

TEST(MapOptionRecordTest, EdataAndLoadacsStoreTheirLumpsUnderEData)
{
	level_info_t info;
	ASSERT_EQ(ReadMapOptions("EDATA = \"EDLUMP\"\nloadacs = \"MODULE\"", info), "");
	ASSERT_EQ(info.OptionalData.CountUsed(), 1u);
	const FEDOptions *options = info.GetOptData<FEDOptions>("EData", false);
	ASSERT_NE(options, nullptr);
	EXPECT_EQ(options->identifier, FName("EData"));
	EXPECT_STREQ(options->EDName.GetChars(), "EDLUMP");
	EXPECT_STREQ(options->acsName.GetChars(), "MODULE");
	// Neither key belongs to the old format.
	for (const char *key : {"edata", "loadacs"})
	{
		const FMapOptionRecord *record = FindMapOptionRecord(key);
		ASSERT_NE(record, nullptr) << key;
		EXPECT_FALSE(record->OldFormatAllowed) << key;
	}
	EXPECT_EQ(FindMapOptionRecord("nosuchoption"), nullptr);
}

TEST(MapOptionRecordTest, TheNewFormatDemandsTheEqualsSign)
{
	level_info_t info;
	const std::string error = ReadMapOptions("edata \"EDLUMP\"", info);
	EXPECT_NE(error.find("Expected '='"), std::string::npos) << error;
	// Without the new format no "=" is read: the value follows the key.
	level_info_t old;
	ASSERT_EQ(ReadMapOptions("loadacs \"MODULE\"", old, FormatOld), "");
	ASSERT_NE(old.GetOptData<FEDOptions>("EData", false), nullptr);
	EXPECT_STREQ(old.GetOptData<FEDOptions>("EData", false)->acsName.GetChars(), "MODULE");
	EXPECT_TRUE(old.GetOptData<FEDOptions>("EData", false)->EDName.IsEmpty());
}

TEST(MapOptionRecordTest, ACopiedDefinitionOwnsItsOwnOptions)
{
	level_info_t info;
	ASSERT_EQ(ReadMapOptions("edata = \"FIRST\"", info), "");
	level_info_t copy = info;
	copy.GetOptData<FEDOptions>("EData")->EDName = "SECOND";
	EXPECT_STREQ(info.GetOptData<FEDOptions>("EData")->EDName.GetChars(), "FIRST");
	EXPECT_STREQ(copy.GetOptData<FEDOptions>("EData")->EDName.GetChars(), "SECOND");
	level_info_t assigned;
	assigned = copy;
	EXPECT_NE(assigned.GetOptData<FEDOptions>("EData"), copy.GetOptData<FEDOptions>("EData"));
	EXPECT_STREQ(assigned.GetOptData<FEDOptions>("EData")->EDName.GetChars(), "SECOND");
}
