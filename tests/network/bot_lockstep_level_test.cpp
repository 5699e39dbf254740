// A bot joins a two-machine game on a level of the project's test game: a
// mod replaces the first map with a generated one of four rooms that has
// starts for eight players, walkers that chase the players and spit
// missiles the bots are warned of, and pickups; its TEAMINFO gives two
// teams. Both machines start the level, the arbitrator's console adds a
// bot from the definitions of its own "bots.cfg", and both must put it in
// the same slot on the same tic and stay in step for 100 tics after.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/teaminfo.h"
#include "gameflow/testgame_session_testing.h"
#include "maploader/mapthing.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/archive_builder.h"
#include "support/env_scope.h"
#include "support/map_generator.h"
#include "support/net_lockstep.h"
#include "support/temp_dir.h"
#include "swrenderer/scene/r_spriteinit.h"

namespace
{

constexpr const char *LockstepLevelClasses = "version \"2.4\"\n"
                                             "class LockstepWalker : Actor\n"
                                             "{\n"
                                             "\tdefault\n"
                                             "\t{\n"
                                             "\t\t+ISMONSTER\n"
                                             "\t\t+SOLID\n"
                                             "\t\t+SHOOTABLE\n"
                                             "\t\tRadius 16;\n"
                                             "\t\tHeight 56;\n"
                                             "\t\tHealth 40;\n"
                                             "\t\tSpeed 6;\n"
                                             "\t}\n"
                                             "\tstates\n"
                                             "\t{\n"
                                             "\tSpawn:\n"
                                             "\t\tLUNG A 10 A_Look;\n"
                                             "\t\tloop;\n"
                                             "\tSee:\n"
                                             "\t\tLUNG A 3 A_Chase;\n"
                                             "\t\tloop;\n"
                                             "\tMissile:\n"
                                             "\t\tLUNG A 8 A_SpawnProjectile(\"LockstepSpit\", 32);\n"
                                             "\t\tgoto See;\n"
                                             "\tDeath:\n"
                                             "\t\tLUNG A -1;\n"
                                             "\t\tstop;\n"
                                             "\t}\n"
                                             "}\n"
                                             "class LockstepSpit : Actor\n"
                                             "{\n"
                                             "\tdefault\n"
                                             "\t{\n"
                                             "\t\t+MISSILE\n"
                                             "\t\t+NOGRAVITY\n"
                                             "\t\t+DROPOFF\n"
                                             "\t\tRadius 6;\n"
                                             "\t\tHeight 8;\n"
                                             "\t\tSpeed 12;\n"
                                             "\t\tDamage 1;\n"
                                             "\t}\n"
                                             // The bots are warned of it; no
                                             // default sets that flag.
                                             "\toverride void BeginPlay()\n"
                                             "\t{\n"
                                             "\t\tSuper.BeginPlay();\n"
                                             "\t\tbWARNBOT = true;\n"
                                             "\t}\n"
                                             "\tstates\n"
                                             "\t{\n"
                                             "\tSpawn:\n"
                                             "\t\tBOLT A 4;\n"
                                             "\t\tloop;\n"
                                             "\tDeath:\n"
                                             "\t\tBOLT A 4;\n"
                                             "\t\tstop;\n"
                                             "\t}\n"
                                             "}\n"
                                             "class LockstepTonic : Inventory\n"
                                             "{\n"
                                             "\tdefault\n"
                                             "\t{\n"
                                             "\t\t+SPECIAL\n"
                                             "\t}\n"
                                             "\tstates\n"
                                             "\t{\n"
                                             "\tSpawn:\n"
                                             "\t\tMEND A -1;\n"
                                             "\t\tstop;\n"
                                             "\t}\n"
                                             "}\n";

// Editor numbers of the mod's things.
constexpr int16_t LockstepWalkerNum = 9401;
constexpr int16_t LockstepTonicNum = 9402;
constexpr int16_t LockstepSpitNum = 9403;
// Every skill, every class, single, cooperative and deathmatch.
constexpr int16_t LockstepEveryGame = 0x7E7;

class BotLevelLockstepTest : public TestGameSessionTest
{
protected:
	std::vector<std::string> ExtraFiles() override
	{
		MapGeneratorOptions options;
		options.roomsAcross = options.roomsDown = 2;
		options.polyobject = false;
		MapDesc map = GenerateMap(options);
		map.things.clear();
		const auto place = [&map](int x, int y, int16_t type) {
			MapThing thing;
			thing.x = int16_t(x);
			thing.y = int16_t(y);
			thing.type = type;
			thing.flags = LockstepEveryGame;
			map.things.push_back(thing);
		};
		// Two starts in the corners of each room, clear of what the
		// generator puts round a room's middle: players 1 to 4 by their
		// own numbers, 5 to 8 by those the mod gives them.
		const int16_t starts[8] = {1, 2, 3, 4, 4001, 4002, 4003, 4004};
		for (int i = 0; i < 8; i++)
		{
			const int room = i / 2;
			const int x = (room % 2) * 256 + (i % 2 == 0 ? 40 : 216);
			const int y = (room / 2) * 256 + (i % 2 == 0 ? 40 : 216);
			place(x, y, starts[i]);
		}
		// Walkers in the other rooms' free corners, pickups and a spit left
		// lying in the first rooms.
		place(216, 296, LockstepWalkerNum);
		place(296, 216, LockstepWalkerNum);
		place(472, 472, LockstepWalkerNum);
		place(40, 216, LockstepTonicNum);
		place(216, 40, LockstepTonicNum);
		place(296, 40, LockstepSpitNum);

		WadBuilder mod;
		mod.Lump("YSCRIPT", TextBytes(LockstepLevelClasses));
		mod.Lump("MAPINFO", TextBytes("yelkednums\n{\n"
		                              "\t4001 = \"$Player5Start\"\n"
		                              "\t4002 = \"$Player6Start\"\n"
		                              "\t4003 = \"$Player7Start\"\n"
		                              "\t4004 = \"$Player8Start\"\n"
		                              "\t9401 = \"LockstepWalker\"\n"
		                              "\t9402 = \"LockstepTonic\"\n"
		                              "\t9403 = \"LockstepSpit\"\n"
		                              "}\n"));
		mod.Lump("TEAMINFO", TextBytes("ClearTeams\n"
		                               "Team \"Amber\"\n{\n\tPlayerColor \"ff 80 00\"\n}\n"
		                               "Team \"Slate\"\n{\n\tPlayerColor \"40 50 60\"\n}\n"));
		map.AddTo(mod, "MAP01");
		return {WriteArchive(Dir, "lockstep.wad", mod.Build())};
	}

	void SetUp() override
	{
		TestGameSessionTest::SetUp();
		SavedTeams = Teams;
		TeamLibrary.ParseTeamInfo();
		// The arbitrator's definitions, read when the level starts.
		setenv("HOME", Home.Path().c_str(), 1);
		Home.Write(".config/thyrrel/bots.cfg", "{\n name Ash\n aiming 40\n}\n{ name Wren }\n");
	}

	void TearDown() override
	{
		Teams = SavedTeams;
		TestGameSessionTest::TearDown();
	}

	TempDir Dir;
	TempDir Home;
	FEnvScope HomeScope{{"HOME"}};
	TArray<FTeam> SavedTeams;
};

// Counts the actors of a class in the level that have all the flags3 bits.
int CountOf(const char *classname, uint32_t flags3 = 0)
{
	PClass *cls = PClass::FindClass(FName(classname));
	if (cls == nullptr)
		return -1;
	int count = 0;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
	{
		if (thinker->GetClass() == cls && (static_cast<AActor *>(thinker)->flags3 & flags3) == flags3)
			count++;
	}
	return count;
}

TEST_F(BotLevelLockstepTest, AnAddedBotJoinsBothMachinesInTheSameSlotOnTheSameTic)
{
	ASSERT_EQ(Error, "") << Printed;
	ASSERT_EQ(Teams.Size(), 2u);

	LockstepPlan plan;
	plan.Formed = [](bool) {
		// The things show the test game's sprites, which start-up finds.
		R_InitSprites();
		G_InitNew("MAP01", false);
		// The level must be what the mod made, or the check below proves
		// nothing.
		if (gamestate != InLevel || CountOf("LockstepWalker") != 3 || CountOf("LockstepTonic") != 2 ||
		    CountOf("LockstepSpit", MF3_WARNBOT) != 1 || playerstarts[7].type == 0 || players[0].mo == nullptr ||
		    players[1].mo == nullptr)
			throw std::runtime_error("the mod's level did not start");
	};
	plan.AskForBot = [] { C_DoCommand("addbot ash"); };
	// The walkers that woke and chose a target, and where every actor
	// stands, which the two machines must agree on.
	plan.Observe = [](int (&observed)[2]) {
		observed[0] = 0;
		uint32_t places = 0;
		FThinkerIterator it(RUNTIME_CLASS(AActor));
		while (DThinker *thinker = it.Next())
		{
			auto *actor = static_cast<AActor *>(thinker);
			if (actor->GetClass() == PClass::FindClass("LockstepWalker") && actor->target != nullptr)
				observed[0]++;
			places = places * 31 + uint32_t(int(actor->pos.X * 16)) + uint32_t(int(actor->pos.Y * 16)) * 7;
		}
		observed[1] = int(places & 0x7fffffff);
	};
	plan.Tics = 170;
	LockstepReport host, guest;
	ASSERT_NO_FATAL_FAILURE(LockstepRunPair(plan, host, guest));
	ASSERT_GE(host.gametic, 150);
	ASSERT_GE(guest.gametic, 150);
	// Slots 0 and 1 are the two machines' players; the bot takes the
	// lowest free slot, and its pawn stands at that slot's start.
	EXPECT_EQ(host.botSlot, 2);
	EXPECT_EQ(guest.botSlot, 2);
	EXPECT_EQ(host.botHasPawn, 1);
	EXPECT_EQ(guest.botHasPawn, 1);
	EXPECT_GT(host.botTic, 20);
	EXPECT_EQ(guest.botTic, host.botTic);
	EXPECT_LE(host.botTic, host.gametic - 100) << "fewer than 100 tics ran after the join";
	EXPECT_EQ(host.botInconsistent, 0);
	EXPECT_EQ(guest.botInconsistent, 0);
	EXPECT_EQ(host.inconsistent[1], 0);
	EXPECT_EQ(guest.inconsistent[0], 0);
	// The level was alive, and alike on both machines.
	EXPECT_GT(host.observed[0], 0) << "no walker woke";
	EXPECT_EQ(guest.observed[0], host.observed[0]);
	EXPECT_EQ(guest.observed[1], host.observed[1]);
}

} // namespace
