// The particle pool on generated grid levels: its size, the active and free
// lists, spawning, the per-tic fade, growth, movement and portal crossing,
// freezes, and the per-subsector chains the renderer reads. On node-built
// and hand-made trees: the subsector each particle is found in is the one
// the render tree's whole walk gives, wherever the particle is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/p_particles.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/nodebuild_testing.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "network/b_bot.h"
#include "objects/dargs.h"
#include "playsim/playsim_testing.h"
#include "support/command_line.h"
#include "swrenderer/scene/r_utility.h"
#include "video/gi.h"

namespace
{

class ParticlePoolTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		SavedArgs = Args;
		Args = NewArgs({"thyrrel", "-numparticles", "100"});
		P_InitParticles();
	}
	void TearDown() override
	{
		delete Args;
		Args = SavedArgs;
		level.flags2 = 0;
		bglobal.Freeze = false;
		r_particles = true;
		P_DeinitParticles();
		GridLevelTest::TearDown();
	}

	// The indices of the active list, newest first.
	static std::vector<int> ActiveList()
	{
		std::vector<int> list;
		for (uint16_t i = ActiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
			list.push_back(i);
		return list;
	}
	static int FreeCount()
	{
		int count = 0;
		for (uint16_t i = InactiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
			count++;
		return count;
	}
	static particle_t &Newest() { return Particles[ActiveParticles]; }
	static void Spawn(const DVector3 &pos, double alpha, int lifetime, double size, double fadestep,
	    double sizestep, int flags = 0, const DVector3 &vel = DVector3(0, 0, 0),
	    const DVector3 &accel = DVector3(0, 0, 0))
	{
		P_SpawnParticle(pos, vel, accel, 0x808080, alpha, lifetime, size, fadestep, sizestep, flags);
	}

	DArgs *SavedArgs = nullptr;
};

TEST_F(ParticlePoolTest, PoolSizeIsClampedFromTheOptionOrTheVariable)
{
	struct Case
	{
		const char *option; // null: r_maxparticles decides
		int variable;
		int size;
	} cases[] = {
	    {"50", 4000, 100}, {"70000", 4000, 65535}, {"200", 4000, 200}, {"100", 4000, 100}, {nullptr, 4000, 4000},
	    {nullptr, 150, 150},
	};
	for (const Case &c : cases)
	{
		delete Args;
		Args = c.option != nullptr ? NewArgs({"thyrrel", "-numparticles", c.option}) : NewArgs({"thyrrel"});
		const int saved = gamestate;
		gamestate = Startup; // no rebuild from the variable's callback
		r_maxparticles = c.variable;
		gamestate = saved;
		P_InitParticles();
		EXPECT_EQ(NumParticles, c.size) << c.variable;
		ASSERT_EQ(Particles.Size(), unsigned(c.size));
		EXPECT_EQ(ActiveParticles, NO_PARTICLE);
		EXPECT_EQ(InactiveParticles, 0);
		for (unsigned i = 0; i + 1 < Particles.Size(); i++)
			ASSERT_EQ(Particles[i].NextInPool, i + 1);
		EXPECT_EQ(Particles[Particles.Size() - 1].NextInPool, NO_PARTICLE);
	}
	r_maxparticles.ResetToDefault();
}

TEST_F(ParticlePoolTest, TheVariableIsCorrectedAndRebuildsThePoolOutsideStartUp)
{
	delete Args;
	Args = NewArgs({"thyrrel"});
	const int saved = gamestate;
	gamestate = InLevel;
	FBaseCVar::EnableCallbacks();
	struct Case
	{
		int set, stored;
	} cases[] = {{0, 4000}, {70000, 65535}, {99, 100}, {-5, 100}, {250, 250}, {65535, 65535}};
	for (const Case &c : cases)
	{
		Spawn(DVector3(0, 0, 0), 1, 10, 1, 0, 0);
		r_maxparticles = c.set;
		EXPECT_EQ(*r_maxparticles, c.stored) << c.set;
		// Rebuilt empty at the corrected size.
		EXPECT_EQ(NumParticles, c.stored) << c.set;
		EXPECT_EQ(ActiveParticles, NO_PARTICLE);
		EXPECT_EQ(FreeCount(), c.stored);
	}
	gamestate = Startup;
	r_maxparticles = 300;
	EXPECT_EQ(NumParticles, 65535); // start-up leaves the pool to P_InitParticles
	gamestate = saved;
	r_maxparticles.ResetToDefault();
	FBaseCVar::DisableCallbacks();
}

TEST_F(ParticlePoolTest, NewParticlesGoFirstAndAFullPoolMakesNothing)
{
	for (int i = 0; i < 100; i++)
		Spawn(DVector3(i, 0, 0), 1, 10, 1, 0, 0);
	std::vector<int> expected;
	for (int i = 99; i >= 0; i--)
		expected.push_back(i);
	EXPECT_EQ(ActiveList(), expected);
	EXPECT_EQ(InactiveParticles, NO_PARTICLE);
	Spawn(DVector3(500, 0, 0), 1, 10, 1, 0, 0);
	EXPECT_EQ(JitterParticle(10), nullptr);
	EXPECT_EQ(ActiveList(), expected);
	EXPECT_EQ(Newest().Position.X, 99.);
	// Clearing chains every record free again, zeroed.
	P_ClearParticles();
	EXPECT_EQ(ActiveParticles, NO_PARTICLE);
	EXPECT_EQ(FreeCount(), 100);
	EXPECT_EQ(Particles[5].Position.X, 0.);
}

TEST_F(ParticlePoolTest, SpawningSetsEveryFieldAndTheFlagBitsItReads)
{
	struct Case
	{
		double fadestep;
		int flags;
		float step;
		int bright, nofreeze;
	} cases[] = {
	    {-1, 0, 0.25f, 0, 0}, {-0.001, 1, 0.25f, 1, 0}, {0.5, 32, 0.5f, 0, 1}, {0, 1 | 2 | 16 | 32 | 64, 0.f, 1, 1},
	};
	for (const Case &c : cases)
	{
		P_SpawnParticle(DVector3(1, 2, 3), DVector3(4, 5, 6), DVector3(7, 8, 9), 0x123456, 0.75, 4, 2.5,
		    c.fadestep, 0.125, c.flags);
		const particle_t &p = Newest();
		EXPECT_EQ(p.Position, DVector3(1, 2, 3));
		EXPECT_EQ(p.Velocity, DVector3(4, 5, 6));
		EXPECT_EQ(p.Acceleration, DVector3(7, 8, 9));
		EXPECT_EQ(p.PaletteColor, ParticlePaletteColor(0x123456));
		EXPECT_EQ(p.Opacity, 0.75f);
		EXPECT_EQ(p.OpacityStep, c.step) << c.fadestep;
		EXPECT_EQ(p.DrawSize, 2.5);
		EXPECT_EQ(p.DrawSizeStep, 0.125);
		EXPECT_EQ(p.TicsLeft, 4);
		EXPECT_EQ(p.FullBright, c.bright) << c.flags;
		EXPECT_EQ(p.IgnoresFreeze, c.nofreeze) << c.flags;
		EXPECT_EQ(p.CachedSubsector, nullptr);
	}
}

TEST_F(ParticlePoolTest, JitterDrawsVelocityThenAccelerationInZYXOrder)
{
	for (double jitter : {1.0, 2.5})
	{
		// A fresh seed makes its block on the first draw, which moves the
		// index back; one draw first keeps the count plain.
		M_Random.Init(77);
		M_Random();
		int bytes[6];
		for (int &b : bytes)
			b = M_Random();
		M_Random.Init(77);
		M_Random();
		const int before = M_Random.GetIndex();
		particle_t *p = JitterParticle(8, jitter);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(M_Random.GetIndex(), before + 6);
		EXPECT_EQ(p->Velocity.Z, jitter * (bytes[0] - 128) / 4096);
		EXPECT_EQ(p->Velocity.Y, jitter * (bytes[1] - 128) / 4096);
		EXPECT_EQ(p->Velocity.X, jitter * (bytes[2] - 128) / 4096);
		EXPECT_EQ(p->Acceleration.Z, jitter * (bytes[3] - 128) / 16384);
		EXPECT_EQ(p->Acceleration.Y, jitter * (bytes[4] - 128) / 16384);
		EXPECT_EQ(p->Acceleration.X, jitter * (bytes[5] - 128) / 16384);
		EXPECT_EQ(p->TicsLeft, 8);
		EXPECT_EQ(p->Opacity, 1.f);
		EXPECT_EQ(p->OpacityStep, 0.125f);
		EXPECT_EQ(p->Position, DVector3(0, 0, 0));
	}
	// An empty pool draws nothing.
	while (JitterParticle(8) != nullptr)
	{
	}
	const int index = M_Random.GetIndex();
	EXPECT_EQ(JitterParticle(8), nullptr);
	EXPECT_EQ(M_Random.GetIndex(), index);
}

TEST_F(ParticlePoolTest, ColoursAreMatchedOnceAndCarryTheirIndexOnTop)
{
	ParticleColorCache.Clear();
	const uint32_t value = ParticlePaletteColor(0x4080c0);
	EXPECT_EQ(value & 0xFFFFFF, 0x4080c0u);
	ASSERT_NE(ParticleColorCache.CheckKey(0x4080c0), nullptr);
	EXPECT_EQ(*ParticleColorCache.CheckKey(0x4080c0), value);
	// The cache answers from then on, whatever it holds.
	ParticleColorCache.Insert(0x4080c0, 0x7F4080c0);
	EXPECT_EQ(ParticlePaletteColor(0x4080c0), 0x7F4080c0u);
	ParticleColorCache.Clear();
}

TEST_F(ParticlePoolTest, EffectColoursIncludeTheGamesBloodAndItsDarkerThird)
{
	const PalEntry saved = gameinfo.defaultbloodparticlecolor;
	PalEntry blood{};
	blood.r = 0x99;
	blood.g = 0x31;
	blood.b = 0x07;
	gameinfo.defaultbloodparticlecolor = blood;
	P_InitEffects();
	EXPECT_EQ(EffectColors.blood1, ParticlePaletteColor(0x993107));
	EXPECT_EQ(EffectColors.blood2, ParticlePaletteColor(0x331002));
	EXPECT_EQ(EffectColors.cff7800, ParticlePaletteColor(0xff7800));
	EXPECT_EQ(EffectColors.c7d1818, ParticlePaletteColor(0x7d1818));
	EXPECT_EQ(NumParticles, 100); // the pool first, from the option
	gameinfo.defaultbloodparticlecolor = saved;
}

TEST_F(ParticlePoolTest, EachTicAgesAndEndsParticlesByTheDeathTestsInOrder)
{
	Load();
	const DVector3 at(Grid->CenterX(0), Grid->CenterY(0), 64);
	struct Case
	{
		const char *what;
		double alpha;
		int lifetime;
		double size, fadestep, sizestep;
		float forcedStep; // replaces the stored step when not 0
		int dies;         // the tic that ends it
	} cases[] = {
	    {"negative step over 10 tics", 1, 10, 1, -1, 0, 0, 10},
	    {"no fade, no growth", 1, 7, 1, 0, 0, 0, 7},
	    {"fades out first", 1, 20, 1, 0.25, 0, 0, 4},
	    {"starts transparent", 0, 20, 1, 0, 0, 0, 1},
	    {"opacity rising", 0.5, 20, 1, 0, 0, -0.1f, 1},
	    {"shrinks away", 1, 20, 3, 0, -1, 0, 3},
	    {"lifetime of one", 1, 1, 1, 0, 0, 0, 1},
	};
	for (const Case &c : cases)
	{
		P_ClearParticles();
		Spawn(at, c.alpha, c.lifetime, c.size, c.fadestep, c.sizestep);
		const uint16_t index = ActiveParticles;
		if (c.forcedStep != 0)
			Particles[index].OpacityStep = c.forcedStep;
		int tic = 0;
		while (ActiveParticles != NO_PARTICLE && tic < 100)
		{
			tic++;
			P_ThinkParticles();
		}
		EXPECT_EQ(tic, c.dies) << c.what;
		// The dead record is zeroed and heads the free list.
		EXPECT_EQ(InactiveParticles, index) << c.what;
		EXPECT_EQ(Particles[index].Opacity, 0.f);
		EXPECT_EQ(Particles[index].Position, DVector3(0, 0, 0));
		EXPECT_EQ(Particles[index].NextInPool, 1);
	}
	P_ClearParticles();
	Spawn(at, 1, 10, 1, -1, 0);
	P_ThinkParticles();
	EXPECT_EQ(Newest().Opacity, float(1. - double(0.1f)));
	EXPECT_EQ(Newest().TicsLeft, 9);
}

TEST_F(ParticlePoolTest, DeadParticlesLeaveTheMiddleOfTheListInPlace)
{
	Load();
	const DVector3 at(Grid->CenterX(0), Grid->CenterY(0), 64);
	Spawn(at, 1, 5, 1, 0, 0);   // 0
	Spawn(at, 1, 1, 1, 0, 0);   // 1 dies on the first tic
	Spawn(at, 1, 5, 1, 0, 0);   // 2
	Spawn(at, 1, 1, 1, 0, 0);   // 3 dies too, at the head
	P_ThinkParticles();
	EXPECT_EQ(ActiveList(), (std::vector<int>{2, 0}));
	EXPECT_EQ(InactiveParticles, 1); // freed last, so first
	EXPECT_EQ(Particles[1].NextInPool, 3);
	EXPECT_EQ(Particles[3].NextInPool, 4);
	EXPECT_EQ(FreeCount(), 98);
}

TEST_F(ParticlePoolTest, MovingAddsVelocityThenAccelerationAndFindsTheSubsector)
{
	Load();
	const DVector3 at(Grid->CenterX(0), Grid->CenterY(0), 64);
	Spawn(at, 1, 10, 1, 0, 0, 0, DVector3(100, 2, 3), DVector3(0.5, 0, -1));
	P_ThinkParticles();
	particle_t &p = Newest();
	EXPECT_EQ(p.Position, DVector3(at.X + 100, at.Y + 2, 67));
	EXPECT_EQ(p.Velocity, DVector3(100.5, 2, 2));
	ASSERT_NE(p.CachedSubsector, nullptr);
	EXPECT_EQ(p.CachedSubsector->sector, Grid->Cell(1, 0));
}

TEST_F(ParticlePoolTest, LinkedPlanePortalsCarryParticlesAcross)
{
	Load();
	sector_t *lower = Grid->Cell(0, 0);
	sector_t *upper = Grid->Cell(2, 1);
	const double dx = Grid->CenterX(2) - Grid->CenterX(0), dy = Grid->CenterY(1) - Grid->CenterY(0);
	Grid->LinkCeilingPortal(lower, upper, dx, dy, 128);
	struct Case
	{
		double x, y, z;
		double vz;
		double endx, endy;
		bool crossed;
	} cases[] = {
	    // rises through the ceiling of the lower cell
	    {Grid->CenterX(0), Grid->CenterY(0), 120, 10, Grid->CenterX(0) + dx, Grid->CenterY(0) + dy, true},
	    // stays below it
	    {Grid->CenterX(0), Grid->CenterY(0), 100, 10, Grid->CenterX(0), Grid->CenterY(0), false},
	    // sinks through the floor of the upper cell
	    {Grid->CenterX(2), Grid->CenterY(1), 130, -5, Grid->CenterX(2) - dx, Grid->CenterY(1) - dy, true},
	    // a cell without portals keeps it where it is
	    {Grid->CenterX(1), Grid->CenterY(0), 120, 20, Grid->CenterX(1), Grid->CenterY(0), false},
	};
	for (const Case &c : cases)
	{
		P_ClearParticles();
		Spawn(DVector3(c.x, c.y, c.z), 1, 10, 1, 0, 0, 0, DVector3(0, 0, c.vz));
		P_ThinkParticles();
		const particle_t &p = Newest();
		EXPECT_EQ(p.Position.X, c.endx) << c.z;
		EXPECT_EQ(p.Position.Y, c.endy) << c.z;
		EXPECT_EQ(p.CachedSubsector == nullptr, c.crossed) << c.z;
	}
	// The renderer's sort looks a crossed particle up again.
	P_ClearParticles();
	Spawn(DVector3(Grid->CenterX(0), Grid->CenterY(0), 120), 1, 10, 1, 0, 0, 0, DVector3(0, 0, 10));
	P_ThinkParticles();
	P_FindParticleSubsectors();
	ASSERT_NE(Newest().CachedSubsector, nullptr);
	EXPECT_EQ(Newest().CachedSubsector->sector, upper);
}

TEST_F(ParticlePoolTest, DuringAFreezeOnlyParticlesThatIgnoreItMoveAndAge)
{
	Load();
	const DVector3 at(Grid->CenterX(0), Grid->CenterY(0), 64);
	for (int freeze = 0; freeze < 3; freeze++)
	{
		P_ClearParticles();
		Spawn(at, 1, 10, 1, 0, 0, 0, DVector3(1, 0, 0));
		const uint16_t still = ActiveParticles;
		Spawn(at, 1, 10, 1, 0, 0, SPF_NOTIMEFREEZE, DVector3(1, 0, 0));
		const uint16_t moving = ActiveParticles;
		level.flags2 = freeze == 1 ? uint32_t(LEVEL2_FROZEN) : 0u;
		bglobal.Freeze = freeze == 2;
		P_ThinkParticles();
		EXPECT_EQ(Particles[moving].TicsLeft, 9);
		EXPECT_EQ(Particles[moving].Position.X, at.X + 1);
		EXPECT_EQ(Particles[still].TicsLeft, freeze == 0 ? 9 : 10) << freeze;
		EXPECT_EQ(Particles[still].Position.X, freeze == 0 ? at.X + 1 : at.X) << freeze;
	}
}

TEST_F(ParticlePoolTest, SubsectorChainsFollowTheActiveListAndTheSwitch)
{
	Load();
	Spawn(DVector3(Grid->CenterX(0), Grid->CenterY(0), 64), 1, 10, 1, 0, 0); // 0
	Spawn(DVector3(Grid->CenterX(1), Grid->CenterY(0), 64), 1, 10, 1, 0, 0); // 1
	Spawn(DVector3(Grid->CenterX(0), Grid->CenterY(0) + 5, 64), 1, 10, 1, 0, 0); // 2
	P_FindParticleSubsectors();
	ASSERT_EQ(ParticlesInSubsec.Size(), unsigned(numsubsectors));
	subsector_t *first = Particles[0].CachedSubsector;
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->sector, Grid->Cell(0, 0));
	// Pushed in active-list order (2, 1, 0): the oldest heads the chain.
	const unsigned sub = unsigned(first - subsectors);
	EXPECT_EQ(ParticlesInSubsec[sub], 0);
	EXPECT_EQ(Particles[0].NextInSubsector, 2);
	EXPECT_EQ(Particles[2].NextInSubsector, NO_PARTICLE);
	int heads = 0;
	for (uint16_t head : ParticlesInSubsec)
		heads += head != NO_PARTICLE;
	EXPECT_EQ(heads, 2);

	r_particles = false;
	P_FindParticleSubsectors();
	ASSERT_EQ(ParticlesInSubsec.Size(), unsigned(numsubsectors));
	for (uint16_t head : ParticlesInSubsec)
		EXPECT_EQ(head, NO_PARTICLE);
}

// The particles' subsectors on trees that are not the grid's own: a map cut
// by the node builder, diagonals included, and hand-made trees.
class ParticleTreeTest : public NodeBuildTest
{
protected:
	void SetUp() override
	{
		NodeBuildTest::SetUp();
		SavedArgs = Args;
		Args = NewArgs({"thyrrel", "-numparticles", "65535"});
	}
	void TearDown() override
	{
		P_DeinitParticles();
		delete Args;
		Args = SavedArgs;
		if (nodes == HandTree)
		{
			// The level owns what it frees; the hand-made tree is the test's.
			nodes = nullptr;
			numnodes = 0;
			subsectors = nullptr;
			numsubsectors = 0;
		}
		NodeBuildTest::TearDown();
	}

	// A 16.16 point as a particle position that converts back to it exactly.
	static DVector3 AtFixed(int64_t x, int64_t y)
	{
		return DVector3(double(x) / 65536., double(y) / 65536., 32.);
	}

	// Every active particle's subsector against the whole walk from the
	// root; the first particle that differs is named.
	static void ExpectWholeWalkSubsectors(const char *when)
	{
		int compared = 0, differing = 0;
		for (uint16_t i = ActiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
		{
			const particle_t &p = Particles[i];
			const subsector_t *whole = R_PointInSubsector(FloatToFixed(p.Position.X), FloatToFixed(p.Position.Y));
			compared++;
			if (p.CachedSubsector != whole && differing++ == 0)
				ADD_FAILURE() << when << ": the particle at (" << p.Position.X << ", " << p.Position.Y
				              << ") is in subsector " << (p.CachedSubsector - subsectors) << ", the walk gives "
				              << (whole - subsectors);
		}
		EXPECT_GT(compared, 0) << when;
		EXPECT_EQ(differing, 0) << when << ": of " << compared;
	}

	// Each point as a still particle, a tic later, in batches the pool holds.
	static void ExpectStillPointsFound(const std::vector<DVector3> &points, const char *when)
	{
		for (size_t first = 0; first < points.size(); first += 60000)
		{
			P_ClearParticles();
			for (size_t i = first; i < points.size() && i < first + 60000; i++)
				P_SpawnParticle(points[i], DVector3(0, 0, 0), DVector3(0, 0, 0), 0x808080, 1., 10, 1., 0., 0.);
			P_ThinkParticles();
			ExpectWholeWalkSubsectors(when);
		}
	}

	DArgs *SavedArgs = nullptr;
	sector_t HandRoom;
	subsector_t HandLeaves[3];
	node_t HandTree[2];
};

MapGeneratorOptions PillaredRooms()
{
	MapGeneratorOptions options;
	options.roomsAcross = 8;
	options.roomsDown = 6;
	options.seed = 11;
	options.polyobject = false;
	return options;
}

TEST_F(ParticleTreeTest, MovingParticlesAreFoundWhereTheWholeWalkFindsThem)
{
	BuildLevel(GenerateMap(PillaredRooms()), false);
	P_InitParticles();
	// Over the map and past its edges, drifting every way, some fast.
	const double width = 8 * 256., height = 6 * 256.;
	uint32_t seed = 5;
	auto next = [&seed] {
		seed = seed * 1664525u + 1013904223u;
		return double(seed >> 8) / double(1 << 24); // 0 to 1
	};
	for (int i = 0; i < 20000; i++)
	{
		const DVector3 at(-200. + next() * (width + 400.), -200. + next() * (height + 400.), 32.);
		const DVector3 vel((next() - .5) * 32., (next() - .5) * 32., 0.);
		P_SpawnParticle(at, vel, DVector3(0, 0, 0), 0x808080, 1., 200, 1., 0., 0.);
	}
	for (int tic = 0; tic < 40; tic++)
	{
		P_ThinkParticles();
		ExpectWholeWalkSubsectors("a tic");
	}
}

TEST_F(ParticleTreeTest, PointsOnAndBesidePartitionsAndSquareEdgesAreFoundExactly)
{
	BuildLevel(GenerateMap(PillaredRooms()), false);
	P_InitParticles();
	ASSERT_GT(numnodes, 0);
	std::vector<DVector3> points;
	// Each partition's ends and middle, and the points one 16.16 unit
	// beside them on each axis.
	const int64_t steps[][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
	bool diagonal = false;
	for (int n = 0; n < numnodes; n++)
	{
		const node_t &node = nodes[n];
		diagonal |= node.dx != 0 && node.dy != 0;
		const int64_t ends[][2] = {{node.x, node.y}, {int64_t(node.x) + node.dx, int64_t(node.y) + node.dy},
		    {int64_t(node.x) + node.dx / 2, int64_t(node.y) + node.dy / 2}};
		for (const auto &end : ends)
		{
			for (const auto &step : steps)
				points.push_back(AtFixed(end[0] + step[0], end[1] + step[1]));
		}
	}
	ASSERT_TRUE(diagonal) << "the map should be cut along a diagonal too";
	// The corners of every 32-unit square of the map and beyond, where one
	// square of points ends and the next begins.
	for (int64_t x = -64; x <= 8 * 256 + 64; x += 32)
	{
		for (int64_t y = -64; y <= 6 * 256 + 64; y += 32)
		{
			for (const auto &step : steps)
				points.push_back(AtFixed((x << 16) + step[0], (y << 16) + step[1]));
		}
	}
	ExpectStillPointsFound(points, "a still point");
}

TEST_F(ParticleTreeTest, SidesWhoseCrossProductWrapsAreTakenAsTheWholeWalkTakesThem)
{
	// Two diagonals across the whole 16.16 range: far from the first the
	// cross product leaves 64 bits and wraps.
	for (subsector_t &leaf : HandLeaves)
		leaf.sector = &HandRoom;
	constexpr int64_t far = int64_t(32767) << 16;
	node_t *tree = HandTree;
	tree[0].x = int32_t(-far);
	tree[0].y = int32_t(-far);
	tree[0].dx = int32_t(far);
	tree[0].dy = int32_t(-far);
	tree[0].children[0] = LeafChild(&HandLeaves[0]);
	tree[0].children[1] = LeafChild(&HandLeaves[1]);
	tree[1].dx = int32_t(-far);
	tree[1].dy = int32_t(far);
	tree[1].children[0] = &tree[0];
	tree[1].children[1] = LeafChild(&HandLeaves[2]);
	nodes = tree;
	numnodes = 2;
	subsectors = HandLeaves;
	numsubsectors = 3;
	level.vertexes.Resize(2);
	level.vertexes[0] = {-32767., -32767.};
	level.vertexes[1] = {32767., 32767.};
	P_InitParticles();

	std::vector<DVector3> points;
	bool wraps = false;
	for (int64_t x = -32767; x <= 32767; x += 1489)
	{
		for (int64_t y = -32767; y <= 32767; y += 1531)
		{
			const int64_t fx = x << 16, fy = y << 16;
			points.push_back(AtFixed(fx, fy));
			points.push_back(AtFixed(fx + 1, fy - 1));
			const __int128 exact = __int128(fy - tree[0].y) * tree[0].dx + __int128(tree[0].x - fx) * tree[0].dy;
			wraps |= exact > INT64_MAX || exact < INT64_MIN;
		}
	}
	ASSERT_TRUE(wraps) << "some point's side test should wrap";
	ExpectStillPointsFound(points, "a far point");
}

} // namespace
