// Bullet puffs spawned into a small level: height draw, tics, hit
// pointers, facing, hit states, particles, sounds and the script native.

#include <string>
#include <vector>

#include "combat/p_effects.h"
#include "support/attack_fixture.h"
#include "support/native_lookup.h"
#include "support/particle_redraw.h"

namespace
{

using PSpawnpuffLog = std::vector<std::string>;

// Loads the attack level, turns the particle setting off and gives a fresh Puff class four states
// with frames A to D, six tics each. Because every state has its own frame, each test can tell
// which state a puff ended up in by comparing its current state.
class SpawnPuffTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		LoadLevel();
		cl_pufftype = 0;
		Puff = NewActorClass(RootActorClass(), "Puff");
		DefineStates(Puff, {{.Label = "Spawn", .Frames = "TNT1 A 6", .UseFlags = SUF_ACTOR},
		                       {.Label = "Melee", .Frames = "TNT1 B 6", .UseFlags = SUF_ACTOR},
		                       {.Label = "Crash", .Frames = "TNT1 C 6", .UseFlags = SUF_ACTOR},
		                       {.Label = "Death.Extreme", .Frames = "TNT1 D 6", .UseFlags = SUF_ACTOR}});
	}

	// Returns the class defaults. The tests change flags on this object between cases, and the
	// next puff spawned from Puff carries them.
	AActor *Defaults() { return GetDefaultByType(Puff); }

	// Every shot here comes at angle 30 with pitch -60. The puff therefore faces 30 + 180 = 210,
	// and the spray direction is -60. The up-down mode is 2 unless the caller passes another.
	AActor *Spawn(int flags, AActor *vict = nullptr, int updown = 2)
	{
		return P_SpawnPuff(Self, Puff, At, DAngle(30.), DAngle(-60.), updown, flags, vict);
	}

	// The particles in the pool, oldest first.
	static PSpawnpuffLog Sprays() { return FParticleRedraw::Made(); }
	// Keeps only the logged sound calls. Eight is the length of the "S_Sound(" prefix, so lines
	// for any other service are dropped.
	static PSpawnpuffLog Sounds()
	{
		PSpawnpuffLog found;
		for (const std::string &line : StandInCalls())
		{
			if (line.compare(0, 8, "S_Sound(") == 0)
				found.push_back(line);
		}
		return found;
	}

	// Inside the level's middle low cell.
	const DVector3 At = DVector3(-100., -100., 40.);
	// Null until SetUp creates the class, so no test may call Spawn before SetUp.
	PClassActor *Puff = nullptr;
	FParticleRedraw Pool;
};

TEST_F(SpawnPuffTest, ANullClassSpawnsNothingAndDrawsNothing)
{
	// The twin is seeded the same way as pr_spawnpuff. Comparing the next byte of each shows
	// whether the call consumed any random numbers.
	FStreamTwin twin(pr_spawnpuff, 4);
	EXPECT_EQ(P_SpawnPuff(Self, nullptr, At, DAngle(0.), DAngle(0.), 2, 0), nullptr);
	// The stream is where it was: its next byte is the twin's first.
	EXPECT_EQ(pr_spawnpuff(), twin.Byte());
	EXPECT_TRUE(StandInCalls().empty());
	EXPECT_TRUE(Sprays().empty());
}

TEST_F(SpawnPuffTest, HeightMovesByTheDrawUnlessAskedNotTo)
{
	// PF_NORANDOMZ on its own and together with PF_HITTHING both cover every combination of the
	// two flags.
	for (int flags : {0, int(PF_HITTHING), int(PF_NORANDOMZ), PF_NORANDOMZ | PF_HITTHING})
	{
		SCOPED_TRACE(flags);
		// Offsetting the seed by the flags gives each case its own draw.
		FStreamTwin twin(pr_spawnpuff, 11 + flags);
		AActor *puff = Spawn(flags);
		ASSERT_NE(puff, nullptr);
		// The height moves by Diff divided by 64. For example, a Diff of 32 lifts the puff half a
		// unit; with PF_NORANDOMZ the height does not move at all.
		const double dz = (flags & PF_NORANDOMZ) ? 0. : twin.Diff() / 64.;
		EXPECT_EQ(puff->pos, At + DVector3(0., 0., dz));
		// It faces back along the shot.
		EXPECT_EQ(puff->angle, DAngle(210.));
		// Nothing more was drawn.
		EXPECT_EQ(pr_spawnpuff(), twin.Byte());
	}
}

TEST_F(SpawnPuffTest, ARandomizedPuffLosesUpToThreeTicsKeepingOne)
{
	// A duration of -1 means the state never ends, so it loses no tics and draws no number.
	// Durations 6 and 1 each take one draw.
	struct Case
	{
		const char *Frames;
		bool Draws;
	} cases[] = {{"TNT1 A 6", true}, {"TNT1 A 1", true}, {"TNT1 A -1", false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Frames);
		PClassActor *cls = NewActorClass(RootActorClass(), "Sparkle");
		DefineStates(cls, {{.Label = "Spawn", .Frames = c.Frames, .UseFlags = SUF_ACTOR}});
		// With MF4_RANDOMIZE set on the defaults, every puff of this class draws to shorten its
		// first state.
		GetDefaultByType(cls)->flags4 |= MF4_RANDOMIZE;
		for (uint32_t seed = 1; seed <= 8; seed++)
		{
			FStreamTwin twin(pr_spawnpuff, seed);
			AActor *puff = P_SpawnPuff(Self, cls, At, DAngle(0.), DAngle(0.), 2, PF_NORANDOMZ);
			ASSERT_NE(puff, nullptr);
			const int tics = puff->curstate->Tics;
			// The low two bits of the byte are taken off the duration, with a floor of one tic.
			// For example, 6 tics with byte 7 gives 6 - 3 = 3, and 1 tic with byte 2 stays at 1.
			const int expected = c.Draws ? std::max(1, tics - (twin.Byte() & 3)) : tics;
			EXPECT_EQ(puff->tics, expected) << seed;
			EXPECT_EQ(pr_spawnpuff(), twin.Byte()) << seed;
		}
	}
}

TEST_F(SpawnPuffTest, TheVictimBecomesThePointersTheFlagsAsk)
{
	struct Case
	{
		const char *Name;
		uint32_t Flags5, Flags7;
		bool WithVictim;
		bool Target, Master, Tracer, OwnerTarget;
	} cases[] = {
	    {"none", 0, 0, true, false, false, false, false},
	    {"target", 0, MF7_HITTARGET, true, true, false, false, false},
	    {"master", 0, MF7_HITMASTER, true, false, true, false, false},
	    {"tracer", 0, MF7_HITTRACER, true, false, false, true, false},
	    {"all without a victim", 0, MF7_HITTARGET | MF7_HITMASTER | MF7_HITTRACER, false, false, false, false, false},
	    {"the owner wins the target", MF5_PUFFGETSOWNER, MF7_HITTARGET | MF7_HITTRACER, true, false, false, true,
	        true},
	    {"the owner without a victim", MF5_PUFFGETSOWNER, 0, false, false, false, false, true},
	};
	for (const Case &c : cases)
	{
		Defaults()->flags5 = c.Flags5;
		Defaults()->flags7 = c.Flags7;
		AActor *puff = Spawn(PF_HITTHING, c.WithVictim ? Victim : nullptr);
		ASSERT_NE(puff, nullptr) << c.Name;
		// With MF5_PUFFGETSOWNER the shooter becomes the target, even when MF7_HITTARGET asks for
		// the victim. It also gets the target when there is no victim, and in that case the tracer
		// still follows its own flag.
		AActor *target = c.OwnerTarget ? Self : c.Target ? Victim : nullptr;
		EXPECT_EQ(puff->target.ForceGet(), target) << c.Name;
		EXPECT_EQ(puff->master.ForceGet(), c.Master ? Victim : nullptr) << c.Name;
		EXPECT_EQ(puff->tracer.ForceGet(), c.Tracer ? Victim : nullptr) << c.Name;
	}
}

TEST_F(SpawnPuffTest, TheHitChoosesTheState)
{
	FState *spawn = Defaults()->SpawnState;
	struct Case
	{
		const char *Name;
		int Flags;
		// A label path is looked up with an exact match, so "Death.Extreme" never falls back to
		// plain "Death".
		const char *Expected; // a label path, or null for the spawn state
	} cases[] = {
	    {"a wall: crash", 0, "Crash"},
	    {"a wall in melee range: crash first", PF_MELEERANGE, "Crash"},
	    {"an actor: no crash", PF_HITTHING, nullptr},
	    {"a bleeding actor: extreme death", PF_HITTHING | PF_HITTHINGBLEED, "Death.Extreme"},
	    {"a bleeding actor in melee range", PF_HITTHING | PF_HITTHINGBLEED | PF_MELEERANGE, "Death.Extreme"},
	    {"an actor in melee range: the melee state", PF_HITTHING | PF_MELEERANGE, "Melee"},
	};
	for (const Case &c : cases)
	{
		AActor *puff = Spawn(c.Flags);
		ASSERT_NE(puff, nullptr) << c.Name;
		// A missing state would make the comparison meaningless, hence the assertion.
		FState *expected = c.Expected != nullptr ? Puff->FindStateByString(c.Expected, true) : spawn;
		ASSERT_NE(expected, nullptr) << c.Name;
		EXPECT_EQ(puff->curstate, expected) << c.Name;
	}

	// The extreme death is matched exactly: a plain "Death" is no such
	// state, and without a crash state a wall hit keeps the spawn state.
	PClassActor *plain = NewActorClass(RootActorClass(), "PlainPuff");
	DefineStates(plain, {{.Label = "Spawn", .Frames = "TNT1 A 6", .UseFlags = SUF_ACTOR},
	                        {.Label = "Death", .Frames = "TNT1 B 6", .UseFlags = SUF_ACTOR}});
	for (int flags : {0, PF_HITTHING | PF_HITTHINGBLEED, PF_HITTHING | PF_MELEERANGE})
	{
		AActor *puff = P_SpawnPuff(Self, plain, At, DAngle(0.), DAngle(0.), 2, flags);
		ASSERT_NE(puff, nullptr) << flags;
		EXPECT_EQ(puff->curstate, puff->SpawnState) << flags;
	}
}

TEST_F(SpawnPuffTest, AReplacedPuffClassSpawnsItsReplacement)
{
	PClassActor *better = NewActorClass(RootActorClass(), "BetterPuff");
	// The replacement is cleared right after the spawn so that later tests use the plain class.
	Puff->Replacement = better;
	AActor *puff = Spawn(PF_NORANDOMZ);
	Puff->Replacement = nullptr;
	ASSERT_NE(puff, nullptr);
	EXPECT_EQ(puff->GetClass(), better);
	// The replacement still faces back along the shot.
	EXPECT_EQ(puff->angle, DAngle(210.));
}

TEST_F(SpawnPuffTest, AHitStateThatRemovesThePuffGivesNull)
{
	// The crash state lasts zero tics and then stops, so setting it removes the puff at once and
	// P_SpawnPuff returns null.
	PClassActor *brief = NewActorClass(RootActorClass(), "BriefPuff");
	DefineStates(brief, {{.Label = "Spawn", .Frames = "TNT1 A 6", .UseFlags = SUF_ACTOR},
	                        {.Label = "Crash", .Frames = "TNT1 A 0", .Stop = true, .UseFlags = SUF_ACTOR}});
	// A destroyed puff cannot be returned, so the test finds it as the newest actor of the class,
	// which must differ from the one present before.
	AActor *before = NewestOf(brief);
	EXPECT_EQ(P_SpawnPuff(Self, brief, At, DAngle(0.), DAngle(0.), 2, 0), nullptr);
	AActor *gone = NewestOf(brief);
	ASSERT_NE(gone, before);
	EXPECT_TRUE(gone->ObjFlags & ObjDestroyed);
	// An actor hit does not crash it.
	AActor *kept = P_SpawnPuff(Self, brief, At, DAngle(0.), DAngle(0.), 2, PF_HITTHING);
	ASSERT_NE(kept, nullptr);
	EXPECT_FALSE(kept->ObjFlags & ObjDestroyed);
}

TEST_F(SpawnPuffTest, ParticlesByTheSettingTheClassAndTheKind)
{
	struct Case
	{
		const char *Name;
		int PuffType;
		bool Allows;
		int Updown;
		int Flags;
		bool Sprays, Invisible;
	} cases[] = {
	    {"setting off", 0, true, 2, 0, false, false},
	    {"particles only", 1, true, 2, 0, true, true},
	    {"particles and puff", 2, true, 2, 0, true, false},
	    {"the class allows none", 2, false, 2, 0, false, false},
	    {"kind 3 asks for none", 1, true, 3, 0, false, false},
	    {"a temporary puff", 1, true, 2, PF_TEMPORARY, false, false},
	    {"another kind", 2, true, 1, 0, true, false},
	};
	for (const Case &c : cases)
	{
		ResetWorldStandIns();
		// Setting 1 draws particles and hides the puff, setting 2 draws particles and keeps it,
		// and setting 0 draws none. A class without MF4_ALLOWPARTICLES, up-down kind 3 or
		// PF_TEMPORARY all block the particles.
		cl_pufftype = c.PuffType;
		Defaults()->flags4 = c.Allows ? uint32_t(MF4_ALLOWPARTICLES) : 0u;
		// The same seed every time keeps the moved point the same across cases.
		FStreamTwin twin(pr_spawnpuff, 2);
		Pool.Restart();
		AActor *puff = Spawn(c.Flags, nullptr, c.Updown);
		ASSERT_NE(puff, nullptr) << c.Name;
		// The particles start where the puff landed, so they share its height draw.
		const DVector3 pos = At + DVector3(0., 0., twin.Diff() / 64.);
		// 32 particles of the grey kind 1 at the moved point, along the
		// particle direction, in the caller's up-down mode.
		const PSpawnpuffLog made = Sprays();
		EXPECT_EQ(made.size(), c.Sprays ? 32u : 0u) << c.Name;
		// The expected list comes from running P_DrawSplash2 with the same arguments in a
		// restarted pool. With no spray the lambda does nothing and the list stays empty.
		EXPECT_EQ(made, Pool.Redrawn([&] {
			if (c.Sprays)
				P_DrawSplash2(32, pos, DAngle(-60.), c.Updown, 1);
		})) << c.Name;
		// The puff hides only when the setting is 1 and particles were actually made.
		EXPECT_EQ(bool(puff->renderflags & RF_INVISIBLE), c.Invisible) << c.Name;
	}
}

TEST_F(SpawnPuffTest, TheSoundTellsAnActorHit)
{
	struct Case
	{
		const char *Name;
		int See, Attack;
		int Flags;
		int Expected; // 0 none
	} cases[] = {
	    {"an actor: see sound", 21, 22, PF_HITTHING, 21},
	    {"an actor without a see sound: attack sound", 0, 22, PF_HITTHING, 22},
	    {"a wall: attack sound", 21, 22, 0, 22},
	    {"a wall without an attack sound: none", 21, 0, 0, 0},
	    {"temporary: none", 21, 22, PF_HITTHING | PF_TEMPORARY, 0},
	};
	PClassActor *quiet = NewActorClass(RootActorClass(), "QuietPuff");
	for (const Case &c : cases)
	{
		ResetWorldStandIns();
		// Sound ids 21 and 22 are only markers to tell the see sound from the attack sound. An id
		// of 0 means the class has no such sound.
		GetDefaultByType(quiet)->SeeSound = FSoundID(c.See);
		GetDefaultByType(quiet)->AttackSound = FSoundID(c.Attack);
		AActor *puff = P_SpawnPuff(Self, quiet, At, DAngle(0.), DAngle(0.), 2, c.Flags);
		ASSERT_NE(puff, nullptr) << c.Name;
		// From the puff, on the body channel, at full volume and normal
		// attenuation.
		EXPECT_EQ(Sounds(), c.Expected != 0 ? PSpawnpuffLog{ExpectCall("S_Sound", puff, 4, FSoundID(c.Expected), 1., 1.)} : PSpawnpuffLog{})
		    << c.Name;
	}
}

TEST_F(SpawnPuffTest, TheScriptNativeSpawnsForItsCaller)
{
	const AFuncDesc *rec = FindNativeRecord("AActor", "SpawnPuff");
	ASSERT_NE(rec, nullptr);
	Defaults()->flags7 = MF7_HITTRACER;
	// The arguments follow the native's order: caller, class, x, y and z, angle 90, pitch 0,
	// up-down mode 2, flags and victim. PF_NORANDOMZ keeps the position at At exactly, and
	// PF_HITTHING with MF7_HITTRACER makes the victim the tracer.
	VMValue params[] = {VMValue(Self), ClassCell(Puff), VMValue(At.X), VMValue(At.Y), VMValue(At.Z), VMValue(90.),
	    VMValue(0.), VMValue(2), VMValue(PF_HITTHING | PF_NORANDOMZ), VMValue(static_cast<DObject *>(Victim))};
	TArray<VMValue> defaults;
	AActor *puff = nullptr;
	VMReturn ret;
	ret.PointerAt(reinterpret_cast<void **>(&puff));
	// The native reports one return value, written through the pointer into puff.
	EXPECT_EQ(rec->Function(params, defaults, 10, &ret, 1), 1);
	ASSERT_NE(puff, nullptr);
	EXPECT_EQ(puff->GetClass(), Puff);
	EXPECT_EQ(puff->pos, At);
	// An angle of 90 gives a puff facing 270.
	EXPECT_EQ(puff->angle, DAngle(270.));
	EXPECT_EQ(puff->tracer.ForceGet(), Victim);

	// Without a class: null.
	VMValue none[] = {VMValue(Self), ClassCell(nullptr), VMValue(At.X), VMValue(At.Y), VMValue(At.Z), VMValue(0.),
	    VMValue(0.), VMValue(2), VMValue(0), VMValue(static_cast<DObject *>(nullptr))};
	// Setting puff to a non-null value first shows that the native really wrote a null rather than
	// leaving the variable untouched.
	puff = Self;
	rec->Function(none, defaults, 10, &ret, 1);
	EXPECT_EQ(puff, nullptr);
}

} // namespace
