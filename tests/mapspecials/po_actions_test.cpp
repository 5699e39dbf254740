// The polyobject actions: turns, moves, doors and mirror chains.

#include <functional>
#include <regex>

#include "mapspecials/polyobj_testing.h"
#include "mapspecials/saved_keys_testing.h"
#include "support/full_damage.h"
#include "support/sound_harness.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"
#include "swrenderer/view/r_interpolate.h"

namespace
{

// Polyobjects 1 and 2, 32-unit squares, standing at (256, 512) and
// (768, 512); 2 mirrors 1 and, when asked, 1 mirrors 2.
class PolyActionTest : public PolyobjTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

protected:
	void SetUp() override
	{
		PolyobjTest::SetUp();
		// Hits run the whole damage pipeline, on blocks it hurts in full.
		UseLevelDamage();
		TakeFullDamage(Block);
	}

	void LoadPair(int mirrorOf1 = 0, int mirrorOf2 = 1, int16_t kind = POLY_SPOT)
	{
		PolyMap pm;
		pm.StartLineSquare(-256, 256, 16, 1, mirrorOf1, 7);
		pm.StartLineSquare(-256, 512, 16, 2, mirrorOf2, 8);
		pm.Place(1, -256, 256, 256, 512, kind);
		pm.Place(2, -256, 512, 768, 512, kind);
		Load(pm.map);
		ASSERT_EQ(po_NumPolyobjs, 2);
		One = PO_GetPolyobj(1);
		Two = PO_GetPolyobj(2);
	}

	// Ticks the action until it is gone; the number of tics, at most limit.
	static int RunOut(DPolyAction *action, int limit = 1000)
	{
		// Held through a pointer that reads null once the action is destroyed, so the loop ends on
		// the tic where the action removes itself, or at limit for an action that never ends.
		TGCPtr<DPolyAction> watched = action;
		int tics = 0;
		while (watched.Get() != nullptr && tics < limit)
		{
			watched->Tick();
			tics++;
		}
		return tics;
	}

	// Drops the interpolation index and the trailing objects array from a saved text, so an action
	// and its restored copy can be compared on their own fields alone.
	static std::string WithoutInterpolations(std::string text)
	{
		text = std::regex_replace(text, std::regex(",\"interpolation\":[0-9]+"), "");
		return std::regex_replace(text, std::regex(",\"objects\":\\[.*\\]\\}$"), "}");
	}

	FPolyObj *One = nullptr;
	FPolyObj *Two = nullptr;
};

TEST_F(PolyActionTest, ARotationTurnsExactlyItsAngleAndStopsOrTurnsForEver)
{
	// Polyobject 1 mirrors 2, and 2 mirrors nothing, so turning 2 moves only 2.
	LoadPair(2, 0);
	// 64 byte units are 90 degrees; 10 raw speed does not divide them.
	ASSERT_TRUE(EV_RotatePoly(nullptr, 2, 10, 64, 1, false));
	DPolyAction *turn = Two->specialdata.Get();
	ASSERT_NE(turn, nullptr);
	EXPECT_TRUE(turn->IsKindOf(RUNTIME_CLASS(DRotatePoly)));
	// Byte angle 64 becomes 90 degrees, and raw speed 10 becomes 1.7578125 degrees a tic: 90 /
	// 1.7578125 = 51.2, so 51 full steps and a shortened 52nd end exactly on 90.
	EXPECT_EQ(turn->dist, 90.);
	EXPECT_EQ(turn->speed, 10 * 0.17578125);
	EXPECT_TRUE(PO_Busy(2));
	EXPECT_FALSE(PO_Busy(1));
	EXPECT_EQ(RunOut(turn), 52);
	EXPECT_EQ(Two->specialdata.Get(), nullptr);
	EXPECT_FALSE(PO_Busy(2));
	EXPECT_EQ(Two->angle.Degrees, 90.);
	// Vertex 0 ends 16 units right of and 16 below the centre (768, 512) after the quarter turn.
	EXPECT_NEAR(VertexAt(*Two, 0).X, 784., 1e-9);
	EXPECT_NEAR(VertexAt(*Two, 0).Y, 496., 1e-9);

	// The mirror turns the other way; byte angle 255 never ends.
	ASSERT_TRUE(EV_RotatePoly(nullptr, 1, 8, 255, -1, false));
	DPolyAction *forever = One->specialdata.Get();
	DPolyAction *mirror = Two->specialdata.Get();
	ASSERT_NE(forever, nullptr);
	ASSERT_NE(mirror, nullptr);
	EXPECT_EQ(forever->speed, -8 * 0.17578125);
	EXPECT_EQ(mirror->speed, 8 * 0.17578125);
	// Byte angle 255 is stored as a distance of -1, and the turn is still running when the 500-tic
	// limit is reached; only EV_StopPoly ends it, and it fails for number 3, which does not exist.
	EXPECT_EQ(RunOut(forever, 500), 500);
	EXPECT_EQ(forever->dist, -1.);
	EXPECT_TRUE(EV_StopPoly(1));
	EXPECT_EQ(One->specialdata.Get(), nullptr);
	EXPECT_FALSE(EV_StopPoly(3));
}

TEST_F(PolyActionTest, AMoveOfTenAtSpeedEightTakesTwoStepsAndAMoveToEndsOnTheTarget)
{
	LoadPair(0, 0);
	// Speed 8 over distance 10: the first tic moves the full 8 to x 264, and the second moves only
	// the 2 left, to 266, and frees the slot.
	ASSERT_TRUE(EV_MovePoly(nullptr, 1, 8, DAngle(0.), 10, false));
	DPolyAction *move = One->specialdata.Get();
	ASSERT_NE(move, nullptr);
	move->Tick();
	EXPECT_EQ(One->position, DVector2(264., 512.));
	move->Tick();
	EXPECT_EQ(One->position, DVector2(266., 512.));
	EXPECT_EQ(One->specialdata.Get(), nullptr);

	const DVector2 target(300.25, 611.5);
	// A target off the whole-unit grid is still met exactly when the move ends.
	ASSERT_TRUE(EV_MovePolyTo(nullptr, 1, 7, target, false));
	EXPECT_GT(RunOut(One->specialdata.Get()), 1);
	EXPECT_EQ(One->position, target);
}

TEST_F(PolyActionTest, ABusyPolyobjectTakesAnotherActionOnlyWithOverride)
{
	LoadPair(0, 0);
	ASSERT_TRUE(EV_MovePoly(nullptr, 1, 2, DAngle(90.), 64, false));
	DPolyAction *first = One->specialdata.Get();
	// Without override the busy polyobject refuses the new move and keeps its first action.
	EXPECT_FALSE(EV_MovePoly(nullptr, 1, 2, DAngle(0.), 64, false));
	EXPECT_EQ(One->specialdata.Get(), first);
	ASSERT_TRUE(EV_MovePoly(nullptr, 1, 2, DAngle(0.), 64, true));
	DPolyAction *second = One->specialdata.Get();
	EXPECT_NE(second, first);
	// The old one runs out without taking the slot back.
	EXPECT_EQ(RunOut(first), 32);
	EXPECT_EQ(One->specialdata.Get(), second);
	EXPECT_NEAR(One->position.X, 256., 1e-9);
	EXPECT_EQ(One->position.Y, 576.);
}

TEST_F(PolyActionTest, UnknownNumbersAndBrokenMirrorChainsAreReported)
{
	// 1 mirrors 2 and 2 mirrors 9; number 5 names no polyobject, so each start below fails and
	// prints one message naming its own function.
	LoadPair(2, 9);
	PrintCapture capture;
	EXPECT_FALSE(EV_RotatePoly(nullptr, 5, 8, 64, 1, false));
	EXPECT_FALSE(EV_MovePoly(nullptr, 5, 8, DAngle(0.), 8, false));
	EXPECT_FALSE(EV_MovePolyTo(nullptr, 5, 8, DVector2(0, 0), false));
	EXPECT_FALSE(EV_OpenPolyDoor(nullptr, 5, 8, DAngle(0.), 0, 8, PolyDoorSlide));
	EXPECT_FALSE(PO_Busy(5));
	for (const char *message : {"EV_RotatePoly: Invalid polyobj num: 5\n", "EV_MovePoly: Invalid polyobj num: 5\n",
	         "EV_MovePolyTo: Invalid polyobj num: 5\n", "EV_OpenPolyDoor: Invalid polyobj num: 5\n"})
		EXPECT_EQ(capture.Count(message), 1) << message;
	// 1 -> 2 -> 9, which does not exist.
	ASSERT_TRUE(EV_MovePoly(nullptr, 1, 4, DAngle(0.), 8, false));
	EXPECT_EQ(capture.Count("Invalid mirror polyobj num 9 for polyobj num 2\n"), 1);
	EXPECT_NE(Two->specialdata.Get(), nullptr);
	EXPECT_EQ(static_cast<DMovePoly *>(Two->specialdata.Get())->angle.Degrees, 180.);
}

TEST_F(PolyActionTest, AMirrorLoopActsOnEachPolyobjectOnce)
{
	// 1 and 2 mirror each other; the loop still starts one sound sequence for each, with 7 and 8
	// as set in LoadPair, and one move each, in opposite directions.
	LoadPair(2, 1);
	HeardLog().Clear();
	ASSERT_TRUE(EV_MovePoly(nullptr, 1, 4, DAngle(0.), 8, false));
	const std::vector<std::string> starts = Recorded("SN_StartSequence");
	EXPECT_EQ(starts, (std::vector<std::string>{"SN_StartSequence(poly, 1, 7, 1, 0, false)",
	                      "SN_StartSequence(poly, 2, 8, 1, 0, false)"}));
	EXPECT_EQ(static_cast<DMovePoly *>(One->specialdata.Get())->speedv, DVector2(4., 0.));
	const DVector2 back = static_cast<DMovePoly *>(Two->specialdata.Get())->speedv;
	EXPECT_EQ(back.X, -4.);
	// The reversed direction comes from a 180-degree turn, so Y is only near zero after rounding.
	EXPECT_NEAR(back.Y, 0., 1e-12);
	// A short move is not worth smoothing.
	EXPECT_EQ(One->specialdata.Get()->interpolation.Get(), nullptr);
}

// The iterator remembers at most 100 polyobjects: a longer chain, each one
// mirroring the next, stops at the hundredth without writing past its list.
TEST_F(PolyActionTest, AMirrorChainStopsAtAHundredPolyobjects)
{
	// 102 polyobjects, each mirroring the next and the last mirroring none, with start squares on
	// a grid of 16 columns and placements on one of 11, so no two overlap.
	constexpr int ChainLength = 102;
	PolyMap pm;
	for (int i = 0; i < ChainLength; i++)
	{
		const int number = i + 1;
		const int16_t cx = int16_t(-128 - 64 * (i % 16)), cy = int16_t(64 + 64 * (i / 16));
		pm.StartLineSquare(cx, cy, 16, number, number < ChainLength ? number + 1 : 0);
		pm.Place(number, cx, cy, int16_t(96 + 80 * (i % 11)), int16_t(96 + 80 * (i / 11)));
	}
	Load(pm.map);
	ASSERT_EQ(po_NumPolyobjs, ChainLength);

	ASSERT_TRUE(EV_MovePoly(nullptr, 1, 4, DAngle(0.), 8, false));
	// Polyobjects 1 to 100 take the move and 101 and 102 stay idle.
	for (int number = 1; number <= ChainLength; number++)
		EXPECT_EQ(PO_Busy(number), number <= 100) << number;
}

TEST_F(PolyActionTest, ASlidingDoorOpensWaitsAndClosesOrStaysOpenForGood)
{
	LoadPair(0, 0);
	// Speed 8 over 16 units with a wait of 3 tics: 2 tics out, 3 waiting, 2 back gives 7, with one
	// sequence start and a stop at each end of the travel.
	ASSERT_TRUE(EV_OpenPolyDoor(nullptr, 1, 8, DAngle(90.), 3, 16, PolyDoorSlide));
	DPolyAction *door = One->specialdata.Get();
	HeardLog().Clear();
	// Two steps up, three tics of waiting, two steps down.
	EXPECT_EQ(RunOut(door), 7);
	EXPECT_EQ(One->position, DVector2(256., 512.));
	EXPECT_EQ(Recorded("SN_StartSequence"), (std::vector<std::string>{"SN_StartSequence(poly, 1, 7, 1, 1, false)"}));
	EXPECT_EQ(Recorded("SN_StopSequence").size(), 2u);

	// A wait of -1 leaves the door open for good: after 2 tics it rests 16 units up and is marked
	// blocked, and only an override start, which clears blocked, can move it.
	ASSERT_TRUE(EV_OpenPolyDoor(nullptr, 1, 8, DAngle(90.), -1, 16, PolyDoorSlide));
	EXPECT_EQ(RunOut(One->specialdata.Get()), 2);
	EXPECT_NEAR(One->position.X, 256., 1e-9);
	EXPECT_EQ(One->position.Y, 528.);
	EXPECT_TRUE(One->blocked);
	EXPECT_FALSE(EV_MovePoly(nullptr, 1, 8, DAngle(0.), 8, false));
	EXPECT_FALSE(EV_OpenPolyDoor(nullptr, 1, 8, DAngle(90.), 3, 16, PolyDoorSlide));
	EXPECT_TRUE(EV_MovePoly(nullptr, 1, 8, DAngle(0.), 8, true));
	EXPECT_FALSE(One->blocked);
}

TEST_F(PolyActionTest, AClosingDoorThatMeetsAnActorReopensUnlessItCrushes)
{
	// The door slides 16 units east in two steps of 8 to x 272, waits one tic, then begins to
	// close while an actor stands in its way.
	for (int16_t kind : {POLY_SPOT, POLY_SPOT_HURT})
	{
		LoadPair(0, 0, kind);
		ASSERT_TRUE(EV_OpenPolyDoor(nullptr, 1, 8, DAngle(0.), 1, 16, PolyDoorSlide));
		DPolyDoor *door = static_cast<DPolyDoor *>(One->specialdata.Get());
		door->Tick();
		door->Tick();
		EXPECT_EQ(One->position, DVector2(272., 512.));
		door->Tick(); // the wait
		// Something walks in behind the door.
		AActor *block = Put(Block, 236, 512);
		door->Tick();
		EXPECT_EQ(One->position, DVector2(272., 512.)) << kind;
		// A plain polyobject turns back at once: nothing closed yet, so dist is 0, speed is back
		// to +8, and the actor is unhurt. A hurting one keeps closing and damages the actor.
		if (kind == POLY_SPOT)
		{
			// Open again: what it had closed, nothing yet.
			EXPECT_FALSE(door->close);
			EXPECT_EQ(door->dist, 0.);
			EXPECT_EQ(door->speedv, DVector2(8., 0.));
			EXPECT_EQ(block->health, 100);
		}
		else
		{
			EXPECT_TRUE(door->close);
			EXPECT_EQ(door->speedv, DVector2(-8., 0.));
			EXPECT_LT(block->health, 100);
		}
		// The level is freed so that the second kind loads into a fresh map.
		P_FreeLevelData();
	}
}

TEST_F(PolyActionTest, ASwingingDoorTurnsOutAndBack)
{
	LoadPair(0, 0);
	// 8 speed units: 1.40625 degrees a tic; 45 degrees take 32 tics.
	ASSERT_TRUE(EV_OpenPolyDoor(nullptr, 1, 8, DAngle(45.), 2, 45, PolyDoorSwing));
	DPolyDoor *door = static_cast<DPolyDoor *>(One->specialdata.Get());
	EXPECT_EQ(door->speed, 1.40625);
	EXPECT_EQ(door->direction, 1.);
	EXPECT_EQ(RunOut(door), 66);
	EXPECT_NEAR(One->angle.Degrees, 0., 1e-9);
}

TEST_F(PolyActionTest, ActionsComeBackFromASavegameAsTheyWent)
{
	LoadPair(0, 0);
	struct Case
	{
		const char *what;
		std::function<void()> start;
		std::initializer_list<const char *> keys;
	};
	// The first three starts use override; the door start has none, so blocked is cleared before
	// each case, since a blocked polyobject refuses a start without override, as the sliding door
	// test shows.
	const Case cases[] = {
		{"rotate", [] { EV_RotatePoly(nullptr, 1, 8, 64, 1, true); },
		 {"polyobj", "speed", "dist", "interpolation"}},
		{"move", [] { EV_MovePoly(nullptr, 1, 2, DAngle(30.), 64, true); },
		 {"polyobj", "speed", "dist", "interpolation", "angle", "speedv"}},
		{"move to", [] { EV_MovePolyTo(nullptr, 1, 2, DVector2(300, 700), true); },
		 {"polyobj", "speed", "dist", "interpolation", "speedv", "target"}},
		{"door", [] { EV_OpenPolyDoor(nullptr, 1, 2, DAngle(90.), 5, 64, PolyDoorSlide); },
		 {"polyobj", "speed", "dist", "interpolation", "angle", "speedv", "type", "direction", "totaldist", "tics",
		  "waittics", "close"}},
	};
	for (const Case &c : cases)
	{
		One->blocked = false;
		c.start();
		DPolyAction *action = One->specialdata.Get();
		ASSERT_NE(action, nullptr) << c.what;
		// One tic first, so what is saved is an action partway through its run.
		action->Tick();
		const std::string text = SavedText(action);
		ExpectKeysInOrder(text, c.keys);
		FSerializer arc;
		ASSERT_TRUE(arc.OpenWriter(false));
		DObject *obj = action;
		::Serialize(arc, "action", obj, static_cast<DObject **>(nullptr));
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		const std::string saved = Unpack(buffer);
		delete[] buffer.Payload;
		arc.Close();
		FSerializer reader;
		ASSERT_TRUE(reader.OpenReader(saved.data(), saved.size()));
		reader.ReadObjects(false);
		DObject *copy = nullptr;
		::Serialize(reader, "action", copy, static_cast<DObject **>(nullptr));
		reader.Close();
		ASSERT_NE(copy, nullptr) << c.what;
		EXPECT_EQ(copy->GetClass(), action->GetClass()) << c.what;
		// The render interpolations are not the action's own state: a
		// restored level makes them anew.
		EXPECT_EQ(WithoutInterpolations(SavedText(copy)), WithoutInterpolations(text)) << c.what;
		copy->Destroy();
		action->Destroy();
		EXPECT_EQ(One->specialdata.Get(), nullptr) << c.what;
	}

	// A saved door kind this engine does not know makes a door that does
	// nothing.
	EV_OpenPolyDoor(nullptr, 1, 2, DAngle(90.), 5, 64, PolyDoorSlide);
	std::string text = SavedText(One->specialdata.Get());
	// The slide door's saved type value is replaced by 77, a value no door kind uses; the restored
	// door reads it as PODOOR_NONE, and its tic leaves the polyobject where it was.
	const size_t at = text.find("\"type\":1");
	ASSERT_NE(at, std::string::npos) << text;
	text.replace(at, 8, "\"type\":77");
	text = WithoutInterpolations(text);
	auto *door = static_cast<DPolyDoor *>(RUNTIME_CLASS(DPolyDoor)->CreateNew());
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(text.data(), text.size()));
	reader.ReadObjects(false);
	door->Serialize(reader);
	reader.Close();
	EXPECT_EQ(door->type, PODOOR_NONE);
	const DVector2 before = One->position;
	door->Tick();
	EXPECT_EQ(One->position, before);
	door->Destroy();
}

} // namespace

namespace
{

TEST_F(PolyActionTest, ZeroAndHugeSpeedsNeitherHangNorCrash)
{
	LoadPair(0, 0);
	// No speed: a step that goes nowhere, every tic, until stopped.
	ASSERT_TRUE(EV_MovePoly(nullptr, 1, 0, DAngle(0.), 10, false));
	EXPECT_EQ(RunOut(One->specialdata.Get(), 50), 50);
	EXPECT_EQ(One->position, DVector2(256., 512.));
	EXPECT_TRUE(EV_StopPoly(1));
	ASSERT_TRUE(EV_RotatePoly(nullptr, 1, 0, 64, 1, false));
	EXPECT_EQ(RunOut(One->specialdata.Get(), 50), 50);
	EXPECT_TRUE(EV_StopPoly(1));

	// A huge step leaves the map in one tic and ends there.
	ASSERT_TRUE(EV_MovePoly(nullptr, 2, 1e300, DAngle(45.), 1e300, false));
	EXPECT_EQ(RunOut(Two->specialdata.Get()), 1);
	EXPECT_GT(Two->position.X, 1e299);
	// The largest int speed with the most negative direction still ends within two tics, and
	// relinking afterwards, with 2 far away, returns.
	ASSERT_TRUE(EV_RotatePoly(nullptr, 1, 2147483647, 200, -2147483647, false));
	EXPECT_LE(RunOut(One->specialdata.Get()), 2);
	PO_LinkToSubsectors();
}

} // namespace
