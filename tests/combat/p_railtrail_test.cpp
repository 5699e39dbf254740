// The rail trail on hand-made paths: when nothing is drawn, the spiral and
// the core with their console variables, the walk through a portal, the
// pool running out, the sound, and the spawned-actor trail of the play
// simulation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/p_effects.h"
#include "core/m_random.h"
#include "gameflow/g_players.h"
#include "objects/dargs.h"
#include "objects/dthinker.h"
#include "core/standinlog.h"
#include "playsim/tick_testing.h"
#include "support/command_line.h"
#include "support/sound_harness.h"
#include "support/stream_twin.h"
#include "swrenderer/scene/r_utility.h"

// TearDown sets these three variables back to false, 1 and 1 after every test.
EXTERN_CVAR(Bool, r_rail_smartspiral)
EXTERN_CVAR(Int, r_rail_spiralsparsity)
EXTERN_CVAR(Int, r_rail_trailsparsity)

namespace
{

// Fixture for the rail trail tests. It makes a particle pool from the command line, loads a level,
// and makes a plain actor at (0, 500) the console player's camera, so the trail's sound has a
// listener. The heard-sound log is cleared so each test counts only its own sounds.
class RailTrailTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// The original arguments are kept so that TearDown can delete the replacement and put them
		// back.
		SavedArgs = Args;
		// The pool has 100 particles; AnEmptyPoolEndsTheWholeTrail expects exactly that many
		// before the pool runs dry.
		Args = NewArgs({"thyrrel", "-numparticles", "100"});
		// The effects are set up after the arguments change, so the pool size is read from the new
		// arguments.
		P_InitEffects();
		LoadLevel();
		Plain = Class("RTAC");
		Listener = Spawn(Plain, 0, 500);
		players[consoleplayer].camera = Listener;
		HeardLog().Clear();
	}
	void TearDown() override
	{
		players[consoleplayer].camera = nullptr;
		r_rail_smartspiral = false;
		r_rail_spiralsparsity = 1;
		r_rail_trailsparsity = 1;
		delete Args;
		Args = SavedArgs;
		P_DeinitParticles();
		TickTest::TearDown();
	}

	// A path of straight pieces; each piece is its start, its direction and
	// its length.
	struct Piece
	{
		DVector3 start, dir;
		double length;
	};
	// Turns pieces into portal hits. Each hit holds where the path arrived, where the piece starts
	// and its direction, and a last hit marks the end of the final piece. For example, 16.5 along
	// x from (0,0,32) and then 13.5 along y from (1000,500,32) give arrivals (0,0,32), (16.5,0,32)
	// and (1000,513.5,32). The list of pieces must not be empty.
	static TArray<SPortalHit> Path(const std::vector<Piece> &pieces)
	{
		TArray<SPortalHit> hits;
		DVector3 arrived = pieces[0].start;
		for (const Piece &piece : pieces)
		{
			hits.Push(SPortalHit{arrived, piece.start, piece.dir});
			arrived = piece.start + piece.dir * piece.length;
		}
		hits.Push(SPortalHit{arrived, arrived, pieces.back().dir});
		return hits;
	}
	// One piece along +x at height 32, starting at x = 0.
	static TArray<SPortalHit> Straight(double length)
	{
		return Path({{DVector3(0, 0, 32), DVector3(1, 0, 0), length}});
	}

	// Walks the active list from ActiveParticles through NextInPool, inserting each particle at
	// the front, so the result is the reverse of link order; the tests index it as steps along the
	// rail.
	static std::vector<particle_t *> Made()
	{
		std::vector<particle_t *> list;
		for (uint16_t i = ActiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
			list.insert(list.begin(), &Particles[i]);
		return list;
	}
	static int Sounds()
	{
		int count = 0;
		for (const FString &call : HeardLog())
			count += strncmp(call.GetChars(), "S_Sound(", 8) == 0;
		return count;
	}
	// The default flags of 1 keep the trail silent, as the sound test's "silenced" row shows. The
	// fixed 30 and -10 angles are the angle and pitch the spawned-actor test expects. The 0.5
	// shows up in the spiral velocity and core drift checks.
	void Draw(TArray<SPortalHit> hits, int color1, int color2, double maxdiff = 0, int flags = 1,
	    double sparsity = 1, PClassActor *spawnclass = nullptr, AActor *source = nullptr)
	{
		P_DrawRailTrail(source, hits, color1, color2, maxdiff, flags, spawnclass, DAngle(30.), 0, sparsity, 0.5, 0,
		    DAngle(-10.));
	}

	DArgs *SavedArgs = nullptr;
	PClassActor *Plain = nullptr;
	AActor *Listener = nullptr;
};

// A single hit, or a rail of length 2 or 2.9, makes no particles and no sound. A rail of length 3
// with flags 0 makes one particle and plays one sound, so the cut-off lies between 2.9 and 3.
TEST_F(RailTrailTest, ShortOrSingleHitRailsDrawNothingAndAreSilent)
{
	TArray<SPortalHit> one;
	one.Push(SPortalHit{DVector3(0, 0, 0), DVector3(0, 0, 0), DVector3(1, 0, 0)});
	// Each array is copied into the loop variable, so Draw never shares an array between rows.
	for (TArray<SPortalHit> hits : {one, Straight(2.), Straight(2.9)})
	{
		Draw(hits, 0xff0000, 0x00ff00, 0, 0);
		EXPECT_TRUE(Made().empty());
		EXPECT_EQ(Sounds(), 0);
	}
	Draw(Straight(3.), 0xff0000, -1, 0, 0);
	EXPECT_EQ(Made().size(), 1u);
	EXPECT_EQ(Sounds(), 1);
}

TEST_F(RailTrailTest, SpiralAndCoreCountsFollowTheColoursAndVariables)
{
	// A rail of length 30 with steps of 3 gives 10 of each kind; sparsity 2 halves that to 5. A
	// core sparsity of 3 gives 4, at 0, 9, 18 and 27. Spirals are counted as particles of draw
	// size 3 and cores as size 2. A colour of -1, a sparsity of 0 or below, or the smart spiral
	// together with a core colour removes a kind. Colours of 0 still draw both kinds.
	struct Case
	{
		const char *what;
		int color1, color2;
		bool smart;
		int spiral, trail;
		double sparsity;
		size_t spirals, cores;
	} cases[] = {
	    {"spiral only", 0xff0000, -1, false, 1, 1, 1, 10, 0},
	    {"core only", -1, 0x00ff00, false, 1, 1, 1, 0, 10},
	    {"both", 0xff0000, 0x00ff00, false, 1, 1, 1, 10, 10},
	    {"smart spiral with a core", 0xff0000, 0x00ff00, true, 1, 1, 1, 0, 10},
	    {"smart spiral without a core", 0xff0000, -1, true, 1, 1, 1, 10, 0},
	    {"spiral off", 0xff0000, 0x00ff00, false, 0, 1, 1, 0, 10},
	    {"core off", 0xff0000, 0x00ff00, false, 1, -3, 1, 10, 0},
	    {"sparser", 0xff0000, 0x00ff00, false, 1, 1, 2, 5, 5},
	    {"spiral sparsity 2: wider steps end at the rail's end", 0xff0000, -1, false, 2, 1, 1, 5, 0},
	    {"core sparsity 3", -1, 0x00ff00, false, 1, 3, 1, 0, 4},
	    {"random colours", 0, 0, false, 1, 1, 1, 10, 10},
	};
	for (const Case &c : cases)
	{
		// The pool is emptied between rows so that each row counts only its own particles.
		P_ClearParticles();
		r_rail_smartspiral = c.smart;
		r_rail_spiralsparsity = c.spiral;
		r_rail_trailsparsity = c.trail;
		Draw(Straight(30.), c.color1, c.color2, 0, 1, c.sparsity);
		size_t spirals = 0, cores = 0;
		for (const particle_t *p : Made())
		{
			spirals += p->DrawSize == 3;
			cores += p->DrawSize == 2;
		}
		EXPECT_EQ(spirals, c.spirals) << c.what;
		EXPECT_EQ(cores, c.cores) << c.what;
	}
}

// Step i is at x = 3i, on a circle of radius 3 about the rail turned 14 × i degrees. Its sideways
// speed is the offset times 0.5/16, and it lives 35 tics, fading by 1/35 each tic.
TEST_F(RailTrailTest, TheSpiralTurnsAboutTheRail)
{
	Draw(Straight(30.), 0xff0000, -1);
	const std::vector<particle_t *> made = Made();
	ASSERT_EQ(made.size(), 10u);
	// Along x the spiral starts 3 units along y and turns 14 degrees a step.
	for (size_t i = 0; i < made.size(); i++)
	{
		const DAngle deg(14. * double(i));
		const DVector3 offset(0, 3 * deg.Cos(), 3 * deg.Sin());
		EXPECT_NEAR(made[i]->Position.X, 3. * double(i), 1e-12) << i;
		EXPECT_NEAR(made[i]->Position.Y, offset.Y, 1e-12) << i;
		EXPECT_NEAR(made[i]->Position.Z, 32 + offset.Z, 1e-12) << i;
		EXPECT_NEAR(made[i]->Velocity.Y, offset.Y * 0.5 / 16, 1e-12) << i;
		EXPECT_EQ(made[i]->PaletteColor, ParticlePaletteColor(0xff0000));
		EXPECT_EQ(made[i]->TicsLeft, 35);
		EXPECT_EQ(made[i]->OpacityStep, float(1. / 35));
	}
}

// The core sits exactly on the rail, lives 33 tics and takes one of three greys. Its Z
// acceleration stays within ±0.5 × 128/16384 = ±1/256, moved down by a further 1/4096 whenever a
// spiral colour other than -1 is given.
TEST_F(RailTrailTest, TheCoreRunsAlongTheLineWithoutDriftAndSinksBesideASpiral)
{
	for (int color1 : {-1, 0x0000ff, 0})
	{
		P_ClearParticles();
		r_rail_spiralsparsity = 0; // the spiral colour is still given
		Draw(Straight(30.), color1, 0);
		const std::vector<particle_t *> made = Made();
		ASSERT_EQ(made.size(), 10u);
		for (size_t i = 0; i < made.size(); i++)
		{
			EXPECT_EQ(made[i]->Position, DVector3(3. * double(i), 0, 32)) << i;
			EXPECT_EQ(made[i]->TicsLeft, 33);
			const uint32_t rgb = made[i]->PaletteColor & 0xFFFFFF;
			EXPECT_TRUE(rgb == 0xd2d2d2 || rgb == 0xababab || rgb == 0x555555) << rgb;
			EXPECT_LE(made[i]->Acceleration.Z, 0.5 * 128 / 16384 - (color1 != -1 ? 1. / 4096 : 0.) + 1e-12);
			EXPECT_GE(made[i]->Acceleration.Z, -0.5 * 128 / 16384 - (color1 != -1 ? 1. / 4096 : 0.) - 1e-12);
		}
	}
}

TEST_F(RailTrailTest, TheCoreDriftWalksWithinTheLargestOffset)
{
	// The expected drift is rebuilt from the same random stream, seeded 11, so it can be matched
	// step by step against what the trail drew.
	FStreamTwin twin(M_Random, 11);
	Draw(Straight(60.), -1, 0x808080, 1.5);
	const std::vector<particle_t *> made = Made();
	ASSERT_EQ(made.size(), 20u);
	DVector3 d(0, 0, 0);
	for (size_t i = 0; i < made.size(); i++)
	{
		// Each step first spends six bytes, then one word; the bits 1, 2 and 4 of that word choose
		// which axes move, and bits 8, 16 and 32 choose the direction. For example, r = 9 moves X
		// by +1. Each axis is clamped to the largest offset of ±1.5.
		for (int j = 0; j < 6; j++) // the jitter
			twin.Byte();
		const uint32_t r = twin.Word();
		if (r & 1)
			d.X = std::clamp(d.X + ((r & 8) ? 1 : -1), -1.5, 1.5);
		if (r & 2)
			d.Y = std::clamp(d.Y + ((r & 16) ? 1 : -1), -1.5, 1.5);
		if (r & 4)
			d.Z = std::clamp(d.Z + ((r & 32) ? 1 : -1), -1.5, 1.5);
		EXPECT_EQ(made[i]->Position, DVector3(3. * double(i), 0, 32) + d) << i;
	}
}

TEST_F(RailTrailTest, TheTrailFollowsThePathThroughAPortal)
{
	// 16.5 + 13.5 = 30 gives 10 points. The sixth point is at x = 15, and the next step's 18 is
	// 1.5 past the end of the first piece, so it lands at y = 501.5 on the second piece.
	TArray<SPortalHit> hits = Path({{DVector3(0, 0, 32), DVector3(1, 0, 0), 16.5},
	    {DVector3(1000, 500, 32), DVector3(0, 1, 0), 13.5}});
	Draw(hits, -1, 0x808080);
	std::vector<DVector3> points;
	for (const particle_t *p : Made())
		points.push_back(p->Position);
	// 16.5 then 13.5: the sixth step carries 1.5 units into the second piece.
	const std::vector<DVector3> expected = {DVector3(0, 0, 32), DVector3(3, 0, 32), DVector3(6, 0, 32),
	    DVector3(9, 0, 32), DVector3(12, 0, 32), DVector3(15, 0, 32), DVector3(1000, 501.5, 32),
	    DVector3(1000, 504.5, 32), DVector3(1000, 507.5, 32), DVector3(1000, 510.5, 32)};
	EXPECT_EQ(points, expected);
}

TEST_F(RailTrailTest, AnEmptyPoolEndsTheWholeTrail)
{
	// 600 / 3 = 200 spiral steps alone would need more than the pool's 100 particles, so all 100
	// are spiral particles and the core gets none.
	Draw(Straight(600.), 0xff0000, 0x00ff00);
	const std::vector<particle_t *> made = Made();
	EXPECT_EQ(made.size(), 100u);
	for (const particle_t *p : made)
		EXPECT_EQ(p->DrawSize, 3.) << "the core never starts";
	// With the pool already full, a second trail with drift 4 draws no random numbers, so the
	// generator's index does not move.
	const int index = M_Random.GetIndex();
	Draw(Straight(600.), -1, 0x00ff00, 4.);
	EXPECT_EQ(M_Random.GetIndex(), index);
}

TEST_F(RailTrailTest, TheSoundPlaysOnTheListenerNearTheStartElseAtTheNearestPoint)
{
	AActor *monster = Spawn(Plain, 0, 0);
	monster->AttackSound = FSoundID(7);
	// Every expected sound point has Z = 77, the height given here; it is set back to 0 at the
	// end.
	ViewPos = DVector3(0, 0, 77);
	struct Case
	{
		const char *what;
		double lx, ly;
		int flags;
		std::string call;
	} cases[] = {
	    {"on the listener", 19.5, -19.5, 0, ""},
	    {"silenced", 19.5, -19.5, 1, "-"},
	    {"far: at the first segment's point", 5, 500, 0, "first"},
	    {"far past the second segment", 1040, 510, 0, "second"},
	};
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		Listener->SetOrigin(c.lx, c.ly, 0, false);
		TArray<SPortalHit> hits = Path({{DVector3(0, 0, 32), DVector3(1, 0, 0), 30},
		    {DVector3(1000, 500, 32), DVector3(0, 1, 0), 30}});
		Draw(hits, -1, -1, 0, c.flags, 1, nullptr, monster);
		std::vector<std::string> sounds;
		for (const FString &call : HeardLog())
		{
			if (strncmp(call.GetChars(), "S_Sound(", 8) == 0)
				sounds.push_back(call.GetChars());
		}
		// An empty call string expects the sound on the listener. "-" matches neither branch, so
		// that row expects no sound at all.
		std::vector<std::string> expected;
		if (c.call.empty())
			expected.push_back(StandInCall("S_Sound", Listener, 1, FSoundID(7), 1., 1.).GetChars());
		else if (c.call == "first")
			// f = (listener - start) . direction / length^2 along the unit
			// direction: within a unit of the segment's start.
			// The sound's record keeps the point in floats.
			expected.push_back(
			    StandInCall("S_Sound", DVector3(float(5. / (30. * 30.)), 0, 77), 1, FSoundID(7), 1., 1.).GetChars());
		else if (c.call == "second")
			expected.push_back(
			    StandInCall("S_Sound", DVector3(1000, float(500 + 10. / (30. * 30.)), 77), 1, FSoundID(7), 1., 1.)
			        .GetChars());
		EXPECT_EQ(sounds, expected) << c.what;
	}
	ViewPos = DVector3(0, 0, 0);
}

TEST_F(RailTrailTest, SpawnedActorsUseOnlyTheirOwnGeneratorAndNoLocalSetting)
{
	// Two runs differ in both sparsity settings and in having a camera, and both must place the
	// same actors. M_Random is seeded and called once before drawing, and its index must stay put,
	// so only the "RailTrail" generator is used.
	PClassActor *puff = Class("RTPF");
	AActor *source = Spawn(Plain, 0, 0);
	FRandom &trail = *FRandom::StaticFindRNG("RailTrail");
	std::vector<std::vector<DVector3>> runs;
	for (int setting = 0; setting < 2; setting++)
	{
		r_rail_spiralsparsity = setting == 0 ? 1 : 0;
		r_rail_trailsparsity = setting == 0 ? 1 : 5;
		players[consoleplayer].camera = setting == 0 ? Listener : nullptr;
		FStreamTwin twin(trail, 21);
		M_Random.Init(4);
		M_Random();
		const int effects = M_Random.GetIndex();
		// 300 long: 100 steps; a sparsity below 1 is 32, so 9 actors.
		Draw(Straight(300.), 0xff0000, 0x00ff00, 2., 1, 0.5, puff, source);
		EXPECT_EQ(M_Random.GetIndex(), effects) << "no decoration";
		EXPECT_EQ(ActiveParticles, NO_PARTICLE);
		std::vector<DVector3> points;
		DVector3 d(0, 0, 0);
		int i = 0;
		std::vector<AActor *> spawned;
		FThinkerIterator it(puff);
		while (AActor *actor = static_cast<AActor *>(it.Next()))
			spawned.push_back(actor);
		for (AActor *actor : spawned)
		{
			// One word per actor decides the drift, as in the core drift test but clamped to ±2.
			// Actors are at x = 32i, from 0 up to 256.
			const uint32_t r = twin.Word();
			if (r & 1)
				d.X = std::clamp(d.X + ((r & 8) ? 1 : -1), -2., 2.);
			if (r & 2)
				d.Y = std::clamp(d.Y + ((r & 16) ? 1 : -1), -2., 2.);
			if (r & 4)
				d.Z = std::clamp(d.Z + ((r & 32) ? 1 : -1), -2., 2.);
			EXPECT_EQ(actor->pos, DVector3(32. * i, 0, 32) + d) << i;
			EXPECT_EQ(actor->target.Get(), source);
			EXPECT_EQ(actor->angle, DAngle(30.));
			EXPECT_EQ(actor->pitch, DAngle(-10.));
			points.push_back(actor->pos);
			// Each actor is destroyed after it is checked, so the next run's iterator finds only
			// that run's actors.
			actor->Destroy();
			i++;
		}
		EXPECT_EQ(i, 9);
		runs.push_back(points);
	}
	EXPECT_EQ(runs[0], runs[1]);
}

} // namespace
