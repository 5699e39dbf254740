// Ceilings and crushers: the destination of each type, one-step moves and
// the sounds, the change requests, the crushers' turns and crush modes,
// suspending and waking them, and the stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mapspecials/p_ceiling.h"
#include "mover_level_testing.h"
#include "saved_keys_testing.h"
#include "support/texture_builder.h"

namespace
{

// Fixture over a row of three sectors, with mid in the middle and its ceiling the one that moves.
// Each neighbour has its own ceiling flat, so change requests can show which one was copied.
class CeilingTest : public MoverLevelTest
{
protected:
	// Left 0 to 128, the ceiling's own sector 0 to 100, right 32 to 160;
	// the two-sided lines' upper textures 24 tall.
	void SetUp() override
	{
		MoverLevelTest::SetUp();
		LoadRow({0, 128}, {0, 100}, {32, 160});
		Left = Grid->Cell(0, 0);
		Right = Grid->Cell(2, 0);
		DressTwoSidedLines(side_t::top, "UPPER24");
		// Left and Right get distinct 64 by 64 flats. Right's floor shares its flat, which the
		// change modelled on a floor relies on.
		Pics[0] = TexMan.AddTexture(new FTestTexture("LEFTCEIL", TEXUSE_Flat, 64, 64));
		Pics[1] = TexMan.AddTexture(new FTestTexture("RIGHTCEIL", TEXUSE_Flat, 64, 64));
		Left->SetTexture(sector_t::ceiling, Pics[0]);
		Right->SetTexture(sector_t::ceiling, Pics[1]);
		Right->SetTexture(sector_t::floor, Pics[1]);
		ResetWorldStandIns();
	}

	// The ceiling mover now attached to mid, or null when there is none or it is of another class.
	DCeiling *Mover() const { return dyn_cast<DCeiling>(mid->ceilingdata.Get()); }
	DCeiling *Start(int type, double speed, double height, int crush = -1, int silent = 0, int change = 0,
	    int crushmode = 0, double speed2 = 0, line_t *line = nullptr)
	{
		// Argument order: sector, type, line, tag 0, speed, second speed, height, crush, silent,
		// change, crush mode.
		EXPECT_TRUE(P_CreateCeiling(mid, type, line, 0, speed, speed2, height, crush, silent, change, crushmode));
		return Mover();
	}
	// Destroy marks an object with ObjDestroyed, so this flag tells when a mover has finished.
	static bool Gone(const DObject *object) { return (object->ObjFlags & ObjDestroyed) != 0; }

	sector_t *Left = nullptr, *Right = nullptr;
	FTextureID Pics[2];
};

TEST_F(CeilingTest, DestinationsByType)
{
	struct Case
	{
		int type;
		double height;
		int direction;
		double bottom, top; // 0 where unset
	};
	// Traced from mid's floor 0 and ceiling 100, the neighbours' ceilings 128 and 160 and floors 0
	// and 32, and upper textures 24 tall. By value 10 gives 90 or 110. The highest floor plus 10
	// gives 42. By texture gives 100 ± 24. The crushers run from floor plus 10 up to 100. A target
	// equal to the current height, as in move to 100, still counts as upward. The unlisted type 30
	// gets direction 0 and no heights.
	const Case cases[] = {
	    {DCeiling::ceilLowerByValue, 10, -1, 90, 0},
	    {DCeiling::ceilRaiseByValue, 10, 1, 0, 110},
	    {DCeiling::ceilMoveToValue, 50, -1, 50, 0},
	    {DCeiling::ceilMoveToValue, 100, 1, 0, 100},
	    {DCeiling::ceilMoveToValue, 120, 1, 0, 120},
	    {DCeiling::ceilLowerToHighestFloor, 10, -1, 42, 0},
	    {DCeiling::ceilLowerInstant, 10, -1, 90, 0},
	    {DCeiling::ceilRaiseInstant, 10, 1, 0, 110},
	    {DCeiling::ceilCrushAndRaise, 10, -1, 10, 100},
	    {DCeiling::ceilLowerAndCrush, 10, -1, 10, 0},
	    {DCeiling::ceilStill, 10, 0, 0, 0},
	    {DCeiling::ceilCrushRaiseAndStay, 10, -1, 10, 100},
	    {DCeiling::ceilRaiseToNearest, 10, 1, 0, 128},
	    {DCeiling::ceilLowerToLowest, 10, -1, 128, 0},
	    {DCeiling::ceilLowerToFloor, 10, -1, 10, 0},
	    {DCeiling::ceilRaiseToHighest, 10, 1, 0, 160},
	    {DCeiling::ceilLowerToHighest, 10, -1, 160, 0},
	    {DCeiling::ceilRaiseToLowest, 10, 1, 0, 128},
	    {DCeiling::ceilLowerToNearest, 10, -1, 100, 0},
	    {DCeiling::ceilRaiseToHighestFloor, 10, 1, 0, 32},
	    {DCeiling::ceilRaiseToFloor, 10, 1, 0, 10},
	    {DCeiling::ceilRaiseByTexture, 10, 1, 0, 124},
	    {DCeiling::ceilLowerByTexture, 10, -1, 76, 0},
	    {30, 10, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		DCeiling *ceiling = Start(c.type, 1, c.height);
		ASSERT_NE(ceiling, nullptr) << c.type;
		EXPECT_EQ(ceiling->direction, c.direction) << c.type;
		EXPECT_EQ(ceiling->bottomheight, c.bottom) << c.type;
		EXPECT_EQ(ceiling->topheight, c.top) << c.type;
		EXPECT_EQ(ceiling->tag, 0) << c.type;
		ceiling->Destroy();
		// The plane is put back at 100 so the next case starts from the same height.
		mid->ceilingplane.set(0, 0, -1, 100);
	}
	// An instant lower takes the whole distance, 100 to 90, as its speed, while speed1 keeps the
	// given 1.
	DCeiling *instant = Start(DCeiling::ceilLowerInstant, 1, 10);
	EXPECT_EQ(instant->speed, 10);
	EXPECT_EQ(instant->speed1, 1);
	instant->Destroy();
}

TEST_F(CeilingTest, SoundsAndOneStepMoves)
{
	const int s = mid->sectornum;
	struct Case
	{
		const char *what;
		int type;
		double speed;
		int silentArg;
		uint32_t flags;
		int seqType;
		const char *seqName;
		int silentAfter;
		std::string expected;
	};
	// Silent arguments 1 and 2 give the semi-silent and silent sequences. Bit 4 makes the move
	// silent only when the speed covers the 10 units in one step. The sector's own sequence number
	// or name replaces the default, and SECF_SILENTMOVE starts no sound at all.
	const Case cases[] = {
	    {"normal", DCeiling::ceilLowerByValue, 1, 0, 0, -1, "", 0, Seq(s, 2, "CeilingNormal", 0)},
	    {"semi-silent", DCeiling::ceilLowerByValue, 1, 1, 0, -1, "", 1, Seq(s, 2, "CeilingSemiSilent", 0)},
	    {"silent", DCeiling::ceilLowerByValue, 1, 2, 0, -1, "", 2, Seq(s, 2, "Silence", 0)},
	    {"bit 4 on a slow move", DCeiling::ceilLowerByValue, 1, 4, 0, -1, "", 0, Seq(s, 2, "CeilingNormal", 0)},
	    {"bit 4 on one step", DCeiling::ceilLowerByValue, 10, 4, 0, -1, "", 2, Seq(s, 2, "Silence", 0)},
	    {"the sector's number", DCeiling::ceilLowerByValue, 1, 0, 0, 7, "", 0,
	        ExpectCall("SN_StartSequence", s, 2, 7, 0, 0, false)},
	    {"the sector's name", DCeiling::ceilLowerByValue, 1, 2, 0, -1, "Rumble", 2, Seq(s, 2, "Rumble", 0)},
	    {"a silent sector", DCeiling::ceilLowerByValue, 1, 0, SECF_SILENTMOVE, 7, "", 0, ""},
	};
	for (const Case &c : cases)
	{
		mid->Flags = c.flags;
		mid->seqType = int16_t(c.seqType);
		mid->SeqName = c.seqName[0] != 0 ? FName(c.seqName) : FName();
		// Called before each start so that Calls() afterwards lists only what that start did.
		ResetWorldStandIns();
		DCeiling *ceiling = Start(c.type, c.speed, 10, -1, c.silentArg);
		EXPECT_EQ(ceiling->silent, c.silentAfter) << c.what;
		// Only a move that finishes in one step, with a speed of at least the 10 units, goes
		// without an interpolation.
		EXPECT_EQ(ceiling->interpolation.ForceGet() == nullptr, c.speed >= 10) << c.what;
		std::vector<std::string> expected;
		if (!c.expected.empty())
			expected.push_back(c.expected);
		EXPECT_EQ(Calls(), expected) << c.what;
		ceiling->Destroy();
	}
}

TEST_F(CeilingTest, ChangeRequests)
{
	line_t *line = LineInto(mid);
	Left->special = 5;
	Right->special = 9;
	mid->special = 3;
	struct Case
	{
		const char *what;
		int type;
		double height;
		int change;
		bool withLine;
		int typeAfter;
		FTextureID texture;
		int special;
	};
	const FTextureID own = mid->GetTexture(sector_t::ceiling);
	// Raise to lowest reaches 128, the left ceiling, so its flat and special 5 are the model.
	// Raise to floor with 32 reaches the right floor, giving its flat and special 9. A raise by 3
	// to 103 finds no neighbour at that height and keeps its type and texture. With a line, the
	// model is the line's front sector.
	const Case cases[] = {
	    {"numeric, special cleared", DCeiling::ceilRaiseToLowest, 0, 4 | 1, false, DCeiling::genCeilingChg0, Pics[0],
	        0},
	    {"numeric, with the special", DCeiling::ceilRaiseToLowest, 0, 4 | 2, false, DCeiling::genCeilingChgT,
	        Pics[0], 5},
	    {"numeric, texture only", DCeiling::ceilRaiseToLowest, 0, 4 | 3, false, DCeiling::genCeilingChg, Pics[0], 3},
	    {"numeric by floor", DCeiling::ceilRaiseToFloor, 32, 4 | 2, false, DCeiling::genCeilingChgT, Pics[1], 9},
	    {"no model", DCeiling::ceilRaiseByValue, 3, 4 | 2, false, DCeiling::ceilRaiseByValue, own, 3},
	    {"trigger model", DCeiling::ceilRaiseByValue, 3, 2, true, DCeiling::genCeilingChgT,
	        line->frontsector->GetTexture(sector_t::ceiling), line->frontsector->special},
	};
	for (const Case &c : cases)
	{
		// Each case restarts from height 100 with mid's own flat and special 3.
		mid->ceilingplane.set(0, 0, -1, 100);
		mid->SetTexture(sector_t::ceiling, own);
		mid->special = 3;
		// Speed 1000 finishes any of these moves in one tick, so the change is applied in that
		// tick.
		DCeiling *ceiling = Start(c.type, 1000, c.height, -1, 0, c.change, 0, 0, c.withLine ? line : nullptr);
		EXPECT_EQ(ceiling->type, c.typeAfter) << c.what;
		ceiling->Tick();
		EXPECT_TRUE(Gone(ceiling)) << c.what;
		EXPECT_EQ(mid->GetTexture(sector_t::ceiling), c.texture) << c.what;
		EXPECT_EQ(mid->special, c.special) << c.what;
	}
}

TEST_F(CeilingTest, CrushersTurnAtBothEnds)
{
	// Type 6 between 10 and 100: down at 45, up at 30, for ever.
	DCeiling *crusher = Start(DCeiling::ceilCrushAndRaise, 45, 10, 10, 0, 0, 0, 30);
	// From 100 down at 45 the ceiling goes to 55, then to 10, where it is clamped to the bottom
	// and turns up at speed2 30. Three more steps of 30 give 40, 70 and 100, where it turns down
	// at 45 again.
	crusher->Tick();
	EXPECT_EQ(Ceiling(mid), 55);
	crusher->Tick();
	EXPECT_EQ(Ceiling(mid), 10);
	EXPECT_EQ(crusher->direction, 1);
	EXPECT_EQ(crusher->speed, 30);
	for (int i = 0; i < 3; i++)
		crusher->Tick();
	EXPECT_EQ(Ceiling(mid), 100);
	EXPECT_EQ(crusher->direction, -1);
	EXPECT_EQ(crusher->speed, 45);
	EXPECT_FALSE(Gone(crusher));

	// A looping sequence already heard is not started again at a turn: one
	// sound update lets the crusher's sequence start its loop.
	SN_UpdateActiveSequences();
	ASSERT_TRUE(SN_IsMakingLoopingSound(mid));
	ResetWorldStandIns();
	// These two ticks pass a turn, and the only call is the check for a looping sound, with no new
	// sequence.
	crusher->Tick();
	crusher->Tick();
	EXPECT_EQ(Calls(), (std::vector<std::string>{ExpectCall("SN_IsMakingLoopingSound", mid->sectornum)}));
	crusher->Destroy();

	// Type 9 ends back at the top.
	mid->ceilingplane.set(0, 0, -1, 100);
	// At speed 1000 both ways, one tick reaches the bottom at 10 and the next returns to 100,
	// ending the mover and clearing ceilingdata.
	DCeiling *once = Start(DCeiling::ceilCrushRaiseAndStay, 1000, 10, 10, 0, 0, 0, 1000);
	once->Tick();
	EXPECT_EQ(Ceiling(mid), 10);
	once->Tick();
	EXPECT_EQ(Ceiling(mid), 100);
	EXPECT_TRUE(Gone(once));
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
}

TEST_F(CeilingTest, CrushModesOnSomethingInTheWay)
{
	struct Case
	{
		const char *what;
		int type, crush, crushmode;
		double ceilingAfter, speedAfter;
	};
	// Starting from 64 at speed 16 with a blocker in the way, mode 0 moves through to 48. Mode 1
	// and no crushing stay at 64. Mode 2 also reaches 48 but drops the speed of the crushing types
	// to 0.125, while lower to floor keeps 16.
	const Case cases[] = {
	    {"mode 0 crushes through at full speed", DCeiling::ceilCrushAndRaise, 10, 0, 48, 16},
	    {"mode 1 waits", DCeiling::ceilCrushAndRaise, 10, 1, 64, 16},
	    {"mode 2 slows a crusher", DCeiling::ceilCrushAndRaise, 10, 2, 48, 0.125},
	    {"mode 2 slows a lowering crusher", DCeiling::ceilLowerAndCrush, 10, 2, 48, 0.125},
	    {"mode 2 leaves other types alone", DCeiling::ceilLowerToFloor, 10, 2, 48, 16},
	    {"no crushing waits", DCeiling::ceilCrushAndRaise, -1, 0, 64, 16},
	};
	for (const Case &c : cases)
	{
		mid->ceilingplane.set(0, 0, -1, 64);
		// A new blocker and a new ceiling per case, both destroyed at the end, so cases share no
		// actor.
		AActor *victim = Blocker(Grid->CenterX(1), Grid->CenterY(0));
		DCeiling *ceiling = Start(c.type, 16, 10, c.crush, 0, 0, c.crushmode, 16);
		ceiling->Tick();
		EXPECT_EQ(Ceiling(mid), c.ceilingAfter) << c.what;
		EXPECT_EQ(ceiling->speed, c.speedAfter) << c.what;
		ceiling->Destroy();
		victim->Destroy();
	}
}

// A crusher pressing a living, solid actor hurts it by its crush amount,
// once every fourth tic of the map, and keeps going down.
TEST_F(CeilingTest, ACrusherHurtsWhatItCrushesEveryFourthTic)
{
	mid->ceilingplane.set(0, 0, -1, 56);
	AActor *victim = Solid(Grid->CenterX(1), Grid->CenterY(0));
	victim->flags |= MF_SHOOTABLE | MF_NOBLOOD;
	victim->health = 100;
	// Crush 10 at speed 1 from 56: each tic lowers the ceiling by 1, to 55 - tic.
	DCeiling *crusher = Start(DCeiling::ceilCrushAndRaise, 1, 10, 10, 0, 0, 0, 1);
	const int savedTime = level.maptime;
	const std::string hurt = ExpectCall("P_DamageMobj", victim, nullptr, nullptr, 10, FName("Crush"), 0, DAngle(0.));
	for (int tic = 0; tic < 8; tic++)
	{
		// maptime is set by hand so the damage rule, one call on tics 0 and 4 only, can be
		// checked. It is restored after the loop.
		level.maptime = tic;
		ResetWorldStandIns();
		crusher->Tick();
		EXPECT_EQ(Ceiling(mid), 55 - tic) << tic;
		const std::vector<std::string> calls = Calls();
		const auto damage = std::count_if(
		    calls.begin(), calls.end(), [](const std::string &call) { return call.rfind("P_DamageMobj", 0) == 0; });
		EXPECT_EQ(damage, tic % 4 == 0 ? 1 : 0) << tic;
		if (tic % 4 == 0)
		{
			EXPECT_NE(std::find(calls.begin(), calls.end(), hurt), calls.end()) << tic;
		}
	}
	// The victim stays on its floor while being crushed.
	EXPECT_EQ(victim->pos.Z, 0);
	level.maptime = savedTime;
	crusher->Destroy();
}

// A plane that does not crush stops at an actor in its way, even one that
// is no blocker: the ceiling keeps its height and the actor is unhurt.
TEST_F(CeilingTest, APlainActorStopsACeilingThatDoesNotCrush)
{
	// The actor is as tall as the room.
	mid->ceilingplane.set(0, 0, -1, 56);
	AActor *victim = Solid(Grid->CenterX(1), Grid->CenterY(0));
	victim->flags |= MF_SHOOTABLE | MF_NOBLOOD;
	victim->health = 100;
	ASSERT_EQ(victim->flags4 & MF4_ACTLIKEBRIDGE, 0u);
	// Lower by value, lower to floor and a crusher, all with crush -1, each hold at 56 while their
	// direction stays -1.
	for (int type : {DCeiling::ceilLowerByValue, DCeiling::ceilLowerToFloor, DCeiling::ceilCrushAndRaise})
	{
		DCeiling *ceiling = Start(type, 4, 10, -1, 0, 0, 0, 4);
		ResetWorldStandIns();
		for (int tic = 0; tic < 4; tic++)
		{
			level.maptime = tic;
			ceiling->Tick();
		}
		EXPECT_EQ(Ceiling(mid), 56) << type;
		EXPECT_EQ(ceiling->direction, -1) << type << ": still trying";
		EXPECT_EQ(victim->pos.Z, 0) << type;
		for (const std::string &call : Calls())
			EXPECT_EQ(call.rfind("P_DamageMobj", 0), std::string::npos) << type << ": " << call;
		ceiling->Destroy();
		ASSERT_EQ(mid->ceilingdata.Get(), nullptr);
	}
	level.maptime = 0;
}

TEST_F(CeilingTest, SuspendWakeAndStop)
{
	tagManager.AddSectorTag(mid->sectornum, 4);
	tagManager.HashTags();
	// Tag 4 selects mid, and the crusher made there carries tag 4.
	ASSERT_TRUE(EV_DoCeiling(DCeiling::ceilCrushAndRaise, nullptr, 4, 8, 8, 10, 10, 0, 0, 0));
	DCeiling *crusher = Mover();
	ASSERT_NE(crusher, nullptr);
	EXPECT_EQ(crusher->tag, 4);

	ResetWorldStandIns();
	// Stopping suspends the crusher: direction becomes 0, the old direction -1 is kept, and the
	// sector's sequence is stopped.
	EXPECT_TRUE(EV_CeilingCrushStop(4, false));
	EXPECT_EQ(crusher->direction, 0);
	EXPECT_EQ(crusher->olddirecton, -1);
	EXPECT_EQ(Calls(), (std::vector<std::string>{ExpectCall("SN_StopSequence", mid->sectornum, 2)}));
	const double stopped = Ceiling(mid);
	crusher->Tick();
	EXPECT_EQ(Ceiling(mid), stopped) << "suspended";
	// A second stop finds only the suspended crusher and returns false.
	EXPECT_FALSE(EV_CeilingCrushStop(4, false)) << "nothing moving with the tag";

	// The same crusher special wakes it; its sector stays busy.
	ResetWorldStandIns();
	// No new mover is made, so the call returns false, but the suspended crusher resumes downward
	// and its sound starts again.
	EXPECT_FALSE(EV_DoCeiling(DCeiling::ceilCrushAndRaise, nullptr, 4, 8, 8, 10, 10, 0, 0, 0));
	EXPECT_EQ(crusher->direction, -1);
	EXPECT_EQ(Calls(), (std::vector<std::string>{Seq(mid->sectornum, 2, "CeilingNormal", 0)}));

	// With true, the crusher is removed and mid's ceilingdata is cleared.
	EXPECT_TRUE(EV_CeilingCrushStop(4, true));
	EXPECT_TRUE(Gone(crusher));
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);

	// A manual ceiling has the tag of its sector.
	line_t *line = LineInto(mid);
	ASSERT_TRUE(EV_DoCeiling(DCeiling::ceilCrushAndRaise, line, 0, 8, 8, 10, 10, 0, 0, 0));
	// A manual ceiling's tag is expected to be mid's sector number with 0x1000000 or-ed in, and
	// stopping by that value finds it.
	EXPECT_EQ(Mover()->tag, mid->sectornum | 0x1000000);
	EXPECT_TRUE(EV_CeilingCrushStop(mid->sectornum | 0x1000000, false));
	// The stop above suspended the crusher. This manual call wakes it and returns false because
	// the sector is busy.
	EXPECT_FALSE(EV_DoCeiling(DCeiling::ceilLowerByValue, line, 0, 8, 8, 10, 10, 0, 0, 0)) << "woken, still busy";
	EXPECT_EQ(Mover()->direction, -1);
	// Tag 0 without a line selects nothing and returns false.
	EXPECT_FALSE(EV_DoCeiling(DCeiling::ceilLowerByValue, nullptr, 0, 8, 8, 10, 10, 0, 0, 0));

	// EV_StopCeiling with the line removes mid's ceiling. A second call still returns true with
	// nothing left to stop.
	EXPECT_TRUE(EV_StopCeiling(0, line));
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
	EXPECT_TRUE(EV_StopCeiling(0, line)) << "always true";
}

TEST_F(CeilingTest, HostileSpeedsAndHeights)
{
	// Speed 0 never moves the ceiling, even after 20 ticks.
	DCeiling *still = Start(DCeiling::ceilLowerByValue, 0, 10);
	for (int i = 0; i < 20; i++)
		still->Tick();
	EXPECT_EQ(Ceiling(mid), 100);
	still->Destroy();
	// Far below the floor: stops at the floor.
	DCeiling *deep = Start(DCeiling::ceilMoveToValue, 1e12, -2147483648.);
	// A target of -2147483648 at speed 1e12 stops at the floor of 0 and finishes in this one tick.
	deep->Tick();
	EXPECT_TRUE(Gone(deep));
	EXPECT_EQ(Ceiling(mid), 0);
}

TEST_F(CeilingTest, SavegameKeys)
{
	DCeiling *ceiling = Start(DCeiling::ceilLowerByValue, 1, 10);
	// The keys must appear in this order in the saved text, including the field spelled
	// olddirecton.
	ExpectKeysInOrder(SavedText(ceiling),
	    {"sector", "interpolation", "type", "bottomheight", "topheight", "speed", "speed1", "speed2", "crush",
	        "silent", "direction", "texture", "newspecial", "tag", "olddirecton", "crushmode"});
	ceiling->Destroy();
}

} // namespace
