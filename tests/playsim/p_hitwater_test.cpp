// Terrain splashes of actors meeting a liquid surface: what is spawned, what
// is played, who is woken, and whether the surface counts as liquid.

#include <algorithm>
#include <cstring>
#include <string>

#include "playsim/actor_nativeargs.h"
#include "playsim/p_hitwater.h"
#include "playsim/p_zmovement.h"
#include "playsim/splash_testing.h"
#include "support/native_lookup.h"
#include "support/self_destroyer.h"

namespace
{

using HitWaterTest = SplashTest;

TEST_F(HitWaterTest, AThingFallingInThrowsAChunkAndLeavesTheBaseSplashSounding)
{
	AActor *thing = DiverAt(0.);
	thing->Vel.Z = -8;
	const DVector3 at = PoolPoint(0.);

	pr_chunk.Init(31);
	const int dx = pr_chunk.Random2(), dy = pr_chunk.Random2(), dz = pr_chunk();
	pr_chunk.Init(31);
	EXPECT_TRUE(P_HitWater(thing, Pool, at));

	AActor *chunk = Only(Spray);
	AActor *base = Only(Ripple);
	ASSERT_NE(chunk, nullptr);
	ASSERT_NE(base, nullptr);
	EXPECT_EQ(Count(Drop), 0u);
	EXPECT_EQ(chunk->pos, at);
	EXPECT_EQ(base->pos, at);
	EXPECT_EQ(chunk->target, thing);
	// Shift 8: a byte difference becomes at most about one unit a tic.
	EXPECT_EQ(chunk->Vel.X, dx * 256 / 65536.);
	EXPECT_EQ(chunk->Vel.Y, dy * 256 / 65536.);
	EXPECT_EQ(chunk->Vel.Z, 2 + dz * 256 / 65536.);
	// The sound comes from the last actor spawned, on the item channel.
	EXPECT_EQ(Sounds(), std::vector<std::string>{SplashSound(base, BigSound)});
	EXPECT_EQ(CountPrefix("P_NoiseAlert("), 0) << "only players wake monsters";
}

TEST_F(HitWaterTest, LivingThingsSteppingInGentlyDoNotSplash)
{
	player_t player;
	struct Case
	{
		const char *what;
		bool isplayer;
		uint32_t flags3;
		double vz;
		bool force;
		bool splashes;
	} cases[] = {
	    {"monster at -2", false, MF3_ISMONSTER, -2, false, false},
	    {"player at -2", true, 0, -2, false, false},
	    {"monster at -6", false, MF3_ISMONSTER, -6, false, false},
	    {"monster just faster than -6", false, MF3_ISMONSTER, -6.01, false, true},
	    {"player at -7", true, 0, -7, false, true},
	    {"neither at -2", false, 0, -2, false, true},
	    {"neither at rest", false, 0, 0, false, true},
	    {"monster at -2, forced", false, MF3_ISMONSTER, -2, true, true},
	};
	for (const Case &c : cases)
	{
		Clear();
		AActor *thing = DiverAt(0.);
		thing->player = c.isplayer ? &player : nullptr;
		thing->flags3 |= c.flags3;
		thing->Vel.Z = c.vz;
		// The pool is liquid whether or not it splashes.
		EXPECT_TRUE(P_HitWater(thing, Pool, PoolPoint(0.), false, false, c.force)) << c.what;
		EXPECT_EQ(Count(Ripple), c.splashes ? 1u : 0u) << c.what;
		EXPECT_EQ(Count(Spray), c.splashes ? 1u : 0u) << c.what;
		EXPECT_EQ(Sounds().size(), c.splashes ? 1u : 0u) << c.what;
		thing->player = nullptr;
		thing->Destroy();
	}
}

TEST_F(HitWaterTest, LightThingsMakeTheSmallSplash)
{
	struct Case
	{
		int mass;
		int terrain;
		bool small;
	} cases[] = {
	    {9, WATER, true},
	    {0, WATER, true},
	    {10, WATER, false},
	    // Without a small class the full splash is spawned, with the small
	    // splash's sound.
	    {9, QUIET, false},
	};
	for (const Case &c : cases)
	{
		Clear();
		Pool->terrainnum[sector_t::floor] = c.terrain;
		AActor *thing = DiverAt(0.);
		thing->Mass = c.mass;
		EXPECT_TRUE(P_HitWater(thing, Pool, PoolPoint(0.))) << c.mass;
		if (c.small)
		{
			AActor *drop = Only(Drop);
			ASSERT_NE(drop, nullptr) << c.mass;
			EXPECT_EQ(drop->Floorclip, 12.) << "sunk by the splash's small clip";
			EXPECT_EQ(Count(Ripple) + Count(Spray), 0u) << c.mass;
			EXPECT_EQ(Sounds(), std::vector<std::string>{SplashSound(drop, SmallSound)}) << c.mass;
			continue;
		}
		AActor *base = Only(Ripple);
		ASSERT_NE(base, nullptr) << c.mass;
		EXPECT_EQ(Count(Drop), 0u) << c.mass;
		EXPECT_EQ(Sounds(), std::vector<std::string>{SplashSound(base, c.mass < 10 ? SmallSound : BigSound)})
		    << c.mass;
	}
}

// TERRAIN shifts are bytes. A count of 32 or more shifts as the x86 does,
// by its low five bits, and a negative difference shifts as its 32-bit
// two's complement, so every machine throws the chunks alike.
TEST_F(HitWaterTest, ChunkShiftsActAsOnTheX86)
{
	Pool->terrainnum[sector_t::floor] = SLUDGE;
	struct Case
	{
		uint8_t xshift, yshift, zshift;
	} cases[] = {{40, 255, 255}, {255, 40, 8}, {31, 24, 31}};
	for (const Case &c : cases)
	{
		Splashes[SPLASH_ODD].ChunkXVelShift = c.xshift;
		Splashes[SPLASH_ODD].ChunkYVelShift = c.yshift;
		Splashes[SPLASH_ODD].ChunkZVelShift = c.zshift;
		for (uint32_t seed = 1; seed <= 8; seed++)
		{
			Clear();
			// The draws in their order: two for x and two for y when the
			// axis moves, then one for z.
			pr_chunk.Init(seed);
			const int dx = c.xshift != 255 ? pr_chunk.Random2() : 0;
			const int dy = c.yshift != 255 ? pr_chunk.Random2() : 0;
			const int rz = pr_chunk();
			const int after = pr_chunk();
			pr_chunk.Init(seed);
			P_HitWater(DiverAt(0.), Pool, PoolPoint(0.));
			EXPECT_EQ(pr_chunk(), after) << "no other draws";

			AActor *chunk = Only(Spray);
			ASSERT_NE(chunk, nullptr);
			const auto expect = [](int value, uint8_t shift) -> double {
				switch (shift)
				{
				case 255: // 31: only the lowest bit survives, as the sign
				case 31:
					return (value & 1) ? -32768. : 0.;
				case 40: // 8
					return value / 256.;
				case 24: // the low byte fills the top of the register: it wraps
					return int8_t(value & 0xFF) * 256.;
				default:
					return value * double(1 << shift) / 65536.;
				}
			};
			EXPECT_EQ(chunk->Vel.X, c.xshift == 255 ? 0. : expect(dx, c.xshift)) << int(c.xshift) << " " << seed;
			EXPECT_EQ(chunk->Vel.Y, c.yshift == 255 ? 0. : expect(dy, c.yshift)) << int(c.yshift) << " " << seed;
			EXPECT_EQ(chunk->Vel.Z, 2 + expect(rz, c.zshift)) << int(c.zshift) << " " << seed;
		}
	}
}

TEST_F(HitWaterTest, WithoutASplashOnlyTheLiquidFlagIsAnswered)
{
	struct Case
	{
		int terrain;
		bool liquid;
		bool splashes;
	} cases[] = {
	    {SOLID, false, false}, {STILL, true, false}, {GRAVEL, false, true}, {-1, false, false}, {99, false, false},
	};
	for (const Case &c : cases)
	{
		Clear();
		Pool->terrainnum[sector_t::floor] = c.terrain;
		EXPECT_EQ(P_HitWater(DiverAt(0.), Pool, PoolPoint(0.)), c.liquid) << c.terrain;
		EXPECT_EQ(Count(Ripple), c.splashes ? 1u : 0u) << c.terrain;
	}
}

TEST_F(HitWaterTest, NothingSpawnedPlaysTheSoundAtThePoint)
{
	Pool->terrainnum[sector_t::floor] = BARE;
	const DVector3 at = PoolPoint(0.);
	EXPECT_TRUE(P_HitWater(DiverAt(0.), Pool, at));
	EXPECT_TRUE(InLevel(Drop).empty() && InLevel(Ripple).empty() && InLevel(Spray).empty());
	EXPECT_EQ(Sounds(), std::vector<std::string>{SplashSound(at, BigSound)});
}

TEST_F(HitWaterTest, AChunkThatCannotBeSpawnedEndsTheSplash)
{
	auto *vanishing = static_cast<PClassActor *>(RUNTIME_CLASS(ASelfDestroyer));
	if (vanishing->DefaultInstance == nullptr)
		vanishing->InitializeDefaults();
	Splashes[SPLASH_FULL].ChunkClass = vanishing;
	EXPECT_FALSE(P_HitWater(DiverAt(0.), Pool, PoolPoint(0.)));
	EXPECT_EQ(Count(Ripple), 0u);
	EXPECT_TRUE(Sounds().empty());
}

TEST_F(HitWaterTest, SplashActorsMayBeReplaced)
{
	PClassActor *foam = Class("Foam", Rows());
	Ripple->Replacement = foam;
	foam->Replacee = Ripple;
	EXPECT_TRUE(P_HitWater(DiverAt(0.), Pool, PoolPoint(0.)));
	Ripple->Replacement = nullptr;
	foam->Replacee = nullptr;
	EXPECT_EQ(Count(Ripple), 0u);
	AActor *base = Only(foam);
	ASSERT_NE(base, nullptr);
	EXPECT_EQ(Sounds(), std::vector<std::string>{SplashSound(base, BigSound)});
}

TEST_F(HitWaterTest, APlayersSplashWakesMonstersUnlessTheSplashOrTheCallerSaysNot)
{
	player_t player;
	struct Case
	{
		int terrain;
		bool alert;
		bool woken;
	} cases[] = {{WATER, true, true}, {WATER, false, false}, {QUIET, true, false}};
	for (const Case &c : cases)
	{
		Clear();
		Pool->terrainnum[sector_t::floor] = c.terrain;
		AActor *thing = DiverAt(0.);
		thing->player = &player;
		thing->Vel.Z = -10;
		// Two in the pool: one hears the splash, one is deaf to splashes.
		AActor *listener = DiverAt(0.);
		AActor *deaf = DiverAt(0.);
		deaf->flags4 |= MF4_NOSPLASHALERT;
		EXPECT_TRUE(P_HitWater(thing, Pool, PoolPoint(0.), false, c.alert));
		thing->player = nullptr;
		const std::vector<std::string> calls = StandInCalls();
		const std::string alert = ExpectCall("P_NoiseAlert", thing, thing, true, 0.);
		EXPECT_EQ(std::count(calls.begin(), calls.end(), alert), c.woken ? 1 : 0) << c.terrain << c.alert;
		EXPECT_EQ(listener->LastHeard.Get(), c.woken ? thing : nullptr) << c.terrain << c.alert;
		EXPECT_EQ(deaf->LastHeard.Get(), nullptr) << c.terrain << c.alert;
		EXPECT_EQ(Count(Ripple), 1u);
	}
	// The small splash never wakes anybody.
	Clear();
	AActor *light = DiverAt(0.);
	light->player = &player;
	light->Mass = 5;
	light->Vel.Z = -10;
	Pool->terrainnum[sector_t::floor] = WATER;
	P_HitWater(light, Pool, PoolPoint(0.));
	light->player = nullptr;
	EXPECT_EQ(Count(Drop), 1u);
	EXPECT_EQ(CountPrefix("P_NoiseAlert("), 0);
}

TEST_F(HitWaterTest, NoSplashFromDontSplashThingsOrPredictedPlayers)
{
	AActor *dry = DiverAt(0.);
	dry->flags3 |= MF3_DONTSPLASH;
	EXPECT_TRUE(P_HitWater(dry, Pool, PoolPoint(0.)));
	EXPECT_TRUE(InLevel(Ripple).empty() && InLevel(Spray).empty());
	EXPECT_TRUE(Sounds().empty());

	player_t player;
	player.cheats = CHEAT_PREDICTING;
	AActor *ghost = DiverAt(0.);
	ghost->player = &player;
	ghost->Vel.Z = -20;
	EXPECT_FALSE(P_HitWater(ghost, Pool, PoolPoint(0.), false, true, true));
	ghost->player = nullptr;
	EXPECT_TRUE(InLevel(Ripple).empty());
	EXPECT_TRUE(StandInCalls().empty());
}

TEST_F(HitWaterTest, ASurfaceAboveTheMiddleIsNotMetWhenCheckingAbove)
{
	// The diver is 56 tall, standing at 10: its middle is at 38.
	struct Case
	{
		double surface;
		bool missile;
		double vz;
		bool splashes;
	} cases[] = {
	    {38., false, 0, true},
	    {38.5, false, 0, false},
	    // A missile is compared where it was before this tic's move.
	    {45., true, -7, true},
	    {45.5, true, -7, false},
	    {31., true, 7, true},
	    {32., true, 7, false},
	};
	for (const Case &c : cases)
	{
		Clear();
		AActor *thing = DiverAt(10.);
		if (c.missile)
			thing->flags |= MF_MISSILE;
		thing->Vel.Z = c.vz;
		EXPECT_EQ(P_HitWater(thing, Pool, PoolPoint(c.surface), true), c.splashes) << c.surface;
		EXPECT_EQ(Count(Ripple), c.splashes ? 1u : 0u) << c.surface;
		// Without the check any height splashes.
		Clear();
		EXPECT_TRUE(P_HitWater(thing, Pool, PoolPoint(c.surface)));
		EXPECT_EQ(Count(Ripple), 1u);
	}
}

TEST_F(HitWaterTest, TouchingTheBottomUnderWaterDoesNotSplash)
{
	AActor *thing = DiverAt(0.);
	thing->waterlevel = 1;
	EXPECT_TRUE(P_HitWater(thing, Pool, PoolPoint(0.)));
	EXPECT_TRUE(InLevel(Ripple).empty());
	// Above the floor it does.
	EXPECT_TRUE(P_HitWater(thing, Pool, PoolPoint(0.5)));
	EXPECT_EQ(Count(Ripple), 1u);
	// And from the dry it does on the floor too.
	Clear();
	thing->waterlevel = 0;
	EXPECT_TRUE(P_HitWater(thing, Pool, PoolPoint(0.)));
	EXPECT_EQ(Count(Ripple), 1u);
}

// Deep water: a height-transfer sector makes the surface; the splash is not
// on the sector's own floor, so it is never reported as liquid.
TEST_F(HitWaterTest, DeepWaterSplashesButIsNotTheSectorsLiquidFloor)
{
	sector_t *control = Grid->Cell(2, 1);
	control->terrainnum[sector_t::floor] = GRAVEL;
	Pool->heightsec = control;
	struct Case
	{
		uint16_t moreflags;
		int poolterrain;
	} cases[] = {
	    // The control sector's floor decides only when its planes clip.
	    {0x4, STILL},
	    {0x4, WATER},
	    {0, WATER},
	};
	for (const Case &c : cases)
	{
		Clear();
		control->MoreFlags = c.moreflags;
		Pool->terrainnum[sector_t::floor] = c.poolterrain;
		AActor *rocket = DiverAt(40.);
		rocket->flags |= MF_MISSILE;
		EXPECT_FALSE(P_HitWater(rocket, Pool, PoolPoint(40.))) << c.moreflags << " " << c.poolterrain;
		EXPECT_EQ(Count(Ripple), 1u) << c.moreflags << " " << c.poolterrain;
	}
	// A splash index of -1 answers the terrain's flag even there.
	Clear();
	control->MoreFlags = 0;
	Pool->terrainnum[sector_t::floor] = STILL;
	EXPECT_TRUE(P_HitWater(DiverAt(40.), Pool, PoolPoint(40.)));
	EXPECT_TRUE(InLevel(Ripple).empty());
	// Forced, the sector's own floor terrain counts, and the water is still
	// not the sector's own floor.
	Clear();
	control->MoreFlags = 0x4;
	Pool->terrainnum[sector_t::floor] = WATER;
	EXPECT_FALSE(P_HitWater(DiverAt(40.), Pool, PoolPoint(40.), false, true, true));
	EXPECT_EQ(Count(Ripple), 1u);
	Pool->heightsec = nullptr;
	control->MoreFlags = 0;
}

TEST_F(HitWaterTest, ThreeDFloorsAtTheSurfaceGiveTheirModelsTerrain)
{
	sector_t *model = Grid->Cell(2, 1);
	model->terrainnum[sector_t::floor] = WATER;
	model->terrainnum[sector_t::ceiling] = SLUDGE;
	Pool->terrainnum[sector_t::floor] = SOLID;
	// The water splash throws a chunk and leaves a ripple, the sludge splash
	// only throws a chunk.
	struct Case
	{
		const char *what;
		unsigned flags;
		int alpha;
		double z;
		bool ceiling;
		bool result;
		size_t ripples, chunks;
	} cases[] = {
	    {"swimmable", 0x11, 0, 64., false, true, 1, 1},
	    {"solid", 0x3, 0, 64., false, true, 1, 1},
	    {"visible only", 0x1, 128, 64., false, true, 1, 1},
	    {"half a unit under the top", 0x11, 0, 63.5, false, true, 1, 1},
	    {"half a unit over the top", 0x11, 0, 64.5, false, true, 1, 1},
	    {"the model's ceiling as top", 0x11, 0, 64., true, true, 0, 1},
	    // A floor that does not exist is passed over: the pool's own solid
	    // floor answers.
	    {"gone", 0x10, 0, 64., false, false, 0, 0},
	    // Neither solid, swimmable nor visible: no surface, but something
	    // inside the water between the point and the thing's floor.
	    {"invisible", 0x1, 0, 64., false, false, 0, 0},
	};
	for (const Case &c : cases)
	{
		Clear();
		XFloor water(model, 32, 64, c.flags, c.alpha);
		water.rover.top.isCeiling = c.ceiling;
		Pool->e->XFloor.ffloors.Push(&water.rover);
		AActor *thing = DiverAt(80.);
		// The thing is over the floor of the sector far below.
		thing->floorz = 0;
		EXPECT_EQ(P_HitWater(thing, Pool, PoolPoint(c.z)), c.result) << c.what;
		EXPECT_EQ(Count(Ripple), c.ripples) << c.what;
		EXPECT_EQ(Count(Spray), c.chunks) << c.what;
		Pool->e->XFloor.ffloors.Clear();
		thing->Destroy();
	}
}

TEST_F(HitWaterTest, AThingOnSomethingInsideTheWaterDoesNotSplash)
{
	sector_t *model = Grid->Cell(2, 1);
	model->terrainnum[sector_t::floor] = SOLID;
	// A block from 16 to 24 under a pool whose surface is the sector's floor
	// terrain: landing on the block at 24 is not meeting the water.
	XFloor block(model, 16, 24, 0x1);
	Pool->e->XFloor.ffloors.Push(&block.rover);
	AActor *thing = DiverAt(24.);
	thing->floorz = 16;
	EXPECT_FALSE(P_HitWater(thing, Pool, PoolPoint(30.)));
	EXPECT_TRUE(InLevel(Ripple).empty());
	// A block whose bottom lies below the thing's floor is not under it.
	thing->floorz = 16.5;
	EXPECT_TRUE(P_HitWater(thing, Pool, PoolPoint(30.)));
	EXPECT_EQ(Count(Ripple), 1u);
	// Nor is one whose bottom is not below the point.
	Clear();
	thing->floorz = 0;
	EXPECT_TRUE(P_HitWater(thing, Pool, PoolPoint(16.)));
	EXPECT_EQ(Count(Ripple), 1u);
	// Forced splashes do not look at 3D floors.
	Clear();
	EXPECT_TRUE(P_HitWater(thing, Pool, PoolPoint(30.), false, true, true));
	EXPECT_EQ(Count(Ripple), 1u);
}

TEST_F(HitWaterTest, LandingOnTheLiquidFloorSplashes)
{
	AActor *faller = DiverAt(0.);
	faller->Vel.Z = -8;
	EXPECT_TRUE(P_HitFloor(faller));
	AActor *base = Only(Ripple);
	ASSERT_NE(base, nullptr);
	EXPECT_EQ(base->pos, PoolPoint(0.));
	AActor *chunk = Only(Spray);
	ASSERT_NE(chunk, nullptr);
	EXPECT_EQ(chunk->target, faller);
	// Above the floor nothing is met.
	Clear();
	faller->pos.Z = 1;
	EXPECT_FALSE(P_HitFloor(faller));
	EXPECT_TRUE(InLevel(Ripple).empty());
}

TEST_F(HitWaterTest, TheScriptNativeSplashesWithTheDeclaredDefaults)
{
	const AFuncDesc *desc = FindNativeRecord("AActor", "HitWater");
	ASSERT_NE(desc, nullptr);
	AActor *thing = DiverAt(10.);
	thing->Vel.Z = -8;
	player_t player;
	thing->player = &player;
	const auto call = [&](std::vector<VMValue> params) {
		TArray<VMValue> defaults;
		// self, sec, pos (three cells), checkabove, alert, force.
		for (VMValue v : {VMValue(), VMValue(), VMValue(), VMValue(), VMValue(), VMValue(0), VMValue(1), VMValue(0)})
			defaults.Push(v);
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_EQ(desc->Function(params.data(), defaults, int(params.size()), &ret, 1), 1);
		return result;
	};
	const DVector3 at = PoolPoint(50.);
	// Check-above off by default: a surface above the middle splashes, and
	// a player's splash alerts.
	EXPECT_EQ(call({VMValue(static_cast<DObject *>(thing)), VMValue(static_cast<void *>(Pool)), VMValue(at.X),
	              VMValue(at.Y), VMValue(at.Z)}),
	    1);
	EXPECT_EQ(Count(Ripple), 1u);
	EXPECT_EQ(CountPrefix("P_NoiseAlert("), 1);
	Clear();
	EXPECT_EQ(call({VMValue(static_cast<DObject *>(thing)), VMValue(static_cast<void *>(Pool)), VMValue(at.X),
	              VMValue(at.Y), VMValue(at.Z), VMValue(1)}),
	    0);
	EXPECT_TRUE(InLevel(Ripple).empty());
	// No alert asked: splash without waking anybody.
	EXPECT_EQ(call({VMValue(static_cast<DObject *>(thing)), VMValue(static_cast<void *>(Pool)), VMValue(at.X),
	              VMValue(at.Y), VMValue(at.Z), VMValue(0), VMValue(0)}),
	    1);
	EXPECT_EQ(CountPrefix("P_NoiseAlert("), 0);
	// Forced: a player stepping in gently splashes.
	Clear();
	thing->Vel.Z = 0;
	EXPECT_EQ(call({VMValue(static_cast<DObject *>(thing)), VMValue(static_cast<void *>(Pool)), VMValue(at.X),
	              VMValue(at.Y), VMValue(at.Z), VMValue(0), VMValue(0), VMValue(1)}),
	    1);
	EXPECT_EQ(Count(Ripple), 1u);
	thing->player = nullptr;

	// Without a sector there is no surface: the script is stopped.
	try
	{
		call({VMValue(static_cast<DObject *>(thing)), VMValue(static_cast<void *>(nullptr)), VMValue(at.X),
		    VMValue(at.Y), VMValue(at.Z)});
		ADD_FAILURE() << "a null sector did not abort";
	}
	catch (const CVMAbortException &err)
	{
		EXPECT_NE(strstr(err.GetMessage(), "In function parameter sec"), nullptr) << err.GetMessage();
	}
}

} // namespace
