// What movement asks about 3D floors, on levels loaded through the map
// loader: line openings through solid floors, the floor plane under a
// point, the next solid floor above or below, sector actions on landing and
// bumping, and the special of the floor a player stands on or in.

#include "maploader/p_terrain.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/threedfloor_testing.h"
#include "player/d_player.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "playsim/p_zmovement.h"
#include "support/sector_action_recorder.h"
#include "support/sound_harness.h"

namespace
{

class FloorQueryTest : public ThreeDFloorLevelTest
{
protected:
	void TearDown() override
	{
		for (AActor *action : Made)
			action->Destroy();
		Made.clear();
		ThreeDFloorLevelTest::TearDown();
	}

	// The target with one slab of control room 1 and a second room north of
	// it (sector 2), joined by the line returned.
	line_t *LoadJoined(const ControlRoom &room)
	{
		MapDesc map = FloorMap({room});
		const int north = map.AddRoom(0, 256, 256, 512, 0, 256);
		map.JoinRooms(0, north);
		LoadText(map, {room});
		for (line_t &line : level.lines)
			if (line.frontsector == Sec(0) && line.backsector == Sec(2))
				return &line;
		return nullptr;
	}

	AActor *Pawn() { return players[0].mo; }

	// The pawn dropped from z onto whatever is below, by the vertical
	// movement of the play code.
	void Drop(double z)
	{
		AActor *mo = Pawn();
		mo->SetOrigin(128, 128, z, false);
		P_FindFloorCeiling(mo);
		for (int tic = 0; tic < 200 && mo->pos.Z > mo->floorz; tic++)
		{
			mo->Vel = DVector3(0, 0, -8);
			P_ZMovement(mo, mo->floorz);
		}
	}

	std::vector<AActor *> Made;
};

ControlRoom Slab(uint8_t kind = 1)
{
	ControlRoom room;
	room.args[1] = kind;
	return room; // 64 .. 96
}

TEST_F(FloorQueryTest, AnActorFallsOntoASolidFloorAndStandsOnItsPlane)
{
	Load({Slab()});
	AddRecordingSectorAction(Sec(1), Made);
	HeardLog().Clear();
	Drop(200);
	EXPECT_EQ(Pawn()->pos.Z, 96);
	EXPECT_EQ(Pawn()->floorz, 96);
	// Landing ran the control sector's actions with the floor-hit kind.
	EXPECT_NE(HeardLog().Find(StandInCall("SectorAction.TriggerAction", 1, Pawn(), 4)), HeardLog().Size());

	// Exactly on the top: the floor's plane, turned to face up.
	const secplane_t on = P_FindFloorPlane(Sec(0), Pawn()->pos);
	EXPECT_EQ(on.normal, DVector3(0, 0, 1));
	EXPECT_EQ(on.ZatPoint(128, 128), 96);
	// A hair above: the sector's own floor.
	EXPECT_EQ(P_FindFloorPlane(Sec(0), Pawn()->pos + DVector3(0, 0, 1. / 65536)), Sec(0)->floorplane);

	// Below the slab it is the sector floor again.
	Drop(40);
	EXPECT_EQ(Pawn()->pos.Z, 0);
	EXPECT_EQ(P_FindFloorPlane(Sec(0), Pawn()->pos), Sec(0)->floorplane);
}

TEST_F(FloorQueryTest, Find3DFloorGivesTheSolidFloorNextAboveOrBelow)
{
	ControlRoom high = Slab(), low = Slab();
	high.floor = 128;
	high.ceiling = 160;
	low.floor = 32;
	low.ceiling = 64;
	Load({high, low});
	struct Case
	{
		double z;
		bool above, floor;
		int result;
		double cmpz;
	};
	const Case cases[] = {
	    {300, true, true, -1, 256}, {256, false, false, -1, 256}, {-5, true, true, -1, 0}, {0, false, true, -1, 0},
	    {100, true, false, 0, 32}, {100, true, true, 0, 64}, {100, false, false, 0, 128}, {100, false, true, 0, 160},
	    {200, true, true, -1, 160}, {200, false, true, -1, 64}, {10, true, true, -1, 32}, {10, false, false, 0, 128},
	    {64, true, true, 0, 64},
	};
	for (const Case &c : cases)
	{
		double cmpz = -1;
		EXPECT_EQ(P_Find3DFloor(Sec(0), DVector3(128, 128, c.z), c.above, c.floor, cmpz), c.result)
		    << c.z << " " << c.above << c.floor;
		EXPECT_EQ(cmpz, c.cmpz) << c.z << " " << c.above << c.floor;
	}
	// With no sector the one at the point is found.
	double cmpz = 0;
	EXPECT_EQ(P_Find3DFloor(nullptr, DVector3(128, 128, 100), false, true, cmpz), 0);
}

TEST_F(FloorQueryTest, ALineOpeningNarrowsBySolidFloorsNearTheFeetOrTheHead)
{
	struct Case
	{
		const char *what;
		double z, height;
		bool restrict;
		double bottom, top, lowest;
	};
	const Case cases[] = {
	    {"standing on it", 96, 16, false, 96, 256, 0},
	    {"passing under it", 0, 16, false, 0, 64, 0},
	    {"as near with feet and head", 72, 16, false, 96, 256, 0},
	    {"restricted: a floor above the feet", 72, 16, true, 0, 256, 0},
	    {"restricted: standing on it", 96, 16, true, 96, 256, 0},
	    {"a step too high", 60, 56, false, 96, 256, 0},
	};
	line_t *line = LoadJoined(Slab());
	ASSERT_NE(line, nullptr);
	AActor *mo = Pawn();
	mo->MaxStepHeight = 24;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		mo->pos.Z = c.z;
		mo->Height = c.height;
		FLineOpening open;
		P_LineOpening(open, mo, line, DVector2(128, 256), nullptr, c.restrict ? FLOORCEIL_3DLIMIT : 0);
		EXPECT_EQ(open.bottom, c.bottom);
		EXPECT_EQ(open.top, c.top);
		EXPECT_EQ(open.lowestfloor, c.lowest);
		if (c.bottom == 96)
		{
			EXPECT_EQ(open.bottomsector, Sec(0));
			EXPECT_EQ(open.floorpic, Sec(1)->GetTexture(sector_t::ceiling));
			EXPECT_EQ(open.frontfloorplane.normal.Z, 1);
			EXPECT_EQ(open.frontfloorplane.ZatPoint(0, 0), 96);
			EXPECT_EQ(open.backfloorplane, Sec(2)->floorplane);
		}
		if (c.top == 64)
		{
			EXPECT_EQ(open.topsector, Sec(0));
			EXPECT_EQ(open.ceilingpic, Sec(1)->GetTexture(sector_t::floor));
		}
	}
	// With the north room's floor raised above the slab, the lowest floor is
	// the slab's top only when it is within a step of the feet.
	const secplane_t saved = Sec(2)->floorplane;
	Sec(2)->floorplane.set(0, 0, 1, -120);
	struct Step
	{
		double z, height, lowest;
	};
	const Step steps[] = {{80, 16, 96}, {72, 16, 96}, {60, 56, 0}, {96, 16, 96}};
	for (const Step &step : steps)
	{
		mo->pos.Z = step.z;
		mo->Height = step.height;
		FLineOpening open;
		P_LineOpening(open, mo, line, DVector2(128, 256));
		EXPECT_EQ(open.lowestfloor, step.lowest) << step.z;
	}
	Sec(2)->floorplane = saved;
	// Without an actor nothing changes.
	FLineOpening bare, plain;
	P_LineOpening(bare, nullptr, line, DVector2(128, 256));
	plain = bare;
	P_LineOpening_XFloors(bare, nullptr, line, 128, 256);
	EXPECT_EQ(bare.bottom, plain.bottom);
	EXPECT_EQ(bare.top, plain.top);
}

TEST_F(FloorQueryTest, HitsRunTheControlSectorsActionsOnce)
{
	Load({Slab()});
	AActor *mo = Pawn();
	mo->SetOrigin(128, 128, 96, false);
	AddRecordingSectorAction(Sec(1), Made);
	struct Case
	{
		bool ceiling;
		double z;
		bool hit;
		int kind;
	};
	const Case cases[] = {
	    {false, 96, true, 4}, {false, 96 + 1. / 65536, false, 0}, {false, 64, false, 0},
	    {true, 64, true, 8}, {true, 96, false, 0},
	};
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		const bool hit = c.ceiling ? P_CheckFor3DCeilingHit(mo, c.z) : P_CheckFor3DFloorHit(mo, c.z);
		EXPECT_EQ(hit, c.hit) << c.z << " " << c.ceiling;
		ASSERT_EQ(HeardLog().Size(), c.hit ? 1u : 0u);
		if (c.hit)
		{
			EXPECT_STREQ(HeardLog()[0].GetChars(),
			    StandInCall("SectorAction.TriggerAction", 1, mo, c.kind).GetChars());
		}
	}
	// A predicting player hits nothing.
	mo->player->cheats |= CHEAT_PREDICTING;
	EXPECT_FALSE(P_CheckFor3DFloorHit(mo, 96));
	mo->player->cheats &= ~CHEAT_PREDICTING;
	// A destroyed chain is let go.
	Made.back()->Destroy();
	Made.clear();
	EXPECT_FALSE(P_CheckFor3DFloorHit(mo, 96));
	EXPECT_EQ(Sec(1)->SecActTarget.ForceGet(), nullptr);
}

TEST_F(FloorQueryTest, APlayerGetsTheSpecialOfTheFloorItStandsOnOrIn)
{
	struct Case
	{
		const char *what;
		uint8_t kind;
		double z;
		bool special;
	};
	const Case cases[] = {
	    {"on a solid floor", 1, 96, true},
	    {"just above it", 1, 96.5, false},
	    {"under it", 1, 0, false},
	    {"in a liquid", 2, 50, true},
	    {"at a liquid's top", 2, 96, true},
	    {"above a liquid", 2, 100, false},
	    {"below a liquid", 2, 0, false},
	    {"on a render patch", 4, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Load({Slab(c.kind)});
		AActor *mo = Pawn();
		mo->SetOrigin(128, 128, c.z, false);
		mo->Height = 56;
		mo->health = 100;
		// The control sector hurts, and its top's terrain does too; each
		// names its own damage type.
		Sec(1)->damageamount = 1;
		Sec(1)->damageinterval = 1;
		Sec(1)->damagetype = FName("ControlRoom");
		const TArray<FTerrainDef> savedTerrains = Terrains;
		const int terrain = Sec(1)->GetTerrain(sector_t::ceiling);
		while (Terrains.Size() <= unsigned(terrain))
			Terrains.Push(FTerrainDef());
		Terrains[terrain].DamageAmount = 2;
		Terrains[terrain].DamageTimeMask = 0;
		Terrains[terrain].DamageMOD = FName("ControlTop");
		HeardLog().Clear();
		P_PlayerOnSpecial3DFloor(&players[0]);
		Terrains = savedTerrains;
		if (c.special)
		{
			ASSERT_EQ(HeardLog().Size(), 2u);
			EXPECT_EQ(HeardLog()[0], StandInCall("P_DamageMobj", mo, nullptr, nullptr, 1, FName("ControlRoom"), 0,
			                                   DAngle(0.)));
			EXPECT_EQ(HeardLog()[1], StandInCall("P_DamageMobj", mo, nullptr, nullptr, 2, FName("ControlTop"), 0,
			                                   DAngle(0.)));
		}
		else
			EXPECT_EQ(HeardLog().Size(), 0u);
		players[0].mo = nullptr;
		P_FreeLevelData();
	}
}

} // namespace
