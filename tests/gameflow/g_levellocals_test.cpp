// The level record's own rules: filling it from a map definition, the air
// friction, jumping, crouching and free look, the scroll accumulators and
// the map names of episode and level numbers.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "video/gi.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"

// Declares cvars defined elsewhere so the tests can set them and run their callback.
EXTERN_CVAR(Float, sv_gravity)
EXTERN_CVAR(Float, sv_aircontrol)

namespace
{

class LevelLocalsTest : public ::testing::Test
{
protected:
	// Level and cluster definitions are saved and emptied, so each test defines exactly the maps
	// G_InitLevelLocals can find.
	void SetUp() override
	{
		SavedLevels = wadlevelinfos;
		SavedClusters = wadclusterinfos;
		wadlevelinfos.Clear();
		wadclusterinfos.Clear();
		dmflags = 0;
		level.flags = level.flags2 = level.flags3 = 0;
		// The level's fade table replaces the first fake colormap's; the
		// tests run without the loaded colormaps.
		AddedColormap = fakecmaps.Size() == 0;
		if (AddedColormap)
			fakecmaps.Resize(1);
	}
	// Each global a test touches goes back to a fixed value, including the cvar defaults and the
	// level record's scroll, sector and air fields.
	void TearDown() override
	{
		wadlevelinfos = SavedLevels;
		wadclusterinfos = SavedClusters;
		dmflags = 0;
		sv_gravity = 800.f;
		sv_aircontrol = 0.00390625f;
		teamdamage = 0.f;
		level.info = nullptr;
		level.MapName = "";
		level.flags = level.flags2 = level.flags3 = 0;
		level.sectorScrolls.Clear();
		level.sectors.Clear();
		level.aircontrol = 0;
		level.airfriction = 1;
		gameinfo.flags = 0;
		if (AddedColormap)
			fakecmaps.Clear();
	}

	TArray<level_info_t> SavedLevels;
	TArray<cluster_info_t> SavedClusters;
	bool AddedColormap = false;
};

// Seconds become tics at 35 per second, clamped to the int range. 61356675 × 35 = 2147483625 fits
// below INT_MAX (2147483647), while 61356676 × 35 = 2147483660 does not and is clamped; large
// negatives clamp to INT_MIN. The lowercase map name still finds MAP07.
TEST_F(LevelLocalsTest, TheAirSupplyInTicsIsHeldAtTheIntegerRange)
{
	level_info_t info;
	info.MapName = "MAP07";
	wadlevelinfos.Push(info);
	level.MapName = "map07";
	const struct
	{
		int seconds;
		int tics;
	} cases[] = {
	    {20, 20 * 35},
	    {61356675, 61356675 * 35},
	    {61356676, INT_MAX},
	    {100000000, INT_MAX},
	    {-100000000, INT_MIN},
	};
	for (const auto &c : cases)
	{
		wadlevelinfos[0].airsupply = c.seconds;
		G_InitLevelLocals();
		EXPECT_EQ(level.airsupply, c.tics) << c.seconds;
	}
}

// The record takes the definition's values. Wall shades are doubled (8 becomes 16, -8 becomes
// -16). Cluster flags come from the cluster with the matching number. Gravity and team damage come
// from the settings when the definition gives none. Snapshot state, base blend and the normal
// light are reset.
TEST_F(LevelLocalsTest, TheRecordIsFilledFromTheDefinition)
{
	level_info_t info;
	info.MapName = "MAP07";
	info.LevelName = "Seven";
	info.NextMap = "MAP08";
	info.NextSecretMap = "MAP31";
	info.F1Pic = "HELP7";
	info.Music = "TUNE7";
	info.musicorder = 2;
	info.levelnum = 7;
	info.cluster = 3;
	info.partime = 90;
	info.sucktime = 5;
	info.airsupply = 20;
	info.VertWallShade = 8;
	info.HorizWallShade = -8;
	info.Sky1Speed = 1.5f;
	info.Sky2Speed = 2.5f;
	info.CDTrack = 4;
	info.CDId = 0x1234;
	info.OutsideFog = PalEntry{1, 2, 3, 0};
	info.HazardColor = PalEntry{0, 255, 0, 0};
	info.HazardFlash = PalEntry{255, 0, 0, 0};
	info.DefaultEnvironment = 0x0102;
	info.flags = LEVEL_DOUBLESKY;
	info.flags2 = LEVEL2_ALLMAP;
	info.flags3 = LEVEL3_REMOVEITEMS;
	info.FadeTable = "COLORMAP";
	wadlevelinfos.Push(info);
	cluster_info_t cluster;
	cluster.cluster = 3;
	cluster.flags = CLUSTER_HUB;
	wadclusterinfos.Push(cluster);

	sv_gravity = 700.f;
	teamdamage = 0.5f;
	level.MapName = "map07";
	// Set beforehand to check that initialisation replaces the level's flags rather than adding to
	// them.
	level.flags = LEVEL_JUMP_NO;
	level.restoredFromSnapshot = true;
	BaseBlendA = 0.5f;
	G_InitLevelLocals();

	EXPECT_EQ(level.info, &wadlevelinfos[0]);
	EXPECT_EQ(level.LevelName, "Seven");
	EXPECT_EQ(level.NextMap, "MAP08");
	EXPECT_EQ(level.NextSecretMap, "MAP31");
	EXPECT_EQ(level.F1Pic, "HELP7");
	EXPECT_EQ(level.Music, "TUNE7");
	EXPECT_EQ(level.musicorder, 2);
	EXPECT_EQ(level.levelnum, 7);
	EXPECT_EQ(level.cluster, 3);
	EXPECT_EQ(level.clusterflags, int(CLUSTER_HUB));
	EXPECT_EQ(level.partime, 90);
	EXPECT_EQ(level.sucktime, 5);
	EXPECT_EQ(level.airsupply, 20 * 35);
	EXPECT_EQ(level.VertWallLight, 16);
	EXPECT_EQ(level.HorizWallLight, -16);
	EXPECT_EQ(level.Sky1Speed, 1.5f);
	EXPECT_EQ(level.Sky2Speed, 2.5f);
	EXPECT_EQ(level.CDTrack, 4);
	EXPECT_EQ(level.CDId, 0x1234u);
	EXPECT_EQ(PalEntryValue(level.OutsideFog), PalEntryValue(PalEntry{1, 2, 3, 0}));
	EXPECT_EQ(PalEntryValue(level.HazardColor), PalEntryValue(PalEntry{0, 255, 0, 0}));
	EXPECT_EQ(PalEntryValue(level.HazardFlash), PalEntryValue(PalEntry{255, 0, 0, 0}));
	EXPECT_EQ(level.DefaultEnvironment, 0x0102u);
	// The old flags go; the definition's come in. A fade table named
	// COLORMAP is the game's own.
	EXPECT_EQ(level.flags, uint32_t(LEVEL_DOUBLESKY));
	EXPECT_EQ(level.flags2, uint32_t(LEVEL2_ALLMAP));
	EXPECT_EQ(level.flags3, uint32_t(LEVEL3_REMOVEITEMS));
	EXPECT_EQ(level.gravity, 700.);
	EXPECT_EQ(level.teamdamage, 0.5);
	EXPECT_FALSE(level.restoredFromSnapshot);
	EXPECT_EQ(BaseBlendA, 0.f);
	EXPECT_EQ(PalEntryValue(NormalLight.LightColor), 0x00FFFFFFu);
	EXPECT_EQ(NormalLight.Desaturation, 0);
}

// Nonzero gravity, air control and team damage in the definition override the settings. Friction
// is control × -0.0941 + 1.0004, so 0.5 gives 1.0004 − 0.04705 = 0.95335.
TEST_F(LevelLocalsTest, TheDefinitionsValuesReplaceTheSettings)
{
	level_info_t info;
	info.MapName = "MAP01";
	info.gravity = 300;
	info.aircontrol = 0.5;
	info.teamdamage = 0.25;
	info.FadeTable = "fogmap";
	wadlevelinfos.Push(info);
	level.MapName = "MAP01";
	sv_aircontrol = 0.1f;
	G_InitLevelLocals();
	EXPECT_EQ(level.gravity, 300.);
	EXPECT_EQ(level.aircontrol, 0.5);
	EXPECT_DOUBLE_EQ(level.airfriction, 0.5 * -0.0941 + 1.0004);
	EXPECT_EQ(level.teamdamage, 0.25);
	// A fade table of its own marks the level.
	EXPECT_TRUE(level.flags & LEVEL_HASFADETABLE);
	// Without a cluster definition the cluster has no flags.
	EXPECT_EQ(level.clusterflags, 0);
}

TEST_F(LevelLocalsTest, AMapWithoutADefinitionUsesTheDefaultOne)
{
	level.MapName = "NODEF";
	sv_aircontrol = 0.5f;
	G_InitLevelLocals();
	EXPECT_EQ(level.info, &TheDefaultLevelInfo);
	EXPECT_DOUBLE_EQ(level.aircontrol, 0.5);
}

TEST_F(LevelLocalsTest, AirFrictionFollowsTheAirControl)
{
	struct
	{
		double control, friction;
	} cases[] = {{0.00390625, 1.0}, {0.0, 1.0}, {0.5, 0.95335}, {1.0, 1.0004 - 0.0941}};
	for (auto c : cases)
	{
		level.aircontrol = c.control;
		G_AirControlChanged();
		EXPECT_DOUBLE_EQ(level.airfriction, c.friction) << c.control;
	}
	// A change of the setting applies at once (start-up turns the change
	// callbacks on; the test runs it itself).
	sv_aircontrol = 0.5f;
	// The callback copies the setting into level.aircontrol and recomputes the friction.
	sv_aircontrol.Callback();
	EXPECT_DOUBLE_EQ(level.aircontrol, 0.5);
	EXPECT_DOUBLE_EQ(level.airfriction, 0.95335);
}

// For each of the three rules, the server's forbidding bit makes the answer false. Otherwise the
// allowing bit makes it true. Otherwise the map's own NO flag decides.
TEST_F(LevelLocalsTest, TheServersForbiddingBitWinsThenItsAllowingBitThenTheMap)
{
	struct Rule
	{
		const char *name;
		bool (FLevelLocals::*allowed)() const;
		int forbid, allow;
		uint32_t levelno;
	} rules[] = {
	    {"jump", &FLevelLocals::IsJumpingAllowed, DF_NO_JUMP, DF_ALLOW_JUMP, LEVEL_JUMP_NO},
	    {"crouch", &FLevelLocals::IsCrouchingAllowed, DF_NO_CROUCH, DF_ALLOW_CROUCH, LEVEL_CROUCH_NO},
	    {"freelook", &FLevelLocals::IsFreelookAllowed, DF_NO_FREELOOK, DF_ALLOW_FREELOOK, LEVEL_FREELOOK_NO},
	};
	struct
	{
		bool forbid, allow, levelno, allowed;
	} cases[] = {
	    {false, false, false, true},
	    {false, false, true, false},
	    {false, true, true, true},
	    {true, true, false, false},
	    {true, false, false, false},
	};
	for (const Rule &rule : rules)
	{
		for (auto c : cases)
		{
			dmflags = (c.forbid ? rule.forbid : 0) | (c.allow ? rule.allow : 0);
			level.flags = c.levelno ? rule.levelno : 0;
			EXPECT_EQ((level.*rule.allowed)(), c.allowed)
			    << rule.name << " " << c.forbid << c.allow << c.levelno;
		}
	}
}

// A negative sector index does nothing. The first valid index sizes sectorScrolls to the sector
// count, all zero, and later calls keep stored values. Tick zeroes every accumulator but keeps the
// size, and leaves the array empty if no scroller was made.
TEST_F(LevelLocalsTest, ScrollersAreMadeOnceForEverySector)
{
	level.sectors.Resize(3);
	level.AddScroller(-1);
	EXPECT_EQ(level.sectorScrolls.Size(), 0u);
	level.Tick();
	EXPECT_EQ(level.sectorScrolls.Size(), 0u);
	level.AddScroller(1);
	ASSERT_EQ(level.sectorScrolls.Size(), 3u);
	for (const DVector2 &scroll : level.sectorScrolls)
		EXPECT_EQ(scroll, DVector2(0, 0));
	level.sectorScrolls[2] = DVector2(4, 5);
	level.AddScroller(0);
	EXPECT_EQ(level.sectorScrolls[2], DVector2(4, 5));
	level.Tick();
	EXPECT_EQ(level.sectorScrolls.Size(), 3u);
	EXPECT_EQ(level.sectorScrolls[2], DVector2(0, 0));
}

// Without GI_MAPxx the name is ExMy. With it, the name is MAP plus the two-digit level number, and
// the episode is ignored.
TEST_F(LevelLocalsTest, EpisodeAndLevelNameAMap)
{
	EXPECT_EQ(CalcMapName(1, 5), "E1M5");
	gameinfo.flags = GI_MAPxx;
	EXPECT_EQ(CalcMapName(1, 5), "MAP05");
}

} // namespace
