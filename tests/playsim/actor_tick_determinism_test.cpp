// Demos and network games replay only if every machine computes the same
// world from the same input. 200 actors (monsters walking towards their
// targets, missiles with trails that hurt, push and kill the monsters they
// hit, bouncing grenades, sliding corpses) run for 350 tics over a level of
// ledges; their positions, velocities, angles, states and health and the
// random generators' sums are hashed.

#include <cstring>
#include <set>
#include <vector>

#include "actors/states.h"
#include "core/m_random.h"
#include "objects/dthinker.h"
#include "playsim/tick_testing.h"
#include "playsim/world_hash.h"
#include "support/full_damage.h"
#include "support/sound_harness.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"

namespace
{

constexpr int ActorCount = 200;
constexpr int Tics = 350;

class TickDeterminismTest : public TickTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// The missiles' hits run the whole damage pipeline, on one plain
		// skill: every factor it gives, the kickback's among them, is 1.
		UseLevelDamage();
		AllSkills.Clear();
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
	}
	void TearDown() override
	{
		DestroyActors();
		TickTest::TearDown();
	}

	static std::vector<AActor *> Actors()
	{
		std::vector<AActor *> actors;
		FThinkerIterator it(RUNTIME_CLASS(AActor));
		while (DThinker *thinker = it.Next())
			actors.push_back(static_cast<AActor *>(thinker));
		return actors;
	}

	static void DestroyActors()
	{
		for (AActor *actor : Actors())
			actor->Destroy();
		players[0].mo = nullptr;
	}

	static GridLevelDesc Ledges()
	{
		GridLevelDesc desc;
		desc.columns = 8;
		desc.rows = 8;
		desc.cellsize = 128;
		desc.originx = -520;
		desc.originy = -470;
		for (int row = 0; row < desc.rows; row++)
			for (int column = 0; column < desc.columns; column++)
				desc.heights.push_back({int16_t(((column * 3 + row * 5) % 4) * 16), 256});
		return desc;
	}

	void SetUpClasses()
	{
		Walker = NamedClass("DeterminismWalker",
		    {{.Label = "Spawn", .Frames = "THNG A 4"}, {.Frames = "THNG A 6", .Loop = true},
		        {.Label = "Pain", .Frames = "THNG A 3", .Goto = "Spawn"}, {.Label = "Death", .Frames = "THNG A -1"}});
		TakeFullDamage(Walker);
		Flyer = NamedClass("DeterminismMissile",
		    {{.Label = "Spawn", .Frames = "THNG A 3", .Loop = true}, {.Label = "Death", .Frames = "THNG A -1"}});
		Body = NamedClass("DeterminismCorpse", {{.Label = "Spawn", .Frames = "THNG A -1"}});
		RocketSmokeClass();
	}

	// The scenario's actors, laid out by their number alone.
	void Populate(std::vector<AActor *> &walkers)
	{
		const double width = Grid->Desc.columns * double(Grid->Desc.cellsize);
		for (int i = 0; i < ActorCount; i++)
		{
			const double x = Grid->Desc.originx + 40 + (i * 97) % int(width - 80);
			const double y = Grid->Desc.originy + 40 + (i * 61) % int(width - 80);
			const DAngle angle(double((i * 47) % 360));
			AActor *actor;
			switch (i % 10)
			{
			default: // 0 to 4: walkers
				actor = AActor::StaticSpawn(Walker, DVector3(x, y, ZPOS_FLOOR), NO_REPLACE);
				actor->flags |= MF_SOLID | MF_SHOOTABLE;
				actor->flags3 |= MF3_ISMONSTER;
				actor->radius = 20;
				actor->Height = 56;
				actor->Speed = 8;
				// Most hits hurt, many kill; half of them make it flinch.
				actor->health = 20;
				actor->PainChance = 128;
				actor->Mass = 100;
				walkers.push_back(actor);
				break;
			case 5:
			case 6: // missiles, some with trails, some climbing or diving
				actor = AActor::StaticSpawn(Flyer, DVector3(x, y, 40.), NO_REPLACE);
				actor->flags |= MF_MISSILE | MF_NOGRAVITY | MF_DROPOFF;
				actor->radius = 6;
				actor->Height = 8;
				actor->Damage = 5;
				actor->projectileKickback = 100;
				actor->angle = angle;
				actor->Speed = 10 + i % 7;
				actor->VelFromAngle(actor->Speed);
				actor->Vel.Z = double((i % 5) - 2);
				// Exploding missiles lose their trails: every one of the
				// first kind trails smoke.
				if (i % 10 == 5)
					actor->effects |= FX_ROCKETTRAIL;
				break;
			case 7:
			case 8: // bouncing grenades
				actor = AActor::StaticSpawn(Flyer, DVector3(x, y, 64.), NO_REPLACE);
				actor->bounceflags = BOUNCE_MBFBOUNCER | BOUNCE_BOUNCEONFLOORS;
				actor->bouncefactor = 0.7;
				actor->flags |= MF_DROPOFF;
				actor->radius = 8;
				actor->Height = 8;
				actor->angle = angle;
				actor->VelFromAngle(6 + i % 5);
				actor->Vel.Z = 5;
				break;
			case 9: // sliding corpses
				actor = AActor::StaticSpawn(Body, DVector3(x, y, ZPOS_FLOOR), NO_REPLACE);
				actor->flags |= MF_CORPSE | MF_DROPOFF;
				actor->health = -5;
				actor->radius = 16;
				actor->Height = 16;
				actor->angle = angle;
				actor->VelFromAngle(3 + i % 4);
				break;
			}
		}
		for (size_t i = 0; i < walkers.size(); i++)
			walkers[i]->target = walkers[(i * 37 + 11) % walkers.size()];
	}

	// Living walkers on the floor turn towards their targets and walk on.
	static void Steer(const std::vector<AActor *> &walkers)
	{
		for (AActor *walker : walkers)
		{
			if (walker->health <= 0 || walker->pos.Z > walker->floorz || walker->target == nullptr)
				continue;
			walker->angle = walker->AngleTo(walker->target);
			walker->VelFromAngle(walker->Speed);
		}
	}

	static uint64_t HashWorld()
	{
		FWorldHash hash;
		for (AActor *actor : Actors())
		{
			hash.Add(actor->pos);
			hash.Add(actor->Vel);
			hash.Add(actor->angle.Degrees);
			hash.Add(actor->tics);
			hash.Add(actor->health);
			hash.Add(actor->flags);
			hash.Add(actor->flags2);
			hash.Add(actor->flags3);
			hash.Add(actor->flags6);
			hash.AddState(actor->curstate);
		}
		hash.Add(FRandom::StaticSumSeeds());
		return hash.Value;
	}

	// What happened during a run, to show that the scenario exercises the
	// movement.
	struct FStats
	{
		int explosions = 0;
		int bounces = 0;
		int trails = 0;
		int walkersmoved = 0;
		int crashes = 0;
		int hits = 0;
		int pains = 0;
		int deaths = 0;
	};

	uint64_t Run(FStats *stats = nullptr)
	{
		DestroyActors();
		Grid.reset();
		rngseed = 0x5eed;
		FRandom::StaticClearRandom();
		LoadLevel(Ledges());
		SetUpClasses();
		std::vector<AActor *> walkers;
		Populate(walkers);
		std::vector<DVector3> starts;
		for (AActor *walker : walkers)
			starts.push_back(walker->pos);
		for (int tic = 0; tic < Tics; tic++)
		{
			Steer(walkers);
			// The grenades falling now; one rising after the tic bounced.
			std::set<AActor *> falling;
			for (AActor *actor : Actors())
			{
				if ((actor->bounceflags & BOUNCE_MBFBOUNCER) && actor->Vel.Z < 0)
					falling.insert(actor);
			}
			DThinker::RunThinkers();
			level.time++;
			level.maptime++;
			if (stats != nullptr)
			{
				for (AActor *actor : Actors())
				{
					if (falling.count(actor) != 0 && actor->Vel.Z > 0)
						stats->bounces++;
				}
				FThinkerIterator it(PClass::FindClass("RocketSmokeTrail"));
				while (it.Next() != nullptr)
					stats->trails++;
				for (const FString &call : HeardLog())
					stats->hits += strncmp(call.GetChars(), "P_DamageMobj(", 13) == 0;
			}
			HeardLog().Clear();
		}
		if (stats != nullptr)
		{
			for (size_t i = 0; i < walkers.size(); i++)
			{
				stats->walkersmoved += walkers[i]->pos != starts[i];
				stats->deaths += (walkers[i]->flags6 & MF6_KILLED) != 0;
				// Nothing here clears the mark a flinch leaves.
				stats->pains += (walkers[i]->flags & MF_JUSTHIT) != 0;
			}
			FState *death = Flyer->FindStateByString("Death", true);
			for (AActor *actor : Actors())
			{
				stats->crashes += (actor->flags3 & MF3_CRASHED) != 0;
				// Exploded missiles rest in their death state.
				stats->explosions += actor->curstate == death;
			}
		}
		const uint64_t hash = HashWorld();
		DestroyActors();
		return hash;
	}

	PClassActor *Walker = nullptr, *Flyer = nullptr, *Body = nullptr;
};

TEST_F(TickDeterminismTest, TwoRunsFromTheSameSeedsEndAlike)
{
	FStats stats;
	const uint64_t first = Run(&stats);
	const uint64_t second = Run();
	EXPECT_EQ(first, second);
	EXPECT_GT(stats.explosions, 10);
	EXPECT_GT(stats.bounces, 10);
	EXPECT_GT(stats.trails, 10);
	EXPECT_GT(stats.walkersmoved, 50); // some start against a ledge they cannot climb
	EXPECT_GT(stats.crashes, 5);
	EXPECT_GT(stats.hits, 5);
	EXPECT_GT(stats.pains, 0);
	EXPECT_GT(stats.deaths, 0);
}

// The value the first correct tick produced. A change here breaks the
// replay of every recorded demo: change it only with a deliberate change of
// the movement's behaviour, and say why. A re-recorded hash is accepted only
// together with the table tests that pin the changed behaviour itself (a
// case for each rule that moved the hash, failing before the change): the
// hash tells that the world changed, never what changed or that the change
// is right, so a new value with no such tests beside it is refused.
// Changed when missiles began to
// explode into their death states and grenades to bounce off the floor.
// Changed again when the missiles' hits went through the whole damage
// pipeline: the walkers, given health, pain and death states, mass and the
// missiles' kickback, now lose health to a hit, draw the pain roll and at
// times flinch, are pushed along the missile's path, and die into their
// death state and stop walking; their health is hashed too. (Before, the
// walkers had no health, so the hits left them as they were.)
TEST_F(TickDeterminismTest, TheRunMatchesTheRecordedHash)
{
	EXPECT_EQ(Run(), 7243000952893718183ull);
}

} // namespace
