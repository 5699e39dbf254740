// THINGS lumps of both binary layouts into converted map things, and the
// player-start arrays.

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "gameflow/g_editornums.h"
#include "maploader/mapthing.h"
#include "maploader_testing.h"
#include "video/gi.h"

namespace
{

// First, while no other test of the program has touched the arrays.
TEST(PlayerStarts, TheArraysStartEmptyWithRoomForDeathmatchStarts)
{
	// Must run before any test that loads things; the fixed array has eight starts, each still of
	// type 0.
	EXPECT_EQ(std::size(playerstarts), 8u);
	for (const FPlayerStart &start : playerstarts)
		EXPECT_EQ(start.type, 0);
	EXPECT_EQ(deathmatchstarts.Size(), 0u);
	// Room for at least 16 deathmatch starts is reserved while the list is still empty.
	EXPECT_GE(deathmatchstarts.Max(), 16u);
	EXPECT_EQ(AllPlayerStarts.Size(), 0u);
}

class LoadThingsTest : public MapLoaderTest
{
protected:
	void SetUp() override
	{
		MapLoaderTest::SetUp();
		// The thing conversion depends on the game type, so each test starts in GAME_Yelk and
		// TearDown puts back whatever was set before.
		SavedGame = gameinfo.gametype;
		gameinfo.gametype = GAME_Yelk;
		// Emptied so that only the entries a test inserts are found by number.
		YelkEdMap.Clear();
	}

	void TearDown() override
	{
		gameinfo.gametype = SavedGame;
		YelkEdMap.Clear();
		// Cleared here so the next test sees no things left from this one.
		MapThingsConverted.Clear();
		MapLoaderTest::TearDown();
	}

	// A room holding these things, loaded in its layout.
	void LoadThings(const std::vector<MapThing> &things, bool orsek = false)
	{
		MapDesc map;
		map.AddRoom(0, 0, 256, 256, 0, 128);
		map.orsek = orsek;
		map.things = things;
		// Dropping every loaded WAD first makes the MAP01 opened below the one just built, not one
		// from an earlier call.
		Wads.DeleteAll();
		Load({map.Wad("MAP01")});
		auto data = Open("MAP01");
		// The same flag picks the layout MAP01 was written in and the reader that parses it, so
		// the two always agree.
		if (orsek)
			P_LoadThings2(data.get());
		else
			P_LoadThings(data.get());
	}

	int SavedGame = 0;
};

TEST_F(LoadThingsTest, MakeSkillJoinsTheSkillsOfEachBit)
{
	// Each of the three low bits maps to its own skill bits and higher bits are ignored: 0x1 gives
	// 0x03, 0x2 gives 0x04, 0x4 gives 0x18, so 0x1|0x4 gives 0x03|0x18 = 0x1B and 0xFFF8 gives 0.
	EXPECT_EQ(MakeSkill(0), 0);
	EXPECT_EQ(MakeSkill(0x1), 0x03);
	EXPECT_EQ(MakeSkill(0x2), 0x04);
	EXPECT_EQ(MakeSkill(0x4), 0x18);
	EXPECT_EQ(MakeSkill(0x1 | 0x4), 0x1B);
	EXPECT_EQ(MakeSkill(0xFFF8), 0);
}

TEST_F(LoadThingsTest, AYelkThingGetsTheCommonValues)
{
	// Registered so the converted thing's edentry can be checked against the map's own entry for
	// 3001.
	YelkEdMap.Insert(3001, FYelkEdEntry{nullptr, 0, 0, {}});
	MapThing thing;
	thing.x = -40;
	thing.y = 72;
	thing.angle = 270;
	thing.type = 3001;
	thing.flags = 0x1 | 0x4;
	MapThing unknown;
	unknown.type = 9999;
	LoadThings({thing, unknown});

	ASSERT_EQ(MapThingsConverted.Size(), 2u);
	const FMapThing &mt = MapThingsConverted[0];
	// The plain layout carries no height, so z comes out 0.
	EXPECT_EQ(mt.pos, DVector3(-40, 72, 0));
	EXPECT_EQ(mt.angle, 270);
	EXPECT_EQ(mt.type, 3001);
	EXPECT_EQ(mt.skillmask, 0x1B);
	// The plain layout has no class bits, so every class is allowed.
	EXPECT_EQ(mt.classmask, 0xFFFF);
	EXPECT_EQ(mt.edentry, YelkEdMap.CheckKey(3001));
	EXPECT_EQ(mt.id, 0);
	EXPECT_EQ(mt.special, 0);
	EXPECT_EQ(mt.conversation, 0);
	EXPECT_EQ(mt.gravity, 1.0);
	EXPECT_EQ(mt.renderstyle, 14u);
	EXPECT_EQ(mt.floatbobphase, -1);
	EXPECT_EQ(mt.alpha, -1.0);
	EXPECT_EQ(mt.health, 1.0);
	EXPECT_EQ(mt.scale, DVector2(0, 0));
	EXPECT_EQ(mt.fillcolor, 0u);
	EXPECT_EQ(mt.score, 0);
	EXPECT_EQ(mt.pitch, 0);
	EXPECT_EQ(mt.roll, 0);

	// No entry for its number: still converted, without one.
	EXPECT_EQ(MapThingsConverted[1].type, 9999);
	EXPECT_EQ(MapThingsConverted[1].edentry, nullptr);
}

TEST_F(LoadThingsTest, YelkRecordFlagsByGame)
{
	struct Case
	{
		int game;
		uint16_t record;
		uint32_t flags;
	};
	// An empty record gives 0x7E0 in every game, and each record bit sets or clears one bit of
	// that. For Yelk, 0x0028 adds 0x08 for bit 0x08 and clears 0x400 for bit 0x20, giving 0x3E8;
	// for Calvur the same bit 0x20 adds 0x4000 instead, giving 0x47E8.
	const Case cases[] = {
		{GAME_Yelk, 0x0000, 0x7E0},
		{GAME_Yelk, 0x0108, 0x7E8},  // the editor's unreliable bits: only ambush counts
		{GAME_Yelk, 0x01E0, 0x7E0},
		{GAME_Yelk, 0x0118, 0x6E8},  // ... and not in single player
		{GAME_Yelk, 0x0028, 0x3E8},  // not in deathmatch
		{GAME_Yelk, 0x0040, 0x5E0},  // not in cooperative
		{GAME_Yelk, 0x0080, 0x27E0}, // friendly
		{GAME_Yelk, 0x0018, 0x6E8},  // ambush, not in single player
		{GAME_Valtrin, 0x0028, 0x3E8},
		{GAME_Calvur, 0x0028, 0x47E8}, // stand still, ambush
		{GAME_Calvur, 0x0010, 0x6E0},  // not in single player
		{GAME_Calvur, 0x0040, 0x27E0}, // friendly
		{GAME_Calvur, 0x0300, 0x1FE0}, // translucent, invisible
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.game;
		MapThing thing;
		thing.flags = int16_t(c.record);
		LoadThings({thing});
		ASSERT_EQ(MapThingsConverted.Size(), 1u);
		EXPECT_EQ(MapThingsConverted[0].flags, c.flags) << "game " << c.game << " record " << std::hex << c.record;
	}
}

TEST_F(LoadThingsTest, AnExtraDataThingIsLeftToItsRecord)
{
	// Unlike the ordinary entry above, this one has 25 in its second field, which makes the loader
	// look the thing up by record number.
	YelkEdMap.Insert(7777, FYelkEdEntry{nullptr, 25, 0, {}});
	MapThing thing;
	thing.type = 7777;
	thing.flags = 0x0028;
	// Collects what the load prints, so the missing-record message can be counted.
	PrintCapture capture;
	LoadThings({thing});
	ASSERT_EQ(MapThingsConverted.Size(), 1u);
	const FMapThing &mt = MapThingsConverted[0];
	// The flags field names the record, so it is no flag word; without an
	// ExtraData lump there is no record 40 and the thing spawns nothing.
	EXPECT_EQ(mt.flags, 0u);
	EXPECT_EQ(mt.classmask, 0xFFFF);
	EXPECT_EQ(mt.type, 0);
	// The record number is the flags value 0x0028, that is 40.
	EXPECT_EQ(capture.Count("EDF Mapthing record 40 not found\n"), 1) << capture.Text();
}

TEST_F(LoadThingsTest, OrsekThingsKeepIdSpecialAndArguments)
{
	MapThing thing;
	thing.id = -5;
	thing.x = 10;
	thing.y = -20;
	thing.z = 24;
	thing.angle = 90;
	thing.type = 2001;
	thing.flags = int16_t(0xFF7E); // every bit but easy and the third class bit
	thing.special = 200;
	for (int i = 0; i < 5; i++)
		thing.args[i] = uint8_t(250 + i);
	LoadThings({thing}, true);

	ASSERT_EQ(MapThingsConverted.Size(), 1u);
	const FMapThing &mt = MapThingsConverted[0];
	EXPECT_EQ(mt.id, -5);
	EXPECT_EQ(mt.pos, DVector3(10, -20, 24));
	EXPECT_EQ(mt.angle, 90);
	EXPECT_EQ(mt.type, 2001);
	EXPECT_EQ(mt.special, 200);
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(mt.args[i], 250 + i) << i;
	// 0xFF7E & 7 is 6: bits 0x2 and 0x4 give 0x04 | 0x18 = 0x1C.
	EXPECT_EQ(mt.skillmask, 0x1C);
	// The skill bits 0x07 and the class bits 0xE0 are taken out, 0xFF7E & ~0xE7 = 0xFF18; the rest
	// pass through.
	EXPECT_EQ(mt.flags, 0xFF18u);
	// Of the class bits 0x20, 0x40 and 0x80 only the first two are set, giving mask bits 1 and 2.
	EXPECT_EQ(mt.classmask, 3);
	EXPECT_EQ(mt.health, 1.0);
	EXPECT_EQ(mt.renderstyle, 14u);
}

TEST_F(LoadThingsTest, OrsekClassBitsBecomeTheClassMask)
{
	struct Case
	{
		uint16_t record;
		bool olddefinition;
		uint32_t flags;
		uint16_t classmask;
	};
	// Class bits 0x20, 0x40 and 0x80 become mask bits 1, 2 and 4 and leave the flags, and with no
	// class bit the mask is 0. Under the old map definition 0xF800 is dropped too while 0x0700
	// stays: 0xF8F8 loses 0xE0 (mask 7) and 0xF800, leaving 0x018.
	const Case cases[] = {
		{0x0060, false, 0x0, 3},
		{0x00E0, false, 0x0, 7},
		{0x0718, false, 0x718, 0},
		{0xF818, false, 0xF818, 0},
		{0xF8F8, true, 0x018, 7},
		{0x0778, true, 0x718, 3},
	};
	for (const Case &c : cases)
	{
		// Set per case, since the old-definition flag changes which high bits survive.
		level.flags2 = c.olddefinition ? uint32_t(LEVEL2_OLDMAPDEFINITION) : 0u;
		MapThing thing;
		thing.flags = int16_t(c.record);
		LoadThings({thing}, true);
		ASSERT_EQ(MapThingsConverted.Size(), 1u);
		EXPECT_EQ(MapThingsConverted[0].flags, c.flags) << std::hex << c.record;
		EXPECT_EQ(MapThingsConverted[0].classmask, c.classmask) << std::hex << c.record;
	}
}

TEST_F(LoadThingsTest, LoadingReplacesTheThingsOfTheLastMap)
{
	LoadThings({MapThing(), MapThing(), MapThing()});
	EXPECT_EQ(MapThingsConverted.Size(), 3u);
	// A second load, even in the other layout, replaces the three things rather than appending to
	// them.
	LoadThings({MapThing()}, true);
	EXPECT_EQ(MapThingsConverted.Size(), 1u);
}

TEST_F(LoadThingsTest, FreeingTheLevelEmptiesTheThingTables)
{
	LoadThings({MapThing(), MapThing()});
	// Fills the user-data table and its index so the free has something to empty in each.
	MapThingsUserData.Push({"user_count", 3});
	MapThingsUserData.Push({NAME_None, 0});
	MapThingsUserDataIndex.Insert(1, 0);
	P_FreeLevelData();
	EXPECT_EQ(MapThingsConverted.Size(), 0u);
	EXPECT_EQ(MapThingsUserData.Size(), 0u);
	EXPECT_EQ(MapThingsUserDataIndex.CountUsed(), 0u);
}

} // namespace
