// Demos and network games replay only if every machine makes the same
// monster decisions from the same input. On a generated level of 24 x 24
// cells with pillars, ledges and low doorways, 40 monsters written in
// YScript (biters, spitters, floaters and raisers; some friendly, some
// hating a thing ID, some walking a patrol route) wake, chase, attack and
// raise the dead for 700 tics against two player pawns that walk a fixed
// course. Positions, angles, walking directions and counts, targets,
// health, states and the random generators' sums are hashed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/monster_ai_testing.h"
#include "core/m_random.h"
#include "objects/dthinker.h"
#include "playsim/checkposition_testing.h"
#include "playsim/world_hash.h"
#include "support/native_records.h"
#include "support/player_names.h"
#include "support/scripted_classes.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"

namespace
{

// The value the first run of the scenario produced. A change here breaks
// the replay of every recorded demo: change it only with a deliberate
// change of the monsters' behaviour, and say why. A re-recorded hash is
// accepted only together with the table tests that pin the changed
// behaviour itself (a case for each rule that moved the hash, failing
// before the change): the hash tells that the monsters decided otherwise,
// never what changed or that the change is right, so a new value with no
// such tests beside it is refused. Recorded with the range
// checks' real odds by distance, melee reach and friend test.
constexpr uint64_t kMonsterAIScenarioHash = 7053547996759088899ull;

constexpr int kColumns = 24;
constexpr int kMonsters = 40;
constexpr int kTics = 700;
constexpr int kHatedTID = 900;
constexpr int kFirstPatrolTID = 500;

constexpr const char *HordeScript = "version \"2.4\"\n"
                                    "class Biter : Actor\n"
                                    "{\n"
                                    "\tdefault\n"
                                    "\t{\n"
                                    "\t\t+ISMONSTER\n"
                                    "\t\t+SOLID\n"
                                    "\t\t+SHOOTABLE\n"
                                    "\t\tRadius 20;\n"
                                    "\t\tHeight 56;\n"
                                    "\t\tHealth 60;\n"
                                    "\t\tSpeed 8;\n"
                                    "\t\tMeleeRange 44;\n"
                                    "\t}\n"
                                    "\tstates\n"
                                    "\t{\n"
                                    "\tSpawn:\n"
                                    "\t\tBITE A 10 A_Look;\n"
                                    "\t\tloop;\n"
                                    "\tSee:\n"
                                    "\t\tBITE A 3 A_Chase;\n"
                                    "\t\tloop;\n"
                                    "\tMelee:\n"
                                    "\t\tBITE B 8 A_CustomMeleeAttack(6);\n"
                                    "\t\tgoto See;\n"
                                    "\tDeath:\n"
                                    "\t\tBITE C -1;\n"
                                    "\tRaise:\n"
                                    "\t\tBITE C 6;\n"
                                    "\t\tgoto See;\n"
                                    "\t}\n"
                                    "}\n"
                                    "class Spitter : Actor\n"
                                    "{\n"
                                    "\tdefault\n"
                                    "\t{\n"
                                    "\t\t+ISMONSTER\n"
                                    "\t\t+SOLID\n"
                                    "\t\t+SHOOTABLE\n"
                                    "\t\tRadius 20;\n"
                                    "\t\tHeight 56;\n"
                                    "\t\tHealth 40;\n"
                                    "\t\tSpeed 6;\n"
                                    "\t}\n"
                                    "\tstates\n"
                                    "\t{\n"
                                    "\tSpawn:\n"
                                    "\t\tSPIT A 10 A_Look;\n"
                                    "\t\tloop;\n"
                                    "\tSee:\n"
                                    "\t\tSPIT A 3 A_Chase;\n"
                                    "\t\tloop;\n"
                                    "\tMissile:\n"
                                    "\t\tSPIT B 8 A_SpawnProjectile(\"Spit\", 32);\n"
                                    "\t\tgoto See;\n"
                                    "\tDeath:\n"
                                    "\t\tSPIT C -1;\n"
                                    "\tRaise:\n"
                                    "\t\tSPIT C 6;\n"
                                    "\t\tgoto See;\n"
                                    "\t}\n"
                                    "}\n"
                                    "class Floater : Spitter\n"
                                    "{\n"
                                    "\tdefault\n"
                                    "\t{\n"
                                    "\t\t+FLOAT\n"
                                    "\t\t+NOGRAVITY\n"
                                    "\t}\n"
                                    "}\n"
                                    // Its own attack, whose goto comes back to
                                    // its own see state.
                                    "class Reviver : Biter\n"
                                    "{\n"
                                    "\tstates\n"
                                    "\t{\n"
                                    "\tSee:\n"
                                    "\t\tREVI A 3 A_VileChase;\n"
                                    "\t\tloop;\n"
                                    "\tMelee:\n"
                                    "\t\tREVI C 8 A_CustomMeleeAttack(6);\n"
                                    "\t\tgoto See;\n"
                                    "\tHeal:\n"
                                    "\t\tREVI B 10;\n"
                                    "\t\tgoto See;\n"
                                    "\t}\n"
                                    "}\n"
                                    "class Spit : Actor\n"
                                    "{\n"
                                    "\tdefault\n"
                                    "\t{\n"
                                    "\t\t+MISSILE\n"
                                    "\t\t+NOGRAVITY\n"
                                    "\t\t+DROPOFF\n"
                                    "\t\tRadius 6;\n"
                                    "\t\tHeight 8;\n"
                                    "\t\tSpeed 12;\n"
                                    "\t\tDamage 2;\n"
                                    "\t}\n"
                                    "\tstates\n"
                                    "\t{\n"
                                    "\tSpawn:\n"
                                    "\t\tSPTB A 4;\n"
                                    "\t\tloop;\n"
                                    "\tDeath:\n"
                                    "\t\tSPTB B 4;\n"
                                    "\t\tstop;\n"
                                    "\t}\n"
                                    "}\n"
                                    "class PatrolPoint : Actor\n"
                                    "{\n"
                                    "\tstates\n"
                                    "\t{\n"
                                    "\tSpawn:\n"
                                    "\t\tTNT1 A -1;\n"
                                    "\t\tstop;\n"
                                    "\t}\n"
                                    "}\n";

class MonsterAIDeterminismTest : public MonsterAITest
{
protected:
	void SetUp() override
	{
		MonsterAITest::SetUp();
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "horde.wad", HordeScript, Error, Printed);
	}
	void TearDown() override
	{
		DestroyActors();
		MonsterAITest::TearDown();
	}

	static std::vector<AActor *> Actors()
	{
		std::vector<AActor *> actors;
		FThinkerIterator it(RUNTIME_CLASS(AActor));
		while (DThinker *thinker = it.Next())
			actors.push_back(static_cast<AActor *>(thinker));
		return actors;
	}

	// Every actor of the run goes, those the fixture made with them.
	void DestroyActors()
	{
		for (AActor *actor : Actors())
		{
			actor->RemoveFromHash();
			actor->Destroy();
		}
		Made.clear();
		for (int i = 0; i < MAXPLAYERS; i++)
			players[i].mo = nullptr;
	}

	// What stands in a cell: 0 open, 1 a pillar, 2 a ledge, 3 a low doorway.
	static int CellKind(int column, int row)
	{
		if (column == 0 || row == 0 || column == kColumns - 1 || row == kColumns - 1)
			return 0;
		const int pick = (column * 7 + row * 11) % 13;
		return pick < 3 ? pick + 1 : 0;
	}

	static GridLevelDesc Level()
	{
		GridLevelDesc desc;
		desc.columns = desc.rows = kColumns;
		desc.cellsize = 64;
		desc.originx = -780;
		desc.originy = -760;
		for (int row = 0; row < kColumns; row++)
		{
			for (int column = 0; column < kColumns; column++)
			{
				switch (CellKind(column, row))
				{
				case 1: desc.heights.push_back({0, 0}); break;
				case 2: desc.heights.push_back({40, 128}); break;
				case 3: desc.heights.push_back({0, 60}); break;
				default: desc.heights.push_back({0, 128}); break;
				}
			}
		}
		return desc;
	}

	// The open cells in a fixed scattered order.
	static std::vector<std::pair<int, int>> OpenCells()
	{
		std::vector<std::pair<int, int>> cells;
		for (int i = 0; i < kColumns * kColumns; i++)
		{
			const int index = (i * 37 + 5) % (kColumns * kColumns);
			const int column = index % kColumns, row = index / kColumns;
			if (CellKind(column, row) == 0)
				cells.push_back({column, row});
		}
		return cells;
	}

	AActor *MakeOf(const char *classname, int column, int row)
	{
		auto *cls = static_cast<PClassActor *>(PClass::FindClass(FName(classname)));
		EXPECT_NE(cls, nullptr) << classname;
		AActor *actor = AActor::StaticSpawn(cls, DVector3(X(column), Y(row), ZPOS_FLOOR), NO_REPLACE);
		return actor;
	}

	void Populate()
	{
		const std::vector<std::pair<int, int>> cells = OpenCells();
		size_t next = 0;
		auto cell = [&] { return cells[next++ % cells.size()]; };
		static const char *const kinds[] = {"Biter", "Spitter", "Floater", "Reviver"};

		// A patrol route of three points, each waiting a second.
		for (int p = 0; p < 3; p++)
		{
			auto [column, row] = cell();
			AActor *point = MakeOf("PatrolPoint", column, row);
			point->tid = kFirstPatrolTID + p;
			point->args[0] = kFirstPatrolTID + (p + 1) % 3;
			point->args[1] = 1;
			point->AddToHash();
		}
		for (int i = 0; i < kMonsters; i++)
		{
			auto [column, row] = cell();
			AActor *monster = MakeOf(kinds[i % 4], column, row);
			monster->angle = DAngle(double((i * 47) % 360));
			switch (i % 10)
			{
			case 1: // hated by the haters
				monster->tid = kHatedTID;
				monster->AddToHash();
				break;
			case 3:
				monster->flags |= MF_FRIENDLY;
				break;
			case 5: // walks the route until it sees someone
				monster->special = 229;
				monster->args[0] = 0;
				monster->args[1] = kFirstPatrolTID + i % 3;
				monster->args[2] = 1;
				break;
			case 7:
				monster->TIDtoHate = kHatedTID;
				monster->flags3 |= MF3_HUNTPLAYERS;
				break;
			default:
				break;
			}
		}
		for (int p = 0; p < 2; p++)
		{
			auto [column, row] = cell();
			Pawns[p] = Player(X(column), Y(row), p);
			Pawns[p]->health = players[p].health = 400;
		}
	}

	// The pawns walk a fixed course: a slow circle each, one clockwise.
	void DrivePawns(int tic)
	{
		for (int p = 0; p < 2; p++)
		{
			AActor *pawn = Pawns[p];
			if (pawn == nullptr || (pawn->ObjFlags & ObjDestroyed) || pawn->health <= 0)
				continue;
			const DAngle heading((p == 0 ? 1 : -1) * tic * 2.0 + p * 180.0);
			pawn->angle = heading;
			pawn->Vel.X = 4 * heading.Cos();
			pawn->Vel.Y = 4 * heading.Sin();
		}
	}

	static uint64_t HashWorld()
	{
		const std::vector<AActor *> actors = Actors();
		auto indexOf = [&](AActor *other) {
			for (size_t i = 0; i < actors.size(); i++)
			{
				if (actors[i] == other)
					return int(i);
			}
			return -1;
		};
		FWorldHash hash;
		for (AActor *actor : actors)
		{
			hash.Add(actor->pos);
			hash.Add(actor->angle.Degrees);
			hash.Add(int(actor->movedir));
			hash.Add(int(actor->movecount));
			hash.Add(indexOf(actor->target));
			hash.Add(actor->health);
			hash.AddState(actor->curstate);
		}
		hash.Add(FRandom::StaticSumSeeds());
		return hash.Value;
	}

	// What happened during a run, to show that the scenario exercises the
	// decisions.
	struct FStats
	{
		int awake = 0;
		int moved = 0;
		int dead = 0;
		int missiles = 0;
		int pawnhurt = 0;
	};

	uint64_t Run(FStats *stats = nullptr)
	{
		DestroyActors();
		Grid.reset();
		rngseed = 0x5eed;
		FRandom::StaticClearRandom();
		level.maptime = level.time = 0;
		multiplayer = true;
		LoadLevel(Level());
		Grid->MarkTwoSided();
		Populate();
		std::vector<std::pair<AActor *, DVector3>> starts;
		for (AActor *actor : Actors())
		{
			if (actor->flags3 & MF3_ISMONSTER)
				starts.push_back({actor, actor->pos});
		}
		PClass *spit = PClass::FindClass("Spit");
		for (int tic = 0; tic < kTics; tic++)
		{
			DrivePawns(tic);
			DThinker::RunThinkers();
			level.time++;
			level.maptime++;
			HeardLog().Clear();
			if (stats != nullptr)
			{
				FThinkerIterator it(spit);
				while (it.Next() != nullptr)
					stats->missiles++;
			}
		}
		if (stats != nullptr)
		{
			for (auto &[actor, start] : starts)
			{
				if (actor->ObjFlags & ObjDestroyed)
					continue;
				stats->awake += actor->curstate != actor->SpawnState;
				stats->moved += actor->pos != start;
				stats->dead += actor->health <= 0;
			}
			for (AActor *pawn : Pawns)
				stats->pawnhurt += pawn->health < 400;
		}
		const uint64_t hash = HashWorld();
		DestroyActors();
		return hash;
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	// A pawn that dies is named in its obituary.
	FPlayerNames Names{{"Ann", 1}, {"Bo", 0}};
	TempDir Dir;
	std::string Error;
	std::string Printed;
	AActor *Pawns[2] = {};
};

TEST_F(MonsterAIDeterminismTest, TwoRunsFromTheSameSeedsEndAlike)
{
	ASSERT_EQ(Error, "") << Printed;
	FStats stats;
	const uint64_t first = Run(&stats);
	const uint64_t second = Run();
	EXPECT_EQ(first, second);
	EXPECT_GT(stats.awake, 20);
	EXPECT_GT(stats.moved, 20);
	EXPECT_GT(stats.missiles, 10);
	EXPECT_GT(stats.dead + stats.pawnhurt, 0);
}

TEST_F(MonsterAIDeterminismTest, TheRunMatchesTheRecordedHash)
{
	ASSERT_EQ(Error, "") << Printed;
	EXPECT_EQ(Run(), kMonsterAIScenarioHash);
}

} // namespace
