// Monsters written in YScript on the engine archive whose states call the
// look and chase actions, run by the thinkers tic by tic on a grid level:
// the classic chase, a chase with flags, the extended look with its
// default view angle, corpse raising, and the search natives with the look
// limits a script fills in.

#include <gtest/gtest.h>

#include <string>

#include "combat/monster_ai_testing.h"
#include "core/m_random.h"
#include "objects/dthinker.h"
#include "playsim/checkposition_testing.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"

namespace
{

// Each subclass replaces only the See state of Prowler and keeps its functions, look state and
// flags. Carcass's Spawn frame lasts forever (-1), so only raising moves it on, and then into its
// looping Raise state.
constexpr const char *ProwlerScript = "version \"2.4\"\n"
                                      "class Prowler : Actor\n"
                                      "{\n"
                                      "\tdefault\n"
                                      "\t{\n"
                                      "\t\t+ISMONSTER\n"
                                      "\t\t+SOLID\n"
                                      "\t\t+SHOOTABLE\n"
                                      "\t}\n"
                                      "\tbool SeesAhead(Actor other, double fov, double maxdist)\n"
                                      "\t{\n"
                                      "\t\tLookExParams p;\n"
                                      "\t\tp.viewAngle = fov;\n"
                                      "\t\tp.maxSeeDist = maxdist;\n"
                                      "\t\treturn IsVisible(other, false, p);\n"
                                      "\t}\n"
                                      "\tbool Hunt() { return LookForPlayers(true); }\n"
                                      "\tbool SeesAnyone(Actor other) { return IsVisible(other, true); }\n"
                                      "\tvoid FaceTop(Actor other) { A_Face(other, 0, 0, 0, 0, FACE_TOP); }\n"
                                      "\tvoid Forget() { A_ClearLastHeard(); }\n"
                                      "\tstates\n"
                                      "\t{\n"
                                      "\tSpawn:\n"
                                      "\t\tPROW A 10 A_Look;\n"
                                      "\t\tloop;\n"
                                      "\tSee:\n"
                                      "\t\tPROW B 3 A_Chase;\n"
                                      "\t\tloop;\n"
                                      "\tMissile:\n"
                                      "\t\tPROW C 6;\n"
                                      "\t\tgoto See;\n"
                                      "\t}\n"
                                      "}\n"
                                      // Each class below has its own attack, whose
                                      // goto leads back to its own see state.
                                      // Chases without walking.
                                      "class Sitter : Prowler\n"
                                      "{\n"
                                      "\tstates\n"
                                      "\t{\n"
                                      "\tSee:\n"
                                      "\t\tPROW B 3 A_Chase(null, null, CHASE_DONTMOVE);\n"
                                      "\t\tloop;\n"
                                      "\tMissile:\n"
                                      "\t\tPROW C 6;\n"
                                      "\t\tgoto See;\n"
                                      "\t}\n"
                                      "}\n"
                                      // Raises before it chases.
                                      "class Necro : Prowler\n"
                                      "{\n"
                                      "\tstates\n"
                                      "\t{\n"
                                      "\tSee:\n"
                                      "\t\tPROW B 3 A_Chase(null, null, CHASE_RESURRECT);\n"
                                      "\t\tloop;\n"
                                      "\tMissile:\n"
                                      "\t\tPROW C 6;\n"
                                      "\t\tgoto See;\n"
                                      "\tHeal:\n"
                                      "\t\tPROW E 10;\n"
                                      "\t\tgoto See;\n"
                                      "\t}\n"
                                      "}\n"
                                      // Strafes beside its target.
                                      "class Dodger : Prowler\n"
                                      "{\n"
                                      "\tstates\n"
                                      "\t{\n"
                                      "\tSee:\n"
                                      "\t\tPROW B 1 A_FastChase;\n"
                                      "\t\tloop;\n"
                                      "\tMissile:\n"
                                      "\t\tPROW C 6;\n"
                                      "\t\tgoto See;\n"
                                      "\t}\n"
                                      "}\n"
                                      // Chases without attacking.
                                      "class Pacer : Prowler\n"
                                      "{\n"
                                      "\tstates\n"
                                      "\t{\n"
                                      "\tSee:\n"
                                      "\t\tPROW B 1 A_ExtChase(false, false, false);\n"
                                      "\t\tloop;\n"
                                      "\tMissile:\n"
                                      "\t\tPROW C 6;\n"
                                      "\t\tgoto See;\n"
                                      "\t}\n"
                                      "}\n"
                                      // Looks ahead only, and silently, into its own state.
                                      "class Watcher : Prowler\n"
                                      "{\n"
                                      "\tstates\n"
                                      "\t{\n"
                                      "\tSpawn:\n"
                                      "\t\tPROW A 10 A_LookEx(LOOK_NOSEESOUND, 0, 0, 0, 0, \"Alert\");\n"
                                      "\t\tloop;\n"
                                      "\tAlert:\n"
                                      "\t\tPROW D 100;\n"
                                      "\t\tloop;\n"
                                      "\t}\n"
                                      "}\n"
                                      // Raises what lies before it.
                                      "class Reviver : Prowler\n"
                                      "{\n"
                                      "\tstates\n"
                                      "\t{\n"
                                      "\tSee:\n"
                                      "\t\tPROW B 3 A_VileChase;\n"
                                      "\t\tloop;\n"
                                      "\tHeal:\n"
                                      "\t\tPROW E 10;\n"
                                      "\t\tgoto See;\n"
                                      "\t}\n"
                                      "}\n"
                                      "class Carcass : Actor\n"
                                      "{\n"
                                      "\tdefault\n"
                                      "\t{\n"
                                      "\t\tRadius 20;\n"
                                      "\t\tHeight 56;\n"
                                      "\t\tHealth 60;\n"
                                      "\t}\n"
                                      "\tstates\n"
                                      "\t{\n"
                                      "\tSpawn:\n"
                                      "\t\tCARC A -1;\n"
                                      "\tRaise:\n"
                                      "\t\tCARC B 5;\n"
                                      "\t\tloop;\n"
                                      "\t}\n"
                                      "}\n";

class ChaseScriptTest : public MonsterAITest
{
protected:
	void SetUp() override
	{
		MonsterAITest::SetUp();
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		// A compile failure is reported through Error and Printed rather than stopping the test,
		// so every test begins by asserting Error is empty.
		ScriptedClasses.Compile(Dir, "prowlers.wad", ProwlerScript, Error, Printed);
		LoadArena(8, 8);
	}

	// The size, health and speed set after spawning override the class defaults. The corpse tests
	// then lower health to 0 again.
	AActor *Make(const char *classname, double x, double y)
	{
		auto *cls = static_cast<PClassActor *>(PClass::FindClass(FName(classname)));
		EXPECT_NE(cls, nullptr) << classname;
		AActor *actor = Spawn(cls, x, y);
		actor->health = 100;
		actor->radius = 20;
		actor->Height = 56;
		actor->Speed = 8;
		return actor;
	}

	// One tic here means one pass over every thinker, followed by one step of both level clocks.
	static void RunTics(int tics)
	{
		for (int i = 0; i < tics; i++)
		{
			DThinker::RunThinkers();
			level.maptime++;
			level.time++;
		}
	}

	// Only the exact state the label resolves to matches, so being anywhere else, even one frame
	// further into the same sequence, reads as false.
	static bool InState(AActor *actor, const char *label)
	{
		return actor->curstate == actor->FindState(FName(label), true);
	}

	// self goes in as the first argument, ahead of the script arguments. result starts at -1,
	// which is also what a missing function returns; a bool function gives 0 or 1.
	int Call(AActor *self, const char *name, std::initializer_list<VMValue> args)
	{
		PFunction *func = dyn_cast<PFunction>(self->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(func, nullptr) << name;
		if (func == nullptr)
			return -1;
		std::vector<VMValue> params{VMValue(static_cast<DObject *>(self))};
		params.insert(params.end(), args);
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		GlobalVMStack.Call(func->VariantList[0].Impl, params.data(), int(params.size()), &ret, 1);
		return result;
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(ChaseScriptTest, ASleeperWakesAndChasesThroughItsStates)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *prowler = Make("Prowler", X(1), Y(1));
	AActor *pawn = Player(X(6), Y(1));
	// Ten tics cover one full 10-tic frame of the Spawn state's A_Look.
	RunTics(10);
	EXPECT_EQ(prowler->target, pawn);
	EXPECT_FALSE(InState(prowler, "Spawn"));
	// The gap is measured only after the wake-up, so the later comparison shows walking done by
	// A_Chase alone.
	const double before = pawn->pos.X - prowler->pos.X;
	RunTics(30);
	// The classic chase walks toward the target on its own attacks.
	EXPECT_LT(pawn->pos.X - prowler->pos.X, before);
	EXPECT_EQ(prowler->target, pawn);
}

TEST_F(ChaseScriptTest, AChaseWithFlagsStaysWhereItIs)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *sitter = Make("Sitter", X(1), Y(1));
	AActor *pawn = Player(X(6), Y(1));
	RunTics(10);
	EXPECT_EQ(sitter->target, pawn);
	const DVector3 at = sitter->pos;
	RunTics(30);
	// CHASE_DONTMOVE is expected to leave the position exactly unchanged, not merely close to it,
	// across ten chase frames.
	EXPECT_EQ(sitter->pos, at);
	EXPECT_EQ(sitter->target, pawn);
}

TEST_F(ChaseScriptTest, TheExtendedLookSeesAHalfCircleByDefault)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *watcher = Make("Watcher", X(4), Y(4));
	// The pawn is first placed behind the watcher and later moved in front of it; that move alone
	// takes the watcher into Alert.
	AActor *pawn = Player(X(1), Y(4)); // behind
	// The log is cleared before the watcher runs, so the zero count of S_Sound covers the whole
	// wake-up that LOOK_NOSEESOUND keeps silent.
	HeardLog().Clear();
	RunTics(12);
	EXPECT_TRUE(InState(watcher, "Spawn"));
	pawn->SetOrigin(X(7), Y(4), 0, false);
	RunTics(12);
	EXPECT_TRUE(InState(watcher, "Alert"));
	EXPECT_EQ(watcher->target, pawn);
	EXPECT_EQ(CountCalls("S_Sound"), 0);
}

TEST_F(ChaseScriptTest, ARaiserBringsBackWhatLiesAheadOfIt)
{
	ASSERT_EQ(Error, "") << Printed;
	// The carcass lies 44 east of the reviver, just beyond their two radii of 20, so it sits in
	// the cell the reviver faces through movedir.
	AActor *carcass = Make("Carcass", X(2) + 44, Y(2));
	// Clearing SOLID and SHOOTABLE and zeroing health makes the carcass a corpse as far as these
	// flags go; its Spawn frame never ends on its own.
	carcass->flags |= MF_CORPSE;
	carcass->flags &= ~(MF_SOLID | MF_SHOOTABLE);
	carcass->health = 0;
	AActor *reviver = Make("Reviver", X(2), Y(2));
	reviver->movedir = DI_EAST;
	// Entering the see state runs its chase at once.
	reviver->SetState(reviver->SeeState);
	RunTics(1);
	EXPECT_TRUE(InState(reviver, "Heal"));
	EXPECT_TRUE(InState(carcass, "Raise"));
	EXPECT_GT(carcass->health, 0);
}

TEST_F(ChaseScriptTest, AResurrectingChaseRaisesInsteadOfChasing)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *carcass = Make("Carcass", X(2) + 44, Y(2));
	carcass->flags |= MF_CORPSE;
	carcass->flags &= ~(MF_SOLID | MF_SHOOTABLE);
	carcass->health = 0;
	AActor *necro = Make("Necro", X(2), Y(2));
	necro->movedir = DI_EAST;
	// No tic is run here: setting the See state runs its chase on entry, and that chase finds the
	// corpse at once.
	necro->SetState(necro->SeeState);
	EXPECT_TRUE(InState(necro, "Heal"));
	EXPECT_TRUE(InState(carcass, "Raise"));
}

TEST_F(ChaseScriptTest, TheFastAndTheExtendedChasesThroughTheirStates)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *dodger = Make("Dodger", X(1), Y(1));
	AActor *pacer = Make("Pacer", X(1), Y(6));
	AActor *pawn = Player(X(5), Y(3));
	pawn->flags |= MF_SHOOTABLE;
	dodger->target = pacer->target = pawn;
	dodger->SetState(dodger->SeeState);
	pacer->SetState(pacer->SeeState);
	// Zeroing movecount makes the pacer pick a new direction on its first chase, so its walk
	// starts right away.
	pacer->movecount = 0;
	// The strafes come on draws: from fixed seeds, the same ones each run.
	rngseed = 0x5eed;
	// rngseed is set before the clear so that the reset generators start from it.
	FRandom::StaticClearRandom();
	bool strafed = false, fired = false;
	// The results are OR-ed over all 120 tics because the strafe count falls back to zero between
	// strafes. The pacer's test is that it never reached Missile on any tic.
	for (int i = 0; i < 120; i++)
	{
		RunTics(1);
		strafed |= dodger->FastChaseStrafeCount > 0;
		fired |= InState(pacer, "Missile");
	}
	EXPECT_TRUE(strafed);
	EXPECT_FALSE(fired);
	EXPECT_NE(pacer->pos, DVector3(X(1), Y(6), 0));
}

TEST_F(ChaseScriptTest, ScriptsSearchWithTheirOwnLookLimits)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *prowler = Make("Prowler", X(4), Y(4));
	AActor *pawn = Player(X(6), Y(5));
	// About 27 degrees off the yaw and 285 away.
	EXPECT_EQ(Call(prowler, "SeesAhead", {VMValue(static_cast<DObject *>(pawn)), VMValue(90.), VMValue(0.)}), 1);
	// A 40-degree view leaves 27 degrees outside it, while the 90-degree view above includes it.
	EXPECT_EQ(Call(prowler, "SeesAhead", {VMValue(static_cast<DObject *>(pawn)), VMValue(40.), VMValue(0.)}), 0);
	// A 200 limit falls short of the 285-unit distance, so the pawn is lost even inside the
	// 90-degree view.
	EXPECT_EQ(Call(prowler, "SeesAhead", {VMValue(static_cast<DObject *>(pawn)), VMValue(90.), VMValue(200.)}), 0);
	EXPECT_EQ(Call(prowler, "SeesAnyone", {VMValue(static_cast<DObject *>(nullptr))}), 0);
	EXPECT_EQ(Call(prowler, "Hunt", {}), 1);
	EXPECT_EQ(prowler->target, pawn);

	// Pitch is zeroed first, so the negative pitch below can only come from FaceTop aiming at the
	// pawn's top.
	prowler->pitch = DAngle(0.);
	Call(prowler, "FaceTop", {VMValue(static_cast<DObject *>(pawn))});
	EXPECT_NEAR((prowler->angle - prowler->AngleTo(pawn)).Normalized180().Degrees, 0, 1e-6);
	EXPECT_LT(prowler->pitch.Degrees, 0);

	// LastHeard is set directly, so the test only checks that A_ClearLastHeard empties it.
	prowler->LastHeard = pawn;
	Call(prowler, "Forget", {});
	EXPECT_EQ(prowler->LastHeard, nullptr);
}

} // namespace
