// The particles actors show every tic, sparks, splashes and the burst of a
// leaving player, on a generated grid level with a small pool and M_Random
// seeded through a twin so that every position and colour is exact.

#include <cmath>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "combat/p_effects.h"
#include "core/m_random.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_blockmap.h"
#include "objects/dargs.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "support/command_line.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/stream_twin.h"
#include "support/temp_dir.h"

namespace
{

// Swaps the global command line for one with a pool of 200 particles before P_InitEffects, loads a
// grid level and makes a plain actor in cell (0,0) the console player's camera. Every test then
// calls P_RunEffects or a draw function directly and reads the pool back. TearDown clears what the
// tests may leave behind, deletes the new command line and puts back the saved one.
class ActorEffectsTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		SavedArgs = Args;
		// The 200 set here is the count the full-pool test fills to, so the swap has to come
		// before P_InitEffects.
		Args = NewArgs({"thyrrel", "-numparticles", "200"});
		P_InitEffects();
		LoadLevel();
		Plain = Class("FXAC");
		// The camera stands in cell (0,0) and each effector in cell (1,1), so the reject test can
		// block just the pair of their sectors.
		Camera = Spawn(Plain, Grid->CenterX(0), Grid->CenterY(0));
		players[consoleplayer].camera = Camera;
		cl_rockettrails = 1;
	}
	void TearDown() override
	{
		players[consoleplayer].camera = nullptr;
		// The reject test points rejectmatrix at a vector local to that test, and the pointer
		// would dangle once the test ends.
		rejectmatrix = nullptr;
		cl_rockettrails = 1;
		delete Args;
		Args = SavedArgs;
		P_DeinitParticles();
		TickTest::TearDown();
	}

	// Radius 16, height 48 and spawn height 8 feed the expected values below. The rocket's trail
	// starts 2 × 16 behind it, and the fountain particle sits at 8 + 48 + 1. Both arguments are
	// truncated to uint8_t.
	AActor *Effector(int effects, int fountain = 0)
	{
		AActor *actor = Spawn(Plain, Grid->CenterX(1), Grid->CenterY(1), 8);
		actor->radius = 16;
		actor->Height = 48;
		actor->effects = uint8_t(effects);
		actor->fountaincolor = uint8_t(fountain);
		return actor;
	}

	// Walks the pool's active chain from ActiveParticles through NextInPool until NO_PARTICLE.
	// Made reverses this order to get oldest first, so this list is newest first.
	static std::vector<particle_t *> Active()
	{
		std::vector<particle_t *> list;
		for (uint16_t i = ActiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
			list.push_back(&Particles[i]);
		return list;
	}
	// Oldest first, the order the effect made them.
	static std::vector<particle_t *> Made()
	{
		std::vector<particle_t *> list = Active();
		std::reverse(list.begin(), list.end());
		return list;
	}

	DArgs *SavedArgs = nullptr;
	PClassActor *Plain = nullptr;
	AActor *Camera = nullptr;
};

// Each case runs one tic on a fresh pool. Worked count: with every effect on at maptime 5 the
// rocket gives 7, the grenade 6, the sparkles 3 and the fountain 1, for 17. With trails off, only
// 3 + 1 = 4 remain, so cl_rockettrails gates the grenade splash as well.
TEST_F(ActorEffectsTest, EachEffectMakesItsParticlesAndRocketTrailsFollowTheVariable)
{
	struct Case
	{
		const char *what;
		int effects, fountain, maptime, trails;
		size_t count;
	} cases[] = {
	    {"rocket: fire and six smoke", FX_ROCKETTRAIL, 0, 0, 1, 7},
	    {"rocket without particle trails", FX_ROCKETTRAIL, 0, 0, 0, 0},
	    {"rocket with trails as actors only", FX_ROCKETTRAIL, 0, 0, 2, 0},
	    {"grenade: a splash of six", FX_GRENADETRAIL, 0, 0, 1, 6},
	    {"fountain on an odd tic", 0, 3, 1, 1, 1},
	    {"fountain on an even tic", 0, 3, 2, 1, 0},
	    {"respawn sparkles", FX_RESPAWNINVUL, 0, 0, 1, 3},
	    {"all of them, trails off", FX_ROCKETTRAIL | FX_GRENADETRAIL | FX_RESPAWNINVUL, 7, 5, 0, 4},
	    {"all of them", FX_ROCKETTRAIL | FX_GRENADETRAIL | FX_RESPAWNINVUL, 7, 5, 1, 17},
	    {"a fountain colour out of range", 0, 8, 1, 1, 0},
	};
	for (const Case &c : cases)
	{
		P_ClearParticles();
		AActor *actor = Effector(c.effects, c.fountain);
		actor->Vel = DVector3(3, 4, 0);
		level.maptime = c.maptime;
		cl_rockettrails = c.trails;
		P_RunEffects();
		EXPECT_EQ(Active().size(), c.count) << c.what;
		// Otherwise the actor would still be there for the next case and add its own particles to
		// that count.
		actor->Destroy();
	}
}

TEST_F(ActorEffectsTest, OnlyActorsWithEffectsSeenFromTheCamerasSectorRun)
{
	AActor *plain = Effector(0);
	Effector(FX_RESPAWNINVUL);
	(void)plain;
	// No camera: nothing.
	players[consoleplayer].camera = nullptr;
	P_RunEffects();
	EXPECT_TRUE(Active().empty());
	// The camera's sector cannot see the actor's: nothing either.
	players[consoleplayer].camera = Camera;
	const unsigned count = level.sectors.Size();
	// One bit for each ordered pair of sectors, rounded up to whole bytes. With 10 sectors that is
	// 100 bits in 13 bytes.
	std::vector<uint8_t> reject((count * count + 7) / 8, 0);
	// The row is the camera's sector and the column is the actor's, matching the order the blocked
	// lookup expects.
	const unsigned bit = unsigned(Camera->Sector->sectornum) * count + unsigned(Grid->Cell(1, 1)->sectornum);
	reject[bit >> 3] = uint8_t(1 << (bit & 7));
	rejectmatrix = reject.data();
	P_RunEffects();
	EXPECT_TRUE(Active().empty());
	reject[bit >> 3] = 0;
	P_RunEffects();
	// Three is the respawn sparkles' count from the table above; the plain actor adds none.
	EXPECT_EQ(Active().size(), 3u);
}

TEST_F(ActorEffectsTest, RocketFireAndSmokeAreExact)
{
	AActor *rocket = Effector(FX_ROCKETTRAIL);
	rocket->Vel = DVector3(0, 10, 2);
	// Seeds M_Random and a twin with the same seed, so each twin.Byte() replays the effect's next
	// draw. The reads below must follow exactly the order the effect draws in.
	FStreamTwin twin(M_Random, 5);
	P_RunEffects();
	const std::vector<particle_t *> made = Made();
	ASSERT_EQ(made.size(), 7u);
	const DAngle moveangle(90.);
	// The velocity (0, 10) gives a heading of 90°, so the trail starts about 32 units behind the
	// rocket on Y.
	const double backx = -2 * 16 * moveangle.Cos(), backy = -2 * 16 * moveangle.Sin();
	// 48 × (2/3 − 1/4) = 20 above the rocket's base.
	const double backz = 48 * (2. / 3 - 2. / 8);
	const DAngle side(180.);
	for (size_t i = 0; i < made.size(); i++)
	{
		// The first draw is the life, 3 to 34 tics, followed by six jitter bytes centred on zero.
		const int life = 3 + (twin.Byte() & 31);
		double jitter[6];
		for (double &j : jitter)
			j = twin.Byte() - 128;
		// The spot along last tic's path is set back by Vel × pathdist, so X stays put and Y moves
		// back up to 10.
		const double pathdist = twin.Byte() / 256.;
		double z = rocket->pos.Z + backz - 2 * pathdist;
		// Only the smoke particles take an extra height draw; the fire particle does not.
		if (i > 0)
			z += twin.Byte() / 64.;
		const double speed = (twin.Byte() - 128) * 0.005;
		const particle_t &p = *made[i];
		EXPECT_EQ(p.TicsLeft, life) << i;
		EXPECT_EQ(p.Position, DVector3(rocket->pos.X + backx - 0 * pathdist, rocket->pos.Y + backy - 10 * pathdist, z))
		    << i;
		// The jitter index is the same one in each axis: Z takes jitter[0], Y jitter[1], X
		// jitter[2] and the Z acceleration jitter[3].
		EXPECT_EQ(p.Velocity.X, jitter[2] / 4096 + side.Cos() * speed) << i;
		EXPECT_EQ(p.Velocity.Y, jitter[1] / 4096 + side.Sin() * speed) << i;
		if (i == 0)
		{
			EXPECT_EQ(p.Velocity.Z, jitter[0] / 4096 - 1. / 36);
			EXPECT_EQ(p.Acceleration.Z, jitter[3] / 16384 - 0.05);
			EXPECT_EQ(p.PaletteColor, EffectColors.cffff00);
			EXPECT_EQ(p.DrawSize, 2.);
		}
		else
		{
			EXPECT_EQ(p.Velocity.Z, jitter[0] / 4096 + 0.0125) << i;
			EXPECT_EQ(p.Acceleration.Z, jitter[3] / 16384 + 0.025) << i;
			// A colour draw whose low three bits are zero gives the darker smoke, about one
			// particle in eight.
			EXPECT_EQ(p.PaletteColor, (twin.Byte() & 7) == 0 ? EffectColors.c555555 : EffectColors.cababab) << i;
			EXPECT_EQ(p.DrawSize, 3.);
		}
	}
}

TEST_F(ActorEffectsTest, FountainsTakeTheirPairByTheLastDraw)
{
	struct Pair
	{
		uint32_t first, second;
	};
	const Pair pairs[7] = {{0xff0000, 0xff7f7f}, {0x00c800, 0x7fff7f}, {0x0000ff, 0x7f7fff}, {0xffff00, 0xffffb4},
	    {0x7800a0, 0xc81eff}, {0x000000, 0x323232}, {0xd2d2d2, 0xffffff}};
	// Fountains emit only on odd tics, so maptime 3 yields exactly one particle per run.
	level.maptime = 3;
	for (int colour = 1; colour <= 7; colour++)
	{
		for (uint32_t seed = 1; seed < 12; seed++)
		{
			P_ClearParticles();
			AActor *actor = Effector(0, colour);
			FStreamTwin twin(M_Random, seed);
			P_RunEffects();
			ASSERT_EQ(Active().size(), 1u);
			// Skipping these six draws keeps the twin in step with the effect before the angle and
			// distance are read.
			for (int i = 0; i < 6; i++) // the jitter
				twin.Byte();
			// The angle is spread over a full turn in 256 steps, and the distance lies from 0 to
			// just under 16.
			const DAngle an(twin.Byte() * 360. / 256);
			const double out = twin.Byte() * 16. / 256;
			const particle_t &p = *Active()[0];
			EXPECT_EQ(p.Position, DVector3(actor->pos.X + an.Cos() * out, actor->pos.Y + an.Sin() * out, 8 + 48 + 1));
			EXPECT_EQ(p.TicsLeft, 51);
			// The final draw picks the colour: below 30, the second colour of the pair at size 4;
			// otherwise the first at size 6.
			const bool second = twin.Byte() < 30;
			EXPECT_EQ(p.DrawSize, second ? 4. : 6.);
			EXPECT_EQ(p.PaletteColor & 0xFFFFFF, second ? pairs[colour - 1].second : pairs[colour - 1].first)
			    << colour;
			actor->Destroy();
		}
	}
}

TEST_F(ActorEffectsTest, SparksOnlyForKindOne)
{
	const DVector3 at(Grid->CenterX(2), Grid->CenterY(0), 40);
	// Kinds 0, 2 and 5 make no sparks.
	for (int kind : {0, 2, 5})
	{
		P_DrawSplash(10, at, DAngle(0.), kind);
		EXPECT_TRUE(Active().empty()) << kind;
	}
	FStreamTwin twin(M_Random, 9);
	P_DrawSplash(3, at, DAngle(30.), 1);
	const std::vector<particle_t *> made = Made();
	ASSERT_EQ(made.size(), 3u);
	// The angle is kept outside the loop because each spark turns it further by its draw, up to
	// 45°, from where the last spark ended. That is why the oldest-first order matters.
	DAngle angle(30.);
	for (const particle_t *p : made)
	{
		double jitter[6];
		for (double &j : jitter)
			j = twin.Byte() - 128;
		EXPECT_EQ(p->PaletteColor, (twin.Byte() & 0x80) ? EffectColors.cff7800 : EffectColors.cffaa00);
		EXPECT_EQ(p->Velocity.Z, jitter[0] / 4096 - twin.Byte() / 128.);
		EXPECT_EQ(p->Acceleration.Z, jitter[3] / 16384 - 1. / 8);
		EXPECT_EQ(p->Acceleration.X, jitter[5] / 16384 + (twin.Byte() - 128) / 8192.);
		EXPECT_EQ(p->Acceleration.Y, jitter[4] / 16384 + (twin.Byte() - 128) / 8192.);
		EXPECT_EQ(p->Position.Z, 40 - twin.Byte() / 64.);
		angle += DAngle(twin.Byte() * 45. / 256);
		// The X and Y offsets each take their own draw of 0 to 15.
		EXPECT_EQ(p->Position.X, at.X + angle.Cos() * (twin.Byte() & 15));
		EXPECT_EQ(p->Position.Y, at.Y + angle.Sin() * (twin.Byte() & 15));
		EXPECT_EQ(p->DrawSize, 2.);
		EXPECT_EQ(p->TicsLeft, 10);
		EXPECT_EQ(p->OpacityStep, 0.1f);
	}
}

TEST_F(ActorEffectsTest, SplashColoursAndHeightsByKindAndMode)
{
	const DVector3 at(Grid->CenterX(2), Grid->CenterY(0), 40);
	struct Case
	{
		int kind;
		uint32_t a, b;
	} kinds[] = {
	    {0, EffectColors.blood1, EffectColors.blood2},
	    {1, EffectColors.c323232, EffectColors.c808080},
	    {2, EffectColors.c323232, EffectColors.c555555},
	    {0x00ff9030, ParticlePaletteColor(0xff9030), ParticlePaletteColor(0x553010)},
	};
	// Kind 0x00ff9030 is taken as a colour; the other kinds pick fixed pairs. Each run must show
	// exactly the two colours of its pair.
	for (const Case &c : kinds)
	{
		for (int updown : {0, 1, 2})
		{
			P_ClearParticles();
			P_DrawSplash2(50, at, DAngle(90.), updown, c.kind);
			const std::vector<particle_t *> made = Active();
			ASSERT_EQ(made.size(), 50u);
			std::set<uint32_t> colours;
			for (const particle_t *p : made)
			{
				colours.insert(p->PaletteColor);
				EXPECT_EQ(p->DrawSize, 4.);
				EXPECT_EQ(p->TicsLeft, 12);
				EXPECT_EQ(p->Opacity, 1.f);
				EXPECT_EQ(p->OpacityStep, float(1. / 12));
				EXPECT_EQ(p->Acceleration.Z, -1. / 22);
				EXPECT_LE(fabs(p->Position.X - at.X), 16.);
				EXPECT_LE(fabs(p->Position.Y - at.Y), 16.);
				if (updown == 2)
				{
					EXPECT_GT(p->Position.Z, at.Z) << "mode 2 stays above";
				}
				// The height bound is 128 × 375 / 4096 ≈ 11.7, or ≈ 23.4 in mode 2, which keeps
				// the particles strictly above the splash point.
				EXPECT_LE(fabs(p->Position.Z - at.Z), (updown == 2 ? 256 : 128) * 375. / 4096);
				// Kind 0 does not spread sideways.
				EXPECT_EQ(p->Velocity.X == 0 && p->Velocity.Y == 0, c.kind == 0) << c.kind;
			}
			EXPECT_EQ(colours, (std::set<uint32_t>{c.a, c.b})) << c.kind;
		}
	}
	// Modes 0 and other are mirror images of one draw.
	FStreamTwin twin(M_Random, 3);
	P_ClearParticles();
	P_DrawSplash2(1, at, DAngle(0.), 0, 1);
	const double around = Active()[0]->Position.Z;
	// Reseeding gives the second splash the same draws, so only the mode differs and the heights
	// mirror each other about at.Z.
	twin.Seed(M_Random, 3);
	P_ClearParticles();
	P_DrawSplash2(1, at, DAngle(0.), 7, 1);
	EXPECT_EQ(Active()[0]->Position.Z - at.Z, at.Z - around);
}

TEST_F(ActorEffectsTest, AFullPoolCutsSplashesShort)
{
	const DVector3 at(Grid->CenterX(2), Grid->CenterY(0), 40);
	// 150 of the 200 fit, and the second call is cut at the remaining 50.
	P_DrawSplash2(150, at, DAngle(0.), 2, 1);
	EXPECT_EQ(Active().size(), 200u - 0u - 50u);
	P_DrawSplash2(150, at, DAngle(0.), 2, 1);
	EXPECT_EQ(Active().size(), 200u);
	// With the pool full, neither the sparks nor the burst should take a single draw from
	// M_Random.
	const int index = M_Random.GetIndex();
	P_DrawSplash(5, at, DAngle(0.), 1);
	P_DisconnectEffect(Camera);
	EXPECT_EQ(M_Random.GetIndex(), index) << "nothing made, nothing drawn";
}

TEST_F(ActorEffectsTest, TheDisconnectBurstSurroundsTheBody)
{
	// A null body returns without making anything.
	P_DisconnectEffect(nullptr);
	EXPECT_TRUE(Active().empty());
	AActor *body = Effector(0);
	P_DisconnectEffect(body);
	const std::vector<particle_t *> made = Active();
	ASSERT_EQ(made.size(), 64u);
	std::set<uint32_t> colours;
	for (const particle_t *p : made)
	{
		colours.insert(p->PaletteColor);
		EXPECT_EQ(p->DrawSize, 4.);
		EXPECT_EQ(p->TicsLeft, 70);
		EXPECT_LE(fabs(p->Position.X - body->pos.X), 16.);
		EXPECT_LE(fabs(p->Position.Y - body->pos.Y), 16.);
		EXPECT_GE(p->Position.Z, body->pos.Z);
		EXPECT_LT(p->Position.Z, body->pos.Z + 48);
		// The bound allows the largest positive jitter and still requires some downward pull.
		EXPECT_LT(p->Acceleration.Z, 128. / 16384 - 1. / 4096 + 1e-12);
	}
	EXPECT_EQ(colours, (std::set<uint32_t>{EffectColors.c7d1818, EffectColors.c9a3131}));
}

constexpr const char *SparkerScript = "version \"2.4\"\n"
                                      "class Sparker : Actor\n"
                                      "{\n"
                                      "\tvoid Sparks(int count)\n"
                                      "\t{\n"
                                      "\t\tDrawSplash(count, 45, 1);\n"
                                      "\t\tDrawSplash(count, 45, 2);\n"
                                      "\t}\n"
                                      "}\n";

// Compiles the script into a temporary archive and uses P_InitParticles without the command-line
// override that the other fixture sets.
class SparkerScriptTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// A native class of the test programs that the archive's script
		// classes are checked against.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "sparker.wad", SparkerScript, Error, Printed);
		LoadLevel();
		P_InitParticles();
	}
	void TearDown() override
	{
		P_DeinitParticles();
		TickTest::TearDown();
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(SparkerScriptTest, ScriptsDrawSparksThroughTheEngineArchive)
{
	ASSERT_EQ(Error, "") << Printed;
	auto *cls = static_cast<PClassActor *>(PClass::FindClass(FName("Sparker")));
	ASSERT_NE(cls, nullptr);
	AActor *sparker = Spawn(cls, Grid->CenterX(2), Grid->CenterY(1), 16);
	PFunction *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName("Sparks"), true));
	ASSERT_NE(func, nullptr);
	VMValue params[] = {VMValue(static_cast<DObject *>(sparker)), VMValue(12)};
	// Self goes first as the object, then the count; the call has two arguments and no return
	// values.
	GlobalVMStack.Call(func->VariantList[0].Impl, params, 2, nullptr, 0);
	std::vector<particle_t *> made;
	for (uint16_t i = ActiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
		made.push_back(&Particles[i]);
	ASSERT_EQ(made.size(), 12u) << "kind 2 makes nothing";
	for (const particle_t *p : made)
	{
		EXPECT_LE(fabs(p->Position.X - sparker->pos.X), 15.);
		// A kind-1 spark drops below the given height by less than 4, and its sideways offset is
		// at most 15.
		EXPECT_LE(p->Position.Z, 16.);
		EXPECT_GT(p->Position.Z, 16. - 4);
		EXPECT_EQ(p->DrawSize, 2.);
	}
}

} // namespace
