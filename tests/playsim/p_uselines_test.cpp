// The use actions: switches, use-through and back-use lines, closed doors
// and windows that make the player grunt, usable actors and puzzle items.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mapspecials/p_lnspec.h"
#include "support/sound_harness.h"
#include "support/special_recorder.h"
#include "playsim/checkposition_testing.h"
#include "playsim/p_thingspecial.h"
#include "playsim/p_uselines.h"
#include "objects/symbols.h"
#include "scripting/vm/vmfunction.h"
#include "sound/s_sound.h"
#include "support/native_lookup.h"
#include "support/sector_action_recorder.h"

namespace
{

std::vector<std::pair<AActor *, AActor *>> UsedCalls;
int UsedAnswer = 0;

int UsedOverride(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *rets, int numrets)
{
	EXPECT_EQ(numparams, 2);
	UsedCalls.push_back({static_cast<AActor *>(static_cast<DObject *>(params[0].a)),
	    static_cast<AActor *>(static_cast<DObject *>(params[1].a))});
	if (numrets > 0)
		rets[0].SetInt(UsedAnswer);
	return numrets > 0 ? 1 : 0;
}

class UseLinesTest : public CheckPositionTest
{
protected:
	// Every special records its call in place of running.
	FSpecialRecorder SpecialRecording;
	void SetUp() override
	{
		CheckPositionTest::SetUp();
		SectorActionAnswers.clear();
		UsedCalls.clear();
		UsedAnswer = 0;
		// The base actor declares "Used" in slot 0, as the engine's scripts
		// would, before the first use looks it up.
		if (RUNTIME_CLASS(AActor)->TypeSymbols.FindSymbol(FName("Used"), false) == nullptr)
		{
			auto *impl = new VMNativeFunction(
			    [](VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets) {
				    if (numrets > 0)
					    rets[0].SetInt(0);
				    return numrets > 0 ? 1 : 0;
			    },
			    FName("Used"));
			impl->VirtualIndex = 0;
			auto *symbol = new PFunction(RUNTIME_CLASS(AActor), FName("Used"));
			TArray<uint32_t> flags;
			TArray<FName> argnames;
			symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
			RUNTIME_CLASS(AActor)->TypeSymbols.AddSymbol(symbol);
		}
	}

	// A script class whose Used answers UsedAnswer.
	static PClass *UsableClass()
	{
		PClass *cls = PClass::FindClass("UsedAnswerActor");
		if (cls == nullptr)
		{
			PClass *base = RUNTIME_CLASS(AActor);
			cls = base->CreateDerivedClass(FName("UsedAnswerActor"), base->Size);
			cls->VirtualTable.Push(new VMNativeFunction(UsedOverride, FName("Used")));
		}
		return cls;
	}

	void TearDown() override
	{
		SpecialResult = 0;
		SpecialCallCount = 0;
		CheckPositionTest::TearDown();
	}

	// Row 0 of three cells; the lines between them face east (their front
	// is the right cell). cells: per cell of row 0, floor and ceiling.
	void LoadRow(std::pair<int16_t, int16_t> middle = {0, 128})
	{
		GridLevelDesc desc;
		desc.heights = {{0, 128}, middle, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		Load(desc);
		near = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
		far = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	}

	// The player 30 units in front of the near line, looking at it, or 30
	// behind it looking the other way.
	APlayerPawn *Player(bool behind = false, double userange = 64)
	{
		const double x = near->v1->x + (behind ? -30 : 30);
		auto *pawn = static_cast<APlayerPawn *>(PlacePlayer(x, Grid->CenterY(0)));
		pawn->angle = DAngle(behind ? 0. : 180.);
		pawn->UseRange = userange;
		pawn->MaxStepHeight = 24;
		return pawn;
	}

	static void Special(line_t *line, int special, uint32_t activation)
	{
		line->special = special;
		line->activation = activation;
	}

	// Whether the line's special ran for the user from that side. Each line
	// answers only the activation kind the test expects, so a run also shows
	// that the use passed that kind.
	static bool Activated(line_t *line, AActor *user, int side)
	{
		for (const FSpecialCall &call : SpecialCalls)
		{
			if (call.Line == line && call.Activator == user && call.BackSide == (side == 1))
				return true;
		}
		return false;
	}
	// The line specials that ran.
	static int LineSpecialRuns()
	{
		int count = 0;
		for (const FSpecialCall &call : SpecialCalls)
			count += call.Line != nullptr;
		return count;
	}
	static FString UseFail(AActor *user)
	{
		return StandInCall("S_Sound", user, 2, FSoundID("*usefail"), 1., double(1.001f));
	}

	line_t *near = nullptr;
	line_t *far = nullptr;
};

TEST_F(UseLinesTest, ASwitchIsUsedOnceAndStopsTheUse)
{
	LoadRow();
	Special(near, 80, SPAC_Use);
	Special(far, 81, SPAC_Use);
	APlayerPawn *pawn = Player(false, 200);
	P_UseLines(pawn->player);
	EXPECT_EQ(LineSpecialRuns(), 1);
	EXPECT_EQ(HeardLog().Size(), 0u);
	EXPECT_TRUE(Activated(near, pawn, 0));
}

TEST_F(UseLinesTest, AUseThroughLineLetsTheUseReachTheSwitchBehind)
{
	struct Case
	{
		uint32_t activation;
		bool useblocking;
		bool reachesfar;
	};
	const Case cases[] = {
	    {SPAC_UseThrough, false, true},
	    {SPAC_UseThrough, true, true},
	    {SPAC_Use | SPAC_UseThrough, false, false},
	    {SPAC_Use | SPAC_UseThrough, true, true},
	    {SPAC_Use, true, false},
	};
	LoadRow();
	APlayerPawn *pawn = Player(false, 200);
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		SpecialCalls.clear();
		i_compatflags = c.useblocking ? COMPATF_USEBLOCKING : 0;
		Special(near, 80, c.activation);
		Special(far, 81, SPAC_Use);
		P_UseLines(pawn->player);
		EXPECT_TRUE(Activated(near, pawn, 0)) << c.activation << c.useblocking;
		EXPECT_EQ(Activated(far, pawn, 0), c.reachesfar) << c.activation << c.useblocking;
		EXPECT_EQ(LineSpecialRuns(), c.reachesfar ? 2 : 1);
	}
}

TEST_F(UseLinesTest, BackUseLinesWorkOnlyFromBehind)
{
	LoadRow();
	Special(near, 80, SPAC_UseBack);
	APlayerPawn *behind = Player(true);
	P_UseLines(behind->player);
	EXPECT_TRUE(Activated(near, behind, 1));

	// From the front it is a plain, open line: nothing is used, nothing
	// blocks.
	HeardLog().Clear();
	SpecialCalls.clear();
	APlayerPawn *front = Player(false);
	players[0].mo = front;
	front->player = &players[0];
	behind->player = nullptr;
	P_UseLines(front->player);
	EXPECT_EQ(HeardLog().Size(), 0u);
	EXPECT_EQ(LineSpecialRuns(), 0);

	// A use line pressed from behind is a plain line as well.
	Special(near, 80, SPAC_Use);
	players[0].mo = static_cast<APlayerPawn *>(behind);
	behind->player = &players[0];
	front->player = nullptr;
	P_UseLines(behind->player);
	EXPECT_EQ(HeardLog().Size(), 0u);
	EXPECT_EQ(LineSpecialRuns(), 0);
}

TEST_F(UseLinesTest, AClosedDoorAsksTheSectorActionsBeforeTheGrunt)
{
	LoadRow({0, 0});
	APlayerPawn *pawn = Player();
	sector_t *here = Grid->Cell(2, 0);
	const int sec = here->sectornum;

	// Without sector actions the player grunts at once.
	P_UseLines(pawn->player);
	EXPECT_EQ(HeardLog().Size(), 1u);
	EXPECT_TRUE(Recorded(UseFail(pawn)));

	// Actions that do not answer: the use kind, then the wall kind, then
	// the grunt.
	AddRecordingSectorAction(here, Made);
	HeardLog().Clear();
	P_UseLines(pawn->player);
	ASSERT_EQ(HeardLog().Size(), 3u);
	EXPECT_EQ(HeardLog()[0], StandInCall("SectorAction.TriggerAction", sec, pawn, 16));
	EXPECT_EQ(HeardLog()[1], StandInCall("SectorAction.TriggerAction", sec, pawn, 32));
	EXPECT_EQ(HeardLog()[2], UseFail(pawn));

	// An action that runs silences the player.
	SectorActionAnswers[0] = true;
	HeardLog().Clear();
	P_UseLines(pawn->player);
	EXPECT_EQ(HeardLog().Size(), 1u);
	here->SecActTarget = nullptr;
	SectorActionAnswers.clear();
}

TEST_F(UseLinesTest, BlockingFlagsAndUseBlockingStopTheUse)
{
	struct Case
	{
		uint32_t flags;
		int special;
		bool useblocking;
		bool grunts;
	};
	const Case cases[] = {
	    {0, 0, false, false},
	    {ML_BLOCKEVERYTHING, 0, false, true},
	    {ML_BLOCKUSE, 0, false, true},
	    // A special without use bits is a plain line; the old rule makes it
	    // a wall for the use.
	    {0, 80, false, false},
	    {0, 80, true, true},
	};
	LoadRow();
	APlayerPawn *pawn = Player();
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		near->flags = ML_TWOSIDED | c.flags;
		Special(near, c.special, SPAC_Cross);
		i_compatflags = c.useblocking ? COMPATF_USEBLOCKING : 0;
		bool found = false;
		const DVector2 start = pawn->pos.XY();
		EXPECT_EQ(P_UseTraverse(pawn, start, start + DVector2(-64, 0), found), c.grunts) << c.flags << c.special;
		EXPECT_EQ(Recorded(UseFail(pawn)), c.grunts) << c.flags << c.special;
		EXPECT_EQ(found, !c.grunts) << "an open plain line was crossed";
	}
}

TEST_F(UseLinesTest, AWindowTooHighOrTooLowIsNoWay)
{
	struct Case
	{
		int16_t floor, ceiling;
		bool noway;
	};
	const Case cases[] = {
	    {16, 128, false}, // a step
	    {24, 128, false}, // exactly the step height
	    {40, 128, true},  // a sill above the step height
	    {0, 40, true},    // the opening's top below the player's top
	    {0, 56, false},
	};
	for (const Case &c : cases)
	{
		LoadRow({c.floor, c.ceiling});
		APlayerPawn *pawn = Player();
		HeardLog().Clear();
		const DVector2 start = pawn->pos.XY();
		EXPECT_EQ(P_NoWayTraverse(pawn, start, start + DVector2(-64, 0)), c.noway) << c.floor << " " << c.ceiling;
		P_UseLines(pawn->player);
		EXPECT_EQ(Recorded(UseFail(pawn)), c.noway) << c.floor << " " << c.ceiling;
		pawn->player = nullptr;
		players[0].mo = nullptr;
		pawn->Destroy();
		Made.clear();
		Grid.reset();
	}
}

TEST_F(UseLinesTest, NoWayIgnoresSpecialLinesAndStopsAtBlockingOnes)
{
	LoadRow({40, 128});
	APlayerPawn *pawn = Player();
	const DVector2 start = pawn->pos.XY();
	const DVector2 end = start + DVector2(-64, 0);
	EXPECT_TRUE(P_NoWayTraverse(pawn, start, end));
	near->special = 80;
	EXPECT_FALSE(P_NoWayTraverse(pawn, start, end));
	near->special = 0;
	// Standing on the sill's height, the opening lets the player through.
	pawn->pos.Z = 40;
	EXPECT_FALSE(P_NoWayTraverse(pawn, start, end));
	for (uint32_t flag : {ML_BLOCKING, ML_BLOCK_PLAYERS, ML_BLOCKEVERYTHING})
	{
		near->flags = ML_TWOSIDED | flag;
		EXPECT_TRUE(P_NoWayTraverse(pawn, start, end)) << flag;
	}
	near->flags = ML_TWOSIDED | ML_BLOCKMONSTERS;
	EXPECT_FALSE(P_NoWayTraverse(pawn, start, end));
}

TEST_F(UseLinesTest, UsableActorsRunTheirSpecial)
{
	LoadRow();
	APlayerPawn *pawn = Player();
	AActor *usable = Place(pawn->pos.X - 20, pawn->pos.Y);
	usable->flags5 |= MF5_USESPECIAL;
	usable->special = 80;
	usable->args[0] = 7;
	SpecialResult = 1;
	Special(near, 81, SPAC_Use);
	P_UseLines(pawn->player);
	EXPECT_EQ(SpecialCallCount, 1);
	EXPECT_EQ(LastSpecialCall.Activator, pawn);
	EXPECT_EQ(LastSpecialCall.Args[0], 7);
	EXPECT_EQ(LineSpecialRuns(), 0) << "the actor handled the use";

	// A special that fails lets the use go on to the switch.
	SpecialResult = 0;
	P_UseLines(pawn->player);
	EXPECT_EQ(SpecialCallCount - LineSpecialRuns(), 2);
	EXPECT_EQ(LineSpecialRuns(), 1);

	// Without USESPECIAL the actor is passed by.
	usable->flags5 &= ~MF5_USESPECIAL;
	SpecialResult = 1;
	P_UseLines(pawn->player);
	EXPECT_EQ(SpecialCallCount - LineSpecialRuns(), 2);
	EXPECT_EQ(LineSpecialRuns(), 2);
}

TEST_F(UseLinesTest, AUseThatMeetsNothingGoesToThePlayersSector)
{
	// Beyond the near line a sill too high to step on: the use crosses its
	// opening, but the player cannot walk that way.
	struct Case
	{
		double range;
		bool actionsrun;
		int kind;    // 48 after crossing an opening, else 16
		bool grunts;
	};
	const Case cases[] = {
	    {64, false, SECSPAC_Use | SECSPAC_UseWall, true},
	    {64, true, SECSPAC_Use | SECSPAC_UseWall, false},
	    {20, false, SECSPAC_Use, false},
	    {20, true, SECSPAC_Use, false},
	};
	LoadRow({40, 128});
	sector_t *here = Grid->Cell(2, 0);
	AddRecordingSectorAction(here, Made);
	APlayerPawn *pawn = Player();
	for (const Case &c : cases)
	{
		pawn->UseRange = c.range;
		SectorActionAnswers[0] = c.actionsrun;
		HeardLog().Clear();
		P_UseLines(pawn->player);
		ASSERT_GE(HeardLog().Size(), 1u) << c.range;
		EXPECT_EQ(HeardLog()[0], StandInCall("SectorAction.TriggerAction", here->sectornum, pawn, c.kind))
		    << c.range << " " << c.actionsrun;
		EXPECT_EQ(Recorded(UseFail(pawn)), c.grunts) << c.range << " " << c.actionsrun;
		EXPECT_EQ(HeardLog().Size(), c.grunts ? 2u : 1u);
	}
	here->SecActTarget = nullptr;
	SectorActionAnswers.clear();
}

TEST_F(UseLinesTest, AnActorWaitingForAPuzzleItemRunsItsSpecialOnUse)
{
	LoadRow();
	APlayerPawn *pawn = Player();
	AActor *lock = Place(pawn->pos.X - 20, pawn->pos.Y);
	lock->special = UsePuzzleItem;
	lock->args[0] = 3;
	SpecialResult = 1;
	Special(near, 81, SPAC_Use);
	P_UseLines(pawn->player);
	EXPECT_EQ(SpecialCallCount, 1);
	EXPECT_EQ(LastSpecialCall.Special, UsePuzzleItem);
	EXPECT_EQ(LastSpecialCall.Activator, pawn);
	EXPECT_EQ(LastSpecialCall.Args[0], 3);
	EXPECT_EQ(LineSpecialRuns(), 0) << "the actor handled the use";
}

TEST_F(UseLinesTest, AnActorsUsedHandlesTheUseWhenItSaysSo)
{
	LoadRow();
	APlayerPawn *pawn = Player();
	AActor *usable = PlaceOf(UsableClass(), pawn->pos.X - 20, pawn->pos.Y, 10);
	Special(near, 81, SPAC_Use);
	P_UseLines(pawn->player);
	ASSERT_EQ(UsedCalls.size(), 1u);
	EXPECT_EQ(UsedCalls[0].first, usable);
	EXPECT_EQ(UsedCalls[0].second, pawn);
	EXPECT_EQ(LineSpecialRuns(), 1) << "false lets the use go on";
	UsedAnswer = 1;
	P_UseLines(pawn->player);
	EXPECT_EQ(UsedCalls.size(), 2u);
	EXPECT_EQ(LineSpecialRuns(), 1) << "true handles the use";
	// The user itself is never used.
	UsedCalls.clear();
	bool found = false;
	EXPECT_FALSE(P_UseTraverse(usable, usable->pos.XY(), usable->pos.XY() + DVector2(-5, 0), found));
	EXPECT_TRUE(UsedCalls.empty());
}

TEST_F(UseLinesTest, APuzzleLineOpensOnceForTheMatchingItemFromTheFront)
{
	LoadRow();
	near->special = UsePuzzleItem;
	const int args[5] = {5, 42, 1, 2, 3};
	std::copy(args, args + 5, near->args);
	APlayerPawn *behind = Player(true);
	EXPECT_FALSE(P_UsePuzzleItem(behind, 5));
	EXPECT_EQ(near->special, UsePuzzleItem);
	behind->player = nullptr;

	APlayerPawn *pawn = Player();
	EXPECT_FALSE(P_UsePuzzleItem(pawn, 6));
	EXPECT_EQ(CountCalls("P_StartScript"), 0);
	EXPECT_TRUE(P_UsePuzzleItem(pawn, 5));
	EXPECT_EQ(HeardLog().Size(), 1u);
	EXPECT_TRUE(Recorded(StandInCall("P_StartScript", pawn, LineNumber(near), 42, "null", "1 2 3", 3, 2)));
	EXPECT_EQ(near->special, 0);
	EXPECT_FALSE(P_UsePuzzleItem(pawn, 5));
	EXPECT_EQ(CountCalls("P_StartScript"), 1);
}

TEST_F(UseLinesTest, APuzzleActorOpensForTheMatchingItemButNotThroughAWall)
{
	LoadRow({0, 0});
	// A monster reaches 64 units.
	AActor *user = Solid(near->v1->x + 60, Grid->CenterY(0));
	user->angle = DAngle(180.);
	AActor *lock = Place(near->v1->x + 30, Grid->CenterY(0), 10);
	lock->special = UsePuzzleItem;
	lock->args[0] = 3;
	lock->args[1] = 9;
	lock->args[4] = 4;
	EXPECT_FALSE(P_UsePuzzleItem(user, 4));
	EXPECT_TRUE(P_UsePuzzleItem(user, 3));
	EXPECT_TRUE(Recorded(StandInCall("P_StartScript", user, -1, 9, "null", "0 0 4", 3, 2)));
	EXPECT_EQ(lock->special, 0);
	// Behind it the closed door stops the next try.
	EXPECT_FALSE(P_UsePuzzleItem(user, 3));
	EXPECT_EQ(CountCalls("P_StartScript"), 1);
}

// Scripts reach P_UsePuzzleItem through the actor's native: same walk, same
// answer, and a null actor aborts the script.
TEST_F(UseLinesTest, TheUsePuzzleItemNativeAnswersAsTheEngine)
{
	LoadRow();
	near->special = UsePuzzleItem;
	const int args[5] = {5, 42, 1, 2, 3};
	std::copy(args, args + 5, near->args);
	APlayerPawn *pawn = Player();
	const AFuncDesc *desc = FindNativeRecord("AActor", "UsePuzzleItem");
	ASSERT_NE(desc, nullptr);
	TArray<VMValue> defaults;
	auto call = [&](DObject *self, int item) {
		VMValue params[] = {VMValue(self), VMValue(item)};
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_EQ(desc->Function(params, defaults, 2, &ret, 1), 1);
		return result;
	};

	EXPECT_EQ(call(pawn, 6), 0);
	EXPECT_EQ(near->special, UsePuzzleItem);
	EXPECT_EQ(call(pawn, 5), 1);
	EXPECT_TRUE(Recorded(StandInCall("P_StartScript", pawn, LineNumber(near), 42, "null", "1 2 3", 3, 2)));
	EXPECT_EQ(near->special, 0);
	EXPECT_EQ(call(pawn, 5), 0) << "the line opened once";

	// Called for its effect alone, it writes no result.
	near->special = UsePuzzleItem;
	VMValue params[] = {VMValue(static_cast<DObject *>(pawn)), VMValue(5)};
	EXPECT_EQ(desc->Function(params, defaults, 2, nullptr, 0), 0);
	EXPECT_EQ(near->special, 0);
	EXPECT_EQ(CountCalls("P_StartScript"), 2);

	try
	{
		call(nullptr, 5);
		ADD_FAILURE() << "a null actor did not abort";
	}
	catch (const CVMAbortException &err)
	{
		EXPECT_NE(strstr(err.GetMessage(), "In function parameter self"), nullptr) << err.GetMessage();
	}
	EXPECT_EQ(CountCalls("P_StartScript"), 2);
}

} // namespace
