// Friction: the speed an actor keeps per tic and the strength of its own
// thrust, from the floors it touches, water, flight and its own factor.

#include <gtest/gtest.h>

#include "maploader/p_terrain.h"
#include "playsim/move_testing.h"
#include "support/net_command_runner.h"

namespace
{

// The friction and move factor expected when no floor, terrain, water or actor factor applies.
constexpr double Normal = 0.90625, NormalFactor = 0.03125;
constexpr double Ice = 0.97, Sludge = 0.85;

// Fixture for P_GetFriction and P_GetMoveFactor. Tests that loop reload the level and rerun
// TearDown and SetUp for each case, so every case starts from a fresh level and server setting.
class FrictionTest : public MoveTest
{
protected:
	// Cell (0, 0) is ice, cell (1, 0) sludge, the rest normal.
	void LoadFloors()
	{
		Load();
		SetFriction(Grid->Cell(0, 0), Ice);
		SetFriction(Grid->Cell(1, 0), Sludge);
	}
	static void SetFriction(sector_t *sec, double friction)
	{
		// A friction only counts together with this sector flag. The move factor is derived from
		// the friction, so the two stay consistent.
		sec->Flags |= 0x10;
		sec->friction = friction;
		sec->movefactor = FrictionToMoveFactor(friction);
	}
	void TearDown() override
	{
		// Terrains is cleared because the terrain test pushes its own definition into the global
		// list.
		Terrains.Clear();
		MoveTest::TearDown();
	}
	struct Result
	{
		double friction, movefactor;
	};
	// Returns the friction together with the move factor that P_GetFriction writes through its
	// pointer.
	static Result Friction(const AActor *actor)
	{
		Result r;
		r.friction = P_GetFriction(actor, &r.movefactor);
		return r;
	}
};

TEST_F(FrictionTest, TheMoveFactorFollowsTheFriction)
{
	EXPECT_EQ(FrictionToMoveFactor(Normal), NormalFactor);
	// Ice gives less grip, sludge less still, down to the floor of 1/2048.
	EXPECT_LT(FrictionToMoveFactor(Ice), NormalFactor);
	EXPECT_GT(FrictionToMoveFactor(Ice), FrictionToMoveFactor(0.9));
	EXPECT_LT(FrictionToMoveFactor(0.9), NormalFactor);
	EXPECT_GT(FrictionToMoveFactor(0.9), 1 / 2048.);
	// Sludge and 0 both reach the lower limit of 1/2048, so two frictions can share one move
	// factor.
	EXPECT_EQ(FrictionToMoveFactor(Sludge), 1 / 2048.);
	EXPECT_EQ(FrictionToMoveFactor(0.), 1 / 2048.);
}

TEST_F(FrictionTest, TheFloorsTouchedGiveTheFriction)
{
	struct Case
	{
		const char *what;
		double x, y, z;
		uint32_t flags, flags2;
		bool varfriction;
		double friction;
	};
	// Cells are 128 wide starting at x = -300, and these are cell centres in the bottom row. The
	// value edge is the boundary between cells 0 and 1, so a box there touches both ice and
	// sludge.
	const double ice = -300 + 64, sludge = -300 + 128 + 64, normal = -300 + 256 + 64, row = -200 + 64;
	const double edge = -300 + 128;
	// Being above the floor, having MF_NOCLIP or having MF_NOGRAVITY alone gives normal friction.
	// MF2_FLY with no gravity gives 0.91796875 whether or not variable friction is on.
	const Case cases[] = {
	    {"ice", ice, row, 0, 0, 0, true, Ice},
	    {"sludge", sludge, row, 0, 0, 0, true, Sludge},
	    {"normal", normal, row, 0, 0, 0, true, Normal},
	    {"ice and sludge: the lower", edge, row, 0, 0, 0, true, Sludge},
	    {"sludge and normal: the sludge", edge + 128, row, 0, 0, 0, true, Sludge},
	    {"above the ice", ice, row, 10, 0, 0, true, Normal},
	    {"variable friction off", ice, row, 0, 0, 0, false, Normal},
	    {"no clipping", ice, row, 0, MF_NOCLIP, 0, true, Normal},
	    {"no gravity", ice, row, 0, MF_NOGRAVITY, 0, true, Normal},
	    {"flying", ice, row, 0, MF_NOGRAVITY, MF2_FLY, true, 0.91796875},
	    {"flying without variable friction", ice, row, 0, MF_NOGRAVITY, MF2_FLY, false, 0.91796875},
	};
	for (const Case &c : cases)
	{
		LoadFloors();
		SetServerVar(var_friction, c.varfriction);
		AActor *actor = Walker(c.x, c.y, c.z);
		actor->flags |= c.flags;
		actor->flags2 |= c.flags2;
		const Result r = Friction(actor);
		EXPECT_EQ(r.friction, c.friction) << c.what;
		// Only the ice and sludge rows expect a derived move factor. Every other row expects the
		// normal one.
		const double factor = c.friction == Ice || c.friction == Sludge ? FrictionToMoveFactor(c.friction) : NormalFactor;
		EXPECT_EQ(r.movefactor, factor) << c.what;
		TearDown();
		SetUp();
	}
}

TEST_F(FrictionTest, OfTwoSourcesTheLowerWinsAndAnySourceBeatsTheNormalValue)
{
	// Ice counts although it is higher than the normal value; of two
	// sources the lower wins, in either order of the touched sectors.
	Load();
	SetFriction(Grid->Cell(0, 0), Ice);
	AActor *actor = Walker(-300 + 128, -200 + 64);
	EXPECT_EQ(Friction(actor).friction, Ice);
	SetFriction(Grid->Cell(1, 0), 0.99);
	// 0.99 is higher than ice at 0.97, so ice still wins. 0.95 and then 0.9 are lower and take
	// over.
	EXPECT_EQ(Friction(actor).friction, Ice);
	SetFriction(Grid->Cell(1, 0), 0.95);
	EXPECT_EQ(Friction(actor).friction, 0.95);
	SetFriction(Grid->Cell(1, 0), 0.9);
	EXPECT_EQ(Friction(actor).friction, 0.9);
}

TEST_F(FrictionTest, AHeightSectorsFloorMakesItsFrictionCount)
{
	LoadFloors();
	AActor *actor = Walker(-300 + 64, -200 + 64, 10.);
	EXPECT_EQ(Friction(actor).friction, Normal);
	sector_t *control = Grid->Cell(2, 1);
	// The control sector's floor is at z 10, where the actor stands, so the ice below counts. A
	// floor at 9.5 leaves the actor half a unit above it, and friction is normal again.
	control->floorplane.set(0, 0, 1, -10);
	Grid->Cell(0, 0)->heightsec = control;
	EXPECT_EQ(Friction(actor).friction, Ice);
	control->floorplane.set(0, 0, 1, -9.5);
	EXPECT_EQ(Friction(actor).friction, Normal);
}

TEST_F(FrictionTest, ATerrainsFrictionCountsWithoutTheSectorFlag)
{
	Load();
	FTerrainDef slick;
	slick.Friction = 0.95;
	slick.MoveFactor = 0.05;
	Terrains.Push(slick);
	// The terrain's friction and move factor are returned as they are, with no sector flag on cell
	// (2, 0).
	Grid->Cell(2, 0)->terrainnum[sector_t::floor] = int(Terrains.Size()) - 1;
	AActor *actor = Walker(-300 + 256 + 64, -200 + 64);
	const Result r = Friction(actor);
	EXPECT_EQ(r.friction, 0.95);
	EXPECT_EQ(r.movefactor, 0.05);
}

TEST_F(FrictionTest, InWaterTheSectorsFrictionWithHalfTheMoveFactor)
{
	struct Case
	{
		const char *what;
		int waterlevel;
		double z;
		uint32_t flags;
		bool water;
	};
	// Water applies with waterlevel 2, or with waterlevel 1 when the feet are more than 6 above
	// the floor: 6.5 counts and 6 does not. MF_NOGRAVITY rules it out.
	const Case cases[] = {
	    {"waist deep", 2, 0, 0, true},
	    {"feet wet", 1, 0, 0, false},
	    {"swimming above the floor", 1, 6.5, 0, true},
	    {"at six", 1, 6, 0, false},
	    {"deep but weightless", 2, 0, MF_NOGRAVITY, false},
	};
	for (const Case &c : cases)
	{
		LoadFloors();
		AActor *actor = Walker(-300 + 128 + 64, -200 + 64, c.z);
		// floorz is set to 0 so that z alone is the height above the floor in the rows that swim.
		actor->floorz = 0;
		actor->waterlevel = c.waterlevel;
		actor->flags |= c.flags;
		const Result r = Friction(actor);
		if (c.water)
		{
			EXPECT_EQ(r.friction, Sludge) << c.what;
			EXPECT_EQ(r.movefactor, FrictionToMoveFactor(Sludge) / 2) << c.what;
		}
		else
		{
			EXPECT_NE(r.movefactor, FrictionToMoveFactor(Sludge) / 2) << c.what;
		}
		TearDown();
		SetUp();
	}
}

TEST_F(FrictionTest, TheActorsOwnFactorScalesAndClamps)
{
	LoadFloors();
	AActor *actor = Walker(-300 + 256 + 64, -200 + 64);
	// The actor's own factor multiplies the floor's friction, even with variable friction off. For
	// example, 0.5 gives 0.453125, and a factor of 2 is clamped to 1.
	actor->Friction = 0.5;
	Result r = Friction(actor);
	EXPECT_EQ(r.friction, Normal * 0.5);
	EXPECT_EQ(r.movefactor, FrictionToMoveFactor(Normal * 0.5));
	// Even without variable friction.
	SetServerVar(var_friction, false);
	EXPECT_EQ(Friction(actor).friction, Normal * 0.5);
	actor->Friction = 2;
	r = Friction(actor);
	EXPECT_EQ(r.friction, 1.);
	EXPECT_EQ(r.movefactor, FrictionToMoveFactor(1.));
}

TEST_F(FrictionTest, TheNoClippingCheatWalksOnNormalGround)
{
	LoadFloors();
	AActor *body = PlacePlayer(-300 + 64, -200 + 64);
	body->Friction = 1;
	EXPECT_EQ(Friction(body).friction, Ice);
	// With CHEAT_NOCLIP2, the player's body gets normal friction even on ice.
	players[0].cheats |= CHEAT_NOCLIP2;
	EXPECT_EQ(Friction(body).friction, Normal);
}

TEST_F(FrictionTest, ASlipperyFloorMultipliesTheMoveFactorOfAFastActor)
{
	struct Case
	{
		double speed;
		double multiplier;
	};
	// The multiplier doubles once the speed passes each limit and stops at 8. A speed exactly at a
	// limit, such as 0.2288818359375, keeps the lower multiplier.
	const Case cases[] = {
	    {0.2, 1}, {0.2288818359375, 1}, {0.23, 2}, {0.457763671875, 2}, {0.46, 4}, {0.91552734375, 4}, {0.92, 8}, {5, 8},
	};
	for (const Case &c : cases)
	{
		LoadFloors();
		// The cell already has its flag from LoadFloors. Friction 0.9 is set directly, and the
		// tests above show that it gives a move factor below the normal one.
		Grid->Cell(1, 0)->friction = 0.9;
		Grid->Cell(1, 0)->movefactor = FrictionToMoveFactor(0.9);
		AActor *actor = Walker(-300 + 128 + 64, -200 + 64);
		// The speed is the horizontal one.
		actor->Vel = DVector3(0, -c.speed, 7);
		double friction = 0;
		const double factor = P_GetMoveFactor(actor, &friction);
		EXPECT_EQ(friction, 0.9) << c.speed;
		EXPECT_EQ(factor, FrictionToMoveFactor(0.9) * c.multiplier) << c.speed;
		// Normal ground never multiplies.
		AActor *walker = Walker(-300 + 256 + 64, -200 + 64);
		walker->Vel = actor->Vel;
		// Passing null for the friction pointer is accepted here, and the move factor is still
		// returned.
		EXPECT_EQ(P_GetMoveFactor(walker, nullptr), NormalFactor) << c.speed;
		TearDown();
		SetUp();
	}
}

} // namespace
