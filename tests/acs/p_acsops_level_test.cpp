// The opcodes that change the level, cancel screen fades, watch sector
// planes and build translations from colour ranges, run by the interpreter
// on the grid level: the level change goes through the real game flow with
// a hub cluster and another cluster, the fades are the real faders, the
// watchers fire their special with the script's context.

#include "acs/acs_ops_fixture.h"

#include "combat/a_flashfader.h"
#include "gameflow/g_game.h"
#include "gameflow/g_levelexit.h"
#include "program/d_display.h"

namespace
{

//===========================================================================
// Changing the level
//===========================================================================

class ACSLevelChangeTest : public ACSOpsTest
{
protected:
	// Hub is numbered as a cluster flagged CLUSTER_HUB in SetUp, and Elsewhere as a cluster with
	// no flags, so a change from Hub to Elsewhere leaves the hub.
	static constexpr int Hub = 1;
	static constexpr int Elsewhere = 2;

	// Every global that SetUp replaces is saved first, so TearDown can put back what other tests
	// rely on.
	void SetUp() override
	{
		ACSOpsTest::SetUp();
		D_FillWorldImports();
		SavedLevels = wadlevelinfos;
		SavedClusters = wadclusterinfos;
		SavedCluster = level.cluster;
		SavedNextMap = level.NextMap;
		SavedLevelFlags = level.flags;
		// MAP06 shares the level's hub, MAP07 lies in another cluster; both
		// reset inventory and health on arrival.
		wadlevelinfos.Clear();
		// Each map carries both reset flags, so whether a case's exit flags include them shows if
		// the resets were applied for that destination.
		for (const auto &[name, cluster] : {std::pair{"MAP06", Hub}, std::pair{"MAP07", Elsewhere}})
		{
			level_info_t info;
			info.MapName = name;
			info.cluster = cluster;
			info.flags2 = LEVEL2_RESETINVENTORY | LEVEL2_RESETHEALTH;
			wadlevelinfos.Push(info);
		}
		wadclusterinfos.Clear();
		for (int number : {Hub, Elsewhere})
		{
			cluster_info_t cluster;
			cluster.cluster = number;
			cluster.flags = number == Hub ? uint32_t(CLUSTER_HUB) : 0u;
			wadclusterinfos.Push(cluster);
		}
		// The current level is placed in the hub, so a map of the same cluster stays inside it.
		level.cluster = Hub;
		level.NextMap = "MAP07";
		// Clears what an earlier test may have left in the game flow globals, so the first case
		// starts from no pending action.
		Reset();
	}

	void TearDown() override
	{
		// Runs before the restores, so a pending exit from the last case is not left behind.
		Reset();
		wadlevelinfos = SavedLevels;
		wadclusterinfos = SavedClusters;
		level.cluster = SavedCluster;
		level.NextMap = SavedNextMap;
		level.flags = SavedLevelFlags;
		ACSOpsTest::TearDown();
	}

	// Clears every global the level change or the unloading pass writes, so one case cannot pass
	// on another's leftover destination, skill or flags.
	static void Reset()
	{
		gameaction = EGameAction::Nothing;
		exitmapname = "";
		exitstartpos = 0;
		exitflags = 0;
		NextSkill = -1;
		unloadingscripts = false;
		D_DrawIcon = nullptr;
		NoWipe = 0;
	}

	TArray<level_info_t> SavedLevels;
	TArray<cluster_info_t> SavedClusters;
	int SavedCluster = 0;
	FString SavedNextMap;
	uint32_t SavedLevelFlags = 0;
};

TEST_F(ACSLevelChangeTest, AScriptLeavesTheLevelThroughTheGameFlow)
{
	const FName end("ScriptEndSequence");
	const FName savedEnd = gameinfo.defaultendsequence;
	gameinfo.defaultendsequence = end;
	// The end of the game is named by the end sequence's name index in four hex digits, for
	// example index 0x1a gives "enDSeQ001a".
	const std::string gameEnd = FStringf("enDSeQ%04x", unsigned(end.GetIndex())).GetChars();
	// The resets appear among the exit flags only when the destination lies outside the hub, as
	// the MAP07 cases expect and the MAP06 case does not.
	constexpr int Resets = CHANGELEVEL_RESETINVENTORY | CHANGELEVEL_RESETHEALTH;
	struct Case
	{
		const char *Name;
		const char *Map; // null: a handle without text
		int Position, Flags, Skill;
		std::string Destination;
		int ExitFlags;
		bool NoIntermission;
	};
	const Case cases[] = {
	    {"a map of another cluster takes its resets", "MAP07", 2, 0, 3, "MAP07", Resets, false},
	    {"a map's name in lower case", "map07", 0, CHANGELEVEL_KEEPFACING, -1, "MAP07",
	        CHANGELEVEL_KEEPFACING | Resets, false},
	    {"no intermission", "MAP07", 1, CHANGELEVEL_NOINTERMISSION, -1, "MAP07",
	        CHANGELEVEL_NOINTERMISSION | Resets, true},
	    {"inside the hub the resets do not apply", "MAP06", 4, 0, 0, "MAP06", 0, false},
	    {"an undefined map as written", "NOSUCHMAP", 0, 0, -1, "NOSUCHMAP", 0, false},
	    {"an empty name: the game's end", "", 0, 0, -1, gameEnd, 0, false},
	    {"a handle without text: the game's end", nullptr, 0, 0, -1, gameEnd, 0, false},
	};
	// Each case runs script 1 afresh and checks the globals that the game flow set.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Name);
		Reset();
		// A no-intermission case sets this flag on the level and nothing clears it, so it is
		// cleared here so later cases can expect it off.
		level.flags &= ~uint32_t(LEVEL_NOINTERMISSION);
		// Zeroed so that 55 in the check below can only come from this case's unloading script.
		ACS_WorldVars[1] = 0;
		// A null map stands for a handle that carries no string.
		const int32_t map = c.Map != nullptr ? Handle(c.Map) : 0x7FFFF00;
		// Script 2 runs as the level unloads, inside script 1's run.
		Run(OpsHeader::Enhanced,
		    [&](AcsAssembler &acs) {
			    // Pushed under the four operands, so the store after the opcode finds 4321 on top
			    // only if the opcode popped exactly four.
			    OpsPush(acs, 4321);
			    for (int32_t v : {map, c.Position, c.Flags, c.Skill})
				    OpsPush(acs, v);
			    acs.Op(327);
			    OpsStore(acs);
		    },
		    nullptr, nullptr, 0,
		    [](AcsAssembler &acs) {
			    acs.Label("unloading");
			    OpsPush(acs, 55);
			    acs.Op(27).Index(1).Op(1);
			    acs.Script(2, SCRIPT_Unloading, 0, "unloading");
		    });
		// Expected for every case, including an undefined map and an empty name.
		EXPECT_EQ(gameaction, EGameAction::Completed);
		EXPECT_EQ(std::string(exitmapname.GetChars()), c.Destination);
		EXPECT_EQ(exitstartpos, c.Position);
		EXPECT_EQ(exitflags, c.ExitFlags);
		EXPECT_EQ(NextSkill, c.Skill);
		EXPECT_EQ((level.flags & LEVEL_NOINTERMISSION) != 0, c.NoIntermission);
		EXPECT_EQ(ACS_WorldVars[0], 4321) << "the four operands are dropped and the script goes on";
		EXPECT_EQ(ACS_WorldVars[1], 55) << "the unloading script ran";
		// The unloading pass ends with this flag lowered again.
		EXPECT_FALSE(unloadingscripts);
	}
	// Restored here, after every case has run, because the cases need the changed end sequence.
	gameinfo.defaultendsequence = savedEnd;
}

// An unloading script that changes the level again is refused, and the
// first destination stays.
TEST_F(ACSLevelChangeTest, AnUnloadingScriptCannotLeaveAgain)
{
	// The first change targets MAP07; the second, from the unloading script, targets MAP06 and
	// must be refused.
	const int32_t first = Handle("MAP07"), second = Handle("MAP06");
	const ACSRunOutcome outcome = Run(
	    OpsHeader::Enhanced,
	    [&](AcsAssembler &acs) {
		    for (int32_t v : {first, 0, 0, -1})
			    OpsPush(acs, v);
		    acs.Op(327).Op(1);
	    },
	    nullptr, nullptr, 0,
	    [&](AcsAssembler &acs) {
		    acs.Label("unloading");
		    for (int32_t v : {second, 0, 0, -1})
			    OpsPush(acs, v);
		    acs.Op(327).Op(1);
		    acs.Script(2, SCRIPT_Unloading, 0, "unloading");
	    });
	// The destination is still the first script's map.
	EXPECT_EQ(std::string(exitmapname.GetChars()), "MAP07");
	// The refusal is reported through the printed output, which is searched for the message.
	EXPECT_NE(outcome.Printed.find("\034GUnloading scripts cannot exit the level again.\n"), std::string::npos)
	    << outcome.Printed;
}

//===========================================================================
// Cancelling fades
//===========================================================================

TEST_F(ACSOpsTest, CancellingFadesOfTheActivatorOrOfEveryone)
{
	// The third thing is destroyed after its fader is made, so that fader keeps a target that
	// reads as none.
	AActor *one = At(Thing, 0, 1), *other = At(Thing, 1, 1), *gone = At(Thing, 2, 1);
	// The thinker list owns the faders.
	auto fader = [](AActor *who) { return new DFlashFader(1, 0, 0, 0.25f, 0, 0, 1, 0.75f, 2, who); };
	DFlashFader *forOne = fader(one), *forOther = fader(other), *forNoOne = fader(nullptr), *forGone = fader(gone);
	gone->Destroy();
	// A cancelled fader has its end alpha zeroed and its length cut to the tics already elapsed,
	// so it ends on the current tic.
	auto cancelled = [](DFlashFader *f) { return f->Blends[1][3] == 0 && f->TotalTics == level.maptime - f->StartTic; };
	// A fader still running keeps the end alpha and length it was built with.
	auto running = [](DFlashFader *f) { return f->Blends[1][3] == 0.75f && f->TotalTics == 70; };

	// The activator's fader only: a destroyed target reads as none, which is
	// not the activator.
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) { acs.Op(192).Op(1); }, one);
	EXPECT_TRUE(cancelled(forOne));
	EXPECT_TRUE(running(forOther));
	EXPECT_TRUE(running(forNoOne));
	EXPECT_TRUE(running(forGone));

	// Without an activator every fader.
	Run(OpsHeader::Compact, [](AcsAssembler &acs) { acs.Op(192).Op(1); });
	// The activator's fader is left out of this loop because the first run already cancelled it.
	for (DFlashFader *f : {forOther, forNoOne, forGone})
		EXPECT_TRUE(cancelled(f));
}

TEST_F(ACSOpsTest, AMovieIsNotPlayed)
{
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		// 7 sits under the name, so var 1 reading 7 shows that opcode 193 popped only the name and
		// pushed its answer of -1.
		OpsPush(acs, 7);
		OpsPush(acs, Handle("intro"));
		acs.Op(193).Op(27).Index(0);
		acs.Op(27).Index(1).Op(1);
	});
	EXPECT_EQ(ACS_WorldVars[0], -1);
	EXPECT_EQ(ACS_WorldVars[1], 7);
}

//===========================================================================
// Plane watchers
//===========================================================================

TEST_F(ACSOpsTest, PlaneWatchersCarryTheScriptsContextAndFireTheirSpecial)
{
	FSpecialRecorder recorder;
	AActor *who = At(Thing, 1, 1);
	// The watchers are created with this run's activator, line and back side, which the checks
	// below expect them to keep.
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		OpsPush(acs, 4321);
		// Operands in order are tag, height, special, and the special's five arguments; opcode 194
		// watches a floor and 195 a ceiling.
		for (int32_t v : {5, 16, 20, 1, 2, 3, 4, 5})
			OpsPush(acs, v);
		acs.Op(194);
		for (int32_t v : {5, -8, 21, 6, 7, 8, 9, 10})
			OpsPush(acs, v);
		acs.Op(195);
		// A tag of no sector: a watcher with nothing to watch.
		for (int32_t v : {99, 8, 22, 0, 0, 0, 0, 0})
			OpsPush(acs, v);
		acs.Op(194);
		OpsStore(acs);
	}, who, Shared, ACS_BACKSIDE);
	EXPECT_EQ(ACS_WorldVars[0], 4321) << "eight operands dropped each time";

	std::vector<DPlaneWatcher *> watchers;
	FThinkerIterator it(RUNTIME_CLASS(DPlaneWatcher));
	while (DThinker *thinker = it.Next())
		watchers.push_back(static_cast<DPlaneWatcher *>(thinker));
	ASSERT_EQ(watchers.size(), 3u);
	// The first sector carrying tag 5 is the one both real watchers watch.
	sector_t *tagged = &level.sectors[unsigned(FSectorTagIterator(5).Next())];
	struct Expected
	{
		sector_t *Sector;
		bool Ceiling;
		int Special;
		std::vector<int> Args;
		double Height;
	};
	const Expected expected[] = {
	    {tagged, false, 20, {1, 2, 3, 4, 5}, 16},
	    {tagged, true, 21, {6, 7, 8, 9, 10}, -8},
	    {nullptr, false, 22, {0, 0, 0, 0, 0}, 8},
	};
	for (size_t i = 0; i < 3; i++)
	{
		SCOPED_TRACE(i);
		// The order of the list is not the order of creation: find by special.
		DPlaneWatcher *w = nullptr;
		for (DPlaneWatcher *candidate : watchers)
			if (candidate->Special == expected[i].Special)
				w = candidate;
		ASSERT_NE(w, nullptr);
		EXPECT_EQ(w->Sector, expected[i].Sector);
		EXPECT_EQ(w->bCeiling, expected[i].Ceiling);
		// All five arguments are copied in order.
		for (int a = 0; a < 5; a++)
			EXPECT_EQ(w->SpecialArgs[a], expected[i].Args[size_t(a)]);
		EXPECT_EQ(w->Activator.Get(), who);
		EXPECT_EQ(w->Line, Shared);
		EXPECT_TRUE(w->LineSide);
		if (w->Sector != nullptr)
		{
			// The watcher starts from the plane's current D, and its target is that D moved by the
			// height along the plane's normal.
			const secplane_t &plane = expected[i].Ceiling ? tagged->ceilingplane : tagged->floorplane;
			EXPECT_EQ(w->LastD, plane.D);
			EXPECT_EQ(w->WatchD, plane.D - plane.normal.Z * expected[i].Height);
		}
	}

	// The floor rises by its height: the floor watcher runs its special as
	// the script would have, once.
	SpecialCalls.clear();
	// Only the floor moves; the ceiling watcher's -8 is not reached and the sectorless watcher has
	// nothing to compare, so one call is expected.
	tagged->floorplane.ChangeHeight(16);
	for (DPlaneWatcher *w : watchers)
		w->Tick();
	ASSERT_EQ(SpecialCalls.size(), 1u);
	EXPECT_EQ(SpecialCalls[0].Special, 20);
	EXPECT_EQ(SpecialCalls[0].Args[4], 5);
	EXPECT_EQ(SpecialCalls[0].Activator, who);
	EXPECT_EQ(SpecialCalls[0].Line, Shared);
	EXPECT_TRUE(SpecialCalls[0].BackSide);
	// Moves the floor back, so the grid level is left as the test found it.
	tagged->floorplane.ChangeHeight(-16);
}

//===========================================================================
// Translations from colour ranges
//===========================================================================

class ACSTranslationRangeTest : public ACSOpsTest
{
protected:
	// Palette and remap are saved before every entry is set to grey 100 with an identity remap,
	// and entry 41 to white, so each expected colour can be worked out by hand.
	void SetUp() override
	{
		ACSOpsTest::SetUp();
		memcpy(SavedColors, GPalette.Colors, sizeof(SavedColors));
		memcpy(SavedRemap, GPalette.DrawRemap, sizeof(SavedRemap));
		for (int i = 0; i < 256; i++)
		{
			GPalette.DrawRemap[i] = uint8_t(i);
			GPalette.Colors[i] = PalEntry{100, 100, 100, 255};
		}
		GPalette.Colors[41] = PalEntry{255, 255, 255, 255};
		// Starts with no scripted translations, so the first table built is at index 0.
		ClearList();
	}
	void TearDown() override
	{
		ClearList();
		memcpy(GPalette.Colors, SavedColors, sizeof(SavedColors));
		memcpy(GPalette.DrawRemap, SavedRemap, sizeof(SavedRemap));
		ACSOpsTest::TearDown();
	}
	static void ClearList()
	{
		// The tables in the level-scripted list are freed here, then the list is emptied.
		TArray<FRemapTable *> &list = translationtables[TRANSLATION_LevelScripted];
		for (FRemapTable *table : list)
			delete table;
		list.Clear();
	}
	static FRemapTable *Table(unsigned index)
	{
		TArray<FRemapTable *> &list = translationtables[TRANSLATION_LevelScripted];
		// An index past the list gives null, so a table that was never built can be skipped.
		return index < list.Size() ? list[index] : nullptr;
	}
	static std::vector<int> Colour(const FRemapTable *table, int index)
	{
		const PalEntry c = table->Palette[index];
		return {c.r, c.g, c.b};
	}

	PalEntry SavedColors[256];
	uint8_t SavedRemap[256];
};

TEST_F(ACSTranslationRangeTest, ColourRangesDesaturationColourisationAndTint)
{
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		OpsPush(acs, 1);
		// Opcode 199 with 1 starts a table, and Table(0) reads it after opcode 202 closes it.
		acs.Op(199);
		// Grey 100 desaturated from (0, 0, 1) to (2, 0.5, 1), fixed point.
		for (int32_t v : {40, 40, 0, 0, 65536, 2 * 65536, 65536 / 2, 65536})
			OpsPush(acs, v);
		acs.Op(362);
		// White coloured (200, 100, 0); the end is not included.
		for (int32_t v : {41, 42, 200, 100, 0})
			OpsPush(acs, v);
		acs.Op(383);
		// Grey 100 tinted halfway to (200, 0, 100): the amount comes first.
		for (int32_t v : {42, 43, 50, 200, 0, 100})
			OpsPush(acs, v);
		// Entry 42 becomes 100 + (200 - 100) * 0.5 = 150, 100 + (0 - 100) * 0.5 = 50 and 100 +
		// (100 - 100) * 0.5 = 100; entry 43 is left alone because the end is excluded.
		acs.Op(384);
		// One entry of a colour range: its first colour.
		for (int32_t v : {44, 44, 10, 20, 30, 90, 80, 70})
			OpsPush(acs, v);
		acs.Op(201).Op(202).Op(1);
	});
	const FRemapTable *table = Table(0);
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(Colour(table, 40), (std::vector<int>{200, 50, 255}));
	const std::vector<int> coloured = Colour(table, 41);
	// The colourised white may be off by one in red and green.
	EXPECT_NEAR(coloured[0], 200, 1);
	EXPECT_NEAR(coloured[1], 100, 1);
	EXPECT_EQ(coloured[2], 0);
	EXPECT_EQ(Colour(table, 42), (std::vector<int>{150, 50, 100}));
	EXPECT_EQ(Colour(table, 44), (std::vector<int>{10, 20, 30}));
	// These entries border the changed ones and must keep both their remap and their grey.
	for (int untouched : {39, 43, 45})
	{
		EXPECT_EQ(table->Remap[untouched], untouched) << untouched;
		EXPECT_EQ(Colour(table, untouched), (std::vector<int>{100, 100, 100})) << untouched;
	}
}

TEST_F(ACSTranslationRangeTest, RangesWithoutATableOrOutsideThePaletteChangeNothing)
{
	struct Case
	{
		const char *Name;
		bool Selected;
		int Op;
		std::vector<int32_t> Operands;
	};
	const Case cases[] = {
	    {"362 without a table", false, 362, {40, 40, 0, 0, 0, 65536, 65536, 65536}},
	    {"383 without a table", false, 383, {40, 41, 1, 2, 3}},
	    {"384 without a table", false, 384, {40, 41, 100, 1, 2, 3}},
	    {"201 without a table", false, 201, {40, 41, 1, 2, 3, 4, 5, 6}},
	    {"362 past the palette", true, 362, {250, 300, 0, 0, 0, 65536, 65536, 65536}},
	    {"383 from below 0", true, 383, {-5, 41, 1, 2, 3}},
	    {"384 past the palette", true, 384, {40, 256, 100, 1, 2, 3}},
	    {"384 with a huge amount", true, 384, {0, 0, 0x7FFFFFFF, 1, 2, 3}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Name);
		// Each case starts with an empty list, so Table(0) and Table(1) belong to this case only.
		ClearList();
		// Table 1 is built and closed; a case that selects builds table 2.
		Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			OpsPush(acs, 4321);
			OpsPush(acs, 1);
			// Table 1 is opened and closed at once, so in the unselected cases no table is open
			// when the range opcode runs.
			acs.Op(199).Op(202);
			if (c.Selected)
			{
				OpsPush(acs, 2);
				acs.Op(199);
			}
			for (int32_t v : c.Operands)
				OpsPush(acs, v);
			// The closing opcode follows even when no table is open.
			acs.Op(c.Op).Op(202);
			OpsStore(acs);
		});
		EXPECT_EQ(ACS_WorldVars[0], 4321) << "the operands are dropped";
		// Any table that was built must still match the palette entry for entry; an absent table
		// is skipped.
		for (unsigned t = 0; t < 2; t++)
		{
			const FRemapTable *table = Table(t);
			if (table == nullptr)
				continue;
			for (int i = 0; i < 256; i++)
			{
				ASSERT_EQ(table->Remap[i], i) << "table " << t << " entry " << i;
				const PalEntry identity = GPalette.Colors[i];
				ASSERT_EQ(Colour(table, i), (std::vector<int>{identity.r, identity.g, identity.b}))
				    << "table " << t << " entry " << i;
			}
		}
	}
}

} // namespace
