// Leaving a level: where an exit goes, what the way out does, the level-end
// data, the hub statistics and the end texts, on generated maps in one hub
// cluster (MAP01, MAP02) and another cluster (MAP03).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <regex>
#include <string>
#include <vector>

#include "gameflow/g_levelexit.h"
#include "gameflow/g_statistics.h"
#include "gameflow/newgame_testing.h"
#include "objects/serializer.h"
#include "acs/p_acs.h"
#include "actors/worldimports.h"
#include "core/standinlog.h"
#include "network/b_bot.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/p_tidhash.h"
#include "program/d_title.h"
#include "screens/intermission.h"
#include "screens/wi_background.h"
#include "screens/wi_stuff.h"
#include "support/fixed_class.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"
#include "writers/acs_assembler.h"

namespace
{

constexpr int HubCluster = 1;
constexpr int OtherCluster = 2;

class LevelExitTest : public NewGameTest
{
protected:
	void SetUp() override
	{
		NewGameTest::SetUp();
		SavedClusters = wadclusterinfos;
		LoadFiles({TwoRoomMap().Wad("MAP01"), TwoRoomMap().Wad("MAP02"), TwoRoomMap().Wad("MAP03")});
		wadlevelinfos.Clear();
		const struct
		{
			const char *name;
			int cluster;
			int levelnum;
		} maps[] = {{"MAP01", HubCluster, 1}, {"MAP02", HubCluster, 2}, {"MAP03", OtherCluster, 3}};
		for (const auto &m : maps)
		{
			level_info_t info;
			info.MapName = m.name;
			info.cluster = m.cluster;
			info.levelnum = m.levelnum;
			info.WarpTrans = m.levelnum;
			wadlevelinfos.Push(info);
		}
		wadlevelinfos[0].NextMap = "MAP02";
		wadlevelinfos[2].flags2 = LEVEL2_RESETINVENTORY | LEVEL2_RESETHEALTH;
		wadclusterinfos.Clear();
		for (int number : {HubCluster, OtherCluster})
		{
			cluster_info_t cluster;
			cluster.cluster = number;
			cluster.flags = number == HubCluster ? uint32_t(CLUSTER_HUB) : 0u;
			wadclusterinfos.Push(cluster);
		}
		HubInfos.Clear();
		unloadingscripts = false;
		exitmapname = "";
		exitstartpos = 0;
		D_DrawIcon = nullptr;
		NoWipe = 0;
		SavedCompat2 = i_compatflags2;
		level.MapName = "MAP01";
		gamestate = InLevel;
		G_DoLoadLevel(0, false);
		gameaction = EGameAction::Nothing;
		HeardLog().Clear();
		// What game flow asks of the intermissions is recorded on its way to
		// them. The pages themselves are the intermission tests' concern.
		// The test's end sequence goes to the title loop at once.
		SavedStartFinale = WorldImports.Intermission.F_StartFinale;
		SavedStartIntermission = WorldImports.Intermission.F_StartIntermission;
		WorldImports.Intermission.F_StartFinale = [](const char *music, int musicorder, int cdtrack, unsigned int cdid,
		                                              const char *flat, const char *text, int textInLump,
		                                              int finalePic, int lookupText, bool ending, FName endsequence) {
			StandInRecord("F_StartFinale", music, musicorder, cdtrack, int(cdid), flat, text, textInLump, finalePic,
			    lookupText, ending, endsequence);
			F_StartFinale(music, musicorder, cdtrack, cdid, flat, text, textInLump, finalePic, lookupText, ending,
			    endsequence);
		};
		WorldImports.Intermission.F_StartIntermission = [](FName desc, uint8_t state) {
			StandInRecord("F_StartIntermission", desc, int(state));
			F_StartIntermission(desc, state);
		};
		SavedWIStart = WorldImports.Intermission.WI_Start;
		WorldImports.Intermission.WI_Start = [](wbstartstruct_t *wbs) {
			StandInRecord("WI_Start", wbs->current.GetChars(), wbs->next.GetChars());
			WI_Start(wbs);
		};
		auto *ending = new FIntermissionDescriptor;
		auto *title = new FIntermissionAction;
		title->mScreenClass = TITLE_ID;
		ending->mActionList.Push(title);
		SetIntermissionDescriptor(FName("Inter_TestEnd"), ending);
	}

	void TearDown() override
	{
		i_compatflags2 = SavedCompat2;
		HubInfos.Clear();
		G_ClearSnapshots();
		wadclusterinfos = SavedClusters;
		D_DrawIcon = nullptr;
		NoWipe = 0;
		WorldImports.Intermission.F_StartFinale = SavedStartFinale;
		WorldImports.Intermission.F_StartIntermission = SavedStartIntermission;
		WorldImports.Intermission.WI_Start = SavedWIStart;
		// The level-end screen a case started stops here.
		WI_Screen.mStage = 2;
		WI_Screen.mResults = nullptr;
		delete WI_Screen.mBackdrop;
		WI_Screen.mBackdrop = nullptr;
		F_EndFinale();
		DeinitIntermissions();
		NewGameTest::TearDown();
	}

	decltype(WorldImports.Intermission.F_StartFinale) SavedStartFinale = nullptr;
	decltype(WorldImports.Intermission.F_StartIntermission) SavedStartIntermission = nullptr;
	decltype(WorldImports.Intermission.WI_Start) SavedWIStart = nullptr;

	// A level-end screen that started runs to its end, its players pressing
	// a button every other tic; the tics it took.
	static int RunLevelEndScreen()
	{
		int tic = 0;
		for (; tic < 2000 && gameaction != EGameAction::WorldDone; tic++)
		{
			for (int i = 0; i < MAXPLAYERS; i++)
				players[i].cmd.ucmd.buttons = playeringame[i] && tic % 2 == 1 ? BT_USE : 0;
			WI_Ticker();
		}
		for (player_t &player : players)
			player.cmd.ucmd.buttons = 0;
		return tic;
	}

	static cluster_info_t &Cluster(int number) { return *FindClusterInfo(number); }

	TArray<cluster_info_t> SavedClusters;
	int SavedCompat2 = 0;
};

TEST_F(LevelExitTest, TheDestinationOfAnExit)
{
	const FName sequence("Inter_TestEnd");
	const FName savedDefault = gameinfo.defaultendsequence;
	gameinfo.defaultendsequence = sequence;
	const std::string defaultEnd = FStringf("enDSeQ%04x", unsigned(sequence.GetIndex())).GetChars();
	struct Case
	{
		const char *name;
		const char *passed;
		const char *nextmap;
		std::string destination;
	};
	const Case cases[] = {
	    {"an end sequence as given", "enDSeQ1234", "MAP02", "enDSeQ1234"},
	    {"a defined map by its own name", "map03", "MAP02", "MAP03"},
	    {"a warp number", "&wt@02", "MAP02", "MAP02"},
	    {"an undefined map as given", "NOSUCH", "MAP02", "NOSUCH"},
	    {"no name: the next map's end sequence", nullptr, "enDSeQ0042", "enDSeQ0042"},
	    {"no name and a map next: the game's end", "", "MAP02", defaultEnd},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		gameaction = EGameAction::Nothing;
		level.NextMap = c.nextmap;
		G_ChangeLevel(c.passed, 3, 0, -1);
		EXPECT_EQ(gameaction, EGameAction::Completed);
		EXPECT_EQ(exitmapname.GetChars(), c.destination);
		EXPECT_EQ(exitstartpos, 3);
	}
	gameinfo.defaultendsequence = savedDefault;
}

TEST_F(LevelExitTest, OfTwoExitsInATicTheFirstWinsUnlessMultipleExitsAreAllowed)
{
	struct Case
	{
		int compat2;
		const char *destination;
	};
	for (const Case &c : {Case{0, "MAP02"}, Case{COMPATF2_MULTIEXIT, "MAP03"}})
	{
		gameaction = EGameAction::Nothing;
		i_compatflags2 = c.compat2;
		G_ChangeLevel("MAP02", 0, 0, -1);
		G_ChangeLevel("MAP03", 0, 0, -1);
		EXPECT_EQ(exitmapname, c.destination);
	}
}

TEST_F(LevelExitTest, AnUnloadingScriptCannotExitAgain)
{
	unloadingscripts = true;
	FPrintCapture capture;
	G_ChangeLevel("MAP02", 0, 0, -1);
	unloadingscripts = false;
	EXPECT_NE(capture.Text().find("\034GUnloading scripts cannot exit the level again.\n"), std::string::npos);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(exitmapname, "");
}

TEST_F(LevelExitTest, TheWayOutRunsTheUnloadingScriptsOnceAndEndsTheBots)
{
	// Outside deathmatch the bot manager's end forgets the bots to spawn.
	bglobal.SpawnNames.Push("somebot");
	G_ChangeLevel("MAP02", 0, 0, 2);
	EXPECT_EQ(bglobal.SpawnNames.Size(), 0u);
	const std::vector<std::string> expected = {
	    "FBehavior::StaticStartTypedScripts(13, null, false, 0, true)",
	};
	EXPECT_EQ(Only({"FBehavior::StaticStartTypedScripts"}), expected);
	EXPECT_FALSE(unloadingscripts);
	EXPECT_EQ(NextSkill, 2);
	NextSkill = -1;
}

TEST_F(LevelExitTest, ExitFlagsTakeTheDestinationsResetsOutsideTheHub)
{
	struct Case
	{
		const char *destination;
		int flags;
		int exitflags;
		bool nointermission;
	};
	const Case cases[] = {
	    {"MAP03", 0, CHANGELEVEL_RESETINVENTORY | CHANGELEVEL_RESETHEALTH, false},
	    {"MAP03", CHANGELEVEL_NOINTERMISSION, CHANGELEVEL_NOINTERMISSION | CHANGELEVEL_RESETINVENTORY | CHANGELEVEL_RESETHEALTH, true},
	    {"MAP02", CHANGELEVEL_KEEPFACING, CHANGELEVEL_KEEPFACING, false},
	};
	// Inside one hub the destination's resets do not apply.
	wadlevelinfos[1].flags2 = LEVEL2_RESETINVENTORY;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.destination);
		gameaction = EGameAction::Nothing;
		level.flags &= ~LEVEL_NOINTERMISSION;
		G_ChangeLevel(c.destination, 0, c.flags, -1);
		EXPECT_EQ(exitflags, c.exitflags);
		EXPECT_EQ((level.flags & LEVEL_NOINTERMISSION) != 0, c.nointermission);
	}
}

// A map whose redirect item a player holds sends the exit to the redirect's
// map, by name or by warp number, and the exit takes that map's resets.
TEST_F(LevelExitTest, AHeldRedirectItemSendsTheExitToTheRedirectsMap)
{
	PClassActor *key = FixedClass("ExitRedirectCard", RUNTIME_CLASS(AInventory));
	wadlevelinfos[1].RedirectType = "ExitRedirectCard";
	wadlevelinfos[1].RedirectMap = "MAP03";
	APlayerPawn *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	struct Case
	{
		const char *passed;
		bool held;
		const char *destination;
		int exitflags;
	};
	const Case cases[] = {
	    {"MAP02", false, "MAP02", 0},
	    {"&wt@02", false, "MAP02", 0},
	    {"MAP02", true, "MAP03", CHANGELEVEL_RESETINVENTORY | CHANGELEVEL_RESETHEALTH},
	    {"&wt@02", true, "MAP03", CHANGELEVEL_RESETINVENTORY | CHANGELEVEL_RESETHEALTH},
	    // The redirect belongs to the map it is defined on, not to its target.
	    {"MAP03", true, "MAP03", CHANGELEVEL_RESETINVENTORY | CHANGELEVEL_RESETHEALTH},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.passed) + (c.held ? " held" : " not held"));
		if (c.held && pawn->FindInventory(key, false) == nullptr)
		{
			auto *card = static_cast<AInventory *>(AActor::StaticSpawn(key, pawn->pos, NO_REPLACE));
			ASSERT_NE(card, nullptr);
			pawn->AddInventory(card);
		}
		gameaction = EGameAction::Nothing;
		G_ChangeLevel(c.passed, 0, 0, -1);
		EXPECT_EQ(exitmapname, c.destination);
		EXPECT_EQ(exitflags, c.exitflags);
	}

	// A redirect to a map without data is no redirect.
	wadlevelinfos[1].RedirectMap = "MAP09";
	gameaction = EGameAction::Nothing;
	G_ChangeLevel("MAP02", 0, 0, -1);
	EXPECT_EQ(exitmapname, "MAP02");
}

TEST_F(LevelExitTest, LeavingAHubShowsTheIconAndSkipsTheWipeWithoutAScreen)
{
	struct Case
	{
		const char *name;
		const char *destination;
		uint32_t hubflags;
		int nowipe;
	};
	const Case cases[] = {
	    {"inside the hub", "MAP02", CLUSTER_HUB, 35},
	    {"inside a hub with its screen", "MAP02", CLUSTER_HUB | CLUSTER_ALLOWINTERMISSION, 0},
	    {"out of the hub", "MAP03", CLUSTER_HUB, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		gameaction = EGameAction::Nothing;
		NoWipe = 0;
		D_DrawIcon = nullptr;
		Cluster(HubCluster).flags = c.hubflags;
		G_ChangeLevel(c.destination, 0, 0, -1);
		EXPECT_STREQ(D_DrawIcon, "TELEICON");
		EXPECT_EQ(NoWipe, c.nowipe);
	}
}

TEST_F(LevelExitTest, CrouchingEndsWithTheLevel)
{
	player_t &player = players[0];
	ASSERT_NE(player.mo, nullptr);
	player.crouchfactor = 0.5;
	player.crouching = 1;
	player.crouchoffset = -12;
	player.viewheight = 20;
	G_ChangeLevel("MAP02", 0, 0, -1);
	EXPECT_EQ(player.crouchfactor, 1);
	EXPECT_EQ(player.crouching, 0);
	EXPECT_EQ(player.crouchoffset, 0);
	EXPECT_EQ(player.viewheight, player.mo->ViewHeight);
}

TEST_F(LevelExitTest, TheSecretExitFallsBackOnTheNormalOne)
{
	struct Case
	{
		const char *secret;
		const char *destination;
	};
	const Case cases[] = {{"MAP03", "MAP03"}, {"NODATA", "MAP02"}, {"", "MAP02"}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.secret);
		gameaction = EGameAction::Nothing;
		level.NextMap = "MAP02";
		level.NextSecretMap = c.secret;
		level.flags3 = 0;
		G_SecretExitLevel(0);
		EXPECT_EQ(exitmapname, c.destination);
		EXPECT_EQ(level.flags3, uint32_t(LEVEL3_EXITSECRETUSED));
	}
	gameaction = EGameAction::Nothing;
	level.flags3 = 0;
	G_ExitLevel(0, true);
	EXPECT_EQ(exitmapname, "MAP02");
	EXPECT_EQ(exitflags, CHANGELEVEL_KEEPFACING);
	EXPECT_EQ(level.flags3, uint32_t(LEVEL3_EXITNORMALUSED));
}

TEST_F(LevelExitTest, OutsideALevelTheCompletedActionDoesNothingMore)
{
	for (int state : {DemoScreen, FullConsole, Startup})
	{
		gamestate = state;
		gameaction = EGameAction::Completed;
		exitmapname = "MAP03";
		G_DoCompleted();
		EXPECT_EQ(gameaction, EGameAction::Nothing);
		EXPECT_EQ(gamestate, state);
		EXPECT_EQ(level.MapName, "MAP01");
	}
	EXPECT_TRUE(Only({"WI_Start"}).empty());
}

TEST_F(LevelExitTest, AParTimeInTicsIsHeldAtTheIntegerRange)
{
	const struct
	{
		int seconds;
		int tics;
	} cases[] = {
	    {30, 30 * 35},
	    {61356675, 61356675 * 35},
	    {61356676, INT_MAX},
	    {0x7fffffff, INT_MAX},
	};
	for (const auto &c : cases)
	{
		level.partime = c.seconds;
		G_ChangeLevel("MAP03", 0, 0, -1);
		G_DoCompleted();
		EXPECT_EQ(wminfo.partime, c.tics) << c.seconds;
		level.MapName = "MAP01";
	}
}

TEST_F(LevelExitTest, TheLevelEndDataOfAnExitToAnotherCluster)
{
	level.total_monsters = 7;
	level.total_items = 5;
	level.total_secrets = 3;
	level.partime = 30;
	level.time = 400;
	// Leaving the hub shows its sums: in a local game the level's own
	// counts for the first player.
	level.killed_monsters = 4;
	players[0].killcount = 9;
	players[0].itemcount = 2;
	players[0].secretcount = 1;
	players[0].frags[1] = 6;
	G_ChangeLevel("MAP03", 0, 0, -1);
	G_DoCompleted();

	EXPECT_EQ(wminfo.current, "MAP01");
	EXPECT_EQ(wminfo.next, "MAP03");
	EXPECT_EQ(wminfo.finished_ep, HubCluster - 1);
	EXPECT_EQ(wminfo.next_ep, OtherCluster - 1);
	EXPECT_EQ(wminfo.maxkills, 7);
	EXPECT_EQ(wminfo.maxitems, 5);
	EXPECT_EQ(wminfo.maxsecret, 3);
	EXPECT_EQ(wminfo.partime, 30 * 35);
	EXPECT_EQ(wminfo.plyr[0].skills, 4);
	EXPECT_EQ(wminfo.plyr[0].stime, 400);
	EXPECT_EQ(wminfo.plyr[0].frags[1], 6);
	EXPECT_EQ(wminfo.LName1.GetIndex(), -1);
	EXPECT_TRUE(wadlevelinfos[0].flags & LEVEL_VISITED);
	EXPECT_EQ(finishstate, FINISH_NoHub);
	// Leaving a hub for another cluster drops the level's time and its
	// hub state.
	EXPECT_EQ(level.time, 0);
	EXPECT_EQ(wadlevelinfos[0].Snapshot.Payload, nullptr);
	EXPECT_EQ(Only({"WI_Start"}), std::vector<std::string>{"WI_Start(MAP01, MAP03)"});
}

TEST_F(LevelExitTest, WhetherTheLevelEndScreenIsShown)
{
	struct Case
	{
		const char *name;
		const char *destination;
		uint32_t hubflags;
		uint32_t levelflags;
		int deathmatch;
		bool screen;
		int mode;
	};
	const Case cases[] = {
	    {"inside the hub", "MAP02", CLUSTER_HUB, 0, 0, false, FINISH_SameHub},
	    {"inside a hub that allows it", "MAP02", CLUSTER_HUB | CLUSTER_ALLOWINTERMISSION, 0, 0, true, FINISH_SameHub},
	    {"to another cluster", "MAP03", CLUSTER_HUB, 0, 0, true, FINISH_NoHub},
	    {"a level without the screen", "MAP03", CLUSTER_HUB, LEVEL_NOINTERMISSION, 0, false, FINISH_NoHub},
	    {"in deathmatch inside the hub", "MAP02", CLUSTER_HUB, LEVEL_NOINTERMISSION, 1, true, FINISH_NextHub},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		HeardLog().Clear();
		InStartup([&] { deathmatch = c.deathmatch; });
		gamestate = InLevel;
		gameaction = EGameAction::Nothing;
		finishstate = -1;
		Cluster(HubCluster).flags = c.hubflags;
		level.flags = c.levelflags;
		G_ChangeLevel(c.destination, 0, 0, -1);
		G_DoCompleted();
		EXPECT_EQ(Only({"WI_Start"}).size(), c.screen ? 1u : 0u);
		if (c.screen)
		{
			EXPECT_EQ(finishstate, c.mode);
		}
		// Either way the WorldDone action is next, the screen's after its
		// counters and the next location.
		const int tics = RunLevelEndScreen();
		EXPECT_EQ(tics > 0, c.screen) << tics;
		EXPECT_EQ(gameaction, EGameAction::WorldDone);
	}
	InStartup([] { deathmatch = 0; });
}

TEST_F(LevelExitTest, AMoveInsideTheHubKeepsTheLevelsSnapshotAndItsStrings)
{
	// A string that only a map variable of the level holds.
	const AcsAssembler::Bytes bytes = AcsAssembler(AcsAssembler::Header::Enhanced).Script(1).Build();
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	FBehavior *module = FBehavior::StaticLoadModule(-1, &reader, int(bytes.size()));
	ASSERT_NE(module, nullptr);
	const int handle = GlobalACSStrings.AddString("held by the level");
	module->MapVarStorage[4] = handle;
	const int levelnum = level.levelnum;
	G_ChangeLevel("MAP02", 0, 0, -1);
	G_DoCompleted();
	EXPECT_NE(wadlevelinfos[0].Snapshot.Payload, nullptr);
	const ACSStringPool::PoolEntry &entry = GlobalACSStrings.Entry(uint32_t(handle) & 0xFFFFF);
	ASSERT_EQ(entry.Locks.Size(), 1u);
	EXPECT_EQ(entry.Locks[0], levelnum);
	FBehavior::StaticUnloadModules();
	GlobalACSStrings.Clear();

	// A map that forgets its state leaves none.
	wadlevelinfos[0].Snapshot.Clean();
	level.flags2 |= LEVEL2_FORGETSTATE;
	gameaction = EGameAction::Nothing;
	G_ChangeLevel("MAP02", 0, 0, -1);
	G_DoCompleted();
	EXPECT_EQ(wadlevelinfos[0].Snapshot.Payload, nullptr);
}

TEST_F(LevelExitTest, TheHubKeepsEachMapsResultsAndTheLastMapShowsTheirSums)
{
	Cluster(HubCluster).Name = "The Test Hub";
	wbstartstruct_t w;
	struct Visit
	{
		int levelnum;
		int maxkills;
		int kills;
	};
	// MAP01 twice: its entry is replaced, not added again.
	for (const Visit &v : {Visit{1, 5, 1}, Visit{2, 3, 2}, Visit{1, 6, 4}})
	{
		level.levelnum = v.levelnum;
		level.killed_monsters = v.kills;
		w.maxkills = v.maxkills;
		G_LeavingHub(FINISH_SameHub, &Cluster(HubCluster), &w);
	}
	ASSERT_EQ(HubInfos.Size(), 2u);
	EXPECT_EQ(HubInfos[0].maxkills, 6);
	// A local game counts the level's own kills for the first player.
	EXPECT_EQ(HubInfos[0].plyr[0].skills, 4);

	level.levelnum = 3;
	level.killed_monsters = 1;
	w.maxkills = 2;
	G_LeavingHub(FINISH_NoHub, &Cluster(HubCluster), &w);
	EXPECT_EQ(w.maxkills, 6 + 3 + 2);
	EXPECT_EQ(w.plyr[0].skills, 4 + 2 + 1);
	EXPECT_EQ(level.LevelName, "The Test Hub");
	EXPECT_EQ(HubInfos.Size(), 0u);

	// Another cluster empties the list when it is left, not inside.
	HubInfos.Resize(1);
	G_LeavingHub(FINISH_SameHub, &Cluster(OtherCluster), &w);
	EXPECT_EQ(HubInfos.Size(), 1u);
	G_LeavingHub(FINISH_NextHub, &Cluster(OtherCluster), &w);
	EXPECT_EQ(HubInfos.Size(), 0u);
}

std::string HubText(void (*fill)())
{
	fill();
	FSerializer arc;
	arc.OpenWriter(false);
	G_SerializeHub(arc);
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	std::string text(buffer.UnpackedSize, '\0');
	buffer.Decompress(text.data());
	delete[] buffer.Payload;
	return text;
}

void HubReadText(const std::string &text)
{
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
	G_SerializeHub(arc);
}

TEST_F(LevelExitTest, HubStatisticsGoThroughTheSerializer)
{
	EXPECT_EQ(HubText([] { HubInfos.Clear(); }), "{}");

	const std::string text = HubText([] {
		HubInfos.Resize(2);
		HubInfos[0] = FHubInfo();
		HubInfos[0].levelnum = 4;
		HubInfos[0].maxsecret = 2;
		HubInfos[0].plyr[3].frags[7] = 9;
		HubInfos[1] = FHubInfo();
		HubInfos[1].maxkills = 11;
		HubInfos[1].plyr[7].stime = 350;
	});
	HubInfos.Clear();
	HubReadText(text);
	ASSERT_EQ(HubInfos.Size(), 2u);
	EXPECT_EQ(HubInfos[0].levelnum, 4);
	EXPECT_EQ(HubInfos[0].maxsecret, 2);
	EXPECT_EQ(HubInfos[0].plyr[3].frags[7], 9);
	EXPECT_EQ(HubInfos[1].maxkills, 11);
	EXPECT_EQ(HubInfos[1].plyr[7].stime, 350);

	// Short and empty arrays leave the rest; no list empties it.
	HubInfos.Resize(1);
	HubInfos[0].plyr[1].skills = 8;
	HubInfos[0].plyr[0].frags[2] = 5;
	HubReadText(R"({"hubinfo":[{"levelnum":6,"players":[{"kills":3,"frags":[1]}]}]})");
	ASSERT_EQ(HubInfos.Size(), 1u);
	EXPECT_EQ(HubInfos[0].levelnum, 6);
	EXPECT_EQ(HubInfos[0].plyr[0].skills, 3);
	EXPECT_EQ(HubInfos[0].plyr[0].frags[0], 1);
	EXPECT_EQ(HubInfos[0].plyr[0].frags[2], 5);
	EXPECT_EQ(HubInfos[0].plyr[1].skills, 8);
	HubReadText(R"({"hubinfo":[{"players":[]}]})");
	EXPECT_EQ(HubInfos[0].plyr[1].skills, 8);
	HubReadText(R"({"other":1})");
	EXPECT_EQ(HubInfos.Size(), 0u);

	// More than eight players or frags are not read past the record.
	HubReadText(R"({"hubinfo":[{"players":[{},{},{},{},{},{},{},{},{"kills":1}]}]})");
	EXPECT_EQ(HubInfos.Size(), 1u);
}

TEST_F(LevelExitTest, HubStatisticsOfTheWrongTypeAreTheSerializersErrors)
{
	FSerializer arc;
	const std::string text = R"({"hubinfo":[{"levelnum":"six","players":[{"kills":[1]}]}]})";
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
	FPrintCapture capture;
	G_SerializeHub(arc);
	EXPECT_EQ(arc.ErrorCount, 2);
	ASSERT_EQ(HubInfos.Size(), 1u);
	EXPECT_EQ(HubInfos[0].levelnum, 0);
}

TEST_F(LevelExitTest, TheEndTextsOfAnExit)
{
	FExitText normal;
	normal.Defined = 0x01 | 0x02 | 0x08;
	normal.Text = "NormalText";
	normal.Music = "EXITMUS";
	normal.Order = 2;
	FExitText silent;
	silent.Defined = 0;
	cluster_info_t &hub = Cluster(HubCluster);
	hub.ExitText = "HubExit";
	hub.Music = "HUBMUS";
	hub.flags = CLUSTER_HUB | CLUSTER_LOOKUPEXITTEXT;
	cluster_info_t &other = Cluster(OtherCluster);
	other.EnterText = "OtherEnter";
	other.Backdrop = "OTHERPIC";
	other.flags = CLUSTER_FINALEPIC;
	const FName sequence("Inter_TestEnd");
	const FString end = FStringf("enDSeQ%04x", unsigned(sequence.GetIndex()));

	struct Case
	{
		const char *name;
		const char *destination;
		uint32_t flags3;
		bool normalText;
		bool silentForDestination;
		std::vector<std::string> finale;
	};
	const Case cases[] = {
	    {"the normal exit's own text", "MAP03", LEVEL3_EXITNORMALUSED, true, false,
	        {"F_StartFinale(EXITMUS, 2, -1, 0, , NormalText, 0, 0, 8, false, None)"}},
	    {"an entry without text shows nothing", "MAP03", 0, false, true, {}},
	    {"the entered cluster's text", "MAP03", 0, false, false,
	        {"F_StartFinale(, 0, 0, 0, OTHERPIC, OtherEnter, 0, 8, 0, false, None)"}},
	    {"nothing inside one cluster", "MAP02", 0, false, false, {}},
	    {"the end of the game: the left cluster's text", end.GetChars(), 0, false, false,
	        {"F_StartFinale(HUBMUS, 0, 0, 0, , HubExit, 0, 0, 16, true, Inter_TestEnd)"}},
	    // The whole number after the prefix is read; one that names no name
	    // is no sequence.
	    {"an end sequence past the name table", "enDSeQ7fffffff", 0, false, false,
	        {"F_StartFinale(HUBMUS, 0, 0, 0, , HubExit, 0, 0, 16, true, None)"}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		HeardLog().Clear();
		level_info_t &info = *level.info;
		info.ExitTexts.Clear();
		if (c.normalText)
			info.ExitTexts.Insert(FName("Normal"), normal);
		if (c.silentForDestination)
			info.ExitTexts.Insert(FName(c.destination), silent);
		level.flags3 = c.flags3;
		exitmapname = c.destination;
		G_WorldDone();
		// A text page takes over from the pending action: the page asks for
		// the next level when it ends, or goes on to the ending's sequence.
		const bool ending = strncmp(c.destination, "enDSeQ", 6) == 0;
		const bool text = !c.finale.empty();
		EXPECT_EQ(gameaction, text ? EGameAction::Nothing : EGameAction::WorldDone);
		EXPECT_EQ(Only({"F_StartFinale"}), c.finale);
		if (text)
		{
			ASSERT_NE(DIntermissionController::CurrentIntermission, nullptr);
			EXPECT_EQ(DIntermissionController::CurrentIntermission->mEndState, ending ? 0 : 1);
		}
		F_EndFinale();
		gameaction = EGameAction::Nothing;
	}
	level.info->ExitTexts.Clear();
}

// The end of the game starts its sequence whether a text comes first or
// not, and never loads the sequence's name as a map: the game ends on the
// title loop, where the test's end sequence goes.
TEST_F(LevelExitTest, TheEndOfTheGameStartsItsSequenceAndLoadsNoMap)
{
	FExitText normal;
	normal.Defined = 0x01;
	normal.Text = "TheEnd";
	const FName sequence("Inter_TestEnd");
	const FString end = FStringf("enDSeQ%04x", unsigned(sequence.GetIndex()));
	const std::string ending = "F_StartIntermission(Inter_TestEnd, 0)";

	struct Case
	{
		const char *name;
		bool exitText;
		uint32_t flags3;
		uint32_t flags;
		std::vector<std::string> calls;
		bool title; // the sequence has run to the title loop; else the text shows
	};
	const Case cases[] = {
	    // The text page comes first and links to the sequence.
	    {"the exit text first", true, LEVEL3_NOCLUSTERTEXT, 0,
	        {"F_StartFinale(, 0, -1, 0, , TheEnd, 0, 0, 0, true, Inter_TestEnd)"}, false},
	    // As UMAPINFO commits every map: no cluster text, and here no exit
	    // text either.
	    {"no cluster text", false, LEVEL3_NOCLUSTERTEXT, 0, {ending}, true},
	    // A cheat's level shows no text, not even its exit text.
	    {"the changemap cheat", true, 0, LEVEL_CHANGEMAPCHEAT, {ending}, true},
	};
	// A game loaded by an earlier case may have left its finale music.
	const FString savedFinaleMusic = gameinfo.finaleMusic;
	gameinfo.finaleMusic = "";
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		HeardLog().Clear();
		level_info_t &info = *level.info;
		info.ExitTexts.Clear();
		if (c.exitText)
			info.ExitTexts.Insert(FName("Normal"), normal);
		level.flags3 = c.flags3;
		level.flags = c.flags;
		exitmapname = end;
		advancedemo = false;
		FPrintCapture capture;
		G_WorldDone();
		EXPECT_EQ(Only({"F_StartFinale", "F_StartIntermission"}), c.calls);
		EXPECT_EQ(gameaction, EGameAction::Nothing);
		EXPECT_EQ(advancedemo, c.title) << "the title loop starts";
		if (!c.title)
		{
			ASSERT_NE(DIntermissionController::CurrentIntermission, nullptr);
			EXPECT_EQ(DIntermissionController::CurrentIntermission->mDescriptor->mLinkName, sequence);
			EXPECT_EQ(DIntermissionController::CurrentIntermission->mEndState, 0);
		}
		// Whatever the ticker would run next loads nothing.
		if (gameaction == EGameAction::WorldDone)
			G_DoWorldDone();
		EXPECT_EQ(level.MapName, "MAP01");
		EXPECT_EQ(capture.Text().find("Unable to open map"), std::string::npos) << capture.Text();
	}
	level.info->ExitTexts.Clear();
	level.flags = level.flags3 = 0;
	gameinfo.finaleMusic = savedFinaleMusic;
}

// Should a WorldDone action meet an end sequence all the same, it ends the
// game rather than look for a map of that name.
TEST_F(LevelExitTest, AWorldDoneActionNeverLoadsAnEndSequence)
{
	exitmapname = "enDSeQ05ff";
	wminfo.next = exitmapname;
	gameaction = EGameAction::WorldDone;
	advancedemo = false;
	FPrintCapture capture;
	G_DoWorldDone();
	EXPECT_EQ(level.MapName, "MAP01");
	EXPECT_EQ(capture.Text(), "");
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_TRUE(advancedemo);
}

TEST_F(LevelExitTest, NoNextMapReloadsTheCurrentOne)
{
	wminfo.next = "";
	exitmapname = "MAP03";
	FPrintCapture capture;
	G_DoWorldDone();
	EXPECT_NE(capture.Text().find("No next map specified.\n"), std::string::npos);
	EXPECT_EQ(level.MapName, "MAP01");
	EXPECT_EQ(gamestate, InLevel);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
}

TEST_F(LevelExitTest, ThePlayerTravelsWithTheSamePawnAndItsItems)
{
	APlayerPawn *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	pawn->tid = 42;
	pawn->AddToHash();
	// A bot's brain travels beside the players.
	DBot *brain = new DBot();
	G_ChangeLevel("MAP03", 0, 0, -1);
	G_DoCompleted();
	RunLevelEndScreen();
	ASSERT_EQ(gameaction, EGameAction::WorldDone);
	G_DoWorldDone();
	EXPECT_EQ(level.MapName, "MAP03");
	EXPECT_EQ(players[0].mo, pawn);
	EXPECT_FALSE(pawn->ObjFlags & ObjDestroyed);
	EXPECT_EQ(pawn->tid, 42);
	EXPECT_EQ(pawn->Sector, &level.sectors[1]);
	EXPECT_EQ(players[0].camera, pawn);
	// The pawn is back in the players' list and nothing is left travelling.
	EXPECT_EQ(CountActors(RUNTIME_CLASS(APlayerPawn)), 1);
	FThinkerIterator travelling(nullptr, STAT_TRAVELLING);
	EXPECT_EQ(travelling.Next(), nullptr);
	FThinkerIterator brains(RUNTIME_CLASS(DBot), STAT_BOT);
	DThinker *arrived = brains.Next();
	EXPECT_EQ(arrived, brain) << "the brain is back among the bots";
	if (arrived == brain)
		brain->Destroy();
}

TEST_F(LevelExitTest, WithoutAStartOrASetupPawnTravelIsARecoverableError)
{
	// A start for another player only.
	APlayerPawn *pawn = players[0].mo;
	G_StartTravel();
	MapDesc map = TwoRoomMap();
	map.things[0].type = 2;
	LoadFiles({map.Wad("MAP03")});
	level.MapName = "MAP03";
	FPrintCapture capture;
	EXPECT_EQ(ErrorOf([] { G_DoLoadLevel(0, false); }), "No player 1 start to travel to!\n");
	FThinkerIterator travelling(nullptr, STAT_TRAVELLING);
	EXPECT_EQ(travelling.Next(), nullptr);
	EXPECT_EQ(pawn->player, &players[0]);
}

} // namespace

namespace
{

// Leaves the current map for the destination through the whole exit path.
void LevelExitTravel(const char *destination)
{
	gameaction = EGameAction::Nothing;
	G_ChangeLevel(destination, 0, 0, -1);
	G_DoCompleted();
	ASSERT_EQ(gameaction, EGameAction::WorldDone);
	G_DoWorldDone();
	ASSERT_EQ(level.MapName, destination);
}

TEST_F(LevelExitTest, AHubMapComesBackAsItWasLeft)
{
	// The right room's ceiling raised, as an opened door leaves it, a
	// monster's body and its count.
	sector_t &room = level.sectors[1];
	const double raised = room.ceilingplane.D + 64;
	room.ceilingplane.D = raised;
	AActor *body = AActor::StaticSpawn(Shown("HubCorpse"), DVector3(64, 64, 0), NO_REPLACE);
	ASSERT_NE(body, nullptr);
	body->tid = 77;
	body->AddToHash();
	level.total_monsters = 1;
	level.killed_monsters = 1;
	level.totaltime = 500;
	APlayerPawn *pawn = players[0].mo;

	LevelExitTravel("MAP02");
	EXPECT_NE(wadlevelinfos[0].Snapshot.Payload, nullptr);
	EXPECT_EQ(level.killed_monsters, 0);
	level.totaltime = 800;
	HeardLog().Clear();

	LevelExitTravel("MAP01");
	EXPECT_TRUE(level.restoredFromSnapshot);
	EXPECT_EQ(level.sectors[1].ceilingplane.D, raised);
	EXPECT_EQ(level.total_monsters, 1);
	EXPECT_EQ(level.killed_monsters, 1);
	// The running time of the game goes on through the hub.
	EXPECT_EQ(level.totaltime, 800);
	AActor *found = SingleActorFromTID(77, nullptr);
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->pos.X, 64);
	// The travelling body is the player's, the snapshot's copy is gone.
	EXPECT_EQ(players[0].mo, pawn);
	EXPECT_EQ(CountActors(RUNTIME_CLASS(APlayerPawn)), 1);
	EXPECT_EQ(wadlevelinfos[0].Snapshot.Payload, nullptr);
	// The return scripts run once for the one player.
	const std::vector<std::string> started = Only({"FBehavior::StaticStartTypedScripts"});
	EXPECT_EQ(std::count_if(started.begin(), started.end(),
	              [](const std::string &call) { return call.rfind("FBehavior::StaticStartTypedScripts(15,", 0) == 0; }),
	    1);
}

} // namespace

namespace
{

// The statistics file gets a run when an exit ends the episode: at an end
// sequence, or at a map that ends the game, reached directly or through a
// redirect; never at an exit inside the episode or in a multiplayer game.
TEST_F(LevelExitTest, AnExitThatEndsTheEpisodeWritesARunToTheStatisticsFile)
{
	TempDir dir;
	const FString savedFile = *statfile;
	const int savedSave = savestatistics;
	const TArray<FEpisode> savedEpisodes = AllEpisodes;
	statfile = dir.File("stats.txt").c_str();
	savestatistics = 1;
	FEpisode episode;
	episode.Name = "Test Episode";
	episode.StartMap = "MAP01";
	AllEpisodes.Clear();
	AllEpisodes.Push(episode);
	wadlevelinfos[2].flags2 |= LEVEL2_ENDGAME;
	PClassActor *key = FixedClass("ExitRedirectCard", RUNTIME_CLASS(AInventory));
	wadlevelinfos[1].RedirectType = "ExitRedirectCard";
	wadlevelinfos[1].RedirectMap = "MAP03";

	struct Case
	{
		const char *name;
		const char *destination;
		bool redirect;
		bool multiplayer;
		bool written;
	};
	const Case cases[] = {
	    {"an exit inside the episode", "MAP02", false, false, false},
	    {"an end sequence", "enDSeQ0042", false, false, true},
	    {"a map that ends the game", "MAP03", false, false, true},
	    {"a redirect to a map that ends the game", "MAP02", true, false, true},
	    {"a multiplayer game", "MAP03", false, true, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		unlink(dir.File("stats.txt").c_str());
		EpisodeRecords.Clear();
		multiplayer = c.multiplayer;
		STAT_StartNewGame("MAP01");
		EXPECT_EQ(StatsEpisode != nullptr, !c.multiplayer);
		APlayerPawn *pawn = players[0].mo;
		ASSERT_NE(pawn, nullptr);
		if (c.redirect && pawn->FindInventory(key, false) == nullptr)
			pawn->AddInventory(static_cast<AInventory *>(AActor::StaticSpawn(key, pawn->pos, NO_REPLACE)));
		level.total_monsters = 4;
		level.killed_monsters = 1;
		level.total_secrets = 2;
		level.found_secrets = 1;
		level.maptime = 350;
		level.totaltime = 700;
		gameaction = EGameAction::Nothing;
		G_ChangeLevel(c.destination, 0, 0, -1);
		EXPECT_EQ(gameaction, EGameAction::Completed);
		// The level left is recorded in every case; no monster is alive, so
		// it counts as cleared.
		ASSERT_EQ(LevelRecords.Size(), 1u);
		EXPECT_EQ(LevelRecords[0].levelname, "MAP01");
		EXPECT_EQ(LevelRecords[0].killcount, 4);
		EXPECT_EQ(LevelRecords[0].leveltime, 343);

		const bool exists = access(dir.File("stats.txt").c_str(), F_OK) == 0;
		EXPECT_EQ(exists, c.written);
		if (!exists)
			continue;
		const std::string text = dir.Read("stats.txt");
		static const std::regex layout("\"[^\"\n]+\\.MAP01\" \"Test Episode\"\n"
		                               "\\{\n"
		                               "\t 1\\. [0-9]{2}\\.[0-9]{2}\\.[0-9]{4} \"   4/   4,   1/  2,  1\" 00:00:19 -?[0-9]+\n"
		                               "\t\\{\n"
		                               "\t\tMAP01    \"   4/   4,   1/  2    \" 00:00:09\n"
		                               "\t\\}\n"
		                               "\\}\n\n");
		EXPECT_TRUE(std::regex_match(text, layout)) << text;
		ASSERT_EQ(EpisodeRecords.Size(), 1u);
		ASSERT_EQ(EpisodeRecords[0].Runs.Size(), 1u);
		EXPECT_EQ(EpisodeRecords[0].Runs[0].Time, 686);
	}
	multiplayer = false;
	EpisodeRecords.Clear();
	LevelRecords.Clear();
	StatsEpisode = nullptr;
	AllEpisodes = savedEpisodes;
	savestatistics = savedSave;
	statfile = savedFile.GetChars();
}

// Three games of one episode, each ended in a program start of its own: the
// base game's file name holds a space and the episode's title quotes, and
// every run stays in the file.
TEST_F(LevelExitTest, EveryRunOfAnEpisodeStaysInTheStatisticsFile)
{
	// MAP01 moves to a file whose name holds a space; the lumps stay in
	// their places.
	const Bytes spaced = TwoRoomMap().Wad("MAP01");
	Dir.Write("base game/my game.wad", std::string(spaced.begin(), spaced.end()));
	TArray<FString> files;
	for (const std::string &name : {Dir.File("level0.wad"), Dir.File("base game/my game.wad"), Dir.File("level2.wad"),
	         Dir.File("level3.wad")})
		files.Push(FString(name.c_str()));
	Wads.InitMultipleFiles(files);

	const FString savedFile = *statfile;
	const int savedSave = savestatistics;
	const TArray<FEpisode> savedEpisodes = AllEpisodes;
	statfile = Dir.File("stats.txt").c_str();
	savestatistics = 1;
	FEpisode episode;
	episode.Name = "The \"Quoted\" Episode";
	episode.StartMap = "MAP01";
	AllEpisodes.Clear();
	AllEpisodes.Push(episode);

	const int totaltimes[] = {1000, 2000, 3000};
	for (int run = 0; run < 3; run++)
	{
		SCOPED_TRACE(run);
		// What a program start reads.
		EpisodeRecords.Clear();
		ReadStatistics();
		STAT_StartNewGame("MAP01");
		ASSERT_NE(StatsEpisode, nullptr);
		level.MapName = "MAP01";
		level.totaltime = totaltimes[run];
		level.maptime = 350;
		gamestate = InLevel;
		gameaction = EGameAction::Nothing;
		G_ChangeLevel("enDSeQ0042", 0, 0, -1);
		EXPECT_EQ(gameaction, EGameAction::Completed);
	}

	const std::string text = Dir.Read("stats.txt");
	EXPECT_EQ(text.find("\"MY GAME.MAP01\" \"The \\\"Quoted\\\" Episode\"\n{\n"), 0u) << text;
	EpisodeRecords.Clear();
	ReadStatistics();
	ASSERT_EQ(EpisodeRecords.Size(), 1u) << text;
	EXPECT_EQ(EpisodeRecords[0].Section, "MY GAME.MAP01");
	EXPECT_EQ(EpisodeRecords[0].EpisodeTitle, "The \"Quoted\" Episode");
	ASSERT_EQ(EpisodeRecords[0].Runs.Size(), 3u) << text;
	std::vector<int> read;
	for (const FStatRun &run : EpisodeRecords[0].Runs)
		read.push_back(run.Time);
	std::sort(read.begin(), read.end());
	// Each game's time, 98 in 100 of its tics.
	EXPECT_EQ(read, (std::vector<int>{980, 1960, 2940}));
	// Nothing was ever read incompletely, so nothing was set aside.
	EXPECT_NE(access(Dir.File("stats.txt.bak").c_str(), F_OK), 0);

	EpisodeRecords.Clear();
	LevelRecords.Clear();
	StatsEpisode = nullptr;
	AllEpisodes = savedEpisodes;
	savestatistics = savedSave;
	statfile = savedFile.GetChars();
}

} // namespace
