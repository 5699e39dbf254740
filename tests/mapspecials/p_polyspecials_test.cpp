// The polyobject specials through the special dispatch: the argument forms
// each one hands to the polyobject actions, what the polyobject does after
// the action ran out, overrides, and numbers, speeds and distances that a
// map or a script may get wrong. A player opens a door by using its line.

#include <climits>
#include <cmath>
#include <vector>

#include "mapspecials/p_lnspec.h"
#include "mapspecials/polyobj_testing.h"
#include "playsim/p_map.h"
#include "playsim/p_tidhash.h"
#include "playsim/p_uselines.h"
#include "player/d_player.h"
#include "gameflow/g_players.h"
#include "support/standins_restorer.h"

namespace
{

// Polyobject 1, a 32-unit square, standing at (512, 512) in a room 1024
// wide.
class PolySpecialTest : public PolyobjTest
{
	FStandInsRestorer RestoreStandIns;

protected:
	void LoadOne()
	{
		PolyMap pm;
		pm.StartLineSquare(-256, 256, 16, 1);
		pm.Place(1, -256, 256, 512, 512);
		Load(pm.map);
		ASSERT_EQ(po_NumPolyobjs, 1);
		Po = PO_GetPolyobj(1);
		ASSERT_NE(Po, nullptr);
	}

	// Ticks the polyobject's action until it is gone, at most limit tics;
	// the number of tics.
	int RunOut(int limit = 2000)
	{
		int tics = 0;
		while (Po->specialdata.Get() != nullptr && tics < limit)
		{
			Po->specialdata->Tick();
			tics++;
		}
		return tics;
	}

	static int Run(int special, std::vector<int> args, line_t *line = nullptr, AActor *activator = nullptr)
	{
		args.resize(5, 0);
		return P_ExecuteSpecial(special, line, activator, false, args[0], args[1], args[2], args[3], args[4]);
	}

	// The turn from the start, in (-180, 180].
	double Turned() const { return Po->angle.Normalized180().Degrees; }

	FPolyObj *Po = nullptr;
};

TEST_F(PolySpecialTest, EachSpecialHandsItsArgumentsToItsActionAndThePolyobjectEndsWhereTheyAsk)
{
	enum Kind
	{
		Rotate,
		Move,
		MoveTo,
		Swing,
		Slide
	};
	struct Case
	{
		const char *what;
		int special;
		std::vector<int> args;
		Kind kind;
		double speed;         // the action's speed per tic
		double dist;          // the action's distance at its start
		double angle;         // a move's direction, in degrees
		int waittics;         // a door's wait
		DVector2 end;         // where the polyobject stands at the end
		double turned;        // its angle at the end
		DVector2 farthest;    // a door's farthest point on its way
		double widest;        // a swinging door's widest turn
	};
	const DVector2 start(512, 512);
	const Case cases[] = {
	    // Turns: raw speed times 90/512 degrees, byte angle 64 is 90 degrees.
	    {"RotateLeft", 2, {1, 16, 64}, Rotate, 16 * 0.17578125, 90, 0, 0, start, 90, start, 0},
	    {"RotateRight", 3, {1, 16, 64}, Rotate, -16 * 0.17578125, 90, 0, 0, start, -90, start, 0},
	    {"OR_RotateLeft", 90, {1, 8, 32}, Rotate, 8 * 0.17578125, 45, 0, 0, start, 45, start, 0},
	    {"OR_RotateRight", 91, {1, 8, 32}, Rotate, -8 * 0.17578125, 45, 0, 0, start, -45, start, 0},
	    // Moves: speed in eighths, a byte angle for the way, the distance
	    // in units or in eighths of them.
	    {"Move east", 4, {1, 16, 0, 64}, Move, 2, 64, 0, 0, {576, 512}, 0, start, 0},
	    {"Move north", 4, {1, 16, 64, 40}, Move, 2, 40, 90, 0, {512, 552}, 0, start, 0},
	    {"MoveTimes8", 6, {1, 16, 128, 8}, Move, 2, 64, 180, 0, {448, 512}, 0, start, 0},
	    {"OR_Move", 92, {1, 24, 192, 30}, Move, 3, 30, 270, 0, {512, 482}, 0, start, 0},
	    {"OR_MoveTimes8", 93, {1, 8, 0, 2}, Move, 1, 16, 0, 0, {528, 512}, 0, start, 0},
	    // To a point in map units.
	    {"MoveTo", 88, {1, 32, 600, 452}, MoveTo, 4, std::hypot(88., 60.), 0, 0, {600, 452}, 0, start, 0},
	    {"OR_MoveTo", 89, {1, 8, 500, 512}, MoveTo, 1, 12, 0, 0, {500, 512}, 0, start, 0},
	    // To the spot of thing ID 5 at (448, 560).
	    {"MoveToSpot", 86, {1, 16, 5}, MoveTo, 2, std::hypot(64., 48.), 0, 0, {448, 560}, 0, start, 0},
	    {"OR_MoveToSpot", 59, {1, 16, 5}, MoveTo, 2, std::hypot(64., 48.), 0, 0, {448, 560}, 0, start, 0},
	    // Doors come back: a swing by its raw speed, a slide by eighths.
	    {"DoorSwing", 7, {1, 16, 64, 10}, Swing, 16 * 1.40625 * 0.125, 90, 0, 10, start, 0, start, 90},
	    {"DoorSlide", 8, {1, 16, 64, 48, 20}, Slide, 2, 48, 90, 20, start, 0, {512, 560}, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		LoadOne();
		if (HasFatalFailure())
			return;
		AActor *spot = Put(Loot, 448, 560);
		spot->tid = 5;
		spot->AddToHash();

		ASSERT_EQ(Run(c.special, c.args), 1);
		DPolyAction *action = Po->specialdata.Get();
		ASSERT_NE(action, nullptr);
		EXPECT_DOUBLE_EQ(action->speed, c.speed);
		EXPECT_DOUBLE_EQ(action->dist, c.dist);
		switch (c.kind)
		{
		case Rotate:
			EXPECT_TRUE(action->IsKindOf(RUNTIME_CLASS(DRotatePoly)));
			break;
		case Move:
			ASSERT_TRUE(action->IsKindOf(RUNTIME_CLASS(DMovePoly)));
			EXPECT_FALSE(action->IsKindOf(RUNTIME_CLASS(DPolyDoor)));
			EXPECT_DOUBLE_EQ(static_cast<DMovePoly *>(action)->angle.Degrees, c.angle);
			break;
		case MoveTo:
			ASSERT_TRUE(action->IsKindOf(RUNTIME_CLASS(DMovePolyTo)));
			EXPECT_NEAR(static_cast<DMovePolyTo *>(action)->target.X, c.end.X, 1e-9);
			EXPECT_NEAR(static_cast<DMovePolyTo *>(action)->target.Y, c.end.Y, 1e-9);
			break;
		case Swing:
		case Slide:
		{
			ASSERT_TRUE(action->IsKindOf(RUNTIME_CLASS(DPolyDoor)));
			auto *door = static_cast<DPolyDoor *>(action);
			EXPECT_EQ(door->type, c.kind == Swing ? PolyDoorSwing : PolyDoorSlide);
			EXPECT_EQ(door->waittics, c.waittics);
			EXPECT_DOUBLE_EQ(door->totaldist, c.dist);
			if (c.kind == Slide)
			{
				EXPECT_DOUBLE_EQ(door->direction, c.angle);
			}
			break;
		}
		}

		// Run it out, following the door's way.
		DVector2 farthest = Po->position;
		double widest = 0;
		int tics = 0;
		while (Po->specialdata.Get() != nullptr && tics < 2000)
		{
			Po->specialdata->Tick();
			tics++;
			if ((Po->position - start).Length() > (farthest - start).Length())
				farthest = Po->position;
			widest = std::max(widest, std::fabs(Turned()));
		}
		ASSERT_LT(tics, 2000);
		EXPECT_NEAR(Po->position.X, c.end.X, 1e-9);
		EXPECT_NEAR(Po->position.Y, c.end.Y, 1e-9);
		EXPECT_NEAR(Turned(), c.turned, 1e-6);
		if (c.kind == Slide)
		{
			EXPECT_NEAR(farthest.X, c.farthest.X, 1e-9);
			EXPECT_NEAR(farthest.Y, c.farthest.Y, 1e-9);
		}
		if (c.kind == Swing)
		{
			EXPECT_NEAR(widest, c.widest, 1e-6);
		}
		P_FreeLevelData();
	}
}

// A running action is kept against the plain special and replaced by its
// overriding form, which turns or moves from where the polyobject is.
TEST_F(PolySpecialTest, TheOverridingFormsReplaceARunningActionAndThePlainOnesDoNot)
{
	struct Case
	{
		const char *what;
		int plain, overriding;
		std::vector<int> args;
	};
	const Case cases[] = {
	    {"rotate left", 2, 90, {1, 8, 64}},
	    {"rotate right", 3, 91, {1, 8, 64}},
	    {"move", 4, 92, {1, 8, 0, 64}},
	    {"move times 8", 6, 93, {1, 8, 0, 8}},
	    {"move to", 88, 89, {1, 8, 600, 512}},
	    {"move to spot", 86, 59, {1, 8, 5}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		LoadOne();
		if (HasFatalFailure())
			return;
		AActor *spot = Put(Loot, 600, 512);
		spot->tid = 5;
		spot->AddToHash();
		ASSERT_EQ(Run(c.plain, c.args), 1);
		DPolyAction *first = Po->specialdata.Get();
		ASSERT_NE(first, nullptr);
		first->Tick();
		EXPECT_EQ(Run(c.plain, c.args), 0) << "busy";
		EXPECT_EQ(Po->specialdata.Get(), first);
		EXPECT_EQ(Run(c.overriding, c.args), 1);
		EXPECT_NE(Po->specialdata.Get(), first);
		EXPECT_NE(Po->specialdata.Get(), nullptr);
		P_FreeLevelData();
	}
}

TEST_F(PolySpecialTest, StopEndsTheActionWhereThePolyobjectStands)
{
	LoadOne();
	ASSERT_EQ(Run(4, {1, 16, 0, 64}), 1);
	for (int i = 0; i < 5; i++)
		Po->specialdata->Tick();
	ASSERT_EQ(Po->position, DVector2(522, 512));
	EXPECT_EQ(Run(87, {1}), 1);
	EXPECT_EQ(Po->specialdata.Get(), nullptr);
	EXPECT_FALSE(PO_Busy(1));
	EXPECT_EQ(Po->position, DVector2(522, 512));
	EXPECT_EQ(Run(87, {1}), 1) << "a polyobject at rest stops too";
	// A new move starts from where it stopped.
	ASSERT_EQ(Run(4, {1, 16, 0, 8}), 1);
	RunOut();
	EXPECT_EQ(Po->position, DVector2(530, 512));
}

TEST_F(PolySpecialTest, AMoveToASpotNeedsAnActorOfTheThingID)
{
	LoadOne();
	AActor *spot = Put(Loot, 600, 512);
	spot->tid = 5;
	spot->AddToHash();
	for (int special : {86, 59})
	{
		SCOPED_TRACE(special);
		EXPECT_EQ(Run(special, {1, 16, 0}), 0) << "thing ID 0";
		EXPECT_EQ(Run(special, {1, 16, 6}), 0) << "a thing ID no actor has";
		EXPECT_EQ(Po->specialdata.Get(), nullptr);
	}
	// The first actor of the ID in its hash chain gives the point.
	ASSERT_EQ(Run(86, {1, 16, 5}), 1);
	RunOut();
	EXPECT_EQ(Po->position, DVector2(600, 512));
}

// Numbers that name no polyobject start nothing; hostile speeds, angles and
// distances start what they say without breaking the level, and the
// actions they start neither crash nor hang over many tics.
TEST_F(PolySpecialTest, HostileNumbersSpeedsAnglesAndDistances)
{
	LoadOne();
	AActor *spot = Put(Loot, 600, 512);
	spot->tid = 5;
	spot->AddToHash();
	const int polySpecials[] = {2, 3, 4, 6, 7, 8, 59, 86, 87, 88, 89, 90, 91, 92, 93};
	for (int special : polySpecials)
	{
		for (int number : {0, -1, 2, 99, INT_MIN, INT_MAX})
		{
			EXPECT_EQ(Run(special, {number, 16, 5, 64, 10}), 0) << special << " on " << number;
		}
	}
	EXPECT_EQ(Po->specialdata.Get(), nullptr);
	EXPECT_EQ(Po->position, DVector2(512, 512));

	const int extremes[] = {INT_MIN, -1, 0, 255, 256, INT_MAX};
	for (int special : polySpecials)
	{
		for (int a : extremes)
		{
			for (int b : extremes)
			{
				SCOPED_TRACE(testing::Message() << special << " with " << a << ", " << b);
				Run(87, {1});
				Run(special, {1, a, b, a, b});
				for (int tic = 0; tic < 40 && Po->specialdata.Get() != nullptr; tic++)
					Po->specialdata->Tick();
				EXPECT_TRUE(std::isfinite(Po->position.X) && std::isfinite(Po->position.Y));
				EXPECT_TRUE(std::isfinite(Po->angle.Degrees));
				// Put back for the next case.
				Run(87, {1});
				Po->blocked = false;
				Po->MovePolyobj(DVector2(512, 512) - Po->position, true);
				Po->RotatePolyobj(-Po->angle, true);
			}
		}
	}
	EXPECT_NEAR(Po->position.X, 512, 1e-3);
	EXPECT_NEAR(Po->position.Y, 512, 1e-3);
}

// The use path: a player using a line of a polyobject that carries the door
// special opens the door, which slides away, waits and comes back.
TEST_F(PolySpecialTest, APlayerUsingTheDoorsLineOpensIt)
{
	LoadOne();
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	// The square's west line, facing west, with a sliding door that opens
	// north by 48 at speed 2 and waits 20 tics.
	line_t *west = Po->wallLines[3];
	ASSERT_EQ(west->v1->x, 496.);
	ASSERT_EQ(west->v2->x, 496.);
	west->special = 8;
	west->args[0] = 1;
	west->args[1] = 16;
	west->args[2] = 64;
	west->args[3] = 48;
	west->args[4] = 20;
	west->activation = SPAC_Use;
	west->flags |= ML_REPEAT_SPECIAL;

	ASSERT_TRUE(P_TeleportMove(pawn, DVector3(440, 512, 0), false));
	pawn->Vel = DVector3(0, 0, 0);
	static_cast<APlayerPawn *>(pawn)->UseRange = 64;
	// Facing away: nothing opens.
	pawn->angle = DAngle(180.);
	P_UseLines(&players[0]);
	EXPECT_EQ(Po->specialdata.Get(), nullptr);

	pawn->angle = DAngle(0.);
	P_UseLines(&players[0]);
	auto *door = dynamic_cast<DPolyDoor *>(Po->specialdata.Get());
	ASSERT_NE(door, nullptr);
	EXPECT_EQ(door->type, PolyDoorSlide);
	EXPECT_EQ(west->special, 8) << "the special stays for the next use";
	// Used again while it moves: the busy door goes on.
	P_UseLines(&players[0]);
	EXPECT_EQ(Po->specialdata.Get(), door);

	double highest = 512;
	int tics = 0;
	for (; tics < 500 && Po->specialdata.Get() != nullptr; tics++)
	{
		Po->specialdata->Tick();
		highest = std::max(highest, Po->position.Y);
	}
	EXPECT_EQ(highest, 560.);
	// 24 tics out, 20 waiting, 24 back.
	EXPECT_EQ(tics, 68);
	EXPECT_EQ(Po->position, DVector2(512, 512));
}

} // namespace
